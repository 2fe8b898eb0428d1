/*
 * Opens tar archives on storage, either plain or heatshrink-compressed, and unpacks their entries
 * under a destination folder. Opening chooses read, write, seek and close hooks and gives them to
 * microtar through attach. The stream behind those hooks is either the archive's File or a heap
 * HeatshrinkStream, and a non-null tar.close marks an open archive. tar_archive_unpack_to walks
 * the headers with mtar_read_header and mtar_next, cleans each name and asks the optional filter.
 * It then makes folders or copies file data through copy_entry. Names that are absolute or contain
 * a ".." part are refused on the raw name and again after the name converter.
 */
#include "tar_archive.h"

#include <microtar.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "compress.h"
#include "path.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"

namespace {

constexpr const char* kTag = "TarArch";
// Size of the heap buffer that copy_entry moves entry data through; a 20000-byte entry goes across
// as 16384 bytes and then 3616 bytes.
constexpr size_t kCopyBuffer = 16384;
constexpr uint16_t kDecodeBuffer = 16384;
constexpr uint32_t kHeatshrinkMagic = 0x53445348;  // "HSDS"
// The magic is at offsets 0 to 3, the window at 5 and the lookahead at 6; a seek to 0 puts the
// file just past these bytes.
constexpr uint32_t kHeaderSize = 7;
// Up to 10 open attempts 25 ms apart, so a target that never opens holds the unpack for about a
// quarter second before it fails.
constexpr int kOpenTries = 10;
constexpr uint32_t kOpenRetryMs = 25;
constexpr size_t kExtensionMax = 8;

// State behind tar.stream in compressed mode. The decoder pulls raw bytes from the file through
// heatshrink_source and is given a pointer to the config, so the config is kept here beside it.
struct HeatshrinkStream {
    CompressConfigHeatshrink heatshrink_config;
    File* stream;
    CompressStreamDecoder* decoder;
};

}  // namespace

// tar.close is null exactly when no archive is open; open, close and free all rely on this.
struct TarArchive {
    Storage* storage;
    File* stream;
    mtar_t tar;
    tar_unpack_file_cb unpack_cb;
    void* unpack_cb_context;
};

