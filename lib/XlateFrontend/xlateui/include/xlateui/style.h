// The typed styling layer every widget is made of: each setter turns a typed
// value into a document property and stores it through set_property. A bare
// Style only records (state styles); an Element also sets its library
// element.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "xlateui/doc/property.h"
#include "xlateui/ui_context.h"

namespace xlateui {

// Turns typed style values into document properties and records them per object. A setter pairs a
// property id with a length and its Unit, a colour or a keyword, and the value goes through the
// virtual set_property, which is where a derived class can apply it as well as record it. Theme
// colours come from a process-wide reader, so theme::install() has to run before code that styles
// with a ThemeColor. Hiding and unhiding share a remembered display value.
class Element;

enum class Unit : int { Px = 0, Dp = 1, Percent = 2 };

// Four 8-bit channels, r in the low byte when packed.
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    // Opaque by default, so Color{} is solid black rather than invisible, and an initialiser with
    // three values is opaque too.
    uint8_t a = 255;
    // Compares alpha as well: two colours with equal r, g and b but different a are unequal.
    friend bool operator==(const Color&, const Color&) = default;
};

// An index into the theme's colour table (0 to 92, the theme's palette in
// order; theme.h holds the table and the names).
enum class ThemeColor : uint8_t {
    // The numbers are table indices. An entry inserted in the middle shifts those after it, so the
    // palette and the name table of theme.h must change in the same order.
    Background1 = 0,
    Background2 = 1,
    Background3 = 2,
    BGOverlay = 3,
    ModalOverlay = 4,
    BGShadow = 5,
    BGShadow2 = 6,
    Text = 7,
    TextActive = 8,
    TextDim = 9,
    TextInactive = 10,
    TextA5 = 11,
    TextA20 = 12,
    TextA30 = 13,
    TextA50 = 14,
    TextA80 = 15,
    // From here to SuccessA80 the families repeat every 8 entries as base, L, D, A5, A20, A30,
    // A50, A80. DangerA20 is therefore 40 + 4 = 44.
    Primary = 16,
    PrimaryL = 17,
    PrimaryD = 18,
    PrimaryA5 = 19,
    PrimaryA20 = 20,
    PrimaryA30 = 21,
    PrimaryA50 = 22,
    PrimaryA80 = 23,
    Secondary = 24,
    SecondaryL = 25,
    SecondaryD = 26,
    SecondaryA5 = 27,
    SecondaryA20 = 28,
    SecondaryA30 = 29,
    SecondaryA50 = 30,
    SecondaryA80 = 31,
    Warning = 32,
    WarningL = 33,
    WarningD = 34,
    WarningA5 = 35,
    WarningA20 = 36,
    WarningA30 = 37,
    WarningA50 = 38,
    WarningA80 = 39,
    Danger = 40,
    DangerL = 41,
    DangerD = 42,
    DangerA5 = 43,
    DangerA20 = 44,
    DangerA30 = 45,
    DangerA50 = 46,
    DangerA80 = 47,
    Success = 48,
    SuccessL = 49,
    SuccessD = 50,
    SuccessA5 = 51,
    SuccessA20 = 52,
    SuccessA30 = 53,
    SuccessA50 = 54,
    SuccessA80 = 55,
    Border = 56,
    BorderSoft = 57,
    BorderHard = 58,
    BorderSolid = 59,
    Elevated = 60,
    ElevatedSoft = 61,
    ElevatedBorder = 62,
    ElevatedBorderHard = 63,
    Transparent = 64,
    A = 65,
    AL = 66,
    AD = 67,
    AA5 = 68,
    AA20 = 69,
    AA30 = 70,
    AA50 = 71,
    AA80 = 72,
    White = 73,
    WhiteA5 = 74,
    WhiteA20 = 75,
    WhiteA30 = 76,
    WhiteA50 = 77,
    WhiteA80 = 78,
    BW05 = 79,
    BW10 = 80,
    BW25 = 81,
    BW50 = 82,
    BW75 = 83,
    BW90 = 84,
    // The player colours are consecutive, so player n from 1 to 8 is 84 + n; player 3 gives 87.
    Player1 = 85,
    Player2 = 86,
    Player3 = 87,
    Player4 = 88,
    Player5 = 89,
    Player6 = 90,
    Player7 = 91,
    Player8 = 92,
};
// One more than the last enumerator, Player8 = 92. The values have no gaps, so a loop from 0 up to
// this count reaches each colour once; it must grow with the enum.
constexpr int kThemeColorCount = 93;

