// The program's controller read from end to end: the program's window, main
// loop and callback records boot a synthetic ROM; the game's main thread,
// created by the game, has a stand-in body that runs the game's pad reading
// once per wake-up; keys sent through the X
// server by xdotool and an SDL virtual pad must show in port 0's PadRecord.
// Ends with 0 when every check holds, else 1 after naming the failed ones.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "callbacks.h"
#include "fixtures/synthetic_game.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/main_thread_records.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/functions.h"
#include "game/system_library/addresses.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/threads.h"
#include "shell_callbacks.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rom_builder.h"
#include "xlate/config_store.h"
#include "xlate/game_table.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/record.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"
#include "xlateui/input.h"
#include "xlateui/input_players.h"
#include "xlateui/input_settings.h"

namespace brx::test {

namespace {

using xlate::test::sx;

constexpr const char* kGameId = "test.input";
constexpr const char* kWindowTitle = "BRX vs. VTQ Circuit: Transcoded";
constexpr uint32_t kWakeQueue = 0x80600000;
constexpr uint32_t kWakeRing = 0x80600020;
constexpr int16_t kFrontEndMode = 1;
constexpr uint16_t kButtonA = 0x8000;
constexpr uint16_t kDpadUp = 0x0800;

// Port 0's record after the latest read, published by the game thread.
std::atomic<uint32_t> g_reads{0};
std::atomic<uint16_t> g_held{0};
std::atomic<int8_t> g_stick_x{0};
std::atomic<int8_t> g_stick_y{0};
std::atomic<bool> g_wants_waking{false};
std::atomic<bool> g_done{false};

// The main thread's stand-in body in place of the game's set-ups and overlays.
void stand_in_main_thread_body(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame frame(ctx, brx::kCallFrame);
    brx::call_with(func_800052B0, rdram, ctx);
    brx::call_with(func_80005874, rdram, ctx, 0x0F); // every port connected
    kestrel::osCreateMesgQueue(rdram, kWakeQueue, kWakeRing, 8);
    g_wants_waking = true;
    while (!g_done) {
        kestrel::osRecvMesg(rdram, kWakeQueue, 0, kestrel::kMesgBlock);
        brx::call_with(func_8000544C, rdram, ctx, static_cast<uint32_t>(kFrontEndMode));
        using brx::engine::PadRecord;
        const uint32_t r = brx::engine::kPadRecordBlock.at(0);
        g_held = xlate::read(rdram, r, PadRecord::held);
        g_stick_x = xlate::read(rdram, r, PadRecord::stick_x);
        g_stick_y = xlate::read(rdram, r, PadRecord::stick_y);
        g_reads++;
    }
    // Keeps the CPU so that no game thread touches RDRAM while the runtime ends.
    for (;;) {
        kestrel::wait_for_resumed(rdram, kestrel::this_thread_context());
    }
}

// Runs once the game start has mapped the code, right before the entry.
void set_boot_argument(uint8_t*, xlate_context* ctx) {
    xlate::overlays::add_loaded_function(brx::engine::kMainThreadEntry, stand_in_main_thread_body);
    ctx->r4 = 0;
}

// ---- The scenario, stepped by the update callback on the main thread --------

struct Check {
    std::string what;
    bool holds;
};
std::vector<Check> g_checks;

// Runs an X client off the main thread, which must go on pumping events.
std::thread g_tool;
std::atomic<int> g_tool_status{-1};
void run_tool(const std::string& command) {
    if (g_tool.joinable()) {
        g_tool.join();
    }
    g_tool_status = -1;
    g_tool = std::thread([command] { g_tool_status = std::system(command.c_str()); });
}

// One step: an action once, then a wait until its condition holds or the
// time runs out.
struct Step {
    std::string what;
    std::function<void()> action;
    std::function<bool()> done;
};

SDL_Joystick* g_pad = nullptr;
int32_t g_pad_instance = -1;

void attach_pad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1209;
    desc.product_id = 0x4E36;
    desc.name = "End To End Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    g_pad_instance = device >= 0 ? SDL_JoystickGetDeviceInstanceID(device) : -1;
    g_pad = SDL_JoystickOpen(device);
}

void set_pad_axis(SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(g_pad, axis, value);
}

void detach_pad() {
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == g_pad_instance) {
            SDL_JoystickDetachVirtual(i);
        }
    }
    SDL_JoystickClose(g_pad);
}

bool reads_after(uint32_t& mark, uint32_t count) {
    return g_reads.load() >= mark + count;
}

std::string key(const char* verb, const char* name) {
    return std::string("xdotool ") + verb + " " + name;
}

