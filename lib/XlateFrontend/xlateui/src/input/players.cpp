// The player tables, single-player mode, automatic and interactive
// assignment, and the controllers met in single-player mode.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "kestrel/clock.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_services.h"

namespace xlateinput {

namespace {

// The main thread writes the slots under the input mutex; other threads
// read them under it.
struct PlayerTable {
    // Players are the entries below count. One of them may be empty after a disconnect, but
    // entries from count on stay cleared, which the searches over the whole array depend on.
    std::array<PlayerSlot, kMaxPlayers> slots{};
    // Atomic for the readers that want no lock; it only changes with the
    // slots.
    std::atomic<uint64_t> count{0};
};

// The game sees active, while the dialog fills in_progress. Only finishing copies one to the
// other, so an abandoned assignment leaves the current players alone.
struct PlayerState {
    PlayerTable active;
    PlayerTable in_progress;
    std::atomic<bool> single_player{false};
    // Atomic for the assign-players dialog, which reads them on the present
    // thread.
    std::atomic<uint64_t> minimum{0};
    std::atomic<uint64_t> maximum{0};
    std::atomic<bool> assigning{false};
    // Raised when an assignment ends and lowered by complete_finished_assignment, which does the
    // closing work in the UI.
    std::atomic<bool> finished{false};
    // Controllers met in single-player mode, one per identity hash, waiting for a profile until
    // that mode is left.
    std::unordered_map<uint64_t, ControllerIdentity> pending;
};

// Built on first use, so static initialisation in other files can call in here without depending
// on order.
PlayerState& state() {
    static PlayerState instance;
    return instance;
}

PlayerTable& table_of(bool in_progress) {
    return in_progress ? state().in_progress : state().active;
}

// A slot left by a disconnected controller is free again; a keyboard player's slot is not.
bool is_free(const PlayerSlot& slot) {
    return slot.controller == nullptr && !slot.keyboard;
}

// Appends when the table has room; the new slot's index, or -1. The caller
// holds the input mutex.
int32_t append_slot(PlayerTable& table, const PlayerSlot& slot) {
    const uint64_t n = table.count.load();
    if (n >= static_cast<uint64_t>(kMaxPlayers)) {
        return -1;
    }
    // The slot is filled before the count goes up, so the count never covers an unwritten entry.
    table.slots[n] = slot;
    table.count.store(n + 1);
    return static_cast<int32_t>(n);
}

// Assignment ignores these keys: they neither claim a player nor refresh the keyboard's time.
bool is_arrow_key(SDL_Scancode scancode) {
    return scancode == SDL_SCANCODE_RIGHT || scancode == SDL_SCANCODE_LEFT || scancode == SDL_SCANCODE_DOWN ||
           scancode == SDL_SCANCODE_UP;
}

void assignment_button_down(const SDL_ControllerButtonEvent& event) {
    // Before the input mutex: the lookup takes it itself.
    SDL_GameController* controller = find_controller_by_instance_id(event.which);
    if (controller == nullptr) {
        return;
    }
    std::lock_guard lock(input_mutex());
    PlayerTable& t = state().in_progress;
    // A second press from the same controller renews its time instead of claiming another player.
    for (PlayerSlot& slot : t.slots) {
        if (slot.controller == controller) {
            slot.assigned_time = kestrel::time_since_start();
            return;
        }
    }
    // With a full table the append does nothing and the press is dropped.
    append_slot(t, {controller, false, kestrel::time_since_start()});
}

void assignment_key_down(const SDL_KeyboardEvent& event) {
    const SDL_Scancode scancode = event.keysym.scancode;
    if (is_arrow_key(scancode)) {
        return;
    }
    if (scancode == SDL_SCANCODE_ESCAPE) {
        state().assigning = false;
        return;
    }
    // Both calls lock the input mutex themselves, so they must come before the lock below. The
    // first accepted key claims a player; later ones only renew its time.
    if (!is_keyboard_assigned()) {
        assign_keyboard_player();
        return;
    }
    std::lock_guard lock(input_mutex());
    for (PlayerSlot& slot : state().in_progress.slots) {
        if (slot.keyboard && slot.controller == nullptr) {
            slot.assigned_time = kestrel::time_since_start();
        }
    }
}

// The player tables as the binding reads and profile resets see them.
class ActivePlayers final : public PlayerTables {
public:
    // The namespace qualifier matters: the bare name would find this member and recurse without
    // end.
    bool is_single_player_mode() override { return xlateinput::is_single_player_mode(); }
    uint64_t get_num_players() override { return xlateinput::get_num_players(); }
    SDL_GameController* get_player_controller(int32_t player) override {
        const PlayerTable& t = state().active;
        // The cast turns a negative player into a huge number, so it fails the count test and
        // yields null.
        return static_cast<uint64_t>(player) < t.count.load() ? t.slots[player].controller : nullptr;
    }
};

} // namespace

PlayerTables& active_player_tables() {
    static ActivePlayers instance;
    return instance;
}

void set_single_player_mode(bool on) {
    // Only the step from on to off registers the waiting controllers; switching off twice has no
    // further effect.
    if (state().single_player.load() && !on) {
        register_pending_controllers();
    }
    state().single_player.store(on);
}

bool is_single_player_mode() {
    return state().single_player.load();
}

void set_player_count_limits(uint64_t minimum, uint64_t maximum) {
    state().minimum = minimum;
    state().maximum = maximum;
}

uint64_t get_max_players() {
    // Single-player mode overrides the configured limit without changing it, so the limit holds
    // again afterwards.
    return is_single_player_mode() ? 1 : state().maximum.load();
}

uint64_t get_num_players() {
    return state().active.count.load();
}

bool has_minimum_players() {
    return get_num_players() >= state().minimum;
}

// The index must lie within the array, and threads other than the main one must hold the input
// mutex for as long as they use the reference. copy_player_slot suits those that can't.
PlayerSlot& get_player_slot(int32_t index, bool in_progress) {
    return table_of(in_progress).slots[index];
}

// Checks and copies under one lock, so the slot can't vanish between the two.
std::optional<PlayerSlot> copy_player_slot(uint32_t index, bool in_progress) {
    std::lock_guard lock(input_mutex());
    if (!is_player_slot_valid(index, in_progress)) {
        return std::nullopt;
    }
    return table_of(in_progress).slots[index];
}

// Takes no lock, which lets copy_player_slot call it while holding the mutex. The first test keeps
// the index inside the array.
bool is_player_slot_valid(uint32_t index, bool in_progress) {
    return index < kMaxPlayers && index < table_of(in_progress).count.load();
}

InputDevice player_slot_device_kind(const PlayerSlot& slot) {
    // A controller takes precedence if a slot has both devices.
    if (slot.controller != nullptr) {
        return InputDevice::Controller;
    }
    return slot.keyboard ? InputDevice::Keyboard : InputDevice::NoDevice;
}

InputDevice get_player_device_kind(uint32_t index, bool in_progress) {
    const std::optional<PlayerSlot> slot = copy_player_slot(index, in_progress);
    return slot ? player_slot_device_kind(*slot) : InputDevice::NoDevice;
}

void start_player_assignment() {
    PlayerState& s = state();
    s.assigning = true;
    std::lock_guard lock(input_mutex());
    // Clears entries beyond the count as well, since the searches for a device look at the whole
    // array.
    s.in_progress.slots.fill({});
    s.in_progress.count.store(0);
}

// The active table stays as it was, but finished is still raised so that the next event closes the
// dialog.
void cancel_player_assignment() {
    state().assigning = false;
    state().finished = true;
}

// Publishes the new table under the lock, then rebuilds the profile indices outside it. Raising
// finished leaves the dialog to complete_finished_assignment.
void finish_player_assignment() {
    PlayerState& s = state();
    s.assigning = false;
    s.finished = true;
    {
        std::lock_guard lock(input_mutex());
        s.active.slots = s.in_progress.slots;
        s.active.count.store(s.in_progress.count.load());
    }
    // Every entry is set anew, so no player keeps a profile of a device it
    // no longer has; the profile lookups take the input mutex themselves.
    for (int32_t player = 0; player < kMaxPlayers; player++) {
        set_player_profile_index(player, -1, InputDevice::Controller);
        set_player_profile_index(player, -1, InputDevice::Keyboard);
    }
    const auto count = static_cast<int32_t>(s.active.count.load());
    for (int32_t player = 0; player < count; player++) {
        SDL_GameController* controller = s.active.slots[player].controller;
        if (controller != nullptr) {
            // A negative index means no profile was found; the player then keeps the -1 set above.
            if (const int32_t profile = get_controller_profile_index(controller); profile >= 0) {
                set_player_profile_index(player, profile, InputDevice::Controller);
            }
        } else {
            // Keyboard profiles belong to the player number, so each keyboard player can have
            // bindings of their own.
            set_player_profile_index(player, get_or_create_player_keyboard_profile(player), InputDevice::Keyboard);
        }
    }
}

bool is_assigning_players() {
    return state().assigning;
}

void assign_keyboard_player() {
    std::lock_guard lock(input_mutex());
    append_slot(state().in_progress, {nullptr, true, kestrel::time_since_start()});
}

bool has_minimum_assigned_players() {
    return state().in_progress.count.load() >= state().minimum;
}

bool is_assignment_incomplete() {
    return state().assigning && !has_minimum_assigned_players();
}

// Slots fill in order, so the next player's index equals the count: with two assigned, index 2 is
// next. Negative indices are ruled out before the cast, which would make them huge.
bool is_next_player_to_assign(int32_t index) {
    return state().assigning && index >= 0 && static_cast<uint64_t>(index) == state().in_progress.count.load();
}

bool is_keyboard_assigned() {
    std::lock_guard lock(input_mutex());
    const auto& slots = state().in_progress.slots;
    return std::any_of(slots.begin(), slots.end(), [](const PlayerSlot& slot) { return slot.keyboard; });
}

int64_t time_since_player_assigned(uint32_t index) {
    // Looks only at the assignment in progress; an index without a player gives 0.
    const std::optional<PlayerSlot> slot = copy_player_slot(index, true);
    return slot ? kestrel::time_since_start() - slot->assigned_time : 0;
}

// Gives a newly met controller to the first free slot, or to a new one while the limit allows. It
// stands aside in single-player mode and during an assignment, where the players choose their own
// slots.
void auto_assign_controller(SDL_GameController* controller) {
    PlayerState& s = state();
    if (controller == nullptr || is_single_player_mode() || s.assigning) {
        return;
    }
    // Before the input mutex: the lookup takes it itself.
    const int32_t profile = get_controller_profile_index(controller);
    int32_t player = -1;
    {
        std::lock_guard lock(input_mutex());
        PlayerTable& t = s.active;
        const uint64_t n = t.count.load();
        // The scan goes on after finding a free slot, because the controller may sit further
        // along: with slot 0 free and the controller in slot 2, nothing must change.
        for (uint64_t i = 0; i < n; i++) {
            if (t.slots[i].controller == controller) {
                return;
            }
            if (player < 0 && is_free(t.slots[i])) {
                player = static_cast<int32_t>(i);
            }
        }
        if (player >= 0) {
            t.slots[player].controller = controller;
            t.slots[player].assigned_time = kestrel::time_since_start();
        } else if (n < s.maximum) {
            player = append_slot(t, {controller, false, kestrel::time_since_start()});
        }
    }
    if (player < 0) {
        return;
    }
    // With no profile found, the player's existing profile index is left in place.
    if (profile >= 0) {
        set_player_profile_index(player, profile, InputDevice::Controller);
    }
    std::printf("Auto-assigned controller to player %d\n", player + 1);
    std::fflush(stdout);
}

void unassign_controller(SDL_GameController* controller) {
    if (controller == nullptr) {
        return;
    }
    std::lock_guard lock(input_mutex());
    // Clears the pointer in both tables but keeps the counts, so later players don't move up. If
    // player 1 of 3 disconnects, players 2 and 3 keep their numbers and auto_assign_controller can
    // refill the gap.
    for (PlayerTable* t : {&state().active, &state().in_progress}) {
        const uint64_t n = t->count.load();
        for (uint64_t i = 0; i < n; i++) {
            if (t->slots[i].controller == controller) {
                t->slots[i].controller = nullptr;
            }
        }
    }
}

// Does the closing work once per finished assignment; later calls return false until another one
// ends.
bool complete_finished_assignment() {
    PlayerState& s = state();
    if (!s.finished) {
        return false;
    }
    ui_services().close_assign_players_modal();
    s.finished = false;
    ui_services().request_controls_refresh();
    return true;
}

void assignment_handle_event(const SDL_Event& event) {
    PlayerState& s = state();
    // The event that triggers the closing work is used up here, so it can't also count as a press.
    if (complete_finished_assignment()) {
        return;
    }
    if (!s.assigning) {
        return;
    }
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        assignment_button_down(event.cbutton);
    } else if (event.type == SDL_KEYDOWN) {
        assignment_key_down(event.key);
    }
}

