#pragma once

// One storage service for the benchmark process, over a card in a
// throw-away data folder; started on first use.

#include <string>

#include "host_platform.h"
#include "storage.h"
#include "temp_dir.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"
#include "tovi_hal_sdmmc.h"

namespace bench {

struct Card {
    test::TempDir data;
    Storage* storage = nullptr;

    Card() {
        host_platform_set_data_dir(data.path().c_str());
        tovi_hal_sdmmc_init(true);
        ToviThread* thread = tovi_thread_alloc_service("StorageSrv", 8192, storage_srv, nullptr);
        tovi_thread_set_appid(thread, "storage");
        tovi_thread_start(thread);
        storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    }

    std::string host_path(const char* name) const {
        return (data.path() / "sdcard" / "part2" / name).string();
    }
};

inline Card& card() {
    static Card* instance = new Card;
    return *instance;
}

}  // namespace bench
