// The profile list, its key index and custom lists, and the player profile
// table.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "xlateui/input_controllers.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_services.h"

namespace xlateinput {

namespace {

// Profiles live in fixed chunks that are never moved or freed, so the game
// thread can index them while the main thread appends.
constexpr int32_t kChunkSize = 256;
// The assert below makes kMaxProfiles a whole multiple of the chunk size. Otherwise the division
// would round down and the highest indices would address a chunk past the end of the array.
constexpr int32_t kChunkCount = kMaxProfiles / kChunkSize;
static_assert(kChunkCount * kChunkSize == kMaxProfiles);
using Chunk = std::array<InputProfile, kChunkSize>;

// The stick inputs come before every button and menu input.
constexpr int32_t kFirstNonStickInput = static_cast<int32_t>(GameInput::A);

// Both are returned by reference when a lookup fails, so they have static storage; a temporary
// would dangle once the getter returned.
const InputBinding kEmptyBinding{};
const std::string kNoName;

// The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails like a
// value past the last input. The methods that take an input call this before they look up the
// profile, so a bad input throws even when the profile does not exist, whereas an unknown profile
// alone gives an empty answer or no change.
std::size_t input_index(GameInput input) {
    const auto index = static_cast<uint32_t>(input);
    if (index >= kGameInputCount) {
        throw std::out_of_range("game input " + std::to_string(static_cast<int32_t>(input)) + " is out of range");
    }
    return index;
}

GameInput input_at(int32_t index) {
    return static_cast<GameInput>(index);
}

} // namespace

// Chunks are created on first use and filled in index order. A reader that finds its index below
// count may touch that slot without index_mutex, which covers only lookups by key and the custom
// lists. Changes to the bindings inside a profile take the input mutex instead.
struct ProfileList::State {
    std::array<std::unique_ptr<Chunk>, kChunkCount> chunks;
    std::atomic<int32_t> count{0};
    // Guards the key index and the custom lists, which the present thread
    // reads while the main thread appends. Innermost: nothing is taken
    // while it is held.
    mutable std::mutex index_mutex;
    std::unordered_map<std::string, int32_t> key_index;
    std::vector<int32_t> custom_controller;
    std::vector<int32_t> custom_keyboard;
    std::atomic<int32_t> sp_keyboard{-1};
    std::atomic<int32_t> sp_controller{-1};
    std::array<std::atomic<int32_t>, kMaxPlayers> player_controller;
    std::array<std::atomic<int32_t>, kMaxPlayers> player_keyboard;

    // 0 is a valid profile index, so the entries have to start at -1 or each player would appear
    // to use the first profile.
    State() {
        for (int32_t i = 0; i < kMaxPlayers; i++) {
            player_controller[i].store(-1);
            player_keyboard[i].store(-1);
        }
    }

