/*
 * Runs a test's scene inside the program itself. run() sets the shared state, boots a made-up ROM
 * and starts the runtime with a few of the program's callbacks replaced; the ROM's main thread
 * then lands in the Program's body, which draws through the helpers here. g_program and g_known
 * are filled before the runtime starts, and g_glint once the renderer exists. A body has to call
 * show_colour_image before run_task and start_retraces before wait_for_retrace, because those
 * calls create the queues the others wait on.
 */
#include "synthetic_frame.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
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
#include "queues/present_queue.h"
#include "render_context.h"
#include "settings_pages.h"
#include "shell_callbacks.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rom_builder.h"
#include "texture_pack_content.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/runtime.h"

namespace brx::test::frame {

namespace {

// Offsets into RDRAM; the OS calls get them with kKseg0 set. A scene must keep clear of this
// block, as the task record, the queues and their rings stay in use while it draws.
constexpr uint32_t kTask = 0x520000;
constexpr uint32_t kViMode = 0x520100;
constexpr uint32_t kDpQueue = 0x520200;
constexpr uint32_t kDpRing = 0x520220;
constexpr uint32_t kReceived = 0x520240;
constexpr uint32_t kViQueue = 0x520260;
constexpr uint32_t kViRing = 0x520280;
constexpr uint32_t kViReceived = 0x5202A0;
constexpr uint32_t kRetrace = 0x97;
// Both task events arrive in one queue, so run_task can tell them apart by these values alone.
constexpr uint32_t kSpDone = 0x98;
constexpr uint32_t kDpDone = 0x99;

// Segments of a microcode nobody ships, in host memory as RDRAM holds them.
uint8_t text_byte(const Microcode& m, uint32_t i) {
    // The cast keeps the low eight bits: with seed 3, byte 40 is 280 + 1 + 3 = 284, stored as 28.
    // The hashing and the writing into RDRAM both use this function, so the two agree. Microcodes
    // need different seeds to get different hashes.
    return static_cast<uint8_t>(i * 7 + 1 + m.seed);
}
uint8_t data_byte(const Microcode& m, uint32_t i) {
    return static_cast<uint8_t>(i * 13 + 5 + m.seed);
}

// The rows that make the microcodes known, and their candidates.
struct Known {
    // One slot per microcode, in the order of the Program's list; the rows below are built from
    // spans over these slots.
    std::vector<const Glint::GBIDescriptor*> candidates;
    std::vector<Glint::UCodeHashRow> text, data;
};
Known g_known;
// Points at run's argument, which therefore has to outlive the whole run.
const Program* g_program = nullptr;
// Null until frame_renderer has made a valid context, so its readers test it first.
std::atomic<xlateui::renderer::GlintContext*> g_glint{nullptr};

void know_the_microcodes(std::span<const Microcode> microcodes) {
    // Sized once before the loop: growing the vector later could move the slots away from under
    // spans already handed out.
    g_known.candidates.assign(microcodes.size(), nullptr);
    for (std::size_t k = 0; k < microcodes.size(); k++) {
        const Microcode& m = microcodes[k];
        uint8_t text[kMicrocodeTextBytes], data[kMicrocodeDataBytes];
        for (uint32_t i = 0; i < kMicrocodeTextBytes; i++) {
            text[i] = text_byte(m, i);
        }
        for (uint32_t i = 0; i < kMicrocodeDataBytes; i++) {
            data[i] = data_byte(m, i);
        }
        for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
            // The build name has to equal a descriptor's name exactly; without a match the slot
            // stays null.
            if (std::strcmp(d.name, m.build) == 0) {
                g_known.candidates[k] = &d;
            }
        }
        const std::span<const Glint::GBIDescriptor* const> candidate(&g_known.candidates[k], 1);
        // The length hashed here is also the segment size run_task puts in the task record, so
        // change the two together.
        g_known.text.push_back({kMicrocodeTextBytes, XXH3_64bits(text, kMicrocodeTextBytes), candidate});
        g_known.data.push_back({kMicrocodeDataBytes, XXH3_64bits(data, kMicrocodeDataBytes), candidate});
    }
}

// The program's renderer, with the synthetic microcodes among the known ones.
std::unique_ptr<kestrel::renderer::RendererContext> frame_renderer(uint8_t* rdram, kestrel::WindowHandle window,
                                                                   bool developer_mode) {
    std::unique_ptr<kestrel::renderer::RendererContext> context =
        brx::create_render_context(rdram, window, developer_mode);
    auto* glint = dynamic_cast<xlateui::renderer::GlintContext*>(context.get());
    // The interpreter is reached only through a valid context. A Program without microcodes
    // installs no rows.
    if (glint != nullptr && glint->is_valid() && !g_known.text.empty()) {
        Glint::test::GBIManagerRows::install(glint->application->interpreter->gbiManager(), g_known.text, g_known.data);
    }
    // Published even when no rows were installed, since the frame count and the texture hashes are
    // wanted for any scene.
    if (glint != nullptr && glint->is_valid()) {
        g_glint.store(glint);
    }
    return context;
}

void stand_in_main_thread_body(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame frame(ctx, brx::kCallFrame);
    // A body may simply return: the wait after it keeps this thread from going back to the
    // translated caller.
    g_program->body(rdram, ctx);
    wait_forever(rdram);
}

void set_boot_argument(uint8_t*, xlate_context* ctx) {
    xlate::overlays::add_loaded_function(brx::engine::kMainThreadEntry, stand_in_main_thread_body);
    ctx->r4 = 0;
}

// The program's window, at the size the program asks for.
kestrel::WindowHandle sized_window(kestrel::gfx_callbacks::gfx_data_t gfx) {
    const kestrel::WindowHandle handle = brx::create_window(gfx);
    // The window has to exist before it can be resized, hence the creation first.
    SDL_SetWindowSize(brx::get_window(), g_program->window_width, g_program->window_height);
    return handle;
}

void update(kestrel::gfx_callbacks::gfx_data_t gfx) {
    static bool started = false;
    brx::update_gfx(gfx);
    // The game is started from the first update because run cannot do it: once xlate::start
    // returns there, only the clean-up is left.
    if (!started) {
        started = true;
        xlate::start_game(g_program->game_id, "");
    }
}

} // namespace

