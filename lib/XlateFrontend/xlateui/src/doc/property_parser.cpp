// The parser registry, the built-in parsers and the property definitions.
// Definitions hold registry slots, not parsers, so that a parser replaced
// under its name reaches every property that was defined with it.
#include "xlateui/doc/property_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace xlateui::doc {

namespace {

// The registered object of one name; forwards to whichever parser was
// registered last.
class ParserSlot final : public PropertyParser {
public:
    // A slot without a parser rejects every value, which lets a property be defined with a name
    // that is registered later.
    bool ParseValue(Property& property, std::string_view value, const ParserParameters& parameters) const override {
        return parser && parser->ParseValue(property, value, parameters);
    }
    // Replaced in place by RegisterPropertyParser; the slot's own address stays the same.
    std::unique_ptr<PropertyParser> parser;
};

// Touches A to Z only, whatever the locale, so the bytes of UTF-8 text pass through unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A finite float at the start of s; the rest of s is left in rest.
bool ReadFloat(std::string_view s, float& value, std::string_view& rest) {
    // The first character is checked so that words from_chars would accept, such as inf and nan,
    // are not taken for numbers. With a minus in front they get further and fail the isfinite
    // test.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '+' || s[0] == '.')) {
        return false;
    }
    // from_chars does not accept a leading plus, so it is stepped over.
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    // The fixed format knows no exponent: "1e3" reads as 1 and leaves "e3", which the callers then
    // reject as a unit or as trailing text.
    const auto [end, error] = std::from_chars(begin, s.data() + s.size(), value, std::chars_format::fixed);
    if (error != std::errc() || !std::isfinite(value)) {
        return false;
    }
    // Counted from the start of s, a skipped plus included: "+5px" leaves "px".
    rest = s.substr(static_cast<size_t>(end - s.data()));
    return true;
}

// A number with its unit directly behind it, in lower case. "12px" is 12 in Px and a bare "12" is
// 12 in Number; "12 px" fails, as the space becomes part of the unit.
class LengthParser final : public PropertyParser {
public:
    bool ParseValue(Property& property, std::string_view value, const ParserParameters&) const override {
        float number = 0;
        std::string_view unit;
        if (!ReadFloat(value, number, unit)) {
            return false;
        }
        Unit u = Unit::Unknown;
        if (unit.empty()) {
            u = Unit::Number;
        } else if (unit == "px") {
            u = Unit::Px;
        } else if (unit == "dp") {
            u = Unit::Dp;
        } else if (unit == "%") {
            u = Unit::Percent;
        } else {
            return false;
        }
        property = Property(number, u);
        return true;
    }
};

class NumberParser final : public PropertyParser {
public:
    bool ParseValue(Property& property, std::string_view value, const ParserParameters&) const override {
        float number = 0;
        std::string_view rest;
        // Anything after the number is refused, so "50%" is not a valid opacity.
        if (!ReadFloat(value, number, rest) || !rest.empty()) {
            return false;
        }
        property = Property(number, Unit::Number);
        return true;
    }
};

// Turns a word into a number: its position in the property's keyword list, or the value after '='
// if the entry has one. Reordering a list in Definitions therefore changes the stored values.
class KeywordParser final : public PropertyParser {
public:
    bool ParseValue(Property& property, std::string_view value, const ParserParameters& parameters) const override {
        const std::string lower = Lower(value);
        for (size_t i = 0; i < parameters.keywords.size(); i++) {
            const std::string_view keyword = parameters.keywords[i];
            const size_t equals = keyword.find('=');
            // Without '=' equals is npos and substr yields the whole entry.
            if (keyword.substr(0, equals) != lower) {
                continue;
            }
            int keyword_value = static_cast<int>(i);
            if (equals != std::string_view::npos) {
                const std::string_view digits = keyword.substr(equals + 1);
                // For "bold=700" this replaces the position 1 by 700.
                std::from_chars(digits.data(), digits.data() + digits.size(), keyword_value);
            }
            property = Property::Keyword(keyword_value);
            return true;
        }
        return false;
    }
};

