/*
 * Checks the board's identity reporting. info_pairs collects every key/value pair that the info
 * call hands to its callback, and value_of and has_shape inspect the result. The tests compare it
 * with the build record, with the uid and MAC read from identity.conf, and with the warnings a
 * damaged file produces. Tests that point the platform at another data folder set it back to the
 * fixture's folder() before they end, because later calls read identity from whichever folder is
 * current. A last test checks that the clock keeps no calendar time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board_test.h"
#include "test_runtime.h"
#include "tovi_hal_info.h"
#include "tovi_hal_rtc.h"
#include "tovi_hal_version.h"

namespace {

// One callback invocation: the joined key, its value, and whether the info call marked it as the
// final pair.
struct Pair {
    std::string key;
    std::string value;
    bool last;
};

// Gathers every pair in callback order. The vector travels as the context pointer and the
// non-capturing lambda casts it back, so the vector has to outlive the call; as a local of this
// function it does.
std::vector<Pair> info_pairs(char separator) {
    std::vector<Pair> pairs;
    tovi_hal_info_get(
        [](const char* key, const char* value, bool last, void* context) {
            static_cast<std::vector<Pair>*>(context)->push_back({key, value, last});
        },
        separator, &pairs);
    return pairs;
}

// Returns the value of the first pair with this key. An absent key gives "<missing>", which makes
// its comparison fail with a readable message.
std::string value_of(const std::vector<Pair>& pairs, const std::string& key) {
    for(const Pair& pair : pairs) {
        if(pair.key == key) return pair.value;
    }
    return "<missing>";
}

// True when `text` has the shape of `shape`, where 'x' stands for a
// lower-case hexadecimal digit and any other character for itself.
bool has_shape(const std::string& text, const std::string& shape) {
    // A length mismatch fails at once, before any character is looked at.
    if(text.size() != shape.size()) return false;
    for(size_t index = 0; index < text.size(); index++) {
        bool digit = (text[index] >= '0' && text[index] <= '9') ||
                     (text[index] >= 'a' && text[index] <= 'f');
        // At an 'x' the text needs a lower-case hex digit, and anywhere else the exact character.
        // So "xx:xx" accepts "0a:ff" but rejects "0A:ff" and "0a-ff".
        if(shape[index] == 'x' ? !digit : text[index] != shape[index]) return false;
    }
    return true;
}

using IdentityTest = test::BoardTest;

}  // namespace

TEST_F(IdentityTest, InfoReportsExactlyTheTwelveKeysInOrder) {
    const std::vector<std::string> expected = {
        "u5_firmware_commit",
        "u5_firmware_commit_dirty",
        "u5_firmware_branch",
        "u5_firmware_version",
        "u5_firmware_builddate",
        "u5_firmware_target",
        "u5_firmware_api_major",
        "u5_firmware_api_minor",
        "u5_firmware_origin_fork",
        "u5_firmware_origin_git",
        "u5_usb_mac",
        "u5_hardware_uid",
    };
    // Each key's parts are joined with '_'; the order checked is the order the callback delivers.
    std::vector<Pair> pairs = info_pairs('_');
    ASSERT_EQ(pairs.size(), expected.size());
    for(size_t index = 0; index < pairs.size(); index++) {
        EXPECT_EQ(pairs[index].key, expected[index]);
        // Only the twelfth pair may carry last, so a caller can close its output on it.
        EXPECT_EQ(pairs[index].last, index + 1 == pairs.size()) << pairs[index].key;
    }
}

TEST_F(IdentityTest, KeyPartsAreJoinedWithTheSeparator) {
    std::vector<Pair> pairs = info_pairs('.');
    ASSERT_EQ(pairs.size(), 12u);
    // Index 1 has four parts, so every boundary between parts must take the separator, not just
    // the first one.
    EXPECT_EQ(pairs[1].key, "u5.firmware.commit.dirty");
    EXPECT_EQ(pairs[11].key, "u5.hardware.uid");
}

TEST_F(IdentityTest, InfoValuesComeFromTheBuildRecordAndTheDevice) {
    const Version* version = tovi_hal_version_get_firmware_version();
    ASSERT_NE(version, nullptr);
    std::vector<Pair> pairs = info_pairs('_');
    // Each firmware value must equal the build record's field as text. The dirty flag is written
    // as "true" or "false".
    EXPECT_EQ(value_of(pairs, "u5_firmware_commit"), version_get_githash(version));
    EXPECT_EQ(value_of(pairs, "u5_firmware_commit_dirty"),
              version_get_dirty_flag(version) ? "true" : "false");
    EXPECT_EQ(value_of(pairs, "u5_firmware_branch"), version_get_gitbranch(version));
    EXPECT_EQ(value_of(pairs, "u5_firmware_version"), version_get_version(version));
    EXPECT_EQ(value_of(pairs, "u5_firmware_builddate"), version_get_builddate(version));
    // The target is reported as the host target's number in decimal.
    EXPECT_EQ(value_of(pairs, "u5_firmware_target"), std::to_string(VERSION_TARGET_HOST));
    EXPECT_EQ(value_of(pairs, "u5_firmware_api_major"), "0");
    EXPECT_EQ(value_of(pairs, "u5_firmware_api_minor"), "0");
    EXPECT_EQ(value_of(pairs, "u5_firmware_origin_fork"), "Official");
    EXPECT_EQ(value_of(pairs, "u5_firmware_origin_git"), version_get_git_origin(version));
    // The MAC and uid come from the device, so only their shape is checked: six colon-separated
    // lower-case hex pairs, and 24 hex digits.
    EXPECT_TRUE(has_shape(value_of(pairs, "u5_usb_mac"), "xx:xx:xx:xx:xx:xx"))
        << value_of(pairs, "u5_usb_mac");
    EXPECT_TRUE(has_shape(value_of(pairs, "u5_hardware_uid"), std::string(24, 'x')))
        << value_of(pairs, "u5_hardware_uid");
    EXPECT_EQ(tovi_hal_version_get_hw_target(), VERSION_TARGET_HOST);
}

TEST_F(IdentityTest, TheMacIsTheVendorPrefixThenThreeUidBytes) {
    const struct {
        const char* mac_prefix_line;
        std::array<uint8_t, 6> mac;
        const char* mac_text;
    } cases[] = {
        // The product's own prefix, locally administered.
        {"", {0x02, 0x4F, 0x42, 0x66, 0x88, 0x22}, "02:4f:42:66:88:22"},
        {"mac_prefix=0a:0b:0c\n", {0x0A, 0x0B, 0x0C, 0x66, 0x88, 0x22}, "0a:0b:0c:66:88:22"},
        // Not a prefix: the product's stays.
        {"mac_prefix=0a:0b\n", {0x02, 0x4F, 0x42, 0x66, 0x88, 0x22}, "02:4f:42:66:88:22"},
    };
    // Each case gets a fresh data folder holding the same uid. The MAC's tail 66:88:22 therefore
    // stays fixed across cases, and only its first three bytes follow mac_prefix.
    for(const auto& device : cases) {
        test::TempDir folder;
        // Words 2, 1, 0: word 0 is 0x55667788, word 1 0x11223344.
        test::write_file(folder.path() / "identity.conf",
                         std::string("uid=000000021122334455667788\n") + device.mac_prefix_line);
        host_platform_set_data_dir(folder.path().c_str());

        const uint32_t* uid = tovi_hal_version_get_uid();
        EXPECT_EQ(uid[0], 0x55667788u);
        EXPECT_EQ(uid[1], 0x11223344u);
        EXPECT_EQ(uid[2], 0x00000002u);
        // The raw MAC bytes: the prefix "0a:0b" has two bytes, not three, so that case keeps the
        // product's 02:4f:42.
        const uint8_t* mac = tovi_hal_version_get_ble_mac();
        EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6),
                  std::vector<uint8_t>(device.mac.begin(), device.mac.end()))
            << device.mac_text;
        std::vector<Pair> pairs = info_pairs('_');
        // The info text is the same six bytes, written in lower-case hex.
        EXPECT_EQ(value_of(pairs, "u5_usb_mac"), device.mac_text);
        EXPECT_EQ(value_of(pairs, "u5_hardware_uid"), "000000021122334455667788");
    }
    // Returns to the fixture's folder, because the last case's folder was a loop-local TempDir.
    host_platform_set_data_dir(folder().c_str());
}

TEST_F(IdentityTest, AFreshDeviceMakesUpItsUidOnceAndKeepsItInTheDataFolder) {
    // The first read in a fresh folder makes up a uid and stores it as a uid= line in
    // identity.conf. A second read must return the same value.
    std::string uid = value_of(info_pairs('_'), "u5_hardware_uid");
    std::string file = test::read_file(data_path("identity.conf"));
    EXPECT_NE(file.find("uid=" + uid + "\n"), std::string::npos) << file;
    EXPECT_EQ(value_of(info_pairs('_'), "u5_hardware_uid"), uid);

    test::TempDir other;
    host_platform_set_data_dir(other.path().c_str());
    // An empty folder gets a different uid. Returning to the first folder gives back the stored
    // one and leaves the file byte for byte as it was.
    EXPECT_NE(value_of(info_pairs('_'), "u5_hardware_uid"), uid);
    host_platform_set_data_dir(folder().c_str());
    EXPECT_EQ(value_of(info_pairs('_'), "u5_hardware_uid"), uid);
    EXPECT_EQ(test::read_file(data_path("identity.conf")), file);
}

// A damaged identity file was replaced without a word.
TEST_F(IdentityTest, ADamagedIdentityFileIsResetWithAWarningThatSaysWhy) {
    test::TempDir folder;
    // Each line is wrong in its own way: the uid has non-hex digits and is too short, one MAC
    // prefix byte is not hex, and the third line has no '='.
    test::write_file(folder.path() / "identity.conf",
                     "uid=00112233zz\nmac_prefix=0a:zz:0c\nnot a setting\n");
    host_platform_set_data_dir(folder.path().c_str());
    // The warnings are printed while the identity is first read, so stderr is captured around that
    // read only.
    testing::internal::CaptureStderr();
    std::string uid = value_of(info_pairs('_'), "u5_hardware_uid");
    std::string warnings = testing::internal::GetCapturedStderr();
    // this->folder() is the fixture's own folder, which the local named folder hides.
    host_platform_set_data_dir(this->folder().c_str());

    for(const char* warning : {
            "identity.conf: line 3 is not key=value, left out\n",
            "identity.conf: bad uid \"00112233zz\", reset to a new random uid\n",
            "identity.conf: bad mac_prefix \"0a:zz:0c\", using the default\n",
        }) {
        EXPECT_NE(warnings.find(warning), std::string::npos) << warning << warnings;
    }
    EXPECT_TRUE(has_shape(uid, std::string(24, 'x'))) << uid;
    std::string file = test::read_file(folder.path() / "identity.conf");
    // The replacement uid is written back, so the next read finds it instead of making another
    // one.
    EXPECT_NE(file.find("uid=" + uid + "\n"), std::string::npos) << file;
}

TEST(Rtc, KeepsNoCalendarTime) {
    // The host clock reports a timestamp of zero.
    EXPECT_EQ(tovi_hal_rtc_get_timestamp(), 0u);
}
