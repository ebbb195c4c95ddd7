/*
 * Parses colour values in style sheets, with the theme's colours usable by name. The constructor
 * fills one table with basic names and theme names in lower case; ParseValue sends "#" and "rgb"
 * forms to the standard colour parser and looks up the rest in that table.
 */
#include "xlateui/color_parser.h"

#include <cctype>

#include "xlateui/style.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

struct BasicName {
    const char* name;
    doc::Colourb colour;
};

constexpr BasicName kBasicNames[] = {
    {"black", {0, 0, 0, 255}},       {"silver", {192, 192, 192, 255}},     {"gray", {128, 128, 128, 255}},
    {"grey", {128, 128, 128, 255}},  {"white", {255, 255, 255, 255}},      {"maroon", {128, 0, 0, 255}},
    {"red", {255, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},       {"purple", {128, 0, 128, 255}},
    {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},          {"lime", {0, 255, 0, 255}},
    {"olive", {128, 128, 0, 255}},   {"yellow", {255, 255, 0, 255}},       {"navy", {0, 0, 128, 255}},
    {"blue", {0, 0, 255, 255}},      {"teal", {0, 128, 128, 255}},         {"aqua", {0, 255, 255, 255}},
    {"transparent", {0, 0, 0, 0}},   {"whitesmoke", {245, 245, 245, 255}},
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // std::tolower is undefined for negative values, which a plain char above 127 may have;
        // hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

PropertyParserColorHack::PropertyParserColorHack() : notations_(doc::CreateColourParser()) {
    for (const BasicName& basic : kBasicNames) {
        names_[basic.name] = basic.colour;
    }
    // Runs after the basic names, so a theme colour of the same name replaces the basic one. The
    // values are copied here: a later change of the theme does not reach this parser.
    for (int i = 0; i < kThemeColorCount; i++) {
        const ThemeColor color = static_cast<ThemeColor>(i);
        const Color c = get_theme_color(color);
        names_[lower(theme::get_theme_color_name(color))] = {c.r, c.g, c.b, c.a};
    }
}

bool PropertyParserColorHack::ParseValue(doc::Property& property, std::string_view value,
                                         const doc::ParserParameters& parameters) const {
    if (value.empty()) {
        return false;
    }
    // Only the lower-case "rgb" starts the function forms; "RGB(" is a name.
    if (value.front() == '#' || value.substr(0, 3) == "rgb") {
        return notations_->ParseValue(property, value, parameters);
    }
    // Keys are lower case, so "PrimaryL" and "primaryl" find the same entry. An unknown name fails
    // and leaves the property as it was.
    const auto it = names_.find(lower(value));
    if (it == names_.end()) {
        return false;
    }
    property = doc::Property::Colour(it->second);
    return true;
}

void register_color_hack_parser() {
    doc::RegisterPropertyParser("color", std::make_unique<PropertyParserColorHack>());
}

} // namespace xlateui
