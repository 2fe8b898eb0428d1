// The source model: one host thread that runs the source's side of the
// cable from its inbox (what the board sent) and two deadlines (the
// acknowledgement of the message in flight, and the phase's own timer).
//
// Lock order: the model's lock before the board's controller (host_ucpd.h
// posts without calling back). The shared USB supply is set outside the
// model's lock, since its listener is the charger model.

#include "usb_source.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "host_clock.h"
#include "host_ucpd.h"
#include "usb_supply.h"

namespace sim {
namespace {

using Clock = host::RealClock;
using namespace std::chrono_literals;

// Protocol times of a source (kernel milliseconds, so they follow the
// simulator's clock).
constexpr uint32_t kSendCapsMs = 150;       // between capabilities while unanswered
// Used with kResponseFloor, so the wait for a request is at least 200 ms of real time.
constexpr uint32_t kSenderResponseMs = 30;  // for the request after capabilities
constexpr uint32_t kSrcTransitionMs = 30;   // Accept to PS_RDY
constexpr uint32_t kSrcRecoverMs = 700;     // VBUS off after a hard reset
constexpr uint32_t kPpsTimeoutMs = 15000;   // a programmable contract not renewed
// Counted in on_send_failed with >=, so the 50th capabilities message that fails disables the
// source.
constexpr uint32_t kCapsCountMax = 50;      // capabilities before giving up on the sink
constexpr uint32_t kRetryCount = 2;         // retransmissions without GoodCRC
// source_hard_reset compares against this plus one: three hard resets are sent, and the fourth
// attempt disables the source instead.
constexpr uint32_t kHardResetCountMax = 2;  // hard resets before giving up
// NOTE: host threads answer within milliseconds, not the protocol's
// microseconds: waits for the sink have real-time floors.
constexpr auto kGoodCrcWait = 100ms;
constexpr auto kResponseFloor = 200ms;

// phase_name indexes its table by these values, so the two must stay in the same order.
enum class Phase {
    Unplugged,
    Passive,       // no Power Delivery
    Startup,       // VBUS on, capabilities due
    Capabilities,  // capabilities in flight
    WaitRequest,
    Transition,  // accepted: the supply moves, then PS_RDY
    Ready,
    HardReset,  // VBUS off, recovering
    Disabled,   // gave up on Power Delivery: default power only
};

const char* phase_name(Phase phase) {
    constexpr std::array kNames{"unplugged",    "passive",      "startup",
                                "capabilities", "wait-request", "transition",
                                "ready",        "hard-reset",   "disabled"};
    return kNames[static_cast<size_t>(phase)];
}

struct KindInfo {
    UsbSourceKind kind;
    const char* name;
    ToviHalUcpdCcLevel level;
    bool pd;
};

// info() indexes this table by the enum's value, so the entries must follow UsbSourceKind's order.
constexpr std::array kKinds{
    KindInfo{UsbSourceKind::None, "none", ToviHalUcpdCcLevelNone, false},
    KindInfo{UsbSourceKind::Usb, "usb", ToviHalUcpdCcLevelUsbDefault, false},
    KindInfo{UsbSourceKind::TypeC1500, "typec-1.5", ToviHalUcpdCcLevel1500ma, false},
    KindInfo{UsbSourceKind::TypeC3000, "typec-3", ToviHalUcpdCcLevel3000ma, false},
    // A Power Delivery 3.0 source shows 3 A (SinkTxOK) while idle.
    KindInfo{UsbSourceKind::Pd, "pd", ToviHalUcpdCcLevel3000ma, true},
    KindInfo{UsbSourceKind::PdPps, "pd-pps", ToviHalUcpdCcLevel3000ma, true},
    KindInfo{UsbSourceKind::PdMute, "pd-mute", ToviHalUcpdCcLevel3000ma, true},
};

const KindInfo& info(UsbSourceKind kind) {
    return kKinds[static_cast<size_t>(kind)];
}

// Any other level, None and default USB included, counts as 500 mA.
uint32_t typec_current(ToviHalUcpdCcLevel level) {
    switch(level) {
    case ToviHalUcpdCcLevel1500ma:
        return 1500;
    case ToviHalUcpdCcLevel3000ma:
        return 3000;
    default:
        return 500;
    }
}

// Used whenever a plug brings no offers of its own: 5 V 3 A and 9 V 2 A fixed, plus 3.3 to 11 V at
// 3 A for PdPps.
std::vector<pd::Offer> default_offers(UsbSourceKind kind) {
    std::vector<pd::Offer> offers{pd::fixed_offer(5000, 3000), pd::fixed_offer(9000, 2000)};
    if(kind == UsbSourceKind::PdPps) offers.push_back(pd::programmable_offer(3300, 11000, 3000));
    return offers;
}

// Takes the later of the kernel-clock deadline and the real-time floor; for example, 30 kernel ms
// with a 200 ms floor gives a deadline no sooner than 200 ms from now.
Clock::time_point after_kernel_ms(uint32_t ms, Clock::duration floor = Clock::duration::zero()) {
    return std::max(host::clock_deadline_after(ms), Clock::now() + floor);
}

// Either a hard reset from the sink or the raw bytes of an SOP message; empty bytes without a
// reset are only a wake-up.
struct Inbound {
    bool hard_reset = false;
    std::vector<uint8_t> bytes;
};

// The one message waiting for its GoodCRC: tries counts transmissions so far, and deadline is when
// the next retry or the failure is due.
struct InFlight {
    pd::Message message;
    uint32_t tries = 1;
    Clock::time_point deadline;
};

class Model {
public:
    // Member initializers, far_end_ included, run before this body, so the thread only starts on a
    // fully built object.
    Model() {
        std::thread([this] { run(); }).detach();
    }

