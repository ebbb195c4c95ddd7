// Block flow: boxes stack vertically in their parent's content box; widths
// fill it unless set; auto margins centre; min/max clamp; relative boxes
// shift after flow; absolute boxes are placed against their containing
// block (the nearest positioned ancestor, else the document) once its
// size is known. Runs of inline content become line boxes (inline_layout.cpp).
#include "layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "replaced_element.h"

namespace xlateui::doc {

namespace {

// The side order top, right, bottom, left is shared by these three tables, the enum below and the
// padding, border and margin arrays of Box. ResolveEdges walks them all with one index, so a
// change of order in one has to be made in all of them.
constexpr PropertyId kMargin[4] = {PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom,
                                   PropertyId::MarginLeft};
constexpr PropertyId kPadding[4] = {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom,
                                    PropertyId::PaddingLeft};
constexpr PropertyId kBorder[4] = {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth,
                                   PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth};
enum { kTop, kRight, kBottom, kLeft };

// Any keyword value counts as auto, whatever the keyword is, and a property that is not set at all
// does not. LayoutFlex relies on the same test for the flex basis.
bool IsAuto(const Element& e, PropertyId id) {
    const Property* p = e.GetProperty(id);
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

// Text, <br/>, inline elements and inline-blocks: they flow into line boxes.
bool IsInlineLevel(const Element& e) {
    // Text is decided by tag name before any style is looked at, so its display and position
    // values play no part here.
    if (e.GetTagName() == "#text") {
        return true;
    }
    const ComputedValues v = e.GetComputedValues();
    const bool inline_level = v.display == style::Display::Inline || v.display == style::Display::InlineBlock ||
                              v.display == style::Display::InlineFlex;
    return inline_level && !IsOutOfFlow(v.position);
}

// Inside a run of inline content, hidden and absolute boxes take no space
// and do not end the run.
bool ContinuesInlineRun(const Element& e) {
    // Asked only about the siblings after the first box of a run; the first must itself be
    // inline-level. An absolute box between two words therefore does not split the line, while a
    // block does.
    const ComputedValues v = e.GetComputedValues();
    return IsInlineLevel(e) || v.display == style::Display::None || IsOutOfFlow(v.position);
}

bool IsFlex(const Element& e) {
    const style::Display d = e.GetComputedValues().display;
    return d == style::Display::Flex || d == style::Display::InlineFlex;
}

style::FlexDirection Direction(const Element& e) {
    const Property* p = e.GetProperty(PropertyId::FlexDirection);
    // A missing property or one that is not a keyword gives value 0, and a number outside 0 to 3
    // falls back to Row, so the cast below never makes an enumerator that does not exist.
    const int v = p && p->unit == Unit::Keyword ? p->GetInt().value_or(0) : 0;
    return v >= 0 && v < 4 ? static_cast<style::FlexDirection>(v) : style::FlexDirection::Row;
}

bool IsRow(const Element& e) {
    const style::FlexDirection d = Direction(e);
    return d == style::FlexDirection::Row || d == style::FlexDirection::RowReverse;
}

Element* ContainingBlock(Element& e) {
    // The element must have a parent, because the first step is dereferenced without a test. The
    // walk stops at the root even when the root is static, so the document collects whatever no
    // positioned ancestor claims.
    Element* a = e.GetParentNode();
    while (a->GetParentNode() && a->GetComputedValues().position == style::Position::Static) {
        a = a->GetParentNode();
    }
    return a;
}

// Centres (both auto) or fills (one auto) the space left beside the box.
void ResolveAutoMargins(float& first, float& second, bool first_auto, bool second_auto, float remaining) {
    // The caller computes the remaining space with auto margins counted as 0. With 100 left and
    // both auto, each side gets 50. When the box is too wide both stay at 0, so it overflows at
    // the far side only, but a single auto margin takes the negative remainder as it is.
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
    // Turns a property into pixels, or nothing when it is unset, a keyword or in a unit not listed
    // here. A negative percent base means the base is not known, and percentages then count as
    // unset: 50% of 200 is 100, 50% of -1 is no value. Callers pass -1 on purpose for this.
    const Property* p = e.GetProperty(id);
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
    // Has to run before ExtraWidth, ExtraHeight or the clamps are used on the element, as they
    // read the edges from its box. Percentages on all four sides, top and bottom included, refer
    // to the containing width. Padding and border cannot go below 0, margins can, and an auto
    // margin comes out as 0 until free space is shared out.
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
    // With border-box sizing a width of 100 and 30 of padding and border leave 70 for the content.
    // A width of 20 would leave -10 and is raised to 0. With content-box sizing the value is
    // already the content size.
    const bool border_box = e.GetComputedValues().box_sizing == style::BoxSizing::BorderBox;
    return std::max(0.0f, border_box ? value - extra : value);
}

} // namespace

float LayoutEngine::ClampWidth(const Element& e, float content_width, float containing_width) const {
    // The minimum is applied after the maximum, so it wins when the two conflict: max 100 and min
    // 150 give 150. Both limits go through ToContent first, because the width being clamped is a
    // content width.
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
    // A containing height of -1 makes percentage limits drop out, since Length returns nothing for
    // them. Limits in pixels still apply, and here too the minimum wins over the maximum.
    const float extra = ExtraHeight(e.box_);
    if (const auto max = Length(e, PropertyId::MaxHeight, containing_height)) {
        content_height = std::min(content_height, ToContent(e, *max, extra));
    }
    if (const auto min = Length(e, PropertyId::MinHeight, containing_height)) {
        content_height = std::max(content_height, ToContent(e, *min, extra));
    }
    return std::max(0.0f, content_height);
}

float LayoutEngine::PreferredWidth(const Element& e, float containing_width) const {
    // A line width below 0 means lines are never broken for lack of room, so text counts with its
    // full length.
    return IntrinsicWidth(e, containing_width, -1);
}

float LayoutEngine::MinContentWidth(const Element& e, float containing_width) const {
    // A line width of 0 leaves no room on any line, so text counts only with the widest piece that
    // cannot be broken. LayoutFlex uses this as the floor for shrinking row items.
    return IntrinsicWidth(e, containing_width, 0);
}

// The widest child in flow that has a width of its own (or whose children
// have one) or line of inline content, the sum of the items in a flex row.
float LayoutEngine::IntrinsicWidth(const Element& e, float containing_width, float line_width) const {
    // The result is the content width of the element, without its own padding, border or set
    // width; the caller deals with those. Percentages inside are resolved with base -1 and so
    // ignored, because the width they would refer to is the one being worked out.
    if (const auto intrinsic = GetIntrinsicSize(e)) {
        return ReplacedWidth(e, *intrinsic);
    }
    const bool sums = IsFlex(e) && IsRow(e);
    const float gap = sums ? Length(e, PropertyId::ColumnGap, -1).value_or(0) : 0;
    int items = 0;
    float widest = 0;
    for (int i = 0; i < e.GetNumChildren(); i++) {
        const Element& c = *e.GetChild(i);
        const ComputedValues v = c.GetComputedValues();
        if (v.display == style::Display::None || IsOutOfFlow(v.position)) {
            continue;
        }
        // Text made only of collapsible spaces comes back with no height. It then makes no item
        // and adds no gap, which matches how LayoutFlex builds its item list.
        if (IsFlex(e) && c.GetTagName() == "#text") {
            // A text run is an item of its own, as wide as its longest line.
            const InlineResult text = LayoutInline(e, i, i + 1, 0, line_width, false);
            if (text.height > 0) {
                widest = sums ? widest + text.width + (items > 0 ? gap : 0) : std::max(widest, text.width);
                items++;
            }
            continue;
        }
        if (!IsFlex(e) && IsInlineLevel(c)) {
            // Inline content shrinks to its longest unbroken line.
            int end = i + 1;
            // The run is grouped by the same rule as in LayoutBlockChildren, so the width found
            // here is that of the lines which are later laid out. The index is left on the last
            // child of the run because the loop header adds one.
            while (end < e.GetNumChildren() && ContinuesInlineRun(*e.GetChild(end))) {
                end++;
            }
            widest = std::max(widest, LayoutInline(e, i, end, 0, line_width, false).width);
            i = end - 1;
            continue;
        }
        float extra = 0;
        float margins = 0;
        // The child's edges are read from its properties and not from its box, since this pass
        // writes nothing and ResolveEdges may not have run on the child yet.
        for (int side : {kLeft, kRight}) {
            extra += std::max(0.0f, Length(c, kPadding[side], -1).value_or(0)) +
                     std::max(0.0f, Length(c, kBorder[side], -1).value_or(0));
            margins += Length(c, kMargin[side], -1).value_or(0);
        }
        const auto width = Length(c, PropertyId::Width, -1);
        // A child with a width of its own is not descended into. Otherwise the same question is
        // asked of its children, with the same line width, so a nested block contributes its own
        // widest content.
        float content = width ? ToContent(c, *width, extra) : IntrinsicWidth(c, containing_width, line_width);
        if (const auto max = Length(c, PropertyId::MaxWidth, -1)) {
            content = std::min(content, ToContent(c, *max, extra));
        }
        if (const auto min = Length(c, PropertyId::MinWidth, -1)) {
            content = std::max(content, ToContent(c, *min, extra));
        }
        const float outer = content + extra + margins;
        // Two children with 100 of content, 20 of padding and a gap of 8 make 120 + 8 + 120 = 248
        // in a flex row. Stacked in a block or a column they make 120, the wider of the two.
        widest = sums ? widest + outer + (items > 0 ? gap : 0) : std::max(widest, outer);
        items++;
    }
    return widest;
}

float LayoutEngine::ReplacedWidth(const Element& e, Vector2f intrinsic) const {
    // A set height keeps the picture's proportions.
    if (const auto height = Length(e, PropertyId::Height, -1); height && intrinsic.y > 0) {
        // The vertical edges are needed only to turn a border-box height into the content height.
        // They come from the properties because the element's box may still be empty when its
        // parent asks for a width.
        float extra = 0;
        for (int side : {kTop, kBottom}) {
            extra += std::max(0.0f, Length(e, kPadding[side], -1).value_or(0)) +
                     std::max(0.0f, Length(e, kBorder[side], -1).value_or(0));
        }
        // A picture of 200 by 100 with its height set to 50 becomes 50 * 200 / 100 = 100 wide. A
        // percentage height is not resolved here and leaves the picture at its own width.
        return ToContent(e, *height, extra) * intrinsic.x / intrinsic.y;
    }
    return intrinsic.x;
}

// The caller must have set the content width of the box, and the content height too if it is known
// in advance. The return value is the height the content needs; whether it becomes the height of
// the box is left to the caller.
float LayoutEngine::LayoutChildren(Element& e) {
    // A picture is as tall as its width keeps it in proportion. Children the
    // markup left inside it take no room and show nothing.
    if (const auto intrinsic = GetIntrinsicSize(e)) {
        ClearSubtree(e);
        // The width used here is already clamped, so a picture of 200 by 100 limited to a width of
        // 100 becomes 50 tall. A picture with no width of its own falls back to its own height,
        // which avoids a division by zero.
        return intrinsic->x > 0 ? e.box_.content.x * intrinsic->y / intrinsic->x : intrinsic->y;
    }
    if (IsFlex(e)) {
        return LayoutFlex(e);
    }
    return LayoutBlockChildren(e);
}

void LayoutEngine::ApplyRelativeOffset(Element& c, float width, float height) const {
    // Left wins over right and top wins over bottom when both are set; a right of 10 moves the box
    // 10 to the left. The shift is added to the offset the flow gave, and the callers have already
    // placed the following sibling by then or do so without looking at it, so nothing else moves.
    const auto left = Length(c, PropertyId::Left, width);
    const auto right = Length(c, PropertyId::Right, width);
    const auto top = Length(c, PropertyId::Top, height);
    const auto bottom = Length(c, PropertyId::Bottom, height);
    c.relative_offset_.x += left ? *left : (right ? -*right : 0);
    c.relative_offset_.y += top ? *top : (bottom ? -*bottom : 0);
}

// Finds the height the content takes at a trial width by really laying out the children and then
// putting the element's own box back. The children keep the trial values, so a real layout has to
// follow. Results are kept per element and exact width, because a flex container can ask the same
// question several times.
float LayoutEngine::MeasureHeight(Element& e, float content_width) {
    const auto key = std::make_pair(static_cast<const Element*>(&e), content_width);
    if (const auto it = measured_.find(key); it != measured_.end()) {
        // A cached answer must also bring back the baseline that belongs to this width. LayoutFlex
        // reads it from baselines_ right after measuring, and a measurement at another width may
        // have changed it in between.
        if (it->second.baseline) {
            baselines_[&e] = *it->second.baseline;
        } else {
            baselines_.erase(&e);
        }
        return it->second.height;
    }
    measure_count_++;
    const Box saved = e.box_;
    e.box_.content.x = content_width;
    // The height is what is being asked for, so percentage heights of children must see it as
    // unknown during the trial. The mark is put back afterwards for the layout that is still to
    // come.
    const bool was_definite = definite_height_.erase(&e) > 0;
    // This is a counter and not a flag because a flex container inside the measured content
    // measures its own items. While it is above 0, absolute boxes are neither recorded nor placed.
    measuring_++;
    const float flow = LayoutChildren(e);
    measuring_--;
    e.box_ = saved;
    if (was_definite) {
        definite_height_.insert(&e);
    }
    const auto baseline = baselines_.find(&e);
    // The baseline is stored together with the height, with an empty value when the content has
    // none, so that a later hit can erase a stale entry as well as restore a good one.
    measured_[key] = {flow, baseline == baselines_.end() ? std::nullopt : std::optional<float>(baseline->second)};
    return flow;
}

float LayoutEngine::LayoutBlockChildren(Element& e) {
    // Child offsets are measured from the corner of this element's border box, so each one starts
    // with the distance to the content area.
    const Vector2f origin = e.box_.Position(BoxArea::Content);
    const float width = e.box_.content.x;
    // An unset height is passed on as -1, which makes percentage heights, limits and offsets of
    // the children count as unset.
    const float height = definite_height_.count(&e) ? e.box_.content.y : -1;
    float cursor = 0;
    std::optional<float> baseline;
    for (int i = 0; i < e.GetNumChildren();) {
        Element& c = *e.children_[i];
        const ComputedValues v = c.GetComputedValues();
        // Whatever an earlier pass or a trial measurement left behind is wiped first. The offset
        // set here is also the static position of an absolute child: the place it would have had
        // at the current cursor.
        c.box_ = Box{};
        c.offset_parent_ = &e;
        c.relative_offset_ = {origin.x, origin.y + cursor};
        if (v.display == style::Display::None) {
            ClearSubtree(c);
            i++;
            continue;
        }
        if (IsOutOfFlow(v.position)) {
            // During a trial measurement the child would be queued once for each trial and then
            // placed several times. Only the real layout may record it.
            if (!measuring_) {
                absolutes_[ContainingBlock(c)].push_back({&c, c.relative_offset_});
            }
            i++;
            continue;
        }
        if (IsInlineLevel(c)) {
            // A run of inline-level siblings shares one stack of line boxes.
            int end = i + 1;
            while (end < e.GetNumChildren() && ContinuesInlineRun(*e.children_[end])) {
                end++;
            }
            const InlineResult lines = LayoutInline(e, i, end, cursor, width, true);
            // The first child of the run is inline-level by itself, so the loop starts after it.
            // Only hidden and absolute siblings need care here; the others were laid out with the
            // lines.
            for (int k = i + 1; k < end; k++) {
                Element& other = *e.children_[k];
                const ComputedValues ov = other.GetComputedValues();
                if (ov.display == style::Display::None) {
                    ClearSubtree(other);
                } else if (IsOutOfFlow(ov.position) && !measuring_) {
                    // Its static position is the run's top.
                    other.box_ = Box{};
                    other.offset_parent_ = &e;
                    other.relative_offset_ = {origin.x, origin.y + cursor};
                    absolutes_[ContainingBlock(other)].push_back({&other, other.relative_offset_});
                }
            }
            // The first line with a baseline settles it for the whole element, and later runs are
            // not looked at. A negative value from the inline layout means there is none.
            if (!baseline && lines.baseline >= 0) {
                baseline = lines.baseline;
            }
            cursor += lines.height;
            i = end;
            continue;
        }
        LayoutInFlow(c, width, height);
        // The margins are known only after LayoutInFlow has resolved them, auto ones included, so
        // the offset set at the top of the loop is replaced here.
        c.relative_offset_ = {origin.x + c.box_.margin[kLeft], origin.y + cursor + c.box_.margin[kTop]};
        if (!baseline) {
            if (auto inner = baselines_.find(&c); inner != baselines_.end()) {
                // The child's baseline counts from its own content top and is converted to this
                // element's. With the cursor at 40, a top margin of 10, 5 of border and padding
                // and an inner baseline of 12 the result is 67.
                baseline = cursor + c.box_.margin[kTop] + c.box_.Position(BoxArea::Content).y + inner->second;
            }
        }
        // The full margin box is added, so neighbouring margins do not collapse: a bottom margin
        // of 10 followed by a top margin of 20 leaves 30 between the boxes. This comes before the
        // relative shift, which therefore does not affect the next sibling.
        cursor += c.box_.Size(BoxArea::Margin).y;
        if (v.position == style::Position::Relative) {
            ApplyRelativeOffset(c, width, height);
        }
        i++;
    }
    if (baseline) {
        baselines_[&e] = *baseline;
    } else {
        // An element can be laid out several times, and a baseline left from an earlier pass would
        // otherwise be taken for a current one.
        baselines_.erase(&e);
    }
    return cursor;
}

// Works on what is below the element; its own box and offset are left to the caller. Every
// descendant still gets an offset parent, because PlaceAbsolutePositions later follows that
// pointer for hidden elements too.
void LayoutEngine::ClearSubtree(Element& e) {
    if (auto* text = dynamic_cast<ElementText*>(&e)) {
        text->glyphs_.clear(); // nothing of it shows until it is laid out again
    }
    for (const ElementPtr& c : e.children_) {
        c->box_ = Box{};
        c->offset_parent_ = &e;
        c->relative_offset_ = {};
        ClearSubtree(*c);
    }
}

// The order matters: edges first, then the width, the auto margins, a set height, the children,
// the height from the content, and the absolute boxes last. Each step reads what the ones before
// it stored in the box. The caller places the box; only its size and margins are settled here.
void LayoutEngine::LayoutInFlow(Element& e, float containing_width, float containing_height) {
    ResolveEdges(e, containing_width);
    Box& b = e.box_;
    const float extra_w = ExtraWidth(b);
    const auto width = Length(e, PropertyId::Width, containing_width);
    const auto intrinsic = GetIntrinsicSize(e);
    // Without a set width a normal box fills the line: 500 available, margins of 20 on both sides
    // and 30 of padding and border leave 430. A picture does not fill the line but keeps its own
    // size.
    float content_w = width       ? ToContent(e, *width, extra_w)
                      : intrinsic ? ReplacedWidth(e, *intrinsic)
                                  : containing_width - b.margin[kLeft] - b.margin[kRight] - extra_w;
    content_w = ClampWidth(e, content_w, containing_width);
    // Computed after clamping, as that is what leaves room for auto margins. A box limited to 300
    // in a width of 500, with both margins auto and no edges, has 200 left and gets 100 on each
    // side.
    const float remaining = containing_width - content_w - extra_w - b.margin[kLeft] - b.margin[kRight];
    const bool left_auto = IsAuto(e, PropertyId::MarginLeft);
    const bool right_auto = IsAuto(e, PropertyId::MarginRight);
    ResolveAutoMargins(b.margin[kLeft], b.margin[kRight], left_auto, right_auto, remaining);
    b.content.x = content_w;

    const auto height = Length(e, PropertyId::Height, containing_height);
    // A set height goes into the box before the children are laid out and is marked as definite,
    // so that their percentage heights have something to refer to. Content taller than this does
    // not enlarge the box.
    if (height) {
        b.content.y = ClampHeight(e, ToContent(e, *height, ExtraHeight(b)), containing_height);
        definite_height_.insert(&e);
    } else {
        definite_height_.erase(&e);
    }
    const float flow = LayoutChildren(e);
    if (!height) {
        b.content.y = ClampHeight(e, flow, containing_height);
    }
    // Absolute descendants are placed against the size of this box, so this has to wait until the
    // height is final.
    FinishContainingBlock(e);
}

void LayoutEngine::LayoutAbsolute(Element& e, Element& containing, Vector2f static_position) {
    // The containing block must already have its final size. Percentages, edge offsets and the
    // room for auto margins all refer to its padding box, in both directions.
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
    // A set width comes first. With both edges set the box stretches between them: left 10 and
    // right 20 in 300 give 270 when there are no margins or edges. In all other cases it shrinks
    // to its content.
    if (width) {
        content_w = ToContent(e, *width, extra_w);
    } else if (left && right) {
        content_w = pad.x - *left - *right - b.margin[kLeft] - b.margin[kRight] - extra_w;
    } else {
        content_w = PreferredWidth(e, pad.x);
    }
    b.content.x = ClampWidth(e, content_w, pad.x);
    // Auto margins centre the box only when both edges pin it. With left and right at 0 and a
    // width of 100 in 300, 200 remain and each margin gets 100.
    if (left && right) {
        const float remaining = pad.x - *left - *right - b.content.x - extra_w - b.margin[kLeft] - b.margin[kRight];
        ResolveAutoMargins(b.margin[kLeft], b.margin[kRight], IsAuto(e, PropertyId::MarginLeft),
                           IsAuto(e, PropertyId::MarginRight), remaining);
    }

    const float extra_h = ExtraHeight(b);
    const auto height = Length(e, PropertyId::Height, pad.y);
    // Pinning both top and bottom fixes the height as firmly as setting it, so the children may
    // resolve percentages against it and the content no longer decides the height.
    const bool definite = height || (top && bottom);
    if (definite) {
        const float h = height ? ToContent(e, *height, extra_h)
                               : pad.y - *top - *bottom - b.margin[kTop] - b.margin[kBottom] - extra_h;
        b.content.y = ClampHeight(e, h, pad.y);
        definite_height_.insert(&e);
    } else {
        definite_height_.erase(&e);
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
    // The static position was recorded relative to the parent, so the offsets of the ancestors up
    // to the containing block are added. A parent at (20, 30) turns (5, 8) into (25, 38). Those
    // offsets are final because the containing block has laid out its children before it gets
    // here.
    for (const Element* a = e.GetParentNode(); a && a != &containing; a = a->GetParentNode()) {
        in_flow.x += a->relative_offset_.x;
        in_flow.y += a->relative_offset_.y;
    }
    const Vector2f border = b.Size(BoxArea::Border);
    // Offsets count from the border box of the containing block while left and top count from its
    // padding box, so the border has to be added.
    const float origin_x = containing.box_.border[kLeft];
    const float origin_y = containing.box_.border[kTop];
    Vector2f at;
    // Left wins over right, and with neither set the box stays where the flow would have put it.
    // For a right of 10, a padding box of 300, a border of 2 and a box 100 wide without margins
    // the result is 2 + 300 - 10 - 100 = 192.
    at.x = left ? origin_x + *left + b.margin[kLeft]
                : (right ? origin_x + pad.x - *right - b.margin[kRight] - border.x : in_flow.x + b.margin[kLeft]);
    at.y = top ? origin_y + *top + b.margin[kTop]
               : (bottom ? origin_y + pad.y - *bottom - b.margin[kBottom] - border.y : in_flow.y + b.margin[kTop]);
    // From here on the offset is relative to the containing block and not to the parent. Both
    // fields must change together, or the final pass would add the offset to the wrong base.
    e.offset_parent_ = &containing;
    e.relative_offset_ = at;
    FinishContainingBlock(e);
}

void LayoutEngine::FinishContainingBlock(Element& e) {
    // Sizes are only provisional during a measurement, and no absolute boxes are recorded then.
    if (measuring_) {
        return;
    }
    auto it = absolutes_.find(&e);
    if (it == absolutes_.end()) {
        return;
    }
    // The list is taken out of the map before it is walked, since each placement lays out a
    // subtree that can add entries to the same map and remove them again.
    const std::vector<Absolute> pending = std::move(it->second);
    absolutes_.erase(it);
    for (const Absolute& a : pending) {
        LayoutAbsolute(*a.element, e, a.static_position);
    }
}

void LayoutEngine::PlaceAbsolutePositions(Element& e) {
    for (const ElementPtr& c : e.children_) {
        // The base may be an ancestor further up than the parent when the element is absolute. The
        // walk goes from the top down, so an ancestor's position is already computed when its
        // descendants need it.
        const Element* base = c->offset_parent_;
        c->absolute_position_ = {base->absolute_position_.x + c->relative_offset_.x,
                                 base->absolute_position_.y + c->relative_offset_.y};
        PlaceAbsolutePositions(*c);
    }
}

uint64_t LayoutEngine::LayoutDocument(ElementDocument& document, Vector2f viewport, float dp_ratio) {
    // A fresh engine for each run means that cached heights, baselines and definite marks never
    // outlive the styles and text they were computed from.
    LayoutEngine engine(dp_ratio);
    document.offset_parent_ = nullptr;
    // The viewport acts as the containing block of the document, so percentage heights on the
    // document resolve. Absolute boxes without a positioned ancestor are placed at the end of this
    // call.
    engine.LayoutInFlow(document, viewport.x, viewport.y);
    document.relative_offset_ = {document.box_.margin[kLeft], document.box_.margin[kTop]};
    document.absolute_position_ = document.relative_offset_;
    // Runs once all offsets are settled, since absolute boxes get theirs late. The value returned
    // is the number of measurements that were not answered from the cache.
    engine.PlaceAbsolutePositions(document);
    return engine.measure_count_;
}

namespace {

// One flex item while its container resolves the line. Sizes are content
// sizes; "outer" adds padding, border and the margins that are not auto.
struct FlexItem {
    Element* element;
    int text_index = -1; // a text run's child index: it lays out as an anonymous block
    float base = 0;      // flex base size
    // The base size after clamping to the minimum and maximum. The sum of these decides whether
    // the line grows or shrinks.
    float hypothetical = 0;
    float target = 0; // the main size being resolved
    float min_main = 0;
    float max_main = 0;
    float extra_main = 0; // padding and border along the main axis
    float margin_start = 0;
    float margin_end = 0;
    // Auto margins count as 0 in the outer sizes until LayoutFlex hands out the free space, and
    // only then are they written into the margin fields.
    bool auto_start = false;
    bool auto_end = false;
    float grow = 0;
    float shrink = 1;
    // Once this is set the target is final, and the item takes no further part in sharing out the
    // space.
    bool frozen = false;
    float cross = 0; // content size across
    float extra_cross = 0;
    float margin_cross_start = 0;
    float margin_cross_end = 0;
    bool auto_cross_start = false;
    bool auto_cross_end = false;
    float main_position = 0; // margin edge from the content start
    float cross_position = 0;
    float baseline = -1; // first baseline from the border box's top; -1 without text

    // From the margin box's top: the first baseline, else the border box's bottom.
    float BaselineOffset() const { return margin_cross_start + (baseline >= 0 ? baseline : cross + extra_cross); }

    float OuterMain(float size) const { return size + extra_main + margin_start + margin_end; }
    float OuterCross() const { return cross + extra_cross + margin_cross_start + margin_cross_end; }
};

float Factor(const Element& e, PropertyId id, float fallback) {
    const Property* p = e.GetProperty(id);
    // Only plain numbers are accepted. Negative factors become 0, so an item can be made rigid but
    // never grows backwards.
    const std::optional<float> v = p && p->unit == Unit::Number ? p->GetFloat() : std::nullopt;
    return v ? std::max(0.0f, *v) : fallback;
}

template <typename E>
E KeywordOf(const Element& e, PropertyId id, E fallback, int count) {
    // The count is the number of enumerators. Values outside it, unset properties and other units
    // all give the fallback, so callers can switch on the result without checking it.
    const Property* p = e.GetProperty(id);
    const int v = p && p->unit == Unit::Keyword ? p->GetInt().value_or(-1) : -1;
    return v >= 0 && v < count ? static_cast<E>(v) : fallback;
}

// Grows or shrinks the unfrozen items into the free space, freezing the
// ones that hit their min or max, until every item is frozen.
void ResolveFlexibleLengths(std::vector<FlexItem>& items, float available, float gaps) {
    float hypothetical_sum = gaps;
    for (const FlexItem& item : items) {
        hypothetical_sum += item.OuterMain(item.hypothetical);
    }
    // The direction is decided once, from the clamped sizes, and kept for all rounds. Items then
    // start again from their unclamped base sizes.
    const bool growing = hypothetical_sum < available;
    for (FlexItem& item : items) {
        const float factor = growing ? item.grow : item.shrink;
        item.target = item.base;
        // Besides items with a factor of 0, those whose limits already push against the direction
        // are frozen: when growing, an item whose base lies above its maximum cannot take any
        // more.
        item.frozen =
            factor == 0 || (growing && item.base > item.hypothetical) || (!growing && item.base < item.hypothetical);
        if (item.frozen) {
            item.target = item.hypothetical;
        }
    }
    // Frozen items count with their final size and the others with their base size, so each round
    // shares out again everything that is not yet fixed.
    const auto free_space = [&] {
        float used = gaps;
        for (const FlexItem& item : items) {
            used += item.OuterMain(item.frozen ? item.target : item.base);
        }
        return available - used;
    };
    const float initial_free = free_space();
    while (true) {
        float factors = 0;
        float scaled = 0;
        bool any = false;
        for (const FlexItem& item : items) {
            if (!item.frozen) {
                any = true;
                factors += growing ? item.grow : item.shrink;
                scaled += item.shrink * item.base;
            }
        }
        if (!any) {
            return;
        }
        float remaining = free_space();
        // Factors that add up to less than 1 take only that part of the space. A single item with
        // a grow factor of 0.5 and 100 free gets 50, and the rest stays empty.
        if (factors < 1 && std::fabs(initial_free * factors) < std::fabs(remaining)) {
            remaining = initial_free * factors;
        }
        float violation = 0;
        for (FlexItem& item : items) {
            if (item.frozen) {
                continue;
            }
            float size = item.base;
            if (growing && factors > 0) {
                // With 90 to share and grow factors of 1 and 2 the items get 30 and 60.
                size += remaining * item.grow / factors;
            } else if (!growing && scaled > 0) {
                // Shrinking is weighted by the base size, so that small items are not used up
                // first. Bases of 100 and 300 with equal factors and 100 too much lose 25 and 75.
                size += remaining * (item.shrink * item.base) / scaled;
            }
            const float clamped = std::max(item.min_main, std::min(size, item.max_main));
            // A positive sum means that minimums took more than the shares allowed, a negative one
            // that maximums left space unused.
            violation += clamped - size;
            item.target = std::max(0.0f, clamped);
        }
        for (FlexItem& item : items) {
            if (item.frozen) {
                continue;
            }
            const bool at_min = item.target <= item.min_main;
            const bool at_max = item.target >= item.max_main;
            // Only the items on the side that caused the error are frozen, and the others share
            // again. With 300 for two items of base 0 and equal grow, one limited to 50, both
            // first get 150; the limited one is fixed at 50 and the other gets 250 in the next
            // round. At least one item freezes in each round, so the loop ends.
            if (violation == 0 || (violation > 0 && at_min) || (violation < 0 && at_max)) {
                item.frozen = true;
            }
        }
    }
}

// Start offset and spacing of justify-content for the free space left.
void Justify(style::JustifyContent justify, float free, size_t count, float& start, float& between) {
    // The spacing comes on top of the gap, which the caller has already taken out of the free
    // space. Free space may be negative: FlexEnd then overflows at the start, Center, SpaceAround
    // and SpaceEvenly on both sides, SpaceBetween at the end.
    start = 0;
    between = 0;
    const float n = static_cast<float>(count);
    switch (justify) {
        case style::JustifyContent::FlexStart:
            break;
        case style::JustifyContent::FlexEnd:
            start = free;
            break;
        case style::JustifyContent::Center:
            start = free / 2;
            break;
        case style::JustifyContent::SpaceBetween:
            // A single item has no space between, and the test on the count keeps the divisor
            // above 0. With 90 free and 3 items each space is 45.
            between = free > 0 && count > 1 ? free / (n - 1) : 0;
            break;
        case style::JustifyContent::SpaceAround:
            // With 90 free and 3 items there are 30 between them and 15 at either end. SpaceEvenly
            // would make four equal spaces of 22.5.
            between = free > 0 ? free / n : 0;
            start = free > 0 ? between / 2 : free / 2;
            break;
        case style::JustifyContent::SpaceEvenly:
            between = free > 0 ? free / (n + 1) : 0;
            start = free > 0 ? between : free / 2;
            break;
    }
}

} // namespace

float LayoutEngine::LayoutFlex(Element& container) {
    // All items go on one line that never wraps. The items are collected and measured, the main
    // sizes resolved, then the cross sizes, then the free space is handed out, and only the last
    // loop lays out the contents for real. The reverse directions keep the order of the items
    // throughout and are mirrored in that last loop.
    Box& cb = container.box_;
    const style::FlexDirection direction = Direction(container);
    const bool row = IsRow(container);
    const bool reverse =
        direction == style::FlexDirection::RowReverse || direction == style::FlexDirection::ColumnReverse;
    // The width is known by now, but the height only if the caller marked it as definite. A value
    // of -1 therefore stands for an unknown size, on the main axis of a column or the cross axis
    // of a row.
    const bool definite_height = definite_height_.count(&container) > 0;
    const float width = cb.content.x;
    const float height = definite_height ? cb.content.y : -1;
    const float available_main = row ? width : height;
    const float available_cross = row ? height : width;
    const Vector2f origin = cb.Position(BoxArea::Content);
    const float gap = std::max(
        0.0f, Length(container, row ? PropertyId::ColumnGap : PropertyId::RowGap, std::max(0.0f, available_main))
                  .value_or(0));
    const auto align = KeywordOf(container, PropertyId::AlignItems, style::AlignItems::Stretch, 5);
    const auto justify = KeywordOf(container, PropertyId::JustifyContent, style::JustifyContent::FlexStart, 6);

    const PropertyId main_size = row ? PropertyId::Width : PropertyId::Height;
    const PropertyId cross_size = row ? PropertyId::Height : PropertyId::Width;
    // Sides are translated once into main and cross terms, so the steps below are written a single
    // time for rows and columns. In a row the main axis runs from left to right and the cross axis
    // from top to bottom.
    const int start_edge = row ? kLeft : kTop;
    const int end_edge = row ? kRight : kBottom;
    const int cross_start_edge = row ? kTop : kLeft;
    const int cross_end_edge = row ? kBottom : kRight;

    // A text run's lines at a width (below 0: unbounded), without writing.
    const auto text_lines = [&](const FlexItem& item, float line_width) {
        return LayoutInline(container, item.text_index, item.text_index + 1, 0, line_width, false);
    };
    std::vector<FlexItem> items;
    for (int index = 0; index < container.GetNumChildren(); index++) {
        Element& c = *container.children_[index];
        const ComputedValues v = c.GetComputedValues();
        c.box_ = Box{};
        c.offset_parent_ = &container;
        c.relative_offset_ = origin;
        const bool text = c.GetTagName() == "#text";
        // Text of only collapsible spaces makes no item.
        if (v.display == style::Display::None ||
            (text && LayoutInline(container, index, index + 1, 0, -1, false).height <= 0)) {
            ClearSubtree(c);
            continue;
        }
        // An absolute child is no item: it takes no space and adds no gap. Its static position is
        // the corner of the content area, whatever the alignment.
        if (IsOutOfFlow(v.position)) {
            if (!measuring_) {
                absolutes_[ContainingBlock(c)].push_back({&c, origin});
            }
            continue;
        }
        // Percentage margins and padding refer to the container's width in columns as well. This
        // has to come before the extra sizes are read from the box.
        ResolveEdges(c, width);
        FlexItem item{&c, text ? index : -1};
        const Box& b = c.box_;
        item.extra_main = row ? ExtraWidth(b) : ExtraHeight(b);
        item.extra_cross = row ? ExtraHeight(b) : ExtraWidth(b);
        const PropertyId margin_ids[4] = {PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom,
                                          PropertyId::MarginLeft};
        item.auto_start = IsAuto(c, margin_ids[start_edge]);
        item.auto_end = IsAuto(c, margin_ids[end_edge]);
        item.auto_cross_start = IsAuto(c, margin_ids[cross_start_edge]);
        item.auto_cross_end = IsAuto(c, margin_ids[cross_end_edge]);
        item.margin_start = item.auto_start ? 0 : b.margin[start_edge];
        item.margin_end = item.auto_end ? 0 : b.margin[end_edge];
        item.margin_cross_start = item.auto_cross_start ? 0 : b.margin[cross_start_edge];
        item.margin_cross_end = item.auto_cross_end ? 0 : b.margin[cross_end_edge];
        item.grow = Factor(c, PropertyId::FlexGrow, 0);
        item.shrink = Factor(c, PropertyId::FlexShrink, 1);

        // The flex basis: its own length, else the main size, else the
        // content's size.
        const float percent_base = available_main >= 0 ? available_main : -1;
        const auto own_main = Length(c, main_size, percent_base);
        std::optional<float> basis;
        if (!IsAuto(c, PropertyId::FlexBasis)) {
            basis = Length(c, PropertyId::FlexBasis, percent_base);
        }
        if (!basis) {
            basis = own_main;
        }
        // An item's content height in a column, at the width it will take.
        const auto column_content = [&] {
            // Without a set width the item is assumed to fill the container, less its edges and
            // margins. The call may be made twice for one item, for its base and for its minimum,
            // but the cached height makes the second one cheap.
            const auto own_width = Length(c, PropertyId::Width, width);
            const float w =
                own_width ? ToContent(c, *own_width, item.extra_cross)
                          : std::max(0.0f, width - item.extra_cross - item.margin_cross_start - item.margin_cross_end);
            return MeasureHeight(c, ClampWidth(c, w, width));
        };
        if (basis) {
            item.base = ToContent(c, *basis, item.extra_main);
        } else if (item.text_index >= 0) {
            // In a row the text starts from its unbroken length and may be shrunk afterwards. In a
            // column its lines are broken at the container's width and their height is what
            // counts.
            item.base = row ? text_lines(item, -1).width : text_lines(item, std::max(0.0f, width)).height;
        } else if (row) {
            item.base = PreferredWidth(c, width);
        } else {
            item.base = column_content();
        }

        const float main_base = std::max(0.0f, available_main);
        const auto min = Length(c, row ? PropertyId::MinWidth : PropertyId::MinHeight, main_base);
        const auto max = Length(c, row ? PropertyId::MaxWidth : PropertyId::MaxHeight, main_base);
        // Infinity lets an item without a maximum pass through every std::min unchanged and never
        // count as having reached its limit.
        item.max_main = max ? ToContent(c, *max, item.extra_main) : std::numeric_limits<float>::infinity();
        if (min) {
            item.min_main = ToContent(c, *min, item.extra_main);
        } else if (v.overflow_x == style::Overflow::Visible && v.overflow_y == style::Overflow::Visible) {
            // The automatic minimum: an item does not shrink below its
            // content unless it clips it, nor below its own main size.
            float content = 0;
            // Applies only when overflow is visible on both axes; otherwise the minimum stays 0
            // and the item may shrink to nothing. In a row the content is measured at a line width
            // of 0, which gives the widest piece that cannot be broken.
            if (item.text_index >= 0) {
                content = row ? LayoutInline(container, index, index + 1, 0, 0, false).width
                              : text_lines(item, std::max(0.0f, width)).height;
            } else if (row) {
                content = MinContentWidth(c, width);
            } else {
                // Without a basis the base size is already the content height and is used again.
                // With one the content still has to be measured.
                content = basis ? column_content() : item.base;
            }
            if (own_main) {
                // The item's own size caps the automatic minimum: content that needs 120 in an
                // item set to 80 gives a minimum of 80, so the set size is respected.
                content = std::min(content, ToContent(c, *own_main, item.extra_main));
            }
            item.min_main = std::min(content, item.max_main);
        }
        // Raising the maximum to the minimum makes the minimum win and keeps the range from being
        // empty for the clamping that follows.
        item.max_main = std::max(item.max_main, item.min_main);
        item.hypothetical = std::max(item.min_main, std::min(item.base, item.max_main));
        items.push_back(item);
    }

    // There is one gap fewer than there are items, so 3 items with a gap of 10 use 20. The empty
    // case is split off because the size is unsigned and subtracting 1 from 0 would wrap around.
    const float gaps = items.empty() ? 0 : gap * static_cast<float>(items.size() - 1);
    float used_main = gaps;
    // With an unknown main size there is no free space to share. Items take their clamped base
    // sizes and the line becomes as long as their sum.
    if (available_main >= 0) {
        ResolveFlexibleLengths(items, available_main, gaps);
    } else {
        for (FlexItem& item : items) {
            item.target = item.hypothetical;
        }
    }
    for (const FlexItem& item : items) {
        used_main += item.OuterMain(item.target);
    }
    const float line_main = available_main >= 0 ? available_main : used_main;

    // Cross sizes: set, else the content's at the resolved main size; then
    // stretched items fill the line.
    const float cross_base = available_cross >= 0 ? available_cross : -1;
    std::vector<bool> stretched(items.size(), false);
    float line_cross = 0;
    for (size_t i = 0; i < items.size(); i++) {
        FlexItem& item = items[i];
        Element& c = *item.element;
        const auto own = Length(c, cross_size, cross_base);
        if (own) {
            item.cross = ToContent(c, *own, item.extra_cross);
        } else if (item.text_index >= 0) {
            item.cross = row ? text_lines(item, item.target).height : text_lines(item, -1).width;
        } else if (row) {
            item.cross = MeasureHeight(c, item.target);
        } else {
            // In a column an item is first as wide as its content. Stretching, if it applies,
            // widens it once the line is known.
            item.cross = PreferredWidth(c, width);
        }
        item.cross = row ? ClampHeight(c, item.cross, cross_base) : ClampWidth(c, item.cross, width);
        if (row && align == style::AlignItems::Baseline && item.text_index >= 0) {
            item.baseline = text_lines(item, item.target).baseline;
        } else if (row && align == style::AlignItems::Baseline) {
            // With a set height nothing has been measured above, so no baseline is known for this
            // item yet. The call is made only to fill baselines_, and the height it returns is
            // dropped.
            if (own) {
                MeasureHeight(c, item.target);
            }
            if (auto b = baselines_.find(&c); b != baselines_.end()) {
                // The stored baseline counts from the content top, while the item's counts from
                // the top of its border box, so border and padding are added. The edges are still
                // in the box because MeasureHeight puts it back after the trial.
                item.baseline = c.box_.border[kTop] + c.box_.padding[kTop] + b->second;
            }
        }
        // A size of its own or an auto margin on the cross axis rules out stretching. The decision
        // is kept because the last loop needs it again to tell whether the height is definite.
        stretched[i] = !own && align == style::AlignItems::Stretch && !item.auto_cross_start && !item.auto_cross_end;
        line_cross = std::max(line_cross, item.OuterCross());
    }
    // Baseline-aligned items share the line's baseline: the lowest of
    // theirs, and the line is as tall as the shifted items need.
    float baseline = 0;
    for (const FlexItem& item : items) {
        baseline = std::max(baseline, item.BaselineOffset());
    }
    if (row && align == style::AlignItems::Baseline) {
        for (const FlexItem& item : items) {
            // An item with its baseline at 20 and a height of 30 next to one with its baseline at
            // 35 and a height of 40 is moved down by 15 and ends at 45. The line must be 45 tall,
            // more than either item alone.
            line_cross = std::max(line_cross, baseline - item.BaselineOffset() + item.OuterCross());
        }
    }
    // A known size of the container replaces what the items need, so taller items overflow and
    // smaller ones are aligned within the full size.
    if (available_cross >= 0) {
        line_cross = available_cross;
    }
    for (size_t i = 0; i < items.size(); i++) {
        FlexItem& item = items[i];
        if (stretched[i]) {
            // Limits still apply to a stretched item, so it can end up smaller than the line.
            const float fill = line_cross - item.extra_cross - item.margin_cross_start - item.margin_cross_end;
            item.cross = row ? ClampHeight(*item.element, fill, cross_base) : ClampWidth(*item.element, fill, width);
        }
    }

    // Main axis: auto margins take the free space first, else
    // justify-content spreads it.
    const float free = line_main - used_main;
    int auto_margins = 0;
    for (const FlexItem& item : items) {
        auto_margins += (item.auto_start ? 1 : 0) + (item.auto_end ? 1 : 0);
    }
    float start = 0;
    float between = 0;
    // Auto margins take all of the positive free space, and nothing is left for justify-content.
    // With 100 free and a single auto start margin, that item and the ones after it move to the
    // end. When there is no free space the margins stay 0.
    if (auto_margins > 0 && free > 0) {
        const float share = free / static_cast<float>(auto_margins);
        for (FlexItem& item : items) {
            item.margin_start += item.auto_start ? share : 0;
            item.margin_end += item.auto_end ? share : 0;
        }
    } else {
        Justify(justify, free, items.size(), start, between);
    }
    float cursor = start;
    for (FlexItem& item : items) {
        item.main_position = cursor;
        cursor += item.OuterMain(item.target) + gap + between;
        // Cross axis: auto margins centre or push, else align-items.
        const float cross_free = line_cross - item.OuterCross();
        if (item.auto_cross_start || item.auto_cross_end) {
            // An item larger than the line gets no negative margins; it stays at the start and
            // overflows at the far side.
            const float room = std::max(0.0f, cross_free);
            const float share = item.auto_cross_start && item.auto_cross_end ? room / 2 : room;
            item.margin_cross_start += item.auto_cross_start ? share : 0;
            item.margin_cross_end += item.auto_cross_end ? share : 0;
            item.cross_position = 0;
        } else if (align == style::AlignItems::FlexEnd) {
            item.cross_position = cross_free;
        } else if (align == style::AlignItems::Center) {
            item.cross_position = cross_free / 2;
        } else if (align == style::AlignItems::Baseline && row) {
            item.cross_position = baseline - item.BaselineOffset();
        } else {
            item.cross_position = 0;
        }
    }

    for (FlexItem& item : items) {
        Element& c = *item.element;
        Box& b = c.box_;
        // The box still holds 0 for auto margins, so the shares worked out above are written back
        // for everything that reads the margin box later.
        b.margin[start_edge] = item.margin_start;
        b.margin[end_edge] = item.margin_end;
        b.margin[cross_start_edge] = item.margin_cross_start;
        b.margin[cross_end_edge] = item.margin_cross_end;
        b.content.x = row ? item.target : item.cross;
        b.content.y = row ? item.cross : item.target;
        // A row item has a definite height if its own resolves or if it is stretched in a
        // container of known height. In a column the container's known height is enough, or a
        // height of its own that is not a percentage. The pointer difference recovers the item's
        // index for the stretched list.
        const bool height_definite = row ? (Length(c, cross_size, cross_base).has_value() ||
                                            (stretched[&item - items.data()] && available_cross >= 0))
                                         : available_main >= 0 || Length(c, main_size, -1).has_value();
        if (height_definite) {
            definite_height_.insert(&c);
        } else {
            definite_height_.erase(&c);
        }
        // A text run's box bounds its lines inside the item's area.
        Vector2f inner;
        if (item.text_index >= 0) {
            const InlineResult lines =
                LayoutInline(container, item.text_index, item.text_index + 1, 0, b.content.x, true);
            // The writing call sets the run's offset within the container. What remains after
            // taking off the content origin is the place of the lines inside the item's area, and
            // it is added back when the item gets its final position.
            inner = {c.relative_offset_.x - origin.x, c.relative_offset_.y - origin.y};
            baselines_[&c] = lines.baseline - inner.y;
        } else {
            // The height returned is not needed, because the item's size was settled above and
            // taller content simply overflows.
            LayoutChildren(c);
        }
        float main_at = item.main_position + item.margin_start;
        if (reverse) {
            main_at = line_main - item.main_position - item.OuterMain(item.target) + item.margin_end;
        }
        const float cross_at = item.cross_position + item.margin_cross_start;
        c.relative_offset_ = row ? Vector2f{origin.x + main_at + inner.x, origin.y + cross_at + inner.y}
                                 : Vector2f{origin.x + cross_at + inner.x, origin.y + main_at + inner.y};
        if (c.GetComputedValues().position == style::Position::Relative) {
            // An unknown container height is passed as 0 here, so a percentage top or bottom moves
            // the item by nothing.
            ApplyRelativeOffset(c, width, std::max(0.0f, height));
        }
        FinishContainingBlock(c);
    }
    // The container's baseline is its first item's that has one.
    baselines_.erase(&container);
    for (const FlexItem& item : items) {
        const Element& c = *item.element;
        if (auto b = baselines_.find(&c); b != baselines_.end()) {
            // The item's baseline counts from its own content top. Adding its offset in the
            // container and its top edges gives the distance from the container's content top, the
            // form in which a parent expects it.
            baselines_[&container] = c.relative_offset_.y - origin.y + c.box_.Position(BoxArea::Content).y + b->second;
            break;
        }
    }
    // Either way this is the container's content height: the cross size of a row or the main size
    // of a column. A caller with a set height ignores it.
    return row ? line_cross : line_main;
}

} // namespace xlateui::doc
