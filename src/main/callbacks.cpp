#include "callbacks.h"

#include "audio_output.h"
#include "rsp_microcode.h"
#include "shell_callbacks.h"
#include "xlateui/input.h"
#include "xlateui/input_rumble.h"
#include "xlateui/program_config.h"

namespace brx {

CallbackRecords make_callback_records() {
    CallbackRecords r;
    r.rsp.get_rsp_microcode = get_rsp_microcode;
    // No renderer factory until the renderer exists: the OS layer then runs
    // without its Gfx and VI Threads.
    r.audio.queue_samples = queue_samples;
    r.audio.get_frames_remaining = get_frames_remaining;
    r.audio.set_frequency = set_frequency;
    r.input.poll_input = xlateinput::poll_input;
    r.input.get_input = xlateinput::get_input;
    r.input.set_rumble = xlateinput::set_rumble;
    r.input.get_connected_device_info = get_connected_device_info;
    r.gfx.create_gfx = create_gfx;
    r.gfx.create_window = create_window;
    r.gfx.update_gfx = update_gfx;
    r.events.vi_callback = xlateinput::update_rumble;
    r.errors.show_error_message = xlateui::show_error;
    r.threads.get_game_thread_name = get_game_thread_name;
    return r;
}

} // namespace brx
