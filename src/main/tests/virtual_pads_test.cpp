// Virtual test pads in SDL's game-controller enumeration, their button
// windows under injected ticks, and the script form: its parse and refusals,
// and the buttons and triggers it holds game frame by game frame.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <SDL.h>

#include "virtual_pads.h"

namespace brx::test {

namespace {

// Drives the virtual pads with a tick count and a frame count that the tests set by hand, so
// button windows and script steps are checked without real time passing. A test sets BRX_VPADS,
// calls update_virtual_pads to attach the pads and set their controls, and lets SDL update before
// reading them back. The value is either a pad count or a script of steps, whose parser is also
// tested alone. The fixture starts SDL with the dummy video driver, and its TearDown detaches the
// pads, clears the variable and quits the subsystems.
uint32_t g_ticks = 0;
uint32_t injected_ticks() {
    return g_ticks;
}
uint64_t g_frames = 0;
uint64_t injected_frames() {
    return g_frames;
}

class VirtualPads : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before SDL_InitSubSystem, which picks the video driver.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        set_virtual_pad_ticks(injected_ticks);
        set_virtual_pad_frames(injected_frames);
    }
    void TearDown() override {
        // The pads are detached while SDL's joystick subsystem is still running.
        reset_virtual_pads();
        set_virtual_pad_ticks(nullptr);
        set_virtual_pad_frames(nullptr);
        // The environment belongs to the process, so a value left here would reach the next test.
        unsetenv("BRX_VPADS");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    // Counts only the joysticks SDL also accepts as game controllers, so a pad without a usable
    // mapping is left out.
    static int game_controllers() {
        int n = 0;
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            n += SDL_IsGameController(i) ? 1 : 0;
        }
        return n;
    }
};

} // namespace

// Unset, empty, non-numeric and negative values give 0, larger ones are cut to 4, and a number too
// long for an integer still gives 4 instead of wrapping.
TEST(VirtualPadCount, ClampedToFour) {
    const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"", 0},  {"x", 0},
                                                 {"-1", 0},    {"0", 0}, {"1", 1},
                                                 {"4", 4},     {"7", 4}, {"99999999999999999999", 4}};
    for (const auto& [value, count] : cases) {
        EXPECT_EQ(virtual_pad_count(value), count) << (value ? value : "(unset)");
    }
}

TEST_F(VirtualPads, SevenGivesFourGameControllers) {
    setenv("BRX_VPADS", "7", 1);
    testing::internal::CaptureStderr();
    update_virtual_pads();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game_controllers(), 4);
    EXPECT_NE(out.find("[brx] virtual pad 4 attached (dev="), std::string::npos) << out;
    EXPECT_EQ(out.find("[brx] virtual pad 5"), std::string::npos) << out;
    // A second update with the same setting must find the pads in place and add none.
    update_virtual_pads();
    EXPECT_EQ(game_controllers(), 4) << "pads are attached once";
}

TEST_F(VirtualPads, NoneForZeroOrNegative) {
    for (const char* value : {"0", "-1"}) {
        setenv("BRX_VPADS", value, 1);
        update_virtual_pads();
        EXPECT_EQ(game_controllers(), 0) << value;
        // Detaches and forgets the setting, so the next value is tried from a clean start.
        reset_virtual_pads();
    }
}