// A quoted string (without its quotes) or one bare word.
class StringParser final : public PropertyParser {
public:
    bool ParseValue(Property& property, std::string_view value, const ParserParameters&) const override {
        // The minimum of two characters keeps a lone quote from matching itself as both opening
        // and closing; it falls through and is refused below.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            const std::string_view inner = value.substr(1, value.size() - 2);
            // The same quote inside means several strings, as in 'a' 'b', which is refused. The
            // other kind of quote may appear.
            if (inner.find(value.front()) != std::string_view::npos) {
                return false;
            }
            property = Property::String(std::string(inner));
            return true;
        }
        // An empty bare value fails, whereas a pair of quotes with nothing between them is a valid
        // empty string.
        if (value.empty() || value.find_first_of(" \t\r\n\"'") != std::string_view::npos) {
            return false;
        }
        property = Property::String(std::string(value));
        return true;
    }
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Three or four digits stand for one channel each, six or eight for pairs. colour is written at
// the end, so a bad digit leaves it as it was.
bool ParseHexColour(std::string_view digits, Colourb& colour) {
    // Alpha starts at 255 and stays there for the forms with three channels.
    uint8_t channels[4] = {0, 0, 0, 255};
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) {
        return false;
    }
    const size_t per = n <= 4 ? 1 : 2;
    for (size_t c = 0; c < n / per; c++) {
        int v = 0;
        for (size_t k = 0; k < per; k++) {
            const int d = HexDigit(digits[c * per + k]);
            if (d < 0) {
                return false;
            }
            v = v * 16 + d;
        }
        // A single digit is doubled, and 17 times the digit does that: "f80" gives 255, 136, 0,
        // the same as "ff8800".
        channels[c] = static_cast<uint8_t>(per == 1 ? v * 17 : v);
    }
    colour = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// A channel of rgb(): "n%" scales by 2.55, the alpha fraction by 255;
