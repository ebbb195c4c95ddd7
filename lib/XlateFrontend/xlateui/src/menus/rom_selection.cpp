// Choosing the game's ROM image: the open-file dialog, the runtime's check,
// and one error box for each rejection.
#include <atomic>
#include <utility>

#include "platform/platform.h"
#include "xlate/rom_check.h"
#include "xlateui/launcher.h"
#include "xlateui/program_config.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

// Raised by the press, lowered by the answer on the UI thread.
std::atomic<bool> g_selecting{false};

// Set by tests before the UI runs; read on the UI thread.
RomCheck& rom_check_slot() {
    static RomCheck check;
    return check;
}

int check_rom(const std::filesystem::path& path, const std::string& game_id) {
    if (const RomCheck& check = rom_check_slot()) {
        return check(path, game_id);
    }
    return static_cast<int>(xlate::select_rom(path, game_id));
}

} // namespace

void set_rom_check(RomCheck check) {
    rom_check_slot() = std::move(check);
}

const char* rom_selection_message(int code) {
    if (code < static_cast<int>(xlate::RomResult::ReadFailed) || code > static_cast<int>(xlate::kLastRomResult)) {
        return nullptr;
    }
    return xlate::rom_result_text(static_cast<xlate::RomResult>(code));
}

bool GameOptionsMenu::is_selecting_rom() {
    return g_selecting.load();
}

void GameOptionsMenu::select_rom(std::function<void(bool)> completion) {
    if (g_selecting.exchange(true)) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    platform::start_thread([this, alive, completion = std::move(completion)]() mutable {
        open_file_dialog([&](bool chosen, const std::filesystem::path& path) {
            post_to_ui_thread([this, alive, chosen, path, completion = std::move(completion)] {
                g_selecting.store(false);
                if (!alive.expired()) {
                    finish_rom_selection(chosen, path, completion);
                }
            });
        });
    }).detach();
}

void GameOptionsMenu::finish_rom_selection(bool chosen, const std::filesystem::path& path,
                                           const std::function<void(bool)>& completion) {
    if (chosen) {
        const int code = check_rom(path, game_id_);
        if (code == static_cast<int>(xlate::RomResult::Accepted)) {
            completion(true);
            return;
        }
        if (const char* message = rom_selection_message(code)) {
            show_error(message);
        }
    }
    completion(false);
}

} // namespace xlateui
