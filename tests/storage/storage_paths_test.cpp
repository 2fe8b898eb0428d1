// Areas, aliases and the FAT rules of names, seen through the storage API.

#include <unistd.h>

#include <string>

#include "storage_fixture.h"
#include "temp_dir.h"

namespace {

using test::FileHandle;

using StoragePaths = test::StorageTest;

// Only the exact area name counts, in lower case, with or without a trailing slash or deeper
// names. "/extra" shares the prefix but is no area, and neither the root nor a relative path names
// one.
TEST_F(StoragePaths, APathNamesAnAreaOnlyByItsExactPrefix) {
    struct Case {
        const char* path;
        FS_Error status;
    };
    const Case cases[] = {
        {"/ext", FSE_OK},
        {"/ext/", FSE_OK},
        {"/ext/a/b", FSE_OK},
        {"/bkp", FSE_OK},
        {"/extra", FSE_INVALID_NAME},
        {"/EXT/a", FSE_INVALID_NAME},
        {"/", FSE_INVALID_NAME},
        {"ext", FSE_INVALID_NAME},
    };
    for(const Case& c : cases) {
        EXPECT_EQ(storage_sd_status(storage, c.path), c.status) << c.path;
    }
}

TEST_F(StoragePaths, DataIsTheCallingApplicationsFolderMadeOnDemand) {
    // run_as gives the storage calls the application id "foo", which decides the folder /data
    // stands for.
    run_as("foo", [this] {
        EXPECT_TRUE(test::write_file(storage, "/data/x.json", "{}"));
        // "/database" begins with "/data" and is stored as apps_data/foobase: the alias is
        // replaced as a plain text prefix.
        EXPECT_TRUE(test::write_file(storage, "/database", "prefix only"));
        EXPECT_EQ(test::read_file(storage, "/data/x.json"), "{}");
    });
    EXPECT_EQ(get(area("ext") / "apps_data" / "foo" / "x.json"), "{}");
    EXPECT_EQ(get(area("ext") / "apps_data" / "foobase"), "prefix only");
    // Another application sees its own folder under the same alias.
    run_as("bar", [this] { EXPECT_FALSE(storage_common_exists(storage, "/data/x.json")); });
    // Only asking whether a file exists does not make the second application's folder.
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "apps_data" / "bar"));
}

TEST_F(StoragePaths, AssetsIsTheCallingApplicationsAssetFolderNeverMade) {
    // Assets are placed on the host side; the API only reads them.
    put(area("ext") / "apps_assets" / "foo" / "pic.bin", "pixels");
    run_as("foo", [this] {
        EXPECT_EQ(test::read_file(storage, "/assets/pic.bin"), "pixels");
        // Equivalence ignores letter case and a trailing slash, comparing the alias with the full
        // path it stands for.
        EXPECT_TRUE(storage_common_equivalent_path(storage, "/assets/PIC.bin",
                                                   "/ext/apps_assets/foo/pic.bin/"));
    });
    run_as("bar", [this] {
        // For another application the same name is missing, and no asset folder is made for it.
        EXPECT_EQ(storage_common_stat(storage, "/assets/pic.bin", nullptr), FSE_NOT_EXIST);
    });
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "apps_assets" / "bar"));
}

TEST_F(StoragePaths, NamesMatchIgnoringCaseAndKeepTheirCase) {
    // The name keeps the case of the write that created it.
    ASSERT_TRUE(test::write_file(storage, "/ext/Notes.TXT", "one"));
    EXPECT_TRUE(std::filesystem::exists(area("ext") / "Notes.TXT"));
    EXPECT_EQ(test::read_file(storage, "/ext/notes.txt"), "one");
    // A write under another case replaces the existing file instead of adding a second one.
    ASSERT_TRUE(test::write_file(storage, "/ext/NOTES.txt", "two"));
    EXPECT_EQ(get(area("ext") / "Notes.TXT"), "two");
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "NOTES.txt"));
}

// "a.txt." and "É.txt" were files of their own beside "a.txt" and "é.txt".
TEST_F(StoragePaths, TrailingDotsAndSpacesAndLetterCaseBeyondAsciiFollowFat) {
    struct Case {
        const char* created;
        const char* other_spelling;
        const char* on_card;
    };
    // Each case holds the name first written, a spelling that must reach the same file, and the
    // name the host folder shows.
    const Case cases[] = {
        {"/ext/a.txt.", "/ext/a.txt", "a.txt"}, {"/ext/b.txt ", "/ext/b.txt. .", "b.txt"},
        {"/ext/É.txt", "/ext/é.txt", "É.txt"},  {"/ext/ŋω.txt", "/ext/ŊΩ.TXT", "ŋω.txt"},
        {"/ext/дом", "/ext/ДОМ", "дом"},        {"/ext/dir/f", "/ext/DIR./F. ", "dir/f"},
    };
    // Trailing dots and spaces are dropped from a folder name too, so "dir. " is made as "dir".
    ASSERT_EQ(storage_common_mkdir(storage, "/ext/dir. "), FSE_OK);
    EXPECT_TRUE(std::filesystem::is_directory(area("ext") / "dir"));
    for(const Case& c : cases) {
        ASSERT_TRUE(test::write_file(storage, c.created, "one")) << c.created;
        EXPECT_EQ(test::read_file(storage, c.other_spelling), "one") << c.other_spelling;
        ASSERT_TRUE(test::write_file(storage, c.other_spelling, "two")) << c.other_spelling;
        // The second write, through the other spelling, lands in the file first created.
        EXPECT_EQ(get(area("ext") / c.on_card), "two") << c.created;
    }
    // Six entries: a.txt, b.txt, É.txt, ŋω.txt, дом and dir; every other spelling reused one of
    // these.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(area("ext")), {}), 6);
    // Letters without a simple upper case of their own stay apart.
    ASSERT_TRUE(test::write_file(storage, "/ext/ß", "sharp"));
    // "ß" has no simple upper case of its own, so "SS" does not find it.
    EXPECT_FALSE(storage_common_exists(storage, "/ext/SS"));
    // A name of dots and spaces only is none.
    for(const char* path : {"/ext/...", "/ext/ . ", "/ext/a/.. /b"}) {
        // The middle segment ".. " is dots and spaces only as well, so the whole path is refused.
        EXPECT_EQ(storage_common_mkdir(storage, path), FSE_INVALID_NAME) << path;
    }
}

