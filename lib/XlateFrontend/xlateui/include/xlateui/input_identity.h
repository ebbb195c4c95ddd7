// Controller identities and the controllers list: which profile a physical
// controller uses, kept across runs.
//
// Threads: the main thread enters identities (hot-plug, leaving
// single-player mode, the controls file's load); the present thread looks
// them up while it draws (the UI's event pass, the controls page's cards,
// the controls file's save when the page closes). The list's own lock
// guards its entries and their index: writers and lookups take it, and
// every lookup answers with a value (an index, a copy of an entry), never a
// reference into the list. It is the innermost lock: nothing is taken while
// it is held, and it is never taken with the input mutex held (the identity
// of a controller is read under the input mutex before the list is locked).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <nlohmann/json_fwd.hpp>

namespace xlateinput {

// Built from the joystick GUID. Controllers of one model and version share
// an identity whatever their serials: the serial does not enter the hash.
struct ControllerIdentity {
    uint64_t hash = 0; // 0: no controller
    std::string serial;
    uint32_t vendor = 0;
    uint32_t product = 0;
    uint32_t version = 0;
    uint32_t crc16 = 0;
};

// A null controller (or one without a joystick) gives the empty identity.
ControllerIdentity make_controller_identity(SDL_GameController* controller);
// XXH3-64 of vendor, product, version and CRC-16 as 32-bit little-endian words.
uint64_t controller_identity_hash(uint32_t vendor, uint32_t product, uint32_t version, uint32_t crc16);
// The key of a controller's own profile, such as
// "SERIAL__VID_1_PID_2_VERSION_3_CRC16_0".
std::string controller_identity_text(const ControllerIdentity& identity);

// "serial", "vendor", "product", "version" and "crc16"; not the hash.
nlohmann::json controller_identity_to_json(const ControllerIdentity& identity);

enum class IdentityJsonError {
    Ok,
    NotAnObject,
    MissingMember,
    SerialNotText,
    NumberNotInteger,
    NumberOutOfRange,
};
const char* identity_json_error_text(IdentityJsonError error);
// All five members are needed; the numbers are 16-bit values (a whole float
// such as 1.0 reads as that integer). The hash is
// computed as for a connected controller. On an error `out` is left alone.
IdentityJsonError controller_identity_from_json(const nlohmann::json& json, ControllerIdentity& out);

struct ControllerEntry {
    ControllerIdentity identity;
    int32_t profile = -1;
};

// Only appended to; entries stay when their controllers go. Every member
// takes the list's lock.
class ControllerList {
public:
    // Bounds what a controls file can make the list grow to.
    static constexpr int32_t kMaxEntries = 65536;

    // Replaces the profile of a known identity or appends an entry; the
    // entry's index, -1 when the list is full. The empty identity (hash 0)
    // is never entered, and never found.
    int32_t set_controller_profile(const ControllerIdentity& identity, int32_t profile);
    int32_t find_controller_entry(const ControllerIdentity& identity) const;
    // -1 for a null controller, an empty identity or an unknown one.
    int32_t get_controller_profile_index(SDL_GameController* controller) const;

    int32_t entry_count() const;
    // Empty outside the list.
    std::optional<ControllerEntry> get_entry(int32_t index) const;
    // Every entry in list order, taken under one hold of the lock.
    std::vector<ControllerEntry> copy_entries() const;

private:
    int32_t find_locked(uint64_t hash) const;

    mutable std::mutex mutex_;
    std::vector<ControllerEntry> entries_;
    std::unordered_map<uint64_t, int32_t> by_hash_;
};

// The process's list.
ControllerList& controllers_list();

int32_t set_controller_profile(const ControllerIdentity& identity, int32_t profile);
int32_t find_controller_entry(const ControllerIdentity& identity);
int32_t get_controller_profile_index(SDL_GameController* controller);

} // namespace xlateinput
