#pragma once

// USB Power Delivery 3.0 messages as a source writes and reads them: the
// message header, the source's power data objects, and the sink's request
// checked against them. Pure functions for the source model.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim::pd {

enum Revision : uint8_t { Revision20 = 1, Revision30 = 2 };

// Message types (control: no data objects; data: one or more).
enum Control : uint8_t {
    GoodCrc = 1,
    Accept = 3,
    Reject = 4,
    PsRdy = 6,
    GetSourceCap = 7,
    GetSinkCap = 8,
    SoftReset = 13,
    NotSupported = 16,
};
enum Data : uint8_t { SourceCapabilities = 1, Request = 2, SinkCapabilities = 4 };

struct Header {
    uint8_t type = 0;
    bool data_role_dfp = false;
    uint8_t revision = Revision30;
    bool power_role_source = false;
    uint8_t message_id = 0;
    uint8_t object_count = 0;
    bool extended = false;
};

struct Message {
    Header header;
    std::vector<uint32_t> objects;
};

std::vector<uint8_t> encode(const Message& message);
// Nothing when the bytes are not a whole message.
std::optional<Message> decode(std::span<const uint8_t> bytes);

// What a source offers.
struct Offer {
    bool programmable = false;
    uint32_t voltage_min_mv = 0;  // a fixed offer's voltage
    uint32_t voltage_max_mv = 0;  // programmable only
    uint32_t current_ma = 0;
};

Offer fixed_offer(uint32_t voltage_mv, uint32_t current_ma);
Offer programmable_offer(uint32_t min_mv, uint32_t max_mv, uint32_t current_ma);
// The power data object; the first (5 V) carries the source's flags.
uint32_t offer_pdo(const Offer& offer, bool first);

// A request the source can grant: the offer's position (1-based), the
// voltage and the operating current it asks for.
struct Grant {
    uint8_t position = 0;
    bool programmable = false;
    uint32_t voltage_mv = 0;
    uint32_t current_ma = 0;
};
// Nothing when the request names no offer or asks for more than it gives.
std::optional<Grant> evaluate_request(std::span<const Offer> offers, uint32_t request);

}  // namespace sim::pd
