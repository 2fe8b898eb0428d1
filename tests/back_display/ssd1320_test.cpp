// The SSD1320 driver's traffic as the panel model receives it, and the
// model's own addressing and picture.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "back_panel.h"
#include "host_gpio.h"
#include "ssd1320.h"
#include "ssd1320_model.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_spi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test attaches a new panel model with a manually pulsed frame signal, so the model starts
// empty.
class Ssd1320 : public testing::Test {
protected:
    // Before the first test's heap figure: the bus mutex lives for good.
    static void SetUpTestSuite() { tovi_hal_spi_config_init_early(); }
    void SetUp() override { panel = sim::back_panel_attach(sim::BackPanelFrameSignal::Manual); }
    void TearDown() override { sim::back_panel_detach(); }

    // Pixel bytes straight into the model, as the driver sends them.
    void data(const Bytes& bytes) { panel->receive(bytes, true); }
    // Commands go through the real driver, while data bypasses it into the model.
    void command(const Bytes& bytes) { ssd1320_send_command(bytes.data(), bytes.size()); }

    std::shared_ptr<sim::Ssd1320Model> panel;
};

// The table's entries as the commands they send.
std::vector<Bytes> table_commands() {
    std::vector<Bytes> commands;
    const uint8_t* at = display_init_table_ssd1320;
    // Each entry is a count n followed by n + 1 command bytes, so the next entry starts 2 + n
    // bytes on. A count of 1 takes the bytes at at + 1 and at + 2, then moves 3 on. 0xFF ends the
    // table.
    while(*at != 0xFF) {
        commands.emplace_back(at + 1, at + 2 + *at);
        at += 2 + *at;
    }
    return commands;
}