void remember_pending_controller(const ControllerIdentity& identity) {
    // Meeting the same controller again replaces its entry rather than adding a second.
    state().pending.insert_or_assign(identity.hash, identity);
}

std::size_t pending_controller_count() {
    return state().pending.size();
}

void register_pending_controllers() {
    // Reuses a stored profile where there is one. The list is emptied afterwards even if some
    // controller got no profile.
    for (const auto& [hash, identity] : state().pending) {
        if (const int32_t profile = get_or_create_controller_profile(identity); profile >= 0) {
            set_controller_profile(identity, profile);
        }
    }
    state().pending.clear();
}

int32_t get_or_create_controller_profile(const ControllerIdentity& identity) {
    // The identity text is the profile's key, so a controller met before finds its old bindings,
    // and only a new profile is given the defaults.
    const std::string key = controller_identity_text(identity);
    if (const int32_t found = find_profile(key); found >= 0) {
        return found;
    }
    const int32_t created = add_profile(key, "Controller", InputDevice::Controller, false);
    reset_profile_bindings(created, InputDevice::Controller);
    return created;
}

void set_up_default_profiles() {
    ProfileList& profiles = input_profiles();
    // The profiles must exist before the resets below ask for their indices.
    profiles.create_single_player_profiles();
    profiles.reset_profile_bindings(profiles.get_sp_keyboard_profile_index(), InputDevice::Keyboard);
    profiles.reset_profile_bindings(profiles.get_sp_controller_profile_index(), InputDevice::Controller);
}

void reset_players() {
    PlayerState& s = state();
    {
        std::lock_guard lock(input_mutex());
        s.active.slots.fill({});
        s.active.count.store(0);
        s.in_progress.slots.fill({});
        s.in_progress.count.store(0);
    }
    // Stored directly rather than through set_single_player_mode, which would register the waiting
    // controllers; here they are dropped.
    s.single_player.store(false);
    s.minimum = 0;
    s.maximum = 0;
    s.assigning = false;
    s.finished = false;
    s.pending.clear();
}

} // namespace xlateinput
