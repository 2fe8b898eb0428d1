#include "tovi_hal_power.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "host_coproc.h"
#include "host_platform.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_gpio.h"

namespace {

constexpr uint32_t kCoprocessorResetHoldMs = 20;
constexpr uint32_t kCoprocessorBootSelectHoldMs = 150;

// The coprocessor's boot-select and reset lines, high while it runs.
void take_917_lines() {
    // The latch first, so that the lines come up high without a glitch.
    for(const GpioPin* pin : {&gpio_917_swo, &gpio_917_rst}) {
        tovi_hal_gpio_write(pin, true);
        tovi_hal_gpio_init_simple(pin, GpioModeOutputPushPull);
    }
}

void park_917_lines() {
    for(const GpioPin* pin : {&gpio_917_swo, &gpio_917_rst})
        tovi_hal_gpio_init_simple(pin, GpioModeAnalog);
}

// Insomnia holders; changed and read inside critical sections only.
uint8_t g_insomnia = 0;

// The arguments the process was started with, as the kernel keeps them.
std::vector<std::string> own_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for(size_t start = 0; start < content.size();) {
        size_t end = content.find('\0', start);
        if(end == std::string::npos) end = content.size();
        arguments.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace

extern "C" {

void tovi_hal_power_reset(void) {
    // The host's reset: the same program starts over in this process, with
    // the same arguments and so the same data folder, which holds what the
    // board's battery-backed memory keeps. The reset line of the board also
    // holds the coprocessor: its program is stopped and reaped first, so
    // that the new image starts it afresh and inherits no child.
    host::coproc_stop();
    host::platform_keep_data_lock_across_exec();
    std::vector<std::string> arguments = own_arguments();
    std::vector<char*> argv;
    for(std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    tovi_crash("Reset failed");
}

void tovi_hal_power_boot_dfu(void) {
    // The simulated board has no boot loader to run: it stops as a board
    // waiting for a DFU tool would, and the simulator ends with its own exit
    // status.
    host::coproc_stop();
    host::platform_end("in the system boot loader (DFU)", host::kBoardEndBootLoader);
}

void tovi_hal_power_reset_917(bool to_dfu) {
    // The coprocessor samples boot-select when reset is released: it has to
    // be low before reset goes low and stay low while the boot loader starts.
    take_917_lines();
    if(to_dfu) tovi_hal_gpio_write(&gpio_917_swo, false);
    tovi_hal_gpio_write(&gpio_917_rst, false);
    tovi_delay_ms(kCoprocessorResetHoldMs);
    tovi_hal_gpio_write(&gpio_917_rst, true);
    if(to_dfu) tovi_delay_ms(kCoprocessorBootSelectHoldMs);
    park_917_lines();
}

void tovi_hal_power_insomnia_enter(void) {
    TOVI_CRITICAL_ENTER();
    tovi_check(g_insomnia < UINT8_MAX);
    g_insomnia++;
    TOVI_CRITICAL_EXIT();
}

void tovi_hal_power_insomnia_exit(void) {
    TOVI_CRITICAL_ENTER();
    tovi_check(g_insomnia > 0);
    g_insomnia--;
    TOVI_CRITICAL_EXIT();
}

bool tovi_hal_power_sleep_available(void) {
    TOVI_CRITICAL_ENTER();
    bool available = g_insomnia == 0;
    TOVI_CRITICAL_EXIT();
    return available;
}

}  // extern "C"
