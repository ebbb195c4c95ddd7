/*
 * Starts the game without the launcher, in two steps that main runs in order. The ROM path is
 * taken from the variable's value and checked on the calling thread, where a rejected ROM ends the
 * process. Later a separate thread waits out a fixed delay and asks the runtime to start the game.
 */
#include "autoboot.h"

#include <cstdio>
#include <thread>

#include "game_registration.h"
#include "kestrel/kestrel.h"
#include "xlate/runtime.h"

namespace brx {

std::optional<std::filesystem::path> autoboot_rom_path(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::string text(value);
    if (text.empty() || text == "1") {
        return std::filesystem::path("brx.z64");
    }
    return std::filesystem::path(text);
}

void autoboot_validation_failed(xlate::RomResult result, const std::filesystem::path& path) {
    std::fprintf(stderr, "BRX_AUTOBOOT ROM validation failed (err=%d) for %s.\n", static_cast<int>(result),
                 path.string().c_str());
    // The function is declared noreturn, so this call must not come back.
    kestrel::quick_exit(BRX_MAIN_SOURCE "/main", __LINE__, "exit_error", 1);
}

void validate_autoboot_rom(const std::filesystem::path& path) {
    const xlate::RomResult result = xlate::select_rom(path, kGameId);
    if (result != xlate::RomResult::Accepted) {
        autoboot_validation_failed(result, path);
    }
    std::fprintf(stderr, "[brx] autoboot: ROM \"%s\" stored\n", path.string().c_str());
}

void autoboot_thread(std::string game_id, std::chrono::high_resolution_clock::time_point records_filled) {
    using clock = std::chrono::high_resolution_clock;
    // Counted from the moment the records were filled, not from this thread's start, so a slow
    // thread start doesn't lengthen the delay.
    const clock::time_point deadline = records_filled + kAutobootDelay;
    // sleep_for may end early on some clocks; go on only past the deadline.
    while (clock::now() < deadline) {
        std::this_thread::sleep_for(deadline - clock::now());
    }
    // Microseconds allow three decimals without floating point: 250417 prints as 250.417 ms.
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - records_filled);
    std::fprintf(stderr, "[brx] autoboot: start_game %lld.%03lld ms after the callback records were filled\n",
                 static_cast<long long>(waited.count() / 1000), static_cast<long long>(waited.count() % 1000));
    xlate::start_game(game_id, {});
}

} // namespace brx
