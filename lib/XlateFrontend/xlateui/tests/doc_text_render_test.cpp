// A column of focusable rows, one per label style, one with an accent run
// inside a sentence and one of prompt glyphs, painted by the CPU
// rasteriser to goldens while Tab moves the focus colour down the rows.
#include <gtest/gtest.h>

#include "doc_text_support.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc::test {
namespace {

// Lays out a column of rows from a style sheet and markup, renders it on the CPU, and compares
// three frames with goldens: before any Tab, on the first row and on the last. The sheet makes
// each row a Tab stop and gives the focused row a yellow border and text. The sheet is attached
// and the document shown before the first frame, and each later frame depends on the Tab presses
// before it.
constexpr const char* kSheet = R"(
body { width: 100%; height: 100%; font-family: "Inter Variable"; color: #e8e8ee; background-color: #020712; }
#column { display: flex; flex-direction: column; align-items: flex-start; padding: 10px; row-gap: 6px; }
.row { padding: 4px 10px; border: 2px #303848; background-color: #0c1424; tab-index: auto; focus: auto; }
.row:focus { border-color: #ffd000; color: #ffd000; }
.small { font-size: 18dp; line-height: 18dp; letter-spacing: 2.52dp; font-weight: 400; }
.normal { font-size: 20dp; line-height: 20dp; letter-spacing: 0dp; font-weight: 400; }
.large { font-size: 28dp; line-height: 28dp; letter-spacing: 3.08dp; font-weight: 700; }
.header { font-size: 36dp; line-height: 36dp; letter-spacing: 2.52dp; font-weight: 700; }
xlate-color[primary] { color: #1d5de2; }
xlate-color[warning] { color: #e9a23b; }
.prompt { font-family: promptfont; font-size: 32dp; line-height: 32dp; font-weight: 400; }
)";

// Prompt glyphs: key A, pad A, F1, Return, Up, left stick right, left trigger.
constexpr const char* kPromptGlyphs =
    "\xEF\xBC\xA1 \xE2\x86\xA7 \xE2\x91\xA0 \xE2\x90\xAE \xE2\x8F\xB6 \xE2\x87\x80 \xE2\x86\x96";

using DocTextRender = FontsLoaded;

TEST_F(DocTextRender, LabelRowsAccentsAndPromptGlyphsFollowTheFocus) {
    REQUIRE_IMAGE_COMPARE();
    Context context("text", {420, 330});
    CpuRenderInterface raster(420, 330);
    context.SetRenderInterface(&raster);
    ElementDocument* document = context.CreateDocument();
    auto sheet = std::make_shared<StyleSheetContainer>();
    // Loading returns the problems it found, so an empty result means the whole sheet was
    // accepted.
    ASSERT_TRUE(sheet->LoadStyleSheet(kSheet, "text.rcss").empty());
    document->SetStyleSheetContainer(sheet);
    document->SetInnerRML(R"(<div id="column">)"
                          R"(<div id="small" class="row small">Small label: Controls</div>)"
                          R"(<div id="normal" class="row normal">Normal label: Graphics &amp; Sound</div>)"
                          R"(<div id="large" class="row large">Large label</div>)"
                          R"(<div id="header" class="row header">Header</div>)"
                          R"(<div id="accent" class="row normal">Use the <xlate-color primary>Original</xlate-color>)"
                          R"( look, <xlate-color warning>not this one</xlate-color>.</div>)"
                          R"(<div id="prompt" class="row prompt">)" +
                          std::string(kPromptGlyphs) + "</div></div>");
    // Focus starts on the document and not on a row, so the first golden has no highlighted row
    // and the first Tab lands on "small".
    document->Show(ModalFlag::None, FocusFlag::Document);

    // Update runs before Render so that the new focus reaches styles and layout, and the clear
    // removes the previous frame's pixels. A golden mismatch does not stop the test, so later
    // frames are still compared.
    const auto draw = [&](const char* golden) {
        context.Update();
        raster.Clear({0, 0, 0, 255});
        context.Render();
        CheckGolden(raster, golden);
    };
    draw("text_rows_start");
    ASSERT_TRUE(context.ProcessKeyDown(input::KI_TAB, 0));
    EXPECT_EQ(context.GetFocusElement(), document->GetElementById("small"));
    draw("text_rows_tab_first");
    // Five more presses walk from "small" through normal, large, header and accent to prompt.
    for (int i = 0; i < 5; i++) {
        ASSERT_TRUE(context.ProcessKeyDown(input::KI_TAB, 0));
    }
    EXPECT_EQ(context.GetFocusElement(), document->GetElementById("prompt"));
    draw("text_rows_tab_prompt");
    // The focus colour reaches the text: a row's glyph pixels turn yellow.
    const Element* prompt = document->GetElementById("prompt");
    bool yellow = false;
    // The scan starts at the content box because the focused border is the same #ffd000, and
    // including it would let the check pass without any yellow text.
    const Vector2f at = prompt->GetAbsoluteOffset(BoxArea::Content);
    for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + prompt->GetBox().content.y); y++) {
        for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + prompt->GetBox().content.x); x++) {
            // Matches only the exact colour 255, 208, 0, which is #ffd000. Soft glyph edges blend
            // with the row's background and do not count, so at least one fully covered pixel is
            // needed.
            yellow = yellow || raster.GetPixel(x, y) == Colourb{255, 208, 0, 255};
        }
    }
    EXPECT_TRUE(yellow);
}

} // namespace
} // namespace xlateui::doc::test
