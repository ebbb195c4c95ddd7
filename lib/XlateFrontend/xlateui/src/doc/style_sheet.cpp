// The style-sheet parser: comments blanked out (lines kept), then rules of
// a selector list and a declaration block. What lies outside the subset
// is reported with its line and skipped; the rest of the sheet still
// counts. No element code here, so the fuzz target builds it alone.
#include "xlateui/doc/style_sheet.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace xlateui::doc {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Reads one selector, without commas, from left to right. A read method that returns false may
// leave its output half filled and the position moved, so the caller has to drop the whole
// selector.
class SelectorReader {
public:
    explicit SelectorReader(std::string_view s) : s_(s) {}

    // Each pass reads one compound and then, unless the text ends, one combinator, which keeps
    // combinators one shorter than compounds as MatchesSelector requires. "a > b" gives two
    // compounds and one Child. "a >" fails, because the next pass finds no compound.
    bool ReadComplex(ComplexSelector& out) {
        SkipSpace();
        while (true) {
            CompoundSelector compound;
            if (!ReadCompound(compound, false)) {
                return false;
            }
            out.compounds.push_back(std::move(compound));
            // White space is a combinator only when no '>' follows it, so whether any was skipped
            // has to be remembered until the next character is known.
            const bool spaced = SkipSpace();
            if (AtEnd()) {
                return true;
            }
            if (Peek() == '>') {
                i_++;
                SkipSpace();
                out.combinators.push_back(Combinator::Child);
            } else if (spaced && Peek() != '+' && Peek() != '~') {
                out.combinators.push_back(Combinator::Descendant);
            } else {
                return false;
            }
        }
    }

    bool AtEnd() const { return i_ >= s_.size(); }
    // Weights are 1000000 for an id, 1000 for each class, attribute or pseudo-class, and 1 for a
    // tag or pseudo-element. A negation adds the weight of what it contains and nothing for
    // itself: div#a.b:not(.c) gives 1 + 1000000 + 1000 + 1000 = 1002001.
    static int Specificity(const CompoundSelector& c) {
        int s = (c.tag.empty() ? 0 : 1) + (c.pseudo_element ? 1 : 0);
        s += c.id.empty() ? 0 : 1000000;
        s += 1000 * static_cast<int>(c.classes.size() + c.attributes.size() + c.pseudo_classes.size());
        for (const CompoundSelector& n : c.negations) {
            s += Specificity(n);
        }
        return s;
    }

private:
    // The '\0' at the end equals none of the characters tested for, so callers can peek without a
    // bounds check.
    char Peek() const { return AtEnd() ? '\0' : s_[i_]; }

    bool SkipSpace() {
        const size_t start = i_;
        while (!AtEnd() && IsSpace(s_[i_])) {
            i_++;
        }
        return i_ > start;
    }

    bool ReadIdent(std::string& out) {
        const size_t start = i_;
        while (!AtEnd() && IsIdentChar(s_[i_])) {
            i_++;
        }
        out = std::string(s_.substr(start, i_ - start));
        return !out.empty();
    }

    // Returns false when nothing was read, which is what refuses an empty :not() or a combinator
    // with nothing after it. negated is true inside :not() and is passed on to ReadPseudo.
    bool ReadCompound(CompoundSelector& c, bool negated) {
        bool any = false;
        // The tag stays empty for '*', so it matches any element and adds no specificity.
        if (Peek() == '*') {
            i_++;
            any = true;
        } else if (IsIdentChar(Peek())) {
            if (!ReadIdent(c.tag)) {
                return false;
            }
            c.tag = Lower(c.tag);
            any = true;
        }
        while (!AtEnd()) {
            const char k = Peek();
            if (k == '#' || k == '.') {
                i_++;
                std::string name;
                // A compound holds a single id, so #a#b is refused; classes may repeat.
                if (!ReadIdent(name) || (k == '#' && !c.id.empty())) {
                    return false;
                }
                (k == '#' ? c.id : c.classes.emplace_back()) = std::move(name);
            } else if (k == '[') {
                if (!ReadAttribute(c)) {
                    return false;
                }
            } else if (k == ':') {
                if (!ReadPseudo(c, negated)) {
                    return false;
                }
            } else {
                break;
            }
            any = true;
        }
        return any;
    }

