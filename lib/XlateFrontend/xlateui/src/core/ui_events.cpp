// The draw hook's event pass: SDL events the main thread queued, turned
// into document input, menu keys from the stick and the pad, key repeat and
// the settings shortcut.
#include <chrono>
#include <cmath>
#include <cstdio>

#include <concurrentqueue/concurrentqueue.h>

#include "kestrel/clock.h"
#include "ui_frame.h"
#include "xlateui/doc/sdl_glue.h"
#include "xlateui/element.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_services.h"
#include "xlateui/input_settings.h"

namespace xlateui {

namespace {

// Clock ticks of 100 ns, as the repeat time is kept.
constexpr int64_t kRepeatDelayTicks = 5'000'000;  // 0.5 s
// While a key stays held, this gives about 20 repeats a second after the first half second.
constexpr int64_t kRepeatIntervalTicks = 500'000; // 50 ms
// Two thresholds keep a stick resting near one value from pressing again and again: a press needs
// more than 0.5, and the axis must fall below 0.15 before it can press again.
constexpr float kStickPress = 0.5f;
constexpr float kStickRelease = 0.15f;
// Outside mouse mode, motion has to cover this distance before it counts as mouse input.
constexpr double kMouseJitterPixels = 100.0;
constexpr SDL_Scancode kDebuggerScancode = SDL_SCANCODE_F8;

moodycamel::ConcurrentQueue<SDL_Event>& event_queue() {
    static moodycamel::ConcurrentQueue<SDL_Event> queue(1024);
    return queue;
}
// Builds the queue during static initialisation instead of on the first event.
[[maybe_unused]] const bool g_queue_built = (event_queue(), true);

// Present thread only.
SDL_Keycode g_held_key = 0;
// One key repeats at a time: a new press replaces both the held key and its due time.
int64_t g_next_repeat = 0;
bool g_settings_line_printed = false;

// Divides nanoseconds by 100 to match the repeat constants: 0.5 s is 500,000,000 ns, or 5,000,000
// ticks.
int64_t now_ticks() {
    return kestrel::time_since_start() / 100;
}

// The main thread's binding scans write bindings while this reads them, so
// the answer comes from under the input mutex.
bool profile_binds_button(int32_t profile, xlateinput::GameInput input, int32_t button) {
    return xlateinput::binds_controller_button(profile, input, button);
}

// The menu key of a pad button: the first menu action player 1's controller
// profile binds to it, else the d-pad's arrows; 0 for none.
SDL_Keycode pad_button_key(int32_t button) {
    // Index 0 is player 1. The row order of menu_action_key_map decides when a button is bound to
    // several menu actions, and a binding wins over the d-pad's own arrow.
    const int32_t profile = xlateinput::get_player_profile_index(0, xlateinput::InputDevice::Controller);
    for (const MenuActionKey& row : menu_action_key_map) {
        if (profile_binds_button(profile, row.input, button)) {
            return row.sdl_key;
        }
    }
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return SDLK_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return SDLK_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return SDLK_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return SDLK_RIGHT;
        default:
            return 0;
    }
}

doc::input::KeyIdentifier library_key(SDL_Keycode key) {
    // The SDL glue's table stops before the keys that carry menu actions.
    if (key >= SDLK_F15 && key <= SDLK_F24) {
        // Relies on both enums numbering F15 to F24 in sequence: F17 becomes KI_F15 + 2.
        return static_cast<doc::input::KeyIdentifier>(doc::input::KI_F15 + (key - SDLK_F15));
    }
    return doc::ConvertSdlKey(key);
}

// Sends the key at once, then arms the repeat, so run_key_repeat has nothing to send for the first
// half second.
void press_key(UIState& state, SDL_Keycode key) {
    state.context->ProcessKeyDown(library_key(key), 0);
    g_held_key = key;
    g_next_repeat = now_ticks() + kRepeatDelayTicks;
}

bool opens_settings(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        return event.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
    }
    if (event.type != SDL_CONTROLLERBUTTONDOWN) {
        return false;
    }
    // Stays -1 when no controller matches the event's instance id, and the final test then answers
    // false without asking about bindings.
    int32_t profile = -1;
    if (xlateinput::is_single_player_mode()) {
        profile = xlateinput::get_sp_controller_profile_index();
    } else if (SDL_GameController* controller = xlateinput::find_controller_by_instance_id(event.cbutton.which)) {
        profile = xlateinput::get_controller_profile_index(controller);
    }
    return profile >= 0 && profile_binds_button(profile, xlateinput::GameInput::TOGGLE_MENU, event.cbutton.button);
}

bool debug_mode_enabled() {
    return config::has_general_config() && config::get_debug_mode_enabled();
}

