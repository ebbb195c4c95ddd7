/*
 * Drives SDL virtual controllers from BRX_VPADS, with a fixed timer pattern or a parsed list of
 * steps timed in frames. The first update reads the variable, attaches the devices and takes the
 * current frame count as frame 0; updates then set buttons and axes from the clock or the frame.
 * Under a script, publishing copies the progress into a struct guarded by a mutex, and the game
 * thread's wait compares its own frame with it. The order is therefore update, let SDL take the
 * state, publish. A reset starts over but keeps the clocks a test has set.
 */
#include "virtual_pads.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

#include <SDL.h>

#include "kestrel/controller_port.h"

namespace brx {

namespace {

constexpr int kMaxPads = 4;
// Six axes are SDL's two sticks and two triggers, so an SDL_GameControllerAxis value serves
// directly as the joystick axis index.
constexpr int kAxes = 6;
constexpr int kButtons = 21;
constexpr uint32_t kPeriodMs = 2000;
constexpr uint32_t kPressMs = 500;
constexpr uint32_t kStaggerMs = 250;
// The controller mapping reads a trigger's raw axis from its lowest value,
// so the centre would be half pressed.
constexpr int16_t kTriggerPressed = 32767;
constexpr int16_t kTriggerReleased = -32768;
constexpr int16_t kStickPushed = 32767;

struct Pads {
    bool started = false;
    int count = 0;
    int device[kMaxPads] = {-1, -1, -1, -1};
    // Null where attaching or opening failed; such a pad still counts in count, and the press
    // functions skip it.
    SDL_Joystick* joystick[kMaxPads] = {};
    TickSource ticks = nullptr;
    FrameSource frames = nullptr;
    bool scripted = false;
    std::vector<PadStep> script;
    uint64_t first_frame = 0;
    // One past the last frame a step covers: steps 60+3 and 90+3 give 93.
    uint64_t script_end = 0;
    bool end_told = false;
    uint64_t applied = 0; // frames the script has pressed: 0 .. applied - 1
};
Pads g_pads;

// What the game thread's wait reads; the rest of g_pads is the main thread's.
struct Published {
    std::mutex mutex;
    std::condition_variable changed;
    bool scripted = false;
    uint64_t first_frame = 0;
    uint64_t frames = 0; // frames applied and handed to SDL: 0 .. frames - 1
};
Published& published() {
    // Allocated once and not deleted, so the mutex and condition variable outlast static
    // destruction if a game thread still waits at exit.
    static auto* p = new Published;
    return *p;
}

uint32_t now_ms() {
    return g_pads.ticks != nullptr ? g_pads.ticks() : SDL_GetTicks();
}

uint64_t game_frames() {
    return g_pads.frames != nullptr ? g_pads.frames() : kestrel::controller_reads();
}

// Takes digits only, to the very end: "60" passes, while "", "-1", "60x" and 4294967296 fail. Do
// not use out after a failure, since "60x" has already written 60.
bool whole_number(std::string_view text, uint32_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// Strips spaces around a step but not inside it, so "1 :a@0+1" still fails on its pad number.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// False for the triggers and for SDL's invalid axis, which is how find_stick refuses
// "lefttrigger+" and unknown names.
bool is_stick(SDL_GameControllerAxis axis) {
    return axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY ||
           axis == SDL_CONTROLLER_AXIS_RIGHTX || axis == SDL_CONTROLLER_AXIS_RIGHTY;
}

// A stick axis by SDL's name followed by the direction it is pushed to.
bool find_stick(std::string_view name, PadStep& step) {
    if (name.size() < 2 || (name.back() != '-' && name.back() != '+')) {
        return false;
    }
    // SDL needs a terminated string, which a view into the middle of the script is not.
    const std::string text(name.substr(0, name.size() - 1));
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(text.c_str());
    if (!is_stick(axis)) {
        return false;
    }
    step.control = axis;
    // A direction other than 0 is what marks a stick step; press_by_script tests it before
    // trigger.
    step.direction = name.back() == '-' ? -1 : 1;
    return true;
}

// A button by SDL's name, else one of the two triggers or a pushed stick.
bool find_control(std::string_view name, PadStep& step) {
    const std::string text(name);
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(text.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID) {
        // Button and axis numbers overlap (A and the left stick's X are both 0), so trigger and
        // direction tell which SDL enum control belongs to.
        step.control = button;
        step.trigger = false;
        return true;
    }
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(text.c_str());
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        step.control = axis;
        step.trigger = true;
        return true;
    }
    return find_stick(name, step);
}

// Cuts from left to right, so the error names the first bad part. "1:a@60+3" splits at ':' into
// pad 1 and "a@60+3", at '@' into "a" and "60+3", then at '+' into start 60 and length 3.
PadScriptError parse_step(std::string_view text, PadStep& step) {
    if (text.empty()) {
        return PadScriptError::empty_step;
    }
    const size_t colon = text.find(':');
    uint32_t pad = 0;
    if (colon == std::string_view::npos || !whole_number(text.substr(0, colon), pad) || pad < 1 || pad > kMaxPads) {
        return PadScriptError::bad_pad;
    }
    step.pad = static_cast<int>(pad) - 1;
    const std::string_view rest = text.substr(colon + 1);
    const size_t at = rest.find('@');
    // Without an '@' the whole rest is taken as the name, so "1:a" passes here and fails below as
    // bad_start.
    if (!find_control(rest.substr(0, at), step)) {
        return PadScriptError::unknown_control;
    }
    const std::string_view timing = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
    // Searched for only after the '@', so the sign in "1:lefty+@10+5" is not mistaken for the one
    // before the length.
    const size_t plus = timing.find('+');
    if (!whole_number(timing.substr(0, plus), step.start)) {
        return PadScriptError::bad_start;
    }
    if (plus == std::string_view::npos || !whole_number(timing.substr(plus + 1), step.length) || step.length == 0) {
        return PadScriptError::bad_length;
    }
    return PadScriptError::none;
}

int attach_count(const char* value) {
    // Null must be caught first: is_pad_script takes a string_view, which cannot be built from a
    // null pointer.
    if (value == nullptr || !is_pad_script(value)) {
        return virtual_pad_count(value);
    }
    size_t failed = 0;
    const PadScriptError error = parse_pad_script(value, g_pads.script, failed);
    if (error != PadScriptError::none) {
        // scripted stays false and the count is 0, so later updates return early and the wait does
        // not block.
        std::fprintf(stderr, "[brx] BRX_VPADS refused: step %zu: %s\n", failed + 1, pad_script_error_text(error));
        return 0;
    }
    g_pads.scripted = true;
    int count = 0;
    for (const PadStep& step : g_pads.script) {
        // A script that names only pad 3 attaches three pads, and the first two stay at rest.
        count = std::max(count, step.pad + 1);
        g_pads.script_end = std::max(g_pads.script_end, uint64_t{step.start} + step.length);
    }
    std::fprintf(stderr, "[brx] virtual pads follow a script of %zu steps\n", g_pads.script.size());
    return count;
}

void attach_pads() {
    g_pads.count = attach_count(std::getenv("BRX_VPADS"));
    g_pads.first_frame = game_frames();
    for (int i = 0; i < g_pads.count; i++) {
        // Yields the device index, or a negative value on failure. The pad has no hats, so the
        // D-pad directions are pressed as buttons.
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
        g_pads.device[i] = device;
        if (device >= 0) {
            g_pads.joystick[i] = SDL_JoystickOpen(device);
        }
        if (g_pads.joystick[i] != nullptr) {
            for (const SDL_GameControllerAxis trigger :
                 {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
                SDL_JoystickSetVirtualAxis(g_pads.joystick[i], trigger, kTriggerReleased);
            }
            for (int axis = SDL_CONTROLLER_AXIS_LEFTX; axis <= SDL_CONTROLLER_AXIS_RIGHTY; axis++) {
                SDL_JoystickSetVirtualAxis(g_pads.joystick[i], axis, 0);
            }
        }
        std::fprintf(stderr, "[brx] virtual pad %d attached (dev=%d joy=%p)\n", i + 1, device,
                     static_cast<void*>(g_pads.joystick[i]));
    }
}

void press_on_timer(uint32_t t) {
    for (int i = 0; i < g_pads.count; i++) {
        if (g_pads.joystick[i] == nullptr) {
            continue;
        }
        const bool pressed = (t + kStaggerMs * static_cast<uint32_t>(i)) % kPeriodMs < kPressMs;
        // The pad's index is also its button: the first pad holds button 0 while t modulo 2000 is
        // 0 to 499.
        SDL_JoystickSetVirtualButton(g_pads.joystick[i], i, pressed ? SDL_PRESSED : SDL_RELEASED);
    }
}

// Every control a step names is set each update: held while one of its
// steps covers the frame, released otherwise.
void press_by_script(uint64_t frame) {
    // Steps are gathered first and written afterwards. With 1:a@0+5,1:a@10+5 at frame 2, writing
    // in one pass would let the second step release the button the first one holds.
    bool buttons[kMaxPads][SDL_CONTROLLER_BUTTON_MAX] = {};
    bool triggers[kMaxPads][SDL_CONTROLLER_AXIS_MAX] = {};
    // A stick axis pushed both ways at once by two steps is left centred.
    int sticks[kMaxPads][SDL_CONTROLLER_AXIS_MAX] = {};
    for (const PadStep& step : g_pads.script) {
        // The end is exclusive, and the sum is made in 64 bits because start plus length can
        // exceed 32.
        const bool now = frame >= step.start && frame < uint64_t{step.start} + step.length;
        if (step.direction != 0) {
            // Bit 1 means pushed negative and bit 2 positive; 0 and 3 both fall through to the
            // centre below.
            sticks[step.pad][step.control] |= now ? (step.direction < 0 ? 1 : 2) : 0;
            continue;
        }
        bool& held = step.trigger ? triggers[step.pad][step.control] : buttons[step.pad][step.control];
        held = held || now;
    }
    for (const PadStep& step : g_pads.script) {
        SDL_Joystick* pad = g_pads.joystick[step.pad];
        if (pad == nullptr) {
            continue;
        }
        if (step.direction != 0) {
            const int pushed = sticks[step.pad][step.control];
            SDL_JoystickSetVirtualAxis(pad, step.control,
                                       pushed == 1   ? static_cast<int16_t>(-kStickPushed)
                                       : pushed == 2 ? kStickPushed
                                                     : int16_t{0});
        } else if (step.trigger) {
            SDL_JoystickSetVirtualAxis(pad, step.control,
                                       triggers[step.pad][step.control] ? kTriggerPressed : kTriggerReleased);
        } else {
            SDL_JoystickSetVirtualButton(pad, step.control,
                                         buttons[step.pad][step.control] ? SDL_PRESSED : SDL_RELEASED);
        }
    }
}

} // namespace

int virtual_pad_count(const char* value) {
    if (value == nullptr) {
        return 0;
    }
    const std::string_view text(value);
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // A number too big for long is still clamped by its sign: twenty nines give 4, and 0 with a
    // minus in front.
    if (ec == std::errc::result_out_of_range) {
        return text.starts_with('-') ? 0 : kMaxPads;
    }
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return 0;
    }
    return static_cast<int>(std::clamp<long>(n, 0, kMaxPads));
}

const char* pad_script_error_text(PadScriptError error) {
    switch (error) {
        case PadScriptError::none:
            return "no error";
        case PadScriptError::empty_step:
            return "the step is empty";
        case PadScriptError::bad_pad:
            // The range is written out by hand and has to follow kMaxPads.
            return "the step names no pad 1..4 before its ':'";
        case PadScriptError::unknown_control:
            return "the step names no game-controller button, trigger or pushed stick before its '@'";
        case PadScriptError::bad_start:
            return "the step's start frame is not a number";
        case PadScriptError::bad_length:
            return "the step's length after its '+' is not a number of 1 or more frames";
    }
    return "unknown error";
}

bool is_pad_script(std::string_view value) {
    return value.find(':') != std::string_view::npos;
}

PadScriptError parse_pad_script(std::string_view text, std::vector<PadStep>& steps, std::size_t& failed) {
    steps.clear();
    failed = 0;
    for (size_t begin = 0;; failed++) {
        const size_t comma = text.find(',', begin);
        PadStep step;
        // For the last step comma is npos, and substr cuts the huge length down to what is left. A
        // trailing comma leaves an empty last step, which refuses the whole script.
        const PadScriptError error = parse_step(trimmed(text.substr(begin, comma - begin)), step);
        if (error != PadScriptError::none) {
            steps.clear();
            return error;
        }
        steps.push_back(step);
        if (comma == std::string_view::npos) {
            return PadScriptError::none;
        }
        begin = comma + 1;
    }
}

void update_virtual_pads() {
    if (!g_pads.started) {
        // Set even when no pad results, so the variable is not read again until a reset.
        g_pads.started = true;
        attach_pads();
    }
    if (g_pads.count == 0) {
        return;
    }
    if (g_pads.scripted) {
        const uint64_t frame = game_frames() - g_pads.first_frame;
        press_by_script(frame);
        // Once frame 60 is set this is 61, which lets the reads numbered 0 to 60 go ahead.
        g_pads.applied = frame + 1;
        // Unattended runs wait for this line, not for a time.
        if (frame >= g_pads.script_end && !g_pads.end_told) {
            g_pads.end_told = true;
            std::fprintf(stderr, "[brx] virtual pads: the script ended at frame %llu\n",
                         static_cast<unsigned long long>(frame));
        }
    } else {
        press_on_timer(now_ms());
    }
}

void publish_virtual_pads() {
    Published& p = published();
    {
        std::lock_guard lock(p.mutex);
        // Until a scripted state is published here, the wait sees scripted as false and returns at
        // once.
        p.scripted = g_pads.scripted;
        p.first_frame = g_pads.first_frame;
        p.frames = g_pads.applied;
    }
    // Notified after the lock is released, so a woken game thread need not wait for this one to
    // let go of the mutex.
    p.changed.notify_all();
}

bool wait_for_virtual_pads(std::chrono::milliseconds limit) {
    Published& p = published();
    std::unique_lock lock(p.mutex);
    if (!p.scripted) {
        return true;
    }
    // With first_frame 100 and a read count of 160, the coming read is frame 60 and needs frames
    // to be at least 61. The condition is checked before sleeping and once more at the limit.
    return p.changed.wait_for(lock, limit, [&p] { return game_frames() - p.first_frame < p.frames; });
}

void set_virtual_pad_ticks(TickSource ticks) {
    g_pads.ticks = ticks;
}

// The game thread's wait reads this pointer too, without a lock around this write, so set it
// before that thread runs.
void set_virtual_pad_frames(FrameSource frames) {
    g_pads.frames = frames;
}

void reset_virtual_pads() {
    // Handles are closed before their devices are detached below.
    for (int i = 0; i < kMaxPads; i++) {
        if (g_pads.joystick[i] != nullptr) {
            SDL_JoystickClose(g_pads.joystick[i]);
        }
    }
    // Detach from the highest index, so lower ones keep their numbers.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--) {
        if (SDL_JoystickIsVirtual(i)) {
            SDL_JoystickDetachVirtual(i);
        }
    }
    // Saved because the assignment of a fresh Pads would clear them, and a test's sources have to
    // survive the reset.
    const TickSource ticks = g_pads.ticks;
    const FrameSource frames = g_pads.frames;
    {
        std::lock_guard lock(published().mutex);
        published().scripted = false;
        published().frames = 0;
    }
    g_pads = Pads{};
    g_pads.ticks = ticks;
    g_pads.frames = frames;
}

} // namespace brx
