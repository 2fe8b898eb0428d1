// The Power Delivery sink's events, handled one at a time in the owner's
// event loop: attach and detach, the source's messages, requests,
// keep-alive of programmable contracts, hard resets and the fall-back.

#include "power_usb_pd.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "power.h"
#include "power_usb_pd_i.h"
#include "power_usb_pd_protocol.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"

namespace {

// The tag marks this module's log lines.
constexpr const char* kTag = "UsbPD";
// The queue holds up to 16 events of 40 bytes each. Timer ticks and the data-message path never
// wait on it.
constexpr uint32_t kQueueLength = 16;
// The period of the timer that queues PdEventIdCCPoll, which re-enables Type-C detection.
constexpr uint32_t kCcPollMs = 500;
// A programmable contract is renewed by resending its request 10 s after the last one was sent.
constexpr uint32_t kPpsKeepAliveMs = 10000;
constexpr uint32_t kDefaultVoltageMv = 5000;
// The third hard reset in a row, with no PS_RDY between them, drops Power Delivery and falls back
// to the passive current.
constexpr uint8_t kHardResetsBeforeFallback = 2;

static_assert(sizeof(PdMessage) == 40, "a queued event is 40 bytes");

using usb_pd::Header;

// Holds cap_mutex for its scope.
class CapsLock {
public:
    // Every access to caps goes through this lock, because power_usb_pd_get_capabilities copies
    // caps from other threads. A failed acquire or release stops the system through tovi_check.
    explicit CapsLock(PowerUsbPd* pd) : pd_(pd) {
        tovi_check(tovi_mutex_acquire(pd_->cap_mutex, ToviWaitForever) == ToviStatusOk);
    }
    ~CapsLock() { tovi_check(tovi_mutex_release(pd_->cap_mutex) == ToviStatusOk); }
    CapsLock(const CapsLock&) = delete;
    CapsLock& operator=(const CapsLock&) = delete;

private:
    PowerUsbPd* pd_;
};

// Levels other than 1.5 A and 3 A, including no connection, count as the 500 mA default.
uint32_t passive_current(PdCClineLevel level) {
    switch(level) {
    case PdCClineLevel1500ma:
        return 1500;
    case PdCClineLevel3000ma:
        return 3000;
    default:
        return 500;
    }
}

// This forwards the new contract to the power service. Per power.h, that call only queues and does
// not wait, so this thread is not held up.
void report(uint32_t voltage_mv, uint32_t current_ma) {
    auto* power = static_cast<Power*>(tovi_record_open(RECORD_POWER));
    power_on_usb_pd_update(power, voltage_mv, current_ma);
    tovi_record_close(RECORD_POWER);
}

// The queue's status is discarded. With a zero timeout a full queue simply loses the event.
void queue_event(PowerUsbPd* pd, const PdMessage& message, ToviWait timeout) {
    (void)tovi_message_queue_put(pd->message_queue, &message, timeout);
}

// A current of 0 means "the largest current of the chosen offer", as request resolves it.
void set_default_request(PowerUsbPd* pd) {
    pd->req_voltage = kDefaultVoltageMv;
    pd->req_current = 0;
}

// Offers cleared, the passive current of the line reported.
void reset_offers_and_report(PowerUsbPd* pd) {
    // Without a line the reported current is 500 mA. Either way the voltage reported is 5 V.
    uint32_t passive = pd->cc_line ? passive_current(pd->cc_line_level) : 500;
    {
        CapsLock lock(pd);
        pd->caps.cc_line = pd->cc_line;
        pd->caps.passive_mode_current = passive;
        pd->caps.cap_number = 0;
        pd->caps.cap_id_current = 0;
    }
    report(kDefaultVoltageMv, passive);
}

void apply_line_change(PowerUsbPd* pd) {
    if(pd->cc_line) {
        usb_pd::link_attach(pd);
    } else {
        usb_pd::link_detach(pd);
    }
    reset_offers_and_report(pd);
}

// Exactly one line showing a source is an attach; none or both is not.
void line_from_levels(PdCClineLevel cc1, PdCClineLevel cc2, uint8_t& line, PdCClineLevel& level) {
    if(cc1 != PdCClineLevelNC && cc2 == PdCClineLevelNC) {
        line = 1;
        level = cc1;
    } else if(cc1 == PdCClineLevelNC && cc2 != PdCClineLevelNC) {
        line = 2;
        level = cc2;
    } else {
        line = 0;
        level = PdCClineLevelNC;
    }
}

void send_not_supported(PowerUsbPd* pd) {
    // A revision 3.0 source gets Not_Supported. Other revisions get Reject.
    bool revision_3 = pd->src_rev_id.load() == PdRevision30;
    usb_pd::send_control(pd, revision_3 ? PdMsgNotSupported : PdMsgReject);
}

// Sends the request last chosen: a fixed one ends any keep-alive, a
// programmable one (re)starts it.
void send_request(PowerUsbPd* pd, bool is_fixed) {
    uint32_t object;
    if(is_fixed) {
        // The keep-alive timer is stopped before a fixed request is sent, so no later renewal of a
        // previous programmable contract goes out.
        tovi_check(tovi_timer_stop(pd->pps_keep_alive_timer) == ToviStatusOk);
        pd->pps_keep_alive = false;
        object = usb_pd::request_fixed(pd->req_cap_id, pd->req_current);
    } else {
        object = usb_pd::request_programmable(pd->req_cap_id, pd->req_voltage, pd->req_current);
    }
    usb_pd::send_data(pd, PdMsgRequest, &object, 1);
    if(!is_fixed) {
        // The timer is restarted after each programmable send, so the 10 s count starts from the
        // latest request.
        tovi_check(tovi_timer_start(pd->pps_keep_alive_timer, kPpsKeepAliveMs) == ToviStatusOk);
    }
}

// The last offer that fits: fixed ones of exactly that voltage first, then
// programmable ones that span it.
const PowerUsbPdCap* choose_offer(const PowerUsbPdCapability& caps,
                                  uint32_t voltage_mv,
                                  uint32_t current_ma) {
    // Later offers overwrite earlier matches, so the last fitting one wins. Example with offers 5
    // V/3 A, 9 V/2 A and programmable 3.3–11 V/3 A: 9000 mV picks the fixed 9 V offer and 7000 mV
    // picks the programmable one. A current of 0 fits any offer.
    const PowerUsbPdCap* chosen = nullptr;
    for(uint8_t i = 0; i < caps.cap_number; i++) {
        const PowerUsbPdCap& cap = caps.cap[i];
        if(cap.is_fixed && cap.voltage_min == voltage_mv && cap.current_max >= current_ma) {
            chosen = &cap;
        }
    }
    if(chosen) return chosen;
    for(uint8_t i = 0; i < caps.cap_number; i++) {
        const PowerUsbPdCap& cap = caps.cap[i];
        if(!cap.is_fixed && cap.voltage_min <= voltage_mv && voltage_mv <= cap.voltage_max &&
           cap.current_max >= current_ma) {
            chosen = &cap;
        }
    }
    return chosen;
}

void request(PowerUsbPd* pd, uint32_t voltage_mv, uint32_t current_ma) {
    bool is_fixed;
    {
        CapsLock lock(pd);
        const PowerUsbPdCap* cap = choose_offer(pd->caps, voltage_mv, current_ma);
        // With no fitting offer nothing is sent and the previous request values stay.
        if(!cap) return;
        pd->req_voltage = voltage_mv;
        pd->req_current = current_ma ? current_ma : cap->current_max;
        pd->req_cap_id = cap->pdo_id;
        is_fixed = cap->is_fixed;
        TOVI_LOG_D(kTag, is_fixed ? "Request fixed cap %u" : "Request PPS cap %u",
                   unsigned{cap->pdo_id});
    }
    // The request is sent after the lock is released.
    send_request(pd, is_fixed);
}

void parse_source_caps(PowerUsbPd* pd, const uint8_t* data, uint8_t count) {
    CapsLock lock(pd);
    // The count is reset before parsing, so offers from a previous source message are dropped even
    // when none of the new ones parse.
    pd->caps.cap_number = 0;
    for(uint8_t i = 0; i < count && pd->caps.cap_number < POWER_USB_PD_CAP_MAX; i++) {
        uint32_t pdo = usb_pd::object_read({data, sizeof(PdMessage::rx_done.data)}, i);
        PowerUsbPdCap& slot = pd->caps.cap[pd->caps.cap_number];
        // pdo_id is the object's 1-based position in the source message, counted over objects that
        // failed to parse too. Only parsed objects take a slot.
        if(usb_pd::source_pdo_parse(pdo, static_cast<uint8_t>(i + 1), slot)) {
            pd->caps.cap_number++;
        }
    }
}

void on_data_message(PowerUsbPd* pd, const Header& header, const uint8_t* data) {
    if(header.type != PdMsgSourceCaps) {
        TOVI_LOG_W(kTag, "Unsupported data msg %u", unsigned{header.type});
        send_not_supported(pd);
        return;
    }
    parse_source_caps(pd, data, header.object_count);
    uint8_t count;
    {
        CapsLock lock(pd);
        count = pd->caps.cap_number;
    }
    // Without a usable offer no request is made.
    if(count == 0) return;
    PdMessage message{};
    message.event = PdEventIdRequest;
    message.request_power.voltage_mv = kDefaultVoltageMv;
    message.request_power.current_ma = 0;
    // Our own queue, drained only by this thread: never wait on it.
    if(tovi_message_queue_put(pd->message_queue, &message, 0) != ToviStatusOk) {
        request(pd, kDefaultVoltageMv, 0);
    }
}

void on_control_message(PowerUsbPd* pd, const Header& header) {
    switch(header.type) {
    case PdMsgGoodCrc:
        // The transmit id is three bits wide and wraps from 7 to 0.
        pd->tx_msg_id = (pd->tx_msg_id + 1) % 8;
        break;
    case PdMsgAccept: {
        CapsLock lock(pd);
        // The offer asked for becomes current only once the source accepts.
        pd->caps.cap_id_current = pd->req_cap_id;
        break;
    }
    case PdMsgPsRdy:
        // The renewal of a programmable contract changes nothing.
        if(pd->pps_keep_alive) {
            pd->pps_keep_alive = false;
        } else {
            report(pd->req_voltage, pd->req_current);
        }
        // A contract ends a series of hard resets.
        pd->hrst_count = 0;
        break;
    case PdMsgGetSinkCaps: {
        // Asked for its own capabilities, the sink answers with the 5 V and 9 V objects.
        const uint32_t objects[] = {usb_pd::kSinkPdo5v, usb_pd::kSinkPdo9v};
        usb_pd::send_data(pd, PdMsgSinkCaps, objects, 2);
        break;
    }
    default:
        TOVI_LOG_W(kTag, "Unsupported control msg %u", unsigned{header.type});
        send_not_supported(pd);
        break;
    }
}

// A retry carries the id of a message already taken; GoodCRC has none.
bool is_retry(PowerUsbPd* pd, const Header& header) {
    // A GoodCRC without objects never counts as a retry and leaves the last id unchanged.
    if(header.object_count == 0 && header.type == PdMsgGoodCrc) return false;
    // A repeated id drops the message. After a hard reset the last id is cleared, so the first new
    // message always passes.
    if(pd->rx_last_msg_id == header.message_id) return true;
    pd->rx_last_msg_id = header.message_id;
    return false;
}

// Handlers by event.

void on_cc_state(PowerUsbPd* pd, const PdMessage& message) {
    uint8_t line;
    PdCClineLevel level;
    line_from_levels(message.cc_state.cc1, message.cc_state.cc2, line, level);
    // A level change on the same line is ignored. Only attach, detach or a switch of line is acted
    // on.
    if(line == pd->cc_line) return;
    pd->cc_line = line;
    pd->cc_line_level = level;
    TOVI_LOG_D(kTag, "CC change line:%u level:%u", unsigned{line}, unsigned{level});
    pd->pps_keep_alive = false;
    pd->hrst_count = 0;
    set_default_request(pd);
    apply_line_change(pd);
    // Receiving is enabled only after an attach.
    if(pd->cc_line) usb_pd::link_rx_enable();
}

void on_rx_done(PowerUsbPd* pd, const PdMessage& message) {
    if(!pd->cc_line) return;
    // Only messages with the SOP ordered set are handled.
    if(message.rx_done.ord_set_type != PdOrdSetSOP0) {
        TOVI_LOG_W(kTag, "Unknown Ordered Set type %u", unsigned{message.rx_done.ord_set_type});
        return;
    }
    Header header = usb_pd::header_read(message.rx_done.data);
    // Messages not sent by a source in the DFP role are dropped silently, before the retry check
    // records their id.
    if(!header.power_role_source || !header.data_role_dfp) return;
    if(is_retry(pd, header)) return;
    // The extended flag is checked first, so an extended message with objects is refused rather
    // than treated as data.
    if(header.extended) {
        TOVI_LOG_W(kTag, "Unsupported ext msg %u", unsigned{header.type});
        send_not_supported(pd);
    } else if(header.object_count > 0) {
        on_data_message(pd, header, message.rx_done.data);
    } else {
        on_control_message(pd, header);
    }
}

void on_rx_error(PowerUsbPd*, const PdMessage&) {
    TOVI_LOG_W(kTag, "Rx error");
}

void fall_back(PowerUsbPd* pd) {
    usb_pd::link_detach(pd);
    reset_offers_and_report(pd);
}

void on_hard_reset(PowerUsbPd* pd, const PdMessage&) {
    set_default_request(pd);
    pd->pps_keep_alive = false;
    // The keep-alive flag and timer are cleared, so no renewal is sent for a contract the hard
    // reset ended.
    tovi_check(tovi_timer_stop(pd->pps_keep_alive_timer) == ToviStatusOk);
    {
        CapsLock lock(pd);
        pd->caps.cap_id_current = 0;
    }
    // Both sides start counting messages anew after a hard reset.
    pd->tx_msg_id = 0;
    pd->rx_last_msg_id.reset();
    TOVI_LOG_W(kTag, "HRST");
    // Example: the counter reaches 1, then 2, and the third hard reset makes it 3. That is above
    // 2, so the link is detached and the counter restarts at 0.
    if(++pd->hrst_count > kHardResetsBeforeFallback) {
        pd->hrst_count = 0;
        TOVI_LOG_W(kTag, "Fallback to passive mode");
        fall_back(pd);
    }
}

void on_cc_poll(PowerUsbPd*, const PdMessage&) {
    // on_start disables Type-C detection after its first reading. This periodic event turns it
    // back on.
    usb_pd::link_typec_enable();
}

void on_start(PowerUsbPd* pd, const PdMessage&) {
    usb_pd::link_init(pd);
    PdCClineLevel cc1;
    PdCClineLevel cc2;
    usb_pd::link_read_levels(cc1, cc2);
    // The interrupt reports changes from here on, not the state at start.
    TOVI_CRITICAL_ENTER();
    // cc1 is packed above the two bits of cc2. The critical section keeps the interrupt from
    // seeing a half-written value.
    pd->cc_irq_last = static_cast<uint8_t>((cc1 << 2) | cc2);
    TOVI_CRITICAL_EXIT();
    line_from_levels(cc1, cc2, pd->cc_line, pd->cc_line_level);
    apply_line_change(pd);
    if(pd->cc_line) {
        // The source may have given up negotiating before we started.
        usb_pd::link_send_hard_reset();
        usb_pd::link_rx_enable();
    }
    usb_pd::link_typec_disable();
    tovi_check(tovi_timer_start(pd->cc_poll_timer, kCcPollMs) == ToviStatusOk);
    set_default_request(pd);
    // Once started is set, power_usb_pd_free calls link_deinit.
    pd->started = true;
}

void on_request(PowerUsbPd* pd, const PdMessage& message) {
    request(pd, message.request_power.voltage_mv, message.request_power.current_ma);
}

void on_pps_keep_alive(PowerUsbPd* pd, const PdMessage&) {
    // The flag makes the PS_RDY that answers this renewal go unreported.
    pd->pps_keep_alive = true;
    send_request(pd, false);
}

using Handler = void (*)(PowerUsbPd* pd, const PdMessage& message);

// The table is indexed by event id. The static_assert below makes adding an event without a
// handler a compile error.
constexpr std::array<Handler, PdEventIdCount> kHandlers = [] {
    std::array<Handler, PdEventIdCount> table{};
    table[PdEventIdCCState] = on_cc_state;
    table[PdEventIdRxDone] = on_rx_done;
    table[PdEventIdRxError] = on_rx_error;
    table[PdEventIdHrst] = on_hard_reset;
    table[PdEventIdCCPoll] = on_cc_poll;
    table[PdEventIdStart] = on_start;
    table[PdEventIdRequest] = on_request;
    table[PdEventIdPpsKeepAlive] = on_pps_keep_alive;
    return table;
}();
static_assert(std::ranges::none_of(kHandlers, [](Handler h) { return h == nullptr; }),
              "every event has a handler");

void queue_timer_event(PowerUsbPd* pd, PdEventId event) {
    PdMessage message{};
    message.event = event;
    // Timers never wait: a full queue drops the tick.
    queue_event(pd, message, 0);
}

void on_cc_poll_timer(void* context) {
    queue_timer_event(static_cast<PowerUsbPd*>(context), PdEventIdCCPoll);
}

void on_keep_alive_timer(void* context) {
    queue_timer_event(static_cast<PowerUsbPd*>(context), PdEventIdPpsKeepAlive);
}

}  // namespace