    // Takes [name], [name=ident] and [name="text"]. Other operators such as ~= fail, because '~'
    // is neither '=' nor ']'.
    bool ReadAttribute(CompoundSelector& c) {
        i_++;
        SkipSpace();
        AttributeSelector a;
        if (!ReadIdent(a.name)) {
            return false;
        }
        a.name = Lower(a.name);
        SkipSpace();
        if (Peek() == '=') {
            i_++;
            SkipSpace();
            // Set apart from the value itself, so that [name=""] asks for an empty string while
            // [name] asks only for presence.
            a.has_value = true;
            const char quote = Peek();
            if (quote == '"' || quote == '\'') {
                const size_t end = s_.find(quote, i_ + 1);
                if (end == std::string_view::npos) {
                    return false;
                }
                a.value = std::string(s_.substr(i_ + 1, end - i_ - 1));
                i_ = end + 1;
            } else if (!ReadIdent(a.value)) {
                return false;
            }
            SkipSpace();
        }
        if (Peek() != ']') {
            return false;
        }
        i_++;
        c.attributes.push_back(std::move(a));
        return true;
    }

    bool ReadPseudo(CompoundSelector& c, bool negated) {
        i_++;
        const bool element_form = Peek() == ':';
        if (element_form) {
            i_++;
        }
        std::string name;
        if (!ReadIdent(name)) {
            return false;
        }
        name = Lower(name);
        // Both :before and ::before are taken. Any other name after a double colon is refused just
        // below.
        if (name == "before" || name == "after") {
            // MatchesCompound refuses every compound with a pseudo-element, so negating one would
            // match everything.
            if (negated) {
                return false;
            }
            c.pseudo_element = true;
            return true;
        }
        if (element_form) {
            return false;
        }
        if (name == "not") {
            if (Peek() != '(') {
                return false;
            }
            i_++;
            SkipSpace();
            CompoundSelector inner;
            // Only one compound fits in the parentheses: in :not(a b) the reader stops at b, finds
            // no ')' and refuses the selector.
            if (!ReadCompound(inner, true)) {
                return false;
            }
            SkipSpace();
            if (Peek() != ')') {
                return false;
            }
            i_++;
            c.negations.push_back(std::move(inner));
            return true;
        }
        // An unlisted name makes the selector fail to parse, and its rule is reported rather than
        // kept as one that never matches.
        static const std::set<std::string, std::less<>> kPseudoClasses = {"hover",   "focus",    "active",
                                                                          "checked", "disabled", "focus-visible"};
        if (!kPseudoClasses.count(name)) {
            return false;
        }
        c.pseudo_classes.push_back(std::move(name));
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
};

// Parses one sheet, appending directly to the caller's rules. source_ and rules_ refer to the
// caller's data, so a parser must not outlive the call that made it. Positions are offsets into
// text_, which is as long as the input, so they also give the right line for reports.
class SheetParser {
public:
    SheetParser(std::string_view text, std::string_view source, std::vector<StyleRule>& rules)
        : text_(BlankComments(text)), source_(source), rules_(rules) {}

    // Each branch moves i forward, so the loop ends on malformed text too.
    std::vector<StyleSheetReport> Run() {
        size_t i = 0;
        while (true) {
            while (i < text_.size() && IsSpace(text_[i])) {
                i++;
            }
            if (i >= text_.size()) {
                break;
            }
            if (text_[i] == '}') {
                Report(i, "unmatched \"}\"");
                i++;
            } else if (text_[i] == '@') {
                i = SkipAtRule(i);
            } else {
                i = ReadRule(i);
            }
        }
        // The comment was found before parsing began, but reporting it had to wait until text_ was
        // complete, as LineOf counts in text_.
        if (unterminated_comment_ != std::string::npos) {
            Report(unterminated_comment_, "comment without its closing \"*/\"");
        }
        return std::move(reports_);
    }

private:
    // Comments become spaces; line breaks inside them stay. An unterminated
    // comment runs to the end.
    std::string BlankComments(std::string_view text) {
        std::string out(text);
        for (size_t i = 0; i + 1 < out.size(); i++) {
            if (out[i] != '/' || out[i + 1] != '*') {
                continue;
            }
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            if (end == std::string::npos) {
                unterminated_comment_ = i;
            }
            for (size_t k = i; k < stop; k++) {
                if (out[k] != '\n') {
                    out[k] = ' ';
                }
            }
            // The loop's own increment then lands on the first character after the comment.
            i = stop - 1;
        }
        return out;
    }

