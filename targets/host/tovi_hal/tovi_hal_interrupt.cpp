// The interrupt controller of the simulated board. A handler is a function
// and its context per source; the models of the peripherals raise their
// source from their own host threads (host_interrupt.h). Installing and
// removing happen with interrupts masked, so a removal never overlaps a
// running handler.

#include "tovi_hal_interrupt.h"

#include <array>
#include <mutex>
#include <utility>

#include "host_interrupt.h"
#include "host_kernel.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"

namespace {

// The simulated board numbers its interrupt lines on its own (the
// processor's vector table binds only the real board): the sources from line
// 100 on in the order of ToviHalInterruptId, then the sixteen pin lines.
// Exception numbers are 16 + the line, as on the processor.
constexpr int32_t kFirstLine = 16;
constexpr int32_t kFirstSourceLine = 100;
constexpr int32_t kFirstPinLine = kFirstSourceLine + ToviHalInterruptIdMax;
constexpr uint32_t kPinLineCount = 16;

struct Source {
    const char* name;  // null: not wired
};

// By ToviHalInterruptId.
constexpr std::array<Source, ToviHalInterruptIdMax> kSources{{
    {"SDMMC1"},      {"GPDMA1_CH0"},  {"GPDMA1_CH1"},  {"GPDMA1_CH2"},  {"GPDMA1_CH3"},
    {"GPDMA1_CH4"},  {"GPDMA1_CH5"},  {"GPDMA1_CH6"},  {"GPDMA1_CH7"},  {"GPDMA1_CH8"},
    {"GPDMA1_CH9"},  {"GPDMA1_CH10"}, {"GPDMA1_CH11"}, {"GPDMA1_CH12"}, {"GPDMA1_CH13"},
    {"GPDMA1_CH14"}, {"GPDMA1_CH15"}, {"LPDMA1_CH0"},  {"LPDMA1_CH1"},  {"LPDMA1_CH2"},
    {"LPDMA1_CH3"},  {"DMA2D"},       {"USART1"},      {"USART2"},      {"USART3"},
    {"USART6"},      {"UART4"},       {"UART5"},       {"RCC"},         {"LPUART1"},
    {"LPTIM1"},      {"LPTIM2"},      {"LPTIM3"},      {"LPTIM4"},      {"UCPD1"},
    {"OTG_HS"},      {nullptr},       {nullptr},
}};

constexpr std::array<const char*, kPinLineCount> kPinLineNames{
    "EXTI0", "EXTI1", "EXTI2",  "EXTI3",  "EXTI4",  "EXTI5",  "EXTI6",  "EXTI7",
    "EXTI8", "EXTI9", "EXTI10", "EXTI11", "EXTI12", "EXTI13", "EXTI14", "EXTI15",
};

// The processor's system exceptions.
constexpr std::array<std::pair<uint32_t, const char*>, 8> kExceptionNames{{
    {2, "NMI"},
    {3, "HardFault"},
    {4, "MemManage"},
    {5, "BusFault"},
    {6, "UsageFault"},
    {11, "SVCall"},
    {14, "PendSV"},
    {15, "SysTick"},
}};

struct Handler {
    ToviHalInterruptIsr isr = nullptr;
    void* context = nullptr;
    ToviHalInterruptPriority priority = ToviHalInterruptPriorityNormal;
};

// Written with interrupts masked, read by the raising thread inside its
// interrupt; the lock only orders the two for the host.
std::mutex g_lock;
std::array<Handler, ToviHalInterruptIdMax> g_handlers;

bool priority_is_valid(ToviHalInterruptPriority priority) {
    return (priority >= ToviHalInterruptPriorityLowest &&
            priority <= ToviHalInterruptPriorityHighest) ||
           priority == ToviHalInterruptPriorityKamiSama;
}

size_t checked_index(ToviHalInterruptId id) {
    auto index = static_cast<size_t>(id);
    tovi_check(index < kSources.size());
    return index;
}

}  // namespace

extern "C" {

void tovi_hal_interrupt_init(void) {
    TOVI_LOG_I("ToviHalInterrupt", "Init OK");
}

void tovi_hal_interrupt_set_isr(ToviHalInterruptId id, ToviHalInterruptIsr isr, void* context) {
    tovi_hal_interrupt_set_isr_ex(id, ToviHalInterruptPriorityNormal, isr, context);
}

void tovi_hal_interrupt_set_isr_ex(ToviHalInterruptId id,
                                   ToviHalInterruptPriority priority,
                                   ToviHalInterruptIsr isr,
                                   void* context) {
    size_t index = checked_index(id);
    tovi_check(kSources[index].name);
    tovi_check(priority_is_valid(priority));
    TOVI_CRITICAL_ENTER();
    {
        std::lock_guard guard(g_lock);
        Handler& handler = g_handlers[index];
        // One owner per source: installing over a handler, or removing one
        // that was never installed, is an unbalanced call.
        tovi_check((handler.isr == nullptr) != (isr == nullptr));
        handler = Handler{isr, isr ? context : nullptr, priority};
    }
    TOVI_CRITICAL_EXIT();
}

const char* tovi_hal_interrupt_get_name(uint32_t exception_number) {
    for(const auto& [number, name] : kExceptionNames) {
        if(number == exception_number) return name;
    }
    int64_t line = int64_t{exception_number} - kFirstLine;
    if(line >= kFirstSourceLine && line < kFirstSourceLine + ToviHalInterruptIdMax) {
        return kSources[line - kFirstSourceLine].name;
    }
    if(line >= kFirstPinLine && line < kFirstPinLine + kPinLineCount) {
        return kPinLineNames[line - kFirstPinLine];
    }
    return nullptr;
}

uint32_t tovi_hal_interrupt_get_time_in_isr_total(void) {
    return 0;
}

}  // extern "C"

namespace host {

bool interrupt_raise(ToviHalInterruptId id) {
    size_t index = checked_index(id);
    if(!kSources[index].name) return false;
    HostIsrScope scope(interrupt_exception_number(id));
    Handler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_handlers[index];
    }
    if(!handler.isr) return false;
    handler.isr(handler.context);
    return true;
}

std::optional<ToviHalInterruptPriority> interrupt_priority(ToviHalInterruptId id) {
    size_t index = checked_index(id);
    std::lock_guard guard(g_lock);
    if(!g_handlers[index].isr) return std::nullopt;
    return g_handlers[index].priority;
}

int32_t interrupt_exception_number(ToviHalInterruptId id) {
    size_t index = checked_index(id);
    return kSources[index].name ? kFirstLine + kFirstSourceLine + static_cast<int32_t>(index) : -1;
}

int32_t interrupt_pin_line_exception_number(uint32_t line) {
    tovi_check(line < kPinLineCount);
    return kFirstLine + kFirstPinLine + static_cast<int32_t>(line);
}

}  // namespace host
