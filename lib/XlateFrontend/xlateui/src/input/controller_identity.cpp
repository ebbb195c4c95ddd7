// Controller identities from SDL's joystick GUID, their texts and JSON form,
// and the controllers list.
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "xlateui/input_controllers.h"
#include "xlateui/input_identity.h"

namespace xlateinput {

namespace {

// Writes the lowest byte first whatever the host's byte order, so the hash comes out the same
// everywhere: 0x1234 becomes 34 12 00 00.
void put_u32_le(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

// Reads one member as a number from 0 to 65535. The output is written only when the result is Ok.
IdentityJsonError read_u16(const nlohmann::json& json, const char* name, uint32_t& out) {
    const auto found = json.find(name);
    if (found == json.end()) {
        return IdentityJsonError::MissingMember;
    }
    if (found->is_number_float()) {
        // A writer that keeps every number as a double writes 1.0 for 1: a
        // whole float reads as that integer, any other is refused.
        const double value = found->get<double>();
        // NaN differs from everything, itself included, so it is refused here as not an integer.
        // Infinity passes this test and is caught by the range check.
        if (value != std::trunc(value)) {
            return IdentityJsonError::NumberNotInteger;
        }
        if (value < 0.0 || value > 65535.0) {
            return IdentityJsonError::NumberOutOfRange;
        }
        out = static_cast<uint32_t>(value);
        return IdentityJsonError::Ok;
    }
    // Strings, booleans and null end here too, so a member of the wrong type is reported as not an
    // integer.
    if (!found->is_number_integer()) {
        return IdentityJsonError::NumberNotInteger;
    }
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        // Compared at full width before narrowing; otherwise 4294967297 would be cut down to 1 and
        // accepted.
        if (value > 0xFFFF) {
            return IdentityJsonError::NumberOutOfRange;
        }
        out = static_cast<uint32_t>(value);
        return IdentityJsonError::Ok;
    }
    // Parsed negative numbers arrive as signed, and so can positive ones when the JSON value was
    // built in code, so both ends are checked.
    const auto value = found->get<int64_t>();
    if (value < 0 || value > 0xFFFF) {
        return IdentityJsonError::NumberOutOfRange;
    }
    out = static_cast<uint32_t>(value);
    return IdentityJsonError::Ok;
}

} // namespace

// Hashes the four numbers as 16 bytes in this fixed order. Connected controllers and identities
// read from JSON both go through here, which is what lets one match the other. The serial is not
// part of it, so two controllers of the same model and version with equal checksums share a hash.
uint64_t controller_identity_hash(uint32_t vendor, uint32_t product, uint32_t version, uint32_t crc16) {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    for (const uint32_t value : {vendor, product, version, crc16}) {
        uint8_t bytes[4];
        put_u32_le(bytes, value);
        XXH3_64bits_update(&state, bytes, sizeof bytes);
    }
    return XXH3_64bits_digest(&state);
}

// Takes the input mutex itself. With no controller or no joystick behind it, the identity comes
// back with its default values, without a hash being computed.
ControllerIdentity make_controller_identity(SDL_GameController* controller) {
    ControllerIdentity identity;
    if (controller == nullptr) {
        return identity;
    }
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t version = 0;
    uint16_t crc16 = 0;
    {
        // The lock covers just the SDL calls; the hash needs only the local copies and is worked
        // out after it is released.
        std::lock_guard lock(input_mutex());
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        if (joystick == nullptr) {
            return identity;
        }
        // SDL returns null when the device reports no serial, and a std::string must not be
        // assigned from null. The text is copied while the lock is held, as the pointer belongs to
        // the joystick.
        if (const char* serial = SDL_JoystickGetSerial(joystick)) {
            identity.serial = serial;
        }
        SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(joystick), &vendor, &product, &version, &crc16);
    }
    identity.vendor = vendor;
    identity.product = product;
    identity.version = version;
    identity.crc16 = crc16;
    identity.hash = controller_identity_hash(vendor, product, version, crc16);
    return identity;
}

// Numbers are written in decimal: serial AB1 with 1, 2, 3 and 4 gives
// SERIAL_AB1_VID_1_PID_2_VERSION_3_CRC16_4. An empty serial leaves two underscores in a row.
std::string controller_identity_text(const ControllerIdentity& identity) {
    return "SERIAL_" + identity.serial + "_VID_" + std::to_string(identity.vendor) + "_PID_" +
           std::to_string(identity.product) + "_VERSION_" + std::to_string(identity.version) + "_CRC16_" +
           std::to_string(identity.crc16);
}

// The hash is left out because controller_identity_from_json works it out again from the numbers.
nlohmann::json controller_identity_to_json(const ControllerIdentity& identity) {
    return nlohmann::json{
        {"serial", identity.serial},   {"vendor", identity.vendor}, {"product", identity.product},
        {"version", identity.version}, {"crc16", identity.crc16},
    };
}

