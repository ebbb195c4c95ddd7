// Inline layout: wrapping at 300 dp, white-space modes, text-align with
// justify, <br/>, text-transform, spans, baseline alignment in flex rows
// and boxes sized by their text.
#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "doc_text_support.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc::test {
namespace {

using DocInline = FontsLoaded;

struct TextBox {
    DocFixture f;
    Element* box = nullptr;

    explicit TextBox(const std::string& markup, float width = -1, float ratio = 1) {
        f.context.SetDimensions({1200, 600});
        f.context.SetDensityIndependentPixelRatio(ratio);
        box = f.Add(f.document, "box");
        ApplyTypography(*box, kLabelRows[1]);
        if (width >= 0) {
            box->SetProperty(PropertyId::Width, Dp(width));
        }
        box->SetInnerRML(markup);
    }

    void Update() { f.context.Update(); }

    ElementText* Text(int child = 0) const { return dynamic_cast<ElementText*>(box->GetChild(child)); }

    // The glyphs of every text below the box, in tree order, with pens in
    // context pixels.
    std::vector<PlacedGlyph> Glyphs() const {
        std::vector<PlacedGlyph> out;
        Collect(*box, out);
        return out;
    }

    static void Collect(const Element& e, std::vector<PlacedGlyph>& out) {
        if (const auto* text = dynamic_cast<const ElementText*>(&e)) {
            const Vector2f at = text->GetAbsoluteOffset(BoxArea::Border);
            for (PlacedGlyph g : text->GetGlyphs()) {
                g.pen = {g.pen.x + at.x, g.pen.y + at.y};
                out.push_back(g);
            }
            return;
        }
        for (int i = 0; i < e.GetNumChildren(); i++) {
            Collect(*e.GetChild(i), out);
        }
    }

