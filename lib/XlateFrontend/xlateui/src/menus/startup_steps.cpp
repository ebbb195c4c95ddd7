// The start-up steps after the style sheet, with the menus' own in their
// places: the launcher and the player-assignment dialog around the prompt,
// the settings modal's step filled by its finalize.
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "xlateui/assign_players_modal.h"
#include "xlateui/base_style.h"
#include "xlateui/launcher.h"
#include "xlateui/program_config.h"
#include "xlateui/prompt.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

// Guarded by the UI-state lock.
std::array<std::function<void()>, kStartupStepCount> g_startup_steps{init_launcher_menu, init_prompt_context,
                                                                     init_assign_players_modal, nullptr};

} // namespace

void set_startup_step(StartupStep step, std::function<void()> run) {
    const int index = static_cast<int>(step);
    if (index < 0 || index >= kStartupStepCount) {
        throw std::out_of_range("Unknown UI start-up step " + std::to_string(index));
    }
    UiStateLock lock(ui_state_mutex());
    g_startup_steps[static_cast<std::size_t>(index)] = std::move(run);
}

void load_styles_and_menus() {
    const std::filesystem::path sheet = get_asset_path("xlate.rcss");
    const doc::StyleSheetError error = load_style_sheet(sheet);
    if (error != doc::StyleSheetError::None) {
        std::fprintf(stderr, "[brx][ui] style sheet %s not loaded: %s\n", sheet.string().c_str(),
                     std::string(doc::GetStyleSheetErrorText(error)).c_str());
    }
    std::array<std::function<void()>, kStartupStepCount> steps;
    {
        UiStateLock lock(ui_state_mutex());
        steps = g_startup_steps;
    }
    for (const std::function<void()>& step : steps) {
        if (step) {
            step();
        }
    }
}

} // namespace xlateui
