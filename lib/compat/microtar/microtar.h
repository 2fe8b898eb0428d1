#pragma once

// The subset of the microtar API the firmware uses, with microtar's names and
// semantics: a tar reader (and a small writer) over caller-supplied I/O
// callbacks. I/O callbacks return a negative MTAR_E* code on failure and
// anything else on success.
//
// Where this one goes beyond the original, for archives made by GNU tar and
// for streams that cannot seek backwards:
//   - GNU long names ('L' records) and the ustar name prefix are read into
//     `name`, which holds MTAR_NAME_MAX bytes;
//   - reading a header, its data and moving to the next entry only ever seek
//     forward, so a decompressing stream can feed it.

#ifdef __cplusplus
extern "C" {
#endif

#define MTAR_NAME_MAX 512

enum {
    MTAR_ESUCCESS = 0,
    MTAR_EFAILURE = -1,
    MTAR_EOPENFAIL = -2,
    MTAR_EREADFAIL = -3,
    MTAR_EWRITEFAIL = -4,
    MTAR_ESEEKFAIL = -5,
    MTAR_EBADCHKSUM = -6,
    MTAR_ENULLRECORD = -7,
    MTAR_ENOTFOUND = -8,
};

enum {
    MTAR_TREG = '0',
    MTAR_TLNK = '1',
    MTAR_TSYM = '2',
    MTAR_TCHR = '3',
    MTAR_TBLK = '4',
    MTAR_TDIR = '5',
    MTAR_TFIFO = '6',
};

typedef struct {
    unsigned mode;
    unsigned owner;
    unsigned size;
    unsigned mtime;
    unsigned type;
    char name[MTAR_NAME_MAX];
    char linkname[100];
} mtar_header_t;

typedef struct mtar_t mtar_t;

struct mtar_t {
    int (*read)(mtar_t* tar, void* data, unsigned size);
    int (*write)(mtar_t* tar, const void* data, unsigned size);
    int (*seek)(mtar_t* tar, unsigned pos);
    int (*close)(mtar_t* tar);
    void* stream;
    unsigned pos;
    unsigned remaining_data;
    unsigned last_header;
    // The entry under the cursor, once its header was read.
    int header_valid;
    unsigned data_start;
    mtar_header_t header;
};

const char* mtar_strerror(int err);

int mtar_close(mtar_t* tar);
int mtar_seek(mtar_t* tar, unsigned pos);
int mtar_rewind(mtar_t* tar);
// Moves to the next entry.
int mtar_next(mtar_t* tar);
// Searches from the start for `name`; fills `h` (may be null) when found.
int mtar_find(mtar_t* tar, const char* name, mtar_header_t* h);
// The header of the current entry; MTAR_ENULLRECORD at the end.
int mtar_read_header(mtar_t* tar, mtar_header_t* h);
// The next `size` bytes of the current entry's data.
int mtar_read_data(mtar_t* tar, void* ptr, unsigned size);

int mtar_write_header(mtar_t* tar, const mtar_header_t* h);
int mtar_write_file_header(mtar_t* tar, const char* name, unsigned size);
int mtar_write_dir_header(mtar_t* tar, const char* name);
int mtar_write_data(mtar_t* tar, const void* data, unsigned size);
// Writes the two empty records that end an archive.
int mtar_finalize(mtar_t* tar);

#ifdef __cplusplus
}
#endif
