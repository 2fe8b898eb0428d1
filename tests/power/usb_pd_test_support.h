#pragma once

// The Power Delivery engine in a test: its queue on an event loop of a
// thread of its own (as in the power service), the record "power" with a
// stand-in, and the input-contract updates it reports, recorded.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "power_usb_pd.h"
#include "test_runtime.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/thread.h"

namespace test {

using Update = std::pair<uint32_t, uint32_t>;  // mV, mA
using Updates = std::vector<Update>;

// Generous: a bound on a hung conversation, never a measure of timing.
constexpr std::chrono::milliseconds kPdWait{20000};

class UsbPdTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The engine as the power service runs it: started, and (when
    // `service_asks_9v`) asked for 9 V whenever a 5 V contract stands with
    // more than one offer.
    void start_engine();
    PowerUsbPdCapability capabilities();
    Updates updates();
    // Waits until `count` updates were reported.
    bool wait_for_updates(size_t count);

    bool service_asks_9v_ = true;
    LogCapture log_;
    PowerUsbPd* pd_ = nullptr;

private:
    static int32_t loop_thread(void* context);

    ToviLogLevel saved_level_{};
    ToviThread* thread_ = nullptr;
    ToviEventLoop* loop_ = nullptr;
};

}  // namespace test