// reading stops at the first character that is not part of the number.
int ParseChannel(std::string_view part, bool alpha) {
    part = Trim(part);
    float number = 0;
    std::string_view rest;
    // An unreadable channel counts as 0 and doesn't fail the colour.
    if (!ReadFloat(part, number, rest)) {
        return 0;
    }
    double v = 0;
    // Fractions are cut off, not rounded: "50%" gives 127, and so does an alpha of 0.5.
    if (!part.empty() && part.back() == '%') {
        v = std::trunc(number * 2.55f);
    } else if (alpha) {
        v = std::trunc(number * 255.0f);
    } else {
        v = std::trunc(number);
    }
    // Out-of-range channels are pulled in: 300 becomes 255 and -5 becomes 0.
    return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

bool ParseRgbColour(std::string_view value, Colourb& colour) {
    const size_t open = value.find('(');
    if (open == std::string_view::npos) {
        return false;
    }
    const size_t close = value.find(')', open);
    // A missing closing bracket is tolerated; the channels then run to the end of the value.
    std::string_view inside = value.substr(open + 1, close == std::string_view::npos ? value.npos : close - open - 1);
    std::vector<std::string_view> parts;
    while (true) {
        const size_t comma = inside.find(',');
        // Empty parts are kept, so "rgb(1,,3)" has three and its middle channel reads as 0.
        parts.push_back(inside.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        inside.remove_prefix(comma + 1);
    }
    const bool with_alpha = value.size() > 3 && value[3] == 'a';
    // The count must fit the function's name: four parts for rgba, three for rgb.
    if (parts.size() != (with_alpha ? 4u : 3u)) {
        return false;
    }
    colour.red = static_cast<uint8_t>(ParseChannel(parts[0], false));
    colour.green = static_cast<uint8_t>(ParseChannel(parts[1], false));
    colour.blue = static_cast<uint8_t>(ParseChannel(parts[2], false));
    colour.alpha = with_alpha ? static_cast<uint8_t>(ParseChannel(parts[3], true)) : 255;
    return true;
}

// Keys are in lower case, and the caller lowers the value before looking it up, so names match in
// any case.
const std::map<std::string, Colourb, std::less<>>& BasicColours() {
    static const std::map<std::string, Colourb, std::less<>> colours = {
        {"black", {0, 0, 0, 255}},       {"silver", {192, 192, 192, 255}},     {"gray", {128, 128, 128, 255}},
        {"grey", {128, 128, 128, 255}},  {"white", {255, 255, 255, 255}},      {"maroon", {128, 0, 0, 255}},
        {"red", {255, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},       {"purple", {128, 0, 128, 255}},
        {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},          {"lime", {0, 255, 0, 255}},
        {"olive", {128, 128, 0, 255}},   {"yellow", {255, 255, 0, 255}},       {"navy", {0, 0, 128, 255}},
        {"blue", {0, 0, 255, 255}},      {"teal", {0, 128, 128, 255}},         {"aqua", {0, 255, 255, 255}},
        {"transparent", {0, 0, 0, 0}},   {"whitesmoke", {245, 245, 245, 255}},
    };
    return colours;
}

class ColourParser final : public PropertyParser {
public:
    bool ParseValue(Property& property, std::string_view value, const ParserParameters&) const override {
        Colourb colour{0, 0, 0, 255};
        if (value.empty()) {
            return false;
        }
        if (value.front() == '#') {
            if (!ParseHexColour(value.substr(1), colour)) {
                return false;
            }
        } else if (value.substr(0, 3) == "rgb") {
            if (!ParseRgbColour(value, colour)) {
                return false;
            }
        } else {
            const auto& names = BasicColours();
            const auto it = names.find(Lower(value));
            if (it == names.end()) {
                return false;
            }
            colour = it->second;
        }
        property = Property::Colour(colour);
        return true;
    }
};

// Filled with the built-in parsers on first use. As registering goes through here too, a
// replacement comes after the built-in it replaces, however early it is made.
std::map<std::string, std::unique_ptr<ParserSlot>, std::less<>>& Registry() {
    static std::map<std::string, std::unique_ptr<ParserSlot>, std::less<>> registry = [] {
        std::map<std::string, std::unique_ptr<ParserSlot>, std::less<>> r;
        const auto add = [&r](const char* name, std::unique_ptr<PropertyParser> parser) {
            auto slot = std::make_unique<ParserSlot>();
            slot->parser = std::move(parser);
            r.emplace(name, std::move(slot));
        };
        add("length", std::make_unique<LengthParser>());
        add("number", std::make_unique<NumberParser>());
        add("keyword", std::make_unique<KeywordParser>());
        add("string", std::make_unique<StringParser>());
        add("color", std::make_unique<ColourParser>());
        return r;
    }();
    return registry;
}

// Finds the slot of a name or creates an empty one, so definitions and registrations may come in
// either order. Definitions keep pointers to slots, so a slot must not be removed.
ParserSlot& Slot(std::string_view name) {
    auto& registry = Registry();
    auto it = registry.find(name);
    if (it == registry.end()) {
        it = registry.emplace(std::string(name), std::make_unique<ParserSlot>()).first;
    }
    return *it->second;
}

struct Definition {
    // Pointers to registry slots, which the registry owns.
    std::vector<const PropertyParser*> parsers; // tried in order
    // Views into the string literals of the table below, which last as long as the program.
    std::vector<std::string_view> keywords;
    bool inherited = false;
};

using Keywords = std::initializer_list<std::string_view>;

// Built once, indexed by PropertyId. An entry that define isn't called for has no parsers and so
// takes no value from style text.
const std::array<Definition, static_cast<size_t>(PropertyId::NumDefinedIds)>& Definitions() {
    static const auto table = [] {
        std::array<Definition, static_cast<size_t>(PropertyId::NumDefinedIds)> t;
        const auto define = [&t](PropertyId id, std::initializer_list<const char*> parsers, Keywords keywords = {},
                                 bool inherited = false) {
            Definition& d = t[static_cast<size_t>(id)];
            for (const char* name : parsers) {
                d.parsers.push_back(&Slot(name));
            }
            d.keywords.assign(keywords.begin(), keywords.end());
            d.inherited = inherited;
        };
        using P = PropertyId;
        define(P::Display, {"keyword"},
               {"none", "block", "inline", "inline-block", "flow-root", "flex", "inline-flex", "table", "inline-table",
                "table-row", "table-row-group", "table-column", "table-column-group", "table-cell"});
        define(P::Position, {"keyword"}, {"static", "relative", "absolute", "fixed"});
        define(P::BoxSizing, {"keyword"}, {"content-box", "border-box"});
        for (P id : {P::Top, P::Right, P::Bottom, P::Left, P::Width, P::Height, P::MarginTop, P::MarginRight,
                     P::MarginBottom, P::MarginLeft, P::FlexBasis}) {
            // "auto" is keyword 0 for all of these; Flex relies on that when it builds its basis
            // by hand.
            define(id, {"keyword", "length"}, {"auto"});
        }
        define(P::MinWidth, {"keyword", "length"}, {"auto"});
        define(P::MinHeight, {"keyword", "length"}, {"auto"});
        for (P id :
             {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft, P::BorderTopWidth, P::BorderRightWidth,
              P::BorderBottomWidth, P::BorderLeftWidth, P::BorderTopLeftRadius, P::BorderTopRightRadius,
              P::BorderBottomRightRadius, P::BorderBottomLeftRadius, P::RowGap, P::ColumnGap}) {
            define(id, {"length"});
        }
        define(P::MaxWidth, {"keyword", "length"}, {"none"});
        define(P::MaxHeight, {"keyword", "length"}, {"none"});
        for (P id : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor,
                     P::BackgroundColor, P::ImageColor}) {
            define(id, {"color"});
        }
        define(P::Color, {"color"}, {}, true);
        define(P::Opacity, {"number"});
        define(P::Cursor, {"string"}, {}, true);
        define(P::FlexGrow, {"number"});
        define(P::FlexShrink, {"number"});
        define(P::FlexDirection, {"keyword"}, {"row", "row-reverse", "column", "column-reverse"});
        define(P::JustifyContent, {"keyword"},
               {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"});
        define(P::AlignItems, {"keyword"}, {"flex-start", "flex-end", "center", "baseline", "stretch"});
        define(P::OverflowX, {"keyword"}, {"visible", "hidden", "auto", "scroll"});
        define(P::OverflowY, {"keyword"}, {"visible", "hidden", "auto", "scroll"});
        define(P::FontFamily, {"string"}, {}, true);
        define(P::FontSize, {"length"}, {}, true);
        define(P::FontStyle, {"keyword"}, {"normal", "italic"}, true);
        // Explicit values make the two words land on the same scale as the numeric weights that
        // ParsePropertyValue accepts.
        define(P::FontWeight, {"keyword"}, {"normal=400", "bold=700"}, true);
        define(P::LineHeight, {"length"}, {}, true);
        define(P::LetterSpacing, {"keyword", "length"}, {"normal"}, true);
        define(P::TextAlign, {"keyword"}, {"left", "right", "center", "justify"}, true);
        define(P::WhiteSpace, {"keyword"}, {"normal", "pre", "nowrap", "pre-wrap", "pre-line"}, true);
        define(P::TextTransform, {"keyword"}, {"none", "capitalize", "uppercase", "lowercase"}, true);
        define(P::Drag, {"keyword"}, {"none", "drag", "drag-drop", "block", "clone"});
        define(P::Focus, {"keyword"}, {"none", "auto"});
        define(P::TabIndex, {"keyword"}, {"none", "auto"});
        define(P::PointerEvents, {"keyword"}, {"none", "auto"});
        for (P id : {P::NavUp, P::NavRight, P::NavDown, P::NavLeft}) {
            // The keyword parser has to come first: the string parser takes any bare word and
            // would store "none" and "auto" as strings.
            define(id, {"keyword", "string"}, {"none", "auto"});
        }
        // Transforms are set by the toolkit's setters only; style text has
        // no parser for them.
        return t;
    }();
    return table;
}

} // namespace

// Takes effect at once for properties already defined with the name, since they hold the slot.
// Registering null leaves the slot empty, and it then rejects every value.
void RegisterPropertyParser(std::string_view name, std::unique_ptr<PropertyParser> parser) {
    Slot(name).parser = std::move(parser);
}

// Returns the slot and not the parser inside, so the pointer stays usable, and follows along, when
// the parser is replaced. An unknown name or an empty slot gives null.
const PropertyParser* GetPropertyParser(std::string_view name) {
    auto& registry = Registry();
    const auto it = registry.find(name);
    return it == registry.end() || !it->second->parser ? nullptr : it->second.get();
}

// A separate built-in colour parser owned by the caller, whatever is registered under "color" at
// the time.
std::unique_ptr<PropertyParser> CreateColourParser() {
    return std::make_unique<ColourParser>();
}

bool IsPropertyInherited(PropertyId id) {
    const auto index = static_cast<size_t>(id);
    return index < Definitions().size() && Definitions()[index].inherited;
}

// Tries the property's parsers in order and stops at the first that accepts the trimmed value. Ids
// outside the table, and properties without parsers, return false.
bool ParsePropertyValue(PropertyId id, std::string_view value, Property& property) {
    const auto index = static_cast<size_t>(id);
    if (id == PropertyId::Invalid || index >= Definitions().size()) {
        return false;
    }
    const Definition& d = Definitions()[index];
    const ParserParameters parameters{d.keywords};
    value = Trim(value);
    for (const PropertyParser* parser : d.parsers) {
        if (parser->ParseValue(property, value, parameters)) {
            return true;
        }
    }
    // Weights in numbers are keywords valued as the weight, like bold's 700.
    if (id == PropertyId::FontWeight) {
        int weight = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), weight);
        // The number must make up the whole value and lie in 1 to 1000: "350" is accepted, "1.5"
        // stops before its dot and fails.
        if (error == std::errc() && end == value.data() + value.size() && weight >= 1 && weight <= 1000) {
            property = Property::Keyword(weight);
            return true;
        }
    }
    return false;
}

std::string_view GetDeclarationErrorText(DeclarationError error) {
    switch (error) {
        case DeclarationError::None:
            return "no error";
        case DeclarationError::UnknownProperty:
            return "property outside the supported subset";
        case DeclarationError::BadValue:
            return "value outside the supported subset";
    }
    // Reached by a value that is none of the enumerators.
    return "unknown error";
}

// Splits at whitespace outside quotes and brackets, so "1px rgba(0, 0, 0, 0.5)" has two parts.
// Quotes stay in their part, for the string parser to take off. The parts are views into value and
// must not outlive its text.
std::vector<std::string_view> SplitValue(std::string_view value) {
    std::vector<std::string_view> parts;
    size_t start = std::string_view::npos;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i <= value.size(); i++) {
        // The loop goes one step past the end and sees a space there, which closes the last part.
        const char c = i < value.size() ? value[i] : ' ';
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        // Inside quotes nothing but the same quote counts, so brackets and spaces there don't
        // split or nest.
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            depth++;
        } else if (c == ')' && depth > 0) {
            depth--;
        }
        if (space && !quote && depth == 0 && i < value.size() + 1) {
            if (start != std::string_view::npos) {
                parts.push_back(value.substr(start, i - start));
                start = std::string_view::npos;
            }
        } else if (start == std::string_view::npos) {
            start = i;
        }
    }
    // A quote or bracket left open keeps its part from being closed; the rest of the value then
    // becomes one part, which the property's parser has to judge.
    if (start != std::string_view::npos && start < value.size()) {
        parts.push_back(value.substr(start));
    }
    return parts;
}

