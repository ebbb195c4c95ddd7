// Inner markup: a tokeniser over the text and a tree builder with a stack
// of open elements. Tags that do not parse, closing tags without a match
// and elements past the depth limit are kept as text.
#include "xlateui/doc/markup.h"

#include <cctype>
#include <optional>

namespace xlateui::doc {

namespace {

// The cast keeps bytes above 0x7F from reaching isalpha as negative values, which is undefined
// behaviour.
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' || c == '.';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Appends text with the four entities decoded; other '&' stay as they are.
void AppendUnescaped(std::string& out, std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    size_t i = 0;
    while (i < text.size()) {
        bool matched = false;
        if (text[i] == '&') {
            for (const auto& [entity, ch] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += ch;
                    i += entity.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) {
            out += text[i++];
        }
    }
}

// One tag as read from the source, before it is known whether the tree takes it. Names are in
// lower case and attribute values already decoded.
struct Tag {
    bool closing = false;
    bool self_closing = false;
    std::string name;
    std::vector<MarkupAttribute> attributes;
    size_t end = 0; // one past '>'
};

class TagReader {
public:
    // `at` is the index of the '<', so reading starts one past it.
    TagReader(std::string_view s, size_t at) : s_(s), i_(at + 1) {}

    // Returns nothing as soon as the text stops fitting a tag, including at its end. The name must
    // follow '<' or '</' directly, so "a < b" is no tag.
    std::optional<Tag> Read() {
        Tag tag;
        if (Peek() == '/') {
            tag.closing = true;
            i_++;
        }
        if (!ReadName(tag.name)) {
            return std::nullopt;
        }
        tag.name = Lower(tag.name);
        while (true) {
            const bool spaced = SkipSpace();
            const char c = Peek();
            if (c == '>') {
                tag.end = ++i_;
                return tag;
            }
            if (c == '/' && !tag.closing && s_.substr(i_, 2) == "/>") {
                tag.self_closing = true;
                tag.end = i_ + 2;
                return tag;
            }
            // An attribute needs white space before it, so `<a b="1"c>` is refused. A closing tag
            // takes nothing but space after its name. The order matters: ReadAttribute moves i_
            // and runs only once the other two tests pass.
            if (!spaced || tag.closing || !ReadAttribute(tag.attributes)) {
                return std::nullopt;
            }
        }
    }

private:
    // The '\0' at the end matches no name, quote or '>', so callers need no bounds check of their
    // own.
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

    bool SkipSpace() {
        const size_t start = i_;
        while (i_ < s_.size() && IsSpace(s_[i_])) {
            i_++;
        }
        return i_ > start;
    }

    bool ReadName(std::string& name) {
        if (!IsNameStart(Peek())) {
            return false;
        }
        const size_t start = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_])) {
            i_++;
        }
        name = std::string(s_.substr(start, i_ - start));
        return true;
    }

    // Reads `name`, `name=value` or a quoted value, with space allowed around '='. A false return
    // makes Read drop the whole tag, so a half-read attribute is never kept.
    bool ReadAttribute(std::vector<MarkupAttribute>& attributes) {
        MarkupAttribute a;
        if (!ReadName(a.name)) {
            return false;
        }
        a.name = Lower(a.name);
        const size_t before = i_;
        SkipSpace();
        if (Peek() != '=') {
            // Gives the skipped space back: in `<input checked disabled>` Read must still see it
            // before `disabled`, or it would refuse the tag.
            i_ = before;
            attributes.push_back(std::move(a));
            return true;
        }
        i_++;
        SkipSpace();
        const char quote = Peek();
        size_t start = i_;
        size_t end = 0;
        if (quote == '"' || quote == '\'') {
            start = ++i_;
            // Only the same quote ends the value, so it may hold '>', line breaks or the other
            // quote.
            while (i_ < s_.size() && s_[i_] != quote) {
                i_++;
            }
            if (i_ >= s_.size()) {
                return false;
            }
            end = i_++;
        } else {
            // An unquoted value stops before "/>" but keeps a lone '/': `v=a/b/>` gives "a/b" and
            // a self-closing tag.
            while (i_ < s_.size() && !IsSpace(s_[i_]) && s_[i_] != '>' && s_[i_] != '"' && s_[i_] != '\'' &&
                   s_[i_] != '<' && s_[i_] != '=' && s_.substr(i_, 2) != "/>") {
                i_++;
            }
            end = i_;
            if (end == start) {
                return false;
            }
        }
        AppendUnescaped(a.value, s_.substr(start, end - start));
        // Set for `a=""` too, which keeps it apart from a bare `a` when serialised.
        a.has_value = true;
        attributes.push_back(std::move(a));
        return true;
    }

    std::string_view s_;
    size_t i_;
};

