// Players and controller assignment: the active player table the reads use,
// the in-progress table an interactive assignment fills, single-player mode,
// the player-count limits, automatic assignment of new controllers and the
// hook that turns presses into players while the assign-players dialog is
// open.
//
// Threads: every writer runs on the main thread; code on other threads (the
// dialog's buttons run on the present thread) posts its calls with
// post_to_main_thread (input_events.h), which the pump runs first. The
// input mutex guards the slots of both tables: the main thread holds it
// while it writes a slot, the game and VI threads read active slots under
// it, and the present thread (the dialog, its cards and the controls page)
// reads either table only through the accessors here that take it and
// copy. The main thread reads without it. The counts, flags and limits are
// atomics.
//
// Lock order: the UI-state lock, then the input mutex (the present thread
// draws under the former, and the pump runs posted writers under it). The
// functions here that read or write slots take the input mutex themselves,
// so none is called with it held; get_player_slot takes nothing. Nothing
// else is taken while it is held.
#pragma once

#include <cstdint>
#include <optional>

#include <SDL.h>

#include "xlateui/input_identity.h"
#include "xlateui/input_types.h"

namespace xlateinput {

struct PlayerSlot {
    SDL_GameController* controller = nullptr;
    bool keyboard = false;
    int64_t assigned_time = 0; // kestrel::time_since_start when assigned or last confirmed
};

// Leaving single-player mode first gives the controllers met meanwhile their
// own profiles.
void set_single_player_mode(bool on);
bool is_single_player_mode();
void set_player_count_limits(uint64_t minimum, uint64_t maximum);
// 1 in single-player mode.
uint64_t get_max_players();
uint64_t get_num_players();
bool has_minimum_players();

// Main thread only (and the input mutex held for a write through it): the
// slot itself. The caller keeps the index below kMaxPlayers.
PlayerSlot& get_player_slot(int32_t index, bool in_progress);
// Any thread: a copy taken under the input mutex; empty outside the table.
std::optional<PlayerSlot> copy_player_slot(uint32_t index, bool in_progress);
bool is_player_slot_valid(uint32_t index, bool in_progress);
// Controller, Keyboard, or NoDevice for a free slot.
InputDevice player_slot_device_kind(const PlayerSlot& slot);
// As above, NoDevice outside the table; takes the input mutex.
InputDevice get_player_device_kind(uint32_t index, bool in_progress);

void start_player_assignment();
void cancel_player_assignment();
// Gives every player the profile of its device; a keyboard player's own
// profile is made here, on the main thread, so the cards only look it up.
void finish_player_assignment();
bool is_assigning_players();
void assign_keyboard_player();
bool has_minimum_assigned_players();
bool is_assignment_incomplete();
bool is_next_player_to_assign(int32_t index);
// Both take the input mutex.
bool is_keyboard_assigned();
// Nanoseconds; 0 outside the in-progress table.
int64_t time_since_player_assigned(uint32_t index);

void auto_assign_controller(SDL_GameController* controller);
// Both tables keep the slots; only their controller goes.
void unassign_controller(SDL_GameController* controller);
// Closes the dialog of a finished assignment and asks the controls page to
// refresh; false when none has finished. Run by the pump after the posted
// closures, since a dialog's Confirm posts the finish after the click's last
// event, and by the event handler.
bool complete_finished_assignment();
// Run by the event handler after every event it handles.
void assignment_handle_event(const SDL_Event& event);

// An unlisted controller met in single-player mode; an equal identity
// replaces the remembered copy.
void remember_pending_controller(const ControllerIdentity& identity);
std::size_t pending_controller_count();
void register_pending_controllers();
// The profile keyed by the identity's text, made with the controller defaults
// when missing; -1 when the profile list is full.
int32_t get_or_create_controller_profile(const ControllerIdentity& identity);

// The profile state a start-up without a controls file has: the
// single-player profiles with their defaults and the player profile table.
void set_up_default_profiles();

// Puts both tables, the flags and the pending controllers back to their
// start; for tests.
void reset_players();

} // namespace xlateinput