// Turns the left stick into arrow keys, one press per deflection; the two axes are tracked apart.
// Other axes pass through to the document when it captures input.
void handle_axis(UIState& state, const SDL_ControllerAxisEvent& axis, bool capturing, FrameInput& input,
                 bool& forward) {
    if (axis.axis != SDL_CONTROLLER_AXIS_LEFTX && axis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
        forward = capturing;
        return;
    }
    const bool is_y = axis.axis == SDL_CONTROLLER_AXIS_LEFTY;
    bool& held = is_y ? state.stick_y_held : state.stick_x_held;
    // Scales to -1 up to just under 1. A value of 20000 gives about 0.61 and presses; 10000 gives
    // about 0.31, which neither presses nor releases.
    const float t = static_cast<float>(axis.value) / 32768.0f;
    const SDL_Keycode direction = is_y ? (t < 0 ? SDLK_UP : SDLK_DOWN) : (t < 0 ? SDLK_LEFT : SDLK_RIGHT);
    if (std::fabs(t) > kStickPress) {
        if (!held) {
            // Marked held even when nothing captures input, so a menu that opens while the stick
            // is pushed gets no press until the stick has been let go.
            held = true;
            if (capturing) {
                press_key(state, direction);
            }
        }
        input.controller = true;
        forward = capturing;
    } else if (std::fabs(t) < kStickRelease && held) {
        held = false;
        if (direction == g_held_key) {
            g_held_key = 0;
        }
    }
}

} // namespace

void queue_event(const SDL_Event& event) {
    // A full queue drops the event rather than make the main thread wait.
    (void)event_queue().enqueue(event);
}

FrameInput process_queued_events(UIState& state, bool settings_shown, bool layer_capturing) {
    FrameInput input;
    SDL_Event event;
    while (event_queue().try_dequeue(event)) {
        // Asked again for each event, so a change to the shown contexts made while handling one
        // event already counts for the next.
        const bool capturing = is_context_capturing_input();
        const bool capturing_mouse = is_context_capturing_mouse();
        // Runs even while the input layer owns the input; otherwise a button released then would
        // leave its key repeating.
        if (event.type == SDL_CONTROLLERBUTTONUP && pad_button_key(event.cbutton.button) == g_held_key) {
            g_held_key = 0;
        }
        if (!layer_capturing) {
            bool forward = capturing;
            switch (event.type) {
                case SDL_KEYDOWN:
                    if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
                        // Escape does not count as key input for the frame, but forward keeps its
                        // starting value, so a capturing document still receives it.
                        break;
                    }
                    if (event.key.keysym.scancode == kDebuggerScancode && debug_mode_enabled()) {
                        state.context->SetDebuggerVisible(!state.context->IsDebuggerVisible());
                    }
                    input.key = true;
                    break;
                case SDL_MOUSEMOTION: {
                    const double dx = event.motion.x - state.last_mouse_x;
                    const double dy = event.motion.y - state.last_mouse_y;
                    // The last position stays put on a rejected motion, so slow movement adds up.
                    // From (200, 200), a move to (260, 260) is about 85 pixels and is rejected;
                    // reaching (280, 280) is about 113 and is accepted.
                    if (!state.mouse_mode && std::sqrt(dx * dx + dy * dy) < kMouseJitterPixels) {
                        break;
                    }
                    state.last_mouse_x = event.motion.x;
                    state.last_mouse_y = event.motion.y;
                    if (!state.controller_active) {
                        input.mouse = true;
                        forward = capturing_mouse;
                    }
                    break;
                }
                case SDL_MOUSEBUTTONDOWN:
                    input.mouse = true;
                    forward = capturing_mouse;
                    break;
                case SDL_MOUSEBUTTONUP:
                case SDL_MOUSEWHEEL:
                    forward = capturing_mouse;
                    break;
                case SDL_CONTROLLERAXISMOTION:
                    handle_axis(state, event.caxis, capturing, input, forward);
                    break;
                case SDL_CONTROLLERBUTTONDOWN: {
                    const SDL_Keycode key = pad_button_key(event.cbutton.button);
                    if (key != 0 && capturing) {
                        press_key(state, key);
                    }
                    input.controller = true;
                    break;
                }
                case SDL_USEREVENT:
                    if (event.user.code == 0) {
                        // Marking the axis as held swallows a push already under way: it has to
                        // return below the release threshold before it can press a key.
                        state.stick_x_held = true;
                    } else if (event.user.code == 1) {
                        state.stick_y_held = true;
                    }
                    break;
                default:
                    break;
            }
            if (forward) {
                doc::ProcessSdlEvent(*state.context, event);
            }
        }
        // Checked outside the block above, so the shortcut also works while the input layer is
        // capturing.
        if (!settings_shown && opens_settings(event) && xlateinput::runtime_services().is_game_started()) {
            const UiMenus& menus = ui_menus();
            if (menus.open_settings) {
                menus.open_settings();
                // Updates the local copy, so a second shortcut event in the same drain does not
                // open the menu again.
                settings_shown = true;
                if (!g_settings_line_printed) {
                    g_settings_line_printed = true;
                    std::fprintf(stderr, "[brx][ui] config menu opened (esc/menu button)\n");
                }
            }
        }
    }
    return input;
}

// Sends at most one repeat per call. The due time moves on from the old due time, not from now, so
// a late frame is made up over the following calls: due at 5,000,000 and called at 5,600,000, the
// next is due at 5,500,000.
void run_key_repeat(UIState& state) {
    if (g_held_key == 0) {
        return;
    }
    const int64_t now = now_ticks();
    if (now >= g_next_repeat) {
        state.context->ProcessKeyDown(library_key(g_held_key), 0);
        g_next_repeat += kRepeatIntervalTicks;
    }
}

void reset_frame_input() {
    g_held_key = 0;
    g_next_repeat = 0;
    SDL_Event event;
    // Discards what is left, so events meant for the old state are not handled by the next one.
    while (event_queue().try_dequeue(event)) {
    }
}

} // namespace xlateui
