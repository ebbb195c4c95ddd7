// The lookups the present thread makes (the UI's event pass on a controller
// button, the controls page's cards, the controls file's save when the page
// closes) while the main thread's pump plugs and unplugs pads, which enters
// identities and makes profiles. Meant for a BRX_TSAN build, where a lookup
// that reads the controllers list or the profile index unlocked is reported.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_controls_file.h"
#include "xlateui/input_events.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"

namespace xlateinput::test {

namespace {

constexpr int kReadPlayers = 4;

// What one pass of the present thread reads. A controller's own profile is
// always a controller profile; anything else is a torn read.
struct Reader : PassLoop {
    std::atomic<int32_t> latest_id{-1};

    void check_own(int32_t profile) {
        if (profile >= 0 && get_profile_name(profile) != "Controller") {
            fail();
        }
    }
    void event_pass() {
        if (SDL_GameController* controller =
                find_controller_by_instance_id(latest_id.load(std::memory_order_relaxed))) {
            check_own(get_controller_profile_index(controller));
        }
    }
    void cards() {
        for (int32_t player = 0; player < kReadPlayers; player++) {
            if (const std::optional<PlayerSlot> slot = copy_player_slot(static_cast<uint32_t>(player), false)) {
                check_own(get_controller_profile_index(slot->controller));
            }
            get_profile_name(find_player_keyboard_profile(player));
            get_player_profile_index(player, InputDevice::Controller);
            for (const InputDevice kind : {InputDevice::Controller, InputDevice::Keyboard}) {
                for (const int32_t profile : get_custom_profiles(kind)) {
                    get_profile_name(profile);
                }
            }
        }
    }
    void save() {
        if (controls_document(process_controls_stores())["controllers"].size() >
            static_cast<std::size_t>(controllers_list().entry_count())) {
            fail();
        }
    }
    // The lookups above also take the input mutex, which the pump takes
    // around its appends as well; these take only the list's and the
    // profiles' own locks, so an append they are not ordered with is seen.
    void between_input_locks() {
        for (int i = 0; i < 64; i++) {
            if (const std::optional<ControllerEntry> last =
                    controllers_list().get_entry(controllers_list().entry_count() - 1)) {
                if (controllers_list().find_controller_entry(last->identity) < 0) {
                    fail();
                }
                find_profile(controller_identity_text(last->identity));
            }
            find_player_keyboard_profile(i % kReadPlayers);
        }
    }
    void run() {
        run_passes([this](int pass) {
            event_pass();
            cards();
            // The save is long and mostly under the input mutex.
            if (pass % 4 == 0) {
                save();
            }
            between_input_locks();
        });
    }
};

class LookupsThread : public testing::Test {
protected:
    void SetUp() override {
        set_single_player_mode(false);
        set_player_count_limits(1, kReadPlayers);
    }
    void TearDown() override {
        pads.clear();
        pump.pump();
        reset_players();
    }

    FakeRuntime runtime;
    RecordingUi ui;
    ScopedServices services{runtime, ui};
    std::vector<std::unique_ptr<AttachedPad>> pads;
    xlateinput::EventPump pump;
};

TEST_F(LookupsThread, ThePresentThreadsLookupsMeetHotPlugWithoutARace) {
    const int32_t entries_before = controllers_list().entry_count();

    Reader reader;
    testing::internal::CaptureStdout();
    std::thread present([&reader] { reader.run(); });
    // Each pad of a model of its own, so the list and the profile index grow
    // while the other thread reads them; every other one goes again.
    constexpr int kPads = 48;
    for (int i = 0; i < kPads; i++) {
        pads.push_back(std::make_unique<AttachedPad>(0x1209, static_cast<uint16_t>(0x7100 + i)));
        pump.pump();
        reader.latest_id.store(pads.back()->instance_id(), std::memory_order_relaxed);
        if (i % 2 == 1) {
            pads[static_cast<std::size_t>(i - 1)]->detach();
            pump.pump();
        }
        reader.wait_for_a_pass();
    }
    reader.done.store(true, std::memory_order_relaxed);
    present.join();
    testing::internal::GetCapturedStdout();

    EXPECT_GE(reader.passes.load(), kPads);
    EXPECT_EQ(reader.wrong.load(), 0);
    EXPECT_EQ(controllers_list().entry_count(), entries_before + kPads) << "every pad entered its identity";
}

} // namespace

} // namespace xlateinput::test