TEST_F(VirtualPads, EachPadPressesItsButtonInItsWindows) {
    setenv("BRX_VPADS", "4", 1);
    update_virtual_pads();
    ASSERT_EQ(SDL_NumJoysticks(), 4);
    SDL_Joystick* pads[4];
    for (int i = 0; i < 4; i++) {
        // SDL reports button states only for a joystick that has been opened.
        pads[i] = SDL_JoystickOpen(i);
        ASSERT_NE(pads[i], nullptr);
    }
    // Pad i is pressed while (t + 250 i) mod 2000 < 500.
    for (uint32_t t = 0; t < 4000; t += 50) {
        g_ticks = t;
        // The update sets the pad's buttons, and SDL_JoystickUpdate then makes them visible to
        // SDL_JoystickGetButton.
        update_virtual_pads();
        SDL_JoystickUpdate();
        for (int i = 0; i < 4; i++) {
            const bool expected = (t + 250u * i) % 2000u < 500u;
            EXPECT_EQ(SDL_JoystickGetButton(pads[i], i) != 0, expected) << "t=" << t << " pad " << i;
            for (int other = 0; other < 4; other++) {
                if (other != i) {
                    EXPECT_EQ(SDL_JoystickGetButton(pads[i], other), 0) << "pad " << i << " button " << other;
                }
            }
        }
    }
    // A 32-bit tick count that wraps keeps the rule.
    g_ticks = 0xFFFFFFFFu;
    // 4294967295 % 2000 is 1295, which is outside the 500-tick window, so pad 0 must be released.
    update_virtual_pads();
    SDL_JoystickUpdate();
    EXPECT_EQ(SDL_JoystickGetButton(pads[0], 0) != 0, 0xFFFFFFFFu % 2000u < 500u);
    for (SDL_Joystick* pad : pads) {
        SDL_JoystickClose(pad);
    }
}

TEST(PadScript, StepsParseOrTheWholeScriptIsRefusedAtItsFirstBadStep) {
    std::vector<PadStep> steps;
    // Starts at a value that none of the scripts below can yield, so the check after the first
    // parse shows that the parser wrote it.
    size_t failed = 9;
    // A step reads pad:control@start+length. Pads are written from 1 and stored from 0, and the
    // space after a comma is allowed.
    ASSERT_EQ(parse_pad_script("1:a@120+6, 2:dpdown@0+1,4:righttrigger@7+30", steps, failed), PadScriptError::none);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].pad, 0);
    EXPECT_EQ(steps[0].control, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(steps[0].trigger);
    EXPECT_EQ(steps[0].start, 120u);
    EXPECT_EQ(steps[0].length, 6u);
    EXPECT_EQ(steps[1].pad, 1);
    EXPECT_EQ(steps[1].control, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(steps[2].pad, 3);
    EXPECT_EQ(steps[2].control, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    EXPECT_TRUE(steps[2].trigger);
    // After a success the index stands at the last of the three steps.
    EXPECT_EQ(failed, 2u);
    // A stick axis needs a sign before the @, which becomes direction -1 or 1. Triggers and
    // buttons take none, as the refused cases below show.
    ASSERT_EQ(parse_pad_script("1:leftx-@3+2,3:righty+@0+1", steps, failed), PadScriptError::none);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].control, SDL_CONTROLLER_AXIS_LEFTX);
    EXPECT_EQ(steps[0].direction, -1);
    EXPECT_FALSE(steps[0].trigger);
    EXPECT_EQ(steps[1].control, SDL_CONTROLLER_AXIS_RIGHTY);
    EXPECT_EQ(steps[1].direction, 1);

    struct Case {
        const char* script;
        PadScriptError error;
        // Index of the refused step, counted from 0; the message printed for users counts from 1.
        size_t failed;
    };
    const Case cases[] = {
        {"", PadScriptError::empty_step, 0},
        {"1:a@1+1,", PadScriptError::empty_step, 1},
        {"1:a@1+1,,1:b@2+1", PadScriptError::empty_step, 1},
        {"0:a@1+1", PadScriptError::bad_pad, 0},
        {"5:a@1+1", PadScriptError::bad_pad, 0},
        {"-1:a@1+1", PadScriptError::bad_pad, 0},
        {":a@1+1", PadScriptError::bad_pad, 0},
        {"1:a@1+1,x:b@1+1", PadScriptError::bad_pad, 1},
        {"1:q@1+1", PadScriptError::unknown_control, 0},
        {"1:@1+1", PadScriptError::unknown_control, 0},
        {"1:leftx@1+1", PadScriptError::unknown_control, 0},
        {"1:lefttrigger-@1+1", PadScriptError::unknown_control, 0},
        {"1:a+@1+1", PadScriptError::unknown_control, 0},
        {"1:-@1+1", PadScriptError::unknown_control, 0},
        {"1:a", PadScriptError::bad_start, 0},
        {"1:a@+1", PadScriptError::bad_start, 0},
        {"1:a@-3+1", PadScriptError::bad_start, 0},
        {"1:a@99999999999+1", PadScriptError::bad_start, 0},
        {"1:a@3", PadScriptError::bad_length, 0},
        {"1:a@3+0", PadScriptError::bad_length, 0},
        {"1:a@3+2x", PadScriptError::bad_length, 0},
        {"1:a@3+99999999999", PadScriptError::bad_length, 0},
    };
    for (const Case& c : cases) {
        // Filled with two blank steps first, so the empty check proves that a refusal clears what
        // the caller passed in, including good steps before the bad one.
        steps.assign(2, PadStep{});
        EXPECT_EQ(parse_pad_script(c.script, steps, failed), c.error) << c.script;
        EXPECT_EQ(failed, c.failed) << c.script;
        EXPECT_TRUE(steps.empty()) << c.script;
        EXPECT_STRNE(pad_script_error_text(c.error), "unknown error");
    }
    // Tells the two forms of BRX_VPADS apart: a plain number is a pad count, not a script.
    EXPECT_TRUE(is_pad_script("1:a@1+1"));
    EXPECT_FALSE(is_pad_script("4"));
}

