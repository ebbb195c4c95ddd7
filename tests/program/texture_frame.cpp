// One textured frame through the program: the program's window, main loop,
// callback records and renderer boot a synthetic ROM whose main thread's
// stand-in body hands one graphics task to the OS layer: a fill, a
// primitive-coloured rectangle and a texture rectangle over tile 0, which
// samples the texture cache's decode of TMEM. The renderer is the program's
// own, told of the task's synthetic microcode. Prints one line once the task
// ran; the script takes the screenshot and ends the program.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <thread>
#include <xxhash.h>

#include "application/application.h"
#include "callbacks.h"
#include "fixtures/synthetic_game.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/main_thread_records.h"
#include "game/functions.h"
#include "glint/glint_context.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "kestrel/events.h"
#include "kestrel/messages.h"
#include "kestrel/os_task.h"
#include "kestrel/threads.h"
#include "kestrel/vi_state.h"
#include "render_context.h"
#include "shell_callbacks.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rom_builder.h"
#include "xlate/game_table.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"

namespace brx::test {

namespace {

using xlate::test::sx;

constexpr const char* kGameId = "test.texture";
constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kText = 0x500000;
constexpr uint32_t kData = 0x501000;
constexpr uint32_t kTextBytes = 0x100;
constexpr uint32_t kDataBytes = 0x80;
constexpr uint32_t kList = 0x510000;
constexpr uint32_t kTask = 0x520000;
constexpr uint32_t kViMode = 0x520100;
constexpr uint32_t kDpQueue = 0x520200;
constexpr uint32_t kDpRing = 0x520220;
constexpr uint32_t kReceived = 0x520240;
constexpr uint32_t kSpDone = 0x98;
constexpr uint32_t kDpDone = 0x99;
constexpr uint32_t kColorImage = 0x600000;
constexpr uint32_t kDepthImage = 0x640000;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

// Segments of a microcode nobody ships, in host memory as RDRAM holds them.
uint8_t text_byte(uint32_t i) {
    return static_cast<uint8_t>(i * 7 + 1);
}
uint8_t data_byte(uint32_t i) {
    return static_cast<uint8_t>(i * 13 + 5);
}

struct Microcode {
    const Glint::GBIDescriptor* candidate = nullptr;
    Glint::UCodeHashRow text{}, data{};
};
Microcode g_microcode;

void know_the_microcode() {
    uint8_t text[kTextBytes], data[kDataBytes];
    for (uint32_t i = 0; i < kTextBytes; i++) {
        text[i] = text_byte(i);
    }
    for (uint32_t i = 0; i < kDataBytes; i++) {
        data[i] = data_byte(i);
    }
    for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
        if (std::strcmp(d.name, "F3DEX 1.23") == 0) {
            g_microcode.candidate = &d;
        }
    }
    g_microcode.text = {kTextBytes, XXH3_64bits(text, kTextBytes), std::span(&g_microcode.candidate, 1)};
    g_microcode.data = {kDataBytes, XXH3_64bits(data, kDataBytes), std::span(&g_microcode.candidate, 1)};
}

// The program's renderer, with the synthetic microcode among the known ones.
std::unique_ptr<kestrel::renderer::RendererContext> texture_frame_renderer(uint8_t* rdram, kestrel::WindowHandle window,
                                                                           bool developer_mode) {
    std::unique_ptr<kestrel::renderer::RendererContext> context =
        brx::create_render_context(rdram, window, developer_mode);
    auto* glint = dynamic_cast<xlateui::renderer::GlintContext*>(context.get());
    if (glint != nullptr && glint->is_valid() && g_microcode.candidate != nullptr) {
        Glint::test::GBIManagerRows::install(glint->application->interpreter->gbiManager(),
                                             std::span(&g_microcode.text, 1), std::span(&g_microcode.data, 1));
    }
    return context;
}

uint32_t corner(uint32_t x, uint32_t y) {
    return (x << 14) | (y << 2);
}

// A red fill of the whole image, a green rectangle at (40, 40)-(100, 100)
// and a 32 x 32 RGBA16 texture from TMEM 0 at (140, 40)-(172, 72).
void write_scene(uint8_t* rdram) {
    for (uint32_t i = 0; i < kTextBytes; i++) {
        rdram[kText + i] = text_byte(i);
    }
    for (uint32_t i = 0; i < kDataBytes; i++) {
        rdram[kData + i] = data_byte(i);
    }
    const uint32_t list[] = {
        0xFF10013F,
        kColorImage, // colour image: RGBA 16-bit, 320 wide
        0xFE000000,
        kDepthImage, // depth image
        0xED000000,
        corner(kWidth, kHeight),
        0xE7000000,
        0, // pipe sync
        0xBA001402,
        3u << 20, // fill cycle
        0xF7000000,
        0xF801F801, // fill colour: red
        0xF6000000 | corner(kWidth - 1, kHeight - 1),
        0,
        0xE7000000,
        0,
        0xBA001402,
        0, // one cycle
        0xFCFFFFFF,
        0xFFFDF6FB, // combine: primitive
        0xFA000000,
        0x00FF00FF, // primitive colour: green
        0xF6000000 | corner(100, 100),
        corner(40, 40),
        0xE7000000,
        0,
        0xFCFFFFFF,
        0xFFFCF279, // combine: texel 0
        0xF5101000,
        0x07000000, // tile 7 for loads: RGBA 16-bit, line 8
        0xF5101000,
        0x00000000, // tile 0: RGBA 16-bit, line 8, TMEM 0
        0xF2000000,
        0x0007C07C, // tile 0 size: 32 x 32
        0xE4000000 | corner(172, 72),
        corner(140, 40), // texture rectangle, tile 0
        0xB4000000,
        0x00000000, // s, t
        0xB3000000,
        0x04000400, // one texel a pixel
        0xE9000000,
        0, // full sync
        0xB8000000,
        0, // end
    };
    for (uint32_t i = 0; i < std::size(list); i++) {
        xlate::wr_u32(rdram, kKseg0 | (kList + 4 * i), list[i]);
    }
    // A 320 x 240 16-bit VI mode, the one the OS layer shows before a game.
    std::memcpy(rdram + kViMode, kestrel::placeholder_vi_mode(), kestrel::kOSViModeSize);
}

// The main thread's stand-in body: one task, shown once the RDP is done.
void stand_in_main_thread_body(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame frame(ctx, brx::kCallFrame);
    write_scene(rdram);
    kestrel::osCreateMesgQueue(rdram, kKseg0 | kDpQueue, kKseg0 | kDpRing, 4);
    // Both task events come here: the game's scheduler, which would take
    // them, knows of no task.
    kestrel::osSetEventMesg(kestrel::kEventSp, kKseg0 | kDpQueue, kSpDone);
    kestrel::osSetEventMesg(kestrel::kEventDp, kKseg0 | kDpQueue, kDpDone);
    kestrel::osViSetMode(rdram, kKseg0 | kViMode);
    kestrel::osViBlack(0); // the game's scheduler blacked the screen out
    kestrel::osViSwapBuffer(kKseg0 | kColorImage);
    const uint32_t task[16] = {kestrel::kTaskTypeGraphics,
                               0,
                               0,
                               0,
                               kKseg0 | kText,
                               kTextBytes,
                               kKseg0 | kData,
                               kDataBytes,
                               0,
                               0,
                               0,
                               0,
                               kKseg0 | kList,
                               0,
                               0,
                               0};
    for (uint32_t i = 0; i < 16; i++) {
        xlate::wr_u32(rdram, kKseg0 | (kTask + 4 * i), task[i]);
    }
    kestrel::submit_rsp_task(rdram, kKseg0 | kTask);
    do {
        kestrel::osRecvMesg(rdram, kKseg0 | kDpQueue, kKseg0 | kReceived, kestrel::kMesgBlock);
    } while (xlate::rd_u32(rdram, kKseg0 | kReceived) != kDpDone);
    std::printf("[texture frame] the task ran\n");
    std::fflush(stdout);
    for (;;) {
        kestrel::wait_for_resumed(rdram, kestrel::this_thread_context());
    }
}

void set_boot_argument(uint8_t*, xlate_context* ctx) {
    xlate::overlays::add_loaded_function(brx::engine::kMainThreadEntry, stand_in_main_thread_body);
    ctx->r4 = 0;
}

void update(kestrel::gfx_callbacks::gfx_data_t gfx) {
    static bool started = false;
    brx::update_gfx(gfx);
    if (!started) {
        started = true;
        xlate::start_game(kGameId, "");
    }
}

int run() {
    const std::filesystem::path dir = xlate::test::fresh_dir("texture_frame");
    xlate::register_config_path(dir);
    know_the_microcode();

    xlate::test::RomBuilder rom(0x200000);
    rom.internal_name("TEXTURE TEST").pattern(31);
    brx::test::start_main_thread_at_once(rom);
    if (!brx::test::register_and_select(rom, {kGameId, "TEXTURE TEST", "Texture Test", set_boot_argument}, dir)) {
        std::fprintf(stderr, "test ROM was refused\n");
        return 90;
    }
    brx::code::register_code_tables();

    brx::CallbackRecords r = brx::make_callback_records();
    r.gfx.update_gfx = update;
    r.renderer.create_render_context = texture_frame_renderer;
    xlate::start(xlate::Version(0, 1, 2), kestrel::kNoWindow, r.rsp, r.renderer, r.audio, r.input, r.gfx, r.events,
                 r.errors, r.threads);
    std::filesystem::remove_all(dir);
    return 0;
}

} // namespace

} // namespace brx::test

int main() {
    std::_Exit(brx::test::run());
}
