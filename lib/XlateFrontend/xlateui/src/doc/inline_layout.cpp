// Inline formatting: the inline-level children of a block (text, inline
// elements, <br/>, inline-blocks) become pieces (words, spaces, breaks,
// atoms), the pieces fill
// line boxes greedily, wrapping at spaces, and each line is aligned and
// its glyphs placed on a shared baseline. Text nodes and inline elements
// get boxes that bound the pieces they hold.
#include <algorithm>
#include <cmath>
#include <functional>

#include "layout.h"
#include "replaced_element.h"
#include "xlateui/doc/font.h"

namespace xlateui::doc {

namespace {

// Lays out text and inline boxes as lines. PieceBuilder flattens the children into one list of
// pieces, PieceWidth measures them, BreakLines cuts the list into index ranges and SizeLine gives
// each range its height and baseline. LayoutInline runs these steps in that order and, when asked
// to apply, walks the lines again to collect glyphs and bounds, which PlaceInline then writes into
// the element tree. Inline-blocks and pictures pass through MeasureAtom before line breaking and
// PlaceAtom after it.
enum class PieceKind { Word, Space, Break, Atom };

bool IsContent(PieceKind kind) {
    return kind == PieceKind::Word || kind == PieceKind::Atom;
}

// The smallest unit that line breaking moves. It carries its own font and spacing, so pieces from
// different elements can share a line.
struct Piece {
    PieceKind kind = PieceKind::Word;
    ElementText* text = nullptr; // null for <br/> and atoms
    Element* atom = nullptr;     // an inline-block
    InlineAtom box;
    std::u32string chars;
    FontHandle font;
    FontMetrics metrics;
    float line_height = 0;
    float letter_spacing = 0;
    float width = 0;
    bool wraps = true;       // a space that allows a line break after it
    bool collapsible = true; // a space that vanishes at the start and end of a line
    bool glued = false;      // a word with no break opportunity before it
};

// A half-open range of pieces. The ranges can leave gaps, because collapsible spaces at a line's
// start are skipped. Top is measured in the container's content box.
struct Line {
    size_t first = 0;
    size_t last = 0; // one past
    bool forced = false;
    float width = 0;
    float top = 0;
    float height = 0;
    float baseline = 0; // from the line's top
};

bool IsCollapsing(style::WhiteSpace w) {
    return w == style::WhiteSpace::Normal || w == style::WhiteSpace::Nowrap || w == style::WhiteSpace::Preline;
}

bool KeepsNewlines(style::WhiteSpace w) {
    return w == style::WhiteSpace::Pre || w == style::WhiteSpace::Prewrap || w == style::WhiteSpace::Preline;
}

bool Wraps(style::WhiteSpace w) {
    return w == style::WhiteSpace::Normal || w == style::WhiteSpace::Prewrap || w == style::WhiteSpace::Preline;
}

// A no-break space (U+00A0) is not in the list, so it stays inside its word and offers no line
// break.
bool IsWhite(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Covers ASCII and Latin-1, where the two cases lie 0x20 apart: 0xE9 becomes 0xC9. 0xF7 is the
// division sign, not a letter, and 0xFF has its capital outside Latin-1, so both stay as they are.
char32_t ToUpper(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return c - 0x20;
    }
    return c;
}

// The reverse of ToUpper; 0xD7 is the multiplication sign and stays.
char32_t ToLower(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    return c;
}

// Collects the pieces of the inline-level children, collapsing white space
// across element edges as one stream.
class PieceBuilder {
public:
    explicit PieceBuilder(std::function<InlineAtom(Element&)> measure) : measure_(std::move(measure)) {}

    std::vector<Piece> pieces;