namespace {

// Returns the byte count only when all of it was read, so a short read fails microtar's read.
int plain_read(mtar_t* tar, void* data, unsigned size) {
    auto* file = static_cast<File*>(tar->stream);
    return storage_file_read(file, data, size) == size ? static_cast<int>(size) : MTAR_EREADFAIL;
}

int plain_write(mtar_t* tar, const void* data, unsigned size) {
    auto* file = static_cast<File*>(tar->stream);
    return storage_file_write(file, data, size) == size ? static_cast<int>(size) : MTAR_EWRITEFAIL;
}

int plain_seek(mtar_t* tar, unsigned pos) {
    return storage_file_seek(static_cast<File*>(tar->stream), pos, true) ? MTAR_ESUCCESS
                                                                         : MTAR_ESEEKFAIL;
}

int plain_close(mtar_t* tar) {
    storage_file_close(static_cast<File*>(tar->stream));
    return MTAR_ESUCCESS;
}

int32_t heatshrink_source(void* context, uint8_t* buffer, size_t size) {
    auto* hs = static_cast<HeatshrinkStream*>(context);
    return static_cast<int32_t>(storage_file_read(hs->stream, buffer, size));
}

// The decoder either fills all size bytes or the read fails.
int heatshrink_read(mtar_t* tar, void* data, unsigned size) {
    auto* hs = static_cast<HeatshrinkStream*>(tar->stream);
    return compress_stream_decoder_read(hs->decoder, static_cast<uint8_t*>(data), size)
               ? static_cast<int>(size)
               : MTAR_EREADFAIL;
}

// Offset 0 means restart: the file goes back to just after the header and the decoder is reset, so
// a rewind replays the archive from its start. Any other offset goes to the decoder's seek in the
// decompressed stream.
int heatshrink_seek(mtar_t* tar, unsigned pos) {
    auto* hs = static_cast<HeatshrinkStream*>(tar->stream);
    if(pos == 0) {
        return storage_file_seek(hs->stream, kHeaderSize, true) &&
                       compress_stream_decoder_rewind(hs->decoder)
                   ? MTAR_ESUCCESS
                   : MTAR_ESEEKFAIL;
    }
    return compress_stream_decoder_seek(hs->decoder, pos) ? MTAR_ESUCCESS : MTAR_ESEEKFAIL;
}

// Frees the decoder, then closes the file, then frees the HeatshrinkStream; the File object stays
// owned by the archive.
int heatshrink_close(mtar_t* tar) {
    auto* hs = static_cast<HeatshrinkStream*>(tar->stream);
    compress_stream_decoder_free(hs->decoder);
    storage_file_close(hs->stream);
    free(hs);
    return MTAR_ESUCCESS;
}

// Zeroes microtar's state so positions from an earlier archive do not carry over. A null read hook
// makes tar_archive_unpack_to stop at its check.
void attach(TarArchive* archive,
            int (*read)(mtar_t*, void*, unsigned),
            int (*write)(mtar_t*, const void*, unsigned),
            int (*seek)(mtar_t*, unsigned),
            int (*close)(mtar_t*),
            void* stream) {
    std::memset(&archive->tar, 0, sizeof(archive->tar));
    archive->tar.read = read;
    archive->tar.write = write;
    archive->tar.seek = seek;
    archive->tar.close = close;
    archive->tar.stream = stream;
}

// The magic is read little-endian from bytes 0 to 3. If fewer than 7 bytes could be read it stays
// 0 and the file is refused. On any refusal the file is closed and nothing is attached.
bool open_heatshrink(TarArchive* archive, const char* path) {
    File* file = archive->stream;
    if(!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        storage_file_close(file);
        return false;
    }
    uint8_t header[kHeaderSize];
    uint32_t magic = 0;
    if(storage_file_read(file, header, kHeaderSize) == kHeaderSize) {
        magic = uint32_t{header[0]} | uint32_t{header[1]} << 8 | uint32_t{header[2]} << 16 |
                uint32_t{header[3]} << 24;
    }
    // heatshrink takes windows of 4 to 15 bits and a shorter lookahead.
    if(magic != kHeatshrinkMagic || header[5] < 4 || header[5] > 15 || header[6] < 3 ||
       header[6] >= header[5]) {
        // Example: window 8 with lookahead 4 passes, while window 8 with lookahead 8 ends here
        // because the lookahead must be smaller.
        storage_file_close(file);
        return false;
    }
    auto* hs = static_cast<HeatshrinkStream*>(malloc(sizeof(HeatshrinkStream)));
    hs->heatshrink_config = {header[5], header[6], kDecodeBuffer};
    hs->stream = file;
    hs->decoder = compress_stream_decoder_alloc(CompressTypeHeatshrink, &hs->heatshrink_config,
                                                heatshrink_source, hs);
    // No write hook, so compressed archives can only be read.
    attach(archive, heatshrink_read, nullptr, heatshrink_seek, heatshrink_close, hs);
    return true;
}

// A name that would leave the destination: absolute, or with a ".." part.
bool leaves_folder(const char* name) {
    if(name[0] == '/' || name[0] == '\\') return true;
    const char* part = name;
    while(true) {
        // Splits on both slash kinds. "a/../b" is refused at its second part, while "a..b" and
        // "..." pass because only a part of exactly two dots counts. An empty name passes.
        size_t length = std::strcspn(part, "/\\");
        if(length == 2 && part[0] == '.' && part[1] == '.') return true;
        if(part[length] == '\0') return false;
        part += length + 1;
    }
}

// Drops "." parts ("./a/./b" is "a/b"): GNU tar writes them for "-C dir .".
void drop_dot_parts(char* name) {
    // Works in place. out never runs ahead of part, so memmove needs no second buffer. Empty parts
    // are dropped too: "a//b" becomes "a/b", "dir/" becomes "dir", and "./" becomes "", which the
    // unpack loop treats as the root.
    char* out = name;
    const char* part = name;
    while(*part) {
        size_t length = std::strcspn(part, "/");
        bool dot = length == 1 && part[0] == '.';
        if(!dot && length > 0) {
            if(out != name) *out++ = '/';
            std::memmove(out, part, length);
            out += length;
        }
        part += length;
        if(*part == '/') part++;
    }
    *out = '\0';
}

// The name converter is not applied to folder names.
bool make_folder(TarArchive* archive, const char* destination, const char* name) {
    ToviString* path = tovi_string_alloc();
    path_concat(destination, name, path);
    bool made = storage_simply_mkdir(archive->storage, tovi_string_get_cstr(path));
    tovi_string_free(path);
    return made;
}

// Reads the current entry's data in pieces of at most kCopyBuffer and stops at the first failed
// read or short write.
bool copy_entry(TarArchive* archive, File* target, unsigned size) {
    auto* buffer = static_cast<uint8_t*>(malloc(kCopyBuffer));
    bool copied = true;
    while(copied && size > 0) {
        unsigned piece = static_cast<unsigned>(std::min<size_t>(size, kCopyBuffer));
        copied = mtar_read_data(&archive->tar, buffer, piece) == MTAR_ESUCCESS &&
                 storage_file_write(target, buffer, piece) == piece;
        size -= piece;
    }
    free(buffer);
    return copied;
}

bool extract_file(TarArchive* archive,
                  const char* destination,
                  const mtar_header_t& header,
                  Storage_name_converter converter) {
    TOVI_LOG_D(kTag, "Extracting %u bytes to '%s'", header.size, header.name);
    // The converter edits a copy, so header.name keeps the unconverted name.
    ToviString* name = tovi_string_alloc_set_str(header.name);
    if(converter) converter(name);
    // Checked again because the converter may produce an absolute name or a ".." part. A refusal
    // returns true, so unpacking goes on with the next entry.
    if(leaves_folder(tovi_string_get_cstr(name))) {
        TOVI_LOG_W(kTag, "not extracting entry outside the folder \"%s\"",
                   tovi_string_get_cstr(name));
        tovi_string_free(name);
        return true;
    }
    ToviString* path = tovi_string_alloc();
    path_concat(destination, tovi_string_get_cstr(name), path);
    File* target = storage_file_alloc(archive->storage);
    bool opened = false;
    for(int tries = kOpenTries; tries > 0 && !opened; tries--) {
        opened =
            storage_file_open(target, tovi_string_get_cstr(path), FSAM_WRITE, FSOM_CREATE_ALWAYS);
        if(!opened) {
            TOVI_LOG_W(kTag, "Failed to open '%s', reties: %d", tovi_string_get_cstr(path),
                       tries - 1);
            storage_file_close(target);
            tovi_delay_ms(kOpenRetryMs);
        }
    }
    // A target that could not be opened fails the whole unpack.
    bool done = opened && copy_entry(archive, target, header.size);
    storage_file_free(target);
    tovi_string_free(path);
    tovi_string_free(name);
    return done;
}

}  // namespace

