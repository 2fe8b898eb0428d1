// The "loader" command against stand-ins: a desktop record whose request
// queue the test reads back (names, quotes, argument texts, the queue full)
// and a loader record that answers stop requests with a chosen status.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/desktop/desktop_i.h"
#include "services/loader/loader_cli.h"
#include "services/loader/loader_i.h"
#include "test_runtime.h"
#include "tovi/core/record.h"

namespace {

// The usage text must match exactly, including its CRLF line ends and tabs.
const std::string kUsage =
    "Usage:\r\n"
    "loader <cmd> <args>\r\n"
    "Cmd list:\r\n"
    "\topen <Application Name:string>\t - Open application by name\r\n"
    "\tkill\t - Kill the current application\r\n";

// Runs the command and returns what it wrote.
std::string run(const char* args) {
    std::string output;
    // The write callback appends each piece of text to `output`, so the returned string is
    // everything the command printed, in order.
    CliIo io{[](const char* text, void* context) { *static_cast<std::string*>(context) += text; },
             [](void*) { return false; }, &output};
    loader_cli_command(&io, args, nullptr);
    return output;
}

// Published as "desktop"; only its request queue is real.
class DesktopStandIn {
public:
    // The queue holds pointers to requests. Publishing the record as RECORD_DESKTOP is what lets
    // loader_cli_command find this queue.
    DesktopStandIn() {
        desktop_.start_queue =
            tovi_message_queue_alloc(DESKTOP_START_QUEUE_LENGTH, sizeof(DesktopStartRequest*));
        tovi_record_create(RECORD_DESKTOP, &desktop_);
    }
    // The record is withdrawn first so nothing can queue new requests. Any requests left in the
    // queue are then drained and deleted before the queue itself is freed.
    ~DesktopStandIn() {
        tovi_record_destroy(RECORD_DESKTOP);
        (void)take();
        tovi_message_queue_free(desktop_.start_queue);
    }
    DesktopStandIn(const DesktopStandIn&) = delete;
    DesktopStandIn& operator=(const DesktopStandIn&) = delete;

    // The queued requests, oldest first, taken out.
    std::vector<DesktopStartRequest> take() {
        std::vector<DesktopStartRequest> requests;
        DesktopStartRequest* pointer;
        // A timeout of 0 ends the loop as soon as the queue is empty. Each queued pointer is owned
        // by the reader, so it is deleted once its copy has been kept.
        while(tovi_message_queue_get(desktop_.start_queue, &pointer, 0) == ToviStatusOk) {
            std::unique_ptr<DesktopStartRequest> request(pointer);
            requests.push_back(*request);
        }
        return requests;
    }

private:
    Desktop desktop_;
};

struct OpenCase {
    const char* args;
    const char* output;
    // When this is null, the case expects an empty queue, and `app_args` is ignored.
    const char* name;  // null: nothing queued
    std::string app_args;
};

class LoaderCliOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(LoaderCliOpen, AsksTheDesktopForTheNamedApplication) {
    const OpenCase& open = GetParam();
    DesktopStandIn desktop;
    EXPECT_EQ(run(open.args), open.output);
    std::vector<DesktopStartRequest> requests = desktop.take();
    if(!open.name) {
        EXPECT_TRUE(requests.empty());
        return;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, open.name);
    EXPECT_EQ(requests[0].args, open.app_args);
}

// More than 5000 characters, with a quoted word inside, to show that long arguments are neither
// cut off nor unquoted.
const std::string kLongArgs = std::string(5000, 'x') + " \"quoted\" y";

// These cases cover several rules. Leading and trailing whitespace and line ends are dropped. An
// empty or missing name prints an error. A quoted name may contain spaces, and an unterminated
// quote takes the rest of the line. Text after the name is trimmed but otherwise kept verbatim,
// quotes included.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    LoaderCliOpen,
    testing::Values(OpenCase{"open", "No application provided\r\n", nullptr, ""},
                    OpenCase{"open  \t", "No application provided\r\n", nullptr, ""},
                    OpenCase{"open \"\"", "No application provided\r\n", nullptr, ""},
                    OpenCase{"open orvo", "", "orvo", ""},
                    OpenCase{"open orvo\r\n", "", "orvo", ""},
                    OpenCase{"  open   dummy   Hello there \r\n", "", "dummy", "Hello there"},
                    OpenCase{"open \"Software Power Off\"", "", "Software Power Off", ""},
                    OpenCase{"open \"Software Power Off\" \t now\t", "", "Software Power Off",
                             "now"},
                    OpenCase{"open \"unterminated name", "", "unterminated name", ""},
                    OpenCase{"open message \"a b\" 'c'", "", "message", "\"a b\" 'c'"}));

