// The frame format and its checksum, shared by the firmware and the
// coprocessor's program.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/intercom/intercom_frame.h"

namespace {

struct CrcCase {
    const char* name;
    std::string bytes;
    uint16_t crc;
};

// The empty string leaves the start value 0 unchanged. The second case is a header for channel 4
// with size 3 followed by abc, which the fill test reuses.
TEST(IntercomCrc, MatchesTheKnownValues) {
    const CrcCase cases[] = {
        {"check text", "123456789", 0xEF6F},
        {"abc on channel 4", std::string("\x04\x03\x00", 3) + "abc", 0x8461},
        {"nothing", "", 0x0000},
    };
    for(const CrcCase& c : cases) {
        EXPECT_EQ(intercom_crc16(0, c.bytes.data(), c.bytes.size()), c.crc) << c.name;
    }
}

TEST(IntercomFrame, FillSetsHeaderPayloadAndCheck) {
    IntercomFrame frame;
    memset(&frame, 0xEE, sizeof(frame));
    intercom_frame_fill(&frame, 4, "abc", 3);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&frame);
    // The header is the channel, then the size's low byte, then its high byte.
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 3);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(memcmp(bytes + 3, "abc", 3), 0);
    // The rest of the payload keeps what the buffer held.
    EXPECT_EQ(bytes[6], 0xEE);
    // The check sits in the frame's last two bytes, low byte first, and equals the 0x8461 of the
    // matching CRC case.
    EXPECT_EQ(bytes[1022], 0x61);
    EXPECT_EQ(bytes[1023], 0x84);
    EXPECT_TRUE(intercom_frame_is_valid(&frame));
}

TEST(IntercomFrame, IsValidOnlyWithSizeInRangeAndMatchingCheck) {
    struct ValidityCase {
        const char* name;
        uint16_t data_size;
        bool fix_check;
        int check_flip;
        bool valid;
    };
    // Sizes up to 1019 pass, while 1020 fails even with a check over what it claims, so the size
    // is tested apart from the checksum.
    const ValidityCase cases[] = {
        {"largest payload", 1019, true, 0, true},
        {"empty payload", 0, true, 0, true},
        {"size 1020 with a matching check", 1020, true, 0, false},
        {"size 0xFFFF", 0xFFFF, false, 0, false},
        {"one bit off in the check", 10, true, 1, false},
    };
    for(const ValidityCase& c : cases) {
        IntercomFrame frame{};
        frame.channel = 2;
        frame.data_size = c.data_size;
        // Over the header and as much payload as the frame has.
        size_t covered = INTERCOM_FRAME_HEADER_SIZE +
                         std::min<size_t>(c.data_size, INTERCOM_FRAME_DATA_SIZE + 1);
        // Without fix_check, the check stays 0 from the zeroed frame; check_flip spoils a matching
        // check by one bit.
        if(c.fix_check) frame.check = intercom_crc16(0, &frame, covered);
        frame.check ^= static_cast<uint16_t>(c.check_flip);
        EXPECT_EQ(intercom_frame_is_valid(&frame), c.valid) << c.name;
    }
}

}  // namespace
