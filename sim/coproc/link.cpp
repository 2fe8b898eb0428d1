#include "link.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace coproc {
namespace {

using namespace std::chrono_literals;

constexpr uint8_t kFirstLeader = 0x55;
constexpr uint8_t kSecondLeader = 0xAA;
// The main processor repeats the first leader every 5 ms, alone on the
// line, and sends the second one alone before 100 ms of silence; frame bytes
// that were still on their way when it started over come in bursts. A
// leader is a leader byte followed by this much silence, or by nothing but
// repeats of itself.
constexpr auto kLeaderSilence = 2ms;
// ...and at least this much real time: at a fast clock, waking up to look
// takes longer than 2 ms of the world, and bursts of old frame bytes may
// come apart in time.
constexpr std::chrono::microseconds kLeaderSilenceReal{200};
// The main processor waits 100 ms before its first frame; we start a
// little earlier, so that nothing of ours is lost in its clear.
constexpr auto kSettle = 50ms;
// Before asking for a re-sync, our frames already on the line may drain
// into the main processor (it drops them), but not for ever.
constexpr auto kDrainPoll = 1ms;
constexpr int kDrainPolls = 200;
constexpr auto kRequestPulse = 1ms;

size_t unsent_bytes(int fd) {
    int queued = 0;
    if(ioctl(fd, SIOCOUTQ, &queued) != 0) return 0;
    return static_cast<size_t>(std::max(queued, 0));
}

}  // namespace

Link::Link(int fd, Timers& timers, PullLine pull_line)
    : fd_(fd), timers_(timers), pull_line_(std::move(pull_line)) {}

void Link::set_receiver(IntercomChannel channel, Receiver receiver) {
    receivers_.at(channel) = std::move(receiver);
}

void Link::send(IntercomChannel channel, std::span<const uint8_t> payload) {
    IntercomFrame frame{};
    intercom_frame_fill(&frame, channel, payload.data(),
                        std::min<size_t>(payload.size(), INTERCOM_FRAME_DATA_SIZE));
    tx_queue_.push_back(frame);
}

void Link::on_sync_request() {
    state_ = State::WaitFirstLeader;
    rx_fill_ = 0;
    tx_raw_.clear();
    // What the main processor got of a frame cut off here goes in its clear:
    // the frame goes again whole after the synchronisation, so that no key
    // report is lost to it.
    tx_written_ = 0;
    if(settle_timer_) timers_.cancel(std::exchange(settle_timer_, 0));
    if(leader_timer_) timers_.cancel(std::exchange(leader_timer_, 0));
}

void Link::request_resync() {
    if(resync_pending_) return;
    resync_pending_ = true;
    on_sync_request();
    pull_when_drained(0);
}

void Link::pull_when_drained(int polls) {
    if(unsent_bytes(fd_) > 0 && polls < kDrainPolls) {
        timers_.after(kDrainPoll, [this, polls] { pull_when_drained(polls + 1); });
        return;
    }
    pull_line_(true);
    timers_.after(kRequestPulse, [this] {
        pull_line_(false);
        resync_pending_ = false;
    });
}

short Link::poll_events() const {
    if(muted_ || ended_) return 0;
    short events = POLLIN;
    bool frames_go = state_ == State::Running && !tx_queue_.empty();
    if(!tx_raw_.empty() || frames_go) events |= POLLOUT;
    return events;
}

void Link::on_ready(short revents) {
    if(muted_ || ended_) return;
    if(revents & (POLLIN | POLLHUP | POLLERR)) {
        uint8_t buffer[4096];
        ssize_t got = read(fd_, buffer, sizeof(buffer));
        if(got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            ended_ = true;
            return;
        }
        if(got > 0) {
            auto bytes = std::span<const uint8_t>(buffer, static_cast<size_t>(got));
            bool waiting = state_ == State::WaitFirstLeader || state_ == State::WaitSecondLeader;
            for(uint8_t byte : bytes)
                on_byte(byte);
            if(waiting) watch_for_leader(bytes);
        }
    }
    if(revents & POLLOUT) write_pending();
}

