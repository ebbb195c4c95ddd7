// The draw hook's event pass on a present thread of its own: input modes,
// stick and pad keys with their repeat, the settings shortcut, the general
// settings it reads and the shown list walked while callbacks change it.
#include <algorithm>
#include <chrono>

#include "testsupport/manual_clock.h"
#include "ui_state_support.h"
#include "xlateui/input.h"
#include "xlateui/input_events.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_settings.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

// Feeds input to a shown context and checks what the event pass of a frame makes of it. Events
// come in through queue_event or through SDL's queue and the input layer's pump, and are handled
// once frame() has the present thread draw. Listeners on the document record what gets through.
// The input mode carries over from one event to the next, so the order of the steps counts. The
// last test queues Update events for elements instead and checks how the pass walks the shown
// contexts.
SDL_Event mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event mouse_button(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

class Recorder final : public doc::EventListener {
public:
    void ProcessEvent(doc::Event&) override { count++; }
    int count = 0;
};

class UiEventsTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        context = list_context({"a", "b", "c"});
        show_context(context);
        // The last argument makes both listeners capture, so they see an event before the focused
        // element can act on it.
        document()->AddEventListener(doc::EventId::Keydown, &keys, true);
        document()->AddEventListener(doc::EventId::Mousemove, &moves, true);
    }
    void TearDown() override {
        // Ends the present thread before the base takes down the UI that its frames work on.
        present.reset();
        UiStateTest::TearDown();
    }
    doc::ElementDocument* document() { return context.get_rml_document(); }
    void frame() { present->frame(); }
    bool window_mouse_active() { return document()->GetElementById("window")->HasAttribute("mouse-active"); }

    ContextId context;
    KeyRecorder keys;
    Recorder moves;
    std::unique_ptr<PresentThread> present = std::make_unique<PresentThread>(&framebuffer);
};

