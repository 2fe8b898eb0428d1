// Our microtar against GNU tar: what one writes, the other reads.

#include <gtest/gtest.h>
#include <microtar.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace {

// An archive held in memory.
struct Buffer {
    // Holds the whole archive; appends go to the end whatever the value of at.
    std::string bytes;
    // The read cursor, which only reads and seeks move.
    size_t at = 0;
};

// Reads the whole request or fails with MTAR_EREADFAIL; nothing is copied and the cursor stays put
// if the request runs past the end.
int buffer_read(mtar_t* tar, void* data, unsigned size) {
    auto* buffer = static_cast<Buffer*>(tar->stream);
    if(buffer->at + size > buffer->bytes.size()) return MTAR_EREADFAIL;
    std::memcpy(data, buffer->bytes.data() + buffer->at, size);
    buffer->at += size;
    return static_cast<int>(size);
}

int buffer_write(mtar_t* tar, const void* data, unsigned size) {
    auto* buffer = static_cast<Buffer*>(tar->stream);
    buffer->bytes.append(static_cast<const char*>(data), size);
    return static_cast<int>(size);
}

// A seek may land exactly at the end (pos == size), but not beyond it.
int buffer_seek(mtar_t* tar, unsigned pos) {
    auto* buffer = static_cast<Buffer*>(tar->stream);
    if(pos > buffer->bytes.size()) return MTAR_ESEEKFAIL;
    buffer->at = pos;
    return MTAR_ESUCCESS;
}

// The Buffer belongs to the caller, so closing has nothing to free.
int buffer_close(mtar_t*) {
    return MTAR_ESUCCESS;
}

// The mtar_t is zeroed so its fields other than the callbacks start at 0. It keeps a pointer to
// buffer, so buffer must outlive it.
mtar_t over(Buffer& buffer) {
    mtar_t tar;
    std::memset(&tar, 0, sizeof(tar));
    tar.read = buffer_read;
    tar.write = buffer_write;
    tar.seek = buffer_seek;
    tar.close = buffer_close;
    tar.stream = &buffer;
    return tar;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The 1000 declared bytes are written as 600 and then 400. One more byte goes past the declared
// size and is refused. finalize must leave the archive a whole number of 512-byte blocks.
TEST(Microtar, WhatItWritesGnuTarExtracts) {
    Buffer buffer;
    mtar_t tar = over(buffer);
    const std::string content(1000, 'q');
    ASSERT_EQ(mtar_write_dir_header(&tar, "folder/"), MTAR_ESUCCESS);
    ASSERT_EQ(mtar_write_file_header(&tar, "folder/file.txt", content.size()), MTAR_ESUCCESS);
    ASSERT_EQ(mtar_write_data(&tar, content.data(), 600), MTAR_ESUCCESS);
    ASSERT_EQ(mtar_write_data(&tar, content.data() + 600, 400), MTAR_ESUCCESS);
    EXPECT_EQ(mtar_write_data(&tar, "x", 1), MTAR_EWRITEFAIL);
    ASSERT_EQ(mtar_finalize(&tar), MTAR_ESUCCESS);
    EXPECT_EQ(buffer.bytes.size() % 512, 0u);

    test::TempDir folder;
    std::ofstream(folder.path() / "ours.tar", std::ios::binary) << buffer.bytes;
    // Paths are in single quotes so the shell reads them as one word each.
    std::string command = "tar -xf '" + (folder.path() / "ours.tar").string() + "' -C '" +
                          folder.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_text(folder.path() / "folder" / "file.txt"), content);
}

// mtar_find leaves the stream at two.txt's data. After its 6 bytes, a 7th read fails. mtar_next
// then reaches the null record that ends the archive.
TEST(Microtar, ReadsGnuTarHeadersDataAndTheEnd) {
    test::TempDir folder;
    std::ofstream(folder.path() / "one.txt") << "first";
    std::ofstream(folder.path() / "two.txt") << "second";
    std::string command = "tar -cf '" + (folder.path() / "gnu.tar").string() + "' -C '" +
                          folder.path().string() + "' one.txt two.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Buffer buffer{read_text(folder.path() / "gnu.tar")};
    mtar_t tar = over(buffer);

    mtar_header_t header;
    ASSERT_EQ(mtar_find(&tar, "two.txt", &header), MTAR_ESUCCESS);
    EXPECT_EQ(header.size, 6u);
    EXPECT_EQ(header.type, static_cast<unsigned>(MTAR_TREG));
    char text[7] = {};
    ASSERT_EQ(mtar_read_data(&tar, text, 6), MTAR_ESUCCESS);
    EXPECT_STREQ(text, "second");
    EXPECT_EQ(mtar_read_data(&tar, text, 1), MTAR_EREADFAIL);
    ASSERT_EQ(mtar_next(&tar), MTAR_ESUCCESS);
    EXPECT_EQ(mtar_read_header(&tar, &header), MTAR_ENULLRECORD);
    EXPECT_EQ(mtar_find(&tar, "three.txt", nullptr), MTAR_ENOTFOUND);

    // Rewinding makes the next read start at offset 0, so the changed first header is read again
    // and fails its checksum.
    buffer.bytes[148] ^= 1;  // the first header's checksum
    EXPECT_EQ(mtar_rewind(&tar), MTAR_ESUCCESS);
    EXPECT_EQ(mtar_read_header(&tar, &header), MTAR_EBADCHKSUM);
    EXPECT_STREQ(mtar_strerror(MTAR_EBADCHKSUM), "bad checksum");
}

}  // namespace