    // Splits an index into chunk and slot: 300 is chunk 1, slot 44. The acquire load pairs with
    // the release store in add_profile, so for an index below the count the chunk pointer and the
    // profile's first contents are visible. A negative index, such as the -1 of a failed lookup,
    // gives null, which lets callers pass such results on unchecked.
    InputProfile* at(int32_t index) const {
        if (index < 0 || index >= count.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return &(*chunks[index / kChunkSize])[index % kChunkSize];
    }
};

ProfileList::ProfileList(DefaultBindings& defaults) : defaults_(defaults), state_(std::make_unique<State>()) {}

ProfileList::~ProfileList() = default;

InputProfile* ProfileList::mutable_profile(int32_t profile) {
    return state_->at(profile);
}

// Appends a profile with empty bindings and returns its index. A key already in the list returns
// the existing index and leaves that profile untouched, whatever the other arguments say. A full
// list gives -1, but only for a new key, since the key is looked up first.
int32_t ProfileList::add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom) {
    State& s = *state_;
    std::lock_guard lock(s.index_mutex);
    if (const auto found = s.key_index.find(key); found != s.key_index.end()) {
        return found->second;
    }
    const int32_t index = s.count.load(std::memory_order_relaxed);
    if (index >= kMaxProfiles) {
        return -1;
    }
    std::unique_ptr<Chunk>& chunk = s.chunks[index / kChunkSize];
    if (!chunk) {
        chunk = std::make_unique<Chunk>();
    }
    InputProfile& profile = (*chunk)[index % kChunkSize];
    profile = InputProfile{key, name, device, {}, custom};
    // The count goes up only after the slot is filled. Readers in at() take no lock, so storing it
    // earlier would let them reach a missing chunk or a half-written profile.
    s.count.store(index + 1, std::memory_order_release);
    s.key_index.emplace(key, index);
    if (custom && device == InputDevice::Controller) {
        s.custom_controller.push_back(index);
    } else if (custom && device == InputDevice::Keyboard) {
        s.custom_keyboard.push_back(index);
    }
    return index;
}

int32_t ProfileList::find_profile(const std::string& key) const {
    std::lock_guard lock(state_->index_mutex);
    const auto found = state_->key_index.find(key);
    return found == state_->key_index.end() ? -1 : found->second;
}

int32_t ProfileList::profile_count() const {
    return state_->count.load(std::memory_order_acquire);
}

const InputProfile* ProfileList::get_profile(int32_t profile) const {
    return state_->at(profile);
}

const std::string& ProfileList::get_profile_name(int32_t profile) const {
    const InputProfile* p = state_->at(profile);
    return p != nullptr ? p->name : kNoName;
}

// Returns a copy, in the order of addition, so the caller can walk it without the lock while more
// profiles are added. Profiles added with custom false are in neither list.
std::vector<int32_t> ProfileList::get_custom_profiles(InputDevice device) const {
    std::lock_guard lock(state_->index_mutex);
    switch (device) {
    case InputDevice::Controller:
        return state_->custom_controller;
    case InputDevice::Keyboard:
        return state_->custom_keyboard;
    default:
        return {};
    }
}

// The reference points into the profile itself and the input mutex is not taken, so its contents
// follow later changes; copy_binding gives a snapshot instead.
const InputBinding& ProfileList::get_binding(int32_t profile, GameInput input, std::size_t slot) const {
    const std::size_t i = input_index(input);
    const InputProfile* p = state_->at(profile);
    if (p == nullptr || slot >= kBindingSlots) {
        return kEmptyBinding;
    }
    return p->bindings[i][slot];
}

InputBinding ProfileList::copy_binding(int32_t profile, GameInput input, std::size_t slot) const {
    const std::size_t i = input_index(input);
    const InputProfile* p = state_->at(profile);
    if (p == nullptr || slot >= kBindingSlots) {
        return {};
    }
    std::lock_guard lock(input_mutex());
    return p->bindings[i][slot];
}

ProfileBindings ProfileList::copy_bindings(int32_t profile) const {
    const InputProfile* p = state_->at(profile);
    if (p == nullptr) {
        return {};
    }
    std::lock_guard lock(input_mutex());
    return p->bindings;
}

// Type and number both have to match, in whichever slot: a keyboard binding with the same number
// does not count.
bool ProfileList::binds_controller_button(int32_t profile, GameInput input, int32_t button) const {
    const std::size_t i = input_index(input);
    const InputProfile* p = state_->at(profile);
    if (p == nullptr) {
        return false;
    }
    std::lock_guard lock(input_mutex());
    return std::any_of(p->bindings[i].begin(), p->bindings[i].end(), [button](const InputBinding& binding) {
        return binding.input_type == InputType::ControllerButton && binding.input_id == button;
    });
}

void ProfileList::set_binding(int32_t profile, GameInput input, std::size_t slot, const InputBinding& binding) {
    const std::size_t i = input_index(input);
    InputProfile* p = mutable_profile(profile);
    if (p != nullptr && slot < kBindingSlots) {
        std::lock_guard lock(input_mutex());
        p->bindings[i][slot] = binding;
    }
}

void ProfileList::clear_input_bindings(int32_t profile, GameInput input) {
    const std::size_t i = input_index(input);
    if (InputProfile* p = mutable_profile(profile)) {
        std::lock_guard lock(input_mutex());
        p->bindings[i] = {};
    }
}

void ProfileList::reset_input_bindings(int32_t profile, InputDevice device, GameInput input) {
    const std::size_t i = input_index(input);
    InputProfile* p = mutable_profile(profile);
    if (p == nullptr) {
        return;
    }
    // Slots past the end of the default list are emptied, not kept: with one default, slot 0 takes
    // it and the remaining slots lose what was bound there.
    const BindingList& defaults = defaults_.get(device, input);
    std::lock_guard lock(input_mutex());
    for (std::size_t slot = 0; slot < kBindingSlots; slot++) {
        p->bindings[i][slot] = slot < defaults.size() ? defaults[slot] : InputBinding{};
    }
}

// A keyboard profile that belongs to a current player is emptied outright, stick inputs included;
// other profiles get the defaults of the device, input by input.
void ProfileList::reset_profile_bindings(int32_t profile, InputDevice device) {
    InputProfile* p = mutable_profile(profile);
    if (p == nullptr) {
        return;
    }
    if (device == InputDevice::Keyboard) {
        const uint64_t players = std::min<uint64_t>(player_tables().get_num_players(), kMaxPlayers);
        for (int32_t player = 0; player < static_cast<int32_t>(players); player++) {
            // The profile index is known to be valid here, so the -1 of a player without a
            // keyboard profile cannot match it. The lookup has released index_mutex before the
            // input mutex is taken, which keeps index_mutex innermost.
            if (find_player_keyboard_profile(player) == profile) {
                std::lock_guard lock(input_mutex());
                p->bindings = {};
                return;
            }
        }
    }
    for (int32_t i = 0; i < static_cast<int32_t>(kGameInputCount); i++) {
        // Each call locks the input mutex for itself, so a reader between two calls can see some
        // inputs reset and others not yet.
        reset_input_bindings(profile, device, input_at(i));
    }
}

// The profile index is stored as given, without a check that it exists; the profile getters treat
// an unknown one as missing. A bad player number or another device changes nothing.
void ProfileList::set_player_profile_index(int32_t player, int32_t profile, InputDevice device) {
    if (player < 0 || player >= kMaxPlayers) {
        return;
    }
    if (device == InputDevice::Keyboard) {
        state_->player_keyboard[player].store(profile);
    } else if (device == InputDevice::Controller) {
        state_->player_controller[player].store(profile);
    }
}

int32_t ProfileList::get_player_profile_index(int32_t player, InputDevice device) const {
    if (player < 0 || player >= kMaxPlayers) {
        return -1;
    }
    if (device == InputDevice::Keyboard) {
        return state_->player_keyboard[player].load();
    }
    if (device == InputDevice::Controller) {
        return state_->player_controller[player].load();
    }
    return -1;
}

int32_t ProfileList::get_sp_controller_profile_index() const {
    return state_->sp_controller.load();
}

int32_t ProfileList::get_sp_keyboard_profile_index() const {
    return state_->sp_keyboard.load();
}

// Can run again: add_profile then returns the existing indices and their bindings stay, while
// player 0 goes back to the single-player profiles and the others to none. It has to come before
// player 0's own keyboard profile is created, which copies from the index recorded here.
void ProfileList::create_single_player_profiles() {
    State& s = *state_;
    s.sp_keyboard.store(add_profile("keyboard_sp", "Keyboard (SP)", InputDevice::Keyboard, false));
    s.sp_controller.store(add_profile("controller_sp", "Controller (SP)", InputDevice::Controller, false));
    s.player_controller[0].store(s.sp_controller.load());
    s.player_keyboard[0].store(s.sp_keyboard.load());
    for (int32_t i = 1; i < kMaxPlayers; i++) {
        s.player_controller[i].store(-1);
        s.player_keyboard[i].store(-1);
    }
}

int32_t ProfileList::find_player_keyboard_profile(int32_t player) const {
    return find_profile(player_keyboard_profile_key(player));
}

// Bindings are filled in only on creation; an existing profile comes back as it is. With a full
// list the result is -1.
int32_t ProfileList::get_or_create_player_keyboard_profile(int32_t player) {
    if (const int32_t found = find_player_keyboard_profile(player); found >= 0) {
        return found;
    }
    const int32_t index = add_profile(player_keyboard_profile_key(player), player_keyboard_profile_name(player),
                                      InputDevice::Keyboard, false);
    InputProfile* created = mutable_profile(index);
    if (created == nullptr) {
        return index;
    }
    if (player == 0) {
        // Player 0 starts from the single-player keys, the stick's among
        // them: without those a keyboard player cannot steer.
        const InputProfile* sp = get_profile(get_sp_keyboard_profile_index());
        std::lock_guard lock(input_mutex());
        // The source is null while the single-player index is still -1, and player 0 then starts
        // with no keys.
        created->bindings = sp != nullptr ? sp->bindings : ProfileBindings{};
    } else {
        clear_player_keyboard_bindings(index);
    }
    return index;
}

// Relies on the order of GameInput: the loop starts at A, so the stick inputs numbered below it
// keep their bindings.
void ProfileList::clear_player_keyboard_bindings(int32_t profile) {
    if (InputProfile* p = mutable_profile(profile)) {
        std::lock_guard lock(input_mutex());
        for (int32_t i = kFirstNonStickInput; i < static_cast<int32_t>(kGameInputCount); i++) {
            p->bindings[i] = {};
        }
    }
}

// The key counts players from 0 and the name from 1: player 0 has the key keyboard_mp_player_0 and
// the name Keyboard (Player 1). Lookups rebuild the key, so the two uses have to agree on its
// format.
std::string player_keyboard_profile_key(int32_t player) {
    return "keyboard_mp_player_" + std::to_string(player);
}

std::string player_keyboard_profile_name(int32_t player) {
    // Widened before the addition, so the largest int32_t does not overflow.
    return "Keyboard (Player " + std::to_string(static_cast<int64_t>(player) + 1) + ")";
}

// The first call builds the list, and the language makes concurrent first calls wait for it. The
// free functions below forward to this one instance and so share its handling of locks, bad
// indices and exceptions.
ProfileList& input_profiles() {
    static ProfileList instance(default_bindings());
    return instance;
}

int32_t add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom) {
    return input_profiles().add_profile(key, name, device, custom);
}

