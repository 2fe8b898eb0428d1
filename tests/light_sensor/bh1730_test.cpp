// The BH1730 driver: the lux formula band by band, and its register traffic
// against the sensor model on the board's I2C bus.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bh1730.h"
#include "bh1730_model.h"
#include "host_i2c.h"
#include "tovi_hal_i2c.h"

namespace {

// Scale factor applied to every expected lux value in the table below.
constexpr float kK = 102.6f / 102.5696f;

struct LuxCase {
    uint16_t data0;
    uint16_t data1;
    float lux;
};

TEST(Bh1730Lux, FollowsTheFormulaOfEachInfraredBand) {
    // The ratio r = DATA1/DATA0 picks the band, and the pairs sit on both sides of each boundary:
    // 259/1000 = 0.259 uses the first formula, 260/1000 = 0.26 the second.
    const LuxCase cases[] = {
        {0, 0, 0.0f},                                      // no light
        {0, 500, 0.0f},                                    // DATA0 = 0 whatever DATA1
        {1000, 0, 1.29f * 1000 * kK},                      // r = 0
        {1000, 259, (1.29f * 1000 - 2.733f * 259) * kK},   // r just below 0.26
        {1000, 260, (0.795f * 1000 - 0.859f * 260) * kK},  // r = 0.26
        {1000, 549, (0.795f * 1000 - 0.859f * 549) * kK},
        {1000, 550, (0.51f * 1000 - 0.345f * 550) * kK},
        {1000, 1089, (0.51f * 1000 - 0.345f * 1089) * kK},
        {1000, 1090, (0.276f * 1000 - 0.13f * 1090) * kK},
        {1000, 2129, (0.276f * 1000 - 0.13f * 2129) * kK},
        {1000, 2130, 0.0f},  // r = 2.13: mostly infrared
        {100, 60000, 0.0f},
    };
    for(const LuxCase& c : cases) {
        // The tolerance grows with the value: 1e-3 absolute near zero and about 0.1 % for large
        // lux.
        EXPECT_NEAR(bh1730_lux(c.data0, c.data1), c.lux, 1e-3f * (1 + c.lux))
            << "DATA0 " << c.data0 << " DATA1 " << c.data1;
    }
}

// Each transfer as text: "w 80 03", "r 12 34", "r -" for a refused read.
class Recorder : public host::I2cDevice {
public:
    explicit Recorder(std::shared_ptr<host::I2cDevice> device) : device_(std::move(device)) {}
    bool write(std::span<const uint8_t> data) override {
        return note("w", data, device_->write(data));
    }
    bool read(std::span<uint8_t> data) override { return note("r", data, device_->read(data)); }
    std::vector<std::string> take() {
        std::lock_guard guard(lock_);
        return std::exchange(traffic_, {});
    }

private:
    // A refused transfer is recorded as its kind plus " -" with no bytes, and the device's result
    // is passed back unchanged.
    bool note(const char* kind, std::span<const uint8_t> data, bool ok) {
        std::string line = kind;
        if(!ok) line += " -";
        for(uint8_t byte : ok ? data : std::span<const uint8_t>{}) {
            // Four bytes hold a space, two hex digits and the terminating NUL.
            char hex[4];
            snprintf(hex, sizeof(hex), " %02x", byte);
            line += hex;
        }
        // Only the append is locked, since the line is built in a local string.
        std::lock_guard guard(lock_);
        traffic_.push_back(line);
        return ok;
    }
    std::shared_ptr<host::I2cDevice> device_;
    std::mutex lock_;
    std::vector<std::string> traffic_;
};

class Bh1730Driver : public testing::Test {
protected:
    static void SetUpTestSuite() { tovi_hal_i2c_init_early(); }
    void SetUp() override {
        // The recorder sits between the bus and the model, so every transfer is logged on its way
        // to the model.
        ASSERT_TRUE(host::i2c_attach(&tovi_hal_i2c_bus_1, BH1730_ADDRESS, recorder_));
    }
    void TearDown() override { host::i2c_detach(&tovi_hal_i2c_bus_1, BH1730_ADDRESS); }

    ToviHalI2cBusHandle* bus() { return &tovi_hal_i2c_handle_1; }

    std::shared_ptr<sim::Bh1730Model> model_ = std::make_shared<sim::Bh1730Model>();
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>(model_);
};

TEST_F(Bh1730Driver, InitialisesForContinuousMeasurementAtGainOne) {
    ASSERT_TRUE(bh1730_init(bus()));
    // Each write is a command byte (0x80 plus the register) followed by the value, and the model's
    // registers are then checked to agree.
    EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"w 80 03", "w 81 da", "w 87 00"}));
    const sim::Bh1730Model::State s = model_->state();
    EXPECT_EQ(s.registers[0x00] & 0x03, 0x03);
    EXPECT_EQ(s.registers[0x01], 0xDA);
    EXPECT_EQ(s.registers[0x07], 0x00);
    EXPECT_EQ(s.registers[0x12], 0x70);
}

