// The warning table and the storage repairs it offers on Ok. Each repair
// ends in a restart, also when it failed: the areas are checked again at
// the next start.

#include "supervisor_i.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi_hal_nvm.h"

namespace {

// Pause between the "Rebooting..." log and the reboot request.
constexpr uint32_t kRebootDelayMs = 100;

// One storage repair: the texts shown while it runs, the three log lines and the call that does
// the work on `path`. failed_log is a format taking one %s, the error's description.
struct Repair {
    const char* front_text;
    const char* back_text;
    const char* start_log;
    const char* path;
    const char* done_log;
    const char* failed_log;
    FS_Error (*run)(Storage* storage, const char* path);
};

// Runs on the supervisor's thread, so no other event is handled until the reboot. The repair's
// texts replace the warning's texts, but its bit, input lock and Ok callback stay as they were.
void repair(Supervisor* supervisor, const Repair& repair) {
    gui_lock(supervisor->gui.gui);
    supervisor_gui_set_text(&supervisor->gui, repair.front_text, repair.back_text);
    gui_unlock(supervisor->gui.gui);
    TOVI_LOG_I(SUPERVISOR_TAG, "%s", repair.start_log);
    const FS_Error error = repair.run(supervisor->storage, repair.path);
    if(error == FSE_OK) {
        TOVI_LOG_I(SUPERVISOR_TAG, "%s", repair.done_log);
    } else {
        TOVI_LOG_E(SUPERVISOR_TAG, repair.failed_log, storage_error_get_desc(error));
    }
    // Restarts whether or not the repair succeeded.
    supervisor_reset(supervisor);
}

}  // namespace

// Indexed by SupervisorWarningType, so the entries must stay in the enum's order. Only the three
// storage entries have an Ok callback; input_locked true makes the input callback consume every
// key while that warning is shown. The critical entry's "30 sec." is shown until tick_to_die()
// writes the first count.
const SupervisorWarning supervisor_warnings[SupervisorWarningTypeMax] = {
    /* BatteryNotReady */ {"Battery not present\nConnect battery",
                           "Battery not present\nPlease connect battery\n>_<", true, nullptr},
    /* BatteryCritical */
    {"Connect charger\nPower off in 30 sec.",
     "Battery critical\nPlease connect charger\nPower off in 30 sec.", false, nullptr},
    /* StorageNoPartitions */
    {"No partitions\nPress OK to format",
     "Incorrect partitions\nPress OK to format\nDevice will reboot", true,
     supervisor_make_filesystem},
    /* StorageNoBackup */
    {"Backup corrupted\nPress OK to format",
     "Backup partition corrupted\nPress OK to format\nDevice will reboot", true,
     supervisor_format_backup},
    /* StorageNoExternal */
    {"Partition corrupted\nPress OK to format",
     "Main partition corrupted\nPress OK to format\nDevice will reboot", true,
     supervisor_format_external},
    /* BatteryLow */ {"Battery low", "Battery low", false, nullptr},
    /* IntercomError */
    {"Intercom error\nUpdate firmware", "Intercom error\nPlease update firmware", true, nullptr},
};

// Repartitions and formats the whole card through "/", for when neither area answers.
void supervisor_make_filesystem(Supervisor* supervisor) {
    repair(supervisor,
           {"Creating filesystem...\nPlease wait", "Creating filesystem...\nPlease wait",
            "Creating filesystem...", "/", "Filesystem was successfully created",
            "Failed to make filesystem: %s", storage_sd_make_filesystem});
}

// Formats only the backup area, "/bkp", and keeps the main area.
void supervisor_format_backup(Supervisor* supervisor) {
    repair(supervisor,
           {"Formatting backup...\nPlease wait", "Formatting backup partition...\nPlease wait",
            "Formatting backup partition...", "/bkp", "Backup partition formatted successfully",
            "Failed to format backup partition: %s", storage_sd_format});
}

void supervisor_format_external(Supervisor* supervisor) {
    repair(supervisor,
           {"Formatting external...\nPlease wait", "Formatting external partition...\nPlease wait",
            "Formatting external partition...", "/ext", "External partition formatted successfully",
            "Failed to format external partition: %s", storage_sd_format});
}

extern "C" void supervisor_reset(Supervisor* supervisor) {
    // The battery-backed memory is cleared before the reboot request.
    tovi_hal_nvm_reset();
    TOVI_LOG_I(SUPERVISOR_TAG, "Rebooting...");
    tovi_delay_ms(kRebootDelayMs);
    power_reboot(supervisor->power, PowerRebootNormal);
}
