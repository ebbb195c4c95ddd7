// The runtime's body: start, the 1 ms main loop, the game start and shut-down.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "kestrel/callbacks.h"
#include "xlate/game.h"
#include "xlate/rsp.h"

namespace xlate {

enum class GameStatus : int32_t { Idle = 0, Running = 1, Quit = 2 };

// Returns when the program is to end.
void start(const Version& project_version, kestrel::WindowHandle window, const rsp::callbacks& rsp,
           const kestrel::renderer::callbacks& renderer, const kestrel::audio_callbacks& audio,
           const kestrel::input_callbacks& input, const kestrel::gfx_callbacks& gfx,
           const kestrel::events_callbacks& events, const kestrel::error_handling_callbacks& errors,
           const kestrel::threads_callbacks& threads);

void register_config_path(const std::filesystem::path& path);
std::filesystem::path get_config_path();
std::filesystem::path get_mods_directory();

void start_game(const std::string& game_id, const std::string& game_mode_id = {});
void quit();
bool is_game_started();
bool is_exited();
GameStatus get_game_status();
std::string get_current_game_id();
std::string get_current_game_mode_id();
int32_t get_save_type();
bool sram_allowed();

// Body of every game thread.
void run_thread_function(uint8_t* rdram, uint32_t entry, uint64_t sp, uint64_t arg);
// One pass of the "Game Start Thread": true when it is to end.
bool wait_for_game_started(uint8_t* rdram, xlate_context* ctx);

// Boot values the game expects in low RDRAM.
inline constexpr uint32_t kBootTvType = 0x80000300;
inline constexpr uint32_t kBootRomBase = 0x80000308;
inline constexpr uint32_t kBootMemSize = 0x80000318;
inline constexpr uint32_t kModCodeAddress = 0x81000000;

// Signalled once by start when the main loop ends; the graphics thread waits
// on it before it shuts the renderer down.
class MainLoopFinished {
public:
    void signal();
    void wait();
    // Back to unsignalled; for tests that run start more than once.
    void reset();
};
MainLoopFinished& main_loop_finished();

} // namespace xlate
