/*
 * Turns typed style setters into document properties, kept in properties_ with one entry per
 * PropertyId, so a later call for the same property replaces the earlier one. Lengths, keywords
 * and colours each have a helper that builds the Property and hands it to set_property. Theme
 * colours come from one reader shared by the whole process behind a mutex; it must be installed
 * before a setter that takes a ThemeColor is called. Display and transform also depend on earlier
 * calls: hiding remembers the display to bring back, and transform setters merge into the stored
 * list.
 */
#include "xlateui/style.h"

#include <mutex>
#include <stdexcept>

#include "xlateui/element.h"

namespace xlateui {

using doc::Property;
using doc::PropertyId;

namespace {

// Guards g_theme_reader, both when it is replaced and while it runs.
std::mutex g_theme_mutex;
ThemeColorReader g_theme_reader;

constexpr TypographyRow kTypography[kTypographyCount] = {
    {68, 68, 4.76f, 700, 0}, {52, 52, 3.64f, 700, 0}, {36, 36, 2.52f, 700, 0}, {36, 36, 3.96f, 700, 0},
    {28, 28, 3.08f, 700, 0}, {20, 20, 2.8f, 700, 0},  {18, 18, 2.52f, 400, 0}, {20, 20, 0, 400, 0},
};

// Indexed by the number of a NavDirection, so the order here must follow that enum: 0 is up, 1
// right, 2 down, 3 left.
constexpr PropertyId kNavProperties[4] = {PropertyId::NavUp, PropertyId::NavRight, PropertyId::NavDown,
                                          PropertyId::NavLeft};

// On false, id is left untouched. The callers pass an uninitialised one, so they may use it only
// after a true result.
bool nav_property(NavDirection direction, PropertyId& id) {
    const int d = static_cast<int>(direction);
    if (d < 0 || d > 3) {
        return false;
    }
    id = kNavProperties[d];
    return true;
}

// Values at or past `count` take `fallback`.
int clamp_keyword(int value, int count, int fallback) {
    // Negative numbers take the fallback as well: with a count of 4 and a fallback of 0, both -1
    // and 4 give 0.
    return value >= 0 && value < count ? value : fallback;
}

Color themed(ThemeColor color, int alpha) {
    Color c = get_theme_color(color);
    // An alpha of -1 keeps the theme's own. Other numbers replace it by their low eight bits and
    // are not capped: 128 stays 128, but 300 becomes 44.
    if (alpha != -1) {
        c.a = static_cast<uint8_t>(alpha & 0xFF);
    }
    return c;
}

} // namespace

void install_theme_colors(ThemeColorReader reader) {
    std::lock_guard lock(g_theme_mutex);
    g_theme_reader = std::move(reader);
}

// Throws while no reader is installed, and so do the setters that take a ThemeColor. The reader
// runs with the mutex held, so it must not call back into this function or install_theme_colors:
// std::mutex cannot be locked twice by one thread.
Color get_theme_color(ThemeColor color) {
    std::lock_guard lock(g_theme_mutex);
    if (!g_theme_reader) {
        throw std::runtime_error(
            "Theme colours have not been installed. Run xlateui::install_theme_colors(...) first.");
    }
    return g_theme_reader(color);
}

const TypographyRow& get_typography(Typography row) {
    const int r = static_cast<int>(row);
    // Numbers outside the table fall back to row 6 instead of failing.
    return kTypography[r >= 0 && r < kTypographyCount ? r : 6];
}

void Style::set_property(PropertyId id, const Property& property) {
    properties_[id] = property;
}

// Removes the entry altogether, unlike the "auto" and "none" setters, which store a keyword.
// Clearing a property that was not set does nothing.
void Style::clear_property(PropertyId id) {
    properties_.erase(id);
}

void Style::set_nav_auto(NavDirection direction) {
    PropertyId id;
    if (nav_property(direction, id)) {
        set_keyword(id, static_cast<int>(doc::style::Nav::Auto));
    }
}

void Style::set_nav_none(NavDirection direction) {
    PropertyId id;
    if (nav_property(direction, id)) {
        set_keyword(id, static_cast<int>(doc::style::Nav::None));
    }
}

// Stores the target's id as a "#id" string at the time of the call, so no pointer to the target is
// kept and a later change of its id is not followed. A null target leaves the earlier setting in
// place.
void Style::set_nav(NavDirection direction, Element* target) {
    PropertyId id;
    if (target && nav_property(direction, id)) {
        set_property(id, Property::String("#" + target->get_id()));
    }
}

// The text is stored as given. No "#" is put in front as in set_nav, so the caller must supply it
// where it is needed.
void Style::set_nav_manual(NavDirection direction, const std::string& value) {
    PropertyId id;
    if (nav_property(direction, id)) {
        set_property(id, Property::String(value));
    }
}

// A unit outside the three cases is still stored, marked Unknown; the setter does not skip it.
void Style::set_length(PropertyId id, float value, Unit unit) {
    doc::Unit u = doc::Unit::Unknown;
    switch (unit) {
        case Unit::Px:
            u = doc::Unit::Px;
            break;
        case Unit::Dp:
            u = doc::Unit::Dp;
            break;
        case Unit::Percent:
            u = doc::Unit::Percent;
            break;
    }
    set_property(id, Property(value, u));
}

void Style::set_keyword(PropertyId id, int keyword) {
    set_property(id, Property::Keyword(keyword));
}

void Style::set_colour(PropertyId id, Color color) {
    set_property(id, Property::Colour({color.r, color.g, color.b, color.a}));
}

void Style::set_position(Position position) {
    // Values past the keyword list set nothing.
    const int p = static_cast<int>(position);
    if (p >= 0 && p < 4) {
        set_keyword(PropertyId::Position, p);
    }
}

void Style::set_left(float value, Unit unit) {
    set_length(PropertyId::Left, value, unit);
}
void Style::set_top(float value, Unit unit) {
    set_length(PropertyId::Top, value, unit);
}
void Style::set_right(float value, Unit unit) {
    set_length(PropertyId::Right, value, unit);
}
void Style::set_bottom(float value, Unit unit) {
    set_length(PropertyId::Bottom, value, unit);
}

// Sets the four edges only. The position stays as it was, unlike in fill_parent, which makes the
// element absolute as well.
void Style::set_inset(float value, Unit unit) {
    set_top(value, unit);
    set_left(value, unit);
    set_right(value, unit);
    set_bottom(value, unit);
}

// With absolute placement and all four edges at zero, the box stretches over its containing block
// as long as width and height are auto.
void Style::fill_parent() {
    set_position(Position::Absolute);
    set_top(0, Unit::Dp);
    set_right(0, Unit::Dp);
    set_bottom(0, Unit::Dp);
    set_left(0, Unit::Dp);
}

void Style::set_width(float value, Unit unit) {
    set_length(PropertyId::Width, value, unit);
}
void Style::set_height(float value, Unit unit) {
    set_length(PropertyId::Height, value, unit);
}
// Shares its entry with set_width, so whichever of the two is called last holds.
void Style::set_width_auto() {
    set_keyword(PropertyId::Width, doc::style::kAuto);
}
void Style::set_height_auto() {
    set_keyword(PropertyId::Height, doc::style::kAuto);
}
void Style::set_min_width(float value, Unit unit) {
    set_length(PropertyId::MinWidth, value, unit);
}
void Style::set_min_height(float value, Unit unit) {
    set_length(PropertyId::MinHeight, value, unit);
}
void Style::set_max_width(float value, Unit unit) {
    set_length(PropertyId::MaxWidth, value, unit);
}
void Style::set_max_height(float value, Unit unit) {
    set_length(PropertyId::MaxHeight, value, unit);
}

// Writes four separate entries, so a single side has to be set afterwards: 12 for all and then 8
// for the left leaves 8, 12, 12, 12. Called the other way round, the 8 is lost. Margin, border and
// radius setters work alike.
void Style::set_padding(float value, Unit unit) {
    set_padding_left(value, unit);
    set_padding_top(value, unit);
    set_padding_right(value, unit);
    set_padding_bottom(value, unit);
}
void Style::set_padding_left(float value, Unit unit) {
    set_length(PropertyId::PaddingLeft, value, unit);
}
void Style::set_padding_top(float value, Unit unit) {
    set_length(PropertyId::PaddingTop, value, unit);
}
void Style::set_padding_right(float value, Unit unit) {
    set_length(PropertyId::PaddingRight, value, unit);
}
void Style::set_padding_bottom(float value, Unit unit) {
    set_length(PropertyId::PaddingBottom, value, unit);
}

void Style::set_margin(float value, Unit unit) {
    set_margin_left(value, unit);
    set_margin_top(value, unit);
    set_margin_right(value, unit);
    set_margin_bottom(value, unit);
}
void Style::set_margin_left(float value, Unit unit) {
    set_length(PropertyId::MarginLeft, value, unit);
}
void Style::set_margin_top(float value, Unit unit) {
    set_length(PropertyId::MarginTop, value, unit);
}
void Style::set_margin_right(float value, Unit unit) {
    set_length(PropertyId::MarginRight, value, unit);
}
void Style::set_margin_bottom(float value, Unit unit) {
    set_length(PropertyId::MarginBottom, value, unit);
}

// Auto margins on the left and right share out the free width, which centres a box of fixed width
// in normal flow.
void Style::set_margin_auto() {
    set_keyword(PropertyId::MarginLeft, doc::style::kAuto);
    set_keyword(PropertyId::MarginTop, doc::style::kAuto);
    set_keyword(PropertyId::MarginRight, doc::style::kAuto);
    set_keyword(PropertyId::MarginBottom, doc::style::kAuto);
}
void Style::set_margin_left_auto() {
    set_keyword(PropertyId::MarginLeft, doc::style::kAuto);
}
void Style::set_margin_right_auto() {
    set_keyword(PropertyId::MarginRight, doc::style::kAuto);
}

void Style::set_border_width(float value, Unit unit) {
    set_length(PropertyId::BorderTopWidth, value, unit);
    set_length(PropertyId::BorderBottomWidth, value, unit);
    set_length(PropertyId::BorderLeftWidth, value, unit);
    set_length(PropertyId::BorderRightWidth, value, unit);
}
void Style::set_border_left_width(float value, Unit unit) {
    set_length(PropertyId::BorderLeftWidth, value, unit);
}
void Style::set_border_top_width(float value, Unit unit) {
    set_length(PropertyId::BorderTopWidth, value, unit);
}
void Style::set_border_bottom_width(float value, Unit unit) {
    set_length(PropertyId::BorderBottomWidth, value, unit);
}

void Style::set_border_radius(float value, Unit unit) {
    set_border_top_left_radius(value, unit);
    set_border_top_right_radius(value, unit);
    set_border_bottom_left_radius(value, unit);
    set_border_bottom_right_radius(value, unit);
}
void Style::set_border_top_left_radius(float value, Unit unit) {
    set_length(PropertyId::BorderTopLeftRadius, value, unit);
}
void Style::set_border_top_right_radius(float value, Unit unit) {
    set_length(PropertyId::BorderTopRightRadius, value, unit);
}
void Style::set_border_bottom_left_radius(float value, Unit unit) {
    set_length(PropertyId::BorderBottomLeftRadius, value, unit);
}
void Style::set_border_bottom_right_radius(float value, Unit unit) {
    set_length(PropertyId::BorderBottomRightRadius, value, unit);
}

// Takes a finished colour; the ThemeColor form below looks its colour up first and then comes
// here.
void Style::set_background_color(Color color) {
    set_colour(PropertyId::BackgroundColor, color);
}
// The theme is read now and plain red, green, blue and alpha are stored, so installing another
// reader later does not recolour styles already set. This holds for the other ThemeColor setters
// too.
void Style::set_background_color(ThemeColor color, int alpha) {
    set_background_color(themed(color, alpha));
}

void Style::set_border_color(Color color) {
    set_colour(PropertyId::BorderTopColor, color);
    set_colour(PropertyId::BorderBottomColor, color);
    set_colour(PropertyId::BorderLeftColor, color);
    set_colour(PropertyId::BorderRightColor, color);
}
void Style::set_border_color(ThemeColor color, int alpha) {
    set_border_color(themed(color, alpha));
}
// Changes one side only, so it has to follow a set_border_color call, which would overwrite it.
void Style::set_border_left_color(ThemeColor color, int alpha) {
    set_colour(PropertyId::BorderLeftColor, themed(color, alpha));
}
void Style::set_border_top_color(ThemeColor color, int alpha) {
    set_colour(PropertyId::BorderTopColor, themed(color, alpha));
}
void Style::set_border_bottom_color(ThemeColor color, int alpha) {
    set_colour(PropertyId::BorderBottomColor, themed(color, alpha));
}

void Style::set_color(Color color) {
    set_colour(PropertyId::Color, color);
}
void Style::set_color(ThemeColor color, int alpha) {
    set_color(themed(color, alpha));
}
void Style::set_image_color(ThemeColor color, int alpha) {
    set_colour(PropertyId::ImageColor, themed(color, alpha));
}

// None writes an entry of its own and does not remove the property. Values other than None and
// Pointer store nothing and leave the earlier cursor.
void Style::set_cursor(Cursor cursor) {
    if (cursor == Cursor::None) {
        set_property(PropertyId::Cursor, Property::String(""));
    } else if (cursor == Cursor::Pointer) {
        set_property(PropertyId::Cursor, Property::String("pointer"));
    }
}

// Stored as given, without limiting it to the range 0 to 1.
void Style::set_opacity(float opacity) {
    set_property(PropertyId::Opacity, Property(opacity, doc::Unit::Number));
}

void Style::set_display(Display display) {
    const int d = clamp_keyword(static_cast<int>(display), 14, static_cast<int>(Display::Block));
    set_keyword(PropertyId::Display, d);
    // None is not remembered, so unhide can bring back the last visible mode: Flex, then None,
    // then unhide gives Flex again.
    if (d != static_cast<int>(Display::None)) {
        remembered_display_ = static_cast<Display>(d);
    }
}

// Without an entry the answer is Block, while an entry that holds no integer reads as None. hide
// makes the same two assumptions.
Display Style::get_display() const {
    const auto it = properties_.find(PropertyId::Display);
    if (it == properties_.end()) {
        return Display::Block;
    }
    const std::optional<int> v = it->second.GetInt();
    if (!v) {
        return Display::None;
    }
    return static_cast<Display>(clamp_keyword(*v, 14, static_cast<int>(Display::Block)));
}

void Style::hide() {
    const auto it = properties_.find(PropertyId::Display);
    if (it != properties_.end()) {
        const std::optional<int> v = it->second.GetInt();
        // Already hidden: returning here keeps remembered_display_ from being overwritten with
        // None, so hiding twice and unhiding once still restores the old mode.
        if (!v || *v == static_cast<int>(Display::None)) {
            return;
        }
        remembered_display_ = static_cast<Display>(clamp_keyword(*v, 14, static_cast<int>(Display::Block)));
    } else {
        // With no display set there is nothing to remember, so a later unhide stores an explicit
        // Block and does not return to having no entry.
        remembered_display_ = Display::Block;
    }
    set_keyword(PropertyId::Display, static_cast<int>(Display::None));
}

void Style::unhide() {
    set_display(remembered_display_);
}

// An unknown number becomes keyword 0 here, whereas set_flex_direction ignores it and keeps the
// earlier setting.
void Style::set_justify_content(JustifyContent justify) {
    set_keyword(PropertyId::JustifyContent, clamp_keyword(static_cast<int>(justify), 6, 0));
}

void Style::set_flex_grow(float grow) {
    set_property(PropertyId::FlexGrow, Property(grow, doc::Unit::Number));
}
void Style::set_flex_shrink(float shrink) {
    set_property(PropertyId::FlexShrink, Property(shrink, doc::Unit::Number));
}
void Style::set_flex_basis(float value, Unit unit) {
    set_length(PropertyId::FlexBasis, value, unit);
}
void Style::set_flex_basis_auto() {
    set_keyword(PropertyId::FlexBasis, doc::style::kAuto);
}

// Also resets the basis to auto, so a basis of one's own has to be set after this call. With 1 and
// 0 the item takes up free space but does not shrink below its basis.
void Style::set_flex(float grow, float shrink) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis_auto();
}

