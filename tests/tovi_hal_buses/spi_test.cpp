/*
 * Exercises the SPI bus through the back display handle against a RecordingPanel attached with
 * host::spi_attach. For each test, SetUp resets GPIO, initialises the handle, attaches the panel
 * with the data/command pin and makes that pin an output. TearDown detaches the panel and resets
 * GPIO, so no pin or bus state carries over between tests. Transfers happen between
 * tovi_hal_spi_acquire and tovi_hal_spi_release, and a transfer outside that window stops the
 * system.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "host_gpio.h"
#include "host_spi.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_bus.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_spi.h"

namespace {

using host::GpioDrive;

// Every test uses this one handle. The chip-select test shows it maps to bus 1 and the back
// display preset.
ToviHalSpiBusHandle* const kHandle = &tovi_hal_spi_bus_handle_back_display;

// A panel-like device: keeps what it was sent, with the data/command level.
class RecordingPanel : public host::SpiDevice {
public:
    // One receive call: the bytes plus the data/command level at that moment. The defaulted ==
    // lets tests compare whole sequences.
    struct Chunk {
        std::vector<uint8_t> bytes;
        bool data_command;
        bool operator==(const Chunk&) const = default;
    };

    // Records each select change in order, so one acquire/release pair shows as true, then false.
    void select(bool selected) override {
        std::lock_guard guard(lock_);
        selects_.push_back(selected);
    }

    // Each transferred block arrives as one chunk; a transfer cut short by its timeout shows up as
    // a shorter chunk.
    void receive(std::span<const uint8_t> bytes, bool data_command) override {
        std::lock_guard guard(lock_);
        chunks_.push_back({{bytes.begin(), bytes.end()}, data_command});
    }

    std::vector<Chunk> chunks() {
        std::lock_guard guard(lock_);
        return chunks_;
    }

    std::vector<bool> selects() {
        std::lock_guard guard(lock_);
        return selects_;
    }

private:
    std::mutex lock_;
    std::vector<Chunk> chunks_;
    std::vector<bool> selects_;
};

class Spi : public testing::Test {
protected:
    // Before the first test's heap figure: the bus mutex lives for good.
    static void SetUpTestSuite() { tovi_hal_spi_config_init_early(); }

    void SetUp() override {
        host::gpio_reset();
        tovi_hal_spi_bus_handle_init(kHandle);
        // ASSERT stops the test here if the panel cannot be attached.
        ASSERT_TRUE(host::spi_attach(kHandle, panel_, &gpio_back_display_dc));
        tovi_hal_gpio_init_simple(&gpio_back_display_dc, GpioModeOutputPushPull);
    }

    void TearDown() override {
        host::spi_detach(kHandle);
        host::gpio_reset();
    }

    std::shared_ptr<RecordingPanel> panel_ = std::make_shared<RecordingPanel>();
};

}  // namespace

TEST_F(Spi, BytesReachTheDeviceWithTheDataCommandLevel) {
    const uint8_t window[] = {0x21, 0x00, 0x4F};
    const uint8_t pixels[] = {0x12, 0x34, 0x56, 0x78};
    tovi_hal_spi_acquire(kHandle);
    // Command bytes go out with the pin low and pixel bytes with it high, and the panel must see
    // exactly those levels per chunk.
    tovi_hal_gpio_write(&gpio_back_display_dc, false);
    EXPECT_TRUE(tovi_hal_spi_bus_tx(kHandle, window, sizeof(window), 100));
    tovi_hal_gpio_write(&gpio_back_display_dc, true);
    EXPECT_TRUE(tovi_hal_spi_bus_tx(kHandle, pixels, sizeof(pixels), 100));
    tovi_hal_spi_release(kHandle);

    EXPECT_EQ(panel_->chunks(), (std::vector<RecordingPanel::Chunk>{
                                    {{0x21, 0x00, 0x4F}, false},
                                    {{0x12, 0x34, 0x56, 0x78}, true},
                                }));
}

TEST_F(Spi, ChipSelectIsLowOnlyBetweenAcquireAndRelease) {
    std::vector<GpioDrive> cs;
    // The listener records every drive of chip select. That proves it went low once and high once,
    // not just that it ended high.
    host::gpio_set_drive_listener(&gpio_back_display_cs,
                                  [&cs](GpioDrive drive) { cs.push_back(drive); });
    EXPECT_TRUE(host::gpio_level(&gpio_back_display_cs));

    tovi_hal_spi_acquire(kHandle);
    EXPECT_FALSE(host::gpio_level(&gpio_back_display_cs));
    EXPECT_EQ(host::spi_active_preset(&tovi_hal_spi_bus_1), &tovi_hal_spi_preset_back_display);
    // While the bus is acquired, its clock, preset and clock-pin alternate mode are all live;
    // release returns them to off, none and analog.
    EXPECT_TRUE(tovi_hal_bus_is_enabled(ToviHalBusSpi1));
    EXPECT_EQ(host::gpio_mode(&gpio_back_display_spi_sclk), GpioModeAltFunctionPushPull);
    tovi_hal_spi_release(kHandle);

    EXPECT_TRUE(host::gpio_level(&gpio_back_display_cs));
    EXPECT_EQ(host::spi_active_preset(&tovi_hal_spi_bus_1), nullptr);
    EXPECT_FALSE(tovi_hal_bus_is_enabled(ToviHalBusSpi1));
    EXPECT_EQ(host::gpio_mode(&gpio_back_display_spi_sclk), GpioModeAnalog);
    EXPECT_EQ(cs, (std::vector<GpioDrive>{GpioDrive::Low, GpioDrive::High}));
    EXPECT_EQ(panel_->selects(), (std::vector<bool>{true, false}));
}

TEST_F(Spi, BytesTakeTheirTimeOnTheWire) {
    // 12500 bytes at 10 MHz: 10 ms.
    std::vector<uint8_t> frame(12500, 0x5A);
    tovi_hal_spi_acquire(kHandle);
    // 12500 bytes are 100000 bits, or 10 ms at 10 MHz, so at least 10 ticks must pass; the test
    // counts ticks as milliseconds.
    uint32_t start = tovi_get_tick();
    EXPECT_TRUE(tovi_hal_spi_bus_tx(kHandle, frame.data(), frame.size(), 1000));
    EXPECT_GE(tovi_get_tick() - start, 10u);

    // Half the time is enough for half the bytes.
    EXPECT_FALSE(tovi_hal_spi_bus_tx(kHandle, frame.data(), frame.size(), 5));
    tovi_hal_spi_release(kHandle);

    std::vector<RecordingPanel::Chunk> chunks = panel_->chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].bytes.size(), 12500u);
    // With a limit of 5 ticks, only 6250 bytes, half the frame, reach the panel, and the call
    // returns false.
    EXPECT_EQ(chunks[1].bytes.size(), 6250u);
}

TEST_F(Spi, ATransferWithoutTheBusStopsTheSystem) {
    const uint8_t byte = 0xAF;
    // No acquire came first, so the transfer must fail a tovi_check.
    EXPECT_CRASH(tovi_hal_spi_bus_tx(kHandle, &byte, 1, 100), "tovi_check failed");
}