TEST(LoaderCli, SeveralKilobytesOfArgumentsArriveWhole) {
    DesktopStandIn desktop;
    std::string line = "open message " + kLongArgs + "\n";
    EXPECT_EQ(run(line.c_str()), "");
    std::vector<DesktopStartRequest> requests = desktop.take();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].args, kLongArgs);
}

// Three requests fit and the fourth is refused with a message. The queue stays oldest first, so
// the third request read back is "three".
TEST(LoaderCli, AFullRequestQueueRefusesTheLaunch) {
    DesktopStandIn desktop;
    for(const char* name : {"one", "two", "three"}) {
        EXPECT_EQ(run((std::string("open ") + name).c_str()), "") << name;
    }
    EXPECT_EQ(run("open four"), "Failed to launch four\r\n");
    std::vector<DesktopStartRequest> requests = desktop.take();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].name, "three");
}

TEST(LoaderCli, OtherLinesPrintTheUsage) {
    // The command name must match in lower case and be followed by a separator. Unknown commands,
    // extra words after "kill", and blank lines all print the usage.
    for(const char* line : {"", "   ", "start orvo", "kill now", "OPEN orvo", "openorvo"}) {
        EXPECT_EQ(run(line), kUsage) << '"' << line << '"';
    }
    std::string output;
    CliIo io{[](const char* text, void* context) { *static_cast<std::string*>(context) += text; },
             [](void*) { return false; }, &output};
    // A null argument string also prints the usage instead of failing.
    loader_cli_command(&io, nullptr, nullptr);
    EXPECT_EQ(output, kUsage);
}

// Published as "loader"; answers every stop request with `status`.
class LoaderStandIn {
public:
    // The thread starts before the record is published, so any stop request sent once the record
    // exists has a reader. The queue holds one message.
    explicit LoaderStandIn(LoaderStatus status) : status_(status) {
        loader_.queue = tovi_message_queue_alloc(1, sizeof(LoaderMessage));
        thread_ = tovi_thread_alloc_ex("LoaderStandIn", 2048, body, this);
        tovi_thread_start(thread_);
        tovi_record_create(RECORD_LOADER, &loader_);
    }
    // The record is withdrawn first, then a LoaderMessageTypeMax message is posted as a sentinel.
    // It ends the thread's loop so the join can return before the queue is freed.
    ~LoaderStandIn() {
        tovi_record_destroy(RECORD_LOADER);
        LoaderMessage stop{};
        stop.type = LoaderMessageTypeMax;
        tovi_message_queue_put(loader_.queue, &stop, ToviWaitForever);
        tovi_thread_join(thread_);
        tovi_thread_free(thread_);
        tovi_message_queue_free(loader_.queue);
    }
    LoaderStandIn(const LoaderStandIn&) = delete;
    LoaderStandIn& operator=(const LoaderStandIn&) = delete;

private:
    // Every stop request gets the chosen status written into its status_value. Unlocking the
    // message's api_lock lets the caller blocked on that lock read the answer. The sentinel type
    // ends the loop.
    static int32_t body(void* context) {
        auto* self = static_cast<LoaderStandIn*>(context);
        for(;;) {
            LoaderMessage message{};
            tovi_message_queue_get(self->loader_.queue, &message, ToviWaitForever);
            if(message.type == LoaderMessageTypeMax) return 0;
            if(message.type == LoaderMessageTypeStop) message.status_value->value = self->status_;
            if(message.api_lock) tovi_api_lock_unlock(message.api_lock);
        }
    }

    Loader loader_;
    LoaderStatus status_;
    ToviThread* thread_ = nullptr;
};

struct KillCase {
    LoaderStatus status;
    const char* output;
};

class LoaderCliKill : public testing::TestWithParam<KillCase> {};

// A padded line with CRLF must give the same answer as the bare command.
TEST_P(LoaderCliKill, SaysWhatTheLoaderAnswered) {
    LoaderStandIn loader(GetParam().status);
    EXPECT_EQ(run("kill"), GetParam().output);
    EXPECT_EQ(run(" kill \r\n"), GetParam().output);
}

// Only Ok, AppNotRunning and Internal have their own messages. Any other status falls to the
// generic text, which ends with "\n" rather than "\r\n".
INSTANTIATE_TEST_SUITE_P(
    Statuses,
    LoaderCliKill,
    testing::Values(
        KillCase{LoaderStatusOk, "App stopped successfully\r\n"},
        KillCase{LoaderStatusErrorAppNotRunning, "No app running\r\n"},
        KillCase{LoaderStatusErrorInternal, "Failed to stop: update app to support signals\r\n"},
        KillCase{LoaderStatusErrorAppStarted, "Failed to stop: unexpected loader status\n"},
        KillCase{LoaderStatusErrorUnknownApp, "Failed to stop: unexpected loader status\n"}));

}  // namespace
