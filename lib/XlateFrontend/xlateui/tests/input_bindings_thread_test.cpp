// Bindings between the main thread, whose pump finishes binding scans, and
// the present thread, whose event pass asks what a pad button binds and
// whose controls page watches the scan, copies the profile's bindings and
// resets and clears inputs. Meant for a BRX_TSAN build, where a read of a
// binding or of the scan's state that the other thread's write is not
// ordered with is reported.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_events.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_scan.h"

namespace xlateinput::test {

namespace {

constexpr int32_t kScanned[] = {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};

bool is_button(const InputBinding& binding, int32_t id) {
    return binding.input_type == InputType::ControllerButton && binding.input_id == id;
}

// The present thread's side.
struct PresentThread : PassLoop {
    int32_t profile = -1;

    // The menu keys of a pad press and the settings shortcut.
    void event_pass() {
        if (!binds_controller_button(profile, GameInput::TOGGLE_MENU, SDL_CONTROLLER_BUTTON_BACK) ||
            !binds_controller_button(profile, GameInput::ACCEPT_MENU, SDL_CONTROLLER_BUTTON_A)) {
            fail();
        }
    }
    // The page's Update after a scan, then a row's reset and another's clear.
    void page() {
        is_scanning_input();
        const ProfileBindings bindings = copy_bindings(profile);
        for (const InputBinding& binding : bindings[static_cast<std::size_t>(GameInput::A)]) {
            if (binding.input_type != InputType::Empty && !is_button(binding, SDL_CONTROLLER_BUTTON_A) &&
                !is_button(binding, kScanned[0]) && !is_button(binding, kScanned[1])) {
                fail();
            }
        }
        reset_input_bindings(profile, InputDevice::Controller, GameInput::TOGGLE_MENU);
        clear_input_bindings(profile, GameInput::B);
    }
    void run() {
        run_passes([this](int) {
            event_pass();
            page();
        });
    }
};

// One pad on player 0 with a controller profile of its own at the defaults.
class BindingsThread : public testing::Test {
protected:
    void SetUp() override {
        set_single_player_mode(false);
        set_player_count_limits(1, 4);
        pad = std::make_unique<VirtualPad>(0x2DC8, 0x3108, "Bindings Thread Pad");
        auto_assign_controller(pad->controller());
        profile = add_profile("bindings_thread_pad", "Bindings Thread Pad", InputDevice::Controller, false);
        reset_profile_bindings(profile, InputDevice::Controller);
        set_controller_profile(make_controller_identity(pad->controller()), profile);
        set_player_profile_index(0, profile, InputDevice::Controller);
        flush_events();
    }
    void TearDown() override {
        cancel_scanning_input();
        clear_scan_ended();
        reset_players();
    }

    FakeRuntime runtime;
    RecordingUi ui;
    ScopedServices services{runtime, ui};
    std::unique_ptr<VirtualPad> pad;
    int32_t profile = -1;
    EventPump pump;
};

TEST_F(BindingsThread, ScansFinishingOnTheMainThreadMeetThePresentThreadsReadsAndWritesWithoutARace) {
    PresentThread present;
    present.profile = profile;
    std::thread thread([&present] { present.run(); });
    // Each press both asks whether it is the menu's toggle, which the page
    // resets meanwhile, and becomes a binding the page copies.
    constexpr int kScans = 64;
    for (int i = 0; i < kScans; i++) {
        const int slot = i % 2;
        start_scanning_input(0, GameInput::A, slot, InputDevice::Controller);
        push(button_event(SDL_CONTROLLERBUTTONDOWN, pad->instance_id(), static_cast<uint8_t>(kScanned[slot])));
        pump.pump();
        EXPECT_FALSE(is_scanning_input()) << "scan " << i;
        present.wait_for_a_pass();
    }
    present.done.store(true, std::memory_order_relaxed);
    thread.join();

    EXPECT_EQ(present.wrong.load(), 0);
    EXPECT_TRUE(is_button(get_binding(profile, GameInput::A, 0), kScanned[0]));
    EXPECT_TRUE(is_button(get_binding(profile, GameInput::A, 1), kScanned[1]));
    EXPECT_EQ(get_binding(profile, GameInput::B, 0).input_type, InputType::Empty);
}

} // namespace

} // namespace xlateinput::test
