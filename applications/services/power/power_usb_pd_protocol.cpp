/*
 * Fields are read with bits() and written with shifts and masks, so a value wider than its field
 * is cut to that width rather than rejected. Multi-byte values are little-endian, and data objects
 * follow the 2-byte header.
 */
#include "power_usb_pd_protocol.h"

namespace usb_pd {
namespace {

constexpr uint32_t bits(uint32_t value, unsigned high, unsigned low) {
    // For example, bits(v, 11, 9) uses the mask (1 << 3) − 1 = 7. The widest field read here is 10
    // bits.
    return (value >> low) & ((1U << (high - low + 1)) - 1);
}

// Object position and the flags every request carries: USB communications
// capable (bit 25), no USB suspend (bit 24).
constexpr uint32_t request_base(uint8_t position) {
    // The 1-based position sits in bits 31:28. For example, position 2 gives 0x20000000 |
    // 0x03000000 = 0x23000000.
    return (uint32_t{position} << 28) | (1U << 25) | (1U << 24);
}

}  // namespace

uint16_t header_pack(const Header& header) {
    // For example, type 1, revision 2, id 5 and no objects pack to 1 | 0x80 | 0xA00 = 0xA81.
    return static_cast<uint16_t>(
        (header.type & 0x1F) | (header.data_role_dfp ? 1U << 5 : 0) |
        ((header.revision & 0x3U) << 6) | (header.power_role_source ? 1U << 8 : 0) |
        ((header.message_id & 0x7U) << 9) | ((header.object_count & 0x7U) << 12) |
        (header.extended ? 1U << 15 : 0));
}

Header header_unpack(uint16_t raw) {
    Header header;
    header.type = static_cast<uint8_t>(bits(raw, 4, 0));
    header.data_role_dfp = bits(raw, 5, 5) != 0;
    header.revision = static_cast<PdRevision>(bits(raw, 7, 6));
    header.power_role_source = bits(raw, 8, 8) != 0;
    header.message_id = static_cast<uint8_t>(bits(raw, 11, 9));
    header.object_count = static_cast<uint8_t>(bits(raw, 14, 12));
    header.extended = bits(raw, 15, 15) != 0;
    return header;
}

Header header_read(std::span<const uint8_t> bytes) {
    return header_unpack(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

uint32_t object_read(std::span<const uint8_t> bytes, size_t index) {
    // Index 0 reads bytes 2 to 5. With object_count at most 7, indexes 0 to 6 end by byte 29.
    size_t at = kHeaderBytes + index * kObjectBytes;
    return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) |
           (uint32_t{bytes[at + 3]} << 24);
}

bool needs_good_crc(PdOrdSet ordered_set, const Header& header) {
    // Cable messages (SOP', SOP'') and messages that do not carry the source and DFP roles are not
    // acknowledged.
    if(ordered_set != PdOrdSetSOP0 || !header.power_role_source || !header.data_role_dfp) {
        return false;
    }
    if(header.object_count == 0) {
        // Starting at GotoMin (2) leaves GoodCRC itself out, so a GoodCRC is never acknowledged.
        return header.type >= PdMsgGotoMin && header.type <= PdMsgGetRevision;
    }
    return (header.type >= PdMsgSourceCaps && header.type <= PdMsgRevision) ||
           header.type == PdMsgVendor;
}

// Cases:
// | bits 31:30 | bits 29:28 | kind                            | used |
// | 00         |            | fixed supply                    | yes  |
// | 11         | 00         | programmable supply (SPR PPS)   | yes  |
// | other      |            | battery, variable, other APDOs  | no   |
bool source_pdo_parse(uint32_t pdo, uint8_t position, PowerUsbPdCap& cap) {
    if(bits(pdo, 31, 30) == 0) {
        uint32_t current = bits(pdo, 9, 0);
        // Voltage is in 50 mV units and current in 10 mA units. For example, fields 180 and 300
        // give 9000 mV and 3000 mA, and a current field of 500 is capped to 3000.
        cap.voltage_min = cap.voltage_max = bits(pdo, 19, 10) * 50;
        // More than 3 A needs a 5 A cable, which the sink does not assume.
        cap.current_max = current > 300 ? 3000 : current * 10;
        cap.pdo_id = position;
        cap.is_fixed = true;
        return true;
    }
    if(bits(pdo, 31, 28) == 0xC) {
        uint32_t current = bits(pdo, 6, 0);
        // Voltages are in 100 mV units and current in 50 mA units. For example, fields 110 and 33
        // give 11000 and 3300 mV, and a current field of 100 is capped to 3000.
        cap.voltage_max = bits(pdo, 24, 17) * 100;
        cap.voltage_min = bits(pdo, 15, 8) * 100;
        cap.current_max = current > 60 ? 3000 : current * 50;
        cap.pdo_id = position;
        cap.is_fixed = false;
        return true;
    }
    // On false, cap is left untouched.
    return false;
}

uint32_t request_fixed(uint8_t position, uint32_t current_ma) {
    // The operating and maximum current fields are both set, in whole 10 mA units. For example,
    // 1505 mA becomes 150, giving (150 << 10) | 150.
    uint32_t current = (current_ma / 10) & 0x3FF;
    return request_base(position) | (current << 10) | current;
}

uint32_t request_programmable(uint8_t position, uint32_t voltage_mv, uint32_t current_ma) {
    // The output voltage is in 20 mV units at bits 20:9, and the current in 50 mA units at bits
    // 6:0. For example, 5000 mV and 2000 mA give (250 << 9) | 40.
    return request_base(position) | (((voltage_mv / 20) & 0xFFF) << 9) | ((current_ma / 50) & 0x7F);
}

}  // namespace usb_pd
