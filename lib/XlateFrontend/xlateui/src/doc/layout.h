// Block layout of one document: a friend of Element that fills its box,
// offset parent and positions.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "xlateui/doc/element_document.h"

namespace xlateui::doc {

struct PlacedGlyph;

// A box of inline content in its block's content box.
struct InlineRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool set = false;
    void Add(const InlineRect& r) {
        if (!set) {
            *this = r;
            return;
        }
        left = std::min(left, r.left), top = std::min(top, r.top);
        right = std::max(right, r.right), bottom = std::max(bottom, r.bottom);
    }
};

// An inline-block's box on a line: its margin box sits on the baseline by
// its first line's baseline, else by its bottom margin edge.
struct InlineAtom {
    float content_width = 0;
    float outer_width = 0;
    float ascent = 0; // margin-box top to the baseline
    float descent = 0;
    Vector2f at; // margin-box corner in the block's content box
};

class LayoutEngine {
public:
    // Returns how many measurements it laid out (repeats come from a cache).
    static uint64_t LayoutDocument(ElementDocument& document, Vector2f viewport, float dp_ratio);

private:
    struct Absolute {
        Element* element;
        Vector2f static_position; // relative to the parent's border box
    };

    explicit LayoutEngine(float dp_ratio) : dp_(dp_ratio) {}

    std::optional<float> Length(const Element& e, PropertyId id, float percent_base) const;
    void ResolveEdges(Element& e, float containing_width) const;
    float ClampWidth(const Element& e, float content_width, float containing_width) const;
    float ClampHeight(const Element& e, float content_height, float containing_height) const;
    // The content width an absolute box (or a flex item) shrinks to: its
    // max-content width, lines broken only where they must.
    float PreferredWidth(const Element& e, float containing_width) const;
    // The narrowest content width without overflow: lines broken at every
    // opportunity, so the longest word or widest box decides.
    float MinContentWidth(const Element& e, float containing_width) const;
    // Inline content on lines `line_width` wide (below 0: unbounded).
    float IntrinsicWidth(const Element& e, float containing_width, float line_width) const;
    // An img's or svg's content width without a set width.
    float ReplacedWidth(const Element& e, Vector2f intrinsic) const;
    // Lays the children out (block flow or flex) and returns the content
    // height they need.
    float LayoutChildren(Element& e);
    float LayoutBlockChildren(Element& e);
    // Single-line flex layout of the container's children (flex_layout.cpp).
    float LayoutFlex(Element& container);
    // The content height of the element at that content width, laid out
    // without queuing absolute boxes; the final layout comes later.
    float MeasureHeight(Element& e, float content_width);
    void ApplyRelativeOffset(Element& e, float width, float height) const;
    void LayoutInFlow(Element& e, float containing_width, float containing_height);
    void LayoutAbsolute(Element& e, Element& containing, Vector2f static_position);
    void FinishContainingBlock(Element& e);
    void ClearSubtree(Element& e);
    void PlaceAbsolutePositions(Element& e);

    struct InlineResult {
        float height = 0;
        float width = 0;     // the widest line
        float baseline = -1; // the first line's, from the content box's top; -1 without lines
    };
    struct InlineBoxes {
        std::map<const Element*, InlineRect> rects;
        std::map<const ElementText*, std::vector<PlacedGlyph>> glyphs;
        std::map<const Element*, InlineAtom> atoms;
    };
    // Sizes an inline-block for a line `available` wide (below 0: unbounded).
    InlineAtom MeasureAtom(Element& e, float available);
    // The inline-level children [first, last) as line boxes from `top` of
    // the content box (inline_layout.cpp); a width below 0 lays them out on
    // unbounded lines. With `apply` their boxes and glyphs are written.
    InlineResult LayoutInline(const Element& container, int first, int last, float top, float width, bool apply) const;
    void PlaceInline(Element& e, Vector2f origin, Vector2f parent_corner, InlineBoxes& boxes) const;
    void PlaceAtom(Element& e, Vector2f origin, Vector2f parent_corner, const InlineAtom& atom);

    float dp_;
    // First baselines of laid-out boxes, from their content box's top.
    std::map<const Element*, float> baselines_;
    int measuring_ = 0;
    std::map<Element*, std::vector<Absolute>> absolutes_;
    std::set<const Element*> definite_height_;
    // Measurements of this pass by element and content width: an element's
    // content height at a width, with the element not definite, depends on
    // its subtree alone, so nested containers measure each level once.
    struct Measured {
        float height;
        std::optional<float> baseline;
    };
    std::map<std::pair<const Element*, float>, Measured> measured_;
    uint64_t measure_count_ = 0;
};

} // namespace xlateui::doc
