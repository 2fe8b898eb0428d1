// The identity of the simulated device lives in "identity.conf" in the data
// folder: "uid" is the processor's 96-bit unique id as 24 hexadecimal digits,
// highest word first, made up at random the first time the device is asked
// and kept from then on; the optional "mac_prefix" ("xx:xx:xx") replaces the
// product's vendor prefix of the BLE address. Without a data folder the uid
// lives as long as the process.

#include "tovi_hal_version.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "host_platform.h"
#include "host_settings_file.h"

namespace {

constexpr const char* kFileName = "identity.conf";
constexpr const char* kFileComment =
    "The simulated device's identity.\n"
    "uid: the processor's 96-bit unique id, highest word first.\n"
    "mac_prefix (optional, xx:xx:xx): the vendor prefix of the BLE and USB address.";

using Uid = std::array<uint32_t, 3>;
using MacPrefix = std::array<uint8_t, 3>;
using Mac = std::array<uint8_t, 6>;

// The product's vendor prefix: locally administered, unicast.
constexpr MacPrefix kBleMacPrefix = {0x02, 0x4F, 0x42};

struct Identity {
    Uid uid;
    Mac mac;
};

std::optional<Uid> parse_uid(const std::string& text) {
    Uid uid{};
    int consumed = 0;
    if(text.size() != 24 ||
       std::sscanf(text.c_str(), "%8" SCNx32 "%8" SCNx32 "%8" SCNx32 "%n", &uid[2], &uid[1],
                   &uid[0], &consumed) != 3 ||
       consumed != 24) {
        return std::nullopt;
    }
    return uid;
}

std::string uid_text(const Uid& uid) {
    char text[25];
    std::snprintf(text, sizeof(text), "%08" PRIx32 "%08" PRIx32 "%08" PRIx32, uid[2], uid[1],
                  uid[0]);
    return text;
}

std::optional<MacPrefix> parse_prefix(const std::string& text) {
    unsigned bytes[3];
    int consumed = 0;
    if(std::sscanf(text.c_str(), "%2x:%2x:%2x%n", &bytes[0], &bytes[1], &bytes[2], &consumed) !=
           3 ||
       consumed != 8 || text.size() != 8) {
        return std::nullopt;
    }
    return MacPrefix{static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]),
                     static_cast<uint8_t>(bytes[2])};
}

Uid random_uid() {
    std::random_device source;
    return Uid{source(), source(), source()};
}

Identity identity_of(const Uid& uid, const MacPrefix& prefix) {
    Mac mac = {prefix[0],
               prefix[1],
               prefix[2],
               static_cast<uint8_t>(uid[0] >> 16),
               static_cast<uint8_t>(uid[0]),
               static_cast<uint8_t>(uid[1] >> 16)};
    return Identity{uid, mac};
}

// Reads the identity of a data folder, making up and keeping the uid the
// first time.
// A missing file or uid is a new device: it gets a random uid, quietly. A
// damaged one is said, as it changes the device's identity.
Identity load_identity(const std::string& path) {
    std::optional<host::SettingsFile> read = host::SettingsFile::read(path);
    host::SettingsFile file = read.value_or(host::SettingsFile{});
    if(std::optional<size_t> bad = file.first_bad_line()) {
        host::platform_warn(std::string(kFileName) + ": line " + std::to_string(*bad) +
                            " is not key=value, left out");
    }
    std::optional<std::string> uid_value = file.get("uid");
    std::optional<Uid> uid = parse_uid(uid_value.value_or(""));
    if(!uid) {
        uid = random_uid();
        if(uid_value) {
            host::platform_warn(std::string(kFileName) + ": bad uid " +
                                host::quoted_for_warning(*uid_value) +
                                ", reset to a new random uid");
        }
        file.set("uid", uid_text(*uid));
        (void)file.write(path, kFileComment);
    }
    std::optional<std::string> prefix_value = file.get("mac_prefix");
    std::optional<MacPrefix> prefix = parse_prefix(prefix_value.value_or(""));
    if(prefix_value && !prefix) {
        host::platform_warn(std::string(kFileName) + ": bad mac_prefix " +
                            host::quoted_for_warning(*prefix_value) + ", using the default");
    }
    return identity_of(*uid, prefix.value_or(kBleMacPrefix));
}

std::mutex g_lock;
// Per data folder (tests switch folders), never dropped: callers keep the
// pointers into it.
std::map<std::string, Identity> g_identities;

const Identity& identity() {
    std::string dir = host::platform_data_dir();
    std::lock_guard guard(g_lock);
    auto found = g_identities.find(dir);
    if(found == g_identities.end()) {
        Identity loaded = dir.empty() ? identity_of(random_uid(), kBleMacPrefix)
                                      : load_identity(host::platform_data_path(kFileName));
        found = g_identities.emplace(dir, loaded).first;
    }
    return found->second;
}

}  // namespace

extern "C" {

const Version* tovi_hal_version_get_firmware_version(void) {
    return version_get();
}

uint8_t tovi_hal_version_get_hw_target(void) {
    return version_get_target(version_get());
}

const uint32_t* tovi_hal_version_get_uid(void) {
    return identity().uid.data();
}

const uint8_t* tovi_hal_version_get_ble_mac(void) {
    return identity().mac.data();
}

}  // extern "C"
