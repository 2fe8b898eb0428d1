#pragma once

// The far end of the simulated board's USB-C cable, as the UCPD controller
// sees it: what the source puts on the two CC lines, the messages and hard
// resets it sends, and what the board's controller sends back. Bits on the
// wire are whole messages here: a message that reaches the far end was
// received with a good CRC; GoodCRC and retries belong to the protocol on
// both sides. Firmware code never includes this header.
//
// The board's controller has one host thread of its own: messages travel in
// order through it in both directions, the firmware's handler runs there in
// interrupt context, and the far end is called there too (never in
// interrupt context, never with the firmware's interrupts masked). A far
// end must not wait for the firmware in those calls.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "tovi_hal_ucpd.h"

namespace host {

class UcpdFarEnd {
public:
    virtual ~UcpdFarEnd() = default;

    // A message the board sent (header and data objects), on the line the
    // far end is attached to.
    virtual void on_message(ToviHalUcpdOrderedSet ordered_set, std::span<const uint8_t> bytes) = 0;
    // The board sent a hard reset on that line.
    virtual void on_hard_reset() = 0;
};

// What the board presents on its CC lines.
enum class UcpdTermination {
    DeadBattery,  // the pull-downs of an unpowered controller (after power-on)
    Sink,         // Rd, set by tovi_hal_ucpd_init
};

// Attaches the far end (one at a time; a new one replaces the old) on `line`,
// which is where its messages travel. The CC levels stay as they are.
void ucpd_attach(std::shared_ptr<UcpdFarEnd> far_end, ToviHalUcpdCcLine line);
// The cable is gone: no far end, both lines at level None.
void ucpd_detach();

// What the source advertises on each line; a detector that follows the line
// raises a Type-C event when its state changes.
void ucpd_set_cc_levels(ToviHalUcpdCcLevel cc1, ToviHalUcpdCcLevel cc2);

// The far end sends a message. The board's receiver takes it when it is on
// with the far end's line selected and the ordered set is SOP; `corrupted`
// makes it arrive with a CRC error. Returns at once.
void ucpd_send(ToviHalUcpdOrderedSet ordered_set,
               std::span<const uint8_t> bytes,
               bool corrupted = false);
// The far end sends a hard reset; seen while the receiver is on.
void ucpd_send_hard_reset();

// Waits until everything sent so far in either direction has been handled
// (the firmware's handler and the far end's calls have returned). Not from
// the controller's thread nor in interrupt context.
void ucpd_wait_idle();

UcpdTermination ucpd_termination();
bool ucpd_receiver_enabled();
// Waits until the firmware has turned the receiver on (or off); false when
// `timeout` passed first.
bool ucpd_wait_receiver(bool enabled, std::chrono::milliseconds timeout);

// Back to the state after power-on: no far end, nothing pending, the
// controller off. For tests, with the firmware's user gone.
void ucpd_reset();

}  // namespace host
