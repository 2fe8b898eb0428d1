/*
 * Checks the interrupt layer of the host HAL. Handlers are installed with
 * tovi_hal_interrupt_set_isr or its _ex variant, then raised from a separate thread through
 * host::interrupt_raise, and each test inspects what the handler saw. The handler table is shared
 * process state, so each test that installs a handler removes it again by passing a null handler
 * and context; later checks, such as the no-handler case, depend on that. Naming, priority
 * bookkeeping, removal waiting for a running handler, and the misuses that end in a tovi_check
 * failure are covered too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "host_interrupt.h"
#include "kernel_port.h"
#include "test_runtime.h"
#include "tovi_hal_interrupt.h"

namespace {

using namespace std::chrono_literals;

// Captures, from inside the handler, whether the port reported interrupt context, which exception
// number was active and which thread ran it. The handler writes these fields on the peripheral
// thread and the test reads them on its own thread.
struct HandlerRecord {
    std::atomic<int> calls{0};
    std::atomic<bool> in_interrupt{false};
    std::atomic<int32_t> isr_number{-1};
    std::atomic<std::thread::id> thread{};

    // Serves as the C callback, so context must be the HandlerRecord pointer given as the install
    // call's context argument.
    static void on_interrupt(void* context) {
        auto* self = static_cast<HandlerRecord*>(context);
        self->in_interrupt = port_in_isr();
        self->isr_number = port_isr_number();
        self->thread = std::this_thread::get_id();
        self->calls++;
    }
};

// Raises `id` from a thread of its own, as a peripheral model would.
bool raise_from_peripheral(ToviHalInterruptId id, std::thread::id* raiser = nullptr) {
    // handled is written by the peripheral thread and read only after join, which orders the two
    // accesses.
    bool handled = false;
    std::thread peripheral([&] { handled = host::interrupt_raise(id); });
    // The id is taken before join, because a joined std::thread reports the default id.
    if(raiser) *raiser = peripheral.get_id();
    peripheral.join();
    return handled;
}

void noop_isr(void*) {}

}  // namespace

// The record is checked as soon as the raise returns, with no waiting, so the handler must run
// synchronously on the raising thread.
TEST(Interrupt, InstalledHandlerRunsInInterruptContextOnTheRaisingThread) {
    HandlerRecord record;
    tovi_hal_interrupt_set_isr(ToviHalInterruptIdUsart1, HandlerRecord::on_interrupt, &record);
    std::thread::id raiser;
    EXPECT_TRUE(raise_from_peripheral(ToviHalInterruptIdUsart1, &raiser));
    EXPECT_EQ(record.calls, 1);
    EXPECT_TRUE(record.in_interrupt);
    EXPECT_EQ(record.thread.load(), raiser);
    // The number seen through port_isr_number must match the host mapping for Usart1 and also name
    // back to USART1, which ties the id, the exception number and the name table together.
    EXPECT_EQ(record.isr_number, host::interrupt_exception_number(ToviHalInterruptIdUsart1));
    EXPECT_STREQ(tovi_hal_interrupt_get_name(static_cast<uint32_t>(record.isr_number.load())),
                 "USART1");
    tovi_hal_interrupt_set_isr(ToviHalInterruptIdUsart1, nullptr, nullptr);
}

// Raise returns false both before any install and after an install followed by removal; the
// removed handler must never have been called.
TEST(Interrupt, RaisingWithoutHandlerReportsIt) {
    EXPECT_FALSE(raise_from_peripheral(ToviHalInterruptIdUsart2));
    HandlerRecord record;
    tovi_hal_interrupt_set_isr(ToviHalInterruptIdUsart2, HandlerRecord::on_interrupt, &record);
    tovi_hal_interrupt_set_isr(ToviHalInterruptIdUsart2, nullptr, nullptr);
    EXPECT_FALSE(raise_from_peripheral(ToviHalInterruptIdUsart2));
    EXPECT_EQ(record.calls, 0);
}

// The _ex variant stores the given priority, and removal clears it so the host reports nullopt.
// The plain install below records Normal.
TEST(Interrupt, KeepsThePriorityOfTheHandler) {
    tovi_hal_interrupt_set_isr_ex(ToviHalInterruptIdGpdma1Channel3,
                                  ToviHalInterruptPriorityKamiSama, noop_isr, nullptr);
    EXPECT_EQ(host::interrupt_priority(ToviHalInterruptIdGpdma1Channel3),
              ToviHalInterruptPriorityKamiSama);
    tovi_hal_interrupt_set_isr(ToviHalInterruptIdGpdma1Channel3, nullptr, nullptr);
    EXPECT_EQ(host::interrupt_priority(ToviHalInterruptIdGpdma1Channel3), std::nullopt);

    tovi_hal_interrupt_set_isr(ToviHalInterruptIdLptim2, noop_isr, nullptr);
    EXPECT_EQ(host::interrupt_priority(ToviHalInterruptIdLptim2), ToviHalInterruptPriorityNormal);
    tovi_hal_interrupt_set_isr(ToviHalInterruptIdLptim2, nullptr, nullptr);
}

// Gate lets the test hold the handler inside its body: entered tells the test the handler is
// running, and open releases it.
TEST(Interrupt, RemovalWaitsForTheRunningHandler) {
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
    } gate;
    auto blocking_isr = [](void* context) {
        auto* gate = static_cast<Gate*>(context);
        std::unique_lock lock(gate->lock);
        gate->entered = true;
        gate->changed.notify_all();
        // wait drops the gate's mutex while blocked, so the test thread can take it to set open.
        gate->changed.wait(lock, [gate] { return gate->open; });
    };
    tovi_hal_interrupt_set_isr(ToviHalInterruptIdUcpd1, blocking_isr, &gate);
    std::thread peripheral([] { host::interrupt_raise(ToviHalInterruptIdUcpd1); });
    {
        std::unique_lock lock(gate.lock);
        // Removal starts only after entered is true, so the handler is mid-run when set_isr is
        // asked to remove it.
        gate.changed.wait(lock, [&gate] { return gate.entered; });
    }
    std::atomic<bool> removed{false};
    std::thread remover([&removed] {
        tovi_hal_interrupt_set_isr(ToviHalInterruptIdUcpd1, nullptr, nullptr);
        removed = true;
    });
    // The 50 ms pause gives the remover time to return if removal did not wait. removed still
    // being false means it is blocked behind the running handler.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(removed);
    {
        std::lock_guard lock(gate.lock);
        gate.open = true;
        gate.changed.notify_all();
    }
    // Opening the gate lets the handler finish, and only then can the remover and the raising
    // thread complete.
    remover.join();
    peripheral.join();
    EXPECT_TRUE(removed);
}

struct NameCase {
    const char* name;
    int32_t number;
    const char* expected;
};

class InterruptName : public testing::TestWithParam<NameCase> {};

// Covers fixed core exceptions (3 and 15), the first and last pin lines, peripherals at the ends
// of their ranges, and numbers with no name, which must give nullptr.
TEST_P(InterruptName, NamesTheExceptionForCrashReports) {
    const char* name = tovi_hal_interrupt_get_name(static_cast<uint32_t>(GetParam().number));
    if(GetParam().expected) {
        EXPECT_STREQ(name, GetParam().expected);
    } else {
        EXPECT_EQ(name, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Numbers,
    InterruptName,
    testing::Values(
        NameCase{"HardFault", 3, "HardFault"},
        NameCase{"SysTick", 15, "SysTick"},
        NameCase{"PinLine0", host::interrupt_pin_line_exception_number(0), "EXTI0"},
        NameCase{"PinLine15", host::interrupt_pin_line_exception_number(15), "EXTI15"},
        NameCase{"Usart6", host::interrupt_exception_number(ToviHalInterruptIdUsart6), "USART6"},
        NameCase{"LastGpdmaChannel",
                 host::interrupt_exception_number(ToviHalInterruptIdGpdma1Channel15),
                 "GPDMA1_CH15"},
        NameCase{"UsbHighSpeed", host::interrupt_exception_number(ToviHalInterruptIdUsbOtgHs),
                 "OTG_HS"},
        NameCase{"Nothing", 0, nullptr},
        NameCase{"Unknown", 1000, nullptr}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct MisuseCase {
    const char* name;
    void (*misuse)();
};

class InterruptMisuse : public testing::TestWithParam<MisuseCase> {};

// Each misuse must stop the system with a tovi_check failure message.
TEST_P(InterruptMisuse, StopsTheSystem) {
    EXPECT_CRASH(GetParam().misuse(), "tovi_check failed");
}

INSTANTIATE_TEST_SUITE_P(
    Calls,
    InterruptMisuse,
    testing::Values(
        MisuseCase{"InstallingOverAHandler",
                   [] {
                       // Installing onto an id that already has a handler is a misuse, even when
                       // the function and context are the same.
                       tovi_hal_interrupt_set_isr(ToviHalInterruptIdRcc, noop_isr, nullptr);
                       tovi_hal_interrupt_set_isr(ToviHalInterruptIdRcc, noop_isr, nullptr);
                   }},
        MisuseCase{"RemovingWhereNoneIs",
                   [] { tovi_hal_interrupt_set_isr(ToviHalInterruptIdRcc, nullptr, nullptr); }},
        MisuseCase{"AnIdOutsideTheTable",
                   [] { tovi_hal_interrupt_set_isr(ToviHalInterruptIdMax, noop_isr, nullptr); }},
        MisuseCase{
            "ASourceNotWired",
            [] { tovi_hal_interrupt_set_isr(ToviHalInterruptIdReserved36, noop_isr, nullptr); }},
        MisuseCase{"APriorityOutsideTheSet",
                   [] {
                       // 4 is cast into the enum to pass a value the priority check must reject.
                       tovi_hal_interrupt_set_isr_ex(ToviHalInterruptIdRcc,
                                                     static_cast<ToviHalInterruptPriority>(4),
                                                     noop_isr, nullptr);
                   }}),
    [](const testing::TestParamInfo<MisuseCase>& info) { return std::string(info.param.name); });

// The host build reports a total of zero for time spent in interrupts.
TEST(Interrupt, TimeInInterruptsIsNotMeasured) {
    EXPECT_EQ(tovi_hal_interrupt_get_time_in_isr_total(), 0u);
}
