// Choosing the game's ROM image: the open-file dialog, the runtime's check,
// and one error box for each rejection.
#include <utility>

#include "xlate/rom_check.h"
#include "xlateui/launcher.h"
#include "xlateui/program_config.h"

namespace xlateui {

namespace {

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

void GameOptionsMenu::select_rom(std::function<void(bool)> completion) {
    open_file_dialog([this, completion = std::move(completion)](bool chosen, const std::filesystem::path& path) {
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
    });
}

} // namespace xlateui