extern "C" {

TarArchive* tar_archive_alloc(Storage* storage) {
    tovi_check(storage);
    auto* archive = static_cast<TarArchive*>(malloc(sizeof(TarArchive)));
    std::memset(archive, 0, sizeof(*archive));
    archive->storage = storage;
    archive->stream = storage_file_alloc(storage);
    return archive;
}

void tar_archive_free(TarArchive* archive) {
    tovi_check(archive);
    tar_archive_close(archive);
    storage_file_free(archive->stream);
    free(archive);
}

// With no archive open this only re-zeroes the state, so a second call does nothing more. The
// cleared state also lets tar_archive_open be called again.
void tar_archive_close(TarArchive* archive) {
    tovi_check(archive);
    if(archive->tar.close) mtar_close(&archive->tar);
    std::memset(&archive->tar, 0, sizeof(archive->tar));
}

TarOpenMode tar_archive_get_mode_for_path(const char* path) {
    tovi_check(path);
    ToviString* text = tovi_string_alloc_set_str(path);
    char extension[kExtensionMax] = "";
    path_extract_extension(text, extension, sizeof(extension));
    tovi_string_free(text);
    // Exact, case-sensitive match: "a.ths" is compressed, while "a.THS" and "a.tar" are plain.
    return std::strcmp(extension, ".ths") == 0 ? TarOpenModeReadHeatshrink : TarOpenModeRead;
}

bool tar_archive_open(TarArchive* archive, const char* path, TarOpenMode mode) {
    tovi_check(archive);
    tovi_check(path);
    // Opening an archive that is already open crashes; a failed open leaves it closed.
    tovi_check(!archive->tar.close);
    File* file = archive->stream;
    switch(mode) {
    case TarOpenModeRead:
        if(!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
            storage_file_close(file);
            return false;
        }
        attach(archive, plain_read, nullptr, plain_seek, plain_close, file);
        return true;
    case TarOpenModeWrite:
        if(!storage_file_open(file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
            storage_file_close(file);
            return false;
        }
        attach(archive, nullptr, plain_write, plain_seek, plain_close, file);
        return true;
    case TarOpenModeReadHeatshrink:
        return open_heatshrink(archive, path);
    default:
        return false;
    }
}

void tar_archive_set_file_callback(TarArchive* archive,
                                   tar_unpack_file_cb callback,
                                   void* context) {
    tovi_check(archive);
    archive->unpack_cb = callback;
    archive->unpack_cb_context = context;
}

// Needs an archive opened for reading; write mode has no read hook and crashes the check below.
// Success requires the walk to end with MTAR_ENULLRECORD, so a truncated archive or any failed
// step returns false.
bool tar_archive_unpack_to(TarArchive* archive,
                           const char* destination,
                           Storage_name_converter converter) {
    tovi_check(archive);
    tovi_check(destination);
    tovi_check(archive->tar.read);
    TOVI_LOG_I(kTag, "Restoring '%s'", destination);
    mtar_header_t header;
    int err;
    bool failed = false;
    while(!failed && (err = mtar_read_header(&archive->tar, &header)) == MTAR_ESUCCESS) {
        // Dots are dropped only from names that stay inside. An absolute name keeps its leading
        // slash and is refused below rather than turned into a relative name.
        if(!leaves_folder(header.name)) drop_dot_parts(header.name);
        // The filter sees the cleaned name, and an entry it skips still passes through mtar_next.
        bool is_directory = header.type == MTAR_TDIR;
        if(archive->unpack_cb &&
           !archive->unpack_cb(header.name, is_directory, archive->unpack_cb_context)) {
            TOVI_LOG_W(kTag, "filter: skipping entry \"%s\"", header.name);
        } else if(is_directory && (std::strcmp(header.name, "/") == 0 || !header.name[0])) {
            // The archive's root.
        } else if((is_directory || header.type == MTAR_TREG) && leaves_folder(header.name)) {
            TOVI_LOG_W(kTag, "not extracting entry outside the folder \"%s\"", header.name);
        } else if(is_directory) {
            // A folder that cannot be made stops the unpack.
            failed = !make_folder(archive, destination, header.name);
        } else if(header.type == MTAR_TREG) {
            failed = !extract_file(archive, destination, header, converter);
        } else {
            // Links and every other entry type are never created.
            TOVI_LOG_W(kTag, "not extracting unsupported type \"%s\"", header.name);
        }
        // Moves to the next header; a failure there ends the walk as a failure.
        if(!failed) failed = mtar_next(&archive->tar) != MTAR_ESUCCESS;
    }
    return !failed && err == MTAR_ENULLRECORD;
}

}  // extern "C"
