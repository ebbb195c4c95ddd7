// The theme's palette and names, the typography rows, the palette through the
// colour setters, and "xlate-color" runs in a document.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core_support.h"
#include "testsupport/build_path.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/font.h"
#include "xlateui/element_color.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

// Compares the theme's palette, typography and size constants with fixed values, then follows the
// palette into styles and into the text colour of "xlate-color" elements. The palette tests read
// colours and names by raw index through two small helpers and need no document. The tests with a
// document install the theme and register the element's instancer before any markup is parsed.
// They run a layout before reading computed colours or positions.
Color entry(int i) {
    return theme::get_theme_color(static_cast<ThemeColor>(i));
}
// Returning std::string makes the comparisons below go by characters and lets a suffix be cut off.
std::string name(int i) {
    return theme::get_theme_color_name(static_cast<ThemeColor>(i));
}

// Every "<base>A<n>" entry is its base colour at n percent of 255 (rounded),
// found by name, not by position.
TEST(ThemePalette, AlphaEntriesRepeatTheirBaseColour) {
    // Each suffix is paired with its rounded alpha: 5 percent of 255 is 12.75, giving 13, and 30
    // percent is 76.5, giving 77.
    const std::pair<const char*, int> suffixes[] = {{"A5", 13}, {"A20", 51}, {"A30", 77}, {"A50", 128}, {"A80", 204}};
    int checked = 0;
    for (int i = 0; i < kThemeColorCount; i++) {
        for (const auto& [suffix, alpha] : suffixes) {
            const std::string n = name(i);
            const std::string s = suffix;
            // A name no longer than the suffix has no base left to look up, so it is skipped
            // before compare works out its start. "PrimaryA50" ends in "50" and therefore does not
            // match "A5" as well.
            if (n.size() <= s.size() || n.compare(n.size() - s.size(), s.size(), s) != 0) {
                continue;
            }
            const std::string base = n.substr(0, n.size() - s.size());
            int b = 0;
            while (b < kThemeColorCount && name(b) != base) {
                b++;
            }
            // The search stops at the count when no base exists, and this check ends the test
            // before entry(b) could read past the palette.
            ASSERT_LT(b, kThemeColorCount) << n;
            // Checks the suffix table itself: "A50" without its letter is 50, and 127.5 rounds
            // away from zero to 128.
            EXPECT_EQ(alpha, static_cast<int>(std::lround(255 * std::stoi(s.substr(1)) / 100.0))) << n;
            const Color expected{entry(b).r, entry(b).g, entry(b).b, static_cast<uint8_t>(alpha)};
            EXPECT_EQ(entry(i), expected) << n;
            checked++;
        }
    }
    // Without this count the test would also pass if no name matched a suffix.
    EXPECT_EQ(checked, 8 * 5); // Text, Primary, Secondary, Warning, Danger, Success, A, White
}

