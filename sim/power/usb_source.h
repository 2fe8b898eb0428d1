#pragma once

// The USB-C source at the far end of the board's cable: a plain USB port, a
// Type-C port advertising 1.5 A or 3 A, or a USB Power Delivery 3.0 charger
// that offers its capabilities, acknowledges with GoodCRC, retries what is
// not acknowledged, grants or rejects requests (Accept, PS_RDY), ends a
// programmable contract that is not renewed in time and recovers from hard
// resets as a source does. What it supplies goes to the shared USB supply
// (usb_supply.h). One source at a time; the model lives for the process and
// runs on a host thread of its own. Thread-safe.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovi_hal_ucpd.h"
#include "usb_source_messages.h"

namespace sim {

enum class UsbSourceKind {
    None,       // unplugged
    Usb,        // default USB power (500 mA), no Power Delivery
    TypeC1500,  // Type-C 1.5 A, no Power Delivery
    TypeC3000,  // Type-C 3 A, no Power Delivery
    Pd,         // 5 V 3 A and 9 V 2 A fixed
    PdPps,      // as Pd, and a programmable 3.3-11 V 3 A supply
    PdMute,     // offers capabilities, then never answers a request
};

// "none", "usb", "typec-1.5", "typec-3", "pd", "pd-pps", "pd-mute".
const char* usb_source_kind_name(UsbSourceKind kind);
std::optional<UsbSourceKind> usb_source_kind_from_name(const std::string& name);

struct UsbSourcePlug {
    UsbSourceKind kind = UsbSourceKind::None;
    ToviHalUcpdCcLine line = ToviHalUcpdCcLine1;
    uint8_t revision = pd::Revision30;
    // Offers instead of the kind's own (Power Delivery kinds only).
    std::vector<pd::Offer> offers;
};

struct UsbSourceState {
    UsbSourceKind kind = UsbSourceKind::None;
    ToviHalUcpdCcLine line = ToviHalUcpdCcLineNone;
    const char* phase = "unplugged";
    bool vbus = false;
    uint32_t voltage_mv = 0;
    uint32_t current_ma = 0;
    uint8_t contract_position = 0;  // the granted offer, 0 without a contract
    bool contract_programmable = false;
    uint32_t caps_sent = 0;          // Source_Capabilities transmissions, retries included
    uint32_t messages_sent = 0;      // every transmission but GoodCRC
    uint32_t messages_received = 0;  // from the sink, GoodCRC included
    uint32_t requests = 0;
    uint32_t accepts = 0;
    uint32_t rejects = 0;
    uint32_t contract_renewals = 0;
    uint32_t hard_resets_sent = 0;
    uint32_t hard_resets_received = 0;
    uint32_t not_supported_received = 0;
    std::vector<uint32_t> sink_pdos;  // the sink's answer to Get_Sink_Cap
};

// Attaches the source model to the board's cable (unplugged). At the
// simulator's start; again changes nothing.
void usb_source_start();

// Unplugs what is there, then plugs `plug` (None leaves it unplugged).
void usb_source_plug(const UsbSourcePlug& plug);
UsbSourceState usb_source_state();

// Waits until `condition` holds for the state (checked at every change);
// false when `timeout` passed first.
bool usb_source_wait_for(const std::function<bool(const UsbSourceState&)>& condition,
                         std::chrono::milliseconds timeout);

// A Power Delivery source asks the sink for its capabilities (Get_Sink_Cap)
// once its contract stands; false when there is none.
bool usb_source_ask_sink_capabilities();

}  // namespace sim
