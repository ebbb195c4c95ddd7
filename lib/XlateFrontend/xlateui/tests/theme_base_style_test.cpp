// The base body rule and sheet, the program sheet merged after them, and the
// plugin that puts both after every new document's own rules.
#include <filesystem>
#include <fstream>

#include "core_support.h"
#include "xlateui/base_style.h"
#include "xlateui/color_parser.h"
#include "xlateui/doc/font.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

// Checks how the fixed base rules, a program sheet read from disk and the theme's colour names
// combine into the style of a new document. A test writes a small sheet into a temporary folder
// and loads it, which puts its rules after the base rules in a new container. The base rule text
// is built once and kept, while the container is replaced by each load. The theme, colour parser
// and font must be registered first, because the rules use their names.
class BaseStyleTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        register_color_hack_parser();
        register_primary_font("InterVariable.ttf", "Inter Variable");
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("xlateui_base_style_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        release_style_sheet();
        // The parser slot is shared by the whole process, so the plain colour parser goes back in
        // before later tests run.
        doc::RegisterPropertyParser("color", doc::CreateColourParser());
        std::filesystem::remove_all(folder);
        CoreTest::TearDown();
    }
    std::filesystem::path sheet(const char* name, const char* text) {
        const std::filesystem::path path = folder / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is loaded.
        std::ofstream(path) << text;
        return path;
    }
    // One rule per selector: the body; "*" and its two pseudo-elements;
    // div, p, h1; em, strong, select, p; the four text inputs; radio and
    // checkbox; five scrollbar pairs; the four arrows; six single sizes.
    static size_t base_rule_count() { return 1 + 3 + 3 + 4 + 4 + 2 + 5 * 2 + 4 + 6; }
    std::filesystem::path folder;
};

TEST_F(BaseStyleTest, BodyRuleTextIsExact) {
    const std::string& rule = build_base_body_rule();
    const std::string body = "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: 20dp;\n"
                             "  letter-spacing: 0dp;\n  line-height: 20dp;\n  font-style: normal;\n"
                             "  font-weight: 400;\n  font-family: \"Inter Variable\";\n}\n\n";
    // Stops the test early on a short text, because substr throws when its start lies past the
    // end.
    ASSERT_GE(rule.size(), body.size());
    EXPECT_EQ(rule.substr(0, body.size()), body);
    EXPECT_EQ(rule.substr(body.size(), 48), "*, *:before, *:after { box-sizing: border-box; }");
    // Every rule of it is inside the document subset.
    doc::StyleSheetContainer parsed;
    EXPECT_TRUE(parsed.LoadStyleSheet(rule, "base").empty());
    EXPECT_EQ(parsed.GetRules().size(), base_rule_count());
}

TEST_F(BaseStyleTest, ANewDocumentCarriesTheBaseRulesThenTheProgramSheet) {
    ASSERT_EQ(load_style_sheet(sheet("xlate.rcss", "p { color: Danger; }")), doc::StyleSheetError::None);
    doc::ElementDocument* document = library.CreateDocument();
    document->Show(doc::ModalFlag::None, doc::FocusFlag::None);
    doc::Element* p = document->AppendChild(doc::InstanceElement("p"));
    doc::Element* span = document->AppendChild(doc::InstanceElement("span"));
    layout();
    const doc::ComputedValues body = document->GetComputedValues();
    EXPECT_EQ(body.color, (doc::Colourb{242, 242, 242, 255}));
    EXPECT_EQ(body.font_family, "Inter Variable");
    // The program sheet's Danger colours the paragraph, while the span, which it does not name,
    // takes Text from the body.
    EXPECT_EQ(p->GetComputedValues().color, (doc::Colourb{255, 53, 31, 255}));
    EXPECT_EQ(span->GetComputedValues().color, (doc::Colourb{242, 242, 242, 255}));
}

TEST_F(BaseStyleTest, ALoadReplacesTheContainerButKeepsTheFirstRuleText) {
    const std::string* first_text = &build_base_body_rule();
    ASSERT_EQ(load_style_sheet(sheet("a.rcss", "p { color: Danger; }")), doc::StyleSheetError::None);
    const auto first = get_base_style_sheet();
    // The rule text already exists by now, so the new family must not appear in it.
    register_primary_font("Other.ttf", "Other Family");
    ASSERT_EQ(load_style_sheet(sheet("b.rcss", "p { color: Success; } span { color: Warning; }")),
              doc::StyleSheetError::None);
    const auto second = get_base_style_sheet();
    EXPECT_NE(first, second);
    EXPECT_EQ(&build_base_body_rule(), first_text);
    EXPECT_EQ(build_base_body_rule().find("Other Family"), std::string::npos);
    EXPECT_EQ(first->GetRules().size(), base_rule_count() + 1);
    // 37 + 2 = 39, not 40: the second load starts from the base rules again and does not keep the
    // rule of a.rcss.
    EXPECT_EQ(second->GetRules().size(), base_rule_count() + 2);
    register_primary_font("InterVariable.ttf", "Inter Variable");
}

TEST_F(BaseStyleTest, AMissingProgramSheetLeavesTheBaseRules) {
    // An unreadable file is reported, yet the load still leaves a container with the 37 base
    // rules.
    EXPECT_EQ(load_style_sheet(folder / "absent.rcss"), doc::StyleSheetError::FileUnreadable);
    ASSERT_TRUE(get_base_style_sheet());
    EXPECT_EQ(get_base_style_sheet()->GetRules().size(), base_rule_count());
}

} // namespace
} // namespace xlateui::test
