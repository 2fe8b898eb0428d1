#pragma once

// The interrupt lines of the simulated board, for the models of its
// peripherals: a model raises its line from its own host thread, and the
// firmware's handler runs there in interrupt context. Firmware code never
// includes this header.

#include <cstdint>
#include <optional>

#include "tovi_hal_interrupt.h"

namespace host {

// Runs the handler installed for `id` in interrupt context on the calling
// thread (under the interrupt number of the source) and returns true; false
// when no handler is installed. Handlers exclude each other and the
// firmware's masked sections, as on the processor.
bool interrupt_raise(ToviHalInterruptId id);

// The priority of the installed handler; nothing when none is installed.
std::optional<ToviHalInterruptPriority> interrupt_priority(ToviHalInterruptId id);

// Exception numbers as on the processor (16 + the interrupt line): what
// port_isr_number() reports inside the handler and what
// tovi_hal_interrupt_get_name() names.
int32_t interrupt_exception_number(ToviHalInterruptId id);
// The same for the pin interrupt line `line` (0 to 15, "EXTI0"...).
int32_t interrupt_pin_line_exception_number(uint32_t line);

}  // namespace host
