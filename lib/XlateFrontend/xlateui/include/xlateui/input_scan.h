// The binding scan: the controls page asks for the next key, button or stick
// movement to become one binding of a player's profile. The page starts a
// scan and watches for its end on the present thread; the main thread's pump
// ends it. The state has a lock of its own, innermost: nothing is taken while
// it is held. A finish stores the binding under the input mutex before the
// scan ends, so whoever sees the end reads the new binding.
#pragma once

#include <cstdint>

#include "xlateui/input_types.h"

namespace xlateinput {

// A new start while scanning replaces the scan.
void start_scanning_input(int32_t player, GameInput input, int32_t slot, InputDevice device);
// Ends the scan without a binding.
void cancel_scanning_input();
// Stores the binding in the player's profile of the scanned kind (none: nothing
// is stored), then ends the scan.
void finish_scanning_input(const InputBinding& binding);

bool is_scanning_input();
// NoDevice and COUNT while idle.
InputDevice get_scanning_device();
GameInput get_scanning_input();
// A controller scan takes every controller in single-player mode, otherwise
// only the scanning player's.
bool scan_accepts_controller(int32_t instance_id);

// Raised when a scan ends, lowered by the pump after its last event; while
// raised, nothing more of that pump reaches the UI.
bool scan_just_ended();
void clear_scan_ended();

} // namespace xlateinput