    // The text of each line (glyphs sharing a baseline), spaces included.
    std::vector<std::u32string> Lines() const {
        std::map<float, std::u32string> by_baseline;
        for (const PlacedGlyph& g : Glyphs()) {
            by_baseline[std::round(g.pen.y * 100) / 100] += g.code_point;
        }
        std::vector<std::u32string> lines;
        for (auto& [y, text] : by_baseline) {
            lines.push_back(text);
        }
        return lines;
    }
};

std::u32string Trim(std::u32string s) {
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// Each line fits the 300 dp box, and the next line's first word would not.
TEST_F(DocInline, AParagraphWrapsAtSpacesWithinItsWidth) {
    const std::string paragraph =
        "Choose how the game looks and sounds, which controller belongs to which player, and which mods load "
        "when the program starts.";
    for (const float ratio : {1.0f, 960.0f / 1080.0f}) {
        SCOPED_TRACE(ratio);
        TextBox t(paragraph, 300, ratio);
        t.Update();
        const std::vector<std::u32string> lines = t.Lines();
        ASSERT_GE(lines.size(), 3u);
        const FontHandle font = GetFontHandle("Inter Variable", 20 * ratio, 400, false);
        std::u32string joined;
        for (size_t i = 0; i < lines.size(); i++) {
            const std::u32string line = Trim(lines[i]);
            EXPECT_LE(MeasureText(font, EncodeUtf8(line)), 300 * ratio + 0.01f) << EncodeUtf8(line);
            if (i + 1 < lines.size()) {
                const std::u32string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
                EXPECT_GT(MeasureText(font, EncodeUtf8(line + U" " + next_word)), 300 * ratio)
                    << EncodeUtf8(line) << " | " << EncodeUtf8(next_word);
            }
            joined += (i > 0 ? U" " : U"") + lines[i];
        }
        // Nothing is lost or doubled (the spaces a line ends with hang and
        // draw nothing), and the box is as tall as its lines.
        EXPECT_EQ(EncodeUtf8(joined), paragraph);
        EXPECT_NEAR(t.box->GetOffsetHeight(), 20 * ratio * static_cast<float>(lines.size()), 1e-3);
    }
}

TEST_F(DocInline, WhiteSpaceModesCollapseKeepAndWrapAsTheySay) {
    const struct {
        style::WhiteSpace mode;
        float width; // dp, -1 for the document's width
        std::vector<std::u32string> lines;
    } cases[] = {
        {style::WhiteSpace::Normal, -1, {U"one two three four"}},
        {style::WhiteSpace::Normal, 60, {U"one", U"two", U"three", U"four"}},
        {style::WhiteSpace::Nowrap, 60, {U"one two three four"}},
        {style::WhiteSpace::Pre, 60, {U"  one  two", U"three four"}},
        {style::WhiteSpace::Prewrap, -1, {U"  one  two", U"three four"}},
        {style::WhiteSpace::Preline, -1, {U"one two", U"three four"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TextBox t("  one  two\nthree four", c.width);
        t.box->SetProperty(PropertyId::WhiteSpace, Property::Keyword(c.mode));
        t.Update();
        EXPECT_EQ(t.Lines(), c.lines);
    }
}

TEST_F(DocInline, BreaksAndNewLinesEndLinesAndEmptyTextTakesNoSpace) {
    const struct {
        const char* markup;
        size_t lines;
    } cases[] = {
        {"a<br/>b", 2}, {"a<br/>", 1}, {"<br/>", 1}, {"<br/><br/>", 2}, {"a<br/><br/>b", 3}, {" \n\t ", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        TextBox t(c.markup);
        t.Update();
        EXPECT_NEAR(t.box->GetOffsetHeight(), 20.0f * static_cast<float>(c.lines), 1e-3);
    }
}

// Style values are outside input: sizes past the limit draw nothing, a
// negative line height counts as 0, and text that stops being laid out (a
// block inside inline content) keeps no glyphs from an earlier layout.
TEST_F(DocInline, OutsideValuesAreBoundedAndStaleTextIsDropped) {
    TextBox huge("big");
    huge.box->SetProperty(PropertyId::FontSize, Px(5000));
    huge.Update();
    EXPECT_TRUE(huge.Text()->GetGlyphs().empty());

    TextBox negative("two<br/>lines");
    negative.box->SetProperty(PropertyId::LineHeight, Px(-30));
    negative.Update();
    EXPECT_FLOAT_EQ(negative.box->GetOffsetHeight(), 0);
    EXPECT_FALSE(negative.Text()->GetGlyphs().empty());

    TextBox nested("<span><span id=\"inner\">text</span></span>");
    nested.Update();
    Element* inner = nested.f.document->GetElementById("inner");
    const auto* text = dynamic_cast<ElementText*>(inner->GetChild(0));
    ASSERT_FALSE(text->GetGlyphs().empty());
    inner->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Block));
    nested.Update();
    EXPECT_TRUE(text->GetGlyphs().empty());
    EXPECT_FLOAT_EQ(nested.box->GetOffsetHeight(), 0);
}

// Markup can leave text inside a picture (an "img" it does not close): the
// text shows nothing and sits at the picture's corner.
TEST_F(DocInline, TextLeftInsideAPictureShowsNothingAtItsCorner) {
    TextBox t("a <img id=\"pic\">inside</img> b", 300);
    t.Update();
    Element* pic = t.f.document->GetElementById("pic");
    ASSERT_NE(pic, nullptr);
    const auto* text = dynamic_cast<ElementText*>(pic->GetChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetGlyphs().empty());
    EXPECT_FLOAT_EQ(text->GetAbsoluteTop(), pic->GetAbsoluteTop());
}

TEST_F(DocInline, TextAlignPlacesEachLineAndJustifyFillsAllButTheLast) {
    const std::string text = "alpha beta gamma delta epsilon zeta eta theta";
    const auto line_extent = [](const TextBox& t, float baseline) {
        float left = 1e9f;
        float right = -1e9f;
        for (const PlacedGlyph& g : t.Glyphs()) {
            if (std::fabs(g.pen.y - baseline) < 0.01f && g.code_point != ' ') {
                left = std::min(left, g.pen.x);
                right = std::max(right, g.pen.x);
            }
        }
        return std::make_pair(left, right);
    };
    TextBox left(text, 200);
    left.Update();
    const std::vector<PlacedGlyph> glyphs = left.Glyphs();
    const float first = glyphs.front().pen.y;
    const float last = glyphs.back().pen.y;
    ASSERT_GT(last, first);
    const auto [l0, l1] = line_extent(left, first);
    EXPECT_FLOAT_EQ(l0, 0);

    for (const auto align : {style::TextAlign::Right, style::TextAlign::Center, style::TextAlign::Justify}) {
        SCOPED_TRACE(static_cast<int>(align));
        TextBox t(text, 200);
        t.box->SetProperty(PropertyId::TextAlign, Property::Keyword(align));
        t.Update();
        const auto [a0, a1] = line_extent(t, first);
        const float shift = a0 - l0;
        const auto [b0, b1] = line_extent(t, last);
        const auto [lb0, lb1] = line_extent(left, last);
        if (align == style::TextAlign::Justify) {
            // The first line starts at 0 and ends where right alignment
            // ends it; the last stays left.
            TextBox right(text, 200);
            right.box->SetProperty(PropertyId::TextAlign, Property::Keyword(style::TextAlign::Right));
            right.Update();
            EXPECT_FLOAT_EQ(a0, 0);
            EXPECT_NEAR(a1, line_extent(right, first).second, 0.01f);
            EXPECT_FLOAT_EQ(b0, lb0);
        } else {
            // The line keeps its glyphs and moves by the free space (right)
            // or half of it (center).
            const auto [r0, r1] = line_extent(t, first);
            EXPECT_GT(shift, 0);
            EXPECT_NEAR(r1 - r0, l1 - l0, 0.01f);
            if (align == style::TextAlign::Center) {
                TextBox right(text, 200);
                right.box->SetProperty(PropertyId::TextAlign, Property::Keyword(style::TextAlign::Right));
                right.Update();
                EXPECT_NEAR(shift, (line_extent(right, first).first - l0) / 2, 0.01f);
            }
        }
    }
}

TEST_F(DocInline, TextTransformAndLetterSpacingChangeTheGlyphs) {
    const struct {
        style::TextTransform transform;
        std::u32string shown;
    } cases[] = {
        {style::TextTransform::None, U"hello wORLD \u00e9t\u00e9"},
        {style::TextTransform::Uppercase, U"HELLO WORLD \u00c9T\u00c9"},
        {style::TextTransform::Lowercase, U"hello world \u00e9t\u00e9"},
        {style::TextTransform::Capitalize, U"Hello WORLD \u00c9t\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.transform));
        TextBox t("hello wORLD \xC3\xA9t\xC3\xA9");
        t.box->SetProperty(PropertyId::TextTransform, Property::Keyword(c.transform));
        t.Update();
        ASSERT_EQ(t.Lines().size(), 1u);
        EXPECT_EQ(t.Lines()[0], c.shown);
    }
}

// A span inside a sentence: its box covers its words on the line, its
// colour reaches its text, and text after it continues the same line.
TEST_F(DocInline, SpansShareTheLineAndGiveTheirTextTheirStyle) {
    TextBox t("Use <xlate-color primary>Original</xlate-color> colours");
    auto sheet = std::make_shared<StyleSheetContainer>();
    ASSERT_TRUE(sheet->LoadStyleSheet("xlate-color[primary] { color: #1d5de2; }", "test.rcss").empty());
    t.f.document->SetStyleSheetContainer(sheet);
    t.Update();
    ASSERT_EQ(t.box->GetNumChildren(), 3);
    Element* span = t.box->GetChild(1);
    const auto* inner = dynamic_cast<ElementText*>(span->GetChild(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetComputedValues().color, (Colourb{29, 93, 226, 255}));
    const FontHandle font = GetFontHandle("Inter Variable", 20, 400, false);
    EXPECT_NEAR(span->GetAbsoluteLeft(), MeasureText(font, "Use "), 0.5f);
    EXPECT_NEAR(span->GetOffsetWidth(), MeasureText(font, "Original"), 0.5f);
    EXPECT_FLOAT_EQ(span->GetOffsetHeight(), 20);
    ASSERT_EQ(t.Lines().size(), 1u);
    EXPECT_EQ(t.Lines()[0], U"Use Original colours");
    EXPECT_NEAR(t.box->GetOffsetHeight(), 20, 1e-3);
    const float sentence_right = t.Text(2)->GetAbsoluteLeft() + t.Text(2)->GetOffsetWidth();
    // A point on the span's word hits the span, one on plain text the box.
    EXPECT_EQ(t.f.context.GetElementAtPoint({span->GetAbsoluteLeft() + 5, 10}), span);
    EXPECT_EQ(t.f.context.GetElementAtPoint({2, 10}), t.box);
    // A hidden span and an absolute one inside the sentence keep it on one
    // line and take no room.
    t.box->InsertBefore(t.f.document->CreateElement("span"), span)
        ->SetProperty(PropertyId::Display, Property::Keyword(style::Display::None));
    Element* floating = t.box->InsertBefore(t.f.document->CreateElement("div"), span);
    floating->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
    floating->SetInnerRML("aside");
    t.Update();
    EXPECT_NEAR(t.box->GetOffsetHeight(), 20, 1e-3);
    EXPECT_NEAR(span->GetAbsoluteLeft(), MeasureText(font, "Use "), 0.5f);
    EXPECT_NEAR(floating->GetOffsetWidth(), MeasureText(font, "aside"), 1e-3);
    EXPECT_NEAR(t.Text(4)->GetAbsoluteLeft() + t.Text(4)->GetOffsetWidth(), sentence_right, 1e-3);
}

// Text directly inside a flex container is an item of its own; text of
// only spaces is none.
TEST_F(DocInline, TextRunsInAFlexContainerAreAnonymousItems) {
    TextBox t("<div id=\"icon\"></div> Quit <div id=\"end\"></div> ", 300);
    t.box->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Flex));
    t.box->SetProperty(PropertyId::AlignItems, Property::Keyword(style::AlignItems::Center));
    t.box->SetProperty(PropertyId::JustifyContent, Property::Keyword(style::JustifyContent::Center));
    t.box->SetProperty(PropertyId::Height, Px(40));
    for (const char* id : {"icon", "end"}) {
        Element* e = t.f.document->GetElementById(id);
        e->SetProperty(PropertyId::Width, Px(10));
        e->SetProperty(PropertyId::Height, Px(10));
    }
    t.Update();
    const FontHandle font = GetFontHandle("Inter Variable", 20, 400, false);
    const float word = MeasureText(font, "Quit");
    const ElementText* text = t.Text(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(t.Lines(), (std::vector<std::u32string>{U"Quit"}));
    EXPECT_NEAR(text->GetOffsetWidth(), word, 1e-3);
    // Centred as one row of 10 + word + 10, the text centred across.
    const float left = (300 - word - 20) / 2;
    EXPECT_NEAR(t.f.document->GetElementById("icon")->GetAbsoluteLeft(), left, 1e-3);
    EXPECT_NEAR(text->GetAbsoluteLeft(), left + 10, 1e-3);
    EXPECT_NEAR(t.f.document->GetElementById("end")->GetAbsoluteLeft(), left + 10 + word, 1e-3);
    EXPECT_NEAR(text->GetAbsoluteTop(), 10, 1e-3);
    // A flex row shrinks to its items, text included.
    t.box->RemoveProperty(PropertyId::Width);
    t.box->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
    t.Update();
    EXPECT_NEAR(t.box->GetOffsetWidth(), word + 20, 1e-3);
}

// A shrinking flex item, or a text run, breaks its text at every space
// before it gives up its longest word: an option row of 80 beside a reason
// in a row of 100 leaves the reason "available" wide, on three lines.
TEST_F(DocInline, FlexItemsShrinkNoFurtherThanTheirLongestWord) {
    TextBox t(R"(<div id="row"><div id="options"></div><div id="reason">Not available here</div></div>)"
              R"(<div id="run"><div id="options2"></div>Not available here</div>)",
              100);
    for (const char* id : {"row", "run"}) {
        t.f.document->GetElementById(id)->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Flex));
    }
    for (const char* id : {"options", "options2"}) {
        t.f.document->GetElementById(id)->SetProperty(PropertyId::Width, Px(80));
    }
    t.Update();
    const FontHandle font = GetFontHandle("Inter Variable", 20, 400, false);
    const float word = MeasureText(font, "available");
    ASSERT_LT(word, 100);
    const Element* reason = t.f.document->GetElementById("reason");
    const Element* run = t.f.document->GetElementById("run");
    ASSERT_NE(dynamic_cast<const ElementText*>(run->GetChild(1)), nullptr);
    EXPECT_NEAR(reason->GetOffsetWidth(), word, 1e-3);
    EXPECT_NEAR(run->GetChild(1)->GetOffsetWidth(), word, 1e-3);
    EXPECT_NEAR(t.f.document->GetElementById("options")->GetOffsetWidth(), 100 - word, 1e-3);
    EXPECT_NEAR(t.f.document->GetElementById("options2")->GetOffsetWidth(), 100 - word, 1e-3);
    std::vector<std::u32string> lines = t.Lines();
    std::transform(lines.begin(), lines.end(), lines.begin(), Trim);
    EXPECT_EQ(lines, (std::vector<std::u32string>{U"Not", U"available", U"here", U"Not", U"available", U"here"}));
}

// An inline-block is one piece of the line: shrunk to its text, its text's
// baseline on the line's, the words around it on the same line.
TEST_F(DocInline, InlineBlocksSitOnTheBaselineOfTheirLine) {
    TextBox t("Press <div id=\"key\">Tab</div> to move", 400);
    Element* key = t.f.document->GetElementById("key");
    key->SetProperty(PropertyId::Display, Property::Keyword(style::Display::InlineBlock));
    key->SetProperty(PropertyId::PaddingLeft, Px(6));
    key->SetProperty(PropertyId::PaddingRight, Px(6));
    key->SetProperty(PropertyId::PaddingTop, Px(4));
    key->SetProperty(PropertyId::PaddingBottom, Px(4));
    key->SetProperty(PropertyId::FontSize, Px(14));
    key->SetProperty(PropertyId::LineHeight, Px(14));
    t.Update();
    const FontHandle font = GetFontHandle("Inter Variable", 20, 400, false);
    const FontHandle small = GetFontHandle("Inter Variable", 14, 400, false);
    EXPECT_NEAR(key->GetAbsoluteLeft(), MeasureText(font, "Press "), 1e-3);
    EXPECT_NEAR(key->GetOffsetWidth(), MeasureText(small, "Tab") + 12, 1e-3);
    const auto* inside = dynamic_cast<ElementText*>(key->GetChild(0));
    const ElementText* before = t.Text(0);
    const ElementText* after = t.Text(2);
    const float line_baseline = before->GetAbsoluteTop() + before->GetGlyphs().front().pen.y;
    EXPECT_NEAR(inside->GetAbsoluteTop() + inside->GetGlyphs().front().pen.y, line_baseline, 1e-3);
    EXPECT_NEAR(after->GetAbsoluteTop() + after->GetGlyphs().front().pen.y, line_baseline, 1e-3);
    EXPECT_NEAR(after->GetAbsoluteLeft(), key->GetAbsoluteLeft() + key->GetOffsetWidth(), 1e-3);
    // The line grows to hold the box where it reaches past the strut.
    EXPECT_GE(t.box->GetOffsetHeight(), 20);
    EXPECT_GE(key->GetAbsoluteTop(), 0);
    EXPECT_LE(key->GetAbsoluteTop() + key->GetOffsetHeight(), t.box->GetOffsetHeight() + 1e-3);
}

// Two labels of different sizes in a baseline row: their first baselines
// meet; a box without text aligns its bottom there.
TEST_F(DocInline, FlexBaselineAlignmentLinesUpTheFirstBaselines) {
    DocFixture f;
    f.context.SetDimensions({800, 200});
    Element* row = f.Add(f.document, "row");
    row->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Flex));
    row->SetProperty(PropertyId::AlignItems, Property::Keyword(style::AlignItems::Baseline));
    Element* small = f.Add(row, "small");
    ApplyTypography(*small, kLabelRows[0]);
    small->SetInnerRML("Small");
    Element* header = f.Add(row, "header");
    ApplyTypography(*header, kLabelRows[3]);
    header->SetProperty(PropertyId::PaddingTop, Px(7));
    header->SetInnerRML("Header");
    Element* block = f.Add(row, "block");
    block->SetProperty(PropertyId::Width, Px(10));
    block->SetProperty(PropertyId::Height, Px(10));
    f.context.Update();
    const auto baseline = [](Element* label) {
        const auto* text = dynamic_cast<ElementText*>(label->GetChild(0));
        return text->GetAbsoluteTop() + text->GetGlyphs().front().pen.y;
    };
    EXPECT_NEAR(baseline(small), baseline(header), 0.01f);
    EXPECT_NEAR(block->GetAbsoluteTop() + 10, baseline(header), 0.01f);
    EXPECT_GT(small->GetAbsoluteTop(), header->GetAbsoluteTop());
    // The labels shrink to their text.
    const FontHandle font = GetFontHandle("Inter Variable", 18, 400, false);
    EXPECT_NEAR(small->GetOffsetWidth(), MeasureText(font, "Small", 2.52f), 1e-3);
}

} // namespace
} // namespace xlateui::doc::test
