/*
 * Streams encoded frames to the LED driver chain and runs the column scan, with every transfer
 * timed by interrupts. arm_transfer enables the scan DMA block-end interrupt. That handler passes
 * control to the line compare interrupt, which starts the data DMA of spi_buf, and the frame DMA
 * completion ends the transfer. Each handler disables itself, so one arm gives exactly one
 * transfer. The completion handler also counts the warm-up transfers, switches the scan table to
 * the display-on patterns after the eleventh, and from then on calls the load-done callback.
 * Register writes use the same DMA channel but skip the scan, and the thread waits for them on a
 * semaphore.
 */
#include "front_display_driver.h"

#include <array>
#include <atomic>
#include <cstring>

#include "front_display_frame.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/semaphore.h"
#include "tovi_hal_dma.h"
#include "tovi_hal_interrupt.h"
#include "tovi_hal_led_matrix.h"

namespace {

// Only the first ten frame transfers are preceded by the VSYNC byte; register writes never pass
// through on_line_compare, so they are not counted.
constexpr uint8_t kVsyncTransfers = 10;
constexpr uint8_t kWarmUpTransfers = 10;
// The first ten completions find counts 0 to 9 and each adds one; the eleventh finds 10, turns the
// scan lines on and stores 11; every later completion goes to the callback.
constexpr uint8_t kRefreshCountRunning = kWarmUpTransfers + 1;
constexpr uint32_t kWarmUpPeriodMs = 5;
// The value of every scan table entry while the display is off.
constexpr uint8_t kScanOff = 0x20;
// Lines A1..A7, B0..B7, C0..C7, A0: each pattern shows one period later.
constexpr std::array<uint8_t, TOVI_HAL_LED_MATRIX_SCAN_LINES> kScanOn = {
    0x11, 0x09, 0x19, 0x05, 0x15, 0x0D, 0x1D, 0x02, 0x12, 0x0A, 0x1A, 0x06,
    0x16, 0x0E, 0x1E, 0x40, 0x50, 0x48, 0x58, 0x44, 0x54, 0x4C, 0x5C, 0x01};

// Blue, green and red chips' start values.
struct RegisterWrite {
    LedDriverCommand command;
    std::array<uint16_t, 3> values;
};
// Written in this order by front_display_driver_init, each one waited for before the next; the
// last entry carries zero words and only its latch command.
constexpr std::array<RegisterWrite, 5> kStartSequence = {{
    {LedDriverCmdWriteCfg1, {0x1730, 0x1730, 0x1730}},
    {LedDriverCmdWriteCfg2, {0x5FFF, 0x73FF, 0x7FFF}},
    {LedDriverCmdWriteCfg3, {0x41F7, 0x41F7, 0x41F7}},
    {LedDriverCmdWriteCfg4, {0x4001, 0x4001, 0x4001}},
    {LedDriverCmdEnOp, {0, 0, 0}},
}};

// State shared by the service thread and the interrupt handlers; the fields both sides write are
// atomics. spi_buf is the DMA source of every frame transfer, so it may be rewritten only while
// transfer_armed is false.
struct FrontDisplayDriver {
    uint8_t spi_buf[FRONT_DISPLAY_STREAM_SIZE];
    uint16_t gamma_lut[FRONT_DISPLAY_GAMMA_SIZE];
    uint16_t index_lut[FRONT_DISPLAY_SLOT_COUNT];
    uint8_t register_buf[FRONT_DISPLAY_REGISTER_WRITE_SIZE];
    ToviHalDmaChannel dma_channel;
    std::atomic<uint8_t> refresh_count;
    uint8_t vsync_count;  // line timer interrupt only
    // Set by arm_transfer and cleared at that frame's DMA completion, so it covers the whole time
    // the DMA may read spi_buf.
    std::atomic<bool> transfer_armed;
    // Tells on_frame_done that the completing DMA was a register write, which is answered through
    // register_done and not through the frame path.
    std::atomic<bool> register_write;
    ToviSemaphore* register_done;
    std::atomic<FrontDisplayLoadDoneCallback> load_done_callback;
    std::atomic<void*> callback_context;
};

// The scan hardware is given this table at init, so front_display_scan_output_enable changes what
// it outputs by rewriting the table in place.
struct FrontDisplayScan {
    ToviHalDmaChannel dma_channel;
    uint8_t scan_order_table[TOVI_HAL_LED_MATRIX_SCAN_LINES];
};

// Single file-scope instances: every handler is installed with a nullptr context and reaches the
// state through these.
FrontDisplayDriver led_driver;
FrontDisplayScan led_scan;

// Frame DMA completion (ToviHalInterruptPriorityHighest).
void on_frame_done(void*) {
    // exchange reads and clears the flag in one step, so the next completion is taken as a frame
    // again.
    if(led_driver.register_write.exchange(false)) {
        tovi_check(tovi_semaphore_release(led_driver.register_done) == ToviStatusOk);
        return;
    }
    led_driver.transfer_armed = false;
    const uint8_t count = led_driver.refresh_count;
    if(count < kWarmUpTransfers) {
        led_driver.refresh_count = count + 1;
    } else if(count == kWarmUpTransfers) {
        front_display_scan_output_enable(true);
        led_driver.refresh_count = kRefreshCountRunning;
    } else if(FrontDisplayLoadDoneCallback callback = led_driver.load_done_callback) {
        callback(led_driver.callback_context);
    }
}

// Scan DMA block end (ToviHalInterruptPriorityKamiSama): the last line of a
// scan frame has been requested; wait for its compare point.
void on_scan_block_end(void*) {
    // Disabled here so the hand-over happens once per arm; arm_transfer enables it again for the
    // next frame.
    tovi_hal_led_matrix_scan_block_interrupt_enable(false);
    tovi_hal_led_matrix_line_compare_interrupt_enable(true);
}

// Line timer compare at count 170: start the armed frame.
void on_line_compare(void*) {
    if(led_driver.vsync_count < kVsyncTransfers) {
        tovi_hal_led_matrix_data_put(FRONT_DISPLAY_VSYNC_BYTE);
        led_driver.vsync_count++;
    }
    // During warm-up the VSYNC byte goes out just before the frame data; after ten frames only the
    // data is sent.
    tovi_hal_led_matrix_data_dma_start(led_driver.spi_buf, sizeof(led_driver.spi_buf));
    // Disabled after one start, so a later compare point does not start the DMA again over a
    // running transfer.
    tovi_hal_led_matrix_line_compare_interrupt_enable(false);
}

void arm_transfer() {
    // Arming twice would start a second DMA of spi_buf before the first had completed.
    tovi_check(!led_driver.transfer_armed);
    led_driver.transfer_armed = true;
    front_display_scan_data_sync_enable();
}

void write_registers(const RegisterWrite& write) {
    front_display_encode_register_write(write.values.data(), write.command,
                                        led_driver.register_buf);
    // Set before the DMA starts, so its completion cannot be seen without the flag.
    led_driver.register_write = true;
    tovi_hal_led_matrix_data_dma_start(led_driver.register_buf, sizeof(led_driver.register_buf));
    // Blocks until on_frame_done releases the semaphore, so that handler must already be
    // installed.
    tovi_check(tovi_semaphore_acquire(led_driver.register_done, ToviWaitForever) == ToviStatusOk);
}

}  // namespace

