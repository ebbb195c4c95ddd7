// The event pump through SDL's own queue: quit handling, the event table and
// the hand-off to the UI.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_events.h"
#include "xlateui/input_motion.h"
#include "xlateui/input_players.h"
#include "xlateui/input_services.h"

namespace xlateinput::test {

namespace {

// Feeds made-up events to the event pump, mostly through SDL's real queue, and checks what comes
// out the other side. A test pushes events and calls pump, then reads what RecordingUi was handed
// and how often FakeRuntime was asked to quit. Mouse and gyro input takes a second step: it adds
// up while events are handled and becomes readable only after poll_input latches it. Player, mouse
// and controller state lives outside the fixture, so tests reset it, compare against an earlier
// value or remove the record they made.
class EventPump : public testing::Test {
protected:
    // An assignment begun by a test would otherwise go on capturing input in the next one.
    void TearDown() override { xlateinput::reset_players(); }

    static void push_user(int code) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        push(event);
    }
    static void push_quit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        push(event);
    }
    static int pending() {
        // With no buffer and SDL_PEEKEVENT, SDL returns the number of queued events and removes
        // none.
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Other event types are skipped, so the result shows the order of the numbered events alone.
    std::vector<int> user_codes() const {
        std::vector<int> codes;
        for (const SDL_Event& event : ui.queued) {
            if (event.type == SDL_USEREVENT) {
                codes.push_back(event.user.code);
            }
        }
        return codes;
    }

    FakeRuntime runtime;
    RecordingUi ui;
    // Built from runtime and ui, so it must be declared after them. Members are destroyed in
    // reverse order, which takes the services down while both still exist.
    ScopedServices services{runtime, ui};
    // The namespace is needed: inside this fixture a bare EventPump names the fixture itself.
    xlateinput::EventPump pump;
};

TEST_F(EventPump, QuitBeforeTheGameStartsEndsEventHandling) {
    push_user(1);
    push_quit();
    push_user(2);
    push_user(3);
    pump.pump();
    EXPECT_EQ(runtime.quits, 1);
    EXPECT_TRUE(pump.stopped());
    // Only 1, queued ahead of the quit, reaches the UI.
    EXPECT_EQ(user_codes(), std::vector<int>{1});
    EXPECT_EQ(ui.prompts, 0);
    EXPECT_EQ(pending(), 1) << "the event after the quit is taken and dropped";

    // The stopped pump takes 3 off the queue without forwarding it and asks for no second quit.
    pump.pump();
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(user_codes(), std::vector<int>{1});
    EXPECT_EQ(runtime.quits, 1);
}

TEST_F(EventPump, QuitWhileTheGameRunsAsksTheUser) {
    runtime.started = true;
    push_quit();
    // Queued behind the quit to show that a prompt, unlike a granted quit, lets the pump carry on
    // to later events.
    push_user(4);
    pump.pump();
    EXPECT_EQ(runtime.quits, 0);
    EXPECT_EQ(ui.prompts, 1);
    EXPECT_EQ(ui.controller_inputs, 1);
    EXPECT_FALSE(pump.stopped());
    EXPECT_EQ(user_codes(), std::vector<int>{4});
    EXPECT_EQ(ui.mod_menu_refreshes, 1) << "the first pump that sees the game started";
    pump.pump();
    EXPECT_EQ(ui.mod_menu_refreshes, 1);
}

TEST_F(EventPump, EventsReachTheUiInOrder) {
    for (int code = 10; code < 15; code++) {
        push_user(code);
    }
    // Uses the free function, so the fixture's own pump takes no part here.
    xlateinput::handle_sdl_events();
    EXPECT_EQ(user_codes(), (std::vector<int>{10, 11, 12, 13, 14}));
}

TEST_F(EventPump, WithoutTheToolkitAQuitIsGrantedEvenWhileTheGameRuns) {
    // Replaces the UI that the fixture installed. With nobody to show the prompt, the quit goes
    // straight to the runtime although the game has started.
    xlateinput::install_ui_services(nullptr);
    runtime.started = true;
    push_quit();
    pump.pump();
    EXPECT_EQ(runtime.quits, 1);
}

// A held key repeats; its repeats act only while a menu captures input.
TEST_F(EventPump, KeyRepeatsActOnlyWhileAUiContextCaptures) {
    // The last argument marks the key as a repeat. Outside a capture both repeats are dropped
    // entirely: F11 does not toggle and neither key is forwarded.
    push(key_down(SDL_SCANCODE_F11, 0, 1));
    push(key_down(SDL_SCANCODE_A, 0, 1));
    pump.pump();
    EXPECT_EQ(ui.fullscreen_toggles, 0);
    EXPECT_TRUE(ui.queued.empty());

    ui.capturing = true;
    push(key_down(SDL_SCANCODE_F11, 0, 1));
    push(key_down(SDL_SCANCODE_A, 0, 1));
    pump.pump();
    EXPECT_EQ(ui.fullscreen_toggles, 1);
    EXPECT_EQ(ui.queued.size(), 2u);
}

TEST_F(EventPump, AltReturnTogglesUnforwardedAndF11TogglesForwarded) {
    push(key_down(SDL_SCANCODE_RETURN, KMOD_LALT));
    pump.pump();
    EXPECT_EQ(ui.fullscreen_toggles, 1);
    EXPECT_TRUE(ui.queued.empty());

    // Three key presses have now been pumped but only two toggles counted: Return without Alt is
    // an ordinary key and is just forwarded.
    push(key_down(SDL_SCANCODE_F11));
    push(key_down(SDL_SCANCODE_RETURN));
    pump.pump();
    EXPECT_EQ(ui.fullscreen_toggles, 2);
    ASSERT_EQ(ui.queued.size(), 2u);
    EXPECT_EQ(ui.queued[0].key.keysym.scancode, SDL_SCANCODE_F11);
    EXPECT_EQ(ui.queued[1].key.keysym.scancode, SDL_SCANCODE_RETURN);
}

TEST_F(EventPump, ButtonUpReachesTheUiWhileAnAssignmentCapturesInput) {
    xlateinput::set_player_count_limits(1, 4);
    xlateinput::start_player_assignment();
    // An ASSERT, since without the capture the check below would prove nothing.
    ASSERT_TRUE(xlateinput::is_capturing_input());
    push(button_event(SDL_CONTROLLERBUTTONDOWN, 77, SDL_CONTROLLER_BUTTON_A));
    push(button_event(SDL_CONTROLLERBUTTONUP, 77, SDL_CONTROLLER_BUTTON_A));
    push(key_down(SDL_SCANCODE_UP));
    pump.pump();
    // The button press and the key are withheld and only the release passes, so a button that went
    // down before the capture began can still come up in the UI.
    EXPECT_EQ(ui.queued_types(), std::vector<uint32_t>{SDL_CONTROLLERBUTTONUP});
}

TEST_F(EventPump, MouseMotionAndWheelAccumulateForTheNextPoll) {
    // The wheel total keeps running across tests, so only the difference is compared.
    const int32_t wheel_before = xlateinput::get_mouse_wheel_total();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 3;
    motion.motion.yrel = -2;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    // A flipped wheel reports the opposite sign, so y = 2 must lower the total by 2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(motion);
    push(wheel);
    pump.pump();
    // A motion while a menu captures moves only the menu's pointer.
    ui.capturing = true;
    push(motion);
    pump.pump();
    xlateinput::poll_input();
    // The captured motion is left out: the delta is 3, -2 and not 6, -4. The UI still receives
    // both motions.
    EXPECT_EQ(xlateinput::get_latched_mouse_delta(), (std::array<float, 2>{3.0f, -2.0f}));
    EXPECT_EQ(xlateinput::get_mouse_wheel_total() - wheel_before, -2);
    EXPECT_EQ(ui.queued_types(), (std::vector<uint32_t>{SDL_MOUSEMOTION, SDL_MOUSEWHEEL, SDL_MOUSEMOTION}));
    xlateinput::poll_input();
    EXPECT_EQ(xlateinput::get_latched_mouse_delta(), (std::array<float, 2>{0.0f, 0.0f}))
        << "a poll without motion latches zero";
}

TEST_F(EventPump, DroppedFilesGoToTheInstallerAsOneListPerDrop) {
    const auto drop = [](uint32_t type, const char* file) {
        SDL_Event event{};
        event.type = type;
        if (file != nullptr) {
            const std::size_t size = std::strlen(file) + 1;
            // SDL's rule is that the receiver releases this string with SDL_free, so it must come
            // from SDL_malloc and not from new or a literal. The size includes the closing zero.
            event.drop.file = static_cast<char*>(SDL_malloc(size));
            std::memcpy(event.drop.file, file, size);
        }
        push(event);
    };
    // The begin and complete events bracket one drop, so the files between them form one list: two
    // paths first, then one.
    drop(SDL_DROPBEGIN, nullptr);
    drop(SDL_DROPFILE, "/tmp/one.nrm");
    drop(SDL_DROPFILE, "/tmp/d\xC3\xA9j\xC3\xA0.nrm");
    drop(SDL_DROPCOMPLETE, nullptr);
    drop(SDL_DROPBEGIN, nullptr);
    drop(SDL_DROPFILE, "/tmp/three.nrm");
    drop(SDL_DROPCOMPLETE, nullptr);
    pump.pump();
    ASSERT_EQ(ui.drops.size(), 2u);
    ASSERT_EQ(ui.drops[0].size(), 2u);
    // SDL passes names as UTF-8. Comparing with a path made from a u8 literal also catches a
    // conversion through the system's narrow encoding.
    EXPECT_EQ(ui.drops[0][1], std::filesystem::path(u8"/tmp/déjà.nrm"));
    EXPECT_EQ(ui.drops[1], std::vector<std::filesystem::path>{"/tmp/three.nrm"});
}

// SDL's virtual joysticks have no sensors, so the events are made here.
TEST_F(EventPump, SensorEventsFeedTheFilterAndThePollLatchesTheirSum) {
    constexpr int32_t kId = 4242;
    const auto sensor = [](SDL_SensorType type, uint32_t time, float x, float y, float z) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERSENSORUPDATE;
        event.csensor.which = kId;
        event.csensor.sensor = type;
        event.csensor.timestamp = time;
        event.csensor.data[0] = x;
        event.csensor.data[1] = y;
        event.csensor.data[2] = z;
        return event;
    };
    // SDL reports acceleration in m/s², while the record holds multiples of standard gravity:
    // 9.80665 becomes 1.0.
    xlateinput::handle_event(sensor(SDL_SENSOR_ACCEL, 990, 0.0f, 0.0f, 9.80665f));
    EXPECT_EQ(xlateinput::get_controller_state(kId).accel, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    xlateinput::handle_event(sensor(SDL_SENSOR_GYRO, 1000, 0.1f, 0.0f, 0.2f));
    xlateinput::handle_event(sensor(SDL_SENSOR_GYRO, 1010, 0.1f, 0.0f, 0.2f));
    xlateinput::handle_event(sensor(SDL_SENSOR_ACCEL_L, 1020, 5.0f, 5.0f, 5.0f));

    // The same samples through a filter of the test's own: the first dt is
    // the whole time since SDL started.
    MotionFilter filter;
    std::array<float, 2> sum{};
    // Timestamps are in milliseconds: 1000 - 0 gives 1.0 s and 1010 - 1000 gives 0.01 s. The
    // accelerometer's 990 does not count, or the first step would be 0.01 too.
    for (const float dt : {1.0f, 0.01f}) {
        // SDL's gyro values are in radians per second and the filter takes degrees, so 0.1 goes in
        // as about 5.73.
        filter.process(0.1f * 57.29578f, 0.0f, 0.2f * 57.29578f, 0.0f, 0.0f, 1.0f, dt);
        const std::array<float, 2> rate = player_space_rate(filter.calibrated_gyro(), filter.gravity());
        // The rates are added as they are; dt goes into the filter and is not multiplied in again
        // here.
        sum[0] += rate[0];
        sum[1] += rate[1];
    }
    xlateinput::poll_input();
    const std::array<float, 2> latched = xlateinput::get_latched_gyro_delta(kId);
    EXPECT_FLOAT_EQ(latched[0], sum[0]);
    EXPECT_FLOAT_EQ(latched[1], sum[1]);
    // Guards against a match of two zero sums.
    EXPECT_NE(latched[1], 0.0f);
    xlateinput::poll_input();
    EXPECT_EQ(xlateinput::get_latched_gyro_delta(kId), (std::array<float, 2>{0.0f, 0.0f}));
    // Removes the record so that the next part starts with an unknown id.
    xlateinput::remove_controller(kId);

    // A delta for an id without a record makes none.
    xlateinput::add_gyro_delta(kId, 3.0f, 4.0f);
    xlateinput::poll_input();
    EXPECT_EQ(xlateinput::get_controller_state(kId).gyro_delta_latched, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(xlateinput::get_controller_state(kId).gyro_delta, (std::array<float, 2>{0.0f, 0.0f}));
    xlateinput::remove_controller(kId);
}

} // namespace

} // namespace xlateinput::test
