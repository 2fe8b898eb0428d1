/*
 * Packs and unpacks Power Delivery messages as a two-byte little-endian header followed by 32-bit
 * little-endian data objects. It also turns a source's offers into the power data objects it
 * sends, and checks a sink's request object against those offers. The functions are stateless and
 * share only the bit helper `field`. evaluate_request finds the offer through the request's
 * 1-based position, so it must get the offers in the same order their objects were sent by
 * offer_pdo.
 */
#include "usb_source_messages.h"

namespace sim::pd {
namespace {

// Returns bits high down to low, inclusive: field(0x1A2, 7, 6) shifts to 0b110 and masks with
// 0b11, giving 2. The field must be narrower than 32 bits so that the shift stays defined.
constexpr uint32_t field(uint32_t value, unsigned high, unsigned low) {
    return (value >> low) & ((1U << (high - low + 1)) - 1);
}

// Flags of the first fixed object: unconstrained power (a wall charger),
// USB suspend supported.
constexpr uint32_t kFirstPdoFlags = (1U << 28) | (1U << 27);

}  // namespace

std::vector<uint8_t> encode(const Message& message) {
    const Header& h = message.header;
    // Header layout: type in bits 4:0, data role bit 5, revision 7:6, power role bit 8, message id
    // 11:9, object count 14:12 and extended bit 15. The count comes from objects.size(), not from
    // header.object_count. Each value is masked so that it cannot spill into its neighbour, and
    // the count field holds only 0 to 7.
    auto raw = static_cast<uint16_t>(
        (h.type & 0x1F) | (h.data_role_dfp ? 1U << 5 : 0) | ((h.revision & 0x3U) << 6) |
        (h.power_role_source ? 1U << 8 : 0) | ((h.message_id & 0x7U) << 9) |
        ((message.objects.size() & 0x7U) << 12) | (h.extended ? 1U << 15 : 0));
    // Low byte first; each object below is also written least significant byte first.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8)};
    for(uint32_t object : message.objects) {
        for(unsigned shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(object >> shift));
    }
    return bytes;
}

std::optional<Message> decode(std::span<const uint8_t> bytes) {
    // Fewer than two bytes cannot hold a header.
    if(bytes.size() < 2) return std::nullopt;
    uint32_t raw = bytes[0] | (bytes[1] << 8);
    Message message;
    Header& h = message.header;
    h.type = static_cast<uint8_t>(field(raw, 4, 0));
    h.data_role_dfp = field(raw, 5, 5);
    h.revision = static_cast<uint8_t>(field(raw, 7, 6));
    h.power_role_source = field(raw, 8, 8);
    h.message_id = static_cast<uint8_t>(field(raw, 11, 9));
    h.object_count = static_cast<uint8_t>(field(raw, 14, 12));
    h.extended = field(raw, 15, 15);
    // The length must match the header exactly: a count of 2 needs 2 + 8 = 10 bytes, and any extra
    // or missing byte rejects the message.
    if(bytes.size() != 2 + 4U * h.object_count) return std::nullopt;
    for(size_t i = 0; i < h.object_count; i++) {
        const uint8_t* at = bytes.data() + 2 + 4 * i;
        // at[3] is widened before the 24-bit shift because a uint8_t promotes to int, where a set
        // top bit would reach the sign bit.
        message.objects.push_back(at[0] | (at[1] << 8) | (at[2] << 16) |
                                  (static_cast<uint32_t>(at[3]) << 24));
    }
    return message;
}

Offer fixed_offer(uint32_t voltage_mv, uint32_t current_ma) {
    return Offer{false, voltage_mv, voltage_mv, current_ma};
}

Offer programmable_offer(uint32_t min_mv, uint32_t max_mv, uint32_t current_ma) {
    return Offer{true, min_mv, max_mv, current_ma};
}

uint32_t offer_pdo(const Offer& offer, bool first) {
    // The voltage fields truncate: 3300 to 11000 mV at 3000 mA gives max 110 at bit 17, min 33 at
    // bits 15:8 and current 60 at bits 6:0.
    if(offer.programmable) {
        // Augmented object, programmable power supply: 100 mV and 50 mA units.
        return (0x3U << 30) | ((offer.voltage_max_mv / 100) << 17) |
               (((offer.voltage_min_mv / 100) & 0xFF) << 8) | ((offer.current_ma / 50) & 0x7F);
    }
    // Fixed object: 50 mV units in bits 19:10 and 10 mA units in bits 9:0. For example, 5000 mV at
    // 3000 mA packs 100 << 10 | 300.
    return (first ? kFirstPdoFlags : 0) | (((offer.voltage_min_mv / 50) & 0x3FF) << 10) |
           ((offer.current_ma / 10) & 0x3FF);
}

std::optional<Grant> evaluate_request(std::span<const Offer> offers, uint32_t request) {
    // The object position sits in bits 31:28 and is 1-based, so 0 or a position past the list
    // names no offer.
    uint32_t position = field(request, 31, 28);
    if(position == 0 || position > offers.size()) return std::nullopt;
    const Offer& offer = offers[position - 1];
    Grant grant;
    grant.position = static_cast<uint8_t>(position);
    grant.programmable = offer.programmable;
    if(offer.programmable) {
        // Output voltage is read in 20 mV units from bits 20:9 (9000 mV is 450), and operating
        // current in 50 mA units from bits 6:0.
        grant.voltage_mv = field(request, 20, 9) * 20;
        grant.current_ma = field(request, 6, 0) * 50;
        if(grant.voltage_mv < offer.voltage_min_mv || grant.voltage_mv > offer.voltage_max_mv) {
            return std::nullopt;
        }
    } else {
        // A fixed offer's voltage is not in the request; the granted voltage is the offer's own.
        grant.voltage_mv = offer.voltage_min_mv;
        grant.current_ma = field(request, 19, 10) * 10;
    }
    // Checked for both kinds. For a 3000 mA offer, a raw current of 300 gives 3000 mA and passes,
    // while 301 gives 3010 mA and fails.
    if(grant.current_ma > offer.current_ma) return std::nullopt;
    return grant;
}

}  // namespace sim::pd
