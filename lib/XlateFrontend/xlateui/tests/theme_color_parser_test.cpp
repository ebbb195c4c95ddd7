// The "color" parser slot with the theme's names: every colour notation and
// name through a table, the slot reaching properties defined before it, and
// a declaration of an unknown name dropped from a sheet.
#include <optional>

#include "core_support.h"
#include "xlateui/color_parser.h"
#include "xlateui/doc/property_parser.h"
#include "xlateui/doc/style_sheet.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

// Checks which colour texts the "color" parser slot accepts once it knows the theme's names, and
// which colour each one gives. Single values go straight through the property parser, and one
// small sheet shows what happens to a declaration whose value is rejected. The theme is installed
// before its parser takes the slot, and the standard parser is put back afterwards because the
// slot is shared between tests.
class ColorParserTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        register_color_hack_parser();
    }
    void TearDown() override {
        doc::RegisterPropertyParser("color", doc::CreateColourParser());
        CoreTest::TearDown();
    }
    // Returns nullopt for a rejected value, so the table can list bad input next to good input.
    static std::optional<doc::Colourb> parse(doc::PropertyId id, const char* value) {
        doc::Property p;
        if (!doc::ParsePropertyValue(id, value, p)) {
            return std::nullopt;
        }
        EXPECT_EQ(p.unit, doc::Unit::Colour) << value;
        const doc::Colourb* colour = p.GetColour();
        return colour ? std::optional<doc::Colourb>(*colour) : std::nullopt;
    }
};

TEST_F(ColorParserTest, NotationsAndNamesParseAsTheTableSays) {
    const doc::Colourb primary{29, 93, 226, 255};
    // A row with nullopt must be refused. Short hex doubles each digit, so the 8 in "#0f08"
    // becomes 0x88 = 136. Channels are clamped, taking 300 to 255 and -5 to 0. Fractions are cut
    // off in function notation, so half of 255 gives 127, whereas the theme's A50 entry is rounded
    // to 128. Colour names match in either case, but "RGB(" does not.
    const struct {
        const char* value;
        std::optional<doc::Colourb> colour;
    } rows[] = {
        {"Primary", primary},
        {"primary", primary},
        {"PRIMARY", primary},
        {"primarya50", doc::Colourb{29, 93, 226, 128}},
        {"bgoverlay", doc::Colourb{182, 194, 221, 26}},
        {"whitesmoke", doc::Colourb{245, 245, 245, 255}},
        {"Transparent", doc::Colourb{0, 0, 0, 0}},
        {"#FFF", doc::Colourb{255, 255, 255, 255}},
        {"#0f08", doc::Colourb{0, 255, 0, 136}},
        {"#1d5de2", primary},
        {"#1d5de280", doc::Colourb{29, 93, 226, 128}},
        {"#abcde", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(100%, 0, 50%)", doc::Colourb{255, 0, 127, 255}},
        {"rgba(255, 0, 0, 0.5)", doc::Colourb{255, 0, 0, 127}},
        {"rgba(255, 0, 0, 50%)", doc::Colourb{255, 0, 0, 127}},
        {"rgb(300, -5, 20)", doc::Colourb{255, 0, 20, 255}},
        {"rgba(255, 0, 0)", std::nullopt},
        {"rgb(1, 2, 3, 4)", std::nullopt},
        {"rgb", std::nullopt},
        {"RGB(1, 2, 3)", std::nullopt},
        {"no-such-colour", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(parse(doc::PropertyId::Color, row.value), row.colour) << '"' << row.value << '"';
    }
    // Properties that took the slot before the replacement parse with it.
    EXPECT_EQ(parse(doc::PropertyId::BackgroundColor, "PrimaryA20"), (doc::Colourb{29, 93, 226, 51}));
    EXPECT_EQ(parse(doc::PropertyId::BorderTopColor, "player8"), (doc::Colourb{255, 186, 118, 255}));
}

TEST_F(ColorParserTest, AnUnknownNameDropsItsDeclarationOnly) {
    doc::StyleSheetContainer sheet;
    const auto reports = sheet.LoadStyleSheet("p { color: nosuch; background-color: successa30; }", "test");
    // The bad colour gives one report, and the rule survives with its other declaration.
    EXPECT_EQ(reports.size(), 1u);
    ASSERT_EQ(sheet.GetRules().size(), 1u);
    const auto& declarations = sheet.GetRules()[0].declarations;
    ASSERT_EQ(declarations.size(), 1u);
    EXPECT_EQ(declarations[0].first, doc::PropertyId::BackgroundColor);
    // 30 percent of 255 is 76.5, which the palette rounds up to 77.
    EXPECT_EQ(declarations[0].second, doc::Property::Colour({40, 238, 32, 77}));
}

} // namespace
} // namespace xlateui::test