TEST(ThemePalette, EntriesAndNamesSpotChecked) {
    // The indexes are fixed on purpose: an entry inserted or removed in the middle shifts the
    // later rows and fails here, even if its name and colour still agree.
    const struct {
        int index;
        const char* name;
        Color color;
    } rows[] = {
        {0, "Background1", {2, 7, 18, 255}},
        {3, "BGOverlay", {182, 194, 221, 26}},
        {7, "Text", {242, 242, 242, 255}},
        {10, "TextInactive", {255, 255, 255, 153}},
        {16, "Primary", {29, 93, 226, 255}},
        {25, "SecondaryL", {255, 215, 148, 255}},
        {42, "DangerD", {163, 16, 0, 255}},
        {59, "BorderSolid", {255, 255, 255, 153}},
        {63, "ElevatedBorderHard", {182, 194, 221, 255}},
        {64, "Transparent", {0, 0, 0, 0}},
        {67, "AD", {32, 32, 172, 255}},
        {84, "BW90", {229, 229, 229, 255}},
        {85, "Player1", {0, 185, 253, 255}},
        {92, "Player8", {255, 186, 118, 255}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(name(row.index), row.name) << row.index;
        EXPECT_EQ(entry(row.index), row.color) << row.name;
    }
    // The core's named enumerators index the same entries.
    EXPECT_EQ(name(static_cast<int>(ThemeColor::WhiteA20)), "WhiteA20");
    EXPECT_EQ(name(static_cast<int>(ThemeColor::Player8)), "Player8");
}

TEST(ThemeTypography, RowsByValue) {
    // Letter spacing follows the font size: 68 * 0.07 = 4.76, 28 * 0.11 = 3.08 and 20 * 0.14 =
    // 2.8. The values are compared exactly, so a changed size needs its spacing worked out again.
    const TypographyRow rows[kTypographyCount] = {
        {68, 68, 4.76f, 700, 0}, {52, 52, 3.64f, 700, 0}, {36, 36, 2.52f, 700, 0}, {36, 36, 3.96f, 700, 0},
        {28, 28, 3.08f, 700, 0}, {20, 20, 2.8f, 700, 0},  {18, 18, 2.52f, 400, 0}, {20, 20, 0.0f, 400, 0},
    };
    for (int i = 0; i < kTypographyCount; i++) {
        const TypographyRow& t = get_typography(Typography{i});
        EXPECT_EQ(t.font_size, rows[i].font_size) << i;
        EXPECT_EQ(t.line_height, rows[i].line_height) << i;
        EXPECT_EQ(t.letter_spacing, rows[i].letter_spacing) << i;
        EXPECT_EQ(t.font_weight, rows[i].font_weight) << i;
        EXPECT_EQ(t.italic, 0) << i;
    }
    EXPECT_EQ(theme_border_width, 1.1f);
    EXPECT_EQ(theme_radius_small, 8.0f);
    EXPECT_EQ(theme_radius_medium, 12.0f);
    EXPECT_EQ(theme_radius_large, 16.0f);
}

TEST_F(CoreTest, InstalledThemeFeedsTheColourSetters) {
    theme::install();
    Style style;
    // An alpha of 0 or more, here 102, takes the place of the palette's own alpha.
    style.set_color(ThemeColor::Primary, 102);
    EXPECT_EQ(style.get_properties().at(doc::PropertyId::Color), doc::Property::Colour({29, 93, 226, 102}));
    // -1 asks for the palette's alpha, which is 255 for Primary, and must also clear the 102 set
    // before.
    style.set_color(ThemeColor::Primary, -1);
    EXPECT_EQ(style.get_properties().at(doc::PropertyId::Color), doc::Property::Colour({29, 93, 226, 255}));
}

// The instancer has to be registered before markup is set, since it decides what element an
// "xlate-color" tag creates.
class ElementColorTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        register_element_color_instancer();
        document = library.CreateDocument();
        document->Show(doc::ModalFlag::None, doc::FocusFlag::None);
    }
    // The colour of the first "xlate-color" under a paragraph of `markup`.
    doc::Colourb colour_of(const std::string& markup) {
        doc::Element* p = document->AppendChild(doc::InstanceElement("p"));
        // This colour is not one of the accents the tests expect, so a result of 1, 2, 3 proves
        // that the run inherited from its paragraph.
        p->SetProperty(doc::PropertyId::Color, doc::Property::Colour({1, 2, 3, 255}));
        p->SetInnerRML(markup);
        layout();
        // Child 0 is the text before the tag, so the markup passed in must begin with text for
        // child 1 to be the coloured run.
        return p->GetChild(1)->GetComputedValues().color;
    }
    doc::ElementDocument* document = nullptr;
};

