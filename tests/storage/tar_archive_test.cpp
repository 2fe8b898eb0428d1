// Archives made by GNU tar (and compressed by the heatshrink encoder) at test
// time, unpacked onto the card.

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <heatshrink_encoder.h>

#include <algorithm>

#include "compress.h"
#include "storage_fixture.h"
#include "tar/tar_archive.h"
#include "temp_dir.h"
#include "test_runtime.h"

namespace {

using TarArchives = test::StorageTest;
namespace fs = std::filesystem;

// Seeded, so the same seed always gives the same bytes. In every 4096 bytes, the first 2048 come
// from the generator and the rest are 'r'.
std::string random_bytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    // Half noise, half runs: something for the compressor to find.
    for(size_t index = 0; index < size; index++) {
        // The cast keeps the low byte of each generator value.
        bytes[index] = index % 4096 < 2048 ? static_cast<char>(generator()) : 'r';
    }
    return bytes;
}

int run(const std::string& command) {
    // Runs through the shell; 0 means the command succeeded.
    return std::system(command.c_str());
}

// The tree every archive test packs: "top/" with files, a subfolder, an
// empty folder.
void make_tree(const fs::path& root) {
    // Written on the host, into the work folder, outside the card.
    test::StorageTest::put(root / "top" / "a.txt", "alpha");
    test::StorageTest::put(root / "top" / "sub" / "b.bin", random_bytes(100000, 1));
    test::StorageTest::put(root / "top" / "sub" / "deeper" / "c.bin", random_bytes(40000, 2));
    fs::create_directories(root / "top" / "empty");
}

void expect_same_tree(const fs::path& expected, const fs::path& actual) {
    // Checks only that each entry of `expected` is in `actual`; extra entries in `actual` go
    // unnoticed.
    for(const auto& entry : fs::recursive_directory_iterator(expected)) {
        fs::path relative = fs::relative(entry.path(), expected);
        if(entry.is_directory()) {
            EXPECT_TRUE(fs::is_directory(actual / relative)) << relative;
        } else {
            // Files are compared by their whole content, read in binary.
            EXPECT_EQ(test::StorageTest::get(actual / relative),
                      test::StorageTest::get(entry.path()))
                << relative;
        }
    }
}

class TarFixtures : public TarArchives {
protected:
    // Packs `names` (relative to the work folder) into the main area as
    // `archive`, compressed when it ends in ".ths".
    void pack(const std::string& archive,
              const std::string& names,
              const std::string& options = "") {
        // tar first writes a plain archive in the work folder. `names` goes in unquoted, so
        // several space-separated names each become an entry, and `options` sits before -C.
        fs::path tar_file = work_.path() / "archive.tar";
        ASSERT_EQ(run("tar -cf '" + tar_file.string() + "' " + options + " -C '" +
                      work_.path().string() + "' " + names),
                  0);
        fs::path target = area("ext") / archive;
        // Archives ending in ".ths" are encoded by the heatshrink tool straight into the main
        // area; others are copied there, replacing any older archive.
        if(archive.ends_with(".ths")) {
            ASSERT_EQ(run(std::string(THS_ENCODE_PATH) + " '" + tar_file.string() + "' '" +
                          target.string() + "'"),
                      0);
        } else {
            fs::copy_file(tar_file, target, fs::copy_options::overwrite_existing);
        }
    }

    bool unpack(const std::string& archive,
                const char* destination,
                tar_unpack_file_cb filter = nullptr,
                Storage_name_converter converter = nullptr) {
        std::string path = "/ext/" + archive;
        TarArchive* tar = tar_archive_alloc(storage);
        bool opened =
            tar_archive_open(tar, path.c_str(), tar_archive_get_mode_for_path(path.c_str()));
        EXPECT_TRUE(opened) << archive;
        // A null filter is set too, in which case every entry is unpacked.
        tar_archive_set_file_callback(tar, filter, nullptr);
        // Unpacking runs only after a successful open; the archive is freed in both cases.
        bool done = opened && tar_archive_unpack_to(tar, destination, converter);
        tar_archive_free(tar);
        return done;
    }

