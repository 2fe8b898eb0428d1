/*
 * Reads and writes tar archives through the I/O callbacks held in mtar_t, keeping the stream
 * position in `pos` itself. Reading goes through load_header, which reads one or more 512-byte
 * records, checks their checksum and caches the parsed entry in `header` with `header_valid` set.
 * mtar_read_header and mtar_read_data load that header on demand, and mtar_next and mtar_seek
 * clear it so the next call reads afresh. Writing is a header, then exactly `size` bytes of data,
 * which mtar_write_data pads to a record boundary, and at the end mtar_finalize.
 */
#include "microtar.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Every header and every entry's data start on a multiple of this size.
constexpr unsigned kRecord = 512;

// The on-disk header of one record (ustar layout).
struct RawHeader {
    char name[100];
    char mode[8];
    char owner[8];
    char group[8];
    char size[12];
    char mtime[12];
    char checksum[8];
    char type;
    char linkname[100];
    char magic[6];
    char version[2];
    char uname[32];
    char gname[32];
    char devmajor[8];
    char devminor[8];
    char prefix[155];
    char padding[12];
};
static_assert(sizeof(RawHeader) == kRecord);

// Rounds up to a whole number of records: 0 stays 0, 1 and 512 give 512, and 513 gives 1024.
unsigned round_up(unsigned value) {
    return (value + kRecord - 1) / kRecord * kRecord;
}

unsigned checksum_of(const RawHeader& raw) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&raw);
    // The checksum field itself counts as eight blanks (8 * 32 = 256), so the sum does not depend
    // on what the field holds, both on reading and before it is filled on writing.
    unsigned sum = 8 * ' ';
    for(size_t index = 0; index < sizeof(raw); index++) {
        bool in_field = index >= offsetof(RawHeader, checksum) &&
                        index < offsetof(RawHeader, checksum) + sizeof(raw.checksum);
        if(!in_field) sum += bytes[index];
    }
    return sum;
}

// Leading blanks are skipped and the digits end at the first non-octal byte, so a NUL or blank
// terminator ends the parse and a field with no digits gives 0; e.g. "0000644" gives 420.
unsigned parse_octal(const char* field, size_t size) {
    unsigned value = 0;
    size_t index = 0;
    while(index < size && field[index] == ' ')
        index++;
    for(; index < size && field[index] >= '0' && field[index] <= '7'; index++) {
        value = value * 8 + static_cast<unsigned>(field[index] - '0');
    }
    return value;
}

// Copies a field that may fill its whole width without a terminator.
void copy_field(char* target, size_t target_size, const char* field, size_t field_size) {
    // strnlen keeps the scan inside the field, and a longer value is cut to target_size - 1 bytes
    // so the target is always terminated.
    size_t length = strnlen(field, field_size);
    if(length >= target_size) length = target_size - 1;
    std::memcpy(target, field, length);
    target[length] = '\0';
}

int tread(mtar_t* tar, void* data, unsigned size) {
    // Any non-negative result counts as the whole `size` having been transferred; `pos` tracks the
    // stream only through these helpers and mtar_seek.
    int err = tar->read(tar, data, size);
    if(err < 0) return err;
    tar->pos += size;
    return MTAR_ESUCCESS;
}

int twrite(mtar_t* tar, const void* data, unsigned size) {
    int err = tar->write(tar, data, size);
    if(err < 0) return err;
    tar->pos += size;
    return MTAR_ESUCCESS;
}

// An all-zero record marks the end of an archive.
bool is_null_record(const RawHeader& raw) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&raw);
    for(size_t index = 0; index < sizeof(raw); index++) {
        if(bytes[index]) return false;
    }
    return true;
}

int read_raw(mtar_t* tar, RawHeader* raw) {
    int err = tread(tar, raw, kRecord);
    if(err) return err;
    if(is_null_record(*raw)) return MTAR_ENULLRECORD;
    if(parse_octal(raw->checksum, sizeof(raw->checksum)) != checksum_of(*raw)) {
        return MTAR_EBADCHKSUM;
    }
    return MTAR_ESUCCESS;
}

// Reads a GNU long name record's data into `name`.
int read_long_name(mtar_t* tar, unsigned size, char* name) {
    // The data spans whole records, and all of them are consumed so the cursor ends on the next
    // header; bytes past MTAR_NAME_MAX - 1 are counted but not stored.
    unsigned left = round_up(size);
    unsigned kept = 0;
    char block[kRecord];
    while(left > 0) {
        int err = tread(tar, block, kRecord);
        if(err) return err;
        for(unsigned index = 0; index < kRecord && kept < size; index++) {
            if(kept < MTAR_NAME_MAX - 1) name[kept] = block[index];
            kept++;
        }
        left -= kRecord;
    }
    // The check comes after reading so that, even on failure, the cursor has passed the long
    // name's records; the stored name is terminated at its declared size.
    if(size == 0 || size >= MTAR_NAME_MAX) return MTAR_EFAILURE;
    name[size] = '\0';
    return MTAR_ESUCCESS;
}