void Style::set_flex_direction(FlexDirection direction) {
    const int d = static_cast<int>(direction);
    if (d >= 0 && d < 4) {
        set_keyword(PropertyId::FlexDirection, d);
    }
}

void Style::set_align_items(AlignItems align) {
    set_keyword(PropertyId::AlignItems, clamp_keyword(static_cast<int>(align), 5, 0));
}

// Both axes get the same keyword. To treat the vertical one differently, call set_overflow_y
// afterwards.
void Style::set_overflow(Overflow overflow) {
    const int v = clamp_keyword(static_cast<int>(overflow), 4, 0);
    set_keyword(PropertyId::OverflowX, v);
    set_keyword(PropertyId::OverflowY, v);
}

void Style::set_overflow_y(Overflow overflow) {
    set_keyword(PropertyId::OverflowY, clamp_keyword(static_cast<int>(overflow), 4, 0));
}

void Style::set_font_size(float value, Unit unit) {
    set_length(PropertyId::FontSize, value, unit);
}
void Style::set_line_height(float value, Unit unit) {
    set_length(PropertyId::LineHeight, value, unit);
}

void Style::set_font_style(FontStyle style) {
    // Other values are ignored, so the earlier style stays.
    if (style == FontStyle::Normal || style == FontStyle::Italic) {
        set_keyword(PropertyId::FontStyle, static_cast<int>(style));
    }
}

