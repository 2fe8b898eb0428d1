/*
 * Tests how each thread's standard output is buffered and delivered, and how its standard input is
 * read. Each case runs a body on a new thread whose stdout callback records every delivered write
 * as one string, so the test sees exactly how output was split. Text up to and including each
 * newline goes out as one write. Text without a newline waits for a flush: an empty write, fflush,
 * a callback change or the end of the thread. For input, bytes pushed back with unread are served
 * before the stdin callback is asked for more.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_runtime.h"
#include "tovi/core/thread.h"

namespace {

// Runs `body` in a thread whose standard output is recorded write by write.
struct RecordedOutput {
    std::vector<std::string> writes;

    // Each call becomes one entry, so the vector keeps the write boundaries.
    static void on_write(const char* data, size_t size, void* context) {
        static_cast<RecordedOutput*>(context)->writes.emplace_back(data, size);
    }
};

using Body = void (*)();

RecordedOutput run_with_recorded_stdout(Body body) {
    // Statics because the thread lambda captures nothing. For that reason only one recorded run
    // can be in progress at a time.
    static Body current;
    static RecordedOutput* output;
    RecordedOutput recorded;
    current = body;
    output = &recorded;
    ToviThread* thread = tovi_thread_alloc_ex(
        "Printer", 2048,
        [](void*) -> int32_t {
            tovi_thread_set_stdout_callback(RecordedOutput::on_write, output);
            current();
            return 0;
        },
        nullptr);
    tovi_thread_start(thread);
    // The pointer to the local recorded stays valid because the thread is joined before returning.
    // The flush at thread end has already happened by then, as the "ed" case shows.
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    return recorded;
}

void write_text(const char* text) {
    tovi_thread_stdout_write(text, strlen(text));
}

struct OutputCase {
    const char* name;
    Body body;
    std::vector<std::string> writes;
};

class ThreadStdout : public testing::TestWithParam<OutputCase> {};

}  // namespace

TEST_P(ThreadStdout, ReachesTheSinkInTheTabledWrites) {
    // The name and the expected list of writes come from the table below.
    EXPECT_EQ(run_with_recorded_stdout(GetParam().body).writes, GetParam().writes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ThreadStdout,
    testing::Values(
        OutputCase{"PartialLineJoinsTheNextLineInOneWrite",
                   [] {
                       // "a" has no newline, so it stays buffered and goes out together with
                       // "b\n".
                       write_text("a");
                       write_text("b\n");
                   },
                   {"ab\n"}},
        OutputCase{"LineWithNothingBufferedIsOneWrite", [] { write_text("line\n"); }, {"line\n"}},
        OutputCase{"TextWithoutNewlineWaitsForTheFlush",
                   [] {
                       write_text("wait");
                       // An empty write acts as a flush, so "wait" goes out alone.
                       tovi_thread_stdout_write(nullptr, 0);
                       write_text("ed");
                   },
                   // The second part goes out when the thread ends.
                   {"wait", "ed"}},
        OutputCase{
            "InnerNewlinesFlushLineByLine", [] { write_text("x\ny\nz"); }, {"x\n", "y\n", "z"}},
        OutputCase{"PrintfIsFormattedByTheFirmware",
                   [] {
                       // %b prints 5 in binary as 101. The two printf calls join into one write
                       // because the first has no newline.
                       printf("%d-%s-%b", 42, "ok", 5u);
                       printf("!\n");
                   },
                   {"42-ok-101!\n"}},
        OutputCase{"PutsAddsOneNewline",
                   [] {
                       // putchar's single byte is buffered until puts adds its newline.
                       putchar('>');
                       puts("hello");
                   },
                   {">hello\n"}},
        OutputCase{"FflushOfStdoutFlushes",
                   [] {
                       printf("prompt> ");
                       // fflush of stdout delivers the prompt without waiting for a newline.
                       fflush(stdout);
                   },
                   {"prompt> "}}),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST(ThreadStdout, DefaultSinkIsTheLogWithoutHeader) {
    test::LogCapture log;
    run_with_recorded_stdout([] {
        // A null callback restores the default sink, which writes the text to the log with no
        // header added.
        tovi_thread_set_stdout_callback(nullptr, nullptr);
        printf("raw text\n");
    });
    EXPECT_EQ(log.text(), "raw text\n");
}

TEST(ThreadStdout, SettingACallbackFlushesPendingOutputToTheOldSink) {
    auto recorded = run_with_recorded_stdout([] {
        write_text("pending");
        // Setting a callback first flushes "pending" to the recording sink. The second change to
        // null happens with nothing buffered, so the failing sink receives nothing.
        tovi_thread_set_stdout_callback(
            [](const char*, size_t, void*) { ADD_FAILURE() << "new sink got old output"; },
            nullptr);
        tovi_thread_set_stdout_callback(nullptr, nullptr);
    });
    EXPECT_EQ(recorded.writes, std::vector<std::string>{"pending"});
}

TEST(ThreadStdin, UnreadBytesComeBeforeTheCallbacksAndGetcharEndsOnZero) {
    static std::string seen;
    static std::vector<ToviWait> timeouts;
    seen.clear();
    timeouts.clear();
    run_with_recorded_stdout([] {
        static const char* source = "xyz";
        tovi_thread_set_stdin_callback(
            [](char* buffer, size_t size, ToviWait timeout, void*) -> size_t {
                // Records the timeout of each call so the test can tell which reader made it.
                timeouts.push_back(timeout);
                size_t n = std::min(size, strlen(source));
                memcpy(buffer, source, n);
                // Advancing the source makes the callback return 0 once "xyz" is used up, which
                // getchar turns into EOF.
                source += n;
                return n;
            },
            nullptr);
        tovi_thread_stdin_unread("ab", 2);
        char buffer[4] = {};
        // The unread "ab" comes first. The callback's first call carries this read's 10-tick
        // timeout.
        size_t got = tovi_thread_stdin_read(buffer, 3, 10);
        seen.append(buffer, got);
        int c;
        while((c = getchar()) != EOF)
            seen.push_back(static_cast<char>(c));
    });
    EXPECT_EQ(seen, "abxyz");
    ASSERT_GE(timeouts.size(), 2u);
    EXPECT_EQ(timeouts[0], 10u);
    // Later calls come from getchar, which waits forever.
    EXPECT_EQ(timeouts[1], ToviWaitForever);
}
