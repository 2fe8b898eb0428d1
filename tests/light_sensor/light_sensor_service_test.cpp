// The light sensor service over the sensor model on the board's I2C bus:
// levels published as the mean settles (the clock running fast), a failed
// read that changes nothing, and an absent sensor.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host_kernel.h"
#include "light_board.h"
#include "loop_service.h"
#include "services/light_sensor/light_sensor_i.h"
#include "test_runtime.h"
#include "tovi/core/pubsub.h"
#include "tovi_hal_i2c.h"

namespace {

using namespace std::chrono_literals;
// This bounds every wait on a published level, so a level that never comes fails the test instead
// of hanging it.
constexpr auto kPatience = 20s;
// A reading every 20 ms of real time.
constexpr double kClockScale = 50.0;

// Made once per process, before any test measures the heap.
ToviPubSub* hub() {
    // The function-local static is allocated on the first call and never freed, so every recorder
    // and service in the process shares one hub.
    static ToviPubSub* pubsub = tovi_pubsub_alloc();
    return pubsub;
}

// Subscribes to the hub for its whole lifetime and records each published level. The callback runs
// on the publishing thread, so the list is guarded by a mutex, and each push wakes any waiters.
class LevelRecorder {
public:
    LevelRecorder() { subscription_ = tovi_pubsub_subscribe(hub(), on_event, this); }
    ~LevelRecorder() { tovi_pubsub_unsubscribe(hub(), subscription_); }

    std::vector<int> take() {
        std::lock_guard guard(lock_);
        // Swapping in an empty vector means the next take sees only levels published after this
        // call.
        return std::exchange(levels_, {});
    }
    bool wait_for(int level) {
        std::unique_lock guard(lock_);
        // Returns false if the most recently published level has not become `level` within
        // kPatience. Earlier levels in the list do not satisfy the wait.
        return changed_.wait_for(guard, kPatience,
                                 [&] { return !levels_.empty() && levels_.back() == level; });
    }

private:
    static void on_event(const void* message, void* context) {
        auto* self = static_cast<LevelRecorder*>(context);
        const auto* event = static_cast<const LightSensorEvent*>(message);
        // Every event on this hub is expected to be a level change.
        EXPECT_EQ(event->type, LightSensorEventTypeLightLevelChanged);
        std::lock_guard guard(self->lock_);
        self->levels_.push_back(event->light_level);
        self->changed_.notify_all();
    }

    ToviPubSubSubscription* subscription_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> levels_;
};

// With run_at_once false, the service loop does not run, and the test drives it by calling
// light_sensor_tick itself.
struct Service : test::LoopService<LightSensor> {
    explicit Service(bool run_at_once = true)
        : LoopService([] { return light_sensor_alloc(hub()); }, light_sensor_free, run_at_once) {}
};

class LightSensorService : public testing::Test {
protected:
    // The I2C layer and the hub are set up once per process, before any test measures the heap.
    static void SetUpTestSuite() {
        static std::once_flag started;
        std::call_once(started, [] {
            tovi_hal_i2c_init_early();
            hub();
        });
    }
    void SetUp() override {
        // Each test gets a fresh sensor model and a fast clock. TearDown restores the clock scale
        // before detaching the model.
        model_ = sim::light_sensor_attach();
        host_clock_set_scale(kClockScale);
    }
    void TearDown() override {
        host_clock_set_scale(1.0);
        sim::light_sensor_detach();
    }

    std::shared_ptr<sim::Bh1730Model> model_;
};

TEST_F(LightSensorService, PublishesTheLevelsOnTheWayToSevenAtAThousandLux) {
    model_->set_lux(1000);
    LevelRecorder recorder;
    Service service;
    ASSERT_TRUE(recorder.wait_for(7));
    // The data window gives levels 4, 5, 6, 6, 7, but only changes are published, so 6 appears
    // once.
    EXPECT_EQ(recorder.take(), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(light_sensor_get_light_level(), 7);
    EXPECT_NEAR(light_sensor_get_lux_instant(), 1000, 10);

    model_->set_lux(20000);
    ASSERT_TRUE(recorder.wait_for(10));
    model_->set_lux(5);
    ASSERT_TRUE(recorder.wait_for(0));
    uint16_t visible = 0;
    uint16_t infrared = 0;
    ASSERT_TRUE(light_sensor_get_raw_data(LightSensorLightWavelength600nm, &visible));
    ASSERT_TRUE(light_sensor_get_raw_data(LightSensorLightWavelength840nm, &infrared));
    // The raw readings for the 600 nm and 840 nm channels must match the model's data0 and data1
    // registers.
    EXPECT_EQ(visible, model_->state().data0);
    EXPECT_EQ(infrared, model_->state().data1);
}

TEST_F(LightSensorService, AFailedReadLeavesTheWindowAndTheLevelAsTheyWere) {
    model_->set_lux(1000);
    test::LogCapture log;
    LevelRecorder recorder;
    Service service(false);  // ticks by hand
    LightSensor* light_sensor = service.get();
    ASSERT_TRUE(light_sensor->sensor_alive);
    // Two ticks at 1000 lux give means 208 and 406, which are levels 4 and 5.
    light_sensor_tick(light_sensor);
    light_sensor_tick(light_sensor);
    const LightSensorData before = light_sensor->data;

    // With the sensor missing, the read fails, and the window's index, its mean and both copies of
    // the level must stay as they were after the second tick.
    model_->set_missing(true);
    light_sensor_tick(light_sensor);
    EXPECT_NE(log.text().find("Failed to read light sensor"), std::string::npos) << log.text();
    EXPECT_EQ(light_sensor->data.measurement_index, before.measurement_index);
    EXPECT_EQ(light_sensor->data.lux_mean, before.lux_mean);
    EXPECT_EQ(light_sensor->data.light_level, 5);
    EXPECT_EQ(light_sensor->light_level, 5);
    EXPECT_EQ(recorder.take(), (std::vector<int>{4, 5}));
    model_->set_missing(false);
}

// Initialisation fails with the sensor missing, so sensor_alive stays false. Later ticks publish
// nothing even after the sensor returns, and the getters keep the starting values of 10 lux and
// level 0.
TEST_F(LightSensorService, WithoutTheSensorPublishesNothingAndKeepsTheStartValues) {
    model_->set_missing(true);
    test::LogCapture log;
    LevelRecorder recorder;
    Service service(false);
    EXPECT_NE(log.text().find("Failed to initialize light sensor"), std::string::npos);
    EXPECT_FALSE(service.get()->sensor_alive);
    model_->set_missing(false);
    model_->set_lux(1000);
    for(int i = 0; i < 5; i++)
        light_sensor_tick(service.get());
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(light_sensor_get_lux(), 10.0f);
    EXPECT_EQ(light_sensor_get_lux_instant(), 10.0f);
    EXPECT_EQ(light_sensor_get_light_level(), 0);
}

// With no service started, the getter trips a tovi_check and the process stops.
TEST(LightSensorServiceMisuse, GettersBeforeTheStartStopTheSystem) {
    EXPECT_CRASH(light_sensor_get_light_level(), "tovi_check failed");
}

}  // namespace
