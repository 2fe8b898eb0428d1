// The board's small files: "key=value" descriptions and replacing a file
// whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "board_test.h"
#include "host_settings_file.h"

namespace {

using SettingsFileTest = test::BoardTest;

}  // namespace

// Each case writes the file, reads it back and expects the 1-based number of the first line that
// is neither blank, a '#' comment nor key=value. Only the first bad line is reported: in "a=1\nno
// equals sign\nb=2\nagain\n" the answer is 2, not 4. "name=" with an empty value is still good. A
// line starting with '=' has no key and is bad.
TEST_F(SettingsFileTest, TheFirstLineThatIsNoKeyValueMarksADamagedFile) {
    const struct {
        const char* content;
        std::optional<size_t> bad_line;
    } cases[] = {
        {"# a comment\n\nstate = present\nname=\n", std::nullopt},
        {"a=1\nno equals sign\nb=2\nagain\n", 2},
        {"=a value without a key\n", 1},
        {"\x7f\x01\x02 binary\x03", 1},
    };
    for(const auto& file : cases) {
        test::write_file(data_path("some.conf"), file.content);
        // Reading succeeds even for damaged or binary content: the damage shows in first_bad_line,
        // not as an empty optional.
        std::optional<host::SettingsFile> read = host::SettingsFile::read(data_path("some.conf"));
        ASSERT_TRUE(read) << file.content;
        EXPECT_EQ(read->first_bad_line(), file.bad_line) << file.content;
        // An empty key is never found, whatever the file holds.
        EXPECT_FALSE(read->get("")) << file.content;
    }
}

// A replace that failed left its temporary file behind.
TEST_F(SettingsFileTest, AFailedReplaceSaysWhyAndLeavesTheFileAndNoTemporaryOne) {
    const std::filesystem::path file = data_path("part.conf");
    const std::filesystem::path temporary = data_path("part.conf.new");
    // Each failure sets up its obstacle first. In the first, the temporary path is a symlink to
    // /dev/full, so writing it fails with "No space left on device". In the second, the target is
    // a non-empty directory, so the final replace step fails. The error text names the path and
    // the system's reason.
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string error;
    } failures[] = {
        {"the disk is full", [&] { std::filesystem::create_symlink("/dev/full", temporary); },
         "cannot write " + temporary.string() + ": No space left on device"},
        {"the file is in the way",
         [&] {
             std::filesystem::create_directory(file);
             test::write_file(file / "inside", "kept");
         },
         "cannot replace " + file.string() + ": Is a directory"},
    };
    for(const auto& failure : failures) {
        failure.prepare();
        std::string error;
        EXPECT_FALSE(host::write_file_whole(file.string(), "new content", error)) << failure.what;
        EXPECT_EQ(error, failure.error) << failure.what;
        // is_symlink looks at the link itself, which exists() alone would miss if the link
        // dangled.
        EXPECT_FALSE(std::filesystem::is_symlink(temporary)) << failure.what;
        EXPECT_FALSE(std::filesystem::exists(temporary)) << failure.what;
        // remove_all also takes the "inside" file, so the next case starts with no target at all.
        std::filesystem::remove_all(file);
    }

    // When the temporary path is itself a directory, creation fails before anything is written, so
    // the old content is kept.
    test::write_file(file, "old content");
    std::filesystem::create_directory(temporary);
    std::string error;
    EXPECT_FALSE(host::write_file_whole(file.string(), "new content", error));
    EXPECT_EQ(error, "cannot create " + temporary.string() + ": Is a directory");
    EXPECT_EQ(test::read_file(file), "old content");
}