void write_microcodes(uint8_t* rdram) {
    for (const Microcode& m : g_program->microcodes) {
        for (uint32_t i = 0; i < kMicrocodeTextBytes; i++) {
            // Stored without any byte swapping, in the same order know_the_microcodes hashed them.
            // Call this before the first run_task.
            rdram[m.text + i] = text_byte(m, i);
        }
        for (uint32_t i = 0; i < kMicrocodeDataBytes; i++) {
            rdram[m.data + i] = data_byte(m, i);
        }
    }
}

void show_colour_image(uint8_t* rdram) {
    // A 320 x 240 16-bit VI mode, the one the OS layer shows before a game.
    std::memcpy(rdram + kViMode, kestrel::placeholder_vi_mode(), kestrel::kOSViModeSize);
    // Room for four messages, while run_task leaves at most one task's two outstanding.
    kestrel::osCreateMesgQueue(rdram, kKseg0 | kDpQueue, kKseg0 | kDpRing, 4);
    // Both task events come here: the game's scheduler, which would take
    // them, knows of no task.
    kestrel::osSetEventMesg(kestrel::kEventSp, kKseg0 | kDpQueue, kSpDone);
    kestrel::osSetEventMesg(kestrel::kEventDp, kKseg0 | kDpQueue, kDpDone);
    kestrel::osViSetMode(rdram, kKseg0 | kViMode);
    kestrel::osViBlack(0); // the game's scheduler blacked the screen out
    kestrel::osViSwapBuffer(kKseg0 | kColorImage);
}