namespace {

using P = PropertyId;
// These arrays run clockwise from the top, the order kPick assumes for the shorthand's values.
constexpr P kMarginIds[4] = {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
constexpr P kPaddingIds[4] = {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
constexpr P kBorderWidthIds[4] = {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
constexpr P kBorderColorIds[4] = {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
// Corners run clockwise from the top left, so the same table works for them.
constexpr P kRadiusIds[4] = {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                             P::BorderBottomLeftRadius};

// One to four values for the four sides (or corners), in CSS order.
bool FourSides(const P (&ids)[4], const std::vector<std::string_view>& parts, std::vector<Declaration>& out) {
    // The row is the number of values less one, the column the side, the entry the value to use.
    // "1px 2px 3px" takes row {0, 1, 2, 1}: top 1, right 2, bottom 3, left 2.
    static constexpr int kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    if (parts.empty() || parts.size() > 4) {
        return false;
    }
    Property values[4];
    for (size_t i = 0; i < parts.size(); i++) {
        // Each value is parsed for the side of its own position but may be used for others, which
        // works because the four ids of a group are defined with the same parsers.
        if (!ParsePropertyValue(ids[i], parts[i], values[i])) {
            return false;
        }
    }
    for (int side = 0; side < 4; side++) {
        out.emplace_back(ids[side], values[kPick[parts.size() - 1][side]]);
    }
    return true;
}

// Widths and colours in any order; "none" is a zero width.
bool Border(const std::vector<std::string_view>& parts, std::vector<Declaration>& out) {
    Property width;
    Property colour;
    bool have_width = false;
    bool have_colour = false;
    for (std::string_view part : parts) {
        Property p;
        // Tested ahead of the general width, which doesn't know "none" and would store a bare "0"
        // without the px unit.
        if (!have_width && (part == "none" || part == "0")) {
            width = Property(0, Unit::Px);
            have_width = true;
        } else if (!have_width && ParsePropertyValue(P::BorderTopWidth, part, p)) {
            width = p;
            have_width = true;
        } else if (!have_colour && ParsePropertyValue(P::BorderTopColor, part, p)) {
            colour = p;
            have_colour = true;
        } else if (part != "solid") {
            return false;
        }
    }
    // "solid" alone, or no parts at all, says nothing that could be set.
    if (!have_width && !have_colour) {
        return false;
    }
    for (int side = 0; side < 4; side++) {
        // Only what was given is declared: "border: red" sets four colours and leaves the widths
        // to other declarations.
        if (have_width) {
            out.emplace_back(kBorderWidthIds[side], width);
        }
        if (have_colour) {
            out.emplace_back(kBorderColorIds[side], colour);
        }
    }
    return true;
}

// none, auto, <grow>, <grow> <shrink>, <grow> <shrink> <basis>,
// <grow> <basis>; a lone number has the basis 0.
bool Flex(const std::vector<std::string_view>& parts, std::vector<Declaration>& out) {
    // The starting values are those of "auto": grow 1, shrink 1 and keyword 0, the "auto" of
    // flex-basis. "none" sets both factors to 0 and keeps that basis.
    Property grow(1, Unit::Number);
    Property shrink(1, Unit::Number);
    Property basis = Property::Keyword(0);
    if (parts.size() == 1 && (parts[0] == "none" || parts[0] == "auto")) {
        if (parts[0] == "none") {
            grow = shrink = Property(0, Unit::Number);
        }
    } else {
        if (parts.empty() || parts.size() > 3 || !ParsePropertyValue(P::FlexGrow, parts[0], grow)) {
            return false;
        }
        // Once a grow factor is given the basis defaults to 0% instead of auto, so "flex: 1" means
        // 1 1 0%.
        basis = Property(0, Unit::Percent);
        size_t next = 1;
        // The second part is a shrink factor if it is a plain number. In "1 100px" it isn't, so
        // shrink stays 1 and the part is tried as the basis.
        if (parts.size() > next && ParsePropertyValue(P::FlexShrink, parts[next], shrink)) {
            next++;
        }
        // next advances only if there is a part left to read, which the check below depends on.
        if (parts.size() > next && !ParsePropertyValue(P::FlexBasis, parts[next++], basis)) {
            return false;
        }
        // Catches parts in the wrong order: in "1 auto 2" the basis is taken from the second part
        // and the third is left over.
        if (next != parts.size()) {
            return false;
        }
    }
    out.emplace_back(P::FlexGrow, grow);
    out.emplace_back(P::FlexShrink, shrink);
    out.emplace_back(P::FlexBasis, basis);
    return true;
}

// One or two values: the first for both, or row then column (gap) and x
// then y (overflow).
bool Pair(P first, P second, const std::vector<std::string_view>& parts, std::vector<Declaration>& out) {
    if (parts.empty() || parts.size() > 2) {
        return false;
    }
    Property a;
    Property b;
    // With a single value, back() is the same part as the first, so both properties get it. Both
    // must parse before either is added.
    if (!ParsePropertyValue(first, parts[0], a) || !ParsePropertyValue(second, parts.back(), b)) {
        return false;
    }
    out.emplace_back(first, a);
    out.emplace_back(second, b);
    return true;
}

} // namespace

// Expands a shorthand into its longhands, or parses a single property. Results are collected in a
// local list and appended on success, so a rejected declaration leaves out untouched.
DeclarationError ParseDeclaration(std::string_view name, std::string_view value, std::vector<Declaration>& out) {
    const std::string lower = Lower(Trim(name));
    const std::vector<std::string_view> parts = SplitValue(value);
    std::vector<Declaration> parsed;
    bool known = true;
    bool ok = false;
    if (lower == "margin") {
        ok = FourSides(kMarginIds, parts, parsed);
    } else if (lower == "padding") {
        ok = FourSides(kPaddingIds, parts, parsed);
    } else if (lower == "border-width") {
        ok = FourSides(kBorderWidthIds, parts, parsed);
    } else if (lower == "border-color") {
        ok = FourSides(kBorderColorIds, parts, parsed);
    } else if (lower == "border-radius") {
        ok = FourSides(kRadiusIds, parts, parsed);
    } else if (lower == "border") {
        ok = Border(parts, parsed);
    } else if (lower == "background") {
        Property colour;
        // Of the shorthand's possible contents a single colour is accepted; more parts make it a
        // bad value.
        ok = parts.size() == 1 && ParsePropertyValue(P::BackgroundColor, parts[0], colour);
        parsed.emplace_back(P::BackgroundColor, colour);
    } else if (lower == "flex") {
        ok = Flex(parts, parsed);
    } else if (lower == "gap") {
        ok = Pair(P::RowGap, P::ColumnGap, parts, parsed);
    } else if (lower == "overflow") {
        ok = Pair(P::OverflowX, P::OverflowY, parts, parsed);
    } else {
        const PropertyId id = GetPropertyId(lower);
        known = id != PropertyId::Invalid;
        Property p;
        // Longhands get the whole value, not the split parts, so a quoted name or a colour
        // function with spaces arrives in one piece.
        ok = known && ParsePropertyValue(id, value, p);
        parsed.emplace_back(id, p);
    }
    // Checked before ok, which is false for unknown names too, so that they aren't reported as bad
    // values.
    if (!known) {
        return DeclarationError::UnknownProperty;
    }
    if (!ok) {
        return DeclarationError::BadValue;
    }
    // Appending keeps the declarations in source order.
    out.insert(out.end(), parsed.begin(), parsed.end());
    return DeclarationError::None;
}

} // namespace xlateui::doc