TEST_F(VirtualPads, AScriptHoldsEachControlForItsFramesAndReleasesItAfter) {
    setenv("BRX_VPADS", "2:a@2+3,1:dpdown@0+1,2:righttrigger@4+2,2:a@10+1", 1);
    // A script counts from the frame of the first update, not from 0, so the step 2:a@2+3 holds
    // its button at frames 502, 503 and 504.
    g_frames = 500;
    testing::internal::CaptureStderr();
    update_virtual_pads();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[brx] virtual pads follow a script of 4 steps"), std::string::npos) << out;
    ASSERT_EQ(game_controllers(), 2) << "as many pads as the highest it names";
    SDL_Joystick* first = SDL_JoystickOpen(0);
    SDL_Joystick* second = SDL_JoystickOpen(1);
    // The second pad is opened in both ways: its button is read from the joystick, its triggers
    // through the controller's mapped axes.
    SDL_GameController* second_controller = SDL_GameControllerOpen(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second_controller, nullptr);
    std::string a, down, trigger;
    testing::internal::CaptureStderr();
    // Two frames run past the last step, which starts at 10 and lasts 1. The end message must
    // therefore appear at frame 11 and not again at 12.
    for (uint32_t f = 0; f < 13; f++) {
        g_frames = 500 + f;
        update_virtual_pads();
        SDL_JoystickUpdate();
        a += SDL_JoystickGetButton(second, SDL_CONTROLLER_BUTTON_A) != 0 ? 'A' : '.';
        down += SDL_JoystickGetButton(first, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0 ? 'D' : '.';
        SDL_GameControllerUpdate();
        const int16_t right = SDL_GameControllerGetAxis(second_controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        // Records a question mark for a half-pressed trigger, so a wrong value shows up in the
        // string comparison.
        trigger += right == 32767 ? 'R' : right == 0 ? '.' : '?';
        EXPECT_EQ(SDL_GameControllerGetAxis(second_controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0) << "frame " << f;
        EXPECT_EQ(SDL_JoystickGetButton(first, SDL_CONTROLLER_BUTTON_A), 0) << "frame " << f;
    }
    const std::string ended = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ended, "[brx] virtual pads: the script ended at frame 11\n") << "once, when the last step is over";
    EXPECT_EQ(a, "..AAA.....A..");
    EXPECT_EQ(down, "D............");
    EXPECT_EQ(trigger, "....RR.......");
    SDL_GameControllerClose(second_controller);
    SDL_JoystickClose(first);
    SDL_JoystickClose(second);
}

TEST_F(VirtualPads, AStickStepPushesItsAxisAllTheWayAndCentresItAfter) {
    // Frames 2..4 left, 3 also right (centred), 6 right; the other axis stays centred.
    setenv("BRX_VPADS", "1:leftx-@2+3,1:leftx+@3+1,1:leftx+@6+1", 1);
    g_frames = 700;
    testing::internal::CaptureStderr();
    update_virtual_pads();
    // Ends the capture and drops the attach messages, which this test does not check.
    testing::internal::GetCapturedStderr();
    SDL_GameController* pad = SDL_GameControllerOpen(0);
    ASSERT_NE(pad, nullptr);
    std::string x;
    for (uint32_t f = 0; f < 8; f++) {
        g_frames = 700 + f;
        update_virtual_pads();
        SDL_GameControllerUpdate();
        const int16_t v = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        // Full travel is 32767 either way, so opposite pushes cancel exactly: at frame 3 the sum
        // of -32767 and 32767 is 0.
        x += v == -32767 ? 'L' : v == 32767 ? 'R' : v == 0 ? '.' : '?';
        EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), 0) << "frame " << f;
    }
    EXPECT_EQ(x, "..L.L.R.");
    SDL_GameControllerClose(pad);
}

