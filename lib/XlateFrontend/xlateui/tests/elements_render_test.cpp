// One label per LabelStyle and one button per ButtonStyle with an icon,
// drawn by the CPU rasteriser at fixed clock times: Tab moves the pulsing
// focus border, Return presses the focused button.
#include <chrono>

#include "core_support.h"
#include "doc_support.h"
#include "testsupport/build_path.h"
#include "testsupport/manual_clock.h"
#include "xlateui/base_style.h"
#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/color_parser.h"
#include "xlateui/doc/font.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

// Draws a column of labels and a row of icon buttons into a CPU raster and compares three frames
// with stored images. Each frame runs updates, layout and rendering in that order, after the key
// press and clock time that decide the focus border and its colour. The render interface and fonts
// are shared by the library, so both are released at the end.
TEST_F(CoreTest, LabelsAndButtonsDrawAndFollowTheFocus) {
    REQUIRE_IMAGE_COMPARE();
    xlate::test::ManualClock clock;
    theme::install();
    register_color_hack_parser();
    doc::ReleaseFontFaces();
    register_primary_font("InterVariable.ttf", "Inter Variable");
    ASSERT_EQ(doc::LoadPrimaryFontFace(xlate::test::build_path("XLATEUI_FONT_DIR")), doc::FontError::None);
    doc::CpuRenderInterface raster(400, 300);
    library.SetRenderInterface(&raster);

    const ContextId context = shown_context();
    context.open();
    Element* root = context.get_root_element();
    root->set_font_family("Inter Variable");
    root->set_background_color(ThemeColor::Background1);
    root->set_color(ThemeColor::Text);
    root->set_padding(8, Unit::Dp);
    // Walks the styles by casting 0 to 3, so the order of LabelStyle decides the order in the
    // image.
    for (int s = 0; s < 4; s++) {
        context.create_element<xlateui::Label>(root, "Label", static_cast<LabelStyle>(s));
    }
    auto* row = context.create_element<Container>(root, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    row->set_gap(8, Unit::Dp);
    row->set_padding_top(8, Unit::Dp);
    int pressed = -1;
    const std::string icon = std::string(xlate::test::build_path("XLATEUI_DOC_DATA_DIR")) + "/icon_check.svg";
    for (int s = 0; s < 7; s++) {
        auto* b = context.create_element<Button>(row, "", static_cast<ButtonStyle>(s), 48);
        auto* svg = context.create_element<Svg>(b, icon);
        svg->set_width(20, Unit::Dp);
        svg->set_height(20, Unit::Dp);
        // Takes s by value, as each button must report its own number after the loop has moved on.
        b->add_pressed_callback([&pressed, s] { pressed = s; });
    }
    const auto draw = [&](const char* golden) {
        context.process_updates();
        layout();
        // The raster is reused, so it is cleared to opaque black to keep the previous frame out of
        // the comparison.
        raster.Clear({0, 0, 0, 255});
        library.Render();
        doc::test::CheckGolden(raster, golden);
    };
    draw("elements_unfocused");
    press(doc::input::KI_TAB);
    clock.set_since_start(375ms); // Secondary
    draw("elements_first_focused");
    press(doc::input::KI_TAB);
    clock.set_since_start(750ms); // SecondaryL
    draw("elements_second_focused");
    press(doc::input::KI_RETURN);
    // Two Tabs reached the second button, number 1.
    EXPECT_EQ(pressed, 1);
    context.close();
    // The raster is a local, so the library must let go of it before it is destroyed.
    library.SetRenderInterface(nullptr);
    doc::ReleaseFontFaces();
}

} // namespace
} // namespace xlateui::test