    // Walks depth first, so pieces come out in reading order, and the white space state carries
    // over from one element to the next. Hidden and absolutely positioned elements leave that
    // state untouched, as if they were not there.
    void Add(Element& e) {
        if (auto* text = dynamic_cast<ElementText*>(&e)) {
            AddText(*text);
            return;
        }
        const ComputedValues v = e.GetComputedValues();
        if (v.display == style::Display::None) {
            return;
        }
        if (e.GetTagName() == "br") {
            Piece p = Style(nullptr, v);
            p.kind = PieceKind::Break;
            pieces.push_back(std::move(p));
            // White space after a break starts a line and would vanish, so it is not collected in
            // the first place.
            after_space_ = true;
            word_start_ = true;
            return;
        }
        if (v.position == style::Position::Absolute || v.position == style::Position::Fixed) {
            return; // absolute boxes inside inline content take no space
        }
        // Pictures are unbreakable pieces of their line, like inline-blocks.
        if (v.display == style::Display::InlineBlock || v.display == style::Display::InlineFlex ||
            GetReplacedKind(e) != ReplacedKind::None) {
            Piece p = Style(nullptr, v);
            p.kind = PieceKind::Atom;
            p.atom = &e;
            p.box = measure_(e);
            pieces.push_back(std::move(p));
            // An atom counts as content: a space after it is kept, and a letter directly after it
            // does not start a word for capitalisation.
            after_space_ = false;
            word_start_ = false;
            return;
        }
        if (v.display != style::Display::Inline) {
            return; // blocks inside inline content take no space
        }
        for (int i = 0; i < e.GetNumChildren(); i++) {
            Add(*e.GetChild(i));
        }
    }

private:
    // Line heights and letter spacings that are not finite become 0, because one NaN or infinity
    // would spread through the sums of the whole line.
    static Piece Style(ElementText* text, const ComputedValues& v) {
        Piece p;
        p.text = text;
        p.font = GetFontHandle(v.font_family, v.font_size, v.font_weight, v.font_style == style::FontStyle::Italic);
        p.metrics = GetFontMetrics(p.font);
        p.line_height = std::isfinite(v.line_height) ? std::max(0.0f, v.line_height) : 0;
        p.letter_spacing = std::isfinite(v.letter_spacing) ? v.letter_spacing : 0;
        return p;
    }

    char32_t Transform(char32_t c, style::TextTransform t) {
        switch (t) {
            case style::TextTransform::Uppercase:
                return ToUpper(c);
            case style::TextTransform::Lowercase:
                return ToLower(c);
            case style::TextTransform::Capitalize:
                // The flag outlives the text node, so "f" followed by a bold "oo" becomes "Foo"
                // and not "FOo".
                return word_start_ ? ToUpper(c) : c;
            case style::TextTransform::None:
                break;
        }
        return c;
    }

    void AddText(ElementText& text) {
        const ComputedValues v = text.GetComputedValues();
        const Piece base = Style(&text, v);
        const bool collapse = IsCollapsing(v.white_space);
        const bool newlines = KeepsNewlines(v.white_space);
        const bool wraps = Wraps(v.white_space);
        Piece word = base;
        // A word that directly follows another word piece is glued to it. In "foo" followed by a
        // bold "bar" the two differ in font but must not be split between lines. The move leaves
        // word in an unspecified state, hence the fresh copy of base.
        const auto flush_word = [&] {
            if (!word.chars.empty()) {
                word.glued = !pieces.empty() && pieces.back().kind == PieceKind::Word;
                pieces.push_back(std::move(word));
            }
            word = base;
        };
        for (char32_t c : DecodeUtf8(text.GetText())) {
            if (c == '\n' && newlines) {
                flush_word();
                Piece p = base;
                p.kind = PieceKind::Break;
                pieces.push_back(std::move(p));
                after_space_ = true;
                word_start_ = true;
                continue;
            }
            if (IsWhite(c)) {
                flush_word();
                word_start_ = true;
                // Holds across elements: "a " in one element followed by " b" in the next gives a
                // single space.
                if (collapse && after_space_) {
                    continue;
                }
                Piece p = base;
                p.kind = PieceKind::Space;
                // Tabs, and newlines that are not kept, turn into one ordinary space each, also
                // where white space is preserved.
                p.chars = U" ";
                p.wraps = wraps;
                p.collapsible = collapse;
                pieces.push_back(std::move(p));
                // A preserved space does not swallow a collapsible one after it, so the flag is
                // set for collapsing text alone.
                after_space_ = collapse;
                continue;
            }
            word.chars += Transform(c, v.text_transform);
            after_space_ = false;
            word_start_ = false;
        }
        flush_word();
    }

