#include "tovi_hal_serial_control.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "tovi/core/check.h"
#include "tovi/core/log.h"

namespace {

// The log port's line leaves the simulated board on standard output,
// unbuffered, so that a crash report is out before the process ends.
void log_port_write(const uint8_t* data, size_t size, void*) {
    while(size > 0) {
        ssize_t written = write(STDOUT_FILENO, data, size);
        if(written < 0 && errno == EINTR) continue;
        if(written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Only the log port's line is wired on the host yet; the log sent to any
// other port goes nowhere.
ToviLogHandlerCallback line_of(ToviHalSerialId id) {
    return id == ToviHalSerialIdUsart6 ? log_port_write : nullptr;
}

std::mutex g_lock;
ToviHalSerialId g_log_port = ToviHalSerialIdMax;

}  // namespace

extern "C" void tovi_hal_serial_control_set_logging_config(ToviHalSerialId id, uint32_t baud) {
    tovi_check(static_cast<uint32_t>(id) <= ToviHalSerialIdMax);
    tovi_check(baud >= TOVI_HAL_SERIAL_LOG_BAUD_MIN && baud <= TOVI_HAL_SERIAL_LOG_BAUD_MAX);
    std::lock_guard guard(g_lock);
    if(ToviLogHandlerCallback line = line_of(g_log_port)) tovi_log_remove_handler({line, nullptr});
    g_log_port = id;
    if(ToviLogHandlerCallback line = line_of(id)) tovi_log_add_handler({line, nullptr});
}