extern "C" {

PowerUsbPd* power_usb_pd_alloc(ToviMessageQueue** queue) {
    tovi_check(queue);
    // The object is built with placement new in malloc'ed memory. power_usb_pd_free runs the
    // destructor and then free.
    auto* pd = new(malloc(sizeof(PowerUsbPd))) PowerUsbPd{};
    pd->message_queue = tovi_message_queue_alloc(kQueueLength, sizeof(PdMessage));
    pd->cc_poll_timer = tovi_timer_alloc(on_cc_poll_timer, ToviTimerTypePeriodic, pd);
    pd->pps_keep_alive_timer = tovi_timer_alloc(on_keep_alive_timer, ToviTimerTypeOnce, pd);
    // The semaphore starts at 1 with a maximum of 1.
    pd->tx_idle_sem = tovi_semaphore_alloc(1, 1);
    pd->cap_mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
    // Before start, caps report the 500 mA default.
    pd->caps.passive_mode_current = 500;
    set_default_request(pd);
    *queue = pd->message_queue;
    return pd;
}

void power_usb_pd_free(PowerUsbPd* pd) {
    tovi_check(pd);
    // Timers first: afterwards no callback can queue anything.
    tovi_timer_free(pd->cc_poll_timer);
    tovi_timer_free(pd->pps_keep_alive_timer);
    if(pd->started) usb_pd::link_deinit(pd);
    tovi_message_queue_free(pd->message_queue);
    tovi_semaphore_free(pd->tx_idle_sem);
    tovi_mutex_free(pd->cap_mutex);
    pd->~PowerUsbPd();
    free(pd);
}

void power_usb_pd_start(PowerUsbPd* pd) {
    tovi_check(pd);
    // start_queued flips once. A second call stops the system instead of queuing a second start.
    if(pd->start_queued.exchange(true)) tovi_crash("USB PD started twice");
    PdMessage message{};
    message.event = PdEventIdStart;
    // This waits for queue space, so the start event is never dropped.
    queue_event(pd, message, ToviWaitForever);
}

void power_usb_pd_request_power(PowerUsbPd* pd, uint32_t voltage_mv, uint32_t current_ma) {
    tovi_check(pd);
    PdMessage message{};
    message.event = PdEventIdRequest;
    message.request_power.voltage_mv = voltage_mv;
    message.request_power.current_ma = current_ma;
    // From the loop that handles the events (the power service asking for
    // 9 V on a contract), a full queue is not waited on: the request is
    // handled at once.
    if(tovi_thread_get_current() == pd->handler_thread.load()) {
        if(tovi_message_queue_put(pd->message_queue, &message, 0) != ToviStatusOk) {
            request(pd, voltage_mv, current_ma);
        }
        return;
    }
    queue_event(pd, message, ToviWaitForever);
}

void power_usb_pd_get_capabilities(PowerUsbPd* pd, PowerUsbPdCapability* capability) {
    tovi_check(pd && capability);
    CapsLock lock(pd);
    *capability = pd->caps;
}

void power_usb_pd_msg_handler(void* object, void* context) {
    auto* pd = static_cast<PowerUsbPd*>(context);
    tovi_check(pd && object == pd->message_queue);
    // The handler thread is recorded on every call, for power_usb_pd_request_power.
    pd->handler_thread = tovi_thread_get_current();
    PdMessage message;
    // The get does not wait. An empty queue returns without doing anything.
    if(tovi_message_queue_get(pd->message_queue, &message, 0) != ToviStatusOk) return;
    // An out-of-range event id stops the system instead of indexing past the table.
    tovi_check(static_cast<uint32_t>(message.event) < PdEventIdCount);
    kHandlers[message.event](pd, message);
}

}  // extern "C"