void Style::set_font_weight(uint16_t weight) {
    // The weight itself serves as the keyword number, for example 400 or 700, without a range
    // check.
    set_keyword(PropertyId::FontWeight, weight);
}

// Overwrites font size, letter spacing, line height, weight and slant together, so changes to one
// of them belong after this call. A row outside the table gives the values of row 6.
void Style::set_typography(Typography row) {
    const TypographyRow& t = get_typography(row);
    set_property(PropertyId::FontSize, Property(t.font_size, doc::Unit::Dp));
    set_property(PropertyId::LetterSpacing, Property(t.letter_spacing, doc::Unit::Dp));
    set_property(PropertyId::LineHeight, Property(t.line_height, doc::Unit::Dp));
    set_font_weight(t.font_weight);
    set_font_style(t.italic ? FontStyle::Italic : FontStyle::Normal);
}

void Style::set_text_align(TextAlign align) {
    set_keyword(PropertyId::TextAlign, clamp_keyword(static_cast<int>(align), 4, 0));
}
void Style::set_white_space(WhiteSpace white_space) {
    set_keyword(PropertyId::WhiteSpace, clamp_keyword(static_cast<int>(white_space), 5, 0));
}
void Style::set_text_transform(TextTransform transform) {
    set_keyword(PropertyId::TextTransform, clamp_keyword(static_cast<int>(transform), 4, 0));
}