// The game thread's read of frame f waits until the main thread has set
// frame f and handed it to SDL; reads without a script never wait.
TEST_F(VirtualPads, AReadWaitsUntilItsFrameIsPublished) {
    using std::chrono::milliseconds;
    setenv("BRX_VPADS", "1:a@1+1", 1);
    g_frames = 40;
    // The variable is set but no update has read it yet, so there is nothing to wait for. The zero
    // timeout turns each wait here into a plain question, and the test needs no second thread.
    EXPECT_TRUE(wait_for_virtual_pads(milliseconds{0})) << "no script yet";
    testing::internal::CaptureStderr();
    update_virtual_pads();
    testing::internal::GetCapturedStderr();
    publish_virtual_pads();
    EXPECT_TRUE(wait_for_virtual_pads(milliseconds{0}));
    // This is script frame 1, since the script began at 40, and only frame 0 has been published so
    // far.
    g_frames = 41;
    EXPECT_FALSE(wait_for_virtual_pads(milliseconds{0})) << "frame 1 is not set yet";
    update_virtual_pads();
    EXPECT_FALSE(wait_for_virtual_pads(milliseconds{0})) << "frame 1 set but not yet handed on";
    publish_virtual_pads();
    EXPECT_TRUE(wait_for_virtual_pads(milliseconds{0}));
    // Dropping the script must also release readers: frame 90 was never published, yet the wait
    // succeeds.
    reset_virtual_pads();
    g_frames = 90;
    EXPECT_TRUE(wait_for_virtual_pads(milliseconds{0})) << "detached";
}

TEST_F(VirtualPads, AMalformedScriptIsRefusedWithItsStepAndAttachesNoPad) {
    setenv("BRX_VPADS", "1:a@2+3,1:jump@4+1", 1);
    testing::internal::CaptureStderr();
    update_virtual_pads();
    const std::string out = testing::internal::GetCapturedStderr();
    // The bad step has index 1 and is reported as step 2. The first step is well formed, but the
    // refusal covers the whole script, so not even its pad is attached.
    EXPECT_NE(out.find("[brx] BRX_VPADS refused: step 2: the step names no game-controller button, trigger or pushed "
                       "stick before its '@'"),
              std::string::npos)
        << out;
    EXPECT_EQ(game_controllers(), 0);
    EXPECT_EQ(out.find("attached"), std::string::npos) << out;
}

} // namespace brx::test