    // A fresh host folder for each test, used to build trees and archives.
    test::TempDir work_;
};

TEST_F(TarFixtures, PlainAndCompressedArchivesUnpackTheWholeTree) {
    make_tree(work_.path());
    // The same tree goes through a plain and a compressed archive, with the destination emptied
    // and remade in each round.
    for(const std::string archive : {"tree.tar", "tree.tar.ths"}) {
        pack(archive, "top");
        fs::remove_all(area("ext") / "out");
        ASSERT_TRUE(storage_simply_mkdir(storage, "/ext/out"));
        test::LogCapture log;
        EXPECT_TRUE(unpack(archive, "/ext/out")) << archive;
        expect_same_tree(work_.path() / "top", area("ext") / "out" / "top");
        // The log must hold the restore line naming the destination folder.
        EXPECT_NE(log.text().find("[TarArch] \x1b[0mRestoring '/ext/out'"), std::string::npos);
    }
}

TEST_F(TarFixtures, LongNamesAndDotEntriesOfGnuTarUnpack) {
    // Names of 120 and 144 characters, longer than the 100-byte name field of a tar header, so GNU
    // tar writes extra long-name entries.
    std::string long_dir(120, 'd');
    std::string long_file = std::string(140, 'f') + ".txt";
    put(work_.path() / long_dir / long_file, "long");
    put(work_.path() / "short.txt", "short");
    // "long.ths" ends in ".ths", so it is compressed and opened in heatshrink mode.
    for(const std::string archive : {"long.tar", "long.ths"}) {
        // Packing "." gives names that begin with "./" plus an entry for "." itself.
        pack(archive, ".");
        fs::remove_all(area("ext") / "out");
        ASSERT_TRUE(storage_simply_mkdir(storage, "/ext/out"));
        EXPECT_TRUE(unpack(archive, "/ext/out")) << archive;
        EXPECT_EQ(get(area("ext") / "out" / long_dir / long_file), "long") << archive;
        EXPECT_EQ(get(area("ext") / "out" / "short.txt"), "short") << archive;
    }
}

TEST_F(TarFixtures, AFilteredArchiveSkipsEntriesAndStillFindsTheRest) {
    make_tree(work_.path());
    pack("tree.ths", "top");
    // Folders must be there already when the filter refuses them.
    fs::create_directories(area("ext") / "out" / "top" / "sub" / "deeper");
    test::LogCapture log;
    EXPECT_TRUE(unpack("tree.ths", "/ext/out", [](const char* name, bool is_directory, void*) {
        // Returns false for every folder and for b.bin, so only a.txt and c.bin are unpacked.
        return !is_directory && std::string(name) != "top/sub/b.bin";
    }));
    EXPECT_FALSE(fs::exists(area("ext") / "out" / "top" / "sub" / "b.bin"));
    EXPECT_EQ(get(area("ext") / "out" / "top" / "sub" / "deeper" / "c.bin"),
              get(work_.path() / "top" / "sub" / "deeper" / "c.bin"));
    // Each skipped entry is logged with its name.
    EXPECT_NE(log.text().find("filter: skipping entry \"top/sub/b.bin\""), std::string::npos);
}

TEST_F(TarFixtures, UnpackingReplacesFilesAndNeedsFolderEntries) {
    make_tree(work_.path());
    pack("tree.tar", "top");
    // The existing, longer file is replaced whole rather than overwritten in place, so no tail of
    // the old text is left.
    put(area("ext") / "out" / "top" / "a.txt", "an older and longer text");
    EXPECT_TRUE(unpack("tree.tar", "/ext/out"));
    EXPECT_EQ(get(area("ext") / "out" / "top" / "a.txt"), "alpha");

    // An archive with only a file entry and no entries for its folders.
    pack("files.tar", "top/sub/b.bin");
    // The destination does not exist and no folder entry makes it, so unpacking fails.
    EXPECT_FALSE(unpack("files.tar", "/ext/elsewhere"));
}

