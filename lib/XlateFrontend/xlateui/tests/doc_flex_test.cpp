// Flex geometry of small documents built from markup and a style sheet,
// worked out by hand in the comments. Boxes of explicit sizes stand in for
// text, so the numbers do not hang on the fonts (text items:
// doc_inline_test.cpp).
#include <gtest/gtest.h>

#include "doc_support.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc::test {
namespace {

struct Geometry {
    const char* id;
    float left, top, width, height; // border box, context pixels
};

struct FlexCase {
    const char* name;
    Vector2i size;
    float dp_ratio;
    const char* sheet;
    const char* markup;
    std::vector<Geometry> expected;
};

// The prompt of the toolkit: an absolute centring flex, the box with
// flex-basis 100 %, max-width 700 dp and auto margins, two labels with
// fixed heights and a button row of two 72-dp buttons.
constexpr const char* kPromptSheet = R"(
* { box-sizing: border-box; }
#root { display: flex; flex-direction: column; }
#overlay { position: absolute; top: 0dp; right: 0dp; bottom: 0dp; left: 0dp; }
#centre { display: flex; position: absolute; top: 0dp; right: 0dp; bottom: 0dp; left: 0dp;
          align-items: center; justify-content: center; }
#box { display: flex; position: relative; flex-grow: 1; flex-shrink: 1; flex-basis: 100%;
       flex-direction: column; width: 100%; max-width: 700dp; height: auto; margin: auto;
       border-width: 1.1dp; border-radius: 16dp; }
#header { margin: 24dp; height: 36dp; }
#text { margin: 24dp; margin-top: 0dp; height: 20dp; }
#row { display: flex; flex-direction: row; justify-content: space-between; align-items: center;
       padding: 24dp; border-top-width: 1.1dp; }
.button { display: flex; height: 69.8dp; min-height: 69.8dp; max-height: 69.8dp; padding-left: 21.8dp;
          padding-right: 21.8dp; border-width: 1.1dp; min-width: 185dp; }
)";

constexpr const char* kPromptMarkup = R"(<div id="root"><div id="overlay"></div><div id="centre"><div id="box">
<div id="header"></div><div id="text"></div><div id="row"><div id="confirm" class="button"></div>
<div id="cancel" class="button"></div></div></div></div></div>)";

