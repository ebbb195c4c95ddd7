/*
 * Pins the wiring between the program and the runtime by comparing function addresses in the
 * records that make_callback_records builds. No callback is called, so the test needs no window,
 * audio device or SDL set-up. The checks are EXPECTs, so one run reports each slot that differs.
 */
#include <gtest/gtest.h>

#include "audio_output.h"
#include "callbacks.h"
#include "render_context.h"
#include "rsp_microcode.h"
#include "shell_callbacks.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/input.h"
#include "xlateui/input_rumble.h"
#include "xlateui/program_config.h"
#include "xlateui/ui_state.h"

namespace brx::test {

// What each slot of the records handed to the runtime holds; an empty slot
// is one the program leaves to the runtime's default.
TEST(CallbackRecords, EachSlotHoldsTheShellsFunctionOrNothing) {
    const CallbackRecords r = make_callback_records();
    EXPECT_EQ(r.rsp.get_rsp_microcode, &get_rsp_microcode);
    EXPECT_EQ(r.renderer.create_render_context, &create_render_context);
    EXPECT_EQ(r.renderer.get_graphics_api_name, nullptr);
    EXPECT_EQ(r.audio.queue_samples, &queue_samples);
    EXPECT_EQ(r.audio.get_frames_remaining, &get_frames_remaining);
    EXPECT_EQ(r.audio.set_frequency, &set_frequency);
    // The shell's poll_input, not the input layer's function of the same name: the shell's version
    // first waits for the virtual pads, then calls the other. Wiring the input layer's directly
    // would skip that wait.
    EXPECT_EQ(r.input.poll_input, &poll_input);
    EXPECT_EQ(r.input.get_input, &xlateinput::get_input);
    EXPECT_EQ(r.input.set_rumble, &xlateinput::set_rumble);
    EXPECT_EQ(r.input.get_connected_device_info, &get_connected_device_info);
    EXPECT_EQ(r.gfx.create_gfx, &create_gfx);
    EXPECT_EQ(r.gfx.create_window, &create_window);
    EXPECT_EQ(r.gfx.update_gfx, &update_gfx);
    EXPECT_EQ(r.events.gfx_init_callback, nullptr);
    // Rumble takes two slots: set_rumble in the input record and this update in the events record.
    EXPECT_EQ(r.events.vi_callback, &xlateinput::update_rumble);
    EXPECT_EQ(r.errors.show_error_message, &xlateui::show_error);
    EXPECT_EQ(r.threads.get_game_thread_name, &get_game_thread_name);
    EXPECT_EQ(r.context.set_render_hooks, &xlateui::set_render_hooks);
    EXPECT_EQ(r.context.set_msaa_availability, &xlateui::config::set_msaa_availability);
    EXPECT_EQ(r.context.set_display_refresh_rate, &xlateui::config::set_display_refresh_rate);
}

} // namespace brx::test
