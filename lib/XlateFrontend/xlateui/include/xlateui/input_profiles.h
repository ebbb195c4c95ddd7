// Input profiles: named sets of two bindings per game input, made for one
// kind of device, and the profiles each player uses.
//
// The profile list is only appended to, so an index (-1: none) stays valid
// for the run. Profiles never move once made, and the list's length is
// published atomically, so the game thread may read profiles by index while
// the main thread appends. Profiles are appended on the main thread only (a
// keyboard player's own profile when its assignment finishes); the present
// thread only looks up.
//
// Bindings are written on two threads: the main thread (a binding scan's
// finish, the assignment's new profiles) and the present thread (the
// controls page's reset and clear). Every write holds the input mutex, and
// every read that may meet a write on another thread goes through an
// accessor that takes it and copies (copy_binding, copy_bindings) or answers
// the question (binds_controller_button): the game threads' pad state, the
// UI's event pass, the controls page and the main thread's scan handling.
// get_binding and get_profile return references for a caller holding the
// input mutex; the accessors that take it are not called with it held.
// The key index and the custom lists have a lock of their own, taken by the
// appends and by find_profile, find_player_keyboard_profile and
// get_custom_profiles; nothing is taken while it is held, and it is never
// taken with the input mutex held.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xlateui/input_defaults.h"
#include "xlateui/input_types.h"

namespace xlateinput {

inline constexpr std::size_t kBindingSlots = 2;
// Bounds what a controls file can make the list grow to.
inline constexpr int32_t kMaxProfiles = 65536;

// Both slots of every game input.
using ProfileBindings = std::array<std::array<InputBinding, kBindingSlots>, kGameInputCount>;

struct InputProfile {
    std::string key; // unique; the controls file refers to profiles by it
    std::string name;
    InputDevice device = InputDevice::Controller;
    ProfileBindings bindings{};
    bool custom = false; // the user may pick it for any player of its kind
};

// Profile indices of one player: {controller profile, keyboard profile}.
struct PlayerProfiles {
    int32_t controller = -1;
    int32_t keyboard = -1;
};

// The profile state. Profile and player indices are not checked against the
// list by callers: an index outside it reads an empty profile and changes
// nothing. Game inputs are checked: COUNT or above throws std::out_of_range.
class ProfileList {
public:
    explicit ProfileList(DefaultBindings& defaults);
    ~ProfileList();
    ProfileList(const ProfileList&) = delete;
    ProfileList& operator=(const ProfileList&) = delete;

    // The index of the profile with that key; a key already present keeps its
    // profile unchanged. -1 once the list holds kMaxProfiles.
    int32_t add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom);
    int32_t find_profile(const std::string& key) const;
    int32_t profile_count() const;
    // Null outside the list. Its bindings are read under the input mutex.
    const InputProfile* get_profile(int32_t profile) const;
    const std::string& get_profile_name(int32_t profile) const;
    std::vector<int32_t> get_custom_profiles(InputDevice device) const;

    // A slot of 2 or more reads the empty binding and stores nothing. The
    // reference is read with the input mutex held.
    const InputBinding& get_binding(int32_t profile, GameInput input, std::size_t slot) const;
    // The readers of any thread: each takes the input mutex for one copy.
    InputBinding copy_binding(int32_t profile, GameInput input, std::size_t slot) const;
    // Every binding of the profile; all empty outside the list.
    ProfileBindings copy_bindings(int32_t profile) const;
    // Whether either slot of the input is that controller button.
    bool binds_controller_button(int32_t profile, GameInput input, int32_t button) const;
    // The writers take the input mutex.
    void set_binding(int32_t profile, GameInput input, std::size_t slot, const InputBinding& binding);
    void clear_input_bindings(int32_t profile, GameInput input);
    // Both slots from the default list of the kind, empty where it is shorter.
    void reset_input_bindings(int32_t profile, InputDevice device, GameInput input);
    // "Reset to defaults"; a player keyboard profile in use has no defaults.
    void reset_profile_bindings(int32_t profile, InputDevice device);

    void set_player_profile_index(int32_t player, int32_t profile, InputDevice device);
    int32_t get_player_profile_index(int32_t player, InputDevice device) const;
    int32_t get_sp_controller_profile_index() const;
    int32_t get_sp_keyboard_profile_index() const;
    // "keyboard_sp" and "controller_sp" become the single-player profiles and
    // player 0 uses them; every other player has none. The controls file's
    // load starts with this.
    void create_single_player_profiles();

    int32_t find_player_keyboard_profile(int32_t player) const;
    // A new profile of player 0 takes the single-player keyboard bindings of
    // every input but the stick; other players' new profiles start empty.
    // Main thread only, as every append.
    int32_t get_or_create_player_keyboard_profile(int32_t player);
    // Empties A to TAB_RIGHT_MENU, keeps the stick inputs.
    void clear_player_keyboard_bindings(int32_t profile);

private:
    struct State;
    InputProfile* mutable_profile(int32_t profile);

    DefaultBindings& defaults_;
    std::unique_ptr<State> state_;
};

std::string player_keyboard_profile_key(int32_t player);
std::string player_keyboard_profile_name(int32_t player);

// The process's profiles, over the process's default bindings.
ProfileList& input_profiles();

// The process's profiles as the rest of the program reaches them.
int32_t add_profile(const std::string& key, const std::string& name, InputDevice device, bool custom);
int32_t find_profile(const std::string& key);
const std::string& get_profile_name(int32_t profile);
std::vector<int32_t> get_custom_profiles(InputDevice device);
const InputBinding& get_binding(int32_t profile, GameInput input, std::size_t slot);
InputBinding copy_binding(int32_t profile, GameInput input, std::size_t slot);
ProfileBindings copy_bindings(int32_t profile);
bool binds_controller_button(int32_t profile, GameInput input, int32_t button);
void set_binding(int32_t profile, GameInput input, std::size_t slot, const InputBinding& binding);
void clear_input_bindings(int32_t profile, GameInput input);
void reset_input_bindings(int32_t profile, InputDevice device, GameInput input);
void reset_profile_bindings(int32_t profile, InputDevice device);
void set_player_profile_index(int32_t player, int32_t profile, InputDevice device);
int32_t get_player_profile_index(int32_t player, InputDevice device);
int32_t get_sp_controller_profile_index();
int32_t get_sp_keyboard_profile_index();
int32_t find_player_keyboard_profile(int32_t player);
int32_t get_or_create_player_keyboard_profile(int32_t player);
void clear_player_keyboard_bindings(int32_t profile);

} // namespace xlateinput
