// The inner-markup parser and the element trees built from it.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "xlateui/doc/markup.h"

namespace xlateui::doc::test {
namespace {

// Each input is compared in its serialised form, which settles several spellings on one: tag names
// in lower case, attribute values in double quotes, bare attributes left bare. Elements still open
// at the end are closed there, and a closing tag also closes the elements opened inside its own,
// as with the crossed b and i.
TEST(DocMarkup, ParsesTextEntitiesBreaksAndElements) {
    const struct {
        const char* markup;
        const char* canonical; // the serialised nodes
    } cases[] = {
        {"plain text", "plain text"},
        {"a &quot;b&quot; &amp; &lt;c&gt;", "a &quot;b&quot; &amp; &lt;c&gt;"},
        {"one<br/>two<BR>three", "one<br/>two<br/>three"},
        {"<span id=\"x\" class='y' flag>in <em>side</em></span>!",
         "<span id=\"x\" class=\"y\" flag>in <em>side</em></span>!"},
        {"<xlate-color primary>hi</xlate-color>", "<xlate-color primary>hi</xlate-color>"},
        {"<div a=1>unclosed", "<div a=\"1\">unclosed</div>"},
        {"<b><i>crossed</b>after", "<b><i>crossed</i></b>after"},
        // Malformed pieces stay as text.
        {"a < b > c", "a &lt; b &gt; c"},
        {"</nothing>open", "&lt;/nothing&gt;open"},
        {"<a b=\"unterminated>", "&lt;a b=&quot;unterminated&gt;"},
        {"<a b=>x", "&lt;a b=&gt;x"},
        {"&unknown; &amp", "&amp;unknown; &amp;amp"},
        {"<1tag>", "&lt;1tag&gt;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const auto nodes = ParseInnerMarkup(c.markup);
        const std::string canonical = SerialiseMarkup(nodes);
        EXPECT_EQ(canonical, c.canonical);
        // The canonical text has to parse back to the same nodes, so nothing may be lost or
        // escaped twice on the way. For malformed input this also means that the pieces kept as
        // text form the same nodes as the escaped text does.
        EXPECT_EQ(ParseInnerMarkup(canonical), nodes);
    }
}

TEST(DocMarkup, NestingPastTheLimitStaysText) {
    std::string deep;
    // Five tags more than the limit, none of them closed, so that the part past the limit has a
    // known length.
    for (size_t i = 0; i < kMaxMarkupDepth + 5; i++) {
        deep += "<span>";
    }
    const auto nodes = ParseInnerMarkup(deep);
    size_t depth = 0;
    const std::vector<MarkupNode>* level = &nodes;
    // Follows the first child downwards, counting elements, and stops at an empty level or at the
    // first node that is not an element. The empty check has to come first, since front() on an
    // empty vector is undefined.
    while (!level->empty() && level->front().kind == MarkupNode::Kind::Element) {
        depth++;
        level = &level->front().children;
    }
    EXPECT_EQ(depth, kMaxMarkupDepth);
    // The five surplus tags must be joined in a single text node at the deepest level. The check
    // also guards the front() call below.
    ASSERT_EQ(level->size(), 1u);
    EXPECT_EQ(level->front().text, "<span><span><span><span><span>");
}

TEST(DocMarkup, InnerRmlBuildsElementsThroughTheInstancers) {
    // A type of its own lets the cast further down tell an element made by the registered function
    // from one made in the default way. The name is registered in mixed case and used in upper
    // case, so the lookup must ignore case.
    struct Tagged : Element {
        explicit Tagged(std::string tag) : Element(std::move(tag)) {}
    };
    RegisterElementInstancer("Test-Tagged",
                             [](std::string_view tag) { return std::make_unique<Tagged>(std::string(tag)); });
    DocFixture f;
    Element* box = f.Add(f.document, "box");
    box->SetInnerRML("x &amp; y<br/><TEST-TAGGED id=\"t\" on>z</TEST-TAGGED>");
    // The three are the text, the break and the tagged element. The indexed reads below depend on
    // this count.
    ASSERT_EQ(box->GetNumChildren(), 3);
    auto* text = dynamic_cast<ElementText*>(box->GetChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "x & y");
    EXPECT_EQ(box->GetChild(1)->GetTagName(), "br");
    Element* tagged = f.document->GetElementById("t");
    ASSERT_NE(dynamic_cast<Tagged*>(tagged), nullptr);
    EXPECT_EQ(tagged->GetOwnerDocument(), f.document);
    // An attribute written without a value is stored as true, and it is written back without one
    // when the markup is serialised.
    EXPECT_EQ(*tagged->GetAttribute("on"), Variant(true));
    EXPECT_EQ(box->GetInnerRML(), "x &amp; y<br/><test-tagged id=\"t\" on>z</test-tagged>");
    // Replacing the markup drops the old children, focus included.
    ASSERT_TRUE(tagged->Focus());
    // The element holding the focus is among those dropped, and the focus passes to the document.
    // The raw pointers text and tagged must not be used after this call.
    box->SetInnerRML("gone");
    EXPECT_EQ(f.context.GetFocusElement(), f.document);
    EXPECT_EQ(box->GetInnerRML(), "gone");
}

// Until the header gives a folder, a relative path comes back unchanged. Afterwards the folder and
// a slash are put in front, except for a path that already starts with a slash.
TEST(DocMarkup, RelativeSourcesResolveAgainstTheHeaderFolder) {
    DocFixture f;
    EXPECT_EQ(f.document->ResolveSourcePath("icons/a.svg"), "icons/a.svg");
    f.document->ProcessHeader({"assets"});
    EXPECT_EQ(f.document->GetSourceURL(), "assets");
    EXPECT_EQ(f.document->ResolveSourcePath("icons/a.svg"), "assets/icons/a.svg");
    EXPECT_EQ(f.document->ResolveSourcePath("/abs/b.png"), "/abs/b.png");
}

// The enumerators are pinned to their numbers, so inserting or reordering one of these keywords
// fails here.
TEST(DocMarkup, PropertyStoreKeepsKeywordOrdersAndLocalValues) {
    EXPECT_EQ(static_cast<int>(style::Display::None), 0);
    EXPECT_EQ(static_cast<int>(style::Display::Flex), 5);
    EXPECT_EQ(static_cast<int>(style::Display::TableCell), 13);
    EXPECT_EQ(static_cast<int>(style::FlexDirection::RowReverse), 1);
    EXPECT_EQ(static_cast<int>(style::FlexDirection::Column), 2);
    EXPECT_EQ(static_cast<int>(style::BoxSizing::BorderBox), 1);
    // Going from id to name and back also shows that the names are distinct: if two ids shared
    // one, the lookup could return only one of them. Id 0 is left out.
    for (int i = 1; i < static_cast<int>(PropertyId::NumDefinedIds); i++) {
        const auto id = static_cast<PropertyId>(i);
        EXPECT_EQ(GetPropertyId(GetPropertyName(id)), id) << GetPropertyName(id);
    }
    DocFixture f;
    Element* e = f.Add(f.document, "e");
    e->SetProperty(PropertyId::FontWeight, Property::Keyword(style::kFontWeightBold));
    e->SetProperty(PropertyId::NavUp, Property::String("#other"));
    ASSERT_NE(e->GetLocalProperty(PropertyId::FontWeight), nullptr);
    EXPECT_EQ(e->GetLocalProperty(PropertyId::FontWeight)->GetInt(), 700);
    EXPECT_EQ(*e->GetLocalProperty(PropertyId::NavUp)->GetString(), "#other");
    e->RemoveProperty(PropertyId::NavUp);
    EXPECT_EQ(e->GetLocalProperty(PropertyId::NavUp), nullptr);
    // A keyword outside the property's table falls back to the default.
    e->SetProperty(PropertyId::Display, Property::Keyword(99));
    // The value is read with no Update after the change, so the computed values must already
    // reflect it here.
    EXPECT_EQ(e->GetComputedValues().display, style::Display::Block);
}

} // namespace
} // namespace xlateui::doc::test