// Sets the row and the column gap as two entries; either can be changed on its own afterwards.
void Style::set_gap(float value, Unit unit) {
    set_row_gap(value, unit);
    set_column_gap(value, unit);
}
void Style::set_row_gap(float value, Unit unit) {
    set_length(PropertyId::RowGap, value, unit);
}
void Style::set_column_gap(float value, Unit unit) {
    set_length(PropertyId::ColumnGap, value, unit);
}

void Style::set_drag(Drag drag) {
    set_keyword(PropertyId::Drag, clamp_keyword(static_cast<int>(drag), 5, 0));
}

void Style::set_tab_index(TabIndex index) {
    // Only Auto gives 1; a value other than Auto counts as None.
    set_keyword(PropertyId::TabIndex, index == TabIndex::Auto ? 1 : 0);
}
void Style::set_tab_index_auto() {
    set_tab_index(TabIndex::Auto);
}
void Style::set_tab_index_none() {
    set_tab_index(TabIndex::None);
}

// Separate from the tab index: this writes the Focus property and leaves TabIndex as it was.
void Style::set_focusable(bool focusable) {
    set_keyword(PropertyId::Focus, static_cast<int>(focusable ? doc::style::Focus::Auto : doc::style::Focus::None));
}

void Style::set_font_family(std::string_view family) {
    set_property(PropertyId::FontFamily, Property::String(std::string(family)));
}

