// Test pads for unattended runs (BRX_VPADS): SDL virtual controllers that
// press one button each on a timer, or follow a script. Main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brx {

// BRX_VPADS as a pad count: its decimal value clamped to 0..4; unset or not a number: 0.
int virtual_pad_count(const char* value);

// The script form of BRX_VPADS: steps separated by commas, each
// "pad:control@start+length": pad 1..4, control a game-controller button or
// trigger by SDL's name ("a", "start", "dpdown", "righttrigger") or a stick
// axis by SDL's name with the direction it is pushed all the way to
// ("leftx-", "lefty+", down as SDL has it), start and length in the game's
// frames: its pad reads since the first update (one a game frame, 30 a
// second in this game), so a script keeps its place in the game however
// slowly the machine runs it. Length at least 1.
// "1:a@60+3,1:dpdown@90+3" presses A on pad 1 for reads 60..62, then
// D-down. The script attaches as many pads as the highest one it names.
struct PadStep {
    int pad = 0;     // 0..3
    int control = 0; // SDL_GameControllerButton, or SDL_GameControllerAxis for a trigger or a stick
    bool trigger = false;
    int direction = 0; // -1 or 1 for a stick axis, else 0
    uint32_t start = 0;
    uint32_t length = 0;
};
enum class PadScriptError { none, empty_step, bad_pad, unknown_control, bad_start, bad_length };
const char* pad_script_error_text(PadScriptError error);

// A value holding ':' is a script; anything else is the count form.
bool is_pad_script(std::string_view value);
// Parses the whole script or nothing: on an error `steps` is left empty and
// `failed` is the index of the step that failed.
PadScriptError parse_pad_script(std::string_view text, std::vector<PadStep>& steps, std::size_t& failed);

// First call: attaches the pads BRX_VPADS asks for (a malformed script is
// refused with a line on standard error and attaches none). Every call: in the
// count form pad i holds its button i for 500 ms of every 2 s, 250 ms after
// pad i - 1; in the script form each pad holds what its steps press now,
// and the first update past the last step's end says so on standard error
// ("[brx] virtual pads: the script ended at frame N").
void update_virtual_pads();

// Where the count form reads the time; SDL's millisecond ticks unless a
// test sets another. Null puts SDL's back.
using TickSource = uint32_t (*)();
void set_virtual_pad_ticks(TickSource ticks);
// Where the script form reads the game's frames; the process's controller
// port's pad reads unless a test sets another. Null puts the port's back.
using FrameSource = uint64_t (*)();
void set_virtual_pad_frames(FrameSource frames);
// The main thread, once SDL has taken what update_virtual_pads set: the
// game's next pad read may see it.
void publish_virtual_pads();
// The game thread, before it reads the pads: under a script, waits up to
// `limit` until the main thread has published the frame this read is, so
// each read sees its own frame however the two threads are scheduled.
// False when the limit passed first; true at once without a script.
bool wait_for_virtual_pads(std::chrono::milliseconds limit);

// Detaches the pads, so the next update reads BRX_VPADS again.
void reset_virtual_pads();

} // namespace brx