TEST_F(UiEventsTest, MouseJitterInControllerModeIsForwardedWithoutAModeSwitch) {
    // A pad button comes first to make the controller the last input, which the motions below must
    // not change.
    queue_event(xlateinput::test::button_event(SDL_CONTROLLERBUTTONDOWN, 0, SDL_CONTROLLER_BUTTON_A));
    frame();
    ASSERT_TRUE(is_controller_active());
    ASSERT_FALSE(is_mouse_active());

    struct Step {
        const char* what;
        SDL_Event event;
        bool mouse_after;
        int moves_after;
    };
    // The distances are counted from (0, 0): (50, 50) is about 70.7 px away and (70, 69) about
    // 98.3 px, both just short of the 100 px that count as real motion. The click switches the
    // mode but adds no motion, so the count stays at 3.
    const Step steps[] = {
        {"jitter of 70 px", mouse_motion(50, 50), false, 1},
        {"jitter of 98 px", mouse_motion(70, 69), false, 2},
        // Far enough, but a controller was the last input: only forwarded.
        {"far motion", mouse_motion(300, 300), false, 3},
        {"click", mouse_button(300, 300), true, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        queue_event(step.event);
        frame();
        EXPECT_EQ(is_mouse_active(), step.mouse_after);
        // The mode is also written to the document as an attribute, and the two must not drift
        // apart.
        EXPECT_EQ(window_mouse_active(), step.mouse_after);
        EXPECT_EQ(moves.count, step.moves_after);
    }
    EXPECT_FALSE(is_controller_active());

    // After a key, a motion of 100 px or more is mouse input again.
    queue_event(key_press(SDL_SCANCODE_LSHIFT));
    frame();
    EXPECT_FALSE(is_mouse_active());
    EXPECT_FALSE(window_mouse_active());
    // 120 px below the last position of (300, 300), and the last input is now a key and not a
    // controller.
    queue_event(mouse_motion(300, 420));
    frame();
    EXPECT_TRUE(is_mouse_active());
}

TEST_F(UiEventsTest, AKeyAndAClickInOneFrameLeaveKeyboardMode) {
    queue_event(mouse_button(10, 10));
    frame();
    ASSERT_TRUE(is_mouse_active());
    // The click is queued after the key and yet the key decides the mode for the frame. If simply
    // the last event won, mouse mode would be on.
    queue_event(key_press(SDL_SCANCODE_LSHIFT));
    queue_event(mouse_button(10, 10));
    frame();
    EXPECT_FALSE(is_mouse_active());
}

TEST_F(UiEventsTest, HoldingTheStickRepeatsAfterHalfASecondThenEveryFiftyMilliseconds) {
    xlate::test::ManualClock clock;
    // A single event stands for holding the stick. The repeats must come from the frames and the
    // clock, as no further axis event arrives until the release.
    queue_event(xlateinput::test::axis_event(0, SDL_CONTROLLER_AXIS_LEFTY, 30000));
    std::vector<int> press_ms;
    // Frames 10 ms apart give one press at 0, then repeats at 500, 550 and so on up to 1000, 12
    // presses in all. The release at 1010 comes before the repeat due at 1050, and 4000 of 32767
    // is about 0.12.
    for (int ms = 0; ms <= 1200; ms += 10) {
        clock.set_since_start(std::chrono::milliseconds(ms));
        if (ms == 1010) {
            // Released below 0.15: the repeat stops.
            queue_event(xlateinput::test::axis_event(0, SDL_CONTROLLER_AXIS_LEFTY, 4000));
        }
        const std::size_t before = keys.keys.size();
        frame();
        // Notes the time for each key and not for each frame, so two presses in one frame would
        // show up as a repeated time.
        for (std::size_t i = before; i < keys.keys.size(); i++) {
            EXPECT_EQ(keys.keys[i], doc::input::KI_DOWN);
            press_ms.push_back(ms);
        }
    }
    std::vector<int> expected{0};
    for (int ms = 500; ms <= 1000; ms += 50) {
        expected.push_back(ms);
    }
    EXPECT_EQ(press_ms, expected);

    // Up on the other side of the axis, and a value in between changes nothing.
    keys.keys.clear();
    queue_event(xlateinput::test::axis_event(0, SDL_CONTROLLER_AXIS_LEFTY, -20000));
    // About -0.31 of the full range, which is weaker than the -0.61 before it but not yet below
    // 0.15. It neither lets go of the direction nor presses it again.
    queue_event(xlateinput::test::axis_event(0, SDL_CONTROLLER_AXIS_LEFTY, -10000));
    frame();
    EXPECT_EQ(keys.keys, (std::vector<int>{doc::input::KI_UP}));
}

TEST_F(UiEventsTest, PadButtonsSendTheKeysOfTheirButtonBindingsOnly) {
    xlateinput::set_up_default_profiles();
    const int32_t profile = xlateinput::get_player_profile_index(0, xlateinput::InputDevice::Controller);
    ASSERT_GE(profile, 0);
    // Removes the default bindings of the menu actions, so that only the ones set below can match
    // a button.
    for (const MenuActionKey& row : menu_action_key_map) {
        xlateinput::clear_input_bindings(profile, row.input);
    }
    using xlateinput::GameInput;
    xlateinput::set_binding(profile, GameInput::BACK_MENU, 1, xlateinput::test::button(SDL_CONTROLLER_BUTTON_X));
    // Bindings of other types with the button's number do not match it.
    xlateinput::set_binding(profile, GameInput::ACCEPT_MENU, 0, xlateinput::test::axis(SDL_CONTROLLER_BUTTON_Y));
    xlateinput::set_binding(profile, GameInput::APPLY_MENU, 1, xlateinput::test::key(SDL_CONTROLLER_BUTTON_Y));
    ASSERT_FALSE(xlateinput::is_capturing_input());

    xlateinput::test::VirtualPad pad(0x1234, 0x5678, "Menu Pad");
    // Attaching the pad queues device events of its own. They are dropped so that the first case
    // starts with an empty queue.
    xlateinput::test::flush_events();
    struct Case {
        int button;
        std::vector<int> keys;
    };
    // The menu bindings of the d-pad play no part here: its arrows are expected although the
    // actions of the map were cleared.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_X, {doc::input::KI_F15}},
        {SDL_CONTROLLER_BUTTON_Y, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {doc::input::KI_UP}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {doc::input::KI_RIGHT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        keys.keys.clear();
        // Through SDL's queue and the input layer's pump, as the program runs.
        pad.set_button(c.button, true);
        xlateinput::event_pump().pump();
        frame();
        pad.set_button(c.button, false);
        xlateinput::event_pump().pump();
        frame();
        // Compared after the release as well, so a press and its release together must give the
        // key once.
        EXPECT_EQ(keys.keys, c.keys);
        EXPECT_TRUE(is_controller_active());
    }
    EXPECT_EQ(doc::input::KI_F15, 121);
}

TEST_F(UiEventsTest, SdlEventsPushedIntoSdlsQueueReachTheFocusedDocument) {
    xlateinput::test::flush_events();
    xlateinput::test::push(key_press(SDL_SCANCODE_F));
    xlateinput::event_pump().pump();
    frame();
    EXPECT_EQ(keys.keys, (std::vector<int>{doc::input::KI_F}));
}

TEST_F(UiEventsTest, EscapeOpensTheSettingsOnceTheGameRunsAndWhileTheyAreHidden) {
    const ContextId settings = list_context({"s"});
    int opens = 0;
    // The event pass asks settings_context which context to look for among the shown ones, and
    // open_settings really shows it. That is why a further Escape does nothing until the context
    // is hidden again.
    install_ui_menus({.settings_context = [settings] { return settings; },
                      .open_settings =
                          [&opens, settings] {
                              opens++;
                              show_context(settings);
                          }});
    // Captured from before the first Escape, so a line printed for the press that opens nothing
    // would be counted too.
    testing::internal::CaptureStderr();
    queue_event(key_press(SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_EQ(opens, 0);
    runtime.started = true;
    // Two in one frame open it once.
    queue_event(key_press(SDL_SCANCODE_ESCAPE));
    queue_event(key_press(SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_EQ(opens, 1);
    queue_event(key_press(SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_EQ(opens, 1);
    hide_context(settings);
    queue_event(key_press(SDL_SCANCODE_ESCAPE));
    frame();
    EXPECT_EQ(opens, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "[brx][ui] config menu opened (esc/menu button)\n";
    // Once per run: a repeated test in the same process sees none.
    static bool printed_before = false;
    std::size_t count = 0;
    for (std::size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) {
        count++;
    }
    EXPECT_EQ(count, printed_before ? 0u : 1u) << err;
    printed_before = true;
    // Escape itself is forwarded to the documents.
    EXPECT_NE(std::count(keys.keys.begin(), keys.keys.end(), doc::input::KI_ESCAPE), 0);
}

TEST_F(UiEventsTest, TheGeneralSettingsDriveTheHintAndTheDebugger) {
    struct Step {
        const char* what;
        bool has_page;
        bool on;
        const char* hint;
        bool debugger;
    };
    // In order: the hint follows each change of the setting.
    const Step steps[] = {
        {"on", true, true, "1", true},
        {"off", true, false, "0", false},
        {"on again", true, true, "1", true},
        {"no general page reads as off", false, true, "0", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        xlate::config::Config general("General", "general", false);
        general.add_enum_option("background_input_mode", "", "", {{0, "Off", "Off"}, {1, "On", "On"}}, step.on ? 1 : 0);
        general.add_bool_option("debug_mode", "", "", step.on);
        // With no page installed both settings read as off, even though the last step has them on
        // in its own Config.
        config::install_general_config(step.has_page ? &general : nullptr);
        // Hidden again for each step, or a debugger shown in an earlier step could pass for one
        // shown by this F8.
        get_ui_state()->context->SetDebuggerVisible(false);
        queue_event(key_press(SDL_SCANCODE_F8));
        frame();
        // general lives only for this turn of the loop, so it is taken out before it goes. The
        // frame that reads it has to come first.
        config::install_general_config(nullptr);
        EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), step.hint);
        EXPECT_EQ(get_ui_state()->context->IsDebuggerVisible(), step.debugger);
    }
}

// Hides another context from its Update, as element callbacks may.
class Hider final : public Element {
public:
    Hider(ResourceId id, Element* parent, ContextId victim) : Element(id, parent, 0, "div", false), victim_(victim) {}
    void process_event(const Event& event) override {
        if (event.type == EventType::Update) {
            hide_context(victim_);
        }
    }

private:
    ContextId victim_;
};

class Counter final : public Element {
public:
    Counter(ResourceId id, Element* parent, int* count) : Element(id, parent, 0, "div", false), count_(count) {}
    void process_event(const Event& event) override {
        if (event.type == EventType::Update) {
            (*count_)++;
        }
    }

private:
    int* count_;
};

TEST_F(UiEventsTest, AContextHiddenByACallbackInTheUpdatePassIsSkipped) {
    const ContextId victim = list_context({"v"});
    int victim_updates = 0;
    victim.open();
    // One Update is queued, so the count would be 1 if the pass still reached the victim.
    victim.create_element<Counter>(victim.get_root_element(), &victim_updates)->queue_update();
    victim.close();
    const ContextId hider_context = list_context({"h"});
    hider_context.open();
    hider_context.create_element<Hider>(hider_context.get_root_element(), victim)->queue_update();
    hider_context.close();
    // Oldest first: the hider runs before the victim's turn.
    show_context(hider_context);
    // Both contexts are in the shown list when the pass begins, and the hider takes the second one
    // out while the list is being walked.
    show_context(victim);
    frame();
    EXPECT_FALSE(is_context_shown(victim));
    EXPECT_EQ(victim_updates, 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace xlateui::test