void Style::set_pointer_events(PointerEvents events) {
    if (events == PointerEvents::None || events == PointerEvents::Auto) {
        set_keyword(PropertyId::PointerEvents, static_cast<int>(events));
    }
}

// Null when no transform has been set. The result shares ownership of the stored list, so it
// should be treated as read-only.
doc::TransformPtr Style::get_transform() const {
    const auto it = properties_.find(PropertyId::Transform);
    return it == properties_.end() ? nullptr : it->second.GetTransform();
}

// One primitive of each kind: a new one takes the place of its kind, or
// goes last when the kind is new.
void Style::set_transform_primitive(const doc::TransformPrimitive& primitive) {
    // A new list is built because the stored one is shared, and whoever holds it should not see it
    // change.
    auto merged = std::make_shared<doc::Transform>();
    bool placed = false;
    if (const doc::TransformPtr current = get_transform()) {
        for (const doc::TransformPrimitive& p : current->primitives) {
            if (p.type == primitive.type) {
                // Taking over the old place matters, as transforms apply in order. With a
                // translation followed by a rotation of 180, a new rotation of 0 replaces the
                // second item and the translation stays first.
                merged->primitives.push_back(primitive);
                placed = true;
            } else {
                merged->primitives.push_back(p);
            }
        }
    }
    if (!placed) {
        merged->primitives.push_back(primitive);
    }
    set_property(PropertyId::Transform, Property::TransformValue(std::move(merged)));
}

void Style::set_translate_2D(float x, float y, Unit unit) {
    doc::TransformPrimitive p;
    p.type = doc::TransformType::Translate2D;
    p.values[0] = x;
    p.values[1] = y;
    // Units other than Dp and Percent count as Px here, whereas set_length stores an unrecognised
    // one as Unknown.
    p.unit = unit == Unit::Dp ? doc::Unit::Dp : unit == Unit::Percent ? doc::Unit::Percent : doc::Unit::Px;
    set_transform_primitive(p);
}

// Replaces an earlier scale and does not multiply with it: 2 followed by 3 leaves 3. Translation
// and rotation are kept.
void Style::set_scale_2D(float x, float y) {
    doc::TransformPrimitive p;
    p.type = doc::TransformType::Scale2D;
    p.values[0] = x;
    p.values[1] = y;
    p.unit = doc::Unit::Number;
    set_transform_primitive(p);
}

// The angle is absolute, not added to the last one: 180 followed by 0 ends at 0.
void Style::set_rotation(float degrees) {
    doc::TransformPrimitive p;
    p.type = doc::TransformType::Rotate2D;
    p.values[0] = degrees;
    p.unit = doc::Unit::Number;
    set_transform_primitive(p);
}

} // namespace xlateui
