// Rumble: the game's motor switches per player, turned once per VI tick into
// a ramped, shaped motor strength for that player's controllers.
//
// set_rumble runs on a game thread and stores one byte; update_rumble runs
// on the VI thread, which alone touches the levels; the controllers are
// driven under the input mutex.
#pragma once

#include <cstdint>

namespace xlateinput {

// The input callback: a player index (the game's ports 0 to 3) and the
// motor's new state. Indices outside the player tables are ignored.
void set_rumble(int player, bool on);
// The VI callback: nothing unless the general settings hold the
// "rumble_strength" option; else each served player's level moves one step
// and its controllers get the amplitude. A controller that refuses a command
// is marked and never sent another.
void update_rumble();

// The motor value of a level at a strength in percent, saturated to 16 bits.
uint16_t rumble_amplitude(double strength, float level);
// The level of a player, 0 to 1; 0 outside the tables.
float get_rumble_level(int32_t player);
// Requests and levels back to zero; for tests.
void reset_rumble();

} // namespace xlateinput
