/*
 * Decompresses a heatshrink stream that is pulled through a read callback, and gives exact-size
 * reads and forward seeks over the decompressed bytes. Compressed bytes collect in decode_buffer;
 * feed hands them to the decoder and keeps the part it did not take at the front.
 * compress_decode_stream_chunk polls output until a request is full, and it feeds or finally
 * finishes the decoder when output stalls. stream_position counts decompressed bytes and grows
 * only when a whole request succeeds. Seeking decodes into throwaway memory, and rewinding resets
 * the decoder and drops buffered input.
 */
#include "compress.h"

#include <heatshrink_decoder.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tovi/core/check.h"

struct CompressStreamDecoder {
    heatshrink_decoder* decoder;
    size_t stream_position;
    size_t decode_buffer_size;
    // Count of compressed bytes waiting at the start of decode_buffer that the decoder has not yet
    // taken.
    size_t decode_buffer_position;
    uint8_t* decode_buffer;
    CompressIoCallback read_cb;
    void* read_context;
    // Set once the callback returns 0 or less; from then on feed only sinks what is already
    // buffered.
    bool source_done;
};

namespace {

// Tops up the compressed buffer and sinks what the decoder takes; false when
// nothing moved.
bool feed(CompressStreamDecoder* self) {
    bool moved = false;
    if(!self->source_done && self->decode_buffer_position < self->decode_buffer_size) {
        int32_t read =
            self->read_cb(self->read_context, self->decode_buffer + self->decode_buffer_position,
                          self->decode_buffer_size - self->decode_buffer_position);
        // A negative return ends the source just as 0 does.
        if(read <= 0) {
            self->source_done = true;
        } else {
            self->decode_buffer_position += static_cast<size_t>(read);
            moved = true;
        }
    }
    if(self->decode_buffer_position > 0) {
        size_t sunk = 0;
        // A sink error returns false, which the caller treats the same as no progress.
        if(heatshrink_decoder_sink(self->decoder, self->decode_buffer, self->decode_buffer_position,
                                   &sunk) < 0) {
            return false;
        }
        // Moves the bytes the decoder did not take to the front, so the next read appends after
        // them.
        std::memmove(self->decode_buffer, self->decode_buffer + sunk,
                     self->decode_buffer_position - sunk);
        self->decode_buffer_position -= sunk;
        moved = moved || sunk > 0;
    }
    return moved;
}

bool compress_decode_stream_chunk(CompressStreamDecoder* self, uint8_t* out, size_t size) {
    size_t produced = 0;
    while(produced < size) {
        size_t polled = 0;
        HSD_poll_res poll =
            heatshrink_decoder_poll(self->decoder, out + produced, size - produced, &polled);
        if(poll < 0) return false;
        produced += polled;
        // Polls again while output still comes; input is fed only once a poll yields nothing.
        if(produced == size || polled > 0) continue;
        if(feed(self)) continue;
        // No input left: whatever the decoder still holds is the last output.
        if(heatshrink_decoder_finish(self->decoder) != HSDR_FINISH_MORE) return false;
        heatshrink_decoder_poll(self->decoder, out + produced, size - produced, &polled);
        // Fails when the finished decoder still produced nothing, so the loop cannot spin on an
        // empty stream.
        if(polled == 0) return false;
        produced += polled;
    }
    // Reached only after exactly `size` bytes, so a failed read leaves the position unchanged.
    self->stream_position += size;
    return true;
}

}  // namespace

extern "C" {

CompressStreamDecoder* compress_stream_decoder_alloc(CompressType type,
                                                     const void* config,
                                                     CompressIoCallback read_cb,
                                                     void* read_context) {
    tovi_check(type == CompressTypeHeatshrink);
    tovi_check(config);
    tovi_check(read_cb);
    const auto* hs = static_cast<const CompressConfigHeatshrink*>(config);
    tovi_check(hs->input_buffer_sz > 0);
    auto* self = static_cast<CompressStreamDecoder*>(malloc(sizeof(CompressStreamDecoder)));
    self->decoder =
        heatshrink_decoder_alloc(hs->input_buffer_sz, static_cast<uint8_t>(hs->window_sz2),
                                 static_cast<uint8_t>(hs->lookahead_sz2));
    tovi_check(self->decoder);
    self->stream_position = 0;
    // The compressed buffer matches the decoder's input buffer size, so one feed can offer the
    // decoder a full buffer.
    self->decode_buffer_size = hs->input_buffer_sz;
    self->decode_buffer_position = 0;
    self->decode_buffer = static_cast<uint8_t*>(malloc(hs->input_buffer_sz));
    self->read_cb = read_cb;
    self->read_context = read_context;
    self->source_done = false;
    return self;
}

void compress_stream_decoder_free(CompressStreamDecoder* decoder) {
    tovi_check(decoder);
    heatshrink_decoder_free(decoder->decoder);
    free(decoder->decode_buffer);
    free(decoder);
}

bool compress_stream_decoder_read(CompressStreamDecoder* decoder, uint8_t* out, size_t size) {
    tovi_check(decoder);
    // A zero-size read succeeds before `out` is checked, so null is allowed there.
    if(size == 0) return true;
    tovi_check(out);
    return compress_decode_stream_chunk(decoder, out, size);
}

bool compress_stream_decoder_seek(CompressStreamDecoder* decoder, size_t position) {
    tovi_check(decoder);
    tovi_check(position >= decoder->stream_position);
    if(position == decoder->stream_position) return true;
    auto* scratch = static_cast<uint8_t*>(malloc(decoder->decode_buffer_size));
    bool done = true;
    // Decodes in pieces no larger than the buffer, for example from 0 to 1000 with a 256-byte
    // buffer: 256, 256, 256, then 232.
    while(done && decoder->stream_position < position) {
        size_t piece = std::min(position - decoder->stream_position, decoder->decode_buffer_size);
        done = compress_decode_stream_chunk(decoder, scratch, piece);
    }
    free(scratch);
    return done;
}

size_t compress_stream_decoder_tell(CompressStreamDecoder* decoder) {
    tovi_check(decoder);
    return decoder->stream_position;
}

bool compress_stream_decoder_rewind(CompressStreamDecoder* decoder) {
    tovi_check(decoder);
    // Buffered compressed bytes belong to the old source position, so they are dropped along with
    // the decoder state.
    heatshrink_decoder_reset(decoder->decoder);
    decoder->stream_position = 0;
    decoder->decode_buffer_position = 0;
    decoder->source_done = false;
    return true;
}

}  // extern "C"