std::vector<Step> make_steps() {
    static uint32_t mark = 0;
    const auto settle = [] { mark = g_reads.load(); };
    const auto tool_ok = [] { return g_tool_status.load() == 0; };
    return {
        {"the pad reading runs", [] {}, [] { return g_reads.load() > 3; }},
        {"the window takes the keyboard focus",
         [] { run_tool(std::string("xdotool search --sync --name '^") + kWindowTitle + "$' windowfocus --sync"); },
         tool_ok},
        {"space holds A", [] { run_tool(key("keydown", "space")); }, [] { return g_held.load() == kButtonA; }},
        {"releasing space clears it", [] { run_tool(key("keyup", "space")); }, [] { return g_held.load() == 0; }},
        {"W holds D-pad up", [] { run_tool(key("keydown", "w")); }, [] { return g_held.load() == kDpadUp; }},
        {"releasing W clears it", [] { run_tool(key("keyup", "w")); }, [] { return g_held.load() == 0; }},
        {"I pushes the stick up to 81", [] { run_tool(key("keydown", "i")); },
         [] { return g_stick_y.load() == 81 && g_stick_x.load() == 0; }},
        {"releasing I centres it", [] { run_tool(key("keyup", "i")); }, [] { return g_stick_y.load() == 0; }},
        {"a plugged pad is opened and given player 1", attach_pad,
         [] { return xlateinput::get_player_slot(0, false).controller != nullptr; }},
        {"the right stick inside the dead zone leaves the stick centred",
         [settle] {
             set_pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 1300); // 0.04
             settle();
         },
         [] { return reads_after(mark, 4) && g_stick_x.load() == 0; }},
        {"the right stick past the dead zone moves the stick right",
         [] { set_pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 16384); },
         [] { return g_stick_x.load() >= 30 && g_stick_x.load() <= 45 && g_stick_y.load() == 0; }},
        {"the pad's A holds A", [] { SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_A, 1); },
         [] { return g_held.load() == kButtonA; }},
        {"after removal the pad gives nothing",
         [settle] {
             detach_pad();
             settle();
         },
         [] { return reads_after(mark, 4) && g_held.load() == 0 && g_stick_x.load() == 0; }},
        {"the removed pad's slot stays", [] {},
         [] {
             return xlateinput::get_num_players() == 1 && xlateinput::get_player_slot(0, false).controller == nullptr;
         }},
    };
}

void update(kestrel::gfx_callbacks::gfx_data_t gfx) {
    static bool started = false;
    static const std::vector<Step> steps = make_steps();
    static std::size_t index = 0;
    static bool acted = false;
    static auto deadline = std::chrono::steady_clock::now();
    static auto last_wake = std::chrono::steady_clock::now();
    brx::update_gfx(gfx);
    if (!started) {
        started = true;
        xlate::start_game(kGameId, "");
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (g_wants_waking && now - last_wake > std::chrono::milliseconds(5)) {
        last_wake = now;
        kestrel::enqueue_external_message(kWakeQueue, 1, false, false);
    }
    if (index >= steps.size()) {
        g_done = true;
        xlate::quit();
        return;
    }
    const Step& step = steps[index];
    if (!acted) {
        acted = true;
        deadline = now + std::chrono::seconds(index == 0 ? 30 : 10);
        step.action();
        return;
    }
    const bool holds = step.done();
    if (holds || now > deadline) {
        g_checks.push_back({step.what, holds});
        std::printf("[input e2e] %s: %s (held %04X stick %d %d)\n", step.what.c_str(), holds ? "ok" : "FAILED",
                    g_held.load(), g_stick_x.load(), g_stick_y.load());
        std::fflush(stdout);
        // A failed step leaves the rest without their premise.
        index = holds ? index + 1 : steps.size();
        acted = false;
    }
}

int run() {
    const std::filesystem::path dir = xlate::test::fresh_dir("input_end_to_end");
    xlate::register_config_path(dir);

    xlate::test::RomBuilder rom(0x200000);
    rom.internal_name("INPUT TEST").pattern(29);
    brx::test::start_main_thread_at_once(rom);
    // The SI access lock is created at its first use.
    rom.word(brx::test::rom_offset_of(brx::syslib::kSiAccessReady), 0);
    if (!brx::test::register_and_select(rom, {kGameId, "INPUT TEST", "Input Test", set_boot_argument}, dir)) {
        std::fprintf(stderr, "test ROM was refused\n");
        return 90;
    }
    brx::code::register_code_tables();

    // The input set-up of the program's start, and the general settings
    // the settings pages will make.
    xlateinput::set_single_player_mode(false);
    xlateinput::set_player_count_limits(1, 4);
    xlateinput::set_program_default_bindings();
    xlateinput::set_up_default_profiles();
    static xlate::config::Config general("General", "general", false);
    general.add_number_option("joystick_deadzone", "Joystick Deadzone", "", 5.0);
    xlateui::config::install_general_config(&general);

    brx::CallbackRecords r = brx::make_callback_records();
    r.gfx.update_gfx = update;
    xlate::start(xlate::Version(0, 1, 2), kestrel::kNoWindow, r.rsp, r.renderer, r.audio, r.input, r.gfx, r.events,
                 r.errors, r.threads);
    if (g_tool.joinable()) {
        g_tool.join();
    }
    std::filesystem::remove_all(dir);

    int failed = g_checks.empty() ? 1 : 0;
    for (const Check& c : g_checks) {
        if (!c.holds) {
            std::fprintf(stderr, "input check failed: %s\n", c.what.c_str());
            failed++;
        }
    }
    return failed == 0 && g_checks.size() == make_steps().size() ? 0 : 1;
}

} // namespace

} // namespace brx::test

int main() {
    std::_Exit(brx::test::run());
}
