/*
 * Tests the I2C bus handle on the host against two register-file devices attached at kSensor and
 * kCharger. Transfers run between tovi_hal_i2c_acquire and tovi_hal_i2c_release. Acquiring locks
 * the bus, puts both pins in open-drain alternate function, turns on the I2C1 clock and records
 * the current handle; release undoes all of it. Tests cover register and memory access, byte
 * order, missing, refusing and stalling devices, the order of bus and handle events and waiting
 * for the holder. Transfers without the bus, from a thread that does not hold it, or to an odd
 * address stop the system.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_gpio.h"
#include "host_i2c.h"
#include "register_file_device.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi/core/thread.h"
#include "tovi_hal_bus.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_i2c.h"

namespace {

using namespace std::chrono_literals;

// Addresses have their low bit clear (an odd one stops the system, see the last test); nothing is
// attached at kNobody.
constexpr uint8_t kSensor = 0x52;
constexpr uint8_t kCharger = 0xD6;
constexpr uint8_t kNobody = 0x30;
// Timeout in milliseconds passed to each transfer.
constexpr uint32_t kTimeoutMs = 50;

ToviHalI2cBusHandle* const kHandle = &tovi_hal_i2c_handle_1;

class I2c : public testing::Test {
protected:
    // Before the first test's heap figure: the bus mutex lives for good.
    static void SetUpTestSuite() { tovi_hal_i2c_init_early(); }

    void SetUp() override {
        host::gpio_reset();
        // Attach must succeed or the test stops here; TearDown detaches both again.
        ASSERT_TRUE(host::i2c_attach(&tovi_hal_i2c_bus_1, kSensor, sensor_));
        ASSERT_TRUE(host::i2c_attach(&tovi_hal_i2c_bus_1, kCharger, charger_));
    }

    void TearDown() override {
        host::i2c_detach(&tovi_hal_i2c_bus_1, kSensor);
        host::i2c_detach(&tovi_hal_i2c_bus_1, kCharger);
        host::gpio_reset();
    }

    // Fresh devices for each test, so register contents and recorded writes start empty.
    std::shared_ptr<test::RegisterFileDevice> sensor_ =
        std::make_shared<test::RegisterFileDevice>();
    std::shared_ptr<test::RegisterFileDevice> charger_ =
        std::make_shared<test::RegisterFileDevice>();
};

// Runs `body` in a ToviThread of its own.
ToviThread* start_thread(const char* name, std::function<void()>& body) {
    // body is taken by reference and must outlive the thread; callers join the thread before body
    // goes out of scope.
    ToviThread* thread = tovi_thread_alloc_ex(
        name, 2048,
        [](void* context) -> int32_t {
            (*static_cast<std::function<void()>*>(context))();
            return 0;
        },
        &body);
    tovi_thread_start(thread);
    return thread;
}

}  // namespace

TEST_F(I2c, RegisterWritesReadBackThroughTheDevice) {
    tovi_hal_i2c_acquire(kHandle);
    EXPECT_TRUE(tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x10, 0xAB, kTimeoutMs));
    uint8_t value = 0;
    EXPECT_TRUE(tovi_hal_i2c_read_reg_8(kHandle, kSensor, 0x10, &value, kTimeoutMs));
    EXPECT_EQ(value, 0xAB);

    const uint8_t block[] = {0x20, 1, 2, 3};
    // The first byte, 0x20, sets the register pointer; 1, 2 and 3 land in 0x20 to 0x22.
    EXPECT_TRUE(tovi_hal_i2c_tx(kHandle, kSensor, block, sizeof(block), kTimeoutMs));
    uint8_t memory[3] = {};
    EXPECT_TRUE(tovi_hal_i2c_read_mem(kHandle, kSensor, 0x20, memory, sizeof(memory), kTimeoutMs));
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + 3), (std::vector<uint8_t>{1, 2, 3}));

    // A plain read goes on from where the pointer stands.
    const uint8_t pointer = 0x21;
    // Sets the pointer to 0x21 with no data, so the read returns registers 0x21 and 0x22, which
    // hold 2 and 3.
    EXPECT_TRUE(tovi_hal_i2c_tx(kHandle, kSensor, &pointer, 1, kTimeoutMs));
    uint8_t two[2] = {};
    EXPECT_TRUE(tovi_hal_i2c_rx(kHandle, kSensor, two, sizeof(two), kTimeoutMs));
    EXPECT_EQ(two[0], 2);
    EXPECT_EQ(two[1], 3);
    tovi_hal_i2c_release(kHandle);

    // The other device was never addressed.
    EXPECT_TRUE(charger_->writes().empty());
}

TEST_F(I2c, SixteenBitWritesSendTheHighByteFirst) {
    tovi_hal_i2c_acquire(kHandle);
    // One write goes out as register 0x05, then 0x12, then 0x34; the device stores the two data
    // bytes in consecutive registers 0x05 and 0x06.
    EXPECT_TRUE(tovi_hal_i2c_write_reg_16(kHandle, kCharger, 0x05, 0x1234, kTimeoutMs));
    tovi_hal_i2c_release(kHandle);
    ASSERT_EQ(charger_->writes().size(), 1u);
    EXPECT_EQ(charger_->writes()[0], (std::vector<uint8_t>{0x05, 0x12, 0x34}));
    EXPECT_EQ(charger_->reg(0x05), 0x12);
    EXPECT_EQ(charger_->reg(0x06), 0x34);
}

struct MissingCase {
    const char* name;
    std::function<bool(uint8_t address)> transfer;
};

class I2cMissingDevice : public I2c, public testing::WithParamInterface<MissingCase> {};

TEST_P(I2cMissingDevice, FailsAndLeavesTheBusUsable) {
    tovi_hal_i2c_acquire(kHandle);
    // The failed transfer must not leave the bus stuck: the same transfer to the sensor right
    // after succeeds.
    EXPECT_FALSE(GetParam().transfer(kNobody));
    EXPECT_TRUE(GetParam().transfer(kSensor));
    tovi_hal_i2c_release(kHandle);
}

INSTANTIATE_TEST_SUITE_P(
    Transfers,
    I2cMissingDevice,
    testing::Values(
        MissingCase{"Probe",
                    [](uint8_t address) {
                        // A zero-length write with no data only addresses the device, so it
                        // succeeds only if some device answers at that address.
                        return tovi_hal_i2c_tx(kHandle, address, nullptr, 0, kTimeoutMs);
                    }},
        MissingCase{"Tx",
                    [](uint8_t address) {
                        const uint8_t data[] = {1, 2};
                        return tovi_hal_i2c_tx(kHandle, address, data, 2, kTimeoutMs);
                    }},
        MissingCase{"Rx",
                    [](uint8_t address) {
                        uint8_t data[2];
                        return tovi_hal_i2c_rx(kHandle, address, data, 2, kTimeoutMs);
                    }},
        MissingCase{"Trx",
                    [](uint8_t address) {
                        const uint8_t reg = 1;
                        uint8_t data[2];
                        return tovi_hal_i2c_trx(kHandle, address, &reg, 1, data, 2, kTimeoutMs);
                    }},
        MissingCase{"ReadReg8",
                    [](uint8_t address) {
                        uint8_t value;
                        return tovi_hal_i2c_read_reg_8(kHandle, address, 1, &value, kTimeoutMs);
                    }},
        MissingCase{"ReadMem",
                    [](uint8_t address) {
                        uint8_t data[4];
                        return tovi_hal_i2c_read_mem(kHandle, address, 1, data, 4, kTimeoutMs);
                    }},
        MissingCase{"WriteReg8",
                    [](uint8_t address) {
                        return tovi_hal_i2c_write_reg_8(kHandle, address, 1, 2, kTimeoutMs);
                    }},
        MissingCase{"WriteReg16",
                    [](uint8_t address) {
                        return tovi_hal_i2c_write_reg_16(kHandle, address, 1, 2, kTimeoutMs);
                    }}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(I2c, ARefusingDeviceFailsTheTransfer) {
    tovi_hal_i2c_acquire(kHandle);
    // While refusing, both writing and reading fail; clearing the flag makes the same write
    // succeed.
    sensor_->set_refusing(true);
    uint8_t value = 0;
    EXPECT_FALSE(tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x01, 0x02, kTimeoutMs));
    EXPECT_FALSE(tovi_hal_i2c_read_reg_8(kHandle, kSensor, 0x01, &value, kTimeoutMs));
    sensor_->set_refusing(false);
    EXPECT_TRUE(tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x01, 0x02, kTimeoutMs));
    tovi_hal_i2c_release(kHandle);
}

TEST_F(I2c, ADeviceHoldingTheBusBeyondTheTimeoutFailsTheTransfer) {
    // The device holds each transfer 30 ms. A 10 ms timeout fails, after at least 10 ticks, while
    // a 10,000 ms timeout outlasts the stall.
    sensor_->set_stall(30ms);
    tovi_hal_i2c_acquire(kHandle);
    uint32_t start = tovi_get_tick();
    EXPECT_FALSE(tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x01, 0x02, 10));
    EXPECT_GE(tovi_get_tick() - start, 10u);
    EXPECT_TRUE(tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x01, 0x02, 10 * 1000));
    tovi_hal_i2c_release(kHandle);
}

TEST_F(I2c, TheHandlesPinsAndClockAreOnOnlyWhileAcquired) {
    tovi_hal_i2c_acquire(kHandle);
    // SDA and SCL are in open-drain alternate function and the I2C1 clock is on only while the
    // handle is held.
    EXPECT_EQ(host::gpio_mode(&gpio_i2c_sda), GpioModeAltFunctionOpenDrain);
    EXPECT_EQ(host::gpio_mode(&gpio_i2c_scl), GpioModeAltFunctionOpenDrain);
    EXPECT_TRUE(tovi_hal_bus_is_enabled(ToviHalBusI2c1));
    EXPECT_EQ(tovi_hal_i2c_bus_1.current_handle, kHandle);
    tovi_hal_i2c_release(kHandle);
    // After release the pins are back to Analog, the clock is off and no handle is current.
    EXPECT_EQ(host::gpio_mode(&gpio_i2c_sda), GpioModeAnalog);
    EXPECT_EQ(host::gpio_mode(&gpio_i2c_scl), GpioModeAnalog);
    EXPECT_FALSE(tovi_hal_bus_is_enabled(ToviHalBusI2c1));
    EXPECT_EQ(tovi_hal_i2c_bus_1.current_handle, nullptr);
}

namespace {

std::vector<std::string> g_events;
// The original callbacks, saved so the recorders can forward to them and the test can restore
// them.
ToviHalI2cBusEventCallback g_bus_callback;
ToviHalI2cBusHandleEventCallback g_handle_callback;

void record_bus_event(ToviHalI2cBus* bus, ToviHalI2cBusEvent event) {
    // Names are indexed by the event value, in the order listed.
    static const char* const kNames[] = {"bus Init",   "bus Deinit",   "bus Lock",
                                         "bus Unlock", "bus Activate", "bus Deactivate"};
    g_events.emplace_back(kNames[event]);
    g_bus_callback(bus, event);
}

void record_handle_event(ToviHalI2cBusHandle* handle, ToviHalI2cBusHandleEvent event) {
    static const char* const kNames[] = {"handle Activate", "handle Deactivate"};
    g_events.emplace_back(kNames[event]);
    g_handle_callback(handle, event);
}

}  // namespace

TEST_F(I2c, EventsComeInOrder) {
    g_events.clear();
    // std::exchange installs the recorder and hands back the original callback to keep.
    g_bus_callback = std::exchange(tovi_hal_i2c_bus_1.callback, record_bus_event);
    g_handle_callback = std::exchange(kHandle->callback, record_handle_event);

    // Bringing the bus up again keeps its mutex: the acquire below works.
    tovi_hal_i2c_init_early();
    tovi_hal_i2c_acquire(kHandle);
    EXPECT_TRUE(tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x01, 0x02, kTimeoutMs));
    tovi_hal_i2c_release(kHandle);

    // The originals are restored before comparing the events.
    tovi_hal_i2c_bus_1.callback = g_bus_callback;
    kHandle->callback = g_handle_callback;
    // Init comes from init_early. Acquire gives Lock, bus Activate, then handle Activate; release
    // unwinds in reverse order. The transfer itself adds no event.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"bus Init", "bus Lock", "bus Activate", "handle Activate",
                                        "handle Deactivate", "bus Deactivate", "bus Unlock"}));
    g_events = {};
}

TEST_F(I2c, TheBusWaitsForItsHolder) {
    std::atomic<bool> other_has_bus{false};
    // Runs on its own ToviThread, where acquire blocks while this thread holds the bus.
    std::function<void()> other = [&] {
        tovi_hal_i2c_acquire(kHandle);
        other_has_bus = true;
        EXPECT_TRUE(tovi_hal_i2c_write_reg_8(kHandle, kCharger, 0x01, 0x02, kTimeoutMs));
        tovi_hal_i2c_release(kHandle);
    };
    tovi_hal_i2c_acquire(kHandle);
    ToviThread* thread = start_thread("I2cOther", other);
    // After 50 ms the other thread is still waiting, so the flag is still false.
    tovi_delay_ms(50);
    EXPECT_FALSE(other_has_bus);
    tovi_hal_i2c_release(kHandle);
    // Release lets the other thread take the bus and write once; join waits for it to finish.
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    EXPECT_TRUE(other_has_bus);
    EXPECT_EQ(charger_->writes().size(), 1u);
}

TEST_F(I2c, ATransferWithoutTheBusStopsTheSystem) {
    EXPECT_CRASH(tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x01, 0x02, kTimeoutMs),
                 "tovi_check failed");
}

TEST_F(I2c, ATransferWhileAnotherThreadHoldsTheBusStopsTheSystem) {
    // The holder thread acquires and ends without releasing, so this thread's transfer fails the
    // holder check.
    EXPECT_CRASH(
        {
            std::function<void()> holder = [] { tovi_hal_i2c_acquire(kHandle); };
            tovi_thread_join(start_thread("I2cHolder", holder));
            tovi_hal_i2c_write_reg_8(kHandle, kSensor, 0x01, 0x02, kTimeoutMs);
        },
        "tovi_check failed");
}

TEST_F(I2c, AReleaseWithoutTheBusStopsTheSystem) {
    // Release without a prior acquire fails its check.
    EXPECT_CRASH(tovi_hal_i2c_release(kHandle), "tovi_check failed");
}

TEST_F(I2c, AnOddAddressStopsTheSystem) {
    // kSensor | 1 is 0x53, an odd address.
    EXPECT_CRASH(
        {
            tovi_hal_i2c_acquire(kHandle);
            tovi_hal_i2c_write_reg_8(kHandle, kSensor | 1, 0x01, 0x02, kTimeoutMs);
        },
        "tovi_check failed");
}