// Reads the header at the cursor, with any long name record before it.
int load_header(mtar_t* tar) {
    RawHeader raw;
    char long_name[MTAR_NAME_MAX];
    bool have_long_name = false;
    while(true) {
        // After the loop this holds the position of the real header, past any 'L' records before
        // it.
        tar->last_header = tar->pos;
        int err = read_raw(tar, &raw);
        if(err) return err;
        // Each 'L' record is followed by another header, and a later long name overwrites an
        // earlier one.
        if(raw.type != 'L') break;
        err = read_long_name(tar, parse_octal(raw.size, sizeof(raw.size)), long_name);
        if(err) return err;
        have_long_name = true;
    }
    mtar_header_t& h = tar->header;
    std::memset(&h, 0, sizeof(h));
    h.mode = parse_octal(raw.mode, sizeof(raw.mode));
    h.owner = parse_octal(raw.owner, sizeof(raw.owner));
    h.size = parse_octal(raw.size, sizeof(raw.size));
    h.mtime = parse_octal(raw.mtime, sizeof(raw.mtime));
    // A NUL type byte counts as a regular file.
    h.type = raw.type ? static_cast<unsigned char>(raw.type) : unsigned{MTAR_TREG};
    if(have_long_name) {
        std::strcpy(h.name, long_name);
    } else if(std::memcmp(raw.magic, "ustar", 5) == 0 && raw.prefix[0]) {
        char prefix[156];
        char name[101];
        copy_field(prefix, sizeof(prefix), raw.prefix, sizeof(raw.prefix));
        copy_field(name, sizeof(name), raw.name, sizeof(raw.name));
        if(std::strlen(prefix) + 1 + std::strlen(name) >= sizeof(h.name)) return MTAR_EFAILURE;
        std::strcpy(h.name, prefix);
        std::strcat(h.name, "/");
        std::strcat(h.name, name);
    } else {
        copy_field(h.name, sizeof(h.name), raw.name, sizeof(raw.name));
    }
    copy_field(h.linkname, sizeof(h.linkname), raw.linkname, sizeof(raw.linkname));
    // The data begins right after the last header record; mtar_next and mtar_read_data measure
    // from here.
    tar->data_start = tar->pos;
    tar->remaining_data = h.size;
    tar->header_valid = 1;
    return MTAR_ESUCCESS;
}

void write_octal(char* field, size_t size, unsigned value) {
    // The value is zero-padded to fill the field less its terminator, e.g. mode 0644 in 8 bytes is
    // "0000644" and a size of 1000 in 12 bytes is "00000001750".
    std::snprintf(field, size, "%0*o", static_cast<int>(size - 1), value);
}

}  // namespace