TEST_F(TarFixtures, AConverterRenamesEntries) {
    put(work_.path() / "x.txt", "x");
    pack("conv.tar", "x.txt");
    EXPECT_TRUE(unpack("conv.tar", "/ext", nullptr,
                       [](ToviString* name) { tovi_string_replace_str(name, "x", "renamed", 0); }));
    EXPECT_EQ(get(area("ext") / "renamed.txt"), "x");
}

TEST_F(TarFixtures, AHostileArchiveWritesNothingOutsideItsFolder) {
    // A folder outside the card that the archive tries to write into through a link.
    test::TempDir outside;
    fs::path victim = outside.path() / "victim";
    fs::create_directories(victim);
    fs::path cwd = work_.path() / "cwd";
    put(cwd / "inner" / "evil.txt", "evil");
    put(work_.path() / "storage-escape.txt", "up one");
    put(work_.path() / "up.txt", "up two");
    // "escape" inside the packed folder is a link to the victim folder.
    ASSERT_EQ(symlink(victim.c_str(), (cwd / "escape").c_str()), 0);
    // An absolute name, "../" names, a link out, then a file through the link.
    ASSERT_EQ(run("cd '" + cwd.string() + "' && tar -cPf ../abs.tar '" +
                  (cwd / "inner" / "evil.txt").string() +
                  "' ../storage-escape.txt inner/../../up.txt escape && "
                  "tar -rf ../abs.tar --transform 's,^inner,escape,' inner/evil.txt"),
              0);
    // Confirms the renamed entry escape/evil.txt is in the archive, so the unpack really does try
    // a write through the link.
    ASSERT_EQ(run("tar -tvf '" + (work_.path() / "abs.tar").string() + "' | grep -q 'escape/evil'"),
              0);
    fs::copy_file(work_.path() / "abs.tar", area("ext") / "hostile.tar");
    ASSERT_TRUE(storage_simply_mkdir(storage, "/ext/box"));
    test::LogCapture log;
    // The result is not checked; what counts is where files landed.
    unpack("hostile.tar", "/ext/box");

    // Nothing went through the link into the victim folder.
    EXPECT_TRUE(fs::is_empty(victim));
    EXPECT_FALSE(fs::exists(area("ext") / "storage-escape.txt"));
    // Neither "../" entry got out of the box folder, whether into the area or into the folder
    // beside it.
    EXPECT_FALSE(fs::exists(area("ext").parent_path() / "storage-escape.txt"));
    EXPECT_FALSE(fs::exists(area("ext") / "up.txt"));
    // Everything left in the area is either the archive itself or something inside box.
    for(const auto& entry : fs::recursive_directory_iterator(area("ext"))) {
        EXPECT_TRUE(entry.path() == area("ext") / "hostile.tar" ||
                    entry.path().string().starts_with((area("ext") / "box").string()))
            << entry.path();
    }
    EXPECT_NE(log.text().find("not extracting entry outside the folder"), std::string::npos)
        << log.text();
    // The link entry is refused as an unsupported type and named in the log.
    EXPECT_NE(log.text().find("not extracting unsupported type \"escape\""), std::string::npos)
        << log.text();
}

TEST_F(TarArchives, ACompressedArchiveWithoutItsHeaderDoesNotOpen) {
    // One file with a wrong header and one too short to hold it; the third path does not exist.
    put(area("ext") / "bad.ths", "HSDX\x01\x0d\x06 compressed bytes");
    put(area("ext") / "short.ths", "HSD");
    for(const char* path : {"/ext/bad.ths", "/ext/short.ths", "/ext/none.ths"}) {
        TarArchive* tar = tar_archive_alloc(storage);
        EXPECT_FALSE(tar_archive_open(tar, path, TarOpenModeReadHeatshrink)) << path;
        // No handle holds the file any more.
        EXPECT_NE(storage_common_remove(storage, path), FSE_ALREADY_OPEN) << path;
        tar_archive_free(tar);
    }
}

