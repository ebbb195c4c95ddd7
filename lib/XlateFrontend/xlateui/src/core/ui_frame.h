// What the UI state, the hooks and the event pass share inside the core.
#pragma once

#include <string>

#include "xlateui/ui_state.h"

namespace xlateui {

// The UI's renderer over strata; throws when the interface cannot draw.
std::unique_ptr<UiRenderer> make_glint_ui_renderer(strata::RenderInterface* render_interface,
                                                   strata::RenderDevice* device);

// Guarded by the UI-state lock.
const UiMenus& ui_menus();

// Under the UI-state lock: a new state replaces any previous one.
void create_ui_state(strata::RenderInterface* render_interface, strata::RenderDevice* device);
// Destroys every context, then the state.
void destroy_ui_state();

// The kinds of input one draw hook's event pass met.
struct FrameInput {
    bool key = false;
    bool mouse = false;
    bool controller = false;
};

// Drains the SDL event queue (the UI-state lock held). `layer_capturing`:
// the input layer owns the input, so events reach no document.
FrameInput process_queued_events(UIState& state, bool settings_shown, bool layer_capturing);
// Sends the held key again when its repeat time has come.
void run_key_repeat(UIState& state);
// Forgets the held key and the queued events (shut-down).
void reset_frame_input();

// The draw hook hands on the cursor its context's hovered element asks for
// (empty while nothing is hovered); the main thread's pump sets it.
void publish_active_cursor(const std::string& cursor);
void apply_active_cursor();

} // namespace xlateui