extern "C" {

void front_display_driver_init(uint8_t brightness) {
    front_display_gamma_build(brightness, led_driver.gamma_lut);
    front_display_index_build(led_driver.index_lut);
    led_driver.refresh_count = 0;
    led_driver.vsync_count = 0;
    led_driver.transfer_armed = false;
    led_driver.register_write = false;
    // At most one count and starting empty, so each acquire in write_registers waits for a real
    // completion.
    led_driver.register_done = tovi_semaphore_alloc(1, 0);
    tovi_check(tovi_hal_dma_allocate_gpdma_channel(&led_driver.dma_channel));
    tovi_hal_interrupt_set_isr_ex(tovi_hal_dma_get_gpdma_interrupt_id(led_driver.dma_channel),
                                  ToviHalInterruptPriorityHighest, on_frame_done, nullptr);
    tovi_hal_led_matrix_data_init(led_driver.dma_channel);
    // These writes come after the handler is installed because each one waits on a completion that
    // only on_frame_done signals.
    for(const RegisterWrite& write : kStartSequence)
        write_registers(write);
}

void front_display_driver_deinit(void) {
    tovi_hal_led_matrix_data_deinit();
    tovi_hal_interrupt_set_isr(tovi_hal_dma_get_gpdma_interrupt_id(led_driver.dma_channel), nullptr,
                               nullptr);
    tovi_hal_dma_free_gpdma_channel(led_driver.dma_channel);
    tovi_semaphore_free(led_driver.register_done);
    led_driver.register_done = nullptr;
    led_driver.transfer_armed = false;
}

void front_display_driver_start(void) {
    // All-zero pixels encode once into a stream of zero words plus the group latch bits, and that
    // same buffer is sent eleven times.
    static const uint8_t black[FRONT_DISPLAY_FRAME_SIZE] = {};
    front_display_encode_frame(black, led_driver.gamma_lut, led_driver.index_lut,
                               led_driver.spi_buf);
    // Until the transfer that turns the lines on has completed: ten with
    // the synchronisation command, then one more.
    while(led_driver.refresh_count < kRefreshCountRunning) {
        tovi_delay_ms(kWarmUpPeriodMs);
        // Checked again after the delay because the eleventh transfer may have completed during
        // it; arming then would send a twelfth frame whose completion already calls the callback.
        if(!led_driver.transfer_armed && led_driver.refresh_count < kRefreshCountRunning)
            arm_transfer();
    }
}

void front_display_driver_send_frame(const uint8_t* frame) {
    tovi_check(frame);
    // spi_buf is overwritten just below, so no transfer may be using it.
    tovi_check(!led_driver.transfer_armed);
    front_display_encode_frame(frame, led_driver.gamma_lut, led_driver.index_lut,
                               led_driver.spi_buf);
    arm_transfer();
}

void front_display_driver_set_brightness(uint8_t brightness) {
    // Only frames encoded after this use the new table; a frame already in spi_buf keeps its old
    // brightness.
    front_display_gamma_build(brightness, led_driver.gamma_lut);
}

void front_display_driver_set_update_callback(FrontDisplayLoadDoneCallback callback,
                                              void* context) {
    // The context is stored first, so an interrupt that reads the new callback finds its context
    // already in place.
    led_driver.callback_context = context;
    led_driver.load_done_callback = callback;
}

void front_display_scan_init(void) {
    // The lines start off because the scan runs from init, before the driver chips have been
    // warmed up.
    std::memset(led_scan.scan_order_table, kScanOff, sizeof(led_scan.scan_order_table));
    tovi_check(tovi_hal_dma_allocate_gpdma_channel(&led_scan.dma_channel));
    tovi_hal_interrupt_set_isr_ex(tovi_hal_dma_get_gpdma_interrupt_id(led_scan.dma_channel),
                                  ToviHalInterruptPriorityKamiSama, on_scan_block_end, nullptr);
    tovi_hal_led_matrix_scan_init(led_scan.scan_order_table, led_scan.dma_channel, on_line_compare,
                                  nullptr);
}

void front_display_scan_deinit(void) {
    tovi_hal_led_matrix_scan_deinit();
    tovi_hal_interrupt_set_isr(tovi_hal_dma_get_gpdma_interrupt_id(led_scan.dma_channel), nullptr,
                               nullptr);
    tovi_hal_dma_free_gpdma_channel(led_scan.dma_channel);
}

void front_display_scan_start(void) {
    tovi_hal_led_matrix_scan_start();
}

void front_display_scan_output_enable(bool enable) {
    if(enable)
        std::memcpy(led_scan.scan_order_table, kScanOn.data(), kScanOn.size());
    else
        std::memset(led_scan.scan_order_table, kScanOff, sizeof(led_scan.scan_order_table));
}

void front_display_scan_data_sync_enable(void) {
    tovi_hal_led_matrix_scan_block_interrupt_enable(true);
}

}  // extern "C"
