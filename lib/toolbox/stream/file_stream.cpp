/*
 * Implements the Stream operations over one storage File. FileStream starts with its Stream base,
 * so the Stream* from file_stream_alloc is cast back, after as_file_stream checks the table
 * pointer. The stream owns its File handle, freed with it, and keeps the Storage to make and
 * remove a scratch file when deleting and inserting. The file is opened with file_stream_open
 * before use.
 */
#include "file_stream.h"

#include <cstdlib>

#include "stream_i.h"
#include "tovi/core/check.h"
#include "tovi/core/string.h"

namespace {

// stream_base must stay first; the Stream* handed out is its address.
struct FileStream {
    Stream stream_base;
    Storage* storage;
    File* file;
};

extern const StreamVTable kFileStreamVTable;

FileStream* as_file_stream(Stream* stream) {
    tovi_check(stream);
    tovi_check(stream->vtable == &kFileStreamVTable);
    return reinterpret_cast<FileStream*>(stream);
}

void file_stream_free(Stream* stream) {
    FileStream* self = as_file_stream(stream);
    storage_file_free(self->file);
    free(self);
}

bool file_stream_eof(Stream* stream) {
    return storage_file_eof(as_file_stream(stream)->file);
}

bool file_stream_seek(Stream* stream, int32_t offset, StreamOffset offset_type) {
    File* file = as_file_stream(stream)->file;
    // Computed in int64_t so a negative sum or a target past the end is caught before the cast to
    // the uint32_t offset.
    int64_t size = static_cast<int64_t>(storage_file_size(file));
    int64_t target;
    switch(offset_type) {
    case StreamOffsetFromCurrent:
        target = static_cast<int64_t>(storage_file_tell(file)) + offset;
        break;
    case StreamOffsetFromStart:
        target = offset;
        break;
    case StreamOffsetFromEnd:
        target = size + offset;
        break;
    default:
        target = -1;
        break;
    }
    // Out-of-range targets still move: size 100, position 10 and offset -20 from current give -10,
    // so the file goes to 0 and false is returned; an unknown offset type is handled the same way.
    if(target < 0) {
        storage_file_seek(file, 0, true);
        return false;
    }
    if(target > size) {
        storage_file_seek(file, static_cast<uint32_t>(size), true);
        return false;
    }
    return storage_file_seek(file, static_cast<uint32_t>(target), true);
}

void file_stream_clean(Stream* stream) {
    file_stream_seek(stream, 0, StreamOffsetFromStart);
    storage_file_truncate(as_file_stream(stream)->file);
}

size_t file_stream_tell(Stream* stream) {
    return storage_file_tell(as_file_stream(stream)->file);
}

size_t file_stream_size(Stream* stream) {
    return storage_file_size(as_file_stream(stream)->file);
}

size_t file_stream_write(Stream* stream, const uint8_t* data, size_t size) {
    return storage_file_write(as_file_stream(stream)->file, data, size);
}

size_t file_stream_read(Stream* stream, uint8_t* data, size_t size) {
    return storage_file_read(as_file_stream(stream)->file, data, size);
}

// Rebuilds the file through a scratch file in "/ext": the part before the
// position, the inserted data, the part after the deleted bytes.
bool file_stream_delete_and_insert(Stream* stream,
                                   size_t delete_size,
                                   StreamWriteCB write_callback,
                                   const void* context) {
    FileStream* self = as_file_stream(stream);
    ToviString* name = tovi_string_alloc();
    storage_get_next_filename(self->storage, STORAGE_EXT_PATH_PREFIX, ".scratch", ".pad", name,
                              255);
    ToviString* scratch_path =
        tovi_string_alloc_printf(STORAGE_EXT_PATH_PREFIX "/%s.pad", tovi_string_get_cstr(name));
    tovi_string_free(name);
    Stream* scratch = file_stream_alloc(self->storage);
    // The do-while(false) lets any failing step break to the cleanup below, which frees and
    // removes the scratch file in every case; done is set only by the final seek.
    bool done = false;
    do {
        if(!file_stream_open(scratch, tovi_string_get_cstr(scratch_path), FSAM_READ_WRITE,
                             FSOM_CREATE_NEW)) {
            break;
        }
        size_t position = stream_tell(stream);
        if(!stream_rewind(stream)) break;
        if(stream_copy(stream, scratch, position) != position) break;
        size_t rest = stream_size(stream) - position;
        // Clamped to the bytes after the position, so a delete_size past the end removes only the
        // rest.
        size_t skip = delete_size < rest ? delete_size : rest;
        if(!stream_seek(stream, static_cast<int32_t>(position + skip), StreamOffsetFromStart))
            break;
        // A null callback inserts nothing, leaving a plain deletion.
        if(write_callback && !write_callback(scratch, context)) break;
        size_t new_position = stream_tell(scratch);
        // Example: "ABCDEFGH" at position 3, deleting 2 and inserting "xy": scratch gets "ABC",
        // the source seeks to 5, "xy" makes new_position 5, then "FGH" follows, giving "ABCxyFGH".
        size_t tail = stream_size(stream) - stream_tell(stream);
        if(stream_copy(stream, scratch, tail) != tail) break;
        size_t total = stream_size(scratch);
        if(!stream_rewind(scratch) || !stream_rewind(stream)) break;
        if(stream_copy(scratch, stream, total) != total) break;
        // Truncating once the rebuilt content is written back drops leftover old bytes when the
        // result is shorter; the position then goes just after the inserted data.
        if(!storage_file_truncate(self->file)) break;
        done = stream_seek(stream, static_cast<int32_t>(new_position), StreamOffsetFromStart);
    } while(false);
    stream_free(scratch);
    storage_simply_remove(self->storage, tovi_string_get_cstr(scratch_path));
    tovi_string_free(scratch_path);
    return done;
}

// Entries are positional, so their order must follow the fields of StreamVTable.
const StreamVTable kFileStreamVTable = {
    file_stream_free,  file_stream_eof,  file_stream_clean,
    file_stream_seek,  file_stream_tell, file_stream_size,
    file_stream_write, file_stream_read, file_stream_delete_and_insert,
};

}  // namespace

extern "C" {

Stream* file_stream_alloc(Storage* storage) {
    tovi_check(storage);
    // Each stream gets its own File handle from storage.
    auto* self = static_cast<FileStream*>(malloc(sizeof(FileStream)));
    self->stream_base.vtable = &kFileStreamVTable;
    self->storage = storage;
    self->file = storage_file_alloc(storage);
    return &self->stream_base;
}

bool file_stream_open(Stream* stream,
                      const char* path,
                      FS_AccessMode access_mode,
                      FS_OpenMode open_mode) {
    return storage_file_open(as_file_stream(stream)->file, path, access_mode, open_mode);
}

bool file_stream_close(Stream* stream) {
    return storage_file_close(as_file_stream(stream)->file);
}

FS_Error file_stream_get_error(Stream* stream) {
    return storage_file_get_error(as_file_stream(stream)->file);
}

}  // extern "C"
