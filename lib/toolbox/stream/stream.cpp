/*
 * Dispatches each public stream call through the table in the stream's base after a null check, so
 * each stream kind supplies its own behaviour; rewind, copy and full copy use only these calls and
 * so work for any kind.
 */
#include "stream.h"

#include <algorithm>

#include "stream_i.h"
#include "tovi/core/check.h"

namespace {

constexpr size_t kCopyBlock = 512;

}  // namespace

extern "C" {

void stream_free(Stream* stream) {
    tovi_check(stream);
    stream->vtable->free(stream);
}

bool stream_eof(Stream* stream) {
    tovi_check(stream);
    return stream->vtable->eof(stream);
}

void stream_clean(Stream* stream) {
    tovi_check(stream);
    stream->vtable->clean(stream);
}

bool stream_seek(Stream* stream, int32_t offset, StreamOffset offset_type) {
    tovi_check(stream);
    return stream->vtable->seek(stream, offset, offset_type);
}

size_t stream_tell(Stream* stream) {
    tovi_check(stream);
    return stream->vtable->tell(stream);
}

size_t stream_size(Stream* stream) {
    tovi_check(stream);
    return stream->vtable->size(stream);
}

size_t stream_write(Stream* stream, const uint8_t* data, size_t size) {
    tovi_check(stream);
    return stream->vtable->write(stream, data, size);
}

size_t stream_read(Stream* stream, uint8_t* data, size_t size) {
    tovi_check(stream);
    return stream->vtable->read(stream, data, size);
}

bool stream_delete_and_insert(Stream* stream,
                              size_t delete_size,
                              StreamWriteCB write_callback,
                              const void* context) {
    tovi_check(stream);
    return stream->vtable->delete_and_insert(stream, delete_size, write_callback, context);
}

bool stream_rewind(Stream* stream) {
    return stream_seek(stream, 0, StreamOffsetFromStart);
}

size_t stream_copy(Stream* stream_from, Stream* stream_to, size_t size) {
    uint8_t buffer[kCopyBlock];
    size_t copied = 0;
    while(copied < size) {
        // Blocks are at most 512 bytes, so the uint16_t casts keep the counts: a size of 1300
        // moves as 512, 512 and 276.
        auto block = static_cast<uint16_t>(std::min(kCopyBlock, size - copied));
        auto read = static_cast<uint16_t>(stream_read(stream_from, buffer, block));
        // A short read or write stops the copy and counts none of that block; bytes already read
        // from it are not written.
        if(read != block) break;
        auto written = static_cast<uint16_t>(stream_write(stream_to, buffer, block));
        if(written != block) break;
        copied += block;
    }
    return copied;
}

size_t stream_copy_full(Stream* stream_from, Stream* stream_to) {
    if(!stream_rewind(stream_from) || !stream_rewind(stream_to)) return 0;
    // The destination is rewound but not emptied, so its bytes past the copied length stay.
    return stream_copy(stream_from, stream_to, stream_size(stream_from));
}

}  // extern "C"
