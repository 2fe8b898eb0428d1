/*
 * Checks the version accessors against two records: the one built into this binary, reached
 * through version_get(), and the hand-made kRecord. A table of every text accessor drives a
 * parameterised suite. For each accessor, the suite checks that kRecord yields that record's field
 * and that nullptr yields the same text as the built-in record. Separate tests cover the target
 * and the dirty flag, which are not text and so stay out of the table.
 */
#include "version/version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Every value differs from the built-in record, so an accessor that ignored its argument and fell
// back would fail the comparison.
const Version kRecord = {
    .magic = VERSION_MAGIC,
    .major = VERSION_MAJOR,
    .minor = VERSION_MINOR,
    .git_hash = "abc1234",
    .git_branch = "feature/display",
    .build_date = "2031-12-24",
    .version = "2.0.1",
    .target = 7,
    .build_is_dirty = true,
    .firmware_origin = "Fork",
    .git_origin = "https://example.org/orvo.git",
};

// Every text accessor, with what it answers for kRecord.
struct TextAccessor {
    const char* name;
    const char* (*get)(const Version*);
    const char* of_record;
};

// The gitbranchnum entry has no field of its own in kRecord; "0" is simply what it answers for
// this record.
const TextAccessor kTextAccessors[] = {
    {"githash", version_get_githash, "abc1234"},
    {"gitbranch", version_get_gitbranch, "feature/display"},
    {"gitbranchnum", version_get_gitbranchnum, "0"},
    {"builddate", version_get_builddate, "2031-12-24"},
    {"version", version_get_version, "2.0.1"},
    {"firmware_origin", version_get_firmware_origin, "Fork"},
    {"git_origin", version_get_git_origin, "https://example.org/orvo.git"},
};

class VersionTextAccessor : public testing::TestWithParam<TextAccessor> {};

}  // namespace

TEST(Version, TheBuiltInRecordDescribesThisBuild) {
    const Version* version = version_get();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->magic, 0xBE40);
    EXPECT_EQ(version->major, 1);
    EXPECT_EQ(version->minor, 1);
    // Version and origin are fixed for this build. Hash, branch and git origin depend on the
    // checkout, so they only have to be non-empty.
    EXPECT_STREQ(version_get_version(version), "unknown");
    EXPECT_STREQ(version_get_firmware_origin(version), "Official");
    EXPECT_EQ(version_get_target(version), VERSION_TARGET_HOST);
    EXPECT_STRNE(version_get_githash(version), "");
    EXPECT_STRNE(version_get_gitbranch(version), "");
    EXPECT_STRNE(version_get_git_origin(version), "");
    EXPECT_TRUE(
        std::regex_match(version_get_builddate(version), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")))
        << version_get_builddate(version);
}

TEST_P(VersionTextAccessor, AnswersTheRecordsField) {
    EXPECT_STREQ(GetParam().get(&kRecord), GetParam().of_record);
}

TEST_P(VersionTextAccessor, AnswersTheBuiltInTextWithoutARecord) {
    // A null record must still give text, namely the same text version_get() gives, never a null
    // pointer.
    ASSERT_NE(GetParam().get(nullptr), nullptr);
    EXPECT_STREQ(GetParam().get(nullptr), GetParam().get(version_get()));
}

INSTANTIATE_TEST_SUITE_P(Accessors,
                         VersionTextAccessor,
                         testing::ValuesIn(kTextAccessors),
                         [](const testing::TestParamInfo<TextAccessor>& info) {
                             // Test names end in the accessor's name, for example
                             // Accessors/VersionTextAccessor.AnswersTheRecordsField/githash.
                             return std::string(info.param.name);
                         });

TEST(Version, TargetAndDirtyFlagComeFromTheRecord) {
    EXPECT_EQ(version_get_target(&kRecord), 7);
    EXPECT_TRUE(version_get_dirty_flag(&kRecord));
    // The copy differs only in the flag, so the flag alone decides the answer.
    Version clean = kRecord;
    clean.build_is_dirty = false;
    EXPECT_FALSE(version_get_dirty_flag(&clean));
}

TEST(Version, WithoutARecordTheTargetIsTheBuiltInOneAndTheBuildIsClean) {
    EXPECT_EQ(version_get_target(nullptr), VERSION_TARGET_HOST);
    EXPECT_FALSE(version_get_dirty_flag(nullptr));
}
