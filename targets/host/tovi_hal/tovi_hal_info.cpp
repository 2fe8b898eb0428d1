/*
 * Reports firmware version fields, a MAC address and the hardware UID to a caller's callback as
 * key/value text pairs. Each key is its parts joined by the separator, so {"u5", "firmware",
 * "commit"} with '.' becomes "u5.firmware.commit". InfoReport holds each pair back until the next
 * add or finish, so only the final pair reaches the callback with last set to true. If no firmware
 * version is available, no pair is sent at all.
 */
#include "tovi_hal_info.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "tovi/core/check.h"
#include "tovi_hal_version.h"

namespace {

// Collects the pairs so that the last one can be marked as such.
class InfoReport {
public:
    InfoReport(ToviHalInfoValueCallback callback, char separator, void* context)
        : callback_(callback), separator_(separator), context_(context) {}

    void add(std::initializer_list<const char*> key_parts, const std::string& value) {
        // Sends the pair held from the previous add with last=false; on the first add nothing is
        // pending, so nothing is sent.
        flush(false);
        key_.clear();
        for(const char* part : key_parts) {
            if(!key_.empty()) key_ += separator_;
            key_ += part;
        }
        value_ = value;
        pending_ = true;
    }

    void finish() { flush(true); }

private:
    // Clearing pending_ makes a second flush send nothing.
    void flush(bool last) {
        if(pending_) callback_(key_.c_str(), value_.c_str(), last, context_);
        pending_ = false;
    }

    ToviHalInfoValueCallback callback_;
    char separator_;
    void* context_;
    std::string key_;
    std::string value_;
    bool pending_ = false;
};

// Six bytes as two hex digits each with five colons: 17 characters plus the terminator fill the
// 18-byte buffer.
std::string mac_text(const uint8_t* mac) {
    char text[18];
    snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
    return text;
}

// Prints uid[2] first, so uid {1, 2, 3} gives "000000030000000200000001": 24 digits plus the
// terminator.
std::string uid_text(const uint32_t* uid) {
    char text[25];
    snprintf(text, sizeof(text), "%08lx%08lx%08lx", static_cast<unsigned long>(uid[2]),
             static_cast<unsigned long>(uid[1]), static_cast<unsigned long>(uid[0]));
    return text;
}

}  // namespace

extern "C" void tovi_hal_info_get(ToviHalInfoValueCallback callback,
                                  char separator,
                                  void* context) {
    tovi_check(callback);
    const Version* version = tovi_hal_version_get_firmware_version();
    // Returns before any callback, so the caller gets no pair and no last flag.
    if(!version) return;

    InfoReport report(callback, separator, context);
    report.add({"u5", "firmware", "commit"}, version_get_githash(version));
    report.add({"u5", "firmware", "commit", "dirty"},
               version_get_dirty_flag(version) ? "true" : "false");
    report.add({"u5", "firmware", "branch"}, version_get_gitbranch(version));
    report.add({"u5", "firmware", "version"}, version_get_version(version));
    report.add({"u5", "firmware", "builddate"}, version_get_builddate(version));
    report.add({"u5", "firmware", "target"}, std::to_string(version_get_target(version)));
    report.add({"u5", "firmware", "api", "major"}, "0");
    report.add({"u5", "firmware", "api", "minor"}, "0");
    report.add({"u5", "firmware", "origin", "fork"}, version_get_firmware_origin(version));
    report.add({"u5", "firmware", "origin", "git"}, version_get_git_origin(version));
    report.add({"u5", "usb", "mac"}, mac_text(tovi_hal_version_get_ble_mac()));
    report.add({"u5", "hardware", "uid"}, uid_text(tovi_hal_version_get_uid()));
    // Sends the held hardware UID pair as the last one.
    report.finish();
}
