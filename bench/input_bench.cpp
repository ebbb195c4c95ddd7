// The input layer's two hot paths against plain SDL doing the same reads.
// Four get_input calls over four SDL virtual pads (single-player mode and
// one pad per player) against direct SDL reads of the same bindings, the
// ratio in "get_input_over_direct". The event pump per gyroscope event
// against SDL_PollEvent of the same stream, the ratio in "pump_over_poll".
#include <array>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "xlate/config_store.h"
#include "xlateui/input.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_events.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_settings.h"

namespace {

using xlateinput::GameInput;
using xlateinput::InputBinding;
using xlateinput::InputType;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Four opened pads in the controller table, each a player, over the
// program's default bindings and the general settings.
struct Pads {
    // Indexed by pad, 0 to 3, in the order of creation. The benchmarks use the same index as the
    // port they pass to get_input.
    std::array<SDL_GameController*, 4> controllers{};
    // install_general_config gets the address of this member, so it has to live as long as the
    // input layer may read the settings; the static in pads() sees to that.
    xlate::config::Config general{"General", "general", false};

    Pads() {
        // The last argument 0 keeps a driver already set in the environment. The variable has to
        // be in place before the video subsystem starts, as SDL picks its driver then.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        xlateinput::set_player_count_limits(1, 4);
        // The bindings and profiles come before the loop below, which asks for the single-player
        // controller profile and gives it to each pad's player.
        xlateinput::set_program_default_bindings();
        xlateinput::set_up_default_profiles();
        general.add_number_option("joystick_deadzone", "Joystick Deadzone", "", 5.0);
        xlateui::config::install_general_config(&general);
        for (int i = 0; i < 4; i++) {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.vendor_id = 0x1209;
            // Each pad gets its own product number, 0x4B00 to 0x4B03, though name and vendor are
            // the same.
            desc.product_id = static_cast<uint16_t>(0x4B00 + i);
            desc.name = "Bench Pad";
            const int device = SDL_JoystickAttachVirtualEx(&desc);
            controllers[i] = SDL_GameControllerOpen(device);
            SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controllers[i]);
            // One stick axis is held at 20000 of 32767, about 61 percent, and one button is down,
            // so the reads have more than a centred, idle pad to work on.
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 20000);
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
            xlateinput::add_controller(SDL_JoystickInstanceID(joystick), controllers[i]);
            xlateinput::auto_assign_controller(controllers[i]);
            // All four players share one profile, which lets the benchmark hand a single profile
            // index to direct_read for every port.
            xlateinput::set_player_profile_index(i, xlateinput::get_sp_controller_profile_index(),
                                                 xlateinput::InputDevice::Controller);
        }
        // The update makes the axis and button values set above current. The pump and flush then
        // empty the queue of what attaching and opening the pads left there, so those events are
        // not counted in a later timing.
        SDL_GameControllerUpdate();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        xlateinput::poll_input();
    }
};

Pads& pads() {
    static Pads instance;
    return instance;
}

// What get_input evaluates of one controller profile, read straight from SDL.
uint32_t direct_read(SDL_GameController* controller, int32_t profile) {
    // The sum only keeps the reads from being dropped as unused. A negative axis value wraps on
    // conversion to unsigned, which is well defined and does no harm here.
    uint32_t sum = 0;
    for (std::size_t i = 0; i < xlateinput::kGameInputCount; i++) {
        for (std::size_t slot = 0; slot < xlateinput::kBindingSlots; slot++) {
            const InputBinding& b = xlateinput::get_binding(profile, static_cast<GameInput>(i), slot);
            if (b.input_type == InputType::ControllerButton) {
                sum += SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b.input_id));
            } else if (b.input_type == InputType::ControllerAxis) {
                // An axis binding holds the axis number plus one, with the sign as the direction,
                // so that axis 0 can have a sign too. An id of -3 gives 3 - 1 = 2, the right
                // stick's X axis.
                const int axis = (b.input_id < 0 ? -b.input_id : b.input_id) - 1;
                sum += static_cast<uint32_t>(
                    SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis)));
            }
        }
    }
    return sum;
}

void BM_InputGetInputFourPads(benchmark::State& state) {
    Pads& p = pads();
    // The mode is global state of the input layer, so it is set before the loop for this argument
    // and put back to false after it.
    xlateinput::set_single_player_mode(state.range(0) != 0);
    const int32_t profile = xlateinput::get_sp_controller_profile_index();
    double layer = 0;
    double direct = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int port = 0; port < 4; port++) {
            uint16_t buttons = 0;
            float x = 0.0f;
            float y = 0.0f;
            xlateinput::get_input(port, &buttons, &x, &y);
            benchmark::DoNotOptimize(buttons);
            benchmark::DoNotOptimize(x);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int port = 0; port < 4; port++) {
            benchmark::DoNotOptimize(direct_read(p.controllers[port], profile));
        }
        const auto t2 = std::chrono::steady_clock::now();
        layer += Seconds(t1 - t0);
        direct += Seconds(t2 - t1);
    }
    xlateinput::set_single_player_mode(false);
    // Both sums cover the same iterations, so the ratio needs no division by their count.
    state.counters["get_input_over_direct"] = layer / direct;
}
BENCHMARK(BM_InputGetInputFourPads)->Arg(0)->Arg(1)->ArgNames({"single_player"});

void push_gyro_stream(int32_t instance_id, int count) {
    for (int i = 0; i < count; i++) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERSENSORUPDATE;
        event.csensor.which = instance_id;
        event.csensor.sensor = SDL_SENSOR_GYRO;
        // The first value cycles through 0 to 0.06 in steps of 0.01, so neighbouring events
        // differ.
        event.csensor.data[0] = 0.01f * static_cast<float>(i % 7);
        event.csensor.data[1] = 0.02f;
        event.csensor.data[2] = -0.01f;
        SDL_PushEvent(&event);
    }
}

void BM_InputPumpPerSensorEvent(benchmark::State& state) {
    Pads& p = pads();
    const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.controllers[0]));
    constexpr int kEvents = 256;
    double pump = 0;
    double poll = 0;
    for (auto _ : state) {
        push_gyro_stream(id, kEvents);
        const auto t0 = std::chrono::steady_clock::now();
        xlateinput::handle_sdl_events();
        const auto t1 = std::chrono::steady_clock::now();
        // Both fills lie outside the timed spans. The poll side relies on the pump having emptied
        // the queue: events left over from it would be polled here and counted against SDL.
        push_gyro_stream(id, kEvents);
        const auto t2 = std::chrono::steady_clock::now();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            benchmark::DoNotOptimize(event.csensor.data[0]);
        }
        const auto t3 = std::chrono::steady_clock::now();
        pump += Seconds(t1 - t0);
        poll += Seconds(t3 - t2);
    }
    // Seconds over all iterations become nanoseconds per event: 0.00256 s over 100 iterations is
    // 25.6 us for each batch of 256, or 100 ns an event.
    state.counters["pump_ns_per_event"] = pump / static_cast<double>(state.iterations()) / kEvents * 1e9;
    state.counters["pump_over_poll"] = pump / poll;
}
BENCHMARK(BM_InputPumpPerSensorEvent);

} // namespace
