// Block layout of one document: a friend of Element that fills its box,
// offset parent and positions.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "xlateui/doc/element_document.h"

namespace xlateui::doc {

class LayoutEngine {
public:
    static void LayoutDocument(ElementDocument& document, Vector2f viewport, float dp_ratio);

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
    float PreferredWidth(const Element& e, float containing_width) const;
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

    float dp_;
    int measuring_ = 0;
    std::map<Element*, std::vector<Absolute>> absolutes_;
    std::set<const Element*> definite_height_;
};

} // namespace xlateui::doc