// Removing "/ext//HELD.txt" went through while "/ext/held.txt" was open.
TEST_F(StoragePaths, AHeldPathIsHeldInEverySpelling) {
    FileHandle file(storage);
    // The held path is then tried through spellings that name the same file: a doubled slash,
    // upper case and a trailing dot.
    ASSERT_TRUE(storage_file_open(file, "/ext/held.txt", FSAM_WRITE, FSOM_CREATE_ALWAYS));
    for(const char* spelling : {"/ext//held.txt", "/ext/HELD.TXT", "/ext/held.txt."}) {
        EXPECT_EQ(storage_common_remove(storage, spelling), FSE_ALREADY_OPEN) << spelling;
    }
    // None of the removals went through.
    EXPECT_TRUE(std::filesystem::exists(area("ext") / "held.txt"));
}

TEST_F(StoragePaths, NamesFatRefusesAndDotSegmentsAreInvalid) {
    // Six characters that FAT refuses, plus three paths with "." or ".." segments; "/ext/../x"
    // would otherwise point beside the areas, into sdcard/x.
    const char* const names[] = {"/ext/a*b",  "/ext/a?b",  "/ext/a:b",       "/ext/a<b", "/ext/a|b",
                                 "/ext/a\"b", "/ext/../x", "/ext/a/../../x", "/ext/./x"};
    for(const char* path : names) {
        EXPECT_EQ(storage_common_mkdir(storage, path), FSE_INVALID_NAME) << path;
        FileHandle file(storage);
        // Opening for writing refuses the same names with the same error.
        EXPECT_FALSE(storage_file_open(file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS)) << path;
        EXPECT_EQ(storage_file_get_error(file), FSE_INVALID_NAME) << path;
    }
    // No dot segment reached the folder beside the areas.
    EXPECT_FALSE(std::filesystem::exists(data_folder() / "sdcard" / "x"));
    std::string longest(255, 'n');
    // 255 characters is the longest name accepted; one more character is refused.
    EXPECT_EQ(storage_common_mkdir(storage, ("/ext/" + longest).c_str()), FSE_OK);
    EXPECT_EQ(storage_common_mkdir(storage, ("/ext/" + longest + "n").c_str()), FSE_INVALID_NAME);
}

TEST_F(StoragePaths, SymbolicLinksInTheCardFolderAreNeverFollowed) {
    test::TempDir outside;
    put(outside.path() / "secret", "outside");
    // Two links inside the main area's host folder: one to a folder outside it and one to a file
    // outside it.
    ASSERT_EQ(symlink(outside.path().c_str(), (area("ext") / "escape").c_str()), 0);
    ASSERT_EQ(symlink((outside.path() / "secret").c_str(), (area("ext") / "link").c_str()), 0);

    // Neither a path through the folder link nor the file link itself is found.
    EXPECT_EQ(storage_common_stat(storage, "/ext/escape/secret", nullptr), FSE_NOT_EXIST);
    EXPECT_EQ(storage_common_stat(storage, "/ext/link", nullptr), FSE_NOT_EXIST);
    EXPECT_EQ(test::read_file(storage, "/ext/link"), "");
    FileHandle file(storage);
    EXPECT_FALSE(storage_file_open(file, "/ext/link", FSAM_WRITE, FSOM_CREATE_ALWAYS));
    // Creating over the link is refused with FSE_DENIED rather than writing to its target.
    EXPECT_EQ(storage_file_get_error(file), FSE_DENIED);
    storage_simply_remove_recursive(storage, "/ext/escape/secret");
    storage_simply_remove_recursive(storage, "/ext/escape");
    // The removals did not reach the file outside.
    EXPECT_EQ(get(outside.path() / "secret"), "outside");

    FileHandle dir(storage);
    ASSERT_TRUE(storage_dir_open(dir, "/ext"));
    // SetUp emptied the area, so the two links are its only entries. The listing skips both, so
    // the first read already ends with FSE_NOT_EXIST.
    EXPECT_FALSE(storage_dir_read(dir, nullptr, nullptr, 0));
    EXPECT_EQ(storage_file_get_error(dir), FSE_NOT_EXIST);
}

}  // namespace