    std::function<InlineAtom(Element&)> measure_;
    bool after_space_ = true; // a collapsible space here would vanish
    bool word_start_ = true;
};

// Letter spacing is added after each glyph, the last one included, just as LayoutInline advances
// the pen. The two have to agree, or lines would be broken at other widths than they are drawn
// with.
float PieceWidth(const Piece& p) {
    if (p.kind == PieceKind::Break) {
        return 0;
    }
    if (p.kind == PieceKind::Atom) {
        return p.box.outer_width;
    }
    const ShapedRun& run = ShapeText(p.font, p.chars);
    return run.width + p.letter_spacing * static_cast<float>(run.glyphs.size());
}

// Greedy filling: a word group that would overflow moves to a new line when
// the space before it allows a break.
std::vector<Line> BreakLines(std::vector<Piece>& pieces, float available) {
    std::vector<Line> lines;
    Line line;
    bool content = false; // the line holds a word or a kept space
    float x = 0;
    // Closes the line before the piece at end and starts the next one there. A line without
    // content is dropped unless a break ended it: "a<br/><br/>b" gives three lines with an empty
    // one in the middle, while white space alone gives none.
    const auto finish = [&](size_t end, bool forced) {
        line.last = end;
        // Collapsible spaces at the line's end hang and do not count.
        size_t visible_end = end;
        while (visible_end > line.first && pieces[visible_end - 1].kind == PieceKind::Space &&
               pieces[visible_end - 1].collapsible) {
            visible_end--;
        }
        line.width = 0;
        for (size_t k = line.first; k < visible_end; k++) {
            line.width += pieces[k].width;
        }
        line.forced = forced;
        if (content || forced) {
            lines.push_back(line);
        }
        line = Line{end, end};
        content = false;
        x = 0;
    };
    size_t i = 0;
    while (i < pieces.size()) {
        Piece& p = pieces[i];
        if (p.kind == PieceKind::Break) {
            finish(i + 1, true);
            i++;
            continue;
        }
        if (p.kind == PieceKind::Space) {
            if (!content && p.collapsible) {
                p.width = 0; // a collapsible space at a line's start vanishes
                // Moving the start past the space keeps it out of the line's width and of the
                // placing loop.
                line.first = i + 1;
            } else {
                x += p.width;
                content = content || !p.collapsible;
            }
            i++;
            continue;
        }
        // Glued words are measured together, since a break can come before the first of them but
        // not between them.
        size_t group_end = i + 1;
        float group = p.width;
        while (group_end < pieces.size() && pieces[group_end].kind == PieceKind::Word && pieces[group_end].glued) {
            group += pieces[group_end].width;
            group_end++;
        }
        const bool may_break = i > line.first && pieces[i - 1].kind == PieceKind::Space && pieces[i - 1].wraps;
        // Example: 100 available, a word of 60, a space of 5 and a word of 50. At the second word
        // 65 + 50 exceeds 100, so the line ends and the same word is looked at again. By then
        // content is false, so it is placed however wide it is, which keeps the loop from running
        // forever. A negative width means no limit, and 0.01 absorbs rounding.
        if (available >= 0 && content && may_break && x + group > available + 0.01f) {
            finish(i, false);
            continue;
        }
        x += group;
        content = true;
        i = group_end;
    }
    finish(pieces.size(), false);
    return lines;
}

// The line's height and baseline from its pieces' inline boxes and the
// block's strut: each box is its line height tall, centred on its glyphs.
void SizeLine(Line& line, const std::vector<Piece>& pieces, const Piece& strut) {
    float top = 0;
    float bottom = 0;
    const auto include = [&](const Piece& p, bool first) {
        // Half of what the line height leaves over goes above the glyphs and half below. With
        // ascent 12, descent 4 and line height 20, half is 2 and the box runs from -14 to 6 around
        // the baseline; a line height below 16 makes half negative and the box tighter than the
        // glyphs.
        const float half = (p.line_height - (p.metrics.ascent + p.metrics.descent)) / 2;
        const float t = -(p.metrics.ascent + half);
        const float b = p.metrics.descent + half;
        top = first ? t : std::min(top, t);
        bottom = first ? b : std::max(bottom, b);
    };
    // The strut comes first, so a line that holds only a break, or only small text, still has the
    // block's own line height.
    include(strut, true);
    for (size_t k = line.first; k < line.last; k++) {
        const Piece& p = pieces[k];
        if (p.kind == PieceKind::Atom) {
            top = std::min(top, -p.box.ascent);
            bottom = std::max(bottom, p.box.descent);
        } else if (p.kind != PieceKind::Break) {
            include(p, false);
        }
    }
    line.height = bottom - top;
    line.baseline = -top;
}

} // namespace

// Lays out the children from first up to, not including, last, starting at height top in the
// container's content box. Without apply it returns the size and the first line's baseline and
// places nothing. A negative width measures the text on unbroken lines.
LayoutEngine::InlineResult LayoutEngine::LayoutInline(const Element& container, int first, int last, float top,
                                                      float width, bool apply) const {
    // Measuring an atom resolves the edges of its box, so even a pure measuring pass writes to the
    // elements.
    auto* engine = const_cast<LayoutEngine*>(this);
    Element& owner = const_cast<Element&>(container);
    PieceBuilder builder([&](Element& atom) { return engine->MeasureAtom(atom, width); });
    for (int i = first; i < last; i++) {
        builder.Add(*container.GetChild(i));
    }
    std::vector<Piece>& pieces = builder.pieces;
    for (Piece& p : pieces) {
        // Has to happen before BreakLines, which sums these widths and sets those of vanished
        // spaces to 0.
        p.width = PieceWidth(p);
    }
    const ComputedValues block = container.GetComputedValues();
    Piece strut;
    strut.font = GetFontHandle(block.font_family, block.font_size, block.font_weight,
                               block.font_style == style::FontStyle::Italic);
    strut.metrics = GetFontMetrics(strut.font);
    strut.line_height = std::isfinite(block.line_height) ? std::max(0.0f, block.line_height) : 0;

    std::vector<Line> lines = BreakLines(pieces, width);
    InlineResult result;
    float y = top;
    for (Line& line : lines) {
        SizeLine(line, pieces, strut);
        line.top = y;
        y += line.height;
        result.width = std::max(result.width, line.width);
    }
    result.height = y - top;
    if (!lines.empty()) {
        result.baseline = lines.front().top + lines.front().baseline;
    }
    if (!apply) {
        return result;
    }

    InlineBoxes boxes;
    for (size_t n = 0; n < lines.size(); n++) {
        const Line& line = lines[n];
        // Can be negative when a single word is wider than the container. With width 100 and a
        // line of 120, right alignment starts at -20 and centring at -10, so the excess sticks out
        // at the left or on both sides.
        const float free = width >= 0 ? width - line.width : 0;
        float x = 0;
        float extra_per_space = 0;
        switch (block.text_align) {
            case style::TextAlign::Right:
                x = free;
                break;
            case style::TextAlign::Center:
                x = free / 2;
                break;
            case style::TextAlign::Justify: {
                // Every line but the last and those a break ends.
                int spaces = 0;
                size_t end = line.last;
                while (end > line.first && !IsContent(pieces[end - 1].kind)) {
                    end--;
                }
                // Only spaces before the last word or atom are counted, as stretching a trailing
                // one would leave the right edge ragged. With 30 free and 3 spaces, each grows by
                // 10.
                for (size_t k = line.first; k < end; k++) {
                    spaces += pieces[k].kind == PieceKind::Space ? 1 : 0;
                }
                if (free > 0 && spaces > 0 && !line.forced && n + 1 < lines.size()) {
                    extra_per_space = free / static_cast<float>(spaces);
                }
                break;
            }
            case style::TextAlign::Left:
                break;
        }
        const float baseline = line.top + line.baseline;
        // Spaces that hang at the line's end draw nothing and take no room.
        size_t visible_end = line.last;
        while (visible_end > line.first && !IsContent(pieces[visible_end - 1].kind) &&
               (pieces[visible_end - 1].kind == PieceKind::Break || pieces[visible_end - 1].collapsible)) {
            visible_end--;
        }
        for (size_t k = line.first; k < visible_end; k++) {
            const Piece& p = pieces[k];
            if (p.kind == PieceKind::Atom) {
                InlineAtom box = p.box;
                // Hangs the atom from the shared baseline: its outer top edge lies its ascent
                // above it.
                box.at = {x, baseline - box.ascent};
                boxes.atoms[p.atom] = box;
                const InlineRect piece{x, box.at.y, x + box.outer_width, baseline + box.descent, true};
                // The atom widens the bounds of the inline elements around it, up to but not
                // including the container.
                for (const Element* a = p.atom->GetParentNode(); a && a != &container; a = a->GetParentNode()) {
                    boxes.rects[a].Add(piece);
                }
                x += box.outer_width;
                continue;
            }
            if (p.kind == PieceKind::Break || !p.text) {
                continue;
            }
            const float start = x;
            const ShapedRun& run = ShapeText(p.font, p.chars);
            std::vector<PlacedGlyph>& out = boxes.glyphs[p.text];
            for (const ShapedGlyph& g : run.glyphs) {
                // The cluster is an index into the piece's characters; one outside that range is
                // recorded as character 0.
                const char32_t c = g.cluster < p.chars.size() ? p.chars[g.cluster] : 0;
                out.push_back({g.face, g.glyph, c, {x + g.x_offset, baseline - g.y_offset}});
                x += g.advance + p.letter_spacing;
            }
            if (p.kind == PieceKind::Space) {
                x += extra_per_space;
            }
            // The height is the whole line's, not the glyphs', so text boxes on one line share top
            // and bottom. A strongly negative letter spacing can move x left of start; the maximum
            // keeps the width from going below 0.
            const InlineRect piece{start, line.top, std::max(start, x), line.top + line.height, true};
            for (const Element* a = p.text; a && a != &container; a = a->GetParentNode()) {
                boxes.rects[a].Add(piece);
            }
        }
    }
    const Vector2f origin = owner.box_.Position(BoxArea::Content);
    for (int i = first; i < last; i++) {
        // Origin and corner both contain top, which cancels out in the offset. With content origin
        // 8, top 40 and a piece at 60, the offset is 8 + 40 + 60 - 40 = 68.
        PlaceInline(*owner.GetChild(i), {origin.x, origin.y + top}, {0, top}, boxes);
    }
    return result;
}

// Writes the collected bounds into the element and then its children. Bounds are in the
// container's coordinates while offsets are relative to the parent, so the parent's corner is
// subtracted. Atoms go to PlaceAtom, which lays out their content itself.
void LayoutEngine::PlaceInline(Element& e, Vector2f origin, Vector2f parent_corner, InlineBoxes& boxes) const {
    if (auto atom = boxes.atoms.find(&e); atom != boxes.atoms.end()) {
        const_cast<LayoutEngine*>(this)->PlaceAtom(e, origin, parent_corner, atom->second);
        return;
    }
    const auto found = boxes.rects.find(&e);
    const InlineRect rect = found != boxes.rects.end()
                                ? found->second
                                : InlineRect{parent_corner.x, parent_corner.y, parent_corner.x, parent_corner.y, true};
    e.box_ = Box{};
    e.box_.content = {rect.right - rect.left, rect.bottom - rect.top};
    e.offset_parent_ = e.GetParentNode();
    e.relative_offset_ = {origin.x + rect.left - parent_corner.x, origin.y + rect.top - parent_corner.y};
    if (auto* text = dynamic_cast<ElementText*>(&e)) {
        text->glyphs_.clear();
        if (auto g = boxes.glyphs.find(text); g != boxes.glyphs.end()) {
            text->glyphs_ = std::move(g->second);
            for (PlacedGlyph& glyph : text->glyphs_) {
                // Pens were collected in the container's coordinates; from here on they are
                // relative to the text's own box and move with it.
                glyph.pen.x -= rect.left;
                glyph.pen.y -= rect.top;
            }
        }
        return;
    }
    for (const ElementPtr& c : e.children_) {
        // Only the outermost call adds the container's content origin. Below it the parent's
        // offset already contains it, hence the zero.
        PlaceInline(*c, {0, 0}, {rect.left, rect.top}, boxes);
    }
}

} // namespace xlateui::doc

