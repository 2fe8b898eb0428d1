#pragma once

// Shared by the serial suites: the serial control started once per process
// (before any test's heap baseline), a port borrowed for one test, and a
// recorder of what the port's receive interrupt saw.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tovi_hal_serial.h"
#include "tovi_hal_serial_control.h"

namespace test {

using namespace std::chrono_literals;

// Generous: machines are loaded and the sanitizer builds are slow.
constexpr auto kPatience = 10s;

void start_serial_control_once();

// Waits until a child process has ended (a zombie: nobody has reaped it yet).
bool wait_until_ended(pid_t pid);

// Every serial suite derives from this, so that the service thread and its
// queue exist before the first test measures the heap.
class SerialTest : public testing::Test {
protected:
    static void SetUpTestSuite() { start_serial_control_once(); }
};

// A port borrowed from the serial control for the life of the object,
// powered down and given back at the end.
class LentPort {
public:
    explicit LentPort(ToviHalSerialId id);
    ~LentPort();
    LentPort(const LentPort&) = delete;
    LentPort& operator=(const LentPort&) = delete;

    ToviHalSerialHandle* handle() const { return handle_; }

private:
    ToviHalSerialHandle* handle_;
};

// What the receive interrupt saw. Interrupt reception reads the receive
// register; DMA reception reads the ring from where it left off and hands
// the bytes back.
class Reception {
public:
    using Clock = std::chrono::steady_clock;

    // Installs itself as the port's callbacks; takes them away again.
    explicit Reception(ToviHalSerialHandle* handle);
    ~Reception();
    Reception(const Reception&) = delete;
    Reception& operator=(const Reception&) = delete;

    void start_interrupt();
    void start_dma(size_t ring_size);

    // Waits until `ready` holds for the bytes received so far.
    bool wait_for(const std::function<bool(const std::string&)>& ready,
                  std::chrono::milliseconds timeout = kPatience);
    bool wait_for_size(size_t size) {
        return wait_for([size](const std::string& bytes) { return bytes.size() >= size; });
    }
    bool wait_for_idle(std::chrono::milliseconds timeout = kPatience);
    bool wait_for_tx_complete(std::chrono::milliseconds timeout = kPatience);

    std::string bytes();
    Clock::time_point last_byte_at();
    // Every callback ran in interrupt context, under this exception number.
    bool all_in_interrupt();
    int32_t interrupt_number();
    size_t idle_events();

private:
    static void on_rx(ToviHalSerialHandle* handle, ToviHalSerialRxEvent event, void* context);
    static void on_tx(ToviHalSerialHandle* handle, ToviHalSerialTxEvent event, void* context);
    void note_context();

    ToviHalSerialHandle* handle_;
    std::vector<uint8_t> ring_;
    size_t read_at_ = 0;

    std::mutex lock_;
    std::condition_variable changed_;
    std::string bytes_;
    Clock::time_point last_byte_at_{};
    size_t idle_events_ = 0;
    size_t tx_complete_events_ = 0;
    bool all_in_interrupt_ = true;
    int32_t interrupt_number_ = -1;
};

}  // namespace test