    int LineOf(size_t at) {
        // Lines are counted forwards from the last position asked about.
        if (at < line_at_) {
            line_at_ = 0;
            line_ = 1;
        }
        for (; line_at_ < at && line_at_ < text_.size(); line_at_++) {
            line_ += text_[line_at_] == '\n' ? 1 : 0;
        }
        return line_;
    }

    void Report(size_t at, std::string message) {
        StyleSheetReport report{std::string(source_), LineOf(at), std::move(message)};
        // The same message on the same line is reported once, however often it arises.
        if (!seen_.emplace(report.line, report.message).second) {
            return;
        }
        std::fprintf(stderr, "%s\n", FormatStyleSheetReport(report).c_str());
        reports_.push_back(std::move(report));
    }

    // One past the '}' closing the block that opens at `open`; the end of
    // the text when it does not close.
    size_t BlockEnd(size_t open) {
        int depth = 0;
        char quote = 0;
        for (size_t i = open; i < text_.size(); i++) {
            const char c = text_[i];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '{') {
                depth++;
            } else if (c == '}' && --depth == 0) {
                return i + 1;
            }
        }
        Report(open, "block without its closing \"}\"");
        return text_.size();
    }

    // A statement such as "@x y;" ends at its semicolon. With a block, everything up to the
    // matching brace goes, so rules nested in it are not read as top-level ones.
    size_t SkipAtRule(size_t at) {
        const size_t stop = text_.find_first_of(";{", at);
        Report(at, "at-rule outside the supported subset");
        if (stop == std::string::npos) {
            return text_.size();
        }
        return text_[stop] == ';' ? stop + 1 : BlockEnd(stop);
    }

    size_t ReadRule(size_t at) {
        const size_t open = text_.find_first_of("{}", at);
        // A '}' before any '{' means the selector has no block. Parsing resumes after that brace,
        // so it is not reported again as unmatched.
        if (open == std::string::npos || text_[open] == '}') {
            Report(at, "selector without a declaration block");
            return open == std::string::npos ? text_.size() : open + 1;
        }
        // The end of the block is found before the selectors are parsed, so a bad selector skips
        // its whole block. The declarations in it are then neither read nor reported.
        const size_t end = BlockEnd(open);
        const std::string_view selectors(text_.data() + at, open - at);
        std::vector<ComplexSelector> parsed;
        std::string message;
        if (!ParseSelectorList(selectors, parsed, message)) {
            Report(at, message);
            return end;
        }
        // Leaves the closing brace out of the body. A block that runs to the end of the text, as
        // in "a { x: 1", has none to leave out, and its declarations still count.
        const size_t body_end = end > open && end <= text_.size() && text_[end - 1] == '}' ? end - 1 : end;
        std::vector<Declaration> declarations = ReadDeclarations(open + 1, body_end);
        // One rule per selector, each with its own copy of the declarations: "a, .b { ... }" gives
        // two rules, which then compete with their separate specificities 1 and 1000.
        for (ComplexSelector& selector : parsed) {
            rules_.push_back({std::move(selector), declarations});
        }
        return end;
    }

    // Splits the body at semicolons outside quotes, parentheses and braces: x: "a;b"; y: 1 gives
    // two declarations. The last one needs no semicolon.
    std::vector<Declaration> ReadDeclarations(size_t begin, size_t end) {
        std::vector<Declaration> out;
        size_t i = begin;
        while (i < end) {
            size_t stop = i;
            char quote = 0;
            int depth = 0;
            for (; stop < end; stop++) {
                const char c = text_[stop];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '(' || c == '{') {
                    depth++;
                } else if ((c == ')' || c == '}') && depth > 0) {
                    depth--;
                } else if (c == ';' && depth == 0) {
                    break;
                }
            }
            ReadDeclaration(i, stop, out);
            i = stop + 1;
        }
        return out;
    }

    void ReadDeclaration(size_t begin, size_t end, std::vector<Declaration>& out) {
        // Moves past leading line breaks, so a report names the line the declaration starts on and
        // not the one where the previous declaration ended.
        while (begin < end && IsSpace(text_[begin])) {
            begin++;
        }
        const std::string_view text(text_.data() + begin, end - begin);
        if (Trim(text).empty()) {
            return;
        }
        // Only the first colon separates, so the value may contain others.
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            Report(begin, "declaration without a value: \"" + std::string(Trim(text)) + "\"");
            return;
        }
        const std::string_view name = Trim(text.substr(0, colon));
        const std::string_view value = Trim(text.substr(colon + 1));
        const DeclarationError error = ParseDeclaration(name, value, out);
        if (error == DeclarationError::UnknownProperty) {
            Report(begin, "property outside the supported subset: \"" + std::string(name) + "\"");
        } else if (error == DeclarationError::BadValue) {
            Report(begin,
                   "value outside the supported subset: \"" + std::string(name) + ": " + std::string(value) + "\"");
        }
    }

    // Set while the text is built, so it comes first.
    size_t unterminated_comment_ = std::string::npos;
    std::string text_;
    std::string_view source_;
    std::vector<StyleRule>& rules_;
    std::vector<StyleSheetReport> reports_;
    std::set<std::pair<int, std::string>> seen_;
    size_t line_at_ = 0;
    int line_ = 1;
};

} // namespace

