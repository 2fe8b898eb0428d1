// The serial ports of the simulated board: each call goes to the port's
// model (serial_port.h), whose line ends in a host wire (serial_wire.h).

#include "tovi_hal_serial.h"

#include "serial_port.h"
#include "tovi/core/check.h"

namespace {

// Exposes the simulated board's serial ports through the C HAL calls, each call resolving its
// handle to the port model and forwarding the request to it. Handles come from
// tovi_hal_serial_get_handle, which takes them from the port model. Every later call first passes
// its handle through port_of, which stops the system on a null handle or an out-of-range id. Apart
// from that check, the baud-range query and the auto-baud mode check, these functions keep no
// state and add no behaviour of their own.
bool valid(ToviHalSerialId id) {
    return static_cast<uint32_t>(id) < ToviHalSerialIdMax;
}

// Resolves a handle to its port model after checking it, so every forwarding call below stops the
// system on a null handle or an id at or past ToviHalSerialIdMax.
host::SerialPort& port_of(const ToviHalSerialHandle* handle) {
    if(!handle || !valid(handle->id)) tovi_crash("Invalid serial id");
    return host::serial_port(handle->id);
}

}  // namespace

extern "C" {

ToviHalSerialHandle* tovi_hal_serial_get_handle(ToviHalSerialId id) {
    if(!valid(id)) tovi_crash("Invalid serial id");
    return host::serial_port(id).handle();
}

ToviHalSerialId tovi_hal_serial_get_id(const ToviHalSerialHandle* handle) {
    (void)port_of(handle);
    // The handle is run through port_of only for its check; the id returned is read from the
    // handle itself.
    return handle->id;
}

void tovi_hal_serial_init(ToviHalSerialHandle* handle, uint32_t baud) {
    port_of(handle).init(baud);
}

void tovi_hal_serial_deinit(ToviHalSerialHandle* handle) {
    port_of(handle).deinit();
}

void tovi_hal_serial_set_config(ToviHalSerialHandle* handle,
                                ToviHalSerialConfigDataBits data_bits,
                                ToviHalSerialConfigParity parity,
                                ToviHalSerialConfigStopBits stop_bits) {
    port_of(handle).set_config(data_bits, parity, stop_bits);
}

bool tovi_hal_serial_is_baud_rate_supported(const ToviHalSerialHandle* handle, uint32_t baud) {
    (void)port_of(handle);
    // The answer depends only on the limits, not on which port is asked. Both bounds are
    // inclusive, so a baud equal to TOVI_HAL_SERIAL_BAUD_MIN or TOVI_HAL_SERIAL_BAUD_MAX is
    // supported.
    return baud >= TOVI_HAL_SERIAL_BAUD_MIN && baud <= TOVI_HAL_SERIAL_BAUD_MAX;
}

void tovi_hal_serial_set_baud_rate(ToviHalSerialHandle* handle, uint32_t baud) {
    port_of(handle).set_baud_rate(baud);
}

uint32_t tovi_hal_serial_get_baud_rate(const ToviHalSerialHandle* handle) {
    return port_of(handle).baud_rate();
}

bool tovi_hal_serial_set_auto_baud_rate(ToviHalSerialHandle* handle,
                                        ToviHalSerialAutoBaudRateMode mode,
                                        uint32_t timeout_us) {
    // The mode is only checked for range and is not passed on: the port model receives the timeout
    // alone, so every accepted mode behaves the same here.
    tovi_check(mode <= ToviHalSerialAutoBaudRateMode0x55Frame);
    return port_of(handle).auto_baud_rate(timeout_us);
}

void tovi_hal_serial_set_hw_flow_control(ToviHalSerialHandle* handle,
                                         ToviHalSerialHwFlowControl mode) {
    port_of(handle).set_flow_control(mode);
}

void tovi_hal_serial_set_callback(ToviHalSerialHandle* handle,
                                  ToviHalSerialTxCallback tx_callback,
                                  ToviHalSerialRxCallback rx_callback,
                                  void* context) {
    port_of(handle).set_callbacks(tx_callback, rx_callback, context);
}

size_t tovi_hal_serial_tx(ToviHalSerialHandle* handle,
                          const uint8_t* data,
                          size_t size,
                          uint32_t timeout_ms) {
    // The pointer and size are handed over as one span with no check here; the count returned is
    // whatever the port model reports.
    return port_of(handle).tx({data, size}, timeout_ms);
}

bool tovi_hal_serial_tx_wait_complete(ToviHalSerialHandle* handle, uint32_t timeout_ms) {
    return port_of(handle).tx_wait_complete(timeout_ms);
}

bool tovi_hal_serial_rx_available(ToviHalSerialHandle* handle) {
    return port_of(handle).rx_available();
}

uint8_t tovi_hal_serial_rx(ToviHalSerialHandle* handle) {
    return port_of(handle).rx();
}

void tovi_hal_serial_async_rx_start(ToviHalSerialHandle* handle, bool report_errors) {
    port_of(handle).async_rx_start(report_errors);
}

void tovi_hal_serial_async_rx_stop(ToviHalSerialHandle* handle) {
    port_of(handle).async_rx_stop();
}

void tovi_hal_serial_dma_tx(ToviHalSerialHandle* handle, const uint8_t* buffer, size_t size) {
    port_of(handle).dma_tx({buffer, size});
}

// The position, available and consume calls below report on and advance the reception started
// here, all through the same port model.
void tovi_hal_serial_dma_rx_start(ToviHalSerialHandle* handle, uint8_t* buffer, size_t size) {
    port_of(handle).dma_rx_start({buffer, size});
}

void tovi_hal_serial_dma_rx_stop(ToviHalSerialHandle* handle) {
    port_of(handle).dma_rx_stop();
}

size_t tovi_hal_serial_dma_rx_get_position(const ToviHalSerialHandle* handle) {
    return port_of(handle).dma_rx_position();
}

size_t tovi_hal_serial_dma_rx_available(const ToviHalSerialHandle* handle) {
    return port_of(handle).dma_rx_available();
}

void tovi_hal_serial_dma_rx_consume(ToviHalSerialHandle* handle, size_t count) {
    port_of(handle).dma_rx_consume(count);
}

void tovi_hal_serial_clear(ToviHalSerialHandle* handle, ToviHalSerialDirection direction) {
    port_of(handle).clear(direction);
}

void tovi_hal_serial_suspend(ToviHalSerialHandle* handle) {
    port_of(handle).suspend();
}

void tovi_hal_serial_resume(ToviHalSerialHandle* handle) {
    port_of(handle).resume();
}

}  // extern "C"