void run_task(uint8_t* rdram, const Microcode& microcode, uint32_t list) {
    // The words follow the OSTask layout: the type, then the microcode's text and data with their
    // sizes in words 4 to 7, and the display list in word 12. The boot microcode, stack, output
    // and yield fields stay zero.
    const uint32_t task[16] = {kestrel::kTaskTypeGraphics,
                               0,
                               0,
                               0,
                               kKseg0 | microcode.text,
                               kMicrocodeTextBytes,
                               kKseg0 | microcode.data,
                               kMicrocodeDataBytes,
                               0,
                               0,
                               0,
                               0,
                               kKseg0 | list,
                               0,
                               0,
                               0};
    for (uint32_t i = 0; i < 16; i++) {
        // The same record serves every task; it can be overwritten because the previous call
        // waited for both messages.
        xlate::wr_u32(rdram, kKseg0 | (kTask + 4 * i), task[i]);
    }
    kestrel::submit_rsp_task(rdram, kKseg0 | kTask);
    // Both of the task's messages, so none is left for the next task to take
    // as its own; the RSP's alone comes before the list has run.
    bool rspDone = false, rdpDone = false;
    while (!rspDone || !rdpDone) {
        kestrel::osRecvMesg(rdram, kKseg0 | kDpQueue, kKseg0 | kReceived, kestrel::kMesgBlock);
        const uint32_t message = xlate::rd_u32(rdram, kKseg0 | kReceived);
        // The flags stick, so the messages may come in either order: 0x98 alone keeps the loop
        // going, and a later 0x99 ends it.
        rspDone = rspDone || message == kSpDone;
        rdpDone = rdpDone || message == kDpDone;
    }
}

void print_colour_image_hash(uint8_t* rdram, const char* label) {
    // The colour image in console byte order, as the game would read it.
    std::vector<uint8_t> image(kWidth * kHeight * 2);
    for (uint32_t i = 0; i < image.size(); i++) {
        // RDRAM keeps console byte a at a ^ 3, so a plain memcpy would hash each word's bytes
        // reversed. The image is 320 * 240 * 2 = 153600 bytes.
        image[i] = xlate::rd_u8(rdram, kKseg0 | (kColorImage + i));
    }
    std::printf("[%s] colour image XXH3-64 %016llx\n", label,
                static_cast<unsigned long long>(XXH3_64bits(image.data(), image.size())));
    // What a texture pack names the frame's textures by.
    if (xlateui::renderer::GlintContext* glint = g_glint.load(); glint != nullptr) {
        for (const uint64_t hash : glint->application->textureCache->cachedHashes()) {
            std::printf("[%s] cached texture %016llx\n", label, static_cast<unsigned long long>(hash));
        }
    }
    std::printf("[%s] the task ran\n", label);
    // Flushed here because the body's thread may wait for good afterwards, with the lines still
    // buffered.
    std::fflush(stdout);
}

void write_matrix(uint8_t* rdram, uint32_t address, float diagonal, float x) {
    for (uint32_t i = 0; i < 16; i++) {
        // Places 0, 5, 10 and 15 are the diagonal, and place 12 starts the last row, where the
        // translation lies.
        float value = i % 5 == 0 ? (i == 15 ? 1.0f : diagonal) : 0.0f;
        value = i == 12 ? x : value;
        // Rounded to a signed number first, so negative values keep their two's complement bits:
        // -0.5 becomes 0xFFFF8000, written as 0xFFFF and 0x8000. Values must lie within the signed
        // 16.16 range.
        const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536.0f)));
        xlate::wr_u16(rdram, kKseg0 | (address + 2 * i), static_cast<uint16_t>(fixed >> 16));
        // The fractions start 32 bytes in: place 12 has its integer half at byte 24 and its
        // fraction at byte 56, and the matrix takes 64 bytes.
        xlate::wr_u16(rdram, kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(fixed & 0xFFFF));
    }
}