    void plug(const UsbSourcePlug& plug);
    UsbSourceState state();
    bool wait_for(const std::function<bool(const UsbSourceState&)>& condition,
                  std::chrono::milliseconds timeout);
    bool ask_sink_capabilities();

    // Handling happens later on the model's thread; this only queues the message under the lock
    // and wakes that thread.
    void receive(Inbound inbound) {
        std::lock_guard guard(lock_);
        inbox_.push_back(std::move(inbound));
        wake_.notify_one();
    }

private:
    class FarEnd : public host::UcpdFarEnd {
    public:
        explicit FarEnd(Model* model) : model_(model) {}
        void on_message(ToviHalUcpdOrderedSet ordered_set,
                        std::span<const uint8_t> bytes) override {
            // Only SOP messages reach the model; other ordered sets are dropped here.
            if(ordered_set == ToviHalUcpdOrderedSetSop)
                model_->receive({false, {bytes.begin(), bytes.end()}});
        }
        void on_hard_reset() override { model_->receive({true, {}}); }

    private:
        Model* model_;
    };

    void run();
    // Called with lock_ held; the flag is part of run's wait predicate, so a notify that comes
    // before the wait is not lost.
    void poke() {
        poked_ = true;
        wake_.notify_one();
    }
    void handle(const Inbound& inbound);
    void handle_message(const pd::Message& message);
    void handle_request(uint32_t object);
    void on_timer();
    void on_sent(const pd::Message& message);
    void on_send_failed(const pd::Message& message);
    void send(uint8_t type, std::vector<uint32_t> objects = {});
    void start_transmission(pd::Message message);
    void acknowledge(const pd::Header& header);
    void send_capabilities();
    void source_hard_reset();
    void begin_hard_reset();
    void supply(bool present, uint32_t voltage_mv, uint32_t current_ma);
    void default_supply() { supply(true, 5000, typec_current(info(kind_).level)); }
    UsbSourceState state_locked() const;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable changed_;
    std::deque<Inbound> inbox_;
    // The far end holds a raw pointer back to this model.
    std::shared_ptr<FarEnd> far_end_ = std::make_shared<FarEnd>(this);

