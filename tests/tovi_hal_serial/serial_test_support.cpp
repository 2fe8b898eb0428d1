/*
 * Implements the shared serial test helpers. The serial control is started once per process;
 * wait_until_ended watches a child's state in /proc; LentPort borrows and returns a port.
 * Reception's callbacks run on the port's interrupt context and its waits and getters on the test
 * thread; both sides share lock_, and changed_ wakes the waiters after every event.
 */
#include "serial_test_support.h"

#include <fstream>
#include <thread>

#include "kernel_port.h"

namespace test {

void start_serial_control_once() {
    static std::once_flag started;
    // call_once makes repeated SetUpTestSuite calls from later suites do nothing.
    std::call_once(started, [] { tovi_hal_serial_control_init(); });
}

bool wait_until_ended(pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while(std::chrono::steady_clock::now() < deadline) {
        // Rechecks every 5 ms. Once the child has been reaped the file cannot be opened, the line
        // stays empty and the process counts as ended.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ...": the name may hold blanks, not a ')'.
        size_t after = line.rfind(')');
        // The state letter sits two characters after the last ')', past the blank; "Z" means a
        // zombie.
        if(after == std::string::npos || line.substr(after + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// A null handle means the port is lent already; the test records a failure and the destructor
// skips the handle.
LentPort::LentPort(ToviHalSerialId id) : handle_(tovi_hal_serial_control_acquire(id)) {
    EXPECT_NE(handle_, nullptr) << "port " << id << " is lent already";
}

LentPort::~LentPort() {
    if(!handle_) return;
    // The port is deinitialised before it is released, so it goes back powered down.
    tovi_hal_serial_deinit(handle_);
    tovi_hal_serial_control_release(handle_);
}

Reception::Reception(ToviHalSerialHandle* handle) : handle_(handle) {
    // this is the context of both callbacks, so the Reception must stay alive until the destructor
    // clears them.
    tovi_hal_serial_set_callback(handle, on_tx, on_rx, this);
}

Reception::~Reception() {
    // Both kinds of reception stop before the callbacks are cleared, and that happens before ring_
    // is destroyed, so the DMA never writes into freed memory.
    tovi_hal_serial_async_rx_stop(handle_);
    tovi_hal_serial_dma_rx_stop(handle_);
    tovi_hal_serial_set_callback(handle_, nullptr, nullptr, nullptr);
}

void Reception::start_interrupt() {
    tovi_hal_serial_async_rx_start(handle_, true);
}

void Reception::start_dma(size_t ring_size) {
    // A non-empty ring_ is what on_rx takes as DMA mode; reading starts again at offset 0.
    ring_.assign(ring_size, 0);
    read_at_ = 0;
    tovi_hal_serial_dma_rx_start(handle_, ring_.data(), ring_.size());
}

void Reception::note_context() {
    // all_in_interrupt_ turns false for good once any callback runs outside an ISR. The first
    // callback fixes the interrupt number, and every later one must match it.
    all_in_interrupt_ = all_in_interrupt_ && port_in_isr();
    if(interrupt_number_ < 0) interrupt_number_ = port_isr_number();
    all_in_interrupt_ = all_in_interrupt_ && port_isr_number() == interrupt_number_;
}

void Reception::on_rx(ToviHalSerialHandle* handle, ToviHalSerialRxEvent event, void* context) {
    auto* self = static_cast<Reception*>(context);
    std::lock_guard guard(self->lock_);
    self->note_context();
    if(event & ToviHalSerialRxEventData) {
        if(self->ring_.empty()) {
            while(tovi_hal_serial_rx_available(handle))
                self->bytes_ += static_cast<char>(tovi_hal_serial_rx(handle));
        } else {
            // Copies the available bytes from read_at_, wrapping at the ring size, then consumes
            // them. With a ring of 16, read_at_ 14 and 4 available, it reads 14, 15, 0 and 1 and
            // leaves read_at_ at 2.
            size_t count = tovi_hal_serial_dma_rx_available(handle);
            for(size_t i = 0; i < count; i++) {
                self->bytes_ += static_cast<char>(self->ring_[self->read_at_]);
                self->read_at_ = (self->read_at_ + 1) % self->ring_.size();
            }
            tovi_hal_serial_dma_rx_consume(handle, count);
        }
        // Stamped after draining, so it marks the callback that delivered the latest bytes.
        self->last_byte_at_ = Clock::now();
    }
    if(event & ToviHalSerialRxEventIdle) self->idle_events_++;
    self->changed_.notify_all();
}

void Reception::on_tx(ToviHalSerialHandle*, ToviHalSerialTxEvent event, void* context) {
    auto* self = static_cast<Reception*>(context);
    std::lock_guard guard(self->lock_);
    self->note_context();
    if(event & ToviHalSerialTxEventComplete) self->tx_complete_events_++;
    self->changed_.notify_all();
}

bool Reception::wait_for(const std::function<bool(const std::string&)>& ready,
                         std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // The predicate is checked before any waiting, so a condition already met returns at once. The
    // result is false only if the timeout passes with the predicate still false.
    return changed_.wait_for(guard, timeout, [&] { return ready(bytes_); });
}

bool Reception::wait_for_idle(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return idle_events_ > 0; });
}

bool Reception::wait_for_tx_complete(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // The counters are never reset, so a completion from earlier in the same Reception also
    // satisfies this wait.
    return changed_.wait_for(guard, timeout, [&] { return tx_complete_events_ > 0; });
}

std::string Reception::bytes() {
    std::lock_guard guard(lock_);
    return bytes_;
}

Reception::Clock::time_point Reception::last_byte_at() {
    std::lock_guard guard(lock_);
    return last_byte_at_;
}

bool Reception::all_in_interrupt() {
    std::lock_guard guard(lock_);
    return all_in_interrupt_;
}

int32_t Reception::interrupt_number() {
    std::lock_guard guard(lock_);
    return interrupt_number_;
}

size_t Reception::idle_events() {
    std::lock_guard guard(lock_);
    return idle_events_;
}

}  // namespace test
