// Rumble from end to end: the game's Rumble Pak routines switch the motor
// through the controller port and the program's callback records, and the VI
// Thread's ticks carry the ramp to a virtual pad's motor.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "callbacks.h"
#include "game/system_library/pak_records.h"
#include "game/system_library/rumble_pak.h"
#include "game/system_library/serial.h"
#include "kestrel/callbacks.h"
#include "kestrel/controller_port.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/input_glue.h"
#include "kestrel/kestrel.h"
#include "kestrel/messages.h"
#include "kestrel/renderer_context.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/recording_renderer.h"
#include "xlate/config_store.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_players.h"
#include "xlateui/input_rumble.h"
#include "xlateui/input_settings.h"

namespace brx::test {

namespace {

using namespace std::chrono_literals;

// Runs the rumble path in a child process: game routines called on emulated memory switch the
// motor, ticks on the VI Thread ramp the level, and an SDL virtual pad logs the values it
// receives. The main thread waits on that log, so g_motor is shared between the two threads under
// its mutex. The queue and its SI event come before osContInit, and the renderer factory and event
// callbacks before init_events. A failed step exits with its own number, and 0 means the run
// reached its end.
constexpr uint32_t kSiQueue = 0x80100000;
// The space up to kStatus is 0x40 bytes, which leaves 8 bytes for each of the 8 slots given to
// osCreateMesgQueue.
constexpr uint32_t kSiQueueSlots = 0x80100020;
constexpr uint32_t kStatus = 0x80100060;
constexpr uint32_t kHandle = 0x80101000;
constexpr kestrel::WindowHandle kWindow{nullptr, 7};

// The motor values the pad was sent, with the thread that sent each.
struct MotorLog {
    std::mutex mutex;
    std::vector<uint16_t> values;
    std::vector<std::string> threads;

