// Style setters against the exact property map they leave: ids, units and
// keyword indices; display memory through hide and unhide; transform merging.
#include <functional>

#include "core_support.h"

namespace xlateui::test {
namespace {

using doc::Property;
using doc::PropertyId;
using Map = Style::PropertyMap;

// The expected values are raw indices rather than enum names, so a reordered keyword table shows
// up as a failure.
Property kw(int k) {
    return Property::Keyword(k);
}

// One call and the complete map it must leave. As whole maps are compared, a property set by
// mistake fails the row just as a missing one does.
struct SetterRow {
    const char* name;
    std::function<void(Style&)> set;
    Map expected;
};

// An enum value past its range has two outcomes here. Position, cursor, flex direction, font
// style, pointer events and navigation write nothing, so the map stays empty. Display,
// justify-content and white-space write a fallback keyword: display 14 gives 1, justify 6 and
// white-space 5 give 0. A bad unit keeps its number, 7, with the unit Unknown.
TEST_F(CoreTest, SettersLeaveTheExactPropertyMap) {
    // The alpha of 255 has to arrive in all four border colours, as one setter call fans out to
    // the four sides.
    const Color red{200, 10, 20, 255};
    // Builds the expected colour from plain channel numbers, so the rows don't depend on the
    // setter's own conversion.
    const auto colour = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Property::Colour({r, g, b, a}); };
    // Theme colours come from test_theme, where entry i is (i, 2i, 3i, 100 + i): Primary gives 16,
    // 32, 48 with alpha 116. An alpha of -1 keeps that 116, while 128 replaces it. A larger number
    // is cut to its low byte, so 0x1FF becomes 0xFF, which is 255.
    const SetterRow rows[] = {
        {"position absolute", [](Style& s) { s.set_position(Position::Absolute); }, {{PropertyId::Position, kw(2)}}},
        {"position out of range", [](Style& s) { s.set_position(static_cast<Position>(4)); }, {}},
        {"inset",
         [](Style& s) { s.set_inset(3, Unit::Dp); },
         {{PropertyId::Top, Property(3, doc::Unit::Dp)},
          {PropertyId::Right, Property(3, doc::Unit::Dp)},
          {PropertyId::Bottom, Property(3, doc::Unit::Dp)},
          {PropertyId::Left, Property(3, doc::Unit::Dp)}}},
        {"width percent",
         [](Style& s) { s.set_width(50, Unit::Percent); },
         {{PropertyId::Width, Property(50, doc::Unit::Percent)}}},
        {"unit out of range",
         [](Style& s) { s.set_height(7, static_cast<Unit>(3)); },
         {{PropertyId::Height, Property(7, doc::Unit::Unknown)}}},
        {"width auto", [](Style& s) { s.set_width_auto(); }, {{PropertyId::Width, kw(0)}}},
        {"margin auto",
         [](Style& s) { s.set_margin_auto(); },
         {{PropertyId::MarginTop, kw(0)},
          {PropertyId::MarginRight, kw(0)},
          {PropertyId::MarginBottom, kw(0)},
          {PropertyId::MarginLeft, kw(0)}}},
        {"border colour",
         [red](Style& s) { s.set_border_color(red); },
         {{PropertyId::BorderTopColor, colour(200, 10, 20, 255)},
          {PropertyId::BorderRightColor, colour(200, 10, 20, 255)},
          {PropertyId::BorderBottomColor, colour(200, 10, 20, 255)},
          {PropertyId::BorderLeftColor, colour(200, 10, 20, 255)}}},
        {"theme colour keeps its alpha",
         [](Style& s) { s.set_background_color(ThemeColor::Primary, -1); },
         {{PropertyId::BackgroundColor, colour(16, 32, 48, 116)}}},
        {"theme colour with an alpha",
         [](Style& s) { s.set_background_color(ThemeColor::Primary, 128); },
         {{PropertyId::BackgroundColor, colour(16, 32, 48, 128)}}},
        {"theme alpha takes the low byte",
         [](Style& s) { s.set_color(ThemeColor::Text, 0x1FF); },
         {{PropertyId::Color, colour(7, 14, 21, 255)}}},
        {"cursor pointer",
         [](Style& s) { s.set_cursor(Cursor::Pointer); },
         {{PropertyId::Cursor, Property::String("pointer")}}},
        {"cursor none", [](Style& s) { s.set_cursor(Cursor::None); }, {{PropertyId::Cursor, Property::String("")}}},
        {"cursor out of range", [](Style& s) { s.set_cursor(static_cast<Cursor>(2)); }, {}},
        {"opacity", [](Style& s) { s.set_opacity(0.5f); }, {{PropertyId::Opacity, Property(0.5f, doc::Unit::Number)}}},
        {"display flex", [](Style& s) { s.set_display(Display::Flex); }, {{PropertyId::Display, kw(5)}}},
        {"display past the table",
         [](Style& s) { s.set_display(static_cast<Display>(14)); },
         {{PropertyId::Display, kw(1)}}},
        {"column is column",
         [](Style& s) { s.set_flex_direction(FlexDirection::Column); },
         {{PropertyId::FlexDirection, kw(2)}}},
        {"row-reverse",
         [](Style& s) { s.set_flex_direction(FlexDirection::RowReverse); },
         {{PropertyId::FlexDirection, kw(1)}}},
        {"flex direction out of range", [](Style& s) { s.set_flex_direction(static_cast<FlexDirection>(4)); }, {}},
        {"flex",
         [](Style& s) { s.set_flex(2, 0); },
         {{PropertyId::FlexGrow, Property(2, doc::Unit::Number)},
          {PropertyId::FlexShrink, Property(0, doc::Unit::Number)},
          {PropertyId::FlexBasis, kw(0)}}},
        {"justify past the table",
         [](Style& s) { s.set_justify_content(static_cast<JustifyContent>(6)); },
         {{PropertyId::JustifyContent, kw(0)}}},
        {"align centre", [](Style& s) { s.set_align_items(AlignItems::Center); }, {{PropertyId::AlignItems, kw(2)}}},
        {"overflow",
         [](Style& s) { s.set_overflow(Overflow::Scroll); },
         {{PropertyId::OverflowX, kw(3)}, {PropertyId::OverflowY, kw(3)}}},
        {"font weight is the weight", [](Style& s) { s.set_font_weight(600); }, {{PropertyId::FontWeight, kw(600)}}},
        {"font style out of range", [](Style& s) { s.set_font_style(static_cast<FontStyle>(2)); }, {}},
        {"typography row 2",
         [](Style& s) { s.set_typography(Typography{2}); },
         {{PropertyId::FontSize, Property(36, doc::Unit::Dp)},
          {PropertyId::LetterSpacing, Property(2.52f, doc::Unit::Dp)},
          {PropertyId::LineHeight, Property(36, doc::Unit::Dp)},
          {PropertyId::FontWeight, kw(700)},
          {PropertyId::FontStyle, kw(0)}}},
        {"white-space past the table",
         [](Style& s) { s.set_white_space(static_cast<WhiteSpace>(5)); },
         {{PropertyId::WhiteSpace, kw(0)}}},
        {"gap",
         [](Style& s) { s.set_gap(4, Unit::Px); },
         {{PropertyId::RowGap, Property(4, doc::Unit::Px)}, {PropertyId::ColumnGap, Property(4, doc::Unit::Px)}}},
        {"drag-drop", [](Style& s) { s.set_drag(Drag::DragDrop); }, {{PropertyId::Drag, kw(2)}}},
        {"tab index other than auto",
         [](Style& s) { s.set_tab_index(static_cast<TabIndex>(7)); },
         {{PropertyId::TabIndex, kw(0)}}},
        {"focusable", [](Style& s) { s.set_focusable(false); }, {{PropertyId::Focus, kw(0)}}},
        {"pointer events out of range", [](Style& s) { s.set_pointer_events(static_cast<PointerEvents>(2)); }, {}},
        {"font family",
         [](Style& s) { s.set_font_family("chiaro"); },
         {{PropertyId::FontFamily, Property::String("chiaro")}}},
        {"nav manual",
         [](Style& s) { s.set_nav_manual(NavDirection::Left, "#a"); },
         {{PropertyId::NavLeft, Property::String("#a")}}},
        {"nav out of range", [](Style& s) { s.set_nav_auto(static_cast<NavDirection>(4)); }, {}},
    };
    for (const SetterRow& row : rows) {
        // A fresh style per row, so that no property carries over into the next exact comparison.
        Style style;
        row.set(style);
        EXPECT_EQ(style.get_properties(), row.expected) << row.name;
    }
}

// Hiding overwrites the Display property, so the style has to remember the value to bring back.
// The rows differ in what that memory holds when unhide runs; display is the keyword index
// expected at the end.
TEST_F(CoreTest, HideAndUnhideRememberTheDisplay) {
    const struct {
        const char* name;
        std::function<void(Style&)> steps;
        int display;
    } rows[] = {
        {"fresh style",
         [](Style& s) {
             // Nothing was set before, so unhide has no display to recall and falls back to 1,
             // block.
             s.hide();
             s.unhide();
         },
         1},
        {"flex survives two hides",
         [](Style& s) {
             s.set_display(Display::Flex);
             s.hide();
             // The second hide finds the display already none. Were that remembered, unhide would
             // bring back 0 instead of 5.
             s.hide();
             s.unhide();
         },
         5},
        {"none leaves the memory",
         [](Style& s) {
             s.set_display(Display::InlineBlock);
             // None set through set_display isn't remembered either, so unhide returns to the
             // inline-block set before it, index 3.
             s.set_display(Display::None);
             s.unhide();
         },
         3},
        {"hidden stays hidden",
         [](Style& s) {
             s.set_display(Display::Flex);
             s.hide();
         },
         0},
    };
    for (const auto& row : rows) {
        Style style;
        row.steps(style);
        // Checks the stored property and the getter separately, as the elements are styled from
        // the first and callers ask the second.
        EXPECT_EQ(style.get_properties().at(PropertyId::Display), kw(row.display)) << row.name;
        EXPECT_EQ(static_cast<int>(style.get_display()), row.display) << row.name;
    }
    Style text;
    // A Display that isn't a keyword reads as None. The hide that follows leaves the string in
    // place instead of writing a keyword over it.
    text.set_property(PropertyId::Display, Property::String("odd"));
    EXPECT_EQ(text.get_display(), Display::None);
    text.hide();
    EXPECT_EQ(text.get_properties().at(PropertyId::Display), Property::String("odd"));
}

// A primitive of a kind already present is replaced where it stands. Order matters because
// transforms don't commute, so moving an updated translation to the end would change the picture.
TEST_F(CoreTest, TransformsKeepOnePrimitiveOfEachKindInFirstSetOrder) {
    Style style;
    // With no primitive set there is no transform at all, not an empty one.
    EXPECT_EQ(style.get_transform(), nullptr);
    style.set_translate_2D(5, 6, Unit::Dp);
    style.set_rotation(30);
    // Takes over slot 0 with both its values and its unit: 5, 6 dp becomes 7, 8 px. Rotation stays
    // in slot 1 and the scale set next goes to slot 2, three primitives from four calls.
    style.set_translate_2D(7, 8, Unit::Px);
    style.set_scale_2D(2, 3);
    const doc::TransformPtr t = style.get_transform();
    // These two checks must stop the test, since the lines below dereference the pointer and index
    // up to 2.
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->primitives.size(), 3u);
    EXPECT_EQ(t->primitives[0].type, doc::TransformType::Translate2D);
    EXPECT_EQ(t->primitives[0].values[0], 7);
    EXPECT_EQ(t->primitives[0].unit, doc::Unit::Px);
    EXPECT_EQ(t->primitives[1].type, doc::TransformType::Rotate2D);
    EXPECT_EQ(t->primitives[1].values[0], 30);
    EXPECT_EQ(t->primitives[2].type, doc::TransformType::Scale2D);
}

