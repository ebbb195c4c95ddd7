// Style sheets: the selector and rule model, the parser of the style-sheet
// subset (docs/ui-document-subset.md) and the containers documents hold.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/doc/property_parser.h"

namespace xlateui::doc {

class Element;

struct AttributeSelector {
    std::string name;
    std::string value;
    bool has_value = false; // [name=value] against [name]
};

// One compound selector: tag (empty for the universal selector), id,
// classes, attributes, pseudo-classes and :not() arguments, all of which
// must hold. A pseudo-element (:before, :after) makes it match nothing.
struct CompoundSelector {
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeSelector> attributes;
    std::vector<std::string> pseudo_classes;
    std::vector<CompoundSelector> negations;
    bool pseudo_element = false;
};

enum class Combinator { Descendant, Child };

// Compounds from left to right; combinators[i] joins compounds[i] and
// compounds[i + 1].
struct ComplexSelector {
    std::vector<CompoundSelector> compounds;
    std::vector<Combinator> combinators;
    // ids * 1,000,000 + (classes, attributes, pseudo-classes) * 1,000 + tags
    int specificity = 0;
};

struct StyleRule {
    ComplexSelector selector;
    std::vector<Declaration> declarations;
};

struct StyleSheetReport {
    std::string source;
    int line = 0;
    std::string message;
};

// "source:line: message", the form reports take on standard error.
std::string FormatStyleSheetReport(const StyleSheetReport& report);

enum class StyleSheetError { None, FileUnreadable };
std::string_view GetStyleSheetErrorText(StyleSheetError error);

// Rules in sheet order: a rule later in the container wins over an earlier
// one of the same specificity.
class StyleSheetContainer {
public:
    // Parses the text and appends its rules. Declarations, values and
    // selectors outside the subset are reported once each (standard error,
    // and the returned list) and ignored; the rest of the sheet still counts.
    std::vector<StyleSheetReport> LoadStyleSheet(std::string_view text, std::string_view source_name);
    // The file's text under its path in UTF-8; an unreadable file adds no
    // rules.
    StyleSheetError LoadStyleSheetFile(const std::filesystem::path& file,
                                       std::vector<StyleSheetReport>* reports = nullptr);

    // Appends the other container's rules after this one's.
    void MergeStyleSheetContainer(const StyleSheetContainer& other);
    // A new container: this one's rules, then the other's.
    std::shared_ptr<StyleSheetContainer> CombineStyleSheetContainer(const StyleSheetContainer& other) const;

    const std::vector<StyleRule>& GetRules() const { return rules_; }

private:
    std::vector<StyleRule> rules_;
};

using StyleSheetContainerPtr = std::shared_ptr<const StyleSheetContainer>;

// Parses one selector list ("a, b > c"); false with a message when any
// selector of it is outside the subset.
bool ParseSelectorList(std::string_view text, std::vector<ComplexSelector>& out, std::string& message);

// Whether the element matches the selector (its tag, id, classes,
// attributes and pseudo-classes, and its ancestors for the combinators).
bool MatchesSelector(const ComplexSelector& selector, const Element& element);

} // namespace xlateui::doc
