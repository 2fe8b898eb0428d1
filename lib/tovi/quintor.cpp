/*
 * Brings the system up. It logs the firmware build info and boot mode, then starts every service
 * listed in QUINTOR_SERVICES in table order, each on a service thread tagged with its app id. It
 * also looks up an application by name or app id across several static tables. The first match
 * wins.
 */
#include "tovi/quintor.h"

#include <array>
#include <cstring>
#include <span>

#include "applications.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi_hal_nvm.h"
#include "tovi_hal_version.h"

namespace {

constexpr const char* kTag = "Quintor";
constexpr const char* kServicesTag = "SvcStartup";

// A row matches when the given string equals either its name or its appid.
bool matches(const QuintorInternalApplication& row, const char* name) {
    return strcmp(row.name, name) == 0 || strcmp(row.appid, name) == 0;
}

}  // namespace

extern "C" {

void quintor_print_version(const char* target_name, const Version* version) {
    // A null version only produces a log line; no version field is read.
    if(!version) {
        TOVI_LOG_I(kTag, "No build info for %s", target_name);
        return;
    }
    TOVI_LOG_I(kTag,
               "\r\n\t%s version:\t%s\r\n\tBuild date:\t\t%s\r\n\tGit Commit:\t\t%s (%s)%s\r\n"
               "\tGit Branch:\t\t%s",
               target_name, version_get_version(version), version_get_builddate(version),
               version_get_githash(version), version_get_gitbranchnum(version),
               version_get_dirty_flag(version) ? " (dirty)" : "", version_get_gitbranch(version));
}

void quintor_init_services(void) {
    TOVI_LOG_I(kServicesTag, "Starting %d services", static_cast<int>(QUINTOR_SERVICES_COUNT));
    for(const QuintorInternalApplication& row :
        std::span(QUINTOR_SERVICES, QUINTOR_SERVICES_COUNT)) {
        TOVI_LOG_D(kServicesTag, "Starting service %s", row.name);
        // Each service runs above Init and preempts it at once; services
        // wait for each other through records, so the loop never waits.
        ToviThread* thread = tovi_thread_alloc_service(row.name, row.stack_size, row.app, nullptr);
        // Set before tovi_thread_start, since thread setters require state Stopped.
        tovi_thread_set_appid(thread, row.appid);
        tovi_thread_start(thread);
    }
}

void quintor_init(void) {
    quintor_print_version("Firmware", tovi_hal_version_get_firmware_version());
    TOVI_LOG_I(kTag, "Boot mode %d", static_cast<int>(tovi_hal_nvm_get_boot_mode()));
    quintor_init_services();
    TOVI_LOG_I(kTag, "Startup complete");
}

// Searches tables in the given order and rows in table order, returning the first match. With a
// table count of zero it returns null, and tables may be null only then.
const QuintorInternalApplication* quintor_find_application_in(const QuintorApplicationTable* tables,
                                                              size_t table_count,
                                                              const char* name) {
    tovi_check(name);
    tovi_check(tables || table_count == 0);
    for(const QuintorApplicationTable& table : std::span(tables, table_count)) {
        for(const QuintorInternalApplication& row : std::span(table.rows, table.count)) {
            if(matches(row, name)) return &row;
        }
    }
    return nullptr;
}

const QuintorInternalApplication* quintor_find_application(const char* name) {
    // The order sets precedence for duplicate names: settings, then system, then debug, then other
    // apps. The returned pointer refers to the rows themselves, not to this local array.
    const std::array<QuintorApplicationTable, 4> tables{{
        {QUINTOR_SETTINGS_APPS, QUINTOR_SETTINGS_APPS_COUNT},
        {QUINTOR_SYSTEM_APPS, QUINTOR_SYSTEM_APPS_COUNT},
        {QUINTOR_DEBUG_APPS, QUINTOR_DEBUG_APPS_COUNT},
        {QUINTOR_APPS, QUINTOR_APPS_COUNT},
    }};
    return quintor_find_application_in(tables.data(), tables.size(), name);
}

}  // extern "C"
