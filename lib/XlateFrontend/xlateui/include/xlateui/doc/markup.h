// The inner-markup parser: text, <br/>, four entities and inline elements
// with attributes. Whatever does not parse stays as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xlateui::doc {

struct MarkupAttribute {
    std::string name;
    std::string value;
    bool has_value = false; // false for a bare attribute ("disabled")
    friend bool operator==(const MarkupAttribute&, const MarkupAttribute&) = default;
};

struct MarkupNode {
    enum class Kind { Text, Element };
    Kind kind = Kind::Text;
    std::string text; // Text: the unescaped text
    std::string tag;  // Element: the lower-case tag
    std::vector<MarkupAttribute> attributes;
    std::vector<MarkupNode> children;
    friend bool operator==(const MarkupNode&, const MarkupNode&) = default;
};

// Elements nested deeper than this stay as text.
constexpr std::size_t kMaxMarkupDepth = 64;

std::vector<MarkupNode> ParseInnerMarkup(std::string_view markup);
// The canonical form: parsing it gives the same nodes back.
std::string SerialiseMarkup(const std::vector<MarkupNode>& nodes);
// Elements that never hold children: "br" and the "input" field (its text
// is its value). Their markup is written <tag/>.
bool IsVoidTag(std::string_view tag);
// & < > and " as entities.
std::string EscapeMarkupText(std::string_view text);

} // namespace xlateui::doc
