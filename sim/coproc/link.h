#pragma once

// The coprocessor's side of the intercom: the mirror of the main
// processor's synchronisation, whole 1024-byte frames with a valid CRC in
// both directions, a receiver per channel, and the re-sync request on the
// shared interrupt line. The fault switches let tests break it on purpose.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>

#include "services/intercom/intercom.h"
#include "services/intercom/intercom_frame.h"
#include "timers.h"

namespace coproc {

class Link {
public:
    using Receiver = std::function<void(std::span<const uint8_t> payload)>;
    // Pulls the shared interrupt line low (true) or lets it go.
    using PullLine = std::function<void(bool low)>;

    Link(int fd, Timers& timers, PullLine pull_line);

    void set_receiver(IntercomChannel channel, Receiver receiver);
    // Queues one frame (at most 1019 bytes); frames wait while unsynchronised.
    void send(IntercomChannel channel, std::span<const uint8_t> payload);
    // Whether `frames` more fit the transmit queue, which is bounded: a main
    // processor that stops taking frames must not make the chip grow without
    // end.
    bool has_room(size_t frames) const { return tx_queue_.size() + frames <= kMaxQueuedFrames; }
    static constexpr size_t kMaxQueuedFrames = 2048;

    // The main processor's sync request pulse.
    void on_sync_request();
    // Asks the main processor for a new synchronisation.
    void request_resync();

    // Faults for tests.
    void corrupt_next_frame() { corrupt_next_ = true; }
    void set_muted(bool muted) { muted_ = muted; }

    // The main loop's part: what to poll for, and the poll's answer.
    short poll_events() const;
    void on_ready(short revents);
    bool ended() const { return ended_; }
    int fd() const { return fd_; }

    std::string status() const;

private:
    enum class State { Unsynced, WaitFirstLeader, WaitSecondLeader, Settling, Running };

    void on_byte(uint8_t byte);
    void watch_for_leader(std::span<const uint8_t> bytes);
    void on_leader(uint8_t leader);
    void on_frame();
    void write_pending();
    void send_raw(uint8_t byte);
    void pull_when_drained(int polls);

    int fd_;
    Timers& timers_;
    PullLine pull_line_;
    State state_ = State::Unsynced;
    std::array<Receiver, IntercomChannelMax> receivers_;

    IntercomFrame rx_frame_{};
    size_t rx_fill_ = 0;
    std::deque<IntercomFrame> tx_queue_;
    std::string tx_raw_;     // leader bytes, ahead of frames
    size_t tx_written_ = 0;  // of the frame at the queue's front
    bool corrupt_next_ = false;
    bool muted_ = false;
    bool ended_ = false;
    bool resync_pending_ = false;
    Timers::Id settle_timer_ = 0;
    Timers::Id leader_timer_ = 0;
    uint8_t leader_candidate_ = 0;  // the byte leader_timer_ confirms

    uint64_t frames_in_ = 0;
    uint64_t frames_out_ = 0;
    uint64_t bad_frames_ = 0;
    uint64_t syncs_ = 0;
};

}  // namespace coproc
