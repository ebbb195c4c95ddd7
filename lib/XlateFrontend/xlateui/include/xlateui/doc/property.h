// The typed property store: property ids, units, keyword orders and the
// property value the toolkit's setters build.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "xlateui/doc/types.h"

namespace xlateui::doc {

enum class PropertyId : uint8_t {
    Invalid = 0,
    Display,
    Position,
    BoxSizing,
    Top,
    Right,
    Bottom,
    Left,
    Width,
    Height,
    MinWidth,
    MinHeight,
    MaxWidth,
    MaxHeight,
    MarginTop,
    MarginRight,
    MarginBottom,
    MarginLeft,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    PaddingLeft,
    BorderTopWidth,
    BorderRightWidth,
    BorderBottomWidth,
    BorderLeftWidth,
    BorderTopColor,
    BorderRightColor,
    BorderBottomColor,
    BorderLeftColor,
    BorderTopLeftRadius,
    BorderTopRightRadius,
    BorderBottomRightRadius,
    BorderBottomLeftRadius,
    BackgroundColor,
    Color,
    ImageColor,
    Opacity,
    Cursor,
    FlexGrow,
    FlexShrink,
    FlexBasis,
    FlexDirection,
    JustifyContent,
    AlignItems,
    RowGap,
    ColumnGap,
    OverflowX,
    OverflowY,
    FontFamily,
    FontSize,
    FontStyle,
    FontWeight,
    LineHeight,
    LetterSpacing,
    TextAlign,
    WhiteSpace,
    TextTransform,
    Drag,
    Focus,
    TabIndex,
    PointerEvents,
    NavUp,
    NavRight,
    NavDown,
    NavLeft,
    Transform,
    NumDefinedIds
};

// The property's name as written in documents ("margin-left"); "" for ids
// outside the table.
std::string_view GetPropertyName(PropertyId id);
// The id of a name, Invalid when unknown.
PropertyId GetPropertyId(std::string_view name);
// Whether a change of the property needs a new layout.
bool PropertyAffectsLayout(PropertyId id);

enum class Unit : uint8_t { Unknown, Px, Dp, Percent, Number, Keyword, Colour, String, Transform };

// Keyword values in the order every property lists its keywords.
namespace style {
enum class Display : int {
    None,
    Block,
    Inline,
    InlineBlock,
    FlowRoot,
    Flex,
    InlineFlex,
    Table,
    InlineTable,
    TableRow,
    TableRowGroup,
    TableColumn,
    TableColumnGroup,
    TableCell
};
enum class Position : int { Static, Relative, Absolute, Fixed };
enum class BoxSizing : int { ContentBox, BorderBox };
enum class FlexDirection : int { Row, RowReverse, Column, ColumnReverse };
enum class JustifyContent : int { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : int { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class Overflow : int { Visible, Hidden, Auto, Scroll };
enum class FontStyle : int { Normal, Italic };
enum class TextAlign : int { Left, Right, Center, Justify };
enum class WhiteSpace : int { Normal, Pre, Nowrap, Prewrap, Preline };
enum class TextTransform : int { None, Capitalize, Uppercase, Lowercase };
enum class Drag : int { None, Drag, DragDrop, Block, Clone };
enum class Focus : int { None, Auto };
enum class TabIndex : int { None, Auto };
enum class PointerEvents : int { None, Auto };
// nav-up/right/down/left hold one of these or an "#id" string.
enum class Nav : int { None, Auto };
// Lengths that take auto (sizes, margins, insets, flex-basis) use keyword 0.
constexpr int kAuto = 0;
// font-weight keywords carry the weight itself.
constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightBold = 700;
} // namespace style

enum class TransformType : uint8_t { Translate2D, Scale2D, Rotate2D };

struct TransformPrimitive {
    TransformType type = TransformType::Translate2D;
    float values[2] = {0, 0};
    Unit unit = Unit::Px; // of translations; rotations are in degrees
    friend bool operator==(const TransformPrimitive&, const TransformPrimitive&) = default;
};

struct Transform {
    std::vector<TransformPrimitive> primitives;
    friend bool operator==(const Transform&, const Transform&) = default;
};
using TransformPtr = std::shared_ptr<const Transform>;

class Property {
public:
    using Value = std::variant<float, int, Colourb, std::string, TransformPtr>;

    Property() = default;
    Property(float number, Unit unit) : value(number), unit(unit) {}
    // Keywords: the keyword's index (or a font weight).
    static Property Keyword(int keyword) { return Property(Value(keyword), Unit::Keyword); }
    template <typename E>
    requires std::is_enum_v<E>
    static Property Keyword(E keyword) { return Keyword(static_cast<int>(keyword)); }
    static Property Colour(Colourb colour) { return Property(Value(colour), Unit::Colour); }
    static Property String(std::string text) { return Property(Value(std::move(text)), Unit::String); }
    static Property TransformValue(TransformPtr transform) {
        return Property(Value(std::move(transform)), Unit::Transform);
    }

    // The value as a number: floats and keywords; nullopt for the rest.
    std::optional<float> GetFloat() const;
    // The value as an integer: keywords and whole floats; nullopt otherwise.
    std::optional<int> GetInt() const;
    const std::string* GetString() const { return std::get_if<std::string>(&value); }
    const Colourb* GetColour() const { return std::get_if<Colourb>(&value); }
    TransformPtr GetTransform() const;

    bool operator==(const Property& other) const;

    Value value = 0.0f;
    Unit unit = Unit::Unknown;
    int specificity = -1;

private:
    Property(Value v, Unit u) : value(std::move(v)), unit(u) {}
};

} // namespace xlateui::doc