extern "C" {

const char* mtar_strerror(int err) {
    switch(err) {
    case MTAR_ESUCCESS:
        return "success";
    case MTAR_EFAILURE:
        return "failure";
    case MTAR_EOPENFAIL:
        return "could not open";
    case MTAR_EREADFAIL:
        return "could not read";
    case MTAR_EWRITEFAIL:
        return "could not write";
    case MTAR_ESEEKFAIL:
        return "could not seek";
    case MTAR_EBADCHKSUM:
        return "bad checksum";
    case MTAR_ENULLRECORD:
        return "null record";
    case MTAR_ENOTFOUND:
        return "file not found";
    default:
        return "unknown error";
    }
}

int mtar_close(mtar_t* tar) {
    return tar->close(tar);
}

int mtar_seek(mtar_t* tar, unsigned pos) {
    int err = tar->seek(tar, pos);
    if(err < 0) return err;
    tar->pos = pos;
    // The cached header belongs to the old position, so the next read loads the header found at
    // `pos`.
    tar->header_valid = 0;
    return MTAR_ESUCCESS;
}

int mtar_rewind(mtar_t* tar) {
    tar->remaining_data = 0;
    tar->last_header = 0;
    return mtar_seek(tar, 0);
}

int mtar_next(mtar_t* tar) {
    if(!tar->header_valid) {
        int err = load_header(tar);
        if(err) return err;
    }
    // The next header starts at the data's end rounded up to a record. When reading has already
    // reached it, as after an empty entry, no seek is issued. Reads stop at the data's end, so
    // this seek only ever goes forward.
    unsigned next = tar->data_start + round_up(tar->header.size);
    int err = next == tar->pos ? MTAR_ESUCCESS : mtar_seek(tar, next);
    tar->header_valid = 0;
    tar->remaining_data = 0;
    return err;
}

int mtar_find(mtar_t* tar, const char* name, mtar_header_t* h) {
    int err = mtar_rewind(tar);
    if(err) return err;
    mtar_header_t header;
    while((err = mtar_read_header(tar, &header)) == MTAR_ESUCCESS) {
        if(std::strcmp(header.name, name) == 0) {
            if(h) *h = header;
            return MTAR_ESUCCESS;
        }
        err = mtar_next(tar);
        if(err) return err;
    }
    // Reaching the end-of-archive record means the name is absent.
    return err == MTAR_ENULLRECORD ? MTAR_ENOTFOUND : err;
}

int mtar_read_header(mtar_t* tar, mtar_header_t* h) {
    if(!tar->header_valid) {
        int err = load_header(tar);
        if(err) return err;
    }
    if(h) *h = tar->header;
    return MTAR_ESUCCESS;
}

int mtar_read_data(mtar_t* tar, void* ptr, unsigned size) {
    if(!tar->header_valid) {
        int err = load_header(tar);
        if(err) return err;
    }
    // A read past the current entry's data is refused before any I/O.
    if(size > tar->remaining_data) return MTAR_EREADFAIL;
    int err = tread(tar, ptr, size);
    if(err) return err;
    tar->remaining_data -= size;
    return MTAR_ESUCCESS;
}

int mtar_write_header(mtar_t* tar, const mtar_header_t* h) {
    // Only the plain name field is written, so the name must fit in 99 bytes plus its terminator;
    // no long name or prefix is produced.
    if(std::strlen(h->name) >= sizeof(RawHeader::name)) return MTAR_EFAILURE;
    RawHeader raw;
    std::memset(&raw, 0, sizeof(raw));
    std::strcpy(raw.name, h->name);
    write_octal(raw.mode, sizeof(raw.mode), h->mode);
    write_octal(raw.owner, sizeof(raw.owner), h->owner);
    write_octal(raw.group, sizeof(raw.group), 0);
    write_octal(raw.size, sizeof(raw.size), h->size);
    write_octal(raw.mtime, sizeof(raw.mtime), h->mtime);
    raw.type = static_cast<char>(h->type ? h->type : unsigned{MTAR_TREG});
    copy_field(raw.linkname, sizeof(raw.linkname), h->linkname, sizeof(h->linkname));
    std::memcpy(raw.magic, "ustar", 6);
    std::memcpy(raw.version, "00", 2);
    // Six octal digits, then the NUL that snprintf puts at index 6 and a blank at index 7. The sum
    // is taken while the field is still zero, which checksum_of counts as blanks anyway.
    std::snprintf(raw.checksum, sizeof(raw.checksum), "%06o", checksum_of(raw));
    raw.checksum[7] = ' ';
    // remaining_data now counts the bytes mtar_write_data must still receive.
    tar->remaining_data = h->size;
    return twrite(tar, &raw, kRecord);
}

int mtar_write_file_header(mtar_t* tar, const char* name, unsigned size) {
    mtar_header_t h;
    std::memset(&h, 0, sizeof(h));
    std::snprintf(h.name, sizeof(h.name), "%s", name);
    h.size = size;
    h.type = MTAR_TREG;
    h.mode = 0644;
    return mtar_write_header(tar, &h);
}

int mtar_write_dir_header(mtar_t* tar, const char* name) {
    mtar_header_t h;
    std::memset(&h, 0, sizeof(h));
    std::snprintf(h.name, sizeof(h.name), "%s", name);
    h.type = MTAR_TDIR;
    h.mode = 0755;
    return mtar_write_header(tar, &h);
}

int mtar_write_data(mtar_t* tar, const void* data, unsigned size) {
    if(size > tar->remaining_data) return MTAR_EWRITEFAIL;
    int err = twrite(tar, data, size);
    if(err) return err;
    tar->remaining_data -= size;
    if(tar->remaining_data == 0) {
        static const char zeros[kRecord] = {};
        // Padding is measured from the absolute position; e.g. 700 bytes of data after a header at
        // 0 end at 1212, so 324 zero bytes bring it to 1536.
        unsigned padding = round_up(tar->pos) - tar->pos;
        if(padding) return twrite(tar, zeros, padding);
    }
    return MTAR_ESUCCESS;
}

int mtar_finalize(mtar_t* tar) {
    static const char zeros[kRecord * 2] = {};
    // Two all-zero records, the marker that read_raw reports as MTAR_ENULLRECORD.
    return twrite(tar, zeros, sizeof(zeros));
}

}  // extern "C"
