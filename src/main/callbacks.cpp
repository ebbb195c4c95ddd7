/*
 * Fills each callback slot with a function of this program or its UI and input libraries, so that
 * the runtime and renderer reach them only through the returned records.
 */
#include "callbacks.h"

#include "audio_output.h"
#include "render_context.h"
#include "rsp_microcode.h"
#include "shell_callbacks.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/input.h"
#include "xlateui/input_rumble.h"
#include "xlateui/program_config.h"
#include "xlateui/ui_state.h"

namespace brx {

// The records are value-initialised first, so a slot not assigned here keeps its default. The
// result is returned by value and holds plain assignments; nothing is called or registered yet.
CallbackRecords make_callback_records() {
    CallbackRecords r;
    r.rsp.get_rsp_microcode = get_rsp_microcode;
    r.renderer.create_render_context = create_render_context;
    r.audio.queue_samples = queue_samples;
    r.audio.get_frames_remaining = get_frames_remaining;
    r.audio.set_frequency = set_frequency;
    r.input.poll_input = poll_input;
    r.input.get_input = xlateinput::get_input;
    r.input.set_rumble = xlateinput::set_rumble;
    r.input.get_connected_device_info = get_connected_device_info;
    r.gfx.create_gfx = create_gfx;
    r.gfx.create_window = create_window;
    r.gfx.update_gfx = update_gfx;
    // Rumble takes two slots: set_rumble receives the requests, while update_rumble runs from the
    // vi event.
    r.events.vi_callback = xlateinput::update_rumble;
    r.errors.show_error_message = xlateui::show_error;
    r.threads.get_game_thread_name = get_game_thread_name;
    r.context.set_render_hooks = xlateui::set_render_hooks;
    r.context.set_msaa_availability = xlateui::config::set_msaa_availability;
    r.context.set_display_refresh_rate = xlateui::config::set_display_refresh_rate;
    return r;
}

} // namespace brx
