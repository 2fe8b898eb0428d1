#pragma once

// The intercom: the framed link to the radio coprocessor. Sixteen logical
// channels share one serial port with RTS/CTS and one interrupt line; every
// payload travels in fixed 1024-byte frames with a CRC. Users open the
// record "intercom", register one receive callback per channel and send with
// intercom_tx. A lost link is fatal (unless error handling is disabled) and
// is published on the intercom's hub.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tovi/core/base.h"
#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_INTERCOM "intercom"

// One byte on the wire.
typedef enum : uint8_t {
    IntercomChannelInput = 0,         // coprocessor to main: 4-byte input reports
    IntercomChannelWifi = 1,          // WiFi requests and responses
    IntercomChannelWifiData = 2,      // one Ethernet frame per transfer, both ways
    IntercomChannelStatusLights = 3,  // main to coprocessor: 4-byte commands
    IntercomChannelCli = 4,           // the remote console, both ways
    IntercomChannelBle = 5,           // the BLE service protocol, both ways
    IntercomChannelCryptoBackup = 6,  // user-data backup records, both ways
    IntercomChannelDebug = 15,        // reserved
    IntercomChannelMax = 16,
} IntercomChannel;

typedef enum {
    IntercomErrorSync = 0,
    IntercomErrorFraming = 1,
    IntercomErrorTransmit = 2,
} IntercomError;

typedef enum : uint8_t {
    IntercomEventTypeError = 0,
} IntercomEventType;

// Published on the hub; `message` is a static text.
typedef struct {
    IntercomEventType type;
    const char* message;
} IntercomEvent;

// Runs in the intercom's receive thread, once per frame; `data` is valid only
// during the call. While it runs nothing is received: keep it short.
typedef void (*IntercomRxCallback)(const void* data, size_t size, void* context);

typedef struct Intercom Intercom;

// Sends `data_size` (> 0) bytes on `channel`, cut into frames of at most 1019
// bytes. Returns once the last frame is in the transmit buffer and on its
// way, or when `timeout` (ms from the call, ToviWaitForever for none) runs out
// while waiting for the transmit slot: the bytes handed to the link, short
// of `data_size` on a timeout. Before the first synchronisation it waits.
// Any thread but the intercom's own two.
size_t intercom_tx(Intercom* intercom,
                   IntercomChannel channel,
                   const void* data,
                   size_t data_size,
                   uint32_t timeout);

// Sets, replaces or (with a null callback) clears the receiver of a channel
// below IntercomChannelMax. Any thread.
void intercom_set_rx_callback(Intercom* intercom,
                              IntercomChannel channel,
                              IntercomRxCallback callback,
                              void* context);

// The hub that carries IntercomEvent.
ToviPubSub* intercom_get_pubsub(Intercom* intercom);

// Link errors are fatal by default; disabled, they are only logged (the
// coprocessor updater does this while the coprocessor sits in its boot
// loader).
void intercom_error_handling_disable(Intercom* intercom);
void intercom_error_handling_enable(Intercom* intercom);

// Service thread body (the "IntercomSrv" row of the service table).
int32_t intercom_srv(void* context);

#ifdef __cplusplus
}
#endif