std::string FormatStyleSheetReport(const StyleSheetReport& report) {
    return report.source + ":" + std::to_string(report.line) + ": " + report.message;
}

std::string_view GetStyleSheetErrorText(StyleSheetError error) {
    switch (error) {
        case StyleSheetError::None:
            return "no error";
        case StyleSheetError::FileUnreadable:
            return "the style sheet file cannot be read";
    }
    return "unknown error";
}

// All or nothing: selectors collect in parsed and reach out only once the whole list is good. On
// failure out is untouched and message names the first selector refused.
bool ParseSelectorList(std::string_view text, std::vector<ComplexSelector>& out, std::string& message) {
    std::vector<ComplexSelector> parsed;
    size_t start = 0;
    // start may equal the size, so that a trailing comma yields an empty selector and the list
    // "a," is refused.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        // A comma inside an attribute value's quotes does not split.
        const size_t quote = text.find_first_of("\"'", start);
        if (quote != std::string_view::npos && quote < comma) {
            const size_t close = text.find(text[quote], quote + 1);
            comma = close == std::string_view::npos ? std::string_view::npos : text.find(',', close);
        }
        const std::string_view one =
            Trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        ComplexSelector selector;
        SelectorReader reader(one);
        if (one.empty() || !reader.ReadComplex(selector) || !reader.AtEnd()) {
            message = "selector outside the supported subset: \"" + std::string(one) + "\"";
            return false;
        }
        // The weight of a selector is the sum over its compounds: "div .a" adds 1 + 1000.
        for (const CompoundSelector& c : selector.compounds) {
            selector.specificity += SelectorReader::Specificity(c);
        }
        parsed.push_back(std::move(selector));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    out.insert(out.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    return true;
}

// Rules are added after those already loaded, so a later sheet wins over an earlier one at equal
// specificity. Problems in the text do not undo the load; the good rules stay and the reports come
// back.
std::vector<StyleSheetReport> StyleSheetContainer::LoadStyleSheet(std::string_view text, std::string_view source_name) {
    return SheetParser(text, source_name, rules_).Run();
}

// The error covers only access to the file. Problems in its content still give None, so a caller
// who wants to know of them must pass reports, which is left as it was on an error.
StyleSheetError StyleSheetContainer::LoadStyleSheetFile(const std::filesystem::path& file,
                                                        std::vector<StyleSheetReport>* reports) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return StyleSheetError::FileUnreadable;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return StyleSheetError::FileUnreadable;
    }
    // Kept in a local because the source name passed on is only a view of its bytes.
    const std::u8string name = file.u8string();
    std::vector<StyleSheetReport> found =
        LoadStyleSheet(text.str(), std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    if (reports) {
        *reports = std::move(found);
    }
    return StyleSheetError::None;
}

// Appending puts the other container's rules later in the order, so they win over this one's at
// equal specificity.
void StyleSheetContainer::MergeStyleSheetContainer(const StyleSheetContainer& other) {
    rules_.insert(rules_.end(), other.rules_.begin(), other.rules_.end());
}

// Works on a copy, so neither container changes and later loads into them do not show in the
// result.
std::shared_ptr<StyleSheetContainer>
StyleSheetContainer::CombineStyleSheetContainer(const StyleSheetContainer& other) const {
    auto combined = std::make_shared<StyleSheetContainer>(*this);
    combined->MergeStyleSheetContainer(other);
    return combined;
}

} // namespace xlateui::doc
