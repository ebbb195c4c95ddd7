// Unattended start: BRX_AUTOBOOT names a ROM, which is checked before the
// runtime starts; a short-lived thread then starts the game without the launcher.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "xlate/rom_check.h"

namespace brx {

// The ROM the variable's value names: "brx.z64" in the current folder when
// it is empty or "1", else the value's bytes as a path. Nothing when unset.
std::optional<std::filesystem::path> autoboot_rom_path(const char* value);

// "BRX_AUTOBOOT ROM validation failed (err=<code>) for <path>." and the fatal exit.
[[noreturn]] void autoboot_validation_failed(xlate::RomResult result, const std::filesystem::path& path);

// Checks and stores the ROM for the game; returns only when it was accepted.
void validate_autoboot_rom(const std::filesystem::path& path);

inline constexpr std::chrono::milliseconds kAutobootDelay{250};

// Sleeps until 250 ms after `records_filled` on the high-resolution clock,
// then asks the runtime to start the game.
void autoboot_thread(std::string game_id, std::chrono::high_resolution_clock::time_point records_filled);

} // namespace brx
