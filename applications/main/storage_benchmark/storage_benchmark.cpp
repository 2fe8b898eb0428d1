/*
 * Measures the card's write and read speed. On each Short Ok, run_benchmark checks the card and
 * then, for each chunk size, calls measure. measure writes a 256 KB test file in chunks, syncs it,
 * reads it back, times both passes and removes the file. Results form a table on the back display.
 * FSE_NOT_READY at any size ends the run with the no-card screen; other errors mark that row
 * failed.
 */
#include "storage_benchmark.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "main/app_kit/text_screen.h"
#include "services/storage/storage.h"
#include "tovi/core/kernel.h"
#include "tovi/core/record.h"

namespace {

constexpr const char* kTestFile = EXT_PATH("storage_benchmark.tmp");
constexpr size_t kFileSize = 256 * 1024;
constexpr std::array<size_t, 3> kChunkSizes = {1024, 8 * 1024, 32 * 1024};

struct Speeds {
    uint32_t write_kbps;
    uint32_t read_kbps;
};

// KB/s of `bytes` moved in `ticks` ms; a run quicker than the tick counts as
// one tick, so the figure is a lower bound then.
uint32_t kb_per_second(size_t bytes, uint32_t ticks) {
    // Integer arithmetic, truncated at each step. For example, 256 KB in 500 ticks gives 262144 *
    // 1000 / 1024 / 500 = 512 KB/s.
    return static_cast<uint32_t>(bytes * 1000 / 1024 / std::max<uint32_t>(ticks, 1));
}

// The whole file in `chunk`-sized calls; the bytes moved.
template <typename Call>
size_t transfer(File* file, std::vector<uint8_t>& chunk, Call call) {
    size_t done = 0;
    // kFileSize is a whole number of chunks for every size: 256, 32 or 8. So full chunks stop
    // exactly at kFileSize, and a short call ends the loop with a smaller total.
    while(done < kFileSize) {
        const size_t moved = call(file, chunk.data(), chunk.size());
        done += moved;
        if(moved < chunk.size()) break;
    }
    return done;
}

// FSE_OK, or why the file could not be written and read back.
FS_Error measure(Storage* storage, size_t chunk_size, Speeds* speeds) {
    std::vector<uint8_t> chunk(chunk_size);
    // The read pass reads into this same buffer and does not compare it with the written pattern.
    for(size_t i = 0; i < chunk.size(); i++)
        chunk[i] = static_cast<uint8_t>(i * 7);
    File* file = storage_file_alloc(storage);
    FS_Error error = FSE_OK;
    // The handle's error at the step that failed; a short transfer without
    // one still fails.
    auto check = [&](bool ok) {
        if(!ok && error == FSE_OK) {
            error = storage_file_get_error(file);
            if(error == FSE_OK) error = FSE_INTERNAL;
        }
        return ok;
    };
    // If the open fails, write_kbps stays zero and the error skips the read pass.
    if(check(storage_file_open(file, kTestFile, FSAM_WRITE, FSOM_CREATE_ALWAYS))) {
        const uint32_t start = tovi_get_tick();
        check(transfer(file, chunk, storage_file_write) == kFileSize);
        // The sync is inside the timed span, so the write speed includes flushing to the card.
        check(storage_file_sync(file));
        speeds->write_kbps = kb_per_second(kFileSize, tovi_get_tick() - start);
    }
    // The one handle is closed between passes and reopened for reading.
    storage_file_close(file);
    if(error == FSE_OK &&
       check(storage_file_open(file, kTestFile, FSAM_READ, FSOM_OPEN_EXISTING))) {
        const uint32_t start = tovi_get_tick();
        check(transfer(file, chunk, storage_file_read) == kFileSize);
        speeds->read_kbps = kb_per_second(kFileSize, tovi_get_tick() - start);
    }
    storage_file_free(file);
    // The test file is removed whatever the outcome; the result of the removal is ignored.
    storage_simply_remove(storage, kTestFile);
    return error;
}

void show_no_card(app_kit::TextScreen& screen) {
    screen.set_text(GuiDisplayIdFront, "No card");
    screen.set_text(GuiDisplayIdBack, "No card\n\nOk: try again\nBack: exit");
}

void run_benchmark(app_kit::TextScreen& screen, Storage* storage) {
    // The card is checked once before the loop; later loss shows up as FSE_NOT_READY from measure.
    if(storage_sd_status(storage, STORAGE_EXT_PATH_PREFIX) != FSE_OK) {
        show_no_card(screen);
        return;
    }
    screen.set_text(GuiDisplayIdFront, "Running");
    std::string report = "KB/s  write  read\n";
    for(size_t chunk_size : kChunkSizes) {
        Speeds speeds{};
        std::array<char, 48> line{};
        const FS_Error error = measure(storage, chunk_size, &speeds);
        // A card pulled since the status check.
        if(error == FSE_NOT_READY) {
            show_no_card(screen);
            return;
        }
        if(error == FSE_OK) {
            // %2u pads the size to two columns, giving " 1K", " 8K" and "32K" rows.
            snprintf(line.data(), line.size(), "%2uK  %lu  %lu\n",
                     static_cast<unsigned>(chunk_size / 1024),
                     static_cast<unsigned long>(speeds.write_kbps),
                     static_cast<unsigned long>(speeds.read_kbps));
        } else {
            snprintf(line.data(), line.size(), "%2uK  failed\n",
                     static_cast<unsigned>(chunk_size / 1024));
        }
        report += line.data();
    }
    screen.set_text(GuiDisplayIdFront, "Done\nOk: again");
    // The report ends with a newline, so the key hints follow on their own line.
    screen.set_text(GuiDisplayIdBack, "%sOk: again  Back: exit", report.c_str());
}

}  // namespace

extern "C" int32_t storage_benchmark(void* args) {
    (void)args;
    auto* storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    {
        app_kit::TextScreen screen;
        screen.set_text(GuiDisplayIdFront, "Storage\nOk: run");
        screen.set_text(GuiDisplayIdBack,
                        "Storage benchmark\n%u KB file in /ext\n\nOk: run\nBack: exit",
                        static_cast<unsigned>(kFileSize / 1024));
        // Only a Short Ok runs the benchmark; any other input is returned unhandled.
        screen.set_input([&](const InputEvent& event) {
            if(event.key != InputKeyOk || event.type != InputTypeShort) return false;
            run_benchmark(screen, storage);
            return true;
        });
        screen.run();
    }
    tovi_record_close(RECORD_STORAGE);
    return 0;
}