TEST(DocFlex, GeometryOfFlexDocuments) {
    const FlexCase cases[] = {
        // dp = 8/9 px. Box: basis 1280 but max 700 dp = 622.22 (frozen at
        // its hypothetical size while growing), auto margins (1280 - 622.22)
        // / 2 = 328.89. Its content height: header 21.33 + 32 + 21.33, text
        // 17.78 + 21.33, row 62.04 + 2 * 21.33 + 0.98 = 105.69: 219.47, with
        // borders 221.42, centred by its auto margins: (960 - 221.42) / 2.
        // Header and text stretch to 622.22 - 2 * 0.98 - 2 * 21.33 = 577.6.
        // Buttons: min-width 185 dp = 164.44; space-between puts the second
        // at the row's content end, 351.2 + 577.6 - 164.44.
        {"prompt box at 1280 x 960",
         {1280, 960},
         960.0f / 1080.0f,
         kPromptSheet,
         kPromptMarkup,
         {{"root", 0, 0, 1280, 0},
          {"overlay", 0, 0, 1280, 960},
          {"centre", 0, 0, 1280, 960},
          {"box", 328.8889f, 369.2889f, 622.2222f, 221.4222f},
          {"header", 351.2f, 391.6f, 577.6f, 32},
          {"text", 351.2f, 444.9333f, 577.6f, 17.7778f},
          {"row", 329.8667f, 484.0444f, 620.2667f, 105.6889f},
          {"confirm", 351.2f, 506.3556f, 164.4444f, 62.0444f},
          {"cancel", 764.3556f, 506.3556f, 164.4444f, 62.0444f}}},
        // Free space 200 - 120 - 2 * 10 = 60, 30 between each pair; items
        // without a height stretch to the container's 20.
        {"row with space-between and gap",
         {200, 100},
         1,
         "#c { display: flex; height: 20px; justify-content: space-between; gap: 0 10px; }"
         "#a { width: 30px; } #b { width: 40px; } #d { width: 50px; }",
         R"(<div id="c"><div id="a"></div><div id="b"></div><div id="d"></div></div>)",
         {{"a", 0, 0, 30, 20}, {"b", 70, 0, 40, 20}, {"d", 150, 0, 50, 20}}},
        // Grow: 120 free, 1:3 gives a +30 and b +90. Shrink: 100 too much,
        // -50 each would put y under its min 120, so y freezes at 120 and x
        // takes the rest: 200 - 120 = 80.
        {"grow, and shrink with a min clamp",
         {200, 100},
         1,
         "#g, #s { display: flex; height: 10px; }"
         "#a { flex: 1 1 20px; } #b { flex: 3 1 20px; } #d { width: 40px; }"
         "#x { flex: 0 1 150px; } #y { flex: 0 1 150px; min-width: 120px; }",
         R"(<div id="g"><div id="a"></div><div id="b"></div><div id="d"></div></div>
            <div id="s"><div id="x"></div><div id="y"></div></div>)",
         {{"a", 0, 0, 50, 10},
          {"b", 50, 0, 110, 10},
          {"d", 160, 0, 40, 10},
          {"x", 0, 10, 80, 10},
          {"y", 80, 10, 120, 10}}},
        // Centred across 200: (200 - 50) / 2 and (200 - 100) / 2; the
        // container's height is its items' 10 + 5 + 20.
        {"column with align-items center",
         {200, 100},
         1,
         "#c { display: flex; flex-direction: column; align-items: center; }"
         "#a { width: 50px; height: 10px; } #b { width: 100px; height: 20px; margin-top: 5px; }",
         R"(<div id="c"><div id="a"></div><div id="b"></div></div>)",
         {{"c", 0, 0, 200, 35}, {"a", 75, 0, 50, 10}, {"b", 50, 15, 100, 20}}},
        // A 72-dp button at ratio 1: height, min and max 69.8 stay although
        // the column it sits in is only 40 high; the label centres in the
        // content box: 1.1 + 21.8 across, 1.1 + (67.6 - 20) / 2 down.
        {"button box",
         {200, 100},
         1,
         "* { box-sizing: border-box; }"
         "#col { display: flex; flex-direction: column; align-items: flex-start; height: 40px; }"
         "#button { display: flex; position: relative; flex-direction: row; align-items: center;"
         "  justify-content: center; padding-left: 21.8dp; padding-right: 21.8dp; height: 69.8dp;"
         "  min-height: 69.8dp; max-height: 69.8dp; border-width: 1.1dp; }"
         "#label { width: 50px; height: 20px; }",
         R"(<div id="col"><div id="button"><div id="label"></div></div></div>)",
         {{"button", 0, 0, 95.8f, 69.8f}, {"label", 22.9f, 24.9f, 50, 20}}},
        // Justify with 120 free: centre 60; around 30 + 60 between;
        // evenly 40 each; flex-end 120.
        {"justify-content forms",
         {200, 100},
         1,
         ".r { display: flex; height: 10px; } .r > div { width: 40px; }"
         "#c { justify-content: center; } #s { justify-content: space-around; }"
         "#e { justify-content: space-evenly; } #f { justify-content: flex-end; }",
         R"(<div class="r" id="c"><div id="c1"></div><div id="c2"></div></div>
            <div class="r" id="s"><div id="s1"></div><div id="s2"></div></div>
            <div class="r" id="e"><div id="e1"></div><div id="e2"></div></div>
            <div class="r" id="f"><div id="f1"></div><div id="f2"></div></div>)",
         {{"c1", 60, 0, 40, 10},
          {"c2", 100, 0, 40, 10},
          {"s1", 30, 10, 40, 10},
          {"s2", 130, 10, 40, 10},
          {"e1", 40, 20, 40, 10},
          {"e2", 120, 20, 40, 10},
          {"f1", 120, 30, 40, 10},
          {"f2", 160, 30, 40, 10}}},
        // Reverse rows start at the end; a hidden item takes nothing; an
        // absolute child is placed against the relative container; the
        // baseline row aligns bottom edges (10 high against 20); an auto
        // left margin pushes its item to the end.
        {"reverse, hidden, absolute, baseline and auto margins",
         {200, 100},
         1,
         "#r { display: flex; flex-direction: row-reverse; position: relative; height: 10px; }"
         "#a { width: 30px; } #n { display: none; width: 99px; } #b { width: 40px; }"
         "#abs { position: absolute; left: 5px; top: 5px; width: 10px; height: 10px; }"
         "#l { display: flex; align-items: baseline; height: 50px; }"
         "#p { width: 10px; height: 10px; } #q { width: 10px; height: 20px; }"
         "#m { display: flex; height: 10px; } #z { width: 20px; margin-left: auto; }"
         "#cr { display: flex; flex-direction: column-reverse; height: 30px; } #w { height: 10px; }",
         R"(<div id="r"><div id="a"></div><div id="n"></div><div id="b"></div><div id="abs"></div></div>
            <div id="l"><div id="p"></div><div id="q"></div></div>
            <div id="m"><div id="z"></div></div>
            <div id="cr"><div id="w"></div></div>)",
         {{"a", 170, 0, 30, 10},
          {"b", 130, 0, 40, 10},
          {"n", 0, 0, 0, 0},
          {"abs", 5, 5, 10, 10},
          {"p", 0, 20, 10, 10},
          {"q", 10, 10, 10, 20},
          {"z", 180, 60, 20, 10},
          {"w", 0, 90, 200, 10}}},
        // Items without a min-width shrink no further than their content:
        // 200 in 100 takes 50 from each, but a1 holds a 70 box, so b1 gets
        // 30. Clipping (a2) or a min of 0 (a3) lets it go to 50; "auto"
        // (a4) is the default, here over a flex row of 30 + 40. An own
        // width caps the minimum: a5's 40 against its 70 content, b5 takes
        // 100 - 40 (unmended a5 would lose 40 * 40 / 140). So does a
        // max-width: a6 at 60, b6 at 40.
        {"row items keep their content's width",
         {200, 100},
         1,
         ".r { display: flex; width: 100px; height: 10px; } .r > div { flex: 0 1 100px; }"
         ".wide { width: 70px; height: 5px; }"
         "#a2 { overflow: hidden; } #a3 { min-width: 0px; } #a4 { min-width: auto; }"
         "#n4 { display: flex; } #n4 > div { height: 5px; } #x4 { width: 30px; } #y4 { width: 40px; }"
         "#a5 { flex: 0 1 auto; width: 40px; } #a6 { max-width: 60px; }",
         R"(<div class="r"><div id="a1"><div class="wide"></div></div><div id="b1"></div></div>
            <div class="r"><div id="a2"><div class="wide"></div></div><div id="b2"></div></div>
            <div class="r"><div id="a3"><div class="wide"></div></div><div id="b3"></div></div>
            <div class="r"><div id="a4"><div id="n4"><div id="x4"></div><div id="y4"></div></div></div>
              <div id="b4"></div></div>
            <div class="r"><div id="a5"><div class="wide"></div></div><div id="b5"></div></div>
            <div class="r"><div id="a6"><div class="wide"></div></div><div id="b6"></div></div>)",
         {{"a1", 0, 0, 70, 10},
          {"b1", 70, 0, 30, 10},
          {"a2", 0, 10, 50, 10},
          {"b2", 50, 10, 50, 10},
          {"a3", 0, 20, 50, 10},
          {"b3", 50, 20, 50, 10},
          {"a4", 0, 30, 70, 10},
          {"b4", 70, 30, 30, 10},
          {"a5", 0, 40, 40, 10},
          {"b5", 40, 40, 60, 10},
          {"a6", 0, 50, 60, 10},
          {"b6", 60, 50, 40, 10}}},
        // A title bar over a clipping body: 36 + 200 in 100 would take
        // 136 * 36 / 236 from the bar; it keeps its 36 and the body gets 64.
        // Items growing from a basis of 0 start at their content: 25 each
        // of 50 would cut p's 40, so p keeps 40 and q gets 10.
        {"column items keep their content's height",
         {200, 200},
         1,
         "#col { display: flex; flex-direction: column; height: 100px; } #bar { height: 36px; }"
         "#body { overflow: hidden; } #tall { height: 200px; }"
         "#col2 { display: flex; flex-direction: column; height: 50px; } #p, #q { flex: 1 1 0px; }"
         "#forty { height: 40px; }",
         R"(<div id="col"><div id="head"><div id="bar"></div></div><div id="body"><div id="tall"></div></div></div>
            <div id="col2"><div id="p"><div id="forty"></div></div><div id="q"></div></div>)",
         {{"head", 0, 0, 200, 36}, {"body", 0, 36, 200, 64}, {"p", 0, 100, 200, 40}, {"q", 0, 140, 200, 10}}},
    };
    for (const FlexCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        f.context.SetDimensions(c.size);
        f.context.SetDensityIndependentPixelRatio(c.dp_ratio);
        auto sheet = std::make_shared<StyleSheetContainer>();
        ASSERT_TRUE(sheet->LoadStyleSheet(c.sheet, c.name).empty());
        f.document->SetStyleSheetContainer(sheet);
        f.document->SetInnerRML(c.markup);
        f.context.Update();
        for (const Geometry& g : c.expected) {
            const Element* e = f.document->GetElementById(g.id);
            ASSERT_NE(e, nullptr) << g.id;
            EXPECT_NEAR(e->GetAbsoluteLeft(), g.left, 0.01) << g.id;
            EXPECT_NEAR(e->GetAbsoluteTop(), g.top, 0.01) << g.id;
            EXPECT_NEAR(e->GetOffsetWidth(), g.width, 0.01) << g.id;
            EXPECT_NEAR(e->GetOffsetHeight(), g.height, 0.01) << g.id;
        }
    }
}

} // namespace
} // namespace xlateui::doc::test
