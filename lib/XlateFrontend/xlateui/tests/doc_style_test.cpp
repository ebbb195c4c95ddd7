// Style sheets: selector matching and specificity, the shorthands, what the
// parser reports, inheritance, container order, the replaceable colour
// parser, the document-load plugin and which changes re-cascade.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "doc_support.h"
#include "testsupport/build_path.h"
#include "xlateui/doc/plugin.h"
#include "xlateui/doc/property_parser.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc::test {
namespace {

// Parses rule text with the real parser and checks the results directly, or sets the sheet on a
// fixture's document and reads what the cascade made of it. Most document tests follow one path:
// make a sheet here, set it, add elements, run Update, then read computed values or sizes. Reports
// go to the caller if a vector is passed, replacing its contents, and are ignored otherwise. The
// colour parser and the plugins are registered outside any one document, so a test that changes
// them has to undo it before it ends.
std::shared_ptr<StyleSheetContainer> Sheet(std::string_view text, std::vector<StyleSheetReport>* reports = nullptr) {
    auto sheet = std::make_shared<StyleSheetContainer>();
    std::vector<StyleSheetReport> found = sheet->LoadStyleSheet(text, "test.rcss");
    if (reports) {
        *reports = std::move(found);
    }
    return sheet;
}

TEST(DocStyle, SelectorsMatchAndCountTheirSpecificity) {
    // <div id="panel" class="menu wide" open> <p class="item" kind="x" :hover>
    DocFixture f;
    Element* panel = f.Add(f.document, "panel");
    panel->SetClassNames("menu wide");
    panel->SetAttribute("open", true);
    ElementPtr p = f.document->CreateElement("p");
    Element* item = panel->AppendChild(std::move(p));
    item->SetClass("item", true);
    item->SetAttribute("kind", "x");
    item->SetPseudoClass("hover", true);

    // Tags add 1, classes, attributes and pseudo-classes 1000, ids 1000000. "#panel .item" is
    // 1000000 + 1000 = 1001000, and "div.menu > p.item:hover" is 1 + 1000 + 1 + 1000 + 1000 =
    // 3002. A :not adds what its argument counts. "p:before" adds 1 for the pseudo-element and
    // matches no real element. "body > p" fails because the div stands between, while "body p"
    // reaches through it.
    const struct {
        const char* selector;
        const Element* element;
        bool matches;
        int specificity;
    } rows[] = {
        {"p", item, true, 1},
        {"*", item, true, 0},
        {"div p", item, true, 2},
        {"div > p", item, true, 2},
        {"body > p", item, false, 2},
        {"body p", item, true, 2},
        {"#panel .item", item, true, 1001000},
        {".menu.wide", panel, true, 2000},
        {".menu.narrow", panel, false, 2000},
        {"div[open]", panel, true, 1001},
        {"[kind=x]", item, true, 1000},
        {"[kind=\"y\"]", item, false, 1000},
        {"p:hover", item, true, 1001},
        {"p:focus", item, false, 1001},
        {"p:hover:not(:active)", item, true, 2001},
        {"p:not(.item)", item, false, 1001},
        {"p:before", item, false, 2},
        {"*::after", item, false, 1},
        {"div.menu > p.item:hover", item, true, 3002},
    };
    for (const auto& row : rows) {
        std::vector<ComplexSelector> parsed;
        std::string message;
        ASSERT_TRUE(ParseSelectorList(row.selector, parsed, message)) << row.selector << ": " << message;
        // One selector in gives one entry out, which makes parsed[0] valid below.
        ASSERT_EQ(parsed.size(), 1u) << row.selector;
        EXPECT_EQ(MatchesSelector(parsed[0], *row.element), row.matches) << row.selector;
        EXPECT_EQ(parsed[0].specificity, row.specificity) << row.selector;
    }
    // Sibling combinators, an unknown pseudo-class and pseudo-element, a :not with a descendant
    // selector, a combinator with nothing after it, an empty list entry and an id without a name.
    // In ", p" the good half is dropped too: a failed list leaves the output empty.
    for (const char* outside : {"a + b", "a ~ b", "p:first-child", "p::selection", "p:not(a b)", "a >", ", p", "#"}) {
        std::vector<ComplexSelector> parsed;
        std::string message;
        EXPECT_FALSE(ParseSelectorList(outside, parsed, message)) << outside;
        EXPECT_TRUE(parsed.empty()) << outside;
    }
}

TEST(DocStyle, ShorthandsExpandToTheirLonghands) {
    using P = PropertyId;
    // The vectors are compared in order, so the table fixes the order of the longhands as well as
    // their values. Three padding values mean top, sides, bottom: "1 2 3" gives 1, 2, 3, 2. A lone
    // flex "0" fills in shrink 1 and basis 0%. In colours the hex alpha 80 is 128, while 50% of
    // 255 is 127.5 and is cut to 127.
    const struct {
        const char* name;
        const char* value;
        std::vector<Declaration> expected;
    } rows[] = {
        {"margin",
         "1px 2dp",
         {{P::MarginTop, Property(1, Unit::Px)},
          {P::MarginRight, Property(2, Unit::Dp)},
          {P::MarginBottom, Property(1, Unit::Px)},
          {P::MarginLeft, Property(2, Unit::Dp)}}},
        {"padding",
         "1 2 3",
         {{P::PaddingTop, Property(1, Unit::Number)},
          {P::PaddingRight, Property(2, Unit::Number)},
          {P::PaddingBottom, Property(3, Unit::Number)},
          {P::PaddingLeft, Property(2, Unit::Number)}}},
        {"border-radius",
         "5dp",
         {{P::BorderTopLeftRadius, Property(5, Unit::Dp)},
          {P::BorderTopRightRadius, Property(5, Unit::Dp)},
          {P::BorderBottomRightRadius, Property(5, Unit::Dp)},
          {P::BorderBottomLeftRadius, Property(5, Unit::Dp)}}},
        {"flex",
         "0",
         {{P::FlexGrow, Property(0, Unit::Number)},
          {P::FlexShrink, Property(1, Unit::Number)},
          {P::FlexBasis, Property(0, Unit::Percent)}}},
        {"flex",
         "2 0 40%",
         {{P::FlexGrow, Property(2, Unit::Number)},
          {P::FlexShrink, Property(0, Unit::Number)},
          {P::FlexBasis, Property(40, Unit::Percent)}}},
        {"flex",
         "none",
         {{P::FlexGrow, Property(0, Unit::Number)},
          {P::FlexShrink, Property(0, Unit::Number)},
          {P::FlexBasis, Property::Keyword(style::kAuto)}}},
        {"gap", "4dp 8px", {{P::RowGap, Property(4, Unit::Dp)}, {P::ColumnGap, Property(8, Unit::Px)}}},
        {"overflow",
         "hidden",
         {{P::OverflowX, Property::Keyword(style::Overflow::Hidden)},
          {P::OverflowY, Property::Keyword(style::Overflow::Hidden)}}},
        {"background", "#ff000080", {{P::BackgroundColor, Property::Colour({255, 0, 0, 128})}}},
        {"border",
         "2px #0f0",
         {{P::BorderTopWidth, Property(2, Unit::Px)},
          {P::BorderTopColor, Property::Colour({0, 255, 0, 255})},
          {P::BorderRightWidth, Property(2, Unit::Px)},
          {P::BorderRightColor, Property::Colour({0, 255, 0, 255})},
          {P::BorderBottomWidth, Property(2, Unit::Px)},
          {P::BorderBottomColor, Property::Colour({0, 255, 0, 255})},
          {P::BorderLeftWidth, Property(2, Unit::Px)},
          {P::BorderLeftColor, Property::Colour({0, 255, 0, 255})}}},
        {"font-weight", "bold", {{P::FontWeight, Property::Keyword(style::kFontWeightBold)}}},
        {"font-family", "\"Inter Variable\"", {{P::FontFamily, Property::String("Inter Variable")}}},
        {"flex-direction", "column", {{P::FlexDirection, Property::Keyword(style::FlexDirection::Column)}}},
        {"color", "rgba(255, 0, 0, 50%)", {{P::Color, Property::Colour({255, 0, 0, 127})}}},
    };
    for (const auto& row : rows) {
        std::vector<Declaration> out;
        EXPECT_EQ(ParseDeclaration(row.name, row.value, out), DeclarationError::None) << row.name << ": " << row.value;
        EXPECT_EQ(out, row.expected) << row.name << ": " << row.value;
    }
    // A shorthand with one bad part adds nothing.
    for (const auto& [name, value] : {std::pair{"margin", "1px 2em"},
                                      {"flex", "1 2 3 4"},
                                      {"gap", "a"},
                                      {"width", "10vw"},
                                      {"opacity", "nan"},
                                      {"color", "RGB(1,2,3)"}}) {
        std::vector<Declaration> out;
        // "1px 2em" begins with a good value, which must not be left in the output when the second
        // one fails. "RGB(1,2,3)" shows that the function name is matched in lower case.
        EXPECT_EQ(ParseDeclaration(name, value, out), DeclarationError::BadValue) << name << ": " << value;
        EXPECT_TRUE(out.empty());
    }
}

TEST(DocStyle, OutsideTheSubsetIsReportedOnceWithItsLineAndSkipped) {
    std::vector<StyleSheetReport> reports;
    auto sheet = Sheet("div {\n"
                       "  width: 10px;\n"
                       "  foo: bar; foo: bar;\n"
                       "  height: 2em;\n"
                       "}\n"
                       "/* a comment\n spanning lines */ p + p { color: red; }\n"
                       "@media screen { div { width: 1px; } }\n"
                       "span { color: red }",
                       &reports);
    // One report each for foo, height, the selector and @media. The second foo is the same
    // complaint again and adds none.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(FormatStyleSheetReport(reports[0]), "test.rcss:3: property outside the supported subset: \"foo\"");
    EXPECT_EQ(reports[1].line, 4);
    EXPECT_EQ(reports[1].message, "value outside the supported subset: \"height: 2em\"");
    EXPECT_EQ(reports[2].line, 7);
    EXPECT_EQ(reports[2].message, "selector outside the supported subset: \"p + p\"");
    EXPECT_EQ(reports[3].line, 8);
    // What parsed still counts: div's width and span's colour.
    ASSERT_EQ(sheet->GetRules().size(), 2u);
    // The bad declarations cost the div rule nothing but themselves: width is kept.
    EXPECT_EQ(sheet->GetRules()[0].declarations,
              (std::vector<Declaration>{{PropertyId::Width, Property(10, Unit::Px)}}));
    // As the second and last rule, span shows that nothing inside the @media block became a rule,
    // and that a final declaration may go without its semicolon.
    EXPECT_EQ(sheet->GetRules()[1].selector.compounds[0].tag, "span");

    StyleSheetContainer missing;
    // An unreadable file is told by the return value and leaves the container empty.
    EXPECT_EQ(missing.LoadStyleSheetFile("/nonexistent/xlate.rcss"), StyleSheetError::FileUnreadable);
    EXPECT_TRUE(missing.GetRules().empty());
}

// Understands two theme colour names on top of the usual notations, as the
// toolkit's theme parser does.
class ThemeColours final : public PropertyParser {
public:
    // The two names are compared exactly, before anything else; other text goes to the built-in
    // parser, whose result is returned, so a bad colour still fails as usual.
    bool ParseValue(Property& property, std::string_view value, const ParserParameters& parameters) const override {
        if (value == "Text" || value == "PrimaryL") {
            property = Property::Colour(value == "Text" ? Colourb{240, 240, 250, 255} : Colourb{180, 140, 255, 255});
            return true;
        }
        return fallback_->ParseValue(property, value, parameters);
    }

private:
    // Created here and not looked up by name: once this class is registered as "color", the lookup
    // would lead back to it.
    std::unique_ptr<PropertyParser> fallback_ = CreateColourParser();
};

// Puts the built-in colour parser back when a test ends.
struct ColourParserGuard {
    // Being a destructor, this also runs when an ASSERT returns early, so the theme names do not
    // leak into later tests. Declare the guard before registering a replacement.
    ~ColourParserGuard() { RegisterPropertyParser("color", CreateColourParser()); }
};

// Needs the theme colour parser registered, since Text and PrimaryL mean nothing to the built-in
// one. Editing the text also moves the rule count its test expects: a selector list counts once
// per entry, so the input.text line adds four and the arrow line another four, up to a total of
// 37.
std::string BaseSheet() {
    return "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: 20dp;\n  letter-spacing: 0dp;\n"
           "  line-height: 20dp;\n  font-style: normal;\n  font-weight: 400;\n  font-family: \"Inter Variable\";\n}\n\n"
           "*, *:before, *:after { box-sizing: border-box; }\n"
           "div, p, h1 { display: block; }\n"
           "em { font-style: italic; }\n"
           "strong { font-weight: bold; }\n"
           "select { text-align: left; }\n"
           "p { text-align: left; }\n"
           "input.text, input.password, select, textarea { height: auto; }\n"
           "input.radio { flex: 0; width: 0dp; nav-up: auto; nav-right: auto; nav-down: auto; nav-left: auto; "
           "tab-index: auto; focus: auto; }\n"
           "input.checkbox { width: 20dp; height: 20dp; nav-up: auto; nav-right: auto; nav-down: auto; "
           "nav-left: auto; tab-index: auto; focus: auto; }\n"
           "scrollbarvertical, scrollbarhorizontal { margin: 0; border: 0; }\n"
           "scrollbarvertical slidertrack, scrollbarhorizontal slidertrack { background: PrimaryL; opacity: 0.05; }\n"
           "scrollbarvertical sliderbar, scrollbarhorizontal sliderbar { border-radius: 5dp; background: PrimaryL; "
           "opacity: 0.1; }\n"
           "scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) "
           "{ opacity: 0.2; }\n"
           "scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active { opacity: 0.3; }\n"
           "scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, "
           "scrollbarhorizontal sliderarrowinc { width: 0; height: 0; }\n"
           "scrollbarvertical { width: 12dp; }\n"
           "scrollbarvertical slidertrack { width: 12dp; }\n"
           "scrollbarvertical sliderbar { width: 12dp; }\n"
           "scrollbarhorizontal { height: 12dp; }\n"
           "scrollbarhorizontal slidertrack { height: 12dp; }\n"
           "scrollbarhorizontal sliderbar { height: 12dp; }\n";
}

TEST(DocStyle, TheBaseSheetAndTheProgramSheetParseWithoutReports) {
    ColourParserGuard guard;
    // Registered before the load, because colour values are parsed while the sheet is read, not
    // when it is applied.
    RegisterPropertyParser("color", std::make_unique<ThemeColours>());
    StyleSheetContainer base;
    EXPECT_TRUE(base.LoadStyleSheet(BaseSheet(), "xlateui base styles").empty());
    // body, the universal rule thrice, div/p/h1 ...: one rule per selector.
    EXPECT_EQ(base.GetRules().size(), 37u);
    // Seeded with a stale entry, so the empty check further down shows that loading clears old
    // reports as well as adding none.
    std::vector<StyleSheetReport> reports = {{"x", 1, "stale"}};
    ASSERT_EQ(
        base.LoadStyleSheetFile(std::string(xlate::test::build_path("XLATEUI_ASSET_DIR")) + "/xlate.rcss", &reports),
        StyleSheetError::None);
    EXPECT_TRUE(reports.empty());
    bool window_rule = false;
    for (const StyleRule& rule : base.GetRules()) {
        const CompoundSelector& first = rule.selector.compounds[0];
        // Looks through the whole list for a rule starting with #window and carrying mouse-active
        // as its one attribute, a sign that the program's own rules joined the base ones. The |=
        // keeps a hit from being overwritten by later rules.
        window_rule |=
            first.id == "window" && first.attributes.size() == 1 && first.attributes[0].name == "mouse-active";
    }
    EXPECT_TRUE(window_rule);

    // A document given the base rules: the body's colour and family pass to
    // its children; box-sizing does not inherit but the universal rule
    // gives it everywhere.
    DocFixture f;
    // The document gets a copy of the container, held by a shared pointer, since base itself is a
    // local.
    f.document->SetStyleSheetContainer(std::make_shared<StyleSheetContainer>(base));
    Element* child = f.Add(f.document, "child");
    f.context.Update();
    const ComputedValues v = child->GetComputedValues();
    EXPECT_EQ(v.color, (Colourb{240, 240, 250, 255}));
    EXPECT_EQ(v.font_family, "Inter Variable");
    EXPECT_EQ(v.box_sizing, style::BoxSizing::BorderBox);
}

TEST(DocStyle, InheritedPropertiesPassToChildrenOthersDoNot) {
    DocFixture f;
    // With a ratio of 2, 10dp becomes 20 px and 1dp becomes 2, so the expected numbers also show
    // that dp was converted. It is set before the first Update.
    f.context.SetDensityIndependentPixelRatio(2);
    f.document->SetStyleSheetContainer(Sheet("#outer { color: #102030; font-size: 10dp; line-height: 1.5; "
                                             "letter-spacing: 1dp; white-space: nowrap; cursor: pointer; "
                                             "font-family: Mono; text-align: center; text-transform: uppercase; "
                                             "font-style: italic; font-weight: bold; "
                                             "background-color: red; opacity: 0.5; padding: 3px; display: flex; "
                                             "focus: none; }\n"
                                             "#inner { font-size: 50%; }"));
    Element* outer = f.Add(f.document, "outer");
    Element* inner = f.Add(outer, "inner");
    f.context.Update();
    const ComputedValues o = outer->GetComputedValues();
    const ComputedValues i = inner->GetComputedValues();
    // Each row compares the child with its parent and says whether they should agree. Several also
    // pin the value, such as a weight of 700, because two elements both left at their defaults
    // would agree as well.
    const struct {
        const char* what;
        bool same;
        bool expected_same;
    } rows[] = {
        {"color", i.color == o.color, true},
        {"cursor", i.cursor == o.cursor && i.cursor == "pointer", true},
        {"letter-spacing", i.letter_spacing == o.letter_spacing && i.letter_spacing == 2, true},
        {"white-space", i.white_space == o.white_space, true},
        {"font-family", i.font_family == o.font_family, true},
        {"text-align", i.text_align == o.text_align, true},
        {"text-transform", i.text_transform == o.text_transform, true},
        {"font-style", i.font_style == o.font_style, true},
        {"font-weight", i.font_weight == o.font_weight && i.font_weight == 700, true},
        {"background-color", i.background_color == o.background_color, false},
        {"opacity", i.opacity == o.opacity, false},
        {"display", i.display == o.display, false},
        {"focus", i.focus == o.focus, false},
        {"padding", inner->GetProperty(PropertyId::PaddingTop) == outer->GetProperty(PropertyId::PaddingTop), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.same, row.expected_same) << row.what;
    }
    // dp times the ratio; the child's 50% of 20; line-height 1.5 of each
    // element's own font size.
    EXPECT_FLOAT_EQ(o.font_size, 20);
    EXPECT_FLOAT_EQ(i.font_size, 10);
    // 1.5 * 20 for the outer element and 1.5 * 10 for the inner: the factor is inherited, not the
    // 30 px it came to on the parent.
    EXPECT_FLOAT_EQ(o.line_height, 30);
    EXPECT_FLOAT_EQ(i.line_height, 15);
    // Inline values stay above every rule, also an id rule.
    inner->SetProperty(PropertyId::Color, Property::Colour({1, 2, 3, 255}));
    // Read without an Update in between: the inline value shows up in the computed values by
    // itself.
    EXPECT_EQ(inner->GetComputedValues().color, (Colourb{1, 2, 3, 255}));
}

TEST(DocStyle, ContainersKeepTheirRulesInOrder) {
    // Equal specificity: the later rule wins.
    auto base = Sheet("div { width: 1px; height: 1px; }");
    // Merging changes base in place and puts the new rules after its own, so width ends at 2 and
    // height stays 1.
    base->MergeStyleSheetContainer(*Sheet("div { width: 2px; }"));
    auto own = Sheet("div { height: 3px; min-width: 3px; }");
    // Combining returns a new container with this one's rules first and base's after them, so base
    // wins ties: height 3 gives way to 1, and min-width 3 stands unopposed. The third row shows
    // that own itself is unchanged.
    auto combined = own->CombineStyleSheetContainer(*base);

    const struct {
        StyleSheetContainerPtr sheet;
        float width, height, min_width;
    } rows[] = {
        {base, 2, 1, -1},    // base, then the file's rules
        {combined, 2, 1, 3}, // the document's own rules, then the base
        {own, -1, 3, 3},
    };
    for (const auto& row : rows) {
        // A fresh document for each sheet, so no rule or element carries over between rows.
        DocFixture f;
        f.document->SetStyleSheetContainer(row.sheet);
        Element* box = f.Add(f.document, "box");
        f.context.Update();
        // Returns -1 when no rule sets the property and -2 when it is set to something without a
        // number, so the table can tell an unset property from a wrong kind of value.
        const auto value = [box](PropertyId id) {
            const Property* p = box->GetProperty(id);
            return p ? p->GetFloat().value_or(-2) : -1.0f;
        };
        EXPECT_EQ(value(PropertyId::Width), row.width);
        EXPECT_EQ(value(PropertyId::Height), row.height);
        EXPECT_EQ(value(PropertyId::MinWidth), row.min_width);
    }
    // The id rule wins over the later class rule whatever the order.
    DocFixture f;
    f.document->SetStyleSheetContainer(Sheet("#box { width: 5px; } div.a { width: 6px; }"));
    Element* box = f.Add(f.document, "box");
    box->SetClass("a", true);
    f.context.Update();
    // 1000000 for the id against 1001 for div.a, so the 5px of the earlier rule stands.
    EXPECT_EQ(box->GetOffsetWidth(), 5);
}

TEST(DocStyle, AReplacedColourParserReachesPropertiesDefinedBefore) {
    ColourParserGuard guard;
    // Kept to compare after the replacement. Code may hold this pointer, so registering a new
    // parser must not change the address, only what it does.
    const PropertyParser* held = GetPropertyParser("color");
    ASSERT_NE(held, nullptr);
    DocFixture f;
    Element* box = f.Add(f.document, "box");
    f.document->SetStyleSheetContainer(Sheet("#box { background-color: blue; }"));
    f.context.Update();
    ASSERT_EQ(box->GetComputedValues().background_color, (Colourb{0, 0, 255, 255}));

    std::vector<StyleSheetReport> reports;
    Sheet("#box { background-color: PrimaryL; }", &reports);
    // While the built-in parser is in place PrimaryL is an unknown value; this shows that the
    // later success comes from the replacement.
    EXPECT_EQ(reports.size(), 1u);
    RegisterPropertyParser("color", std::make_unique<ThemeColours>());
    EXPECT_EQ(GetPropertyParser("color"), held);
    // Reusing the vector is fine, as the helper overwrites it and the earlier report is gone.
    f.document->SetStyleSheetContainer(Sheet("#box { background-color: PrimaryL; border-color: Text red; }", &reports));
    EXPECT_TRUE(reports.empty());
    f.context.Update();
    const ComputedValues v = box->GetComputedValues();
    EXPECT_EQ(v.background_color, (Colourb{180, 140, 255, 255}));
    // Two border colours go to top and bottom, then right and left, so index 0 is Text and index 1
    // is red. It also shows the theme parser reaching each part of a shorthand.
    EXPECT_EQ(v.border_color[0], (Colourb{240, 240, 250, 255}));
    EXPECT_EQ(v.border_color[1], (Colourb{255, 0, 0, 255}));
}

TEST(DocStyle, PluginsSeeEveryDocumentCreated) {
    // Adds a base rule to every document it is told about and counts loads and unloads. It is a
    // local, so it must be unregistered before the test returns.
    struct BaseRules final : Plugin {
        int GetEventClasses() override { return EVT_DOCUMENT; }
        void OnDocumentLoad(ElementDocument* document) override {
            // Works on a copy of the document's container, since the one it holds may be shared
            // with others; a document without a sheet starts from an empty one.
            auto own = document->GetStyleSheetContainer()
                           ? std::make_shared<StyleSheetContainer>(*document->GetStyleSheetContainer())
                           : std::make_shared<StyleSheetContainer>();
            // The document's rules come first and the base after them, the same order as the
            // combined case in the container test.
            document->SetStyleSheetContainer(own->CombineStyleSheetContainer(*base));
            loaded++;
        }
        void OnDocumentUnload(ElementDocument*) override { unloaded++; }
        std::shared_ptr<StyleSheetContainer> base = Sheet("div { height: 7px; }");
        int loaded = 0;
        int unloaded = 0;
    } plugin;
    RegisterPlugin(&plugin);
    // Registered twice on purpose: the load count of 1 below shows that the second call adds no
    // second notification.
    RegisterPlugin(&plugin);
    {
        DocFixture f;
        // The fixture creates one document of its own, before any call in this block.
        EXPECT_EQ(plugin.loaded, 1);
        Element* box = f.Add(f.document, "box");
        f.context.Update();
        EXPECT_EQ(box->GetOffsetHeight(), 7);
        // Creates a second document and unloads it at once, so loads reach 2. Unloads stay at 1
        // because the fixture's own document is still there.
        f.context.UnloadDocument(f.context.CreateDocument());
        EXPECT_EQ(plugin.loaded, 2);
        EXPECT_EQ(plugin.unloaded, 1);
    }
    UnregisterPlugin(&plugin);
    DocFixture after;
    // The document made after unregistering is not counted.
    EXPECT_EQ(plugin.loaded, 2);
}

TEST(DocStyle, ChangesReCascadeOnlyTheirSubtreeAndLayoutOnlyForLayoutProperties) {
    DocFixture f;
    // One rule for each case below: a layout property, a paint property, an attribute on an
    // ancestor and a pseudo-class on the parent.
    f.document->SetStyleSheetContainer(Sheet(".wide { width: 50px; } .red { background-color: red; } "
                                             "#window[mouse-active] .pad { height: 9px; } "
                                             "div:hover > .pad { opacity: 0.5; }"));
    Element* left = f.Add(f.document, "left");
    Element* leaf = f.Add(left, "leaf");
    // Its id is "window", not "right", because the attribute rule selects #window.
    Element* right = f.Add(f.document, "window");
    Element* pad = f.Add(right, "pad");
    pad->SetClass("pad", true);
    f.context.Update();
    // Baselines are taken after the first Update, so the cost of building the tree is not counted.
    const uint64_t layouts = f.document->GetLayoutCount();
    const uint64_t restyles = f.document->GetRestyleCount();

    leaf->SetClass("red", true);
    f.context.Update();
    // The count goes up by one for each element cascaded again: just the leaf here, not its parent
    // or the other branch. A background colour moves nothing, so the layout count stands still.
    EXPECT_EQ(f.document->GetRestyleCount(), restyles + 1);
    EXPECT_EQ(f.document->GetLayoutCount(), layouts);
    EXPECT_EQ(leaf->GetComputedValues().background_color, (Colourb{255, 0, 0, 255}));

    leaf->SetClass("wide", true);
    f.context.Update();
    EXPECT_EQ(f.document->GetRestyleCount(), restyles + 2);
    // Width does affect layout, so the same kind of class change now costs one layout besides its
    // one restyle.
    EXPECT_EQ(f.document->GetLayoutCount(), layouts + 1);
    EXPECT_EQ(leaf->GetOffsetWidth(), 50);

    // The attribute on #window re-cascades it and its child.
    right->SetAttribute("mouse-active", true);
    f.context.Update();
    // Two more on top of the earlier two: #window and its child pad, with the left branch left
    // alone.
    EXPECT_EQ(f.document->GetRestyleCount(), restyles + 4);
    EXPECT_EQ(pad->GetOffsetHeight(), 9);
    right->RemoveAttribute("mouse-active");
    f.context.Update();
    // Taking the attribute away has to cascade again too; without the rule pad has no height and
    // no content, so it falls back to 0.
    EXPECT_EQ(pad->GetOffsetHeight(), 0);

    right->SetPseudoClass("hover", true);
    f.context.Update();
    // The state changes on the parent and the styled element is its child, so restyling the parent
    // alone would miss this rule.
    EXPECT_FLOAT_EQ(pad->GetComputedValues().opacity, 0.5f);
    // Setting what is already set re-cascades nothing.
    const uint64_t now = f.document->GetRestyleCount();
    right->SetPseudoClass("hover", true);
    leaf->SetClass("red", true);
    f.context.Update();
    // Both calls set a state that already holds, and even with an Update after them the count must
    // not move.
    EXPECT_EQ(f.document->GetRestyleCount(), now);
}

} // namespace
} // namespace xlateui::doc::test
