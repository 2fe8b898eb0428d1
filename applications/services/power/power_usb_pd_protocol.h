#pragma once

// The USB Power Delivery message formats the sink engine reads and writes:
// the 16-bit message header, power data objects, request data objects.
// Pure functions; no state.

#include <cstddef>
#include <cstdint>
#include <span>

#include "power_usb_pd.h"

namespace usb_pd {

constexpr size_t kHeaderBytes = 2;
constexpr size_t kObjectBytes = 4;

struct Header {
    uint8_t type = 0;                    // bits 4:0
    bool data_role_dfp = false;          // bit 5
    PdRevision revision = PdRevision30;  // bits 7:6
    bool power_role_source = false;      // bit 8
    uint8_t message_id = 0;              // bits 11:9
    uint8_t object_count = 0;            // bits 14:12
    bool extended = false;               // bit 15
};

uint16_t header_pack(const Header& header);
Header header_unpack(uint16_t raw);
// The header of a received message (little-endian on the wire).
Header header_read(std::span<const uint8_t> bytes);
// Data object `index` (0-based) of a received message.
uint32_t object_read(std::span<const uint8_t> bytes, size_t index);

// A message from the source's port (power role source, data role DFP) of a
// type that is acknowledged with GoodCRC.
bool needs_good_crc(PdOrdSet ordered_set, const Header& header);

// One power data object of Source_Capabilities; false for kinds the sink
// does not use (batteries, variable supplies, other augmented objects).
bool source_pdo_parse(uint32_t pdo, uint8_t position, PowerUsbPdCap& cap);

// Request data objects for the offer at `position`.
uint32_t request_fixed(uint8_t position, uint32_t current_ma);
uint32_t request_programmable(uint8_t position, uint32_t voltage_mv, uint32_t current_ma);

// The sink's own offers: fixed 5 V and 9 V at 3 A, USB communications
// capable.
constexpr uint32_t kSinkPdo5v = 0x0401912C;
constexpr uint32_t kSinkPdo9v = 0x0402D12C;

}  // namespace usb_pd