    // Returns a copy made under the lock, so the caller can compare it while the VI Thread keeps
    // appending.
    std::vector<uint16_t> snapshot() {
        std::lock_guard lock(mutex);
        return values;
    }
    // Polls the newest value every millisecond and gives up after 5 seconds. A value that is
    // quickly followed by another can be missed, so wait only for the ends of a ramp, where the
    // motor comes to rest.
    bool wait_for(uint16_t value) {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard lock(mutex);
                if (!values.empty() && values.back() == value) {
                    return true;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

// Global because the pad's Rumble callback captures nothing and ignores its user data.
MotorLog g_motor;

// Returns the device index of the new pad, or a negative number on failure, which the caller
// checks.
int rumble_pad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1209;
    desc.product_id = 0x5210;
    desc.name = "Rumble Pad";
    // Captures nothing, so it converts to the C function pointer SDL wants. Only the
    // high-frequency motor's strength is logged, and returning 0 reports success to SDL.
    desc.Rumble = [](void*, uint16_t, uint16_t high) {
        // Linux limits a thread name to 16 bytes with its terminator, so this buffer cannot cut it
        // short.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(g_motor.mutex);
        g_motor.values.push_back(high);
        g_motor.threads.emplace_back(name);
        return 0;
    };
    return SDL_JoystickAttachVirtualEx(&desc);
}

// Fails the child with its own exit code, so the parent says which step.
#define CHECK(n, cond)                                                                                                 \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "check %d failed: %s\n", n, #cond);                                                   \
            std::fflush(stderr);                                                                                       \
            std::_Exit(n);                                                                                             \
        }                                                                                                              \
    } while (0)

// Meant for the death test's child only: it leaves through _Exit on success and on a failed check,
// and never returns.
void rumble_through_the_vi_thread() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    CHECK(1, SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0);
    xlate::test::Rdram rdram;
    const CallbackRecords records = make_callback_records();
    kestrel::set_input_callbacks(records.input);
    xlate::config::Config general("General", "general", false);
    // The strength is a percentage: 25 percent of 65535 is 16383.75, which fits the peak of 16383
    // awaited below.
    general.add_number_option("rumble_strength", "Rumble Strength", "", 25.0);
    xlateui::config::install_general_config(&general);
    xlateinput::set_single_player_mode(true);
    const int device = rumble_pad();
    CHECK(2, device >= 0);
    SDL_GameController* pad = SDL_GameControllerOpen(device);
    CHECK(3, pad != nullptr);
    xlateinput::add_controller(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)), pad);
    xlateinput::rebuild_open_controllers();

    // The controller port as the game's start-up leaves it, and the probe.
    kestrel::osCreateMesgQueue(rdram, kSiQueue, kSiQueueSlots, 8);
    kestrel::osSetEventMesg(kestrel::kEventSi, kSiQueue, 0x51);
    uint8_t pattern = 0;
    kestrel::osContInit(rdram, kSiQueue, &pattern, kStatus);
    // The save buffer gets the pak's size before the callbacks that read and write it are
    // installed.
    xlate::save_data().resize(kestrel::kPakSize);
    kestrel::set_save_callbacks({xlate::save_read, xlate::save_write});
    kestrel::reset_controller_port();
    const auto call = [&](xlate_func_t* fn, std::initializer_list<uint32_t> args) {
        xlate::test::CallArgs a;
        // Arguments fill a0 to a3 in order, so a call may pass four at most.
        uint64_t* slots[] = {&a.a0, &a.a1, &a.a2, &a.a3};
        std::size_t i = 0;
        for (uint32_t arg : args) {
            *slots[i++] = xlate::test::sx(arg);
        }
        return xlate::test::call(fn, rdram, a).v0_u32();
    };
    call(func_800176A0, {4});
    CHECK(4, call(func_80017B60, {kSiQueue, kHandle, 0}) == 0);

    // The VI Thread runs once a renderer factory is registered.
    kestrel::renderer::callbacks renderer{};
    renderer.create_render_context = xlate::test::recording_factory;
    kestrel::renderer::set_callbacks(renderer);
    kestrel::set_events_callbacks(records.events);
    kestrel::init_events(rdram, kWindow);

    CHECK(5, call(func_80017878, {kHandle}) == 0); // motor on
    CHECK(6, g_motor.wait_for(16383));
    std::vector<uint16_t> rise = g_motor.snapshot();
    std::vector<uint16_t> expected;
    float level = 0.0f;
    // Rebuilds the rise tick by tick: 0.17, 0.34, 0.51, 0.68, 0.85, then 1.02 capped to 1.0. Six
    // ticks therefore reach full level.
    for (int tick = 0; tick < 6; tick++) {
        level = std::min(level + 0.17f, 1.0f);
        expected.push_back(xlateinput::rumble_amplitude(25.0, level));
    }
    // Equality of the whole lists also rules out a skipped step or a value sent twice on the way
    // up.
    CHECK(7, rise == expected);

    CHECK(8, call(func_80017710, {kHandle}) == 0); // motor off
    CHECK(9, g_motor.wait_for(0));
    const std::vector<uint16_t> all = g_motor.snapshot();
    // The fall must take at least six values of its own, so a motor that drops straight to 0
    // fails.
    CHECK(10, all.size() > rise.size() + 5);
    // Starts at the first value after the rise and compares it with the peak. Check 7 has shown
    // that the rise is not empty, so i - 1 is a valid index.
    for (std::size_t i = rise.size(); i < all.size(); i++) {
        CHECK(11, all[i] < all[i - 1]);
    }
    {
        // The VI Thread is still running here, so the names are read under the lock.
        std::lock_guard lock(g_motor.mutex);
        for (const std::string& thread : g_motor.threads) {
            CHECK(12, thread == "VI Thread");
        }
    }

    // The quit request and the main loop's signal come before the join, so the event threads are
    // told to end before they are waited for.
    xlate::quit();
    xlate::main_loop_finished().signal();
    kestrel::join_event_threads();
    // Ends the child without running destructors, with the code that the parent's EXPECT_EXIT asks
    // for.
    std::_Exit(0);
}

TEST(RumbleEndToEnd, TheGamesMotorSwitchesReachAVirtualPadThroughTheViThread) {
    // This style starts the test binary afresh for the child instead of carrying on from a bare
    // fork, which matters for code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(rumble_through_the_vi_thread(), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace brx::test