// The theme installs its table reader at start-up; the colour setters that
// take a ThemeColor throw a runtime error before that.
using ThemeColorReader = std::function<Color(ThemeColor)>;
void install_theme_colors(ThemeColorReader reader);
// theme::get_theme_color takes the same parameter and differs only in its return type. Qualify
// calls made inside namespace theme: argument-dependent lookup finds this function too, through
// ThemeColor, and the call would be ambiguous.
Color get_theme_color(ThemeColor color);

// A row of the typography presets, 0 to 7 (sizes in dp).
enum class Typography : int {};
struct TypographyRow {
    float font_size;
    float line_height;
    float letter_spacing;
    uint16_t font_weight;
    int italic;
};
// Typography has no enumerators, so callers convert a number, as in Typography{3}. The type does
// not stop Typography{8}, which get_typography answers with row 6, not with the last row, 7.
constexpr int kTypographyCount = 8;
// Rows outside the table read as row 6.
const TypographyRow& get_typography(Typography row);

// The document layer's keyword enumerations: their values are the keyword
// indices that property maps hold and style sheets are parsed into.
using doc::style::AlignItems;
using doc::style::Display;
using doc::style::Drag;
using doc::style::FlexDirection;
using doc::style::FontStyle;
using doc::style::JustifyContent;
using doc::style::Overflow;
using doc::style::PointerEvents;
using doc::style::Position;
using doc::style::TabIndex;
using doc::style::TextAlign;
using doc::style::TextTransform;
using doc::style::WhiteSpace;
enum class Cursor : int { None, Pointer };
// Runs clockwise from Up = 0, so the opposite direction is two steps on: Left is 3, and (3 + 2) %
// 4 = 1 is Right.
enum class NavDirection : int { Up, Right, Down, Left };

// The typed setters are not virtual; a subclass changes what they do by overriding set_property
// and its virtual neighbours. The map holds at most one value per property id and iterates in id
// order, not in the order of the calls.
class Style {
public:
    using PropertyMap = std::map<doc::PropertyId, doc::Property>;

    // The null default lets widgets hold state styles as plain members, such as Tab::hover_style,
    // without reserving a slot in a context.
    explicit Style(ResourceId id = ResourceId::null()) : resource_id_(id) {}
    // Deleting the copy also suppresses the implicit move, so a Style keeps its address for life
    // and must be built in place or held through a pointer.
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;

    // properties_ is private, so an override that does not call this base version leaves
    // get_properties() without the value.
    virtual void set_property(doc::PropertyId id, const doc::Property& property);
    virtual void clear_property(doc::PropertyId id);
    // Virtual because ContextId::add_resource takes ownership as a unique_ptr to Style, so
    // elements are deleted through this base.
    virtual ~Style() = default;
    virtual void set_nav_auto(NavDirection direction);
    virtual void set_nav_none(NavDirection direction);
    virtual void set_nav(NavDirection direction, Element* target);
    virtual void set_nav_manual(NavDirection direction, const std::string& value);
    // Answers by the object's class, for code that holds only a Style pointer.
    // ResourceId::is_element instead tests the tag bits of a handle.
    virtual bool is_element() const { return false; }

    // Refers to the live map: copy it before a loop that may clear properties of this same style,
    // since erasing an entry invalidates iterators to it.
    const PropertyMap& get_properties() const { return properties_; }
    ResourceId get_resource_id() const { return resource_id_; }

