#pragma once

// Shared by the intercom, input and status-lights suites: the pieces that
// live for the whole process (the serial control, the hubs, which are never
// freed), the intercom service in a firmware thread of its own for one
// test, and a stand-in for the coprocessor on the link's line that mirrors
// the synchronisation byte by byte.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_serial.h"
#include "loop_service.h"
#include "services/intercom/intercom_frame.h"
#include "services/intercom/intercom_i.h"
#include "test_runtime.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/thread.h"

namespace test {

using namespace std::chrono_literals;

// Generous: machines are loaded and the sanitizer builds are slow.
constexpr auto kPatience = 20s;

// Made once per process, before any test measures the heap.
ToviPubSub* intercom_hub();
ToviPubSub* input_hub();

class IntercomTest : public testing::Test {
protected:
    static void SetUpTestSuite();
};

// The intercom service in a firmware thread: allocated, synchronised (at
// most `attempts` times) and run; stopped and freed at the end.
class IntercomService {
public:
    explicit IntercomService(uint32_t attempts = 1);
    ~IntercomService();
    IntercomService(const IntercomService&) = delete;
    IntercomService& operator=(const IntercomService&) = delete;

    Intercom* get() const { return intercom_; }
    // Waits until the first synchronisation is over; its result.
    bool wait_synced(std::chrono::milliseconds timeout = kPatience);

private:
    static int32_t body(void* context);

    uint32_t attempts_;
    ToviThread* thread_;
    ToviSemaphore* ready_;
    Intercom* intercom_ = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    bool sync_over_ = false;
    bool synced_ = false;
};

// Waits until the log holds `text`.
bool wait_for_log(LogCapture& log, const std::string& text);

// Sends whole frames until the link takes no more within 200 ms (the peer
// holds it back); returns how many went.
size_t send_until_stuck(Intercom* intercom);

// A frame as the coprocessor would put it on the line.
std::string make_frame(uint8_t channel, const std::string& payload);
// A frame's bytes taken apart.
struct ParsedFrame {
    uint8_t channel;
    uint16_t data_size;
    std::string data;
    bool valid;
};
ParsedFrame parse_frame(const std::string& bytes);

// The coprocessor's side of the link, in this process: a peer on port 0
// that answers the sync request pulse (or its own request) with the
// leaders, then exchanges raw bytes.
class MirrorPeer {
public:
    MirrorPeer();
    ~MirrorPeer();
    MirrorPeer(const MirrorPeer&) = delete;
    MirrorPeer& operator=(const MirrorPeer&) = delete;

    host::SerialPeer& peer() { return peer_; }
    // Bytes to send first when a sync starts (to be dropped by the rows).
    void set_noise(std::string noise) { noise_ = std::move(noise); }
    // Answer the leaders (default) or stay silent.
    void set_answering(bool answering) { answering_ = answering; }
    // Syncs answered so far.
    int syncs() const { return syncs_; }
    bool wait_syncs(int count, std::chrono::milliseconds timeout = kPatience);
    // Pulls the shared line low for a moment, as the coprocessor does to
    // ask for a re-sync.
    void request_resync();

private:
    void run_sync();

    host::SerialPeer peer_;
    std::string noise_;
    std::atomic<bool> answering_{true};
    std::atomic<int> syncs_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    int pulses_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace test
