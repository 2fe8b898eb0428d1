// The light controls over the sensor model on the board.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control.h"
#include "controls.h"
#include "light_board.h"

namespace {

class LightControls : public testing::Test {
protected:
    static void SetUpTestSuite() { sim::register_light_controls(); }
    // Each test attaches a fresh model and detaches it afterwards, so light and fault settings do
    // not carry over between tests.
    void SetUp() override { model_ = sim::light_sensor_attach(); }
    void TearDown() override { sim::light_sensor_detach(); }

    std::shared_ptr<sim::Bh1730Model> model_;
};

TEST_F(LightControls, SetsTheLightAndShowsItWithTheRegistersAsJson) {
    EXPECT_EQ(sim::control_execute("light 1000"), "ok\n");
    EXPECT_EQ(sim::control_execute("light 0.5"), "ok\n");
    EXPECT_EQ(model_->state().lux, 0.5);
    const uint8_t measure[] = {0x80, 0x03};
    // Written straight to the model to start measuring, so DATA0 reflects the light that is set
    // next.
    ASSERT_TRUE(model_->write(measure));
    EXPECT_EQ(sim::control_execute("light 100000"), "ok\n");

    const std::string answer = sim::control_execute("light");
    ASSERT_EQ(answer.substr(answer.size() - 3), "ok\n");
    const std::string line = answer.substr(0, answer.size() - 3);
    // The answer must be exactly one JSON line followed by "ok\n", so the first newline has to be
    // the line's last character.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << answer;
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(line.c_str()), cJSON_Delete);
    ASSERT_TRUE(json) << answer;
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(json.get(), "lux")), 100000);
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(json.get(), "missing")));
    const cJSON* registers = cJSON_GetObjectItem(json.get(), "registers");
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(registers, "TIMING")), 0xDA);
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(registers, "DATA0")), 0xFFFF);
}

TEST_F(LightControls, RefusesBadLightAndLeavesItAsItWas) {
    ASSERT_EQ(sim::control_execute("light 250"), "ok\n");
    // Out-of-range values, non-numbers, trailing text, non-finite values, two values and an
    // explicit plus sign all get the same error.
    for(const char* line : {"light 100001", "light -1", "light abc", "light 12x", "light nan",
                            "light inf", "light 1 2", "light +5"}) {
        EXPECT_EQ(sim::control_execute(line), "error: the light is in lux from 0 to 100000\n")
            << line;
    }
    // The 250 set before the refused lines is still in place.
    EXPECT_EQ(model_->state().lux, 250);
    // An unknown fault name gets the usage text instead of the range error.
    EXPECT_EQ(sim::control_execute("light-fault gone"),
              "error: usage: light-fault <missing | answering>\n");
}

TEST_F(LightControls, MakesTheSensorStopAndStartAnswering) {
    EXPECT_EQ(sim::control_execute("light-fault missing"), "ok\n");
    const uint8_t probe[] = {0x80};
    EXPECT_FALSE(model_->write(probe));
    EXPECT_EQ(sim::control_execute("light-fault answering"), "ok\n");
    EXPECT_TRUE(model_->write(probe));
}

TEST(LightControlsWithoutSensor, SayThereIsNone) {
    // The controls are registered but no sensor is attached, so the light command reports that
    // there is none.
    sim::register_light_controls();
    EXPECT_EQ(sim::control_execute("light 5"), "error: no light sensor on the board\n");
}

}  // namespace