TEST_F(ElementColorTest, AccentAttributesColourTheTextExactlyByName) {
    // The attribute's name counts and not its value, so title="primary" leaves the inherited
    // colour. With two accents the later one wins: "primary danger" gives Danger and "danger
    // primary" gives Primary.
    const struct {
        const char* markup;
        doc::Colourb colour;
    } rows[] = {
        {"a <xlate-color primary>b</xlate-color>", {29, 93, 226, 255}},
        {"a <xlate-color success>b</xlate-color>", {40, 238, 32, 255}},
        {"a <xlate-color>b</xlate-color>", {1, 2, 3, 255}},
        {"a <xlate-color class=\"x\" title=\"primary\">b</xlate-color>", {1, 2, 3, 255}},
        {"a <xlate-color primary danger>b</xlate-color>", {255, 53, 31, 255}},
        {"a <xlate-color danger primary>b</xlate-color>", {29, 93, 226, 255}},
    };
    for (const auto& row : rows) {
        const doc::Colourb c = colour_of(row.markup);
        EXPECT_EQ(c, row.colour) << row.markup;
    }
}

// Markup lower-cases attribute names, so code sets the capitalised one.
TEST_F(ElementColorTest, AttributeChangesFromCodeMatchCaseSensitivelyInOrder) {
    const doc::Colourb inherited{1, 2, 3, 255};
    const struct {
        const char* name;
        // A vector keeps the attributes in the order given, which decides the winner in the last
        // row.
        std::vector<std::pair<std::string, doc::Variant>> attributes;
        doc::Colourb colour;
    } rows[] = {
        {"Primary", {{"Primary", true}}, inherited},
        {"warning", {{"warning", std::string("no")}}, {255, 254, 0, 255}},
        {"secondary then success", {{"secondary", true}, {"success", true}}, {40, 238, 32, 255}},
    };
    for (const auto& row : rows) {
        doc::Element* p = document->AppendChild(doc::InstanceElement("p"));
        p->SetProperty(doc::PropertyId::Color, doc::Property::Colour({1, 2, 3, 255}));
        doc::Element* run = p->AppendChild(doc::InstanceElement("xlate-color"));
        run->SetAttributes(row.attributes);
        layout();
        EXPECT_EQ(run->GetComputedValues().color, row.colour) << row.name;
    }
}

TEST_F(ElementColorTest, AColouredWordStaysInItsSentence) {
    // Drops faces loaded earlier so that the text is measured with the font loaded here; positions
    // and heights depend on it.
    doc::ReleaseFontFaces();
    register_primary_font("InterVariable.ttf", "Inter Variable");
    ASSERT_EQ(doc::LoadPrimaryFontFace(xlate::test::build_path("XLATEUI_FONT_DIR")), doc::FontError::None);
    doc::Element* p = document->AppendChild(doc::InstanceElement("p"));
    // The paragraph gets its block display, font and 20dp line height directly, so the height
    // expected below comes from known values.
    p->SetProperty(doc::PropertyId::Display, doc::Property::Keyword(static_cast<int>(doc::style::Display::Block)));
    p->SetProperty(doc::PropertyId::FontFamily, doc::Property::String("Inter Variable"));
    p->SetProperty(doc::PropertyId::FontSize, doc::Property(20, doc::Unit::Dp));
    p->SetProperty(doc::PropertyId::LineHeight, doc::Property(20, doc::Unit::Dp));
    p->SetInnerRML("Pick <xlate-color primary>Original</xlate-color> for the look");
    layout();
    doc::Element* word = p->GetChild(1);
    EXPECT_EQ(word->GetTagName(), "xlate-color");
    // A height of 20 is exactly one line, so the coloured word has not pushed the sentence onto a
    // second one.
    EXPECT_EQ(p->GetOffsetHeight(), 20);
    EXPECT_GT(word->GetAbsoluteLeft(), p->GetChild(0)->GetAbsoluteLeft());
    // The left edges rise from the first text to the word to the last text, which shows that the
    // three pieces follow each other in reading order.
    EXPECT_GT(p->GetChild(2)->GetAbsoluteLeft(), word->GetAbsoluteLeft());
    EXPECT_EQ(word->GetAbsoluteTop(), p->GetAbsoluteTop());
    // Loaded faces are shared state, so they are released again for the tests that follow.
    doc::ReleaseFontFaces();
}

} // namespace
} // namespace xlateui::test