// The throw has to come before anything is written, so a caller that catches it still holds an
// unchanged style.
TEST_F(CoreTest, ThemeColoursNeedAnInstalledTheme) {
    // No need to put the theme back: SetUp installs test_theme again before each test.
    install_theme_colors(nullptr);
    Style style;
    EXPECT_THROW(style.set_color(ThemeColor::Text, -1), std::runtime_error);
    EXPECT_TRUE(style.get_properties().empty());
}

// No layout or update runs between a setter and its check, so the value must be written through
// during the call itself.
TEST_F(CoreTest, ElementSettersReachTheLibraryElementAtOnce) {
    const ContextId context = create_context();
    context.open();
    Label* label = context.create_element<Label>(context.get_root_element());
    // Every element starts as a border-box block.
    EXPECT_EQ(*label->get_base()->GetLocalProperty(PropertyId::Display), kw(1));
    // GetLocalProperty returns a pointer that is null for a property not set on the element, so
    // the dereference relies on the element's starting styles.
    EXPECT_EQ(*label->get_base()->GetLocalProperty(PropertyId::BoxSizing), kw(1));
    label->set_flex_direction(FlexDirection::Column);
    EXPECT_EQ(*label->get_base()->GetLocalProperty(PropertyId::FlexDirection), kw(2));
    // Clearing removes the local property altogether, hence the null pointer below instead of a
    // default value.
    label->clear_property(PropertyId::FlexDirection);
    EXPECT_EQ(label->get_base()->GetLocalProperty(PropertyId::FlexDirection), nullptr);
    Label* target = context.create_element<Label>(context.get_root_element());
    // The element overload stores a selector, a hash sign and the target's id, not a pointer. The
    // target therefore has to exist with its id by the time of the call.
    label->set_nav(NavDirection::Down, target);
    EXPECT_EQ(*label->get_base()->GetLocalProperty(PropertyId::NavDown), Property::String("#" + target->get_id()));
    context.close();
}

} // namespace
} // namespace xlateui::test
