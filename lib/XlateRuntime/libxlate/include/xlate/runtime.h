// The runtime's body: start, the 1 ms main loop, the game start and shut-down.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "kestrel/callbacks.h"
#include "xlate/boot_values.h"
#include "xlate/rsp_dispatch.h"
#include "xlate/run_state.h"
#include "xlate/version.h"

namespace xlate {

// Returns when the program is to end.
void start(const Version& project_version, kestrel::WindowHandle window, const rsp::callbacks& rsp,
           const kestrel::renderer::callbacks& renderer, const kestrel::audio_callbacks& audio,
           const kestrel::input_callbacks& input, const kestrel::gfx_callbacks& gfx,
           const kestrel::events_callbacks& events, const kestrel::error_handling_callbacks& errors,
           const kestrel::threads_callbacks& threads);
// True once start returned with game threads it could not stop (one hung in
// a mod's hook, say): they may still run translated or mod code, so nothing
// they use may be released before the process ends.
bool game_threads_left_running();

void register_config_path(const std::filesystem::path& path);
std::filesystem::path get_config_path();
std::filesystem::path get_mods_directory();
// Opens every mod in the mods folder anew, then applies "mods.json" (the
// enabled set and order); start-up runs it, and so does every install.
// Nothing without a mod system.
void scan_mods();

// The status, the exited flag and the thread hook of xlate/run_state.h change
// only here.
void start_game(const std::string& game_id, const std::string& game_mode_id = {});
void quit();
std::string get_current_game_id();
std::string get_current_game_mode_id();
int32_t get_save_type();
bool sram_allowed();

// One pass of the "Game Start Thread": true when it is to end.
bool wait_for_game_started(uint8_t* rdram, xlate_context* ctx);

inline constexpr uint32_t kModCodeAddress = 0x81000000;

} // namespace xlate
