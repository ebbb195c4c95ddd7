// Property parsers registered by name, the definition of every property
// (its parsers, keywords and inheritance) and declarations of style text,
// shorthands included, turned into typed properties.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xlateui/doc/property.h"

namespace xlateui::doc {

struct ParserParameters {
    // Keyword names in the property's keyword order; "name=value" gives the
    // keyword that value instead of its index (font-weight's "bold=700").
    std::span<const std::string_view> keywords;
};

class PropertyParser {
public:
    virtual ~PropertyParser() = default;
    // Fills the property from the value text; false when the text is not of
    // this parser's form (the property is then left as it was).
    virtual bool ParseValue(Property& property, std::string_view value, const ParserParameters& parameters) const = 0;
};

// The built-in parsers are "length" (px, dp, %, plain numbers), "number",
// "keyword", "string" and "color" (#rgb, #rgba, #rrggbb, #rrggbbaa, rgb(),
// rgba() and the basic colour names). Registering under a name already in
// use replaces the parser behind it: the property definitions keep the
// object they were given and parse with the new parser from then on.
// One registry per process, used on the UI thread only.
void RegisterPropertyParser(std::string_view name, std::unique_ptr<PropertyParser> parser);
// The registered object of that name (stable for the process), or null.
const PropertyParser* GetPropertyParser(std::string_view name);
// A new instance of the built-in colour parser, for a replacement that
// wants to fall back to the usual notations.
std::unique_ptr<PropertyParser> CreateColourParser();

// Colour, font and text properties, letter-spacing, line-height,
// white-space and cursor pass from parent to child.
bool IsPropertyInherited(PropertyId id);

// Parses one value of a longhand property with its definition's parsers.
bool ParsePropertyValue(PropertyId id, std::string_view value, Property& property);

enum class DeclarationError { None, UnknownProperty, BadValue };
std::string_view GetDeclarationErrorText(DeclarationError error);

using Declaration = std::pair<PropertyId, Property>;
// A declaration of style text: a longhand or one of the shorthands margin,
// padding, border, border-width, border-color, border-radius, background,
// flex, gap and overflow. Appends the longhands to out only when every
// part parsed.
DeclarationError ParseDeclaration(std::string_view name, std::string_view value, std::vector<Declaration>& out);

// Splits a value at white space outside parentheses and quotes.
std::vector<std::string_view> SplitValue(std::string_view value);

} // namespace xlateui::doc
