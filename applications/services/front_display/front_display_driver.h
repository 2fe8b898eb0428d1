#pragma once

// The LED driver chain and the column scan, internal to the front display
// service: the driver encodes frames and streams them at the end of a scan
// frame; the scan keeps the columns going in hardware.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*FrontDisplayLoadDoneCallback)(void* context);

// Service thread only, with the scan initialised.
void front_display_driver_init(uint8_t brightness);
void front_display_driver_deinit(void);
// Warm-up: ten all-black transfers with the synchronisation command, then
// the one whose completion turns the scan lines on. Blocks until done.
void front_display_driver_start(void);
// Encodes `frame` (72 x 16, blue green red) and arms its transfer; no
// transfer may be under way.
void front_display_driver_send_frame(const uint8_t* frame);
void front_display_driver_set_brightness(uint8_t brightness);
// Called (interrupt context) when a frame transfer after warm-up completes.
void front_display_driver_set_update_callback(FrontDisplayLoadDoneCallback callback, void* context);

void front_display_scan_init(void);
void front_display_scan_deinit(void);
void front_display_scan_start(void);
// The display-on scan patterns (true) or all lines off (false).
void front_display_scan_output_enable(bool enable);
// At the next end of a scan frame, start the armed frame transfer.
void front_display_scan_data_sync_enable(void);

#ifdef __cplusplus
}
#endif
