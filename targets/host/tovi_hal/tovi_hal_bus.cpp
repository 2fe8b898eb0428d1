// The clock gates of the simulated board, kept as state. A gate is a bit in
// the clock controller: setting a set bit is harmless, so enabling twice or
// disabling a closed gate is no misuse.

#include "tovi_hal_bus.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "host_bus.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"

namespace {

struct Gate {
    bool enabled = false;
    uint32_t resets = 0;
};

// Changed and read inside critical sections only.
std::array<Gate, ToviHalBusMax> g_gates;

template <typename Access>
auto with_gate(ToviHalBus bus, Access access) {
    auto index = static_cast<size_t>(bus);
    tovi_check(index < g_gates.size());
    TOVI_CRITICAL_ENTER();
    auto result = access(g_gates[index]);
    TOVI_CRITICAL_EXIT();
    return result;
}

}  // namespace

extern "C" {

void tovi_hal_bus_init_early(void) {
    TOVI_CRITICAL_ENTER();
    for(Gate& gate : g_gates)
        gate.enabled = false;
    TOVI_CRITICAL_EXIT();
}

void tovi_hal_bus_enable(ToviHalBus bus) {
    with_gate(bus, [](Gate& gate) { return gate.enabled = true; });
}

void tovi_hal_bus_disable(ToviHalBus bus) {
    with_gate(bus, [](Gate& gate) { return gate.enabled = false; });
}

void tovi_hal_bus_reset(ToviHalBus bus) {
    with_gate(bus, [](Gate& gate) { return ++gate.resets; });
}

bool tovi_hal_bus_is_enabled(ToviHalBus bus) {
    return with_gate(bus, [](Gate& gate) { return gate.enabled; });
}

}  // extern "C"

namespace host {

uint32_t bus_reset_count(ToviHalBus bus) {
    return with_gate(bus, [](Gate& gate) { return gate.resets; });
}

}  // namespace host
