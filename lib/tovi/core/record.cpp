#include "tovi/core/record.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "kernel_i.h"
#include "tovi/core/event_flag.h"
#include "tovi/core/mutex.h"

namespace {

// Set in an entry's flag once its object is ready; never cleared, so every
// later open returns at once.
constexpr uint32_t kRecordReady = 1;

struct ToviRecordData {
    ToviEventFlag* flags;
    void* data;
    size_t holders_count;
};

struct Registry {
    ToviMutex* mutex;
    // Keyed by the name's content; the names are constant texts.
    std::unordered_map<std::string_view, ToviRecordData> records;
};

Registry* g_registry = nullptr;

class RegistryLock {
public:
    RegistryLock() {
        tovi_check(g_registry);
        tovi_check(tovi_mutex_acquire(g_registry->mutex, ToviWaitForever) == ToviStatusOk);
    }
    ~RegistryLock() { tovi_check(tovi_mutex_release(g_registry->mutex) == ToviStatusOk); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

ToviRecordData& get_or_create(const char* name) {
    auto [entry, added] = g_registry->records.try_emplace(name);
    if(added) entry->second = {tovi_event_flag_alloc(), nullptr, 0};
    return entry->second;
}

ToviRecordData& existing(const char* name) {
    auto entry = g_registry->records.find(name);
    tovi_check(entry != g_registry->records.end());
    return entry->second;
}

}  // namespace

extern "C" {

void tovi_record_init(void) {
    tovi_check(!g_registry);
    g_registry = new Registry;
    g_registry->mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
}

bool tovi_record_exists(const char* name) {
    tovi_check(name);
    RegistryLock lock;
    return g_registry->records.contains(name);
}

void tovi_record_create(const char* name, void* data) {
    tovi_check(name);
    RegistryLock lock;
    ToviRecordData& record = get_or_create(name);
    tovi_check(record.data == nullptr && !(tovi_event_flag_get(record.flags) & kRecordReady));
    record.data = data;
    tovi_event_flag_set(record.flags, kRecordReady);
}

void* tovi_record_open(const char* name) {
    tovi_check(name);
    ToviRecordData* record;
    {
        RegistryLock lock;
        record = &get_or_create(name);
        record->holders_count++;
    }
    // Outside the registry lock: a waiting opener blocks nobody else. The
    // entry cannot go away meanwhile, since this opener counts as a holder.
    tovi_event_flag_wait(record->flags, kRecordReady, ToviFlagWaitAny | ToviFlagNoClear,
                         ToviWaitForever);
    return record->data;
}

void tovi_record_close(const char* name) {
    tovi_check(name);
    RegistryLock lock;
    ToviRecordData& record = existing(name);
    tovi_check(record.holders_count > 0);
    record.holders_count--;
}

bool tovi_record_destroy(const char* name) {
    tovi_check(name);
    RegistryLock lock;
    ToviRecordData& record = existing(name);
    if(record.holders_count != 0) return false;
    tovi_event_flag_free(record.flags);
    g_registry->records.erase(name);
    return true;
}

}  // extern "C"