class TreeBuilder {
public:
    // The bottom entry stands for the root list and is never popped, so stack_.back() is always
    // valid. It points into this object, so a copied builder would still write to the original's
    // roots.
    TreeBuilder() { stack_.push_back({&roots_, ""}); }

    // Adjacent text joins into one node: with no `b` open, "x</b>y" ends up as a single text
    // although it arrives in three pieces. With `decode` off the piece is kept exactly as written.
    void Text(std::string_view raw, bool decode) {
        std::vector<MarkupNode>& list = *stack_.back().children;
        if (list.empty() || list.back().kind != MarkupNode::Kind::Text) {
            list.push_back(MarkupNode{});
        }
        if (decode) {
            AppendUnescaped(list.back().text, raw);
        } else {
            list.back().text += raw;
        }
        // Only a node just added can be empty here, as empty ones are never left in a list.
        if (list.back().text.empty()) {
            list.pop_back();
        }
    }

    // False when the tag cannot go into the tree; the caller keeps its text.
    bool Open(Tag& tag) {
        // The stack also counts the root entry, so this refuses a tag once kMaxMarkupDepth
        // elements are open, void and self-closing ones included.
        if (stack_.size() > kMaxMarkupDepth) {
            return false;
        }
        std::vector<MarkupNode>& list = *stack_.back().children;
        MarkupNode node;
        node.kind = MarkupNode::Kind::Element;
        node.tag = tag.name;
        node.attributes = std::move(tag.attributes);
        list.push_back(std::move(node));
        // Nothing is added to a parent's list while its last child is open,
        // so this pointer stays valid until the child is closed.
        if (!tag.self_closing && !IsVoidTag(tag.name)) {
            stack_.push_back({&list.back().children, tag.name});
        }
        return true;
    }

    // Searches from the innermost element outwards and closes everything opened inside the match:
    // in `<a><b>x</a>` the `</a>` closes `b` as well. Void elements are never on the stack, so
    // `</br>` finds no match.
    bool Close(const std::string& name) {
        for (size_t i = stack_.size(); i-- > 1;) {
            if (stack_[i].tag == name) {
                stack_.resize(i);
                return true;
            }
        }
        return false;
    }

    // Elements still open need no closing, since they joined the tree when opened. Empties the
    // builder, so call it last.
    std::vector<MarkupNode> Take() { return std::move(roots_); }

private:
    struct Open_ {
        std::vector<MarkupNode>* children;
        std::string tag;
    };
    std::vector<MarkupNode> roots_;
    std::vector<Open_> stack_;
};

// Writes a normal form rather than the source text: values get double quotes, and a childless
// `<a/>` comes out as `<a></a>`. Children of a void tag are not written.
void Serialise(const std::vector<MarkupNode>& nodes, std::string& out) {
    for (const MarkupNode& node : nodes) {
        if (node.kind == MarkupNode::Kind::Text) {
            out += EscapeMarkupText(node.text);
            continue;
        }
        out += '<' + node.tag;
        for (const MarkupAttribute& a : node.attributes) {
            out += ' ' + a.name;
            if (a.has_value) {
                out += "=\"" + EscapeMarkupText(a.value) + '"';
            }
        }
        if (IsVoidTag(node.tag)) {
            out += "/>";
            continue;
        }
        out += '>';
        Serialise(node.children, out);
        out += "</" + node.tag + '>';
    }
}

} // namespace

// Everything from text_start to i is text not yet handed to the builder. A '<' that starts no tag
// just stays in that run, and the scan resumes one character later, so in "<a <b>" the `<b>` is
// still found.
std::vector<MarkupNode> ParseInnerMarkup(std::string_view markup) {
    TreeBuilder builder;
    size_t text_start = 0;
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            i++;
            continue;
        }
        std::optional<Tag> tag = TagReader(markup, i).Read();
        if (!tag) {
            i++;
            continue;
        }
        // The text before the tag has to go in first, while the element it belongs to is still the
        // innermost one.
        builder.Text(markup.substr(text_start, i - text_start), true);
        const bool placed = tag->closing ? builder.Close(tag->name) : builder.Open(*tag);
        if (!placed) {
            builder.Text(markup.substr(i, tag->end - i), false);
        }
        i = text_start = tag->end;
    }
    builder.Text(markup.substr(text_start), true);
    return builder.Take();
}

std::string SerialiseMarkup(const std::vector<MarkupNode>& nodes) {
    std::string out;
    Serialise(nodes, out);
    return out;
}

// Expects lower case, as the parser supplies. Open and Serialise both rely on it: a void tag gets
// no children when parsed and no closing tag when written.
bool IsVoidTag(std::string_view tag) {
    return tag == "br" || tag == "input";
}

// Escapes exactly what AppendUnescaped decodes, so text survives a round trip: "&lt;" is written
// as "&amp;lt;" and read back as "&lt;". A single quote can stay, since Serialise puts values in
// double quotes.
std::string EscapeMarkupText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

} // namespace xlateui::doc
