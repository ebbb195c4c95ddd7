/*
 * Sets the program name and theme, then loads the UI font, and marks the benchmark as skipped if
 * that fails.
 */
#include "ui_bench_start.h"
#include "testsupport/build_path.h"

#include "xlateui/doc/font.h"
#include "xlateui/program_config.h"
#include "xlateui/theme.h"

bool start_ui_with_font(benchmark::State& state, const char* program_name) {
    xlateui::program_config::set_program_name(program_name);
    xlateui::theme::install();
    xlateui::doc::ReleaseFontFaces();
    // Registered before the load, which is given only a folder and no file name.
    xlateui::register_primary_font("InterVariable.ttf", "Inter Variable");
    if (xlateui::doc::LoadPrimaryFontFace(xlate::test::build_path("XLATEUI_FONT_DIR")) !=
        xlateui::doc::FontError::None) {
        state.SkipWithError("the UI font is missing");
        return false;
    }
    return true;
}
