#pragma once

// The unit on the intercom's wire, the same in both directions: always 1024
// bytes, little-endian, the checksum over the header and the valid payload
// only. Header-only so that the coprocessor's program shares the format.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INTERCOM_FRAME_SIZE 1024U
#define INTERCOM_FRAME_DATA_SIZE 1019U
#define INTERCOM_FRAME_HEADER_SIZE 3U

typedef struct __attribute__((packed)) {
    uint8_t channel;
    uint16_t data_size;  // valid payload bytes; what follows them means nothing
    uint8_t data[INTERCOM_FRAME_DATA_SIZE];
    uint16_t check;  // over channel, data_size and the valid payload
} IntercomFrame;

// CRC-16, polynomial 0x0007, initial 0, most significant bit first, no
// reflection, no final XOR: "123456789" gives 0xEF6F.
static inline uint16_t intercom_crc16(uint16_t crc, const void* data, size_t size) {
    const uint8_t* bytes = (const uint8_t*)data;
    for(size_t i = 0; i < size; i++) {
        uint16_t t = (uint16_t)(bytes[i] ^ (crc >> 8));
        crc = (uint16_t)((crc << 8) ^ t ^ (t << 1) ^ (t << 2));
    }
    return crc;
}

// The checksum of a frame whose data_size is already in range.
static inline uint16_t intercom_frame_checksum(const IntercomFrame* frame) {
    return intercom_crc16(0, frame, INTERCOM_FRAME_HEADER_SIZE + frame->data_size);
}

static inline bool intercom_frame_is_valid(const IntercomFrame* frame) {
    return frame->data_size <= INTERCOM_FRAME_DATA_SIZE &&
           intercom_frame_checksum(frame) == frame->check;
}

// Fills header, payload (at most INTERCOM_FRAME_DATA_SIZE bytes) and check;
// the rest of the payload area keeps what it held.
static inline void intercom_frame_fill(IntercomFrame* frame,
                                       uint8_t channel,
                                       const void* data,
                                       size_t size) {
    frame->channel = channel;
    frame->data_size = (uint16_t)size;
    memcpy(frame->data, data, size);
    frame->check = intercom_frame_checksum(frame);
}

#ifdef __cplusplus
static_assert(sizeof(IntercomFrame) == INTERCOM_FRAME_SIZE, "a frame is 1024 bytes");
}
#endif