TEST_F(Bh1730Driver, ReadsChannelsLittleEndianAndTheSetLuxBack) {
    ASSERT_TRUE(bh1730_init(bus()));
    // Discards the init traffic so that only the reads below are compared.
    recorder_->take();
    model_->set_lux(1000);
    uint16_t data0 = 0;
    uint16_t data1 = 0;
    ASSERT_TRUE(bh1730_read_raw_data0(bus(), &data0));
    ASSERT_TRUE(bh1730_read_raw_data1(bus(), &data1));
    const sim::Bh1730Model::State s = model_->state();
    EXPECT_EQ(data0, s.data0);
    EXPECT_EQ(data1, s.data1);
    char expected[3][16];
    // The low byte comes first on the line, so a 16-bit count arrives little-endian.
    snprintf(expected[0], sizeof(expected[0]), "r %02x %02x", data0 & 0xFF, data0 >> 8);
    snprintf(expected[1], sizeof(expected[1]), "r %02x %02x", data1 & 0xFF, data1 >> 8);
    EXPECT_EQ(recorder_->take(),
              (std::vector<std::string>{"w 94", expected[0], "w 96", expected[1]}));

    // Ordinary light from dim to bright comes back within a percent.
    for(double lux : {20.0, 100.0, 1000.0, 5000.0, 20000.0}) {
        model_->set_lux(lux);
        float measured = 0;
        ASSERT_TRUE(bh1730_read_lux(bus(), &measured));
        EXPECT_NEAR(measured, lux, lux * 0.01) << lux;
    }
    std::vector<std::string> traffic = recorder_->take();
    // Each bh1730_read_lux is one write of 0x94 plus one four-byte read covering both channels, so
    // five readings give ten entries.
    ASSERT_EQ(traffic.size(), 10u);
    EXPECT_EQ(traffic[0], "w 94");
    EXPECT_EQ(traffic[1].size(), std::string("r 00 00 00 00").size());
}

TEST_F(Bh1730Driver, CountsFollowGainAndIntegrationTimeAndSaturate) {
    model_->set_lux(100);
    // Starts at 1 so that reading 0 proves the call really wrote the powered-down count.
    uint16_t counts = 1;
    ASSERT_TRUE(bh1730_read_raw_data0(bus(), &counts));
    EXPECT_EQ(counts, 0) << "powered down";
    ASSERT_TRUE(bh1730_init(bus()));
    uint16_t gain1 = 0;
    ASSERT_TRUE(bh1730_read_raw_data0(bus(), &gain1));

    // Written straight to the model rather than through the driver, as one write that starts at
    // register 0x01 and carries seven bytes.
    const uint8_t gain64_half_time[] = {0x81, 0xED, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    ASSERT_TRUE(model_->write(gain64_half_time));
    ASSERT_TRUE(bh1730_read_raw_data0(bus(), &counts));
    // The expected count is gain1 scaled by 64 and by 19/38, within 2 % of gain1.
    EXPECT_NEAR(counts, gain1 * 64.0 * 19 / 38, gain1 * 0.02);

    model_->set_lux(100000);
    uint16_t data1 = 0;
    ASSERT_TRUE(bh1730_read_raw_data0(bus(), &counts));
    ASSERT_TRUE(bh1730_read_raw_data1(bus(), &data1));
    // At 100000 lux both channels saturate at 0xFFFF.
    EXPECT_EQ(counts, 0xFFFF);
    EXPECT_EQ(data1, 0xFFFF);
}

TEST_F(Bh1730Driver, FailsEveryCallWhileTheSensorDoesNotAnswer) {
    model_->set_missing(true);
    uint16_t raw = 0;
    float lux = 0;
    EXPECT_FALSE(bh1730_init(bus()));
    EXPECT_FALSE(bh1730_read_raw_data0(bus(), &raw));
    EXPECT_FALSE(bh1730_read_raw_data1(bus(), &raw));
    EXPECT_FALSE(bh1730_read_lux(bus(), &lux));
    // Each call gives up after its first refused write, so four calls leave four "w -" entries and
    // no reads.
    EXPECT_EQ(recorder_->take(), (std::vector<std::string>{"w -", "w -", "w -", "w -"}));
    model_->set_missing(false);
    // Clearing the fault lets init succeed again on the same bus.
    EXPECT_TRUE(bh1730_init(bus()));
}

TEST(Bh1730Model, RefusesWritesWithoutTheCommandBitAndResetsOnTheSpecialCommand) {
    sim::Bh1730Model model;
    const uint8_t plain[] = {0x07, 0x02};
    // 0x07 lacks the 0x80 command bit, so the model refuses the write.
    EXPECT_FALSE(model.write(plain));
    const uint8_t gain[] = {0x87, 0x03};
    ASSERT_TRUE(model.write(gain));
    EXPECT_EQ(model.state().registers[0x07], 0x03);
    const uint8_t reset[] = {0xE4};
    // After 0xE4, register 0x07 is back to 0 and register 0x01 is back to 0xDA.
    ASSERT_TRUE(model.write(reset));
    EXPECT_EQ(model.state().registers[0x07], 0x00);
    EXPECT_EQ(model.state().registers[0x01], 0xDA);
}

}  // namespace