void start_retraces(uint8_t* rdram, uint32_t retrace_count) {
    // One message deep: retraces that pass while a frame is drawn are not
    // kept to rush the frames after it.
    kestrel::osCreateMesgQueue(rdram, kKseg0 | kViQueue, kKseg0 | kViRing, 1);
    kestrel::osViSetEvent(kKseg0 | kViQueue, kRetrace, retrace_count);
}

void wait_for_retrace(uint8_t* rdram) {
    // Returns at once if a retrace passed since the last wait. The message's value is not looked
    // at, as only retraces come to this queue.
    kestrel::osRecvMesg(rdram, kKseg0 | kViQueue, kKseg0 | kViReceived, kestrel::kMesgBlock);
}

uint64_t presented_frames() {
    xlateui::renderer::GlintContext* glint = g_glint.load();
    // Zero also stands for no renderer yet, so compare two readings to see progress.
    return glint == nullptr ? 0 : glint->application->presentQueue->totals().presents;
}

void wait_forever(uint8_t* rdram) {
    for (;;) {
        // Looped because the wait returns whenever the thread is resumed.
        kestrel::wait_for_resumed(rdram, kestrel::this_thread_context());
    }
}

// BRX_TEST_MODS names a folder holding a "mods" folder and "mods.json":
// copied into the program's own folder, the mods are scanned and loaded as the
// program does, texture packs included.
bool install_test_mods(const std::filesystem::path& dir) {
    const char* mods = std::getenv("BRX_TEST_MODS");
    if (mods == nullptr) {
        return false;
    }
    // Throws if a file already exists in the target, so the mods folder cannot bring its own
    // graphics.json when the Program supplies one.
    std::filesystem::copy(mods, dir, std::filesystem::copy_options::recursive);
    xlate::mods::set_mod_system(&xlate::mods::program_mod_system());
    brx::register_texture_pack_content();
    return true;
}

int run(const Program& program) {
    g_program = &program;
    const std::filesystem::path dir = xlate::test::fresh_dir(program.scratch);
    xlate::register_config_path(dir);
    if (program.graphics_settings != nullptr) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the settings pages are registered.
        std::ofstream(dir / "graphics.json") << program.graphics_settings;
    }
    // The settings reach the renderer as the program's own start hands them over.
    brx::register_settings_pages();
    // Has to come before xlate::start, as frame_renderer reads the rows when the renderer is
    // created.
    know_the_microcodes(program.microcodes);
    const bool mods = install_test_mods(dir);

    xlate::test::RomBuilder rom(0x200000);
    rom.internal_name(program.internal_name).pattern(31);
    brx::test::start_main_thread_at_once(rom);
    if (!brx::test::register_and_select(rom,
                                        {program.game_id, program.internal_name, program.display_name,
                                         set_boot_argument, mods ? xlate::mods::kModGameId : ""},
                                        dir)) {
        std::fprintf(stderr, "test ROM was refused\n");
        // Tells a refused ROM apart from the 0 of a finished run.
        return 90;
    }
    brx::code::register_code_tables();

    brx::CallbackRecords r = brx::make_callback_records();
    r.gfx.update_gfx = update;
    // Both sizes must be positive; setting just one keeps the program's own window.
    if (program.window_width > 0 && program.window_height > 0) {
        r.gfx.create_window = sized_window;
    }
    r.renderer.create_render_context = frame_renderer;
    xlate::start(xlate::Version(0, 1, 2), kestrel::kNoWindow, r.rsp, r.renderer, r.audio, r.input, r.gfx, r.events,
                 r.errors, r.threads);
    if (mods) {
        // The mod system is taken away under the mod context's lock, so holders of that lock never
        // see it change midway.
        const std::lock_guard lock(xlate::mods::mod_context_mutex());
        xlate::mods::set_mod_system(nullptr);
    }
    // Only now, since the folder is the registered configuration path for as long as the program
    // runs.
    std::filesystem::remove_all(dir);
    return 0;
}

} // namespace brx::test::frame