    UsbSourceKind kind_ = UsbSourceKind::None;
    ToviHalUcpdCcLine line_ = ToviHalUcpdCcLineNone;
    uint8_t revision_ = pd::Revision30;
    std::vector<pd::Offer> offers_;
    Phase phase_ = Phase::Unplugged;
    std::optional<Clock::time_point> timer_;
    std::optional<InFlight> in_flight_;
    // Messages that wait for the one in flight, sent in order, each after the previous one's
    // GoodCRC.
    std::deque<pd::Message> outbox_;
    // The id of the next message, counted modulo 8.
    uint8_t tx_id_ = 0;
    // The id of the last message taken from the sink, used to drop retries; it is empty after a
    // plug or a hard reset, so the next message always counts.
    std::optional<uint8_t> rx_last_id_;
    uint32_t caps_count_ = 0;
    uint32_t hard_reset_count_ = 0;
    std::optional<pd::Grant> pending_;  // accepted, not yet in force
    std::optional<pd::Grant> contract_;
    UsbSupply supply_;
    bool supply_changed_ = false;
    bool poked_ = false;  // something changed from outside the model's thread
    // plugs_ counts calls to plug(); plugs_applied_ is the count run() has published, which plug()
    // waits for.
    uint64_t plugs_ = 0;
    uint64_t plugs_applied_ = 0;
    UsbSourceState counters_;  // the counts and the sink's objects
};

void Model::supply(bool present, uint32_t voltage_mv, uint32_t current_ma) {
    // Without power both voltage and current read 0, whatever was passed.
    UsbSupply next{present, present ? voltage_mv : 0, present ? current_ma : 0};
    // Only a real change is flagged; run() publishes it after dropping the lock.
    if(next == supply_) return;
    supply_ = next;
    supply_changed_ = true;
}

void Model::plug(const UsbSourcePlug& plug) {
    {
        std::lock_guard guard(lock_);
        // The controller's link to a previous source is removed before the new one is attached.
        if(kind_ != UsbSourceKind::None) host::ucpd_detach();
        kind_ = plug.kind;
        line_ = plug.kind == UsbSourceKind::None ? ToviHalUcpdCcLineNone : plug.line;
        revision_ = plug.revision;
        offers_ = plug.offers.empty() ? default_offers(plug.kind) : plug.offers;
        timer_.reset();
        in_flight_.reset();
        outbox_.clear();
        inbox_.clear();
        tx_id_ = 0;
        rx_last_id_.reset();
        caps_count_ = 0;
        hard_reset_count_ = 0;
        pending_.reset();
        contract_.reset();
        counters_ = UsbSourceState{};
        if(kind_ == UsbSourceKind::None) {
            phase_ = Phase::Unplugged;
            supply(false, 0, 0);
        } else {
            ToviHalUcpdCcLevel level = info(kind_).level;
            host::ucpd_attach(far_end_, line_);
            // Only the chosen CC line shows the kind's level; the other line shows none.
            host::ucpd_set_cc_levels(line_ == ToviHalUcpdCcLine1 ? level : ToviHalUcpdCcLevelNone,
                                     line_ == ToviHalUcpdCcLine2 ? level : ToviHalUcpdCcLevelNone);
            // The board always shows Rd (its dead-battery pull-downs before
            // the controller is set up), so VBUS comes on at once.
            default_supply();
            // A Power Delivery kind sends its first capabilities after kSendCapsMs; the other
            // kinds stay passive with Type-C current.
            if(info(kind_).pd) {
                phase_ = Phase::Startup;
                timer_ = after_kernel_ms(kSendCapsMs);
            } else {
                phase_ = Phase::Passive;
            }
        }
        plugs_++;
        poke();
    }
    // Done once the model's thread has put the new supply in place.
    std::unique_lock lock(lock_);
    uint64_t mine = plugs_;
    // Example: if this plug makes plugs_ 3, run() reads 3 before publishing the supply and only
    // then sets plugs_applied_ to 3 and notifies, which ends this wait.
    changed_.wait(lock, [&] { return plugs_applied_ >= mine; });
}

void Model::run() {
    std::unique_lock lock(lock_);
    for(;;) {
        // The thread wakes at the earlier of the phase timer and the GoodCRC deadline, or sooner
        // on a message or a poke.
        std::optional<Clock::time_point> next = timer_;
        if(in_flight_ && (!next || in_flight_->deadline < *next)) next = in_flight_->deadline;
        auto woken = [this] { return !inbox_.empty() || poked_; };
        if(next) {
            wake_.wait_until(lock, *next, woken);
        } else {
            wake_.wait(lock, woken);
        }
        poked_ = false;
        // The inbox is drained before the deadlines are checked, so a GoodCRC that came in time
        // cancels the retry.
        while(!inbox_.empty()) {
            Inbound inbound = std::move(inbox_.front());
            inbox_.pop_front();
            handle(inbound);
        }
        Clock::time_point now = Clock::now();
        if(in_flight_ && in_flight_->deadline <= now) {
            // With kRetryCount 2 a message goes out at most three times, 100 ms apart, before it
            // counts as failed.
            if(in_flight_->tries <= kRetryCount) {
                in_flight_->tries++;
                in_flight_->deadline = now + kGoodCrcWait;
                counters_.messages_sent++;
                if(in_flight_->message.header.type == pd::SourceCapabilities) counters_.caps_sent++;
                host::ucpd_send(ToviHalUcpdOrderedSetSop, pd::encode(in_flight_->message));
            } else {
                pd::Message failed = std::move(in_flight_->message);
                in_flight_.reset();
                // A failed message also drops everything queued behind it.
                outbox_.clear();
                // The id is spent even when the message was not acknowledged.
                tx_id_ = (tx_id_ + 1) % 8;
                on_send_failed(failed);
            }
        }
        if(timer_ && *timer_ <= now) {
            timer_.reset();
            on_timer();
        }
        // Read before the lock is dropped: a plug made during usb_supply_set is only counted as
        // applied on a later pass, after its own supply goes out.
        uint64_t plugs = plugs_;
        if(supply_changed_) {
            // Cleared before unlocking, so a change made while the lock is dropped sets the flag
            // again for the next pass.
            supply_changed_ = false;
            UsbSupply next_supply = supply_;
            lock.unlock();
            usb_supply_set(next_supply);
            lock.lock();
        }
        plugs_applied_ = std::max(plugs_applied_, plugs);
        // Every pass notifies, so wait_for and plug recheck their conditions after each change.
        changed_.notify_all();
    }
}

void Model::handle(const Inbound& inbound) {
    // Sources without Power Delivery ignore everything, hard resets included.
    if(kind_ == UsbSourceKind::None || !info(kind_).pd) return;
    if(inbound.hard_reset) {
        counters_.hard_resets_received++;
        begin_hard_reset();
        return;
    }
    if(inbound.bytes.empty()) return;  // a wake-up
    std::optional<pd::Message> message = pd::decode(inbound.bytes);
    // Bytes that do not decode are dropped without being counted.
    if(!message) return;
    counters_.messages_received++;
    handle_message(*message);
}

void Model::handle_message(const pd::Message& message) {
    const pd::Header& header = message.header;
    if(header.type == pd::GoodCrc && message.objects.empty()) {
        // A GoodCRC with another id, or with nothing in flight, is ignored.
        if(!in_flight_ || in_flight_->message.header.message_id != header.message_id) return;
        pd::Message sent = std::move(in_flight_->message);
        in_flight_.reset();
        tx_id_ = (tx_id_ + 1) % 8;
        on_sent(sent);
        // Queued messages go out one at a time, each after the previous one is acknowledged.
        if(!in_flight_ && !outbox_.empty()) {
            pd::Message next = std::move(outbox_.front());
            outbox_.pop_front();
            start_transmission(std::move(next));
        }
        return;
    }
    // A muted source never acknowledges nor answers; nor does one that is
    // recovering or gave up.
    if(kind_ == UsbSourceKind::PdMute || phase_ == Phase::HardReset || phase_ == Phase::Disabled) {
        return;
    }
    // The GoodCRC is sent before the duplicate check, so a retry still gets one when the first
    // GoodCRC was lost.
    acknowledge(header);
    if(rx_last_id_ == header.message_id) return;  // a retry of what we took
    rx_last_id_ = header.message_id;
    if(!message.objects.empty()) {
        // A Request is only handled with exactly one object; other data messages are acknowledged
        // and otherwise ignored.
        if(header.type == pd::Request && message.objects.size() == 1) {
            handle_request(message.objects[0]);
        } else if(header.type == pd::SinkCapabilities) {
            counters_.sink_pdos = message.objects;
        }
        return;
    }
    switch(header.type) {
    case pd::NotSupported:
    // A Reject from the sink is counted with Not_Supported.
    case pd::Reject:
        counters_.not_supported_received++;
        break;
    case pd::GetSourceCap:
        send_capabilities();
        break;
    default:
        break;
    }
}

// Cases:
// | phase               | request            | answer                       |
// | wait-request, ready | grantable          | Accept, supply moves, PS_RDY |
// | wait-request, ready | not grantable      | Reject, contract stays       |
// | other               | any                | ignored                      |
void Model::handle_request(uint32_t object) {
    if(phase_ != Phase::WaitRequest && phase_ != Phase::Ready) return;
    counters_.requests++;
    std::optional<pd::Grant> grant = pd::evaluate_request(offers_, object);
    if(!grant) {
        counters_.rejects++;
        send(pd::Reject);
        return;
    }
    counters_.accepts++;
    // A renewal is a programmable grant that repeats the contract's position and voltage.
    if(contract_ && contract_->programmable && grant->position == contract_->position &&
       grant->voltage_mv == contract_->voltage_mv) {
        counters_.contract_renewals++;
    }
    pending_ = grant;
    // Clearing the timer stops both the wait for a request and the programmable contract's
    // timeout; on_sent arms the transition timer once Accept is acknowledged.
    timer_.reset();
    send(pd::Accept);
}

void Model::on_timer() {
    switch(phase_) {
    case Phase::Startup:
        send_capabilities();
        break;
    case Phase::WaitRequest:
        // No request came in time after capabilities.
        source_hard_reset();
        break;
    case Phase::Transition:
        // The accepted grant comes into force only now, when the supply moves.
        contract_ = pending_;
        pending_.reset();
        supply(true, contract_->voltage_mv, contract_->current_ma);
        send(pd::PsRdy);
        break;
    case Phase::Ready:
        // A programmable contract ends when the sink stops renewing it.
        source_hard_reset();
        break;
    case Phase::HardReset:
        // After kSrcRecoverMs VBUS returns at the Type-C level and capabilities start over with a
        // fresh count.
        default_supply();
        phase_ = Phase::Startup;
        caps_count_ = 0;
        timer_ = after_kernel_ms(kSendCapsMs);
        break;
    default:
        break;
    }
}

void Model::on_sent(const pd::Message& message) {
    switch(message.header.type) {
    case pd::SourceCapabilities:
        if(message.objects.empty()) break;
        phase_ = Phase::WaitRequest;
        timer_ = after_kernel_ms(kSenderResponseMs, kResponseFloor);
        break;
    case pd::Accept:
        // Accept only starts a transition when a grant is waiting.
        if(message.objects.empty() && pending_) {
            phase_ = Phase::Transition;
            timer_ = after_kernel_ms(kSrcTransitionMs);
        }
        break;
    case pd::PsRdy:
        phase_ = Phase::Ready;
        // A completed contract clears the hard reset count.
        hard_reset_count_ = 0;
        // Only a programmable contract gets a timer in Ready; a fixed one stays until something
        // else ends it.
        if(contract_ && contract_->programmable) timer_ = after_kernel_ms(kPpsTimeoutMs);
        break;
    case pd::Reject:
        // After a Reject the phase moves to Ready without changing the contract.
        if(phase_ == Phase::WaitRequest) phase_ = Phase::Ready;
        break;
    default:
        break;
    }
}

void Model::on_send_failed(const pd::Message& message) {
    // Example: 49 failed capabilities messages go back to Startup; the 50th disables the source.
    if(message.header.type == pd::SourceCapabilities && !message.objects.empty()) {
        // No sink that speaks Power Delivery, yet: offer again, for a while.
        if(++caps_count_ >= kCapsCountMax) {
            phase_ = Phase::Disabled;
            return;
        }
        phase_ = Phase::Startup;
        timer_ = after_kernel_ms(kSendCapsMs);
        return;
    }
    // Any other message that goes unacknowledged causes a hard reset.
    source_hard_reset();
}

void Model::send(uint8_t type, std::vector<uint32_t> objects) {
    pd::Message message;
    message.header.type = type;
    message.header.revision = revision_;
    message.header.power_role_source = true;
    message.header.data_role_dfp = true;
    message.header.object_count = static_cast<uint8_t>(objects.size());
    message.objects = std::move(objects);
    // The message id is set at transmission, so a queued message takes the id current when it goes
    // out.
    if(in_flight_) {
        outbox_.push_back(std::move(message));
    } else {
        start_transmission(std::move(message));
    }
}

void Model::start_transmission(pd::Message message) {
    message.header.message_id = tx_id_;
    counters_.messages_sent++;
    if(message.header.type == pd::SourceCapabilities && !message.objects.empty()) {
        counters_.caps_sent++;
    }
    host::ucpd_send(ToviHalUcpdOrderedSetSop, pd::encode(message));
    // The first transmission counts as try 1; run() handles the retries after kGoodCrcWait.
    in_flight_ = InFlight{std::move(message), 1, Clock::now() + kGoodCrcWait};
}

// GoodCRC echoes the received id; it is neither tracked nor retried and is not counted in
// messages_sent.
void Model::acknowledge(const pd::Header& header) {
    pd::Message good_crc;
    good_crc.header.type = pd::GoodCrc;
    good_crc.header.revision = revision_;
    good_crc.header.power_role_source = true;
    good_crc.header.data_role_dfp = true;
    good_crc.header.message_id = header.message_id;
    host::ucpd_send(ToviHalUcpdOrderedSetSop, pd::encode(good_crc));
}

void Model::send_capabilities() {
    std::vector<uint32_t> objects;
    for(size_t i = 0; i < offers_.size(); i++)
        objects.push_back(pd::offer_pdo(offers_[i], i == 0));
    // The phase changes before sending, even when the message waits in the outbox.
    phase_ = Phase::Capabilities;
    send(pd::SourceCapabilities, std::move(objects));
}

void Model::source_hard_reset() {
    // Example: counts 0, 1 and 2 each send a hard reset; at 3 the source stops and keeps default
    // power.
    if(hard_reset_count_ >= kHardResetCountMax + 1) {
        // The sink never completes: default power only, until re-plugged.
        in_flight_.reset();
        outbox_.clear();
        contract_.reset();
        timer_.reset();
        phase_ = Phase::Disabled;
        default_supply();
        return;
    }
    hard_reset_count_++;
    counters_.hard_resets_sent++;
    host::ucpd_send_hard_reset();
    begin_hard_reset();
}

// Shared by hard resets sent and received: VBUS goes off, ids restart and any contract or grant is
// dropped.
void Model::begin_hard_reset() {
    in_flight_.reset();
    outbox_.clear();
    pending_.reset();
    contract_.reset();
    tx_id_ = 0;
    rx_last_id_.reset();
    phase_ = Phase::HardReset;
    supply(false, 0, 0);
    timer_ = after_kernel_ms(kSrcRecoverMs);
}

UsbSourceState Model::state_locked() const {
    // The counters and the sink's objects are copied first; the fields set below overwrite the
    // live values.
    UsbSourceState state = counters_;
    state.kind = kind_;
    state.line = line_;
    state.phase = phase_name(phase_);
    state.vbus = supply_.present;
    state.voltage_mv = supply_.voltage_mv;
    state.current_ma = supply_.current_ma;
    state.contract_position = contract_ ? contract_->position : 0;
    state.contract_programmable = contract_ && contract_->programmable;
    return state;
}

UsbSourceState Model::state() {
    std::lock_guard guard(lock_);
    return state_locked();
}

bool Model::wait_for(const std::function<bool(const UsbSourceState&)>& condition,
                     std::chrono::milliseconds timeout) {
    std::unique_lock lock(lock_);
    // The condition is checked at once and after each notification from run(); at the timeout its
    // last result is returned.
    return changed_.wait_for(lock, timeout, [&] { return condition(state_locked()); });
}

bool Model::ask_sink_capabilities() {
    std::lock_guard guard(lock_);
    if(!info(kind_).pd || phase_ != Phase::Ready || !contract_) return false;
    send(pd::GetSinkCap);
    // send may have started a new transmission; the poke makes run() recompute its wake-up for the
    // new GoodCRC deadline.
    poke();
    return true;
}

// Never destroyed: its thread runs until the process ends.
Model& model() {
    static Model* instance = new Model;
    return *instance;
}

}  // namespace

const char* usb_source_kind_name(UsbSourceKind kind) {
    return info(kind).name;
}

// A linear search over the table's names; an unknown name gives no kind.
std::optional<UsbSourceKind> usb_source_kind_from_name(const std::string& name) {
    for(const KindInfo& kind : kKinds) {
        if(name == kind.name) return kind.kind;
    }
    return std::nullopt;
}

void usb_source_start() {
    (void)model();
}

void usb_source_plug(const UsbSourcePlug& plug) {
    model().plug(plug);
}

UsbSourceState usb_source_state() {
    return model().state();
}

bool usb_source_wait_for(const std::function<bool(const UsbSourceState&)>& condition,
                         std::chrono::milliseconds timeout) {
    return model().wait_for(condition, timeout);
}

bool usb_source_ask_sink_capabilities() {
    return model().ask_sink_capabilities();
}

}  // namespace sim