void Link::on_byte(uint8_t byte) {
    switch(state_) {
    case State::Unsynced:
        return;
    case State::WaitFirstLeader:
        return;
    case State::WaitSecondLeader:
        return;
    case State::Settling:
        // Only the main processor's first frame can come now.
        timers_.cancel(std::exchange(settle_timer_, 0));
        state_ = State::Running;
        [[fallthrough]];
    case State::Running:
        reinterpret_cast<uint8_t*>(&rx_frame_)[rx_fill_++] = byte;
        if(rx_fill_ == INTERCOM_FRAME_SIZE) {
            rx_fill_ = 0;
            on_frame();
        }
        return;
    }
}

// Cases of what came while waiting for a leader:
// - only repeats of the leader being confirmed: it stays a candidate;
// - anything else: the candidate is dropped, and the last byte becomes the
//   new one if it is a leader expected now (0x55 first; then 0x55 again, each
//   answered, or 0xAA).
void Link::watch_for_leader(std::span<const uint8_t> bytes) {
    bool repeats = leader_timer_ && std::all_of(bytes.begin(), bytes.end(), [this](uint8_t byte) {
                       return byte == leader_candidate_;
                   });
    if(repeats) return;
    if(leader_timer_) timers_.cancel(std::exchange(leader_timer_, 0));
    uint8_t last = bytes.back();
    bool expected =
        last == kFirstLeader || (last == kSecondLeader && state_ == State::WaitSecondLeader);
    if(!expected) return;
    leader_candidate_ = last;
    auto floor = std::chrono::duration_cast<Timers::Clock::duration>(
        std::chrono::duration<double, std::micro>(kLeaderSilenceReal.count() * timers_.scale()));
    leader_timer_ = timers_.after(std::max<Timers::Clock::duration>(kLeaderSilence, floor), [this] {
        leader_timer_ = 0;
        on_leader(leader_candidate_);
    });
}

void Link::on_leader(uint8_t leader) {
    if(state_ != State::WaitFirstLeader && state_ != State::WaitSecondLeader) return;
    send_raw(leader);
    if(leader == kFirstLeader) {
        state_ = State::WaitSecondLeader;
        return;
    }
    state_ = State::Settling;
    syncs_++;
    settle_timer_ = timers_.after(kSettle, [this] {
        settle_timer_ = 0;
        state_ = State::Running;
    });
}

void Link::on_frame() {
    if(!intercom_frame_is_valid(&rx_frame_)) {
        bad_frames_++;
        request_resync();
        return;
    }
    frames_in_++;
    if(rx_frame_.channel >= IntercomChannelMax) return;
    const Receiver& receiver = receivers_[rx_frame_.channel];
    if(receiver) receiver(std::span<const uint8_t>(rx_frame_.data, rx_frame_.data_size));
}

void Link::send_raw(uint8_t byte) {
    tx_raw_.push_back(static_cast<char>(byte));
    write_pending();
}

void Link::write_pending() {
    while(!tx_raw_.empty()) {
        ssize_t written = ::send(fd_, tx_raw_.data(), tx_raw_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if(written <= 0) return;
        tx_raw_.erase(0, static_cast<size_t>(written));
    }
    while(state_ == State::Running && !tx_queue_.empty()) {
        IntercomFrame& frame = tx_queue_.front();
        if(tx_written_ == 0 && corrupt_next_) {
            corrupt_next_ = false;
            frame.check ^= 0xFFFF;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(&frame);
        ssize_t written = ::send(fd_, bytes + tx_written_, INTERCOM_FRAME_SIZE - tx_written_,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if(written <= 0) return;
        tx_written_ += static_cast<size_t>(written);
        if(tx_written_ < INTERCOM_FRAME_SIZE) return;
        tx_written_ = 0;
        tx_queue_.pop_front();
        frames_out_++;
    }
}

std::string Link::status() const {
    static constexpr const char* kStates[] = {"unsynced", "sync", "sync", "settling", "running"};
    return std::string(kStates[static_cast<int>(state_)]) + " syncs " + std::to_string(syncs_) +
           " in " + std::to_string(frames_in_) + " out " + std::to_string(frames_out_) + " bad " +
           std::to_string(bad_frames_) + (muted_ ? " muted" : "");
}

}  // namespace coproc