namespace xlateui::doc {

// Finds an atom's outer size and baseline without placing it. Steps build on each other: edges
// first, then the width, then the height at that width. Edge arrays run top, right, bottom, left.
InlineAtom LayoutEngine::MeasureAtom(Element& e, float available) {
    const float containing = std::max(0.0f, available);
    ResolveEdges(e, containing);
    const Box& b = e.box_;
    const float extra_w = b.padding[1] + b.padding[3] + b.border[1] + b.border[3];
    const float margins_w = b.margin[1] + b.margin[3];
    InlineAtom atom;
    if (const auto w = Length(e, PropertyId::Width, containing)) {
        atom.content_width = e.GetComputedValues().box_sizing == style::BoxSizing::BorderBox
                                 ? std::max(0.0f, *w - extra_w)
                                 : std::max(0.0f, *w);
    } else {
        // Shrinks to its content, within the line.
        atom.content_width = PreferredWidth(e, containing);
        if (available >= 0) {
            // With 200 available, 20 of padding and border and 10 of margins, the content gets at
            // most 170. A negative available width sets no such limit.
            atom.content_width = std::min(atom.content_width, std::max(0.0f, available - extra_w - margins_w));
        }
    }
    atom.content_width = ClampWidth(e, atom.content_width, containing);
    const float flow = MeasureHeight(e, atom.content_width);
    float height = flow;
    if (const auto h = Length(e, PropertyId::Height, -1)) {
        height = e.GetComputedValues().box_sizing == style::BoxSizing::BorderBox
                     ? std::max(0.0f, *h - (b.padding[0] + b.padding[2] + b.border[0] + b.border[2]))
                     : std::max(0.0f, *h);
    }
    height = ClampHeight(e, height, -1);
    const float top_edges = b.margin[0] + b.border[0] + b.padding[0];
    const float outer_height = top_edges + height + b.padding[2] + b.border[2] + b.margin[2];
    atom.outer_width = atom.content_width + extra_w + margins_w;
    const auto baseline = baselines_.find(&e);
    // An atom with a known text baseline lines up on it: edges of 5 and a baseline at 12 give an
    // ascent of 17, and an outer height of 30 leaves a descent of 13. Without one the bottom
    // margin edge stands on the line, with descent 0.
    atom.ascent = baseline != baselines_.end() ? top_edges + baseline->second : outer_height;
    atom.descent = outer_height - atom.ascent;
    return atom;
}

void LayoutEngine::PlaceAtom(Element& e, Vector2f origin, Vector2f parent_corner, const InlineAtom& atom) {
    const float containing = std::max(0.0f, atom.content_width);
    ResolveEdges(e, containing);
    Box& b = e.box_;
    b.content.x = atom.content_width;
    if (const auto h = Length(e, PropertyId::Height, -1)) {
        b.content.y = ClampHeight(e, std::max(0.0f, *h), -1);
        definite_height_.insert(&e);
    } else {
        definite_height_.erase(&e);
    }
    const float flow = LayoutChildren(e);
    // An automatic height is known only once the children are laid out, so it is filled in after
    // LayoutChildren.
    if (!Length(e, PropertyId::Height, -1)) {
        b.content.y = ClampHeight(e, flow, -1);
    }
    e.offset_parent_ = e.GetParentNode();
    // The atom's position is that of its margin corner; adding the left and top margins gives the
    // corner of the border box.
    e.relative_offset_ = {origin.x + atom.at.x + b.margin[3] - parent_corner.x,
                          origin.y + atom.at.y + b.margin[0] - parent_corner.y};
    FinishContainingBlock(e);
}

} // namespace xlateui::doc