TEST(TarArchiveModes, TheModeFollowsTheExtension) {
    // Only a lower-case ".ths" at the very end picks heatshrink; one in a folder name or in upper
    // case does not.
    EXPECT_EQ(tar_archive_get_mode_for_path("/ext/update/x.tar.ths"), TarOpenModeReadHeatshrink);
    EXPECT_EQ(tar_archive_get_mode_for_path("/ext/x.tar"), TarOpenModeRead);
    EXPECT_EQ(tar_archive_get_mode_for_path("/ext/x.ths/file"), TarOpenModeRead);
    EXPECT_EQ(tar_archive_get_mode_for_path("/ext/x.THS"), TarOpenModeRead);
}

// Compressed "0123456789" as the encoder makes it.
std::vector<uint8_t> compressed_digits() {
    // Window 8 and lookahead 4, the same values the decoder config below uses.
    heatshrink_encoder* encoder = heatshrink_encoder_alloc(8, 4);
    size_t sunk = 0;
    heatshrink_encoder_sink(encoder, reinterpret_cast<uint8_t*>(const_cast<char*>("0123456789")),
                            10, &sunk);
    // Finishing before polling makes the encoder flush all its output.
    heatshrink_encoder_finish(encoder);
    std::vector<uint8_t> out(64);
    size_t produced = 0;
    // One poll into 64 bytes collects the output, and `produced` then trims the vector to its
    // length.
    heatshrink_encoder_poll(encoder, out.data(), out.size(), &produced);
    heatshrink_encoder_free(encoder);
    out.resize(produced);
    return out;
}

// Decoder input callback: hands out up to `size` bytes from the front of the vector and removes
// them, returning 0 once the vector is empty.
int32_t read_vector(void* context, uint8_t* buffer, size_t size) {
    auto* source = static_cast<std::vector<uint8_t>*>(context);
    size_t count = std::min(size, source->size());
    std::copy_n(source->begin(), count, buffer);
    source->erase(source->begin(), source->begin() + static_cast<long>(count));
    return static_cast<int32_t>(count);
}

TEST(CompressDecoder, ReadsSeeksForwardAndRewinds) {
    // The first two values match the encoder's window and lookahead.
    CompressConfigHeatshrink config = {8, 4, 64};
    std::vector<uint8_t> source = compressed_digits();
    CompressStreamDecoder* decoder =
        compress_stream_decoder_alloc(CompressTypeHeatshrink, &config, read_vector, &source);
    uint8_t text[4] = {};
    ASSERT_TRUE(compress_stream_decoder_read(decoder, text, 2));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 2), "01");
    // Seeking to 6 skips "2345" forward, so the next three bytes are "678".
    ASSERT_TRUE(compress_stream_decoder_seek(decoder, 6));
    ASSERT_TRUE(compress_stream_decoder_read(decoder, text, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), "678");
    // Only "9" is left, so asking for two bytes fails.
    EXPECT_FALSE(compress_stream_decoder_read(decoder, text, 2));
    // read_vector consumed the compressed bytes, so they are put back before the rewind restarts
    // decoding from the input's start.
    source = compressed_digits();
    ASSERT_TRUE(compress_stream_decoder_rewind(decoder));
    ASSERT_TRUE(compress_stream_decoder_read(decoder, text, 1));
    EXPECT_EQ(text[0], '0');
    // The position is now 1, so a seek back to 0 stops the system; going back takes a rewind.
    EXPECT_CRASH(compress_stream_decoder_seek(decoder, 0), "tovi_check failed");
    compress_stream_decoder_free(decoder);
}

}  // namespace