const char* identity_json_error_text(IdentityJsonError error) {
    switch (error) {
    case IdentityJsonError::Ok: return "no error";
    case IdentityJsonError::NotAnObject: return "controller identity is not an object";
    case IdentityJsonError::MissingMember: return "controller identity lacks one of serial, vendor, product, version, crc16";
    case IdentityJsonError::SerialNotText: return "controller identity serial is not a string";
    case IdentityJsonError::NumberNotInteger: return "controller identity number is not an integer";
    case IdentityJsonError::NumberOutOfRange: return "controller identity number is outside 0 to 65535";
    }
    // Reached only by a value outside the listed errors, since each case above returns.
    return "unknown controller identity error";
}

// Everything is read into a local identity that is moved out only at the end, so a failure leaves
// the caller's object untouched. The first problem found is the one reported, the serial before
// the numbers.
IdentityJsonError controller_identity_from_json(const nlohmann::json& json, ControllerIdentity& out) {
    if (!json.is_object()) {
        return IdentityJsonError::NotAnObject;
    }
    ControllerIdentity identity;
    const auto serial = json.find("serial");
    if (serial == json.end()) {
        return IdentityJsonError::MissingMember;
    }
    if (!serial->is_string()) {
        return IdentityJsonError::SerialNotText;
    }
    identity.serial = serial->get<std::string>();
    // The pointers lead into the local identity, so the loop fills its fields directly and stops
    // at the first bad one.
    const std::pair<const char*, uint32_t*> numbers[] = {
        {"vendor", &identity.vendor},
        {"product", &identity.product},
        {"version", &identity.version},
        {"crc16", &identity.crc16},
    };
    for (const auto& [name, field] : numbers) {
        if (const IdentityJsonError error = read_u16(json, name, *field); error != IdentityJsonError::Ok) {
            return error;
        }
    }
    identity.hash = controller_identity_hash(identity.vendor, identity.product, identity.version, identity.crc16);
    out = std::move(identity);
    return IdentityJsonError::Ok;
}

// The caller must already hold the list's mutex; this does not lock. A hash that is not listed
// gives -1.
int32_t ControllerList::find_locked(uint64_t hash) const {
    const auto found = by_hash_.find(hash);
    return found == by_hash_.end() ? -1 : found->second;
}

// Returns the entry's index, or -1 when the identity has no hash or the list is full.
int32_t ControllerList::set_controller_profile(const ControllerIdentity& identity, int32_t profile) {
    // No controller has no entry: written out, its zero numbers would read
    // back as a real identity with a hash of its own.
    if (identity.hash == 0) {
        return -1;
    }
    std::lock_guard lock(mutex_);
    // Looked up before the size limit is checked, so a known controller can change profile even
    // when the list is full. Only the profile changes; the identity stored first, with its serial,
    // stays.
    if (const int32_t found = find_locked(identity.hash); found >= 0) {
        entries_[found].profile = profile;
        return found;
    }
    if (static_cast<int32_t>(entries_.size()) >= kMaxEntries) {
        return -1;
    }
    // The new entry takes the old size as its index, so with three entries it becomes number 3.
    // The vector and the hash map are changed under the same lock to keep them in step.
    const auto index = static_cast<int32_t>(entries_.size());
    entries_.push_back({identity, profile});
    by_hash_.emplace(identity.hash, index);
    return index;
}

int32_t ControllerList::find_controller_entry(const ControllerIdentity& identity) const {
    if (identity.hash == 0) {
        return -1;
    }
    std::lock_guard lock(mutex_);
    return find_locked(identity.hash);
}

// A result of -1 covers a null controller, one without an identity and one not in the list.
int32_t ControllerList::get_controller_profile_index(SDL_GameController* controller) const {
    if (controller == nullptr) {
        return -1;
    }
    // The identity takes the input mutex, so it is read before the list is
    // locked.
    const ControllerIdentity identity = make_controller_identity(controller);
    if (identity.hash == 0) {
        return -1;
    }
    std::lock_guard lock(mutex_);
    const int32_t entry = find_locked(identity.hash);
    return entry < 0 ? -1 : entries_[entry].profile;
}

// The count can be out of date once the lock is released, so a loop over it still has to handle an
// empty result from get_entry.
int32_t ControllerList::entry_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(entries_.size());
}

// Hands back a copy, so the caller can use it after the lock is gone while the list goes on
// changing.
std::optional<ControllerEntry> ControllerList::get_entry(int32_t index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(entries_.size())) {
        return std::nullopt;
    }
    return entries_[index];
}

// The whole list is copied under one lock, giving a consistent picture that separate get_entry
// calls would not.
std::vector<ControllerEntry> ControllerList::copy_entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

// Built on first use, which C++ guarantees happens once even when several threads arrive together.
ControllerList& controllers_list() {
    static ControllerList instance;
    return instance;
}

// The free functions from here on all work on that one shared list, which does its own locking.
int32_t set_controller_profile(const ControllerIdentity& identity, int32_t profile) {
    return controllers_list().set_controller_profile(identity, profile);
}

int32_t find_controller_entry(const ControllerIdentity& identity) {
    return controllers_list().find_controller_entry(identity);
}

int32_t get_controller_profile_index(SDL_GameController* controller) {
    return controllers_list().get_controller_profile_index(controller);
}

} // namespace xlateinput
