// The N64 controller state of a port from the bindings of its profiles.
#pragma once

#include <cstdint>

namespace xlateinput {

// A UI context captures input: the game sees nothing.
bool is_ui_capturing_input();

// ORs the N64 buttons that the profile's bindings hold for the port's player;
// a negative profile adds nothing.
void add_profile_buttons(uint16_t& buttons, int32_t port, int32_t profile);

// The square dead zone of the general settings; at 100 % every component is 0.
void apply_joystick_deadzone(float x, float y, float* out_x, float* out_y);
// The same with the dead zone given as a fraction.
float apply_deadzone(float v, float d);

} // namespace xlateinput
