// The service thread: start-up of both areas, then one message at a time.

#include <cstdlib>
#include <new>

#include "storage_i.h"
#include "storage_posix.h"
#include "storages/storage_ext.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi_hal_sdmmc.h"

namespace {

constexpr const char* kTag = "Storage";
// At most eight requests wait in the queue at once.
constexpr uint32_t kQueueLength = 8;
// Capacity in bytes that each working path string keeps between messages.
constexpr size_t kPathReserve = 256;
// A backup area larger than this comes from an old partition table.
constexpr uint64_t kBackupMaxBytes = 0x200FFFFF;

void storage_data_init(StorageData* storage, const char* root) {
    // Placement new, because Storage comes from malloc and no constructor runs for it.
    new(storage) StorageData{};
    // An area is not ready until its mount succeeds; read_only starts false for both areas.
    storage->status = StorageStatusNotReady;
    storage_data_timestamp(storage);
    storage->read_only = false;
    storage_ext_init(storage, root);
}

FS_Error mount(StorageData* storage) {
    FS_Error error = storage->fs_api->storage.mount(storage);
    // Any mount error leaves the area NotMounted, while unmount sets it back to NotReady.
    storage->status = error == FSE_OK ? StorageStatusOK : StorageStatusNotMounted;
    return error;
}

void unmount(StorageData* storage) {
    storage->fs_api->storage.unmount(storage);
    storage->status = StorageStatusNotReady;
}

// Brings up the card; the main area only when the backup area passed.
void mount_areas(Storage* app) {
    // If the card fails, neither area is mounted and both stay NotReady.
    if(!tovi_hal_sdmmc_init_card()) {
        TOVI_LOG_E(kTag, "Storage bsp init failed: %d", 1);
        return;
    }
    StorageData* backup = &app->storage[ST_BKP];
    if(mount(backup) != FSE_OK) {
        TOVI_LOG_E(kTag, "Backup mount failed: %s", storage_data_status_text(backup->status));
        return;
    }
    uint64_t total = 0;
    // Only the total size is needed. A failed query unmounts the backup and skips the main area as
    // well.
    if(backup->fs_api->common.fs_info(backup, STORAGE_BKP_PATH_PREFIX, &total, nullptr) != FSE_OK) {
        TOVI_LOG_E(kTag, "Backup check failed: %s", storage_data_status_text(backup->status));
        unmount(backup);
        return;
    }
    if(total > kBackupMaxBytes) {
        TOVI_LOG_E(kTag, "Backup partition is too big, probably old partition table, size: %lluMiB",
                   static_cast<unsigned long long>(total >> 20));
        unmount(backup);
        return;
    }
    // Set only once every backup check has passed; the main area is mounted only after that.
    backup->read_only = true;
    StorageData* main = &app->storage[ST_EXT];
    if(mount(main) != FSE_OK) {
        // A main-area failure is only logged, and the backup stays mounted.
        TOVI_LOG_E(kTag, "External mount failed: %s", storage_data_status_text(main->status));
    }
}

// A long path grows a working string past its reserve; it goes back to the
// reserved size so the service's footprint stays the same.
void empty_working_string(ToviString** string) {
    // A 300-byte path leaves the string over 256, so it is replaced with a fresh one reserved to
    // 256. Shorter strings are just reset.
    if(tovi_string_size(*string) > kPathReserve) {
        tovi_string_free(*string);
        *string = tovi_string_alloc();
        tovi_string_reserve(*string, kPathReserve);
    }
    tovi_string_reset(*string);
}

}  // namespace

Storage* storage_app_alloc(void) {
    auto* app = static_cast<Storage*>(malloc(sizeof(Storage)));
    app->message_queue = tovi_message_queue_alloc(kQueueLength, sizeof(StorageMessage));
    app->pubsub = tovi_pubsub_alloc();
    app->path_aliased = tovi_string_alloc();
    app->path_storage = tovi_string_alloc();
    tovi_string_reserve(app->path_aliased, kPathReserve);
    tovi_string_reserve(app->path_storage, kPathReserve);
    app->next_file_id = 1;
    storage_data_init(&app->storage[ST_BKP], "0:/");
    storage_data_init(&app->storage[ST_EXT], "1:/");
    // Mounting comes before the POSIX layer is set up and before the record is published.
    mount_areas(app);
    storage_posix_init(app);
    return app;
}

extern "C" int32_t storage_srv(void* context) {
    (void)context;
    Storage* app = storage_app_alloc();
    tovi_record_create(RECORD_STORAGE, app);
    StorageMessage message;
    while(true) {
        // One message is handled at a time.
        tovi_check(tovi_message_queue_get(app->message_queue, &message, ToviWaitForever) ==
                   ToviStatusOk);
        storage_process_message(app, &message);
        empty_working_string(&app->path_aliased);
        empty_working_string(&app->path_storage);
        // Unlocking comes last, so the caller resumes only after the work and the string cleanup
        // are done.
        tovi_api_lock_unlock(message.lock);
    }
    return 0;
}
