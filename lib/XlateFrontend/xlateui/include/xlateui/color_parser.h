// Theme colours in documents: the "color" parser slot that every colour
// property parses with also takes the palette's names, in any letter case,
// besides the hash, rgb() and rgba() forms and the basic names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xlateui/doc/property_parser.h"

namespace xlateui {

class PropertyParserColorHack final : public doc::PropertyParser {
public:
    // Fills the name table: the basic names, then the palette's names in
    // lower case with the installed theme's values (a palette name replaces
    // a basic one). The theme must be installed first.
    PropertyParserColorHack();
    bool ParseValue(doc::Property& property, std::string_view value,
                    const doc::ParserParameters& parameters) const override;

private:
    std::unique_ptr<doc::PropertyParser> notations_; // hash and rgb forms
    std::unordered_map<std::string, doc::Colourb> names_;
};

// Puts a PropertyParserColorHack into the "color" slot (UI start-up, after
// the theme is installed); the properties already defined parse with it.
void register_color_hack_parser();

} // namespace xlateui
