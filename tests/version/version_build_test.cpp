// The build facts generator, run on trees of our own making.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Wraps the text in single quotes, so the shell passes a path that contains spaces as a single
// argument.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs a shell command; its standard output without the final newline.
std::string run(const std::string& command, int* status = nullptr) {
    std::string output;
    // When popen fails, the result is an empty string and *status keeps whatever value the caller
    // gave it.
    FILE* pipe = popen(command.c_str(), "r");
    if(!pipe) return output;
    char buffer[256];
    size_t got;
    // Reads in 256-byte chunks until fread returns 0, so output of any length is collected.
    while((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    int result = pclose(pipe);
    // pclose gives a wait status, not an exit code: a normal exit yields the command's code, and a
    // command ended by a signal yields -1.
    if(status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    // Strips every trailing newline, not only the last one, so "abc\n\n" becomes "abc" and
    // compares equal to a plain expected string.
    while(!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

std::string git(const fs::path& tree, const std::string& arguments) {
    int status = 0;
    // -C runs git inside the tree without changing this process's directory. The -c identity lets
    // commits succeed where no user name or email is configured.
    std::string output = run(std::string(ORVO_GIT_COMMAND) + " -C " + quoted(tree) +
                                 " -c user.name=Test -c user.email=test@example.org " + arguments,
                             &status);
    // EXPECT rather than ASSERT, so a failing git command is reported but its output is still
    // returned to the caller.
    EXPECT_EQ(status, 0) << "git " << arguments;
    return output;
}

// The generated values as raw text. A value that is absent from the generated file reads as
// "<missing>".
struct Facts {
    std::string hash;
    std::string branch;
    std::string origin;
    std::string date;
    std::string dirty;
};

std::string fact(const std::string& source, const std::string& name) {
    std::smatch match;
    // Matches NAME = value; and NAME[] = "value";, quoted or not, capturing up to the first quote
    // or semicolon. For example, VERSION_BUILD_GIT_HASH[] = "abc1234"; gives abc1234, and
    // VERSION_BUILD_IS_DIRTY = true; gives true.
    std::regex pattern(name + R"re((?:\[\])? = "?([^";]*)"?;)re");
    return std::regex_search(source, match, pattern) ? match[1].str() : "<missing>";
}

// Runs the generator for `tree` into `output` and reads the facts back.
Facts generate(const fs::path& tree, const fs::path& output) {
    int status = 0;
    // Runs the script in CMake's script mode (-P) with SOURCE_DIR and OUTPUT defined. Only the
    // exit status is checked; the printed text is discarded.
    run(std::string(ORVO_CMAKE_COMMAND) + " -DSOURCE_DIR=" + quoted(tree) +
            " -DOUTPUT=" + quoted(output) + " -P " + quoted(ORVO_VERSION_BUILD_SCRIPT),
        &status);
    EXPECT_EQ(status, 0);
    // If no file was written, the stream is empty and every fact reads "<missing>".
    std::ifstream stream(output);
    std::string source{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return {fact(source, "VERSION_BUILD_GIT_HASH"), fact(source, "VERSION_BUILD_GIT_BRANCH"),
            fact(source, "VERSION_BUILD_GIT_ORIGIN"), fact(source, "VERSION_BUILD_DATE"),
            fact(source, "VERSION_BUILD_IS_DIRTY")};
}

std::string today() {
    std::time_t now = std::time(nullptr);
    char text[16];
    // Today's local date as YYYY-MM-DD, the shape the generated date is compared against.
    std::strftime(text, sizeof(text), "%Y-%m-%d", std::localtime(&now));
    return text;
}

// A checkout with one commit on branch "trunk".
class VersionBuildInCheckout : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tree());
        // -b trunk fixes the branch name whatever git's default is. The single commit gives HEAD a
        // hash, and no remote is added.
        git(tree(), "init -q -b trunk");
        std::ofstream(tree() / "file.txt") << "one\n";
        git(tree(), "add file.txt");
        git(tree(), "commit -q -m one");
    }

    fs::path tree() const { return folder_.path() / "tree"; }
    // The output sits beside the tree, not inside it, so generating never adds a file to the
    // checkout.
    fs::path output() const { return folder_.path() / "version_build.cpp"; }

    test::TempDir folder_;
};

}  // namespace

// A fresh temporary folder has no .git. Each git fact must fall back to "unknown", while the date
// still comes from the clock.
TEST(VersionBuild, OutsideACheckoutEveryGitFactIsUnknown) {
    test::TempDir folder;
    Facts facts = generate(folder.path(), folder.path() / "out.cpp");
    EXPECT_EQ(facts.hash, "unknown");
    EXPECT_EQ(facts.branch, "unknown");
    EXPECT_EQ(facts.origin, "unknown");
    EXPECT_EQ(facts.dirty, "false");
    EXPECT_EQ(facts.date, today());
}

TEST_F(VersionBuildInCheckout, ATreeUnpackedInsideAnotherCheckoutIsNoCheckout) {
    // The subfolder lies inside the fixture's checkout but is not a repository itself. The
    // generator must not report the enclosing checkout's commit or branch.
    fs::create_directories(tree() / "unpacked");
    Facts facts = generate(tree() / "unpacked", output());
    EXPECT_EQ(facts.hash, "unknown");
    EXPECT_EQ(facts.branch, "unknown");
}

TEST_F(VersionBuildInCheckout, ReadsCommitBranchAndOrigin) {
    Facts facts = generate(tree(), output());
    EXPECT_EQ(facts.hash, git(tree(), "rev-parse --short HEAD"));
    EXPECT_EQ(facts.branch, "trunk");
    EXPECT_EQ(facts.origin, "unknown");
    EXPECT_EQ(facts.dirty, "false");

    // Once a remote named origin exists, its URL replaces "unknown".
    git(tree(), "remote add origin https://example.org/orvo.git");
    EXPECT_EQ(generate(tree(), output()).origin, "https://example.org/orvo.git");
}

TEST_F(VersionBuildInCheckout, FollowsANewCommit) {
    std::string first = generate(tree(), output()).hash;
    // --allow-empty makes a second commit without touching any file, so only the hash should
    // change.
    git(tree(), "commit -q --allow-empty -m two");
    std::string second = generate(tree(), output()).hash;
    EXPECT_NE(first, second);
    EXPECT_EQ(second, git(tree(), "rev-parse --short HEAD"));
}

TEST_F(VersionBuildInCheckout, OnlyChangesToTrackedFilesMakeTheBuildDirty) {
    // A file git does not track leaves the build clean. Editing the committed file.txt makes it
    // dirty.
    std::ofstream(tree() / "untracked.txt") << "new\n";
    EXPECT_EQ(generate(tree(), output()).dirty, "false");
    std::ofstream(tree() / "file.txt") << "two\n";
    EXPECT_EQ(generate(tree(), output()).dirty, "true");
}

TEST_F(VersionBuildInCheckout, UnchangedFactsLeaveTheFileUntouched) {
    generate(tree(), output());
    // Back-dated, so that any rewrite would show in the modification time.
    auto past = fs::last_write_time(output()) - std::chrono::hours(24);
    fs::last_write_time(output(), past);
    generate(tree(), output());
    EXPECT_EQ(fs::last_write_time(output()), past);

    // Editing the tracked file flips the dirty fact, so the content differs and the file must be
    // rewritten, moving its time away from past.
    std::ofstream(tree() / "file.txt") << "two\n";
    generate(tree(), output());
    EXPECT_NE(fs::last_write_time(output()), past);
}
