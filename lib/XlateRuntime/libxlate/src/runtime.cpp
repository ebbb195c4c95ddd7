#include "xlate/runtime.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "kestrel/kestrel.h"
#include "kestrel/threads.h"
#include "platform/platform.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"
#include "xlate/overlays.h"
#include "xlate/pi_dma.h"
#include "xlate/rdram.h"
#include "xlate/rom_check.h"
#include "xlate/rom_image.h"
#include "xlate/routine_trace.h"
#include "xlate/save_data.h"

namespace xlate {

namespace {

// How long the shut-down waits for the game threads to end at their next
// wait; the one holding the CPU gets there when its code next blocks.
constexpr auto kGameThreadStopLimit = std::chrono::milliseconds(1000);

// Raised by the first quit; never lowered.
std::atomic<bool> g_quit_requested{false};
std::atomic<bool> g_game_threads_left_running{false};

// Lock order: current-game mutex, then the mod-context mutex. quit and
// start_game change the status and the thread hook under the current-game
// mutex.
std::mutex g_current_game_mutex;
std::optional<std::string> g_current_game_id;
std::string g_current_game_mode_id;

std::mutex g_config_path_mutex;
std::filesystem::path g_config_path;

std::atomic<int32_t> g_save_type{0};

struct StartThreadArgs {
    uint8_t* rdram;
    kestrel::WindowHandle window;
};

// A failed start waits for the next request, unless a quit came in while it
// ran: that quit found the status running and left it, so the quit is made
// here. Under the current-game mutex, like quit, so one always sees the other.
void return_to_idle() {
    std::lock_guard lock(g_current_game_mutex);
    set_game_status(g_quit_requested.load() ? GameStatus::Quit : GameStatus::Idle);
}

void create_mod_directories(mods::ModSystem* mod_system) {
    if (mod_system != nullptr) {
        mod_system->reset_translator();
    }
    const std::filesystem::path config = get_config_path();
    for (const char* folder : {"mods", "mod_config"}) {
        std::error_code ec;
        std::filesystem::create_directories(config / folder, ec);
        if (ec) {
            // Once: the second folder fails for the same reason.
            std::fprintf(stderr,
                         "[brx] The app folder \"%s\" cannot be written (%s); no mods are installed or "
                         "configured from it\n",
                         config.string().c_str(), ec.message().c_str());
            break;
        }
    }
    if (mod_system != nullptr) {
        std::lock_guard lock(mods::mod_context_mutex());
        mod_system->set_mods_config_path(config / "mods.json");
        mod_system->set_mod_config_directory(config / "mod_config");
    }
}

void write_boot_values(uint8_t* rdram) {
    wr_u32(rdram, kBootTvType, 1);                     // NTSC
    wr_u64(rdram, kBootRomBase, 0xB000000000000000ull); // cartridge base, then a zero word
    wr_u32(rdram, kBootMemSize, kConsoleRdramSize);
}

// Loads the enabled mods; false (with the message shown) when any failed.
bool load_mods(uint8_t* rdram, const GameEntry& game, const std::string& game_mode_id, uint32_t& heap_start) {
    heap_start = kModCodeAddress;
    mods::ModSystem* mod_system = mods::get_mod_system();
    if (game.mod_game_id.empty() || mod_system == nullptr) {
        return true;
    }
    uint32_t bytes_used = 0;
    std::vector<mods::ModLoadFailure> errors;
    {
        std::lock_guard lock(mods::mod_context_mutex());
        errors = mod_system->load_mods(game, game_mode_id, rdram, kModCodeAddress, bytes_used);
    }
    if (errors.empty()) {
        heap_start = kModCodeAddress + bytes_used;
        return true;
    }
    std::string text = "Error loading mods:\n\n";
    for (const auto& e : errors) {
        std::optional<std::string> name;
        {
            std::lock_guard lock(mods::mod_context_mutex());
            name = mod_system->get_mod_display_name(e.mod_id);
        }
        text += name.value_or(e.mod_id);
        text += ": ";
        text += e.error;
        if (!e.detail.empty()) {
            text += " (" + e.detail + ")";
        }
        text += "\n";
    }
    kestrel::show_error_message(text);
    return false;
}

void game_start_thread(StartThreadArgs args) {
    kestrel::set_native_thread_name("Game Start Thread");
    kestrel::preinit(args.rdram, args.window);
    xlate_context ctx{};
    while (!wait_for_game_started(args.rdram, &ctx)) {
    }
}

} // namespace

void register_config_path(const std::filesystem::path& path) {
    std::lock_guard lock(g_config_path_mutex);
    g_config_path = path;
}

std::filesystem::path get_config_path() {
    std::lock_guard lock(g_config_path_mutex);
    return g_config_path;
}

std::filesystem::path get_mods_directory() {
    return get_config_path() / "mods";
}

void scan_mods() {
    mods::ModSystem* mod_system = mods::get_mod_system();
    if (mod_system == nullptr) {
        return;
    }
    std::vector<mods::ModOpenFailure> errors;
    {
        std::lock_guard lock(mods::mod_context_mutex());
        errors = mod_system->scan_mod_folder(get_mods_directory());
    }
    for (const auto& e : errors) {
        std::printf("Error opening mod %s: %s (%s)\n", e.file.string().c_str(), e.error.c_str(), e.detail.c_str());
    }
    std::lock_guard lock(mods::mod_context_mutex());
    mod_system->load_mods_config();
}

void start_game(const std::string& game_id, const std::string& game_mode_id) {
    std::lock_guard lock(g_current_game_mutex);
    // The program is on its way out: a late request (the autoboot thread, a
    // click after the window closed) starts nothing.
    if (g_quit_requested.load()) {
        return;
    }
    g_current_game_mode_id = game_mode_id;
    g_current_game_id = game_id;
    // Without a registered game the threads still run, without a hook.
    const GameEntry* game = find_game(game_id);
    set_thread_hook(game != nullptr ? game->thread_hook : nullptr);
    set_game_status(GameStatus::Running);
    if (mods::ModSystem* mod_system = mods::get_mod_system()) {
        std::lock_guard mod_lock(mods::mod_context_mutex());
        mod_system->set_latest_game_mode(game_mode_id);
    }
}

void quit() {
    {
        std::lock_guard lock(g_current_game_mutex);
        g_quit_requested.store(true);
        g_current_game_id.reset();
        // Threads started from now on belong to no game.
        set_thread_hook(nullptr);
        // A running game keeps its status; a start that fails after this
        // turns into the quit itself (return_to_idle).
        change_game_status(GameStatus::Idle, GameStatus::Quit);
    }
    // Last: once the main loop sees it, the process may start tearing down,
    // so a game thread that called quit touches nothing after this.
    set_exited();
}

std::string get_current_game_id() {
    std::lock_guard lock(g_current_game_mutex);
    return g_current_game_id.value_or(std::string{});
}

std::string get_current_game_mode_id() {
    std::lock_guard lock(g_current_game_mutex);
    return g_current_game_mode_id;
}

int32_t get_save_type() {
    return g_save_type.load();
}

bool sram_allowed() {
    const int32_t t = get_save_type();
    return t == 3 || t == 5;
}

bool wait_for_game_started(uint8_t* rdram, xlate_context* ctx) {
    if (wait_while_idle() != GameStatus::Running) {
        return true;
    }

    const std::string game_id = get_current_game_id();
    const GameEntry* game = find_game(game_id);
    // A game without its ROM would run its code over an empty image: refuse
    // and go back to waiting, like a failed mod load.
    if (game == nullptr || !load_stored_rom(game_id)) {
        kestrel::show_error_message("Error opening stored ROM! Please restart this program.");
        return_to_idle();
        return false;
    }

    const uint32_t entry_address = static_cast<uint32_t>(game->entry_address);
    overlays::init_overlays();
    overlays::load_overlays(game->entry_segment_rom, entry_address, game->entry_segment_size);
    rom_read(rdram, entry_address, kRomBusBase + game->entry_segment_rom, game->entry_segment_size);
    overlays::load_patch_image(rdram, kPatchImageAddress);

    reset_context(ctx);
    write_boot_values(rdram);
    if (game->start_hook != nullptr) {
        game->start_hook(rdram, ctx);
    }

    uint32_t heap_start = kModCodeAddress;
    if (!load_mods(rdram, *game, get_current_game_mode_id(), heap_start)) {
        return_to_idle();
        return false;
    }
    if (mods::ModSystem* mod_system = mods::get_mod_system()) {
        mod_system->init_mod_heap(rdram, heap_start);
    }

    g_save_type.store(game->save_type);
    init_saving(rdram);
    try {
        game->entry_function(rdram, ctx);
    } catch (const kestrel::thread_terminated&) {
    }
    return true;
}

bool game_threads_left_running() {
    return g_game_threads_left_running.load();
}

void start(const Version& project_version, kestrel::WindowHandle window, const rsp::callbacks& rsp,
           const kestrel::renderer::callbacks& renderer, const kestrel::audio_callbacks& audio,
           const kestrel::input_callbacks& input, const kestrel::gfx_callbacks& gfx,
           const kestrel::events_callbacks& events, const kestrel::error_handling_callbacks& errors,
           const kestrel::threads_callbacks& threads) {
    get_project_version() = project_version;
    install_routine_trace(std::getenv("BRX_TRACE_ROUTINES"));

    for_each_game([](const GameEntry& game) {
        if (check_stored_rom(game)) {
            mark_rom_valid(game.game_id);
        }
    });

    rsp::set_callbacks(rsp);
    kestrel::set_runtime_callbacks(kestrel::rsp_callbacks{rsp::constants_init, rsp::run_task}, renderer, audio, input, gfx, events, errors, threads);
    kestrel::set_save_callbacks(kestrel::save_callbacks{save_read, save_write});

    kestrel::gfx_callbacks::gfx_data_t gfx_data = gfx.create_gfx != nullptr ? gfx.create_gfx() : nullptr;
    if (window.window == kestrel::kNoWindow.window && window.thread_id == kestrel::kNoWindow.thread_id &&
        gfx.create_window != nullptr) {
        window = gfx.create_window(gfx_data);
    }

    mods::ModSystem* mod_system = mods::get_mod_system();
    create_mod_directories(mod_system);
    scan_mods();

    // On the heap: a shut-down that cannot stop every game thread leaves it
    // mapped for the rest of the process.
    auto rdram = std::make_unique<RdramReservation>();
    if (!rdram->reserve()) {
        kestrel::show_error_message("Failed to allocate memory!");
        kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/runtime.cpp", __LINE__, "start", 1);
    }

    if (mod_system != nullptr) {
        mod_system->register_exports();
    }

    std::thread start_thread =
        platform::start_thread([args = StartThreadArgs{rdram->base(), window}] { game_start_thread(args); });

    while (!is_exited()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (gfx.update_gfx != nullptr) {
            gfx.update_gfx(gfx_data);
        }
    }

    main_loop_finished().signal();

    start_thread.join();
    kestrel::join_event_threads();
    kestrel::join_thread_cleaner_thread();
    // The game threads outlive the event threads: one woken by a last VI
    // message may still be handing the CPU over, which reads RDRAM.
    const bool game_threads_ended = kestrel::stop_game_threads(kGameThreadStopLimit);
    join_saving_thread();
    write_final_routine_trace_summary();

    if (!game_threads_ended) {
        std::fprintf(stderr, "Game threads still running at exit; RDRAM stays mapped\n");
        g_game_threads_left_running.store(true);
        // Leaked on purpose: the mapping lasts as long as the process.
        static_cast<void>(rdram.release());
        return;
    }
    if (!rdram->release()) {
        std::printf("Failed to free rdram");
    }
}

} // namespace xlate