TEST_F(Ssd1320, InitialisationSendsTheTableClearsTheMemoryAndLightsThePanel) {
    std::vector<Bytes> table = table_commands();
    // The table has 18 entries, and its terminator is its last byte.
    ASSERT_EQ(table.size(), 18u);
    EXPECT_EQ(display_init_table_ssd1320[SSD1320_INIT_TABLE_SIZE - 1], 0xFF);

    // The memory is filled with 0x77 first, so the clear done during init shows up as zero levels
    // afterwards.
    data(Bytes(SSD1320_FRAME_SIZE, 0x77));  // what the memory held before
    ssd1320_init();

    sim::Ssd1320Model::State state = panel->state();
    std::vector<Bytes> expected = table;
    // After the table's commands, init sends these three more, in this order.
    expected.push_back({0x21, 0x00, 0x4F});
    expected.push_back({0x22, 0x00, 0x9F});
    expected.push_back({0xAF});
    ASSERT_EQ(state.command_log.size(), expected.size());
    for(size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(state.command_log[i], expected[i]) << i;
    EXPECT_EQ(state.unknown_commands, 0u);
    // Two frames of data arrive: the one written above and the clear sent by init.
    EXPECT_EQ(state.data_bytes, 2u * SSD1320_FRAME_SIZE);
    EXPECT_TRUE(state.powered);
    EXPECT_TRUE(state.display_on);
    EXPECT_EQ(state.contrast, 0x27);
    EXPECT_EQ(state.gray_table[14], 0x3F);
    for(int y = 0; y < SSD1320_HEIGHT; y++)
        for(int x = 0; x < SSD1320_WIDTH; x++)
            ASSERT_EQ(panel->level_at(x, y), 0);
    EXPECT_EQ(host::gpio_mode(&gpio_back_display_vcc_en), GpioModeOutputPushPull);
    EXPECT_EQ(host::gpio_mode(&gpio_back_display_dc), GpioModeOutputPushPull);
    EXPECT_EQ(host::gpio_pull(&gpio_back_display_dc), GpioPullUp);
}

TEST_F(Ssd1320, ContrastSleepAndFramesReachThePanel) {
    ssd1320_init();
    ssd1320_set_contrast(118);
    EXPECT_EQ(panel->state().contrast, 118);
    EXPECT_EQ(panel->state().command_log.back(), (Bytes{0x81, 118}));

    ssd1320_sleep_mode(true);
    EXPECT_FALSE(panel->state().display_on);
    // Sleep turns the display off and stops scanning; waking restores scanning.
    EXPECT_FALSE(panel->scanning());
    ssd1320_sleep_mode(false);
    EXPECT_TRUE(panel->scanning());

    Bytes frame(SSD1320_FRAME_SIZE);
    for(size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<uint8_t>(i * 7 + i / 80);
    uint64_t before = panel->state().data_bytes;
    ssd1320_draw(frame.data());
    // A single draw sends exactly one frame of data.
    EXPECT_EQ(panel->state().data_bytes - before, SSD1320_FRAME_SIZE);
    for(int y = 0; y < SSD1320_HEIGHT; y++) {
        for(int x = 0; x < SSD1320_WIDTH; x++) {
            // Each row is 80 bytes, and pixel x sits in byte x / 2: low nibble for even x, high
            // nibble for odd x. For example, x 5, y 1 reads the high nibble of byte 82.
            uint8_t byte = frame[static_cast<size_t>(y) * 80 + x / 2];
            ASSERT_EQ(panel->level_at(x, y), x % 2 ? byte >> 4 : byte & 0x0F) << x << "," << y;
        }
    }
}

// Mode 0 advances along the columns first and mode 1 along the rows. In both modes, the fifth byte
// wraps back to the window's start.
TEST_F(Ssd1320, PixelDataFollowsTheWindowInBothAddressingModes) {
    struct Case {
        uint8_t mode;
        // Memory bytes (column, row) written by 0x11, 0x22, 0x33, 0x44, 0x55.
        std::vector<std::pair<int, int>> places;
    };
    const Case cases[] = {
        {0x00, {{2, 5}, {3, 5}, {2, 6}, {3, 6}, {2, 5}}},
        {0x01, {{2, 5}, {2, 6}, {3, 5}, {3, 6}, {2, 5}}},
    };
    for(const Case& c : cases) {
        // Each case gets a fresh model, so the first case's writes cannot leak into the second.
        panel = sim::back_panel_attach(sim::BackPanelFrameSignal::Manual);
        command({0x20, c.mode});
        command({0x21, 2, 3});
        command({0x22, 5, 6});
        const Bytes written = {0x11, 0x22, 0x33, 0x44, 0x55};
        data(written);
        // The fifth byte wrapped onto the first place.
        for(size_t i = 1; i < c.places.size(); i++) {
            auto [column, row] = c.places[i];
            uint8_t expected = i == 4 ? 0x55 : written[i];
            // Memory column c covers pixel 2c in its low nibble and pixel 2c + 1 in its high
            // nibble.
            EXPECT_EQ(panel->level_at(column * 2, row), expected & 0x0F) << int(c.mode) << " " << i;
            EXPECT_EQ(panel->level_at(column * 2 + 1, row), expected >> 4);
        }
    }
}

TEST_F(Ssd1320, ThePictureIsBlackUnlessSuppliedAndOnAndGrowsWithLevelAndContrast) {
    ssd1320_init();
    Bytes frame(SSD1320_FRAME_SIZE, 0xFF);
    frame[0] = 0x10;  // pixel 0 level 0, pixel 1 level 1 (the table's first step is 0)
    frame[1] = 0x82;  // pixel 2 level 2, pixel 3 level 8
    ssd1320_draw(frame.data());
    auto picture = panel->picture();
    // Levels 0 and 1 both show black. Brightness then rises through levels 2, 8 and 15; pixel 4
    // gets 15 from 0xFF's low nibble.
    EXPECT_EQ(picture[0], 0);
    EXPECT_EQ(picture[1], 0);
    EXPECT_GT(picture[2], 0);
    EXPECT_LT(picture[2], picture[3]);
    EXPECT_LT(picture[3], picture[4]);
    ssd1320_set_contrast(255);
    // At full contrast the top level reaches 255, and a lower contrast dims it.
    EXPECT_EQ(panel->picture()[4], 255);
    ssd1320_set_contrast(1);
    EXPECT_LT(panel->picture()[4], picture[4]);

    ssd1320_sleep_mode(true);
    // Sleep gives an all-black picture, and so does cutting the supply while the display is awake.
    EXPECT_EQ(panel->picture(), sim::Ssd1320Model::Picture{});
    ssd1320_sleep_mode(false);
    tovi_hal_gpio_write(&gpio_back_display_vcc_en, false);
    EXPECT_FALSE(panel->state().powered);
    EXPECT_EQ(panel->picture(), sim::Ssd1320Model::Picture{});
}

}  // namespace
