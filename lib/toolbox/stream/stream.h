#pragma once

// A byte stream with a table of operations; file_stream.h is the one kind.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Stream Stream;

typedef enum {
    StreamOffsetFromCurrent = 0,
    StreamOffsetFromStart = 1,
    StreamOffsetFromEnd = 2,
} StreamOffset;

// Writes the data to insert into `stream`; false ends the insertion with a
// failure.
typedef bool (*StreamWriteCB)(Stream* stream, const void* context);

void stream_free(Stream* stream);
bool stream_eof(Stream* stream);
// Empties the stream.
void stream_clean(Stream* stream);
// False when the target lies outside the stream; the position is then
// clamped to its start or end.
bool stream_seek(Stream* stream, int32_t offset, StreamOffset offset_type);
size_t stream_tell(Stream* stream);
size_t stream_size(Stream* stream);
size_t stream_write(Stream* stream, const uint8_t* data, size_t size);
size_t stream_read(Stream* stream, uint8_t* data, size_t size);
// Replaces `delete_size` bytes at the position with what `write_callback`
// writes.
bool stream_delete_and_insert(Stream* stream,
                              size_t delete_size,
                              StreamWriteCB write_callback,
                              const void* context);
bool stream_rewind(Stream* stream);
// Bytes copied, in blocks of 512; stops at the first short block.
size_t stream_copy(Stream* stream_from, Stream* stream_to, size_t size);
// Both streams rewound first; 0 when either cannot be.
size_t stream_copy_full(Stream* stream_from, Stream* stream_to);

#ifdef __cplusplus
}
#endif