    void set_position(Position position);
    void set_left(float value, Unit unit);
    void set_top(float value, Unit unit);
    void set_right(float value, Unit unit);
    void set_bottom(float value, Unit unit);
    void set_inset(float value, Unit unit);
    // Absolute with every inset zero: the style covers its containing block.
    void fill_parent();
    void set_width(float value, Unit unit);
    void set_height(float value, Unit unit);
    void set_width_auto();
    void set_height_auto();
    void set_min_width(float value, Unit unit);
    void set_min_height(float value, Unit unit);
    void set_max_width(float value, Unit unit);
    void set_max_height(float value, Unit unit);
    void set_padding(float value, Unit unit);
    void set_padding_left(float value, Unit unit);
    void set_padding_top(float value, Unit unit);
    void set_padding_right(float value, Unit unit);
    void set_padding_bottom(float value, Unit unit);
    void set_margin(float value, Unit unit);
    void set_margin_left(float value, Unit unit);
    void set_margin_top(float value, Unit unit);
    void set_margin_right(float value, Unit unit);
    void set_margin_bottom(float value, Unit unit);
    void set_margin_auto();
    void set_margin_left_auto();
    void set_margin_right_auto();
    void set_border_width(float value, Unit unit);
    void set_border_left_width(float value, Unit unit);
    void set_border_top_width(float value, Unit unit);
    void set_border_bottom_width(float value, Unit unit);
    void set_border_radius(float value, Unit unit);
    void set_border_top_left_radius(float value, Unit unit);
    void set_border_top_right_radius(float value, Unit unit);
    void set_border_bottom_left_radius(float value, Unit unit);
    void set_border_bottom_right_radius(float value, Unit unit);
    void set_background_color(Color color);
    // The alpha is an int so that -1, outside a channel's 0 to 255, can mark that none was given.
    void set_background_color(ThemeColor color, int alpha = -1);
    void set_border_color(Color color);
    void set_border_color(ThemeColor color, int alpha = -1);
    void set_border_left_color(ThemeColor color, int alpha = -1);
    void set_border_top_color(ThemeColor color, int alpha = -1);
    void set_border_bottom_color(ThemeColor color, int alpha = -1);
    void set_color(Color color);
    void set_color(ThemeColor color, int alpha = -1);
    void set_image_color(ThemeColor color, int alpha = -1);
    void set_cursor(Cursor cursor);
    void set_opacity(float opacity);
    void set_display(Display display);
    Display get_display() const;
    // Hiding replaces the display value, so the one to return to is kept apart in
    // remembered_display_ for unhide().
    void hide();
    void unhide();
    void set_justify_content(JustifyContent justify);
    void set_flex_grow(float grow);
    void set_flex_shrink(float shrink);
    void set_flex_basis(float value, Unit unit);
    void set_flex_basis_auto();
    void set_flex(float grow, float shrink);
    void set_flex_direction(FlexDirection direction);
    void set_align_items(AlignItems align);
    void set_overflow(Overflow overflow);
    void set_overflow_y(Overflow overflow);
    void set_font_size(float value, Unit unit);
    void set_line_height(float value, Unit unit);
    void set_font_style(FontStyle style);
    void set_font_weight(uint16_t weight);
    // Covers several font properties from one row, so call it before any single setter, such as
    // set_font_size, that should win over the preset.
    void set_typography(Typography row);
    void set_text_align(TextAlign align);
    void set_white_space(WhiteSpace white_space);
    void set_text_transform(TextTransform transform);
    void set_gap(float value, Unit unit);
    void set_row_gap(float value, Unit unit);
    void set_column_gap(float value, Unit unit);
    void set_drag(Drag drag);
    void set_tab_index(TabIndex index);
    void set_tab_index_auto();
    void set_tab_index_none();
    void set_focusable(bool focusable);
    void set_font_family(std::string_view family);
    void set_pointer_events(PointerEvents events);
    doc::TransformPtr get_transform() const;
    void set_transform_primitive(const doc::TransformPrimitive& primitive);
    void set_translate_2D(float x, float y, Unit unit);
    void set_scale_2D(float x, float y);
    void set_rotation(float degrees);

private:
    void set_length(doc::PropertyId id, float value, Unit unit);
    // A plain int has lost its enum type, so a keyword paired with the wrong property id still
    // compiles; the public setters are what keep the two matched.
    void set_keyword(doc::PropertyId id, int keyword);
    // Takes a finished Color, so a ThemeColor is looked up beforehand and a table installed later
    // does not alter colours already stored.
    void set_colour(doc::PropertyId id, Color color);

    PropertyMap properties_;
    // Starts as Block, so a style with no other display remembered comes back from unhide() as a
    // block.
    Display remembered_display_ = Display::Block;
    // Null for a style that is not a resource of any context.
    ResourceId resource_id_;
};

} // namespace xlateui