int32_t find_profile(const std::string& key) {
    return input_profiles().find_profile(key);
}

const std::string& get_profile_name(int32_t profile) {
    return input_profiles().get_profile_name(profile);
}

std::vector<int32_t> get_custom_profiles(InputDevice device) {
    return input_profiles().get_custom_profiles(device);
}

const InputBinding& get_binding(int32_t profile, GameInput input, std::size_t slot) {
    return input_profiles().get_binding(profile, input, slot);
}

InputBinding copy_binding(int32_t profile, GameInput input, std::size_t slot) {
    return input_profiles().copy_binding(profile, input, slot);
}

ProfileBindings copy_bindings(int32_t profile) {
    return input_profiles().copy_bindings(profile);
}

bool binds_controller_button(int32_t profile, GameInput input, int32_t button) {
    return input_profiles().binds_controller_button(profile, input, button);
}

void set_binding(int32_t profile, GameInput input, std::size_t slot, const InputBinding& binding) {
    input_profiles().set_binding(profile, input, slot, binding);
}

void clear_input_bindings(int32_t profile, GameInput input) {
    input_profiles().clear_input_bindings(profile, input);
}

void reset_input_bindings(int32_t profile, InputDevice device, GameInput input) {
    input_profiles().reset_input_bindings(profile, device, input);
}

void reset_profile_bindings(int32_t profile, InputDevice device) {
    input_profiles().reset_profile_bindings(profile, device);
}

void set_player_profile_index(int32_t player, int32_t profile, InputDevice device) {
    input_profiles().set_player_profile_index(player, profile, device);
}

int32_t get_player_profile_index(int32_t player, InputDevice device) {
    return input_profiles().get_player_profile_index(player, device);
}

int32_t get_sp_controller_profile_index() {
    return input_profiles().get_sp_controller_profile_index();
}

int32_t get_sp_keyboard_profile_index() {
    return input_profiles().get_sp_keyboard_profile_index();
}

int32_t find_player_keyboard_profile(int32_t player) {
    return input_profiles().find_player_keyboard_profile(player);
}

int32_t get_or_create_player_keyboard_profile(int32_t player) {
    return input_profiles().get_or_create_player_keyboard_profile(player);
}

void clear_player_keyboard_bindings(int32_t profile) {
    input_profiles().clear_player_keyboard_bindings(profile);
}

} // namespace xlateinput
