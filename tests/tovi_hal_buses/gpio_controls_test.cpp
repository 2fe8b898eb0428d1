/*
 * Tests the text commands "pin" and "pins" that sim::register_gpio_controls adds, driven through
 * sim::control_execute. A successful answer ends with "ok\n"; a refused one is a single "error:
 * ..." line. Every test resets the host GPIO model before and after, so latches, modes and
 * callbacks do not carry over between tests. The two helpers check the "pins" listing by its line
 * count and by one pin's line, without depending on the order of pins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "control.h"
#include "controls.h"
#include "host_gpio.h"
#include "test_runtime.h"
#include "tovi_hal_gpio.h"

namespace {

// Only '\n' characters are counted, so a last line without a newline would not count; every answer
// here ends with one.
size_t count_lines(const std::string& text) {
    size_t lines = 0;
    for(char c : text)
        lines += c == '\n';
    return lines;
}

// The words of the line of `text` whose first word is `first`.
std::vector<std::string> words_of_line(const std::string& text, const std::string& first) {
    std::istringstream lines(text);
    // Splits each line on whitespace and returns the first line whose first word matches; an empty
    // vector means no such line.
    for(std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> found;
        for(std::string word; words >> word;)
            found.push_back(word);
        if(!found.empty() && found[0] == first) return found;
    }
    return {};
}

class GpioControls : public testing::Test {
protected:
    // Registered once for the whole suite, before any test runs a command.
    static void SetUpTestSuite() { sim::register_gpio_controls(); }
    void SetUp() override { host::gpio_reset(); }
    void TearDown() override { host::gpio_reset(); }
};

struct ErrorCase {
    const char* name;
    const char* line;
    const char* answer;
};

class GpioControlErrors : public GpioControls, public testing::WithParamInterface<ErrorCase> {};

}  // namespace

TEST_F(GpioControls, PinReadsTheLevelOfANamedPin) {
    EXPECT_EQ(sim::control_execute("pin gpio_audio_en"), "0\nok\n");
    // The level is latched before the mode changes, so the pin reads 1 as soon as it becomes a
    // push-pull output.
    tovi_hal_gpio_write(&gpio_audio_en, true);
    tovi_hal_gpio_init_simple(&gpio_audio_en, GpioModeOutputPushPull);
    EXPECT_EQ(sim::control_execute("pin gpio_audio_en"), "1\nok\n");
}

TEST_F(GpioControls, PinDrivesAnInputAndFiresItsInterrupt) {
    std::atomic<int> edges{0};
    // The pull-down holds the line low, so driving it to 1 is a rising edge.
    tovi_hal_gpio_init(&gpio_917_irq, GpioModeInterruptRise, GpioPullDown, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(
        &gpio_917_irq, [](void* context) { (*static_cast<std::atomic<int>*>(context))++; }, &edges);

    // The answer comes once the firmware has handled the edge.
    EXPECT_EQ(sim::control_execute("pin gpio_917_irq 1"), "ok\n");
    // The edge was handled before the command answered, so the count is already 1 here.
    EXPECT_EQ(edges, 1);
    EXPECT_TRUE(tovi_hal_gpio_read(&gpio_917_irq));
    EXPECT_EQ(sim::control_execute("pin gpio_917_irq"), "1\nok\n");
    EXPECT_EQ(sim::control_execute("pin gpio_917_irq 0"), "ok\n");
    // Back to 0 is a falling edge, which a rise-only pin ignores.
    EXPECT_EQ(edges, 1);
    // Removed before edges, the local counter, goes out of scope.
    tovi_hal_gpio_remove_int_callback(&gpio_917_irq);
}

TEST_F(GpioControls, PinsListsEveryNamedPinWithModePullAndLevel) {
    tovi_hal_gpio_init(&gpio_917_rst, GpioModeOutputOpenDrain, GpioPullUp, GpioSpeedLow);
    tovi_hal_gpio_write(&gpio_917_rst, true);
    std::string answer = sim::control_execute("pins");
    // One line per named pin plus the closing "ok" line.
    EXPECT_EQ(count_lines(answer), host::gpio_named_pins().size() + 1) << answer;
    // Each line gives the name, the pin label, then mode, pull and level; after reset
    // gpio_audio_en is Analog with no pull.
    EXPECT_EQ(words_of_line(answer, "gpio_917_rst"),
              (std::vector<std::string>{"gpio_917_rst", "A4", "OutputOpenDrain", "PullUp", "1"}));
    EXPECT_EQ(words_of_line(answer, "gpio_audio_en"),
              (std::vector<std::string>{"gpio_audio_en", "H3", "Analog", "PullNo", "0"}));
    EXPECT_EQ(answer.substr(answer.size() - 3), "ok\n");
}

TEST_P(GpioControlErrors, AreAnswered) {
    // Only the PushPullOutput case needs this: writing a level onto a pin the processor itself
    // drives is refused.
    tovi_hal_gpio_init_simple(&gpio_audio_en, GpioModeOutputPushPull);
    EXPECT_EQ(sim::control_execute(GetParam().line), GetParam().answer);
}

// The last argument names each generated test after its ErrorCase name.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    GpioControlErrors,
    testing::Values(
        ErrorCase{"UnknownPin", "pin gpio_nothing", "error: unknown pin gpio_nothing (see pins)\n"},
        ErrorCase{"BadLevel", "pin gpio_917_irq 2", "error: the level is 0 or 1\n"},
        ErrorCase{"NoName", "pin", "error: usage: pin <name> [0|1]\n"},
        ErrorCase{"TooManyWords", "pin gpio_917_irq 1 1", "error: usage: pin <name> [0|1]\n"},
        ErrorCase{"PushPullOutput", "pin gpio_audio_en 0",
                  "error: gpio_audio_en is a push-pull output: the processor drives it\n"},
        ErrorCase{"PinsWithArguments", "pins all", "error: pins takes no arguments\n"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });
