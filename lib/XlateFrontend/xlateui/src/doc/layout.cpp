// Block flow: boxes stack vertically in their parent's content box; widths
// fill it unless set; auto margins centre; min/max clamp; relative boxes
// shift after flow; absolute boxes are placed against their containing
// block (the nearest positioned ancestor, else the document) once its
// size is known. Inline content takes no space until text layout exists.
#include "layout.h"

#include <algorithm>

namespace xlateui::doc {

namespace {

constexpr PropertyId kMargin[4] = {PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom,
                                   PropertyId::MarginLeft};
constexpr PropertyId kPadding[4] = {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom,
                                    PropertyId::PaddingLeft};
constexpr PropertyId kBorder[4] = {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth,
                                   PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth};
enum { kTop, kRight, kBottom, kLeft };

bool IsAuto(const Element& e, PropertyId id) {
    const Property* p = e.GetLocalProperty(id);
    return p && p->unit == Unit::Keyword;
}

float ExtraWidth(const Box& b) {
    return b.padding[kLeft] + b.padding[kRight] + b.border[kLeft] + b.border[kRight];
}

float ExtraHeight(const Box& b) {
    return b.padding[kTop] + b.padding[kBottom] + b.border[kTop] + b.border[kBottom];
}

bool IsOutOfFlow(style::Position p) {
    return p == style::Position::Absolute || p == style::Position::Fixed;
}

Element* ContainingBlock(Element& e) {
    Element* a = e.GetParentNode();
    while (a->GetParentNode() && a->GetComputedValues().position == style::Position::Static) {
        a = a->GetParentNode();
    }
    return a;
}

// Centres (both auto) or fills (one auto) the space left beside the box.
void ResolveAutoMargins(float& first, float& second, bool first_auto, bool second_auto, float remaining) {
    if (first_auto && second_auto) {
        first = second = std::max(0.0f, remaining) / 2;
    } else if (first_auto) {
        first = remaining;
    } else if (second_auto) {
        second = remaining;
    }
}

} // namespace

std::optional<float> LayoutEngine::Length(const Element& e, PropertyId id, float percent_base) const {
    const Property* p = e.GetLocalProperty(id);
    if (!p) {
        return std::nullopt;
    }
    const std::optional<float> v = p->GetFloat();
    switch (p->unit) {
        case Unit::Px:
        case Unit::Number:
            return v;
        case Unit::Dp:
            return v ? std::optional<float>(*v * dp_) : std::nullopt;
        case Unit::Percent:
            return v && percent_base >= 0 ? std::optional<float>(*v * percent_base / 100) : std::nullopt;
        default:
            return std::nullopt;
    }
}

void LayoutEngine::ResolveEdges(Element& e, float containing_width) const {
    Box& b = e.box_;
    for (int i = 0; i < 4; i++) {
        b.padding[i] = std::max(0.0f, Length(e, kPadding[i], containing_width).value_or(0));
        b.border[i] = std::max(0.0f, Length(e, kBorder[i], containing_width).value_or(0));
        b.margin[i] = Length(e, kMargin[i], containing_width).value_or(0);
    }
}

namespace {

// A width or height as set (border box or content box) to the content size.
float ToContent(const Element& e, float value, float extra) {
    const bool border_box = e.GetComputedValues().box_sizing == style::BoxSizing::BorderBox;
    return std::max(0.0f, border_box ? value - extra : value);
}

} // namespace

float LayoutEngine::ClampWidth(const Element& e, float content_width, float containing_width) const {
    const float extra = ExtraWidth(e.box_);
    if (const auto max = Length(e, PropertyId::MaxWidth, containing_width)) {
        content_width = std::min(content_width, ToContent(e, *max, extra));
    }
    if (const auto min = Length(e, PropertyId::MinWidth, containing_width)) {
        content_width = std::max(content_width, ToContent(e, *min, extra));
    }
    return std::max(0.0f, content_width);
}

float LayoutEngine::ClampHeight(const Element& e, float content_height, float containing_height) const {
    const float extra = ExtraHeight(e.box_);
    if (const auto max = Length(e, PropertyId::MaxHeight, containing_height)) {
        content_height = std::min(content_height, ToContent(e, *max, extra));
    }
    if (const auto min = Length(e, PropertyId::MinHeight, containing_height)) {
        content_height = std::max(content_height, ToContent(e, *min, extra));
    }
    return std::max(0.0f, content_height);
}

// The content width an absolute box shrinks to: the widest child in flow
// that has a width of its own (or whose children have one).
float LayoutEngine::PreferredWidth(const Element& e, float containing_width) const {
    float widest = 0;
    for (int i = 0; i < e.GetNumChildren(); i++) {
        const Element& c = *e.GetChild(i);
        const ComputedValues v = c.GetComputedValues();
        if (v.display == style::Display::None || v.display == style::Display::Inline || IsOutOfFlow(v.position)) {
            continue;
        }
        float extra = 0;
        float margins = 0;
        for (int side : {kLeft, kRight}) {
            extra += std::max(0.0f, Length(c, kPadding[side], -1).value_or(0)) +
                     std::max(0.0f, Length(c, kBorder[side], -1).value_or(0));
            margins += Length(c, kMargin[side], -1).value_or(0);
        }
        const auto width = Length(c, PropertyId::Width, -1);
        const float content = width ? ToContent(c, *width, extra) : PreferredWidth(c, containing_width);
        widest = std::max(widest, content + extra + margins);
    }
    return widest;
}

float LayoutEngine::LayoutChildren(Element& e) {
    const Vector2f origin = e.box_.Position(BoxArea::Content);
    const float width = e.box_.content.x;
    const float height = definite_height_.count(&e) ? e.box_.content.y : -1;
    float cursor = 0;
    for (const ElementPtr& owned : e.children_) {
        Element& c = *owned;
        const ComputedValues v = c.GetComputedValues();
        c.box_ = Box{};
        c.offset_parent_ = &e;
        c.relative_offset_ = {origin.x, origin.y + cursor};
        if (v.display == style::Display::None) {
            ClearSubtree(c);
            continue;
        }
        if (IsOutOfFlow(v.position)) {
            absolutes_[ContainingBlock(c)].push_back({&c, c.relative_offset_});
            continue;
        }
        if (v.display == style::Display::Inline) {
            ClearSubtree(c);
            continue;
        }
        LayoutInFlow(c, width, height);
        c.relative_offset_ = {origin.x + c.box_.margin[kLeft], origin.y + cursor + c.box_.margin[kTop]};
        cursor += c.box_.Size(BoxArea::Margin).y;
        if (v.position == style::Position::Relative) {
            const auto left = Length(c, PropertyId::Left, width);
            const auto right = Length(c, PropertyId::Right, width);
            const auto top = Length(c, PropertyId::Top, height);
            const auto bottom = Length(c, PropertyId::Bottom, height);
            c.relative_offset_.x += left ? *left : (right ? -*right : 0);
            c.relative_offset_.y += top ? *top : (bottom ? -*bottom : 0);
        }
    }
    return cursor;
}

void LayoutEngine::ClearSubtree(Element& e) {
    for (const ElementPtr& c : e.children_) {
        c->box_ = Box{};
        c->offset_parent_ = &e;
        c->relative_offset_ = {};
        ClearSubtree(*c);
    }
}

void LayoutEngine::LayoutInFlow(Element& e, float containing_width, float containing_height) {
    ResolveEdges(e, containing_width);
    Box& b = e.box_;
    const float extra_w = ExtraWidth(b);
    const auto width = Length(e, PropertyId::Width, containing_width);
    float content_w =
        width ? ToContent(e, *width, extra_w) : containing_width - b.margin[kLeft] - b.margin[kRight] - extra_w;
    content_w = ClampWidth(e, content_w, containing_width);
    const float remaining = containing_width - content_w - extra_w - b.margin[kLeft] - b.margin[kRight];
    const bool left_auto = IsAuto(e, PropertyId::MarginLeft);
    const bool right_auto = IsAuto(e, PropertyId::MarginRight);
    ResolveAutoMargins(b.margin[kLeft], b.margin[kRight], left_auto, right_auto, remaining);
    b.content.x = content_w;

    const auto height = Length(e, PropertyId::Height, containing_height);
    if (height) {
        b.content.y = ClampHeight(e, ToContent(e, *height, ExtraHeight(b)), containing_height);
        definite_height_.insert(&e);
    }
    const float flow = LayoutChildren(e);
    if (!height) {
        b.content.y = ClampHeight(e, flow, containing_height);
    }
    FinishContainingBlock(e);
}

void LayoutEngine::LayoutAbsolute(Element& e, Element& containing, Vector2f static_position) {
    const Vector2f pad = containing.box_.Size(BoxArea::Padding);
    ResolveEdges(e, pad.x);
    Box& b = e.box_;
    const auto left = Length(e, PropertyId::Left, pad.x);
    const auto right = Length(e, PropertyId::Right, pad.x);
    const auto top = Length(e, PropertyId::Top, pad.y);
    const auto bottom = Length(e, PropertyId::Bottom, pad.y);

    const float extra_w = ExtraWidth(b);
    const auto width = Length(e, PropertyId::Width, pad.x);
    float content_w = 0;
    if (width) {
        content_w = ToContent(e, *width, extra_w);
    } else if (left && right) {
        content_w = pad.x - *left - *right - b.margin[kLeft] - b.margin[kRight] - extra_w;
    } else {
        content_w = PreferredWidth(e, pad.x);
    }
    b.content.x = ClampWidth(e, content_w, pad.x);
    if (left && right) {
        const float remaining = pad.x - *left - *right - b.content.x - extra_w - b.margin[kLeft] - b.margin[kRight];
        ResolveAutoMargins(b.margin[kLeft], b.margin[kRight], IsAuto(e, PropertyId::MarginLeft),
                           IsAuto(e, PropertyId::MarginRight), remaining);
    }

    const float extra_h = ExtraHeight(b);
    const auto height = Length(e, PropertyId::Height, pad.y);
    const bool definite = height || (top && bottom);
    if (definite) {
        const float h = height ? ToContent(e, *height, extra_h)
                               : pad.y - *top - *bottom - b.margin[kTop] - b.margin[kBottom] - extra_h;
        b.content.y = ClampHeight(e, h, pad.y);
        definite_height_.insert(&e);
    }
    const float flow = LayoutChildren(e);
    if (!definite) {
        b.content.y = ClampHeight(e, flow, pad.y);
    }
    if (top && bottom) {
        const float remaining = pad.y - *top - *bottom - b.content.y - extra_h - b.margin[kTop] - b.margin[kBottom];
        ResolveAutoMargins(b.margin[kTop], b.margin[kBottom], IsAuto(e, PropertyId::MarginTop),
                           IsAuto(e, PropertyId::MarginBottom), remaining);
    }

    // Where the box would have been in flow, relative to the containing block.
    Vector2f in_flow = static_position;
    for (const Element* a = e.GetParentNode(); a && a != &containing; a = a->GetParentNode()) {
        in_flow.x += a->relative_offset_.x;
        in_flow.y += a->relative_offset_.y;
    }
    const Vector2f border = b.Size(BoxArea::Border);
    const float origin_x = containing.box_.border[kLeft];
    const float origin_y = containing.box_.border[kTop];
    Vector2f at;
    at.x = left ? origin_x + *left + b.margin[kLeft]
                : (right ? origin_x + pad.x - *right - b.margin[kRight] - border.x : in_flow.x + b.margin[kLeft]);
    at.y = top ? origin_y + *top + b.margin[kTop]
               : (bottom ? origin_y + pad.y - *bottom - b.margin[kBottom] - border.y : in_flow.y + b.margin[kTop]);
    e.offset_parent_ = &containing;
    e.relative_offset_ = at;
    FinishContainingBlock(e);
}

void LayoutEngine::FinishContainingBlock(Element& e) {
    auto it = absolutes_.find(&e);
    if (it == absolutes_.end()) {
        return;
    }
    const std::vector<Absolute> pending = std::move(it->second);
    absolutes_.erase(it);
    for (const Absolute& a : pending) {
        LayoutAbsolute(*a.element, e, a.static_position);
    }
}

void LayoutEngine::PlaceAbsolutePositions(Element& e) {
    for (const ElementPtr& c : e.children_) {
        const Element* base = c->offset_parent_;
        c->absolute_position_ = {base->absolute_position_.x + c->relative_offset_.x,
                                 base->absolute_position_.y + c->relative_offset_.y};
        PlaceAbsolutePositions(*c);
    }
}

void LayoutEngine::LayoutDocument(ElementDocument& document, Vector2f viewport, float dp_ratio) {
    LayoutEngine engine(dp_ratio);
    document.offset_parent_ = nullptr;
    engine.LayoutInFlow(document, viewport.x, viewport.y);
    document.relative_offset_ = {document.box_.margin[kLeft], document.box_.margin[kTop]};
    document.absolute_position_ = document.relative_offset_;
    engine.PlaceAbsolutePositions(document);
}

} // namespace xlateui::doc
