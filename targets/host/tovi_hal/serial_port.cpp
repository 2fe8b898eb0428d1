#include "serial_port.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "host_interrupt.h"
#include "host_kernel.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"

namespace host {
namespace {

// The USART's receive FIFO.
constexpr size_t kRegisterSize = 8;
// Bytes move in slices of about this much real time: fine enough for the
// timing, coarse enough not to wake per byte at megabaud rates.
constexpr auto kSlice = std::chrono::milliseconds(1);
constexpr size_t kSliceBytesMax = 4096;
// How far ahead the engine takes bytes off the wire.
constexpr size_t kSlicesAhead = 2;

// Each port's interrupt, by ToviHalSerialId.
constexpr std::array<ToviHalInterruptId, ToviHalSerialIdMax> kInterrupts{
    ToviHalInterruptIdUsart1, ToviHalInterruptIdUsart2, ToviHalInterruptIdUsart3,
    ToviHalInterruptIdUart4,  ToviHalInterruptIdUart5,  ToviHalInterruptIdUsart6,
};

size_t slice_bytes(const SerialLineTime& time) {
    return std::clamp<size_t>(time.within(kSlice), 1, kSliceBytesMax);
}

// Nothing for ToviWaitForever.
std::optional<SerialClock::time_point> deadline_after(uint32_t timeout_ms) {
    if(timeout_ms == 0xFFFFFFFFU) return std::nullopt;
    return clock_deadline_after(timeout_ms);
}

timespec timespec_until(SerialClock::time_point deadline) {
    auto left = std::max(deadline - SerialClock::now(), SerialClock::duration::zero());
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

// Waits for `fds` until the deadline, if any. False at the deadline.
bool poll_until(pollfd* fds, nfds_t count, std::optional<SerialClock::time_point> deadline) {
    for(;;) {
        timespec left{};
        if(deadline) left = timespec_until(*deadline);
        int ready = ppoll(fds, count, deadline ? &left : nullptr, nullptr);
        if(ready > 0) return true;
        if(ready == 0) return false;
        if(errno != EINTR) return false;
    }
}

void ring(int fd) {
    uint64_t one = 1;
    (void)!write(fd, &one, sizeof(one));
}

void drain(int fd) {
    uint64_t count;
    (void)!read(fd, &count, sizeof(count));
}

// Runs `change` with interrupts masked and the port's lock held, so that no
// interrupt of the port is between reading a callback or buffer and using it.
template <typename Change>
void masked(std::mutex& lock, Change change) {
    TOVI_CRITICAL_ENTER();
    {
        std::lock_guard guard(lock);
        change();
    }
    TOVI_CRITICAL_EXIT();
}

// The lead follows the quantile: up by a share of a step when a wake-up comes
// later than the lead, down by the rest of the step when it does not.
constexpr SerialClock::duration kLeadStep = std::chrono::microseconds(2);
constexpr int kLeadQuantileShare = 8;  // one wake-up in 8 comes before its lead
constexpr SerialClock::duration kLeadMax = std::chrono::microseconds(500);

}  // namespace

SerialClock::time_point SerialPort::WakeLead::ask(SerialClock::time_point due,
                                                  SerialClock::time_point now) const {
    return due - now > lead_ ? due - lead_ : due;
}

void SerialPort::WakeLead::learn(SerialClock::time_point asked, SerialClock::time_point woke) {
    if(woke - asked > lead_) {
        lead_ += kLeadStep / kLeadQuantileShare;
    } else {
        lead_ -= kLeadStep - kLeadStep / kLeadQuantileShare;
    }
    lead_ = std::clamp(lead_, SerialClock::duration::zero(), kLeadMax);
}

SerialClock::duration SerialLineTime::of(size_t characters) const {
    std::chrono::duration<double, std::nano> exact(static_cast<double>(characters) * character_ns_);
    return std::chrono::ceil<SerialClock::duration>(exact);
}

size_t SerialLineTime::within(SerialClock::duration span) const {
    if(character_ns_ <= 0) return SIZE_MAX;
    if(span <= SerialClock::duration::zero()) return 0;
    std::chrono::duration<double, std::nano> nanoseconds(span);
    return static_cast<size_t>(nanoseconds.count() / character_ns_);
}

SerialLineTime SerialLineConfig::line_time() const {
    if(!paced) return SerialLineTime();
    constexpr uint32_t kDataBits[] = {7, 8, 9};
    constexpr uint32_t kStopHalfBits[] = {1, 2, 3, 4};
    uint32_t half_bits =
        2 * (1 + kDataBits[data_bits] + (parity == ToviHalSerialConfigParityNone ? 0 : 1)) +
        kStopHalfBits[stop_bits];
    return SerialLineTime(half_bits * 1e9 / (2.0 * baud * host_clock_get_scale()));
}

SerialPort::SerialPort(ToviHalSerialId id)
    : id_(id),
      interrupt_(interrupt_exception_number(kInterrupts[id])),
      handle_{id},
      wire_(board_wire()) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    tx_wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

std::shared_ptr<SerialWire> SerialPort::board_wire() const {
    // The log port's line leaves the board on the simulator's standard output.
    if(id_ == ToviHalSerialIdUsart6) return SerialWire::standard_output();
    return nullptr;
}

void SerialPort::check_baud(uint32_t baud) {
    tovi_check(baud >= TOVI_HAL_SERIAL_BAUD_MIN && baud <= TOVI_HAL_SERIAL_BAUD_MAX);
}

// NOTE: the checks read under the lock and stop outside it: the crash report
// goes out through the log port, which may be this one.
void SerialPort::require_running() {
    bool running;
    {
        std::lock_guard guard(lock_);
        running = initialized_;
    }
    tovi_check(running);
}

bool SerialPort::receiving_locked() const {
    return initialized_ && !suspended_;
}

size_t SerialPort::room_locked() const {
    if(!receiving_locked()) return 0;
    if(rx_mode_ == RxMode::Dma) return ring_.size() - ring_unread_;
    return kRegisterSize - register_.size();
}

void SerialPort::reset_reception_locked() {
    rx_mode_ = RxMode::Register;
    report_errors_ = false;
    register_.clear();
    ring_ = {};
    ring_position_ = 0;
    ring_unread_ = 0;
}

void SerialPort::wake_engine() {
    ring(wake_fd_);
}

void SerialPort::ensure_engine() {
    std::call_once(engine_started_, [this] { std::thread([this] { run_engine(); }).detach(); });
}

// Back to the state after power-up: no callbacks, no flow control, nothing
// received or in flight.
void SerialPort::reset_port_locked(bool initialized) {
    initialized_ = initialized;
    suspended_ = false;
    rts_ = false;
    cts_ = false;
    tx_callback_ = nullptr;
    rx_callback_ = nullptr;
    context_ = nullptr;
    reset_reception_locked();
    dma_tx_.reset();
}

void SerialPort::init(uint32_t baud) {
    check_baud(baud);
    ensure_engine();
    masked(lock_, [&] {
        reset_port_locked(true);
        bool paced = config_.paced;
        config_ = SerialLineConfig{};
        config_.baud = baud;
        config_.paced = paced;
    });
    tx_done_.notify_all();
    wake_engine();
}

void SerialPort::deinit() {
    masked(lock_, [&] { reset_port_locked(false); });
    tx_done_.notify_all();
    wake_engine();
}

void SerialPort::set_config(ToviHalSerialConfigDataBits data_bits,
                            ToviHalSerialConfigParity parity,
                            ToviHalSerialConfigStopBits stop_bits) {
    tovi_check(data_bits <= ToviHalSerialConfigDataBits9);
    tovi_check(parity <= ToviHalSerialConfigParityOdd);
    tovi_check(stop_bits <= ToviHalSerialConfigStopBits2);
    require_running();
    std::lock_guard guard(lock_);
    config_.data_bits = data_bits;
    config_.parity = parity;
    config_.stop_bits = stop_bits;
}

void SerialPort::set_baud_rate(uint32_t baud) {
    check_baud(baud);
    require_running();
    std::lock_guard guard(lock_);
    config_.baud = baud;
}

void SerialPort::set_paced(bool paced) {
    {
        std::lock_guard guard(lock_);
        config_.paced = paced;
    }
    wake_engine();
}

uint32_t SerialPort::baud_rate() {
    std::lock_guard guard(lock_);
    return config_.baud;
}

bool SerialPort::auto_baud_rate(uint32_t timeout_us) {
    require_running();
    bool peer_sends;
    {
        std::lock_guard guard(lock_);
        peer_sends = wire_ && wire_->sends();
    }
    // The simulated line has no bit timing: a peer that can send is taken to
    // send at the port's rate, and its frame is seen at once.
    if(peer_sends) return true;
    std::this_thread::sleep_for(clock_real_duration_us(timeout_us));
    return false;
}

void SerialPort::set_flow_control(ToviHalSerialHwFlowControl mode) {
    tovi_check(mode <= ToviHalSerialHwFlowControlRtsCts);
    require_running();
    {
        std::lock_guard guard(lock_);
        rts_ = (mode & ToviHalSerialHwFlowControlRts) != 0;
        cts_ = (mode & ToviHalSerialHwFlowControlCts) != 0;
    }
    wake_engine();
}

void SerialPort::set_callbacks(ToviHalSerialTxCallback tx,
                               ToviHalSerialRxCallback rx,
                               void* context) {
    masked(lock_, [&] {
        tx_callback_ = tx;
        rx_callback_ = rx;
        context_ = context;
    });
}

bool SerialPort::wait_writable(SerialWire& wire, std::optional<SerialClock::time_point> deadline) {
    if(wire.kind() == SerialWire::Kind::Stdout) return true;
    // A peer that is gone never asserts CTS again: only a new wire ends the
    // wait then.
    pollfd fds[2] = {{tx_wake_fd_, POLLIN, 0}, {wire.fd(), POLLOUT, 0}};
    if(!poll_until(fds, wire.alive() ? 2 : 1, deadline)) return false;
    // A new wire: the caller looks at the line again.
    if(fds[0].revents) drain(tx_wake_fd_);
    return true;
}

size_t SerialPort::tx(std::span<const uint8_t> data, uint32_t timeout_ms) {
    tovi_check(data.data() || data.empty());
    std::optional<SerialClock::time_point> deadline = deadline_after(timeout_ms);
    bool running;
    bool suspended;
    {
        std::lock_guard guard(lock_);
        running = initialized_;
        suspended = suspended_;
    }
    tovi_check(running);
    if(suspended || data.empty()) return 0;

    // One polled transmission at a time.
    {
        std::unique_lock guard(lock_);
        auto free = [this] { return !transmitting_; };
        if(deadline) {
            if(!tx_turn_.wait_until(guard, *deadline, free)) return 0;
        } else {
            tx_turn_.wait(guard, free);
        }
        transmitting_ = true;
    }
    struct Turn {
        SerialPort& port;
        ~Turn() {
            {
                std::lock_guard guard(port.lock_);
                port.transmitting_ = false;
            }
            port.tx_turn_.notify_one();
        }
    } turn{*this};

    size_t sent = 0;
    while(sent < data.size()) {
        std::shared_ptr<SerialWire> wire;
        SerialLineTime time;
        bool cts;
        {
            std::lock_guard guard(lock_);
            if(!initialized_ || suspended_) break;
            wire = wire_;
            time = config_.line_time();
            cts = cts_;
        }
        if(cts && wire && !wait_writable(*wire, deadline)) break;

        size_t count = std::min(data.size() - sent, slice_bytes(time));
        SerialClock::time_point start;
        {
            std::lock_guard guard(lock_);
            start = std::max(SerialClock::now(), tx_line_free_at_);
        }
        if(deadline && start + time.of(count) > *deadline) {
            // Only what has left the port by the deadline counts.
            count = std::min(count, time.within(*deadline - start));
            if(count == 0) break;
        }
        SerialClock::time_point end = start + time.of(count);
        {
            std::lock_guard guard(lock_);
            tx_line_free_at_ = end;
        }
        // The bytes reach the wire when they have crossed the line.
        std::this_thread::sleep_until(end);
        size_t taken = count;
        if(wire) {
            ssize_t written = wire->write_some(data.data() + sent, count);
            // With CTS what the peer did not take goes again; without, it is
            // lost at the peer, as on a real line.
            if(cts) taken = written > 0 ? static_cast<size_t>(written) : 0;
        }
        sent += taken;
    }
    return sent;
}

bool SerialPort::tx_wait_complete(uint32_t timeout_ms) {
    require_running();
    std::optional<SerialClock::time_point> deadline = deadline_after(timeout_ms);
    std::unique_lock guard(lock_);
    auto idle = [this] { return !dma_tx_.has_value(); };
    if(deadline) {
        if(!tx_done_.wait_until(guard, *deadline, idle)) return false;
    } else {
        tx_done_.wait(guard, idle);
    }
    SerialClock::time_point line_free = tx_line_free_at_;
    guard.unlock();
    if(line_free <= SerialClock::now()) return true;
    if(deadline && line_free > *deadline) {
        std::this_thread::sleep_until(*deadline);
        return false;
    }
    std::this_thread::sleep_until(line_free);
    return true;
}

bool SerialPort::rx_available() {
    std::lock_guard guard(lock_);
    return !register_.empty();
}

uint8_t SerialPort::rx() {
    bool had = false;
    bool wake = false;
    uint8_t byte = 0;
    {
        std::lock_guard guard(lock_);
        if(!register_.empty()) {
            had = true;
            byte = register_.front();
            register_.pop_front();
            wake = std::exchange(engine_wants_room_, false);
        }
    }
    tovi_check(had);
    if(wake) wake_engine();
    return byte;
}

void SerialPort::async_rx_start(bool report_errors) {
    require_running();
    bool dma_running;
    {
        std::lock_guard guard(lock_);
        dma_running = rx_mode_ == RxMode::Dma;
        if(!dma_running) {
            rx_mode_ = RxMode::Interrupt;
            report_errors_ = report_errors;
        }
    }
    tovi_check(!dma_running);
    wake_engine();
}

void SerialPort::async_rx_stop() {
    masked(lock_, [&] {
        if(rx_mode_ == RxMode::Interrupt) rx_mode_ = RxMode::Register;
    });
}

void SerialPort::dma_tx(std::span<const uint8_t> data) {
    tovi_check(data.data() && !data.empty());
    require_running();
    bool busy;
    {
        std::lock_guard guard(lock_);
        busy = dma_tx_.has_value();
        if(!busy) {
            dma_tx_ = DmaTx{data, ++dma_tx_serial_, 0,
                            std::max(SerialClock::now(), tx_line_free_at_), false};
        }
    }
    tovi_check(!busy);
    wake_engine();
}

void SerialPort::dma_rx_start(std::span<uint8_t> ring) {
    tovi_check(ring.data() && !ring.empty());
    require_running();
    bool interrupt_running = false;
    masked(lock_, [&] {
        interrupt_running = rx_mode_ == RxMode::Interrupt;
        if(interrupt_running) return;
        rx_mode_ = RxMode::Dma;
        ring_ = ring;
        ring_position_ = 0;
        ring_unread_ = 0;
        // What already waits in the receive register is the first thing the
        // DMA moves.
        for(; !register_.empty() && ring_unread_ < ring_.size(); ring_unread_++) {
            ring_[ring_position_] = register_.front();
            register_.pop_front();
            ring_position_ = (ring_position_ + 1) % ring_.size();
        }
    });
    tovi_check(!interrupt_running);
    wake_engine();
}

void SerialPort::dma_rx_stop() {
    masked(lock_, [&] {
        if(rx_mode_ != RxMode::Dma) return;
        rx_mode_ = RxMode::Register;
        ring_ = {};
        ring_position_ = 0;
        ring_unread_ = 0;
    });
    wake_engine();
}

size_t SerialPort::dma_rx_position() {
    std::lock_guard guard(lock_);
    return ring_position_;
}

size_t SerialPort::dma_rx_available() {
    std::lock_guard guard(lock_);
    return ring_unread_;
}

void SerialPort::dma_rx_consume(size_t count) {
    bool fits;
    bool wake = false;
    {
        std::lock_guard guard(lock_);
        fits = count <= ring_unread_;
        if(fits) {
            ring_unread_ -= count;
            wake = std::exchange(engine_wants_room_, false);
        }
    }
    tovi_check(fits);
    if(wake) wake_engine();
}

void SerialPort::clear(ToviHalSerialDirection direction) {
    tovi_check(direction <= ToviHalSerialDirectionTxRx);
    masked(lock_, [&] {
        if(direction & ToviHalSerialDirectionRx) {
            register_.clear();
            ring_unread_ = 0;
        }
        if(direction & ToviHalSerialDirectionTx) dma_tx_.reset();
    });
    tx_done_.notify_all();
    wake_engine();
}

void SerialPort::suspend() {
    require_running();
    std::lock_guard guard(lock_);
    suspended_ = true;
}

void SerialPort::resume() {
    require_running();
    {
        std::lock_guard guard(lock_);
        suspended_ = false;
    }
    wake_engine();
}

uint64_t SerialPort::attach(std::unique_ptr<SerialWire> wire) {
    ensure_engine();
    uint64_t token;
    {
        std::lock_guard guard(lock_);
        token = ++last_token_;
        attachments_.push_back(Attachment{token, std::move(wire)});
        select_wire_locked();
    }
    wake_engine();
    ring(tx_wake_fd_);
    return token;
}

void SerialPort::detach(uint64_t token) {
    // Closed after the lock: closing a child process's line waits for it.
    std::vector<std::shared_ptr<SerialWire>> ended;
    {
        std::lock_guard guard(lock_);
        auto found = std::find_if(attachments_.begin(), attachments_.end(),
                                  [token](const Attachment& a) { return a.token == token; });
        if(token == 0 && !attachments_.empty()) found = attachments_.end() - 1;
        if(found == attachments_.end()) return;
        bool newest = found + 1 == attachments_.end();
        ended.push_back(std::move(found->wire));
        attachments_.erase(found);
        if(!newest) return;
        while(!attachments_.empty() && !attachments_.back().wire->alive()) {
            ended.push_back(std::move(attachments_.back().wire));
            attachments_.pop_back();
        }
        select_wire_locked();
    }
    wake_engine();
    ring(tx_wake_fd_);
}

void SerialPort::select_wire_locked() {
    if(attachments_.empty()) {
        wire_ = board_wire();
        wire_token_ = 0;
    } else {
        wire_ = attachments_.back().wire;
        wire_token_ = attachments_.back().token;
    }
}

SerialPort::Status SerialPort::status() {
    std::lock_guard guard(lock_);
    return Status{initialized_, config_.baud, wire_ ? wire_->description() : "none"};
}

// The engine: one host thread per port in use. Each round lets the bytes
// on the line land at the line's rate, takes what the peer sent next off
// the wire (only as far as the receiver has room when RTS is on, so that a
// peer that keeps writing blocks on its full socket), reports the quiet
// line, advances a DMA transmission, then sleeps until the next of these is
// due or the wire or the firmware rings.
void SerialPort::run_engine() {
    // NOTE: Linux lets a timed sleep end up to the thread's timer slack late,
    // 50 us unless set: a twentieth of a frame at the intercom's rate.
    prctl(PR_SET_TIMERSLACK, 1UL);
    EngineState state;
    for(;;) {
        land_due(state);
        // After the landing: the bytes that just landed took up room.
        EngineView line = view();
        if(line.wire_token != state.wire_token) {
            state.wire_token = line.wire_token;
            state.wire_ended = false;
        }
        // The line is quiet only if the peer has nothing more waiting either.
        take_from_wire(state, line);
        if(state.idle_pending && state.in_flight.empty() &&
           SerialClock::now() >= state.last_landed + line.time.of(1)) {
            state.idle_pending = false;
            raise_idle();
        }
        bool dma_wants_writable = false;
        std::optional<SerialClock::time_point> dma_at = pump_dma_tx(dma_wants_writable);
        wait(state, line, dma_at, dma_wants_writable);
    }
}

SerialPort::EngineView SerialPort::view() {
    std::lock_guard guard(lock_);
    size_t room = room_locked();
    engine_wants_room_ = rts_ && room == 0;
    return EngineView{wire_, wire_token_, config_.line_time(), rts_, room};
}

bool SerialPort::reads_wire(const EngineState& state, const EngineView& line) {
    return state.in_flight.empty() && line.wire && line.wire->sends() && !state.wire_ended &&
           (!line.rts || line.room > 0);
}

void SerialPort::take_from_wire(EngineState& state, const EngineView& line) {
    if(!reads_wire(state, line)) return;
    // Without RTS the peer is never held back: bytes that find no room are
    // lost at the receiver.
    size_t limit = std::min(kSlicesAhead * slice_bytes(line.time),
                            line.rts ? line.room : kSlicesAhead * kSliceBytesMax);
    std::array<uint8_t, kSlicesAhead * kSliceBytesMax> buffer;
    ssize_t got = line.wire->read_some(buffer.data(), limit);
    if(got < 0) {
        state.wire_ended = true;
        return;
    }
    SerialClock::time_point start = std::max(SerialClock::now(), state.line_free_at);
    for(size_t i = 0; i < static_cast<size_t>(got); i++) {
        state.in_flight.push_back(Incoming{start + line.time.of(i + 1), buffer[i]});
    }
    state.line_free_at = start + line.time.of(static_cast<size_t>(got));
}

void SerialPort::land_due(EngineState& state) {
    SerialClock::time_point now = SerialClock::now();
    std::vector<uint8_t> due;
    while(!state.in_flight.empty() && state.in_flight.front().lands_at <= now) {
        due.push_back(state.in_flight.front().byte);
        state.last_landed = state.in_flight.front().lands_at;
        state.in_flight.pop_front();
    }
    if(due.empty()) return;
    state.idle_pending = true;
    land(due);
}

// Cases:
// | reception | a byte lands                 | callback                       |
// | register  | in the FIFO, lost when full  | none                           |
// | interrupt | in the FIFO, lost when full  | Data per byte (or Overrun)     |
// | DMA       | at the ring position         | Data per slice, and at halves  |
void SerialPort::land(std::span<const uint8_t> bytes) {
    HostIsrScope isr(interrupt_);
    size_t next = 0;
    while(next < bytes.size()) {
        ToviHalSerialRxCallback callback;
        void* context;
        uint32_t events = 0;
        {
            std::lock_guard guard(lock_);
            // A receiver that is off loses what arrives.
            if(!receiving_locked()) return;
            callback = rx_callback_;
            context = context_;
            switch(rx_mode_) {
            case RxMode::Dma:
                // Like the DMA's half and full transfer interrupts, a report
                // at least at each half of the ring, so that a receiver that
                // keeps up never sees its bytes overwritten.
                while(next < bytes.size()) {
                    ring_[ring_position_] = bytes[next++];
                    ring_position_ = (ring_position_ + 1) % ring_.size();
                    ring_unread_ = std::min(ring_unread_ + 1, ring_.size());
                    if(ring_position_ == 0 || ring_position_ == ring_.size() / 2) break;
                }
                events = ToviHalSerialRxEventData;
                break;
            case RxMode::Interrupt:
                if(register_.size() < kRegisterSize) {
                    register_.push_back(bytes[next]);
                    events = ToviHalSerialRxEventData;
                } else if(report_errors_) {
                    events = ToviHalSerialRxEventOverrunError;
                }
                next++;
                break;
            case RxMode::Register:
                for(; next < bytes.size(); next++) {
                    if(register_.size() < kRegisterSize) register_.push_back(bytes[next]);
                }
                break;
            }
        }
        if(events && callback) {
            callback(&handle_, static_cast<ToviHalSerialRxEvent>(events), context);
        }
    }
}

void SerialPort::raise_idle() {
    HostIsrScope isr(interrupt_);
    ToviHalSerialRxCallback callback = nullptr;
    void* context = nullptr;
    {
        std::lock_guard guard(lock_);
        if(receiving_locked() && rx_mode_ != RxMode::Register) {
            callback = rx_callback_;
            context = context_;
        }
    }
    if(callback) callback(&handle_, ToviHalSerialRxEventIdle, context);
}

// One slice at a time: a slice reaches the wire once it has crossed the
// line; the last one ends the transfer with Complete.
std::optional<SerialClock::time_point> SerialPort::pump_dma_tx(bool& wants_writable) {
    for(;;) {
        std::shared_ptr<SerialWire> wire;
        std::array<uint8_t, kSliceBytesMax> slice;
        size_t count;
        uint64_t serial;
        bool cts;
        bool last;
        SerialClock::time_point end;
        {
            std::lock_guard guard(lock_);
            if(!dma_tx_ || !initialized_ || suspended_) return std::nullopt;
            DmaTx& job = *dma_tx_;
            SerialClock::time_point now = SerialClock::now();
            if(job.sent == job.data.size()) break;
            if(job.held) {
                // Time held back by the peer is no line time.
                job.line_at = std::max(job.line_at, now);
                job.held = false;
            }
            SerialLineTime time = config_.line_time();
            count = std::min(job.data.size() - job.sent, slice_bytes(time));
            end = job.line_at + time.of(count);
            if(now < end) return end;
            std::copy_n(job.data.begin() + static_cast<ptrdiff_t>(job.sent), count, slice.begin());
            wire = wire_;
            cts = cts_;
            serial = job.serial;
            last = job.sent + count == job.data.size();
        }
        // The last slice, when the peer takes it whole now, goes to the peer
        // after the transfer has completed and the thread that the interrupt
        // woke has had the processor: handing bytes over wakes the peer's
        // program, which on a busy host would otherwise run between the
        // interrupt and the firmware's answer to it. A real receiver has the
        // bytes at that moment all the same.
        bool after_completion = last && (!wire || !cts || wire->takes_whole(count));
        size_t taken = count;
        bool gone = false;
        if(wire && !after_completion) {
            ssize_t written = wire->write_some(slice.data(), count);
            gone = written < 0;
            if(cts) taken = written > 0 ? static_cast<size_t>(written) : 0;
        }
        {
            std::lock_guard guard(lock_);
            if(!dma_tx_ || dma_tx_->serial != serial) continue;
            dma_tx_->sent += taken;
            dma_tx_->line_at = end;
            tx_line_free_at_ = std::max(tx_line_free_at_, end);
            if(taken < count) {
                // A peer that is gone holds it until the line is attached anew.
                dma_tx_->held = true;
                wants_writable = !gone;
                return std::nullopt;
            }
        }
        if(after_completion) {
            complete_dma_tx();
            sched_yield();
            if(wire) (void)wire->write_some(slice.data(), count);
            return std::nullopt;
        }
    }
    complete_dma_tx();
    return std::nullopt;
}

void SerialPort::complete_dma_tx() {
    HostIsrScope isr(interrupt_);
    ToviHalSerialTxCallback callback = nullptr;
    void* context = nullptr;
    {
        std::lock_guard guard(lock_);
        if(!dma_tx_ || dma_tx_->sent != dma_tx_->data.size()) return;
        dma_tx_.reset();
        callback = tx_callback_;
        context = context_;
    }
    tx_done_.notify_all();
    if(callback) callback(&handle_, ToviHalSerialTxEventComplete, context);
}

void SerialPort::wait(EngineState& state,
                      const EngineView& line,
                      std::optional<SerialClock::time_point> dma_at,
                      bool dma_wants_writable) {
    std::optional<SerialClock::time_point> until = dma_at;
    auto sooner = [&until](SerialClock::time_point at) {
        if(!until || at < *until) until = at;
    };
    if(!state.in_flight.empty()) {
        // A slice at a time, the last of its bytes on time.
        size_t slice = std::min(state.in_flight.size(), slice_bytes(line.time));
        sooner(state.in_flight[slice - 1].lands_at);
    } else if(state.idle_pending) {
        sooner(state.last_landed + line.time.of(1));
    }

    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
    nfds_t count = 1;
    short wire_events = 0;
    if(reads_wire(state, line)) wire_events |= POLLIN;
    if(dma_wants_writable && line.wire) wire_events |= POLLOUT;
    if(wire_events) fds[count++] = pollfd{line.wire->fd(), wire_events, 0};
    std::optional<SerialClock::time_point> ask;
    if(until) ask = state.lead.ask(*until, SerialClock::now());
    if(!poll_until(fds, count, ask) && ask) state.lead.learn(*ask, SerialClock::now());
    if(fds[0].revents) drain(wake_fd_);
}

SerialPort& serial_port(ToviHalSerialId id) {
    static auto* ports = [] {
        auto* table = new std::array<std::unique_ptr<SerialPort>, ToviHalSerialIdMax>;
        for(size_t id = 0; id < ToviHalSerialIdMax; id++) {
            (*table)[id] = std::make_unique<SerialPort>(static_cast<ToviHalSerialId>(id));
        }
        return table;
    }();
    return *(*ports)[id];
}

}  // namespace host
