// Generated scrollbars. They overlay the padding box's far edge (the
// content keeps its width), take their thickness from the width (vertical)
// or height (horizontal) their sheets give them, and are placed by their
// container after each layout and scroll: arrows at the two ends, the
// track between them, the bar as long as the view is of the content and
// as far along as the offset is of the range. The user scrolls by dragging
// the bar or pressing the track (a page towards the pointer).
#include <algorithm>
#include <cmath>

#include "xlateui/doc/context.h"

namespace xlateui::doc {

namespace {

// Creates, places and drives the scrollbars an element keeps in scrollbars_, where index 0 is
// horizontal and 1 is vertical. SyncScrollbars adds or drops bars according to the overflow style
// and the content's extent, and PlaceScrollbars writes boxes and positions straight into each bar
// and its parts. On the input side, BeginSliderPress pages the container or records a drag in
// slider_drag_, and UpdateSliderDrag turns pointer travel into an offset, using the track and bar
// sizes that placement left behind.
constexpr const char* kBarTags[2] = {"scrollbarhorizontal", "scrollbarvertical"};
constexpr const char* kPartTags[4] = {"sliderarrowdec", "slidertrack", "sliderbar", "sliderarrowinc"};
// These index both kPartTags and a bar's children, which are appended in that order, so the two
// lists must be changed together.
enum { kArrowDec, kTrack, kBar, kArrowInc };

bool UserScrolls(style::Overflow overflow) {
    return overflow == style::Overflow::Auto || overflow == style::Overflow::Scroll;
}

// A px or dp length (plain numbers as px); percentages and the rest are 0.
float Thickness(const Element& e, PropertyId id, float fallback) {
    const Property* p = e.GetProperty(id);
    const std::optional<float> v = p ? p->GetFloat() : std::nullopt;
    if (!v || !std::isfinite(*v)) {
        return fallback;
    }
    const Context* context = e.GetContext();
    switch (p->unit) {
        case Unit::Px:
        case Unit::Number:
            return std::max(0.0f, *v);
        case Unit::Dp:
            return std::max(0.0f, *v * (context ? context->GetDensityIndependentPixelRatio() : 1.0f));
        // Other units take the caller's fallback: 0 for a bar's own thickness and for arrow
        // lengths, but the bar's thickness for the width of its parts.
        default:
            return fallback;
    }
}

} // namespace

Element* Element::GetScrollbar(int axis) const {
    return axis == 0 || axis == 1 ? scrollbars_[axis].get() : nullptr;
}

void Element::SyncScrollbars() {
    const ComputedValues v = GetComputedValues();
    const Vector2f extent = ScrollExtent();
    const Vector2f client = box_.Size(BoxArea::Padding);
    const style::Overflow overflow[2] = {v.overflow_x, v.overflow_y};
    const float beyond[2] = {extent.x - client.x, extent.y - client.y};
    for (int axis = 0; axis < 2; axis++) {
        // Scroll shows a bar even when nothing overflows, while Auto needs more than half a pixel:
        // 200.4 of content in a view of 200 gets no bar, 201 does.
        const bool wanted = v.display != style::Display::None && UserScrolls(overflow[axis]) &&
                            (overflow[axis] == style::Overflow::Scroll || beyond[axis] > 0.5f);
        if (!wanted) {
            if (scrollbars_[axis]) {
                // The pointer may be on it, or pressing it.
                scrollbars_[axis]->DetachFromContext();
                // Detaching has to come first, while the element still exists for the context to
                // let go of.
                scrollbars_[axis].reset();
            }
        } else if (!scrollbars_[axis] && owner_document_) {
            ElementPtr bar = owner_document_->CreateElement(kBarTags[axis]);
            // BeginSliderPress knows a scrollbar by this flag.
            bar->generated_ = true;
            // The parts are never focused by a press.
            bar->SetProperty(PropertyId::Focus, Property::Keyword(style::Focus::None));
            for (const char* tag : kPartTags) {
                Element* part = bar->AppendChild(owner_document_->CreateElement(tag));
                part->SetProperty(PropertyId::Focus, Property::Keyword(style::Focus::None));
            }
            // The bar lives in scrollbars_ and not in children_, so its parent is set by hand; a
            // press on a part climbs through it to the container.
            bar->parent_ = this;
            bar->SetOwnerDocument(owner_document_);
            scrollbars_[axis] = std::move(bar);
            scrollbars_[axis]->DirtyStyle();
        }
    }
    for (const ElementPtr& child : children_) {
        child->SyncScrollbars();
    }
}

void Element::PlaceScrollbarsInSubtree() {
    PlaceScrollbars();
    for (const ElementPtr& child : children_) {
        child->PlaceScrollbarsInSubtree();
    }
}

void Element::PlaceScrollbars() {
    if (!scrollbars_[0] && !scrollbars_[1]) {
        return;
    }
    const Vector2f client = box_.Size(BoxArea::Padding);
    // The top left of the padding box: the border box's position moved in by the left and top
    // borders.
    const Vector2f corner{absolute_position_.x + box_.border[3], absolute_position_.y + box_.border[0]};
    const Vector2f extent = ScrollExtent();
    const float thickness[2] = {
        scrollbars_[0] ? Thickness(*scrollbars_[0], PropertyId::Height, 0) : 0,
        scrollbars_[1] ? Thickness(*scrollbars_[1], PropertyId::Width, 0) : 0,
    };
    for (int axis = 0; axis < 2; axis++) {
        Element* bar = scrollbars_[axis].get();
        if (!bar) {
            continue;
        }
        const bool vertical = axis == 1;
        // Each bar stops short of the other's thickness so that they do not cross in the corner.
        // With a 300 by 200 view and both bars 10 thick, the vertical one is 190 long and the
        // horizontal one 290.
        const float along = vertical ? client.y - thickness[0] : client.x - thickness[1];
        const float across = thickness[axis];
        // Each part as (start along the bar, length along, thickness across).
        const auto place = [&](Element& e, Element* parent, float start, float length, float width) {
            // Starting from an empty box drops old edges, so the content size set next is the
            // part's whole size.
            e.box_ = Box{};
            e.box_.content =
                vertical ? Vector2f{width, std::max(0.0f, length)} : Vector2f{std::max(0.0f, length), width};
            const Vector2f at = vertical ? Vector2f{corner.x + client.x - across, corner.y + start}
                                         : Vector2f{corner.x + start, corner.y + client.y - across};
            e.absolute_position_ = at;
            e.offset_parent_ = parent;
            e.relative_offset_ = {at.x - parent->absolute_position_.x, at.y - parent->absolute_position_.y};
        };
        // The bar goes first because its parts' relative offsets are taken from its absolute
        // position.
        place(*bar, this, 0, along, across);
        Element* parts[4];
        for (int i = 0; i < 4; i++) {
            parts[i] = bar->GetChild(i);
        }
        const PropertyId length_id = vertical ? PropertyId::Height : PropertyId::Width;
        const PropertyId width_id = vertical ? PropertyId::Width : PropertyId::Height;
        // When room is short the first arrow is served first, the second gets what is left, and
        // the track may shrink to nothing.
        const float dec = std::min(along, Thickness(*parts[kArrowDec], length_id, 0));
        const float inc = std::min(along - dec, Thickness(*parts[kArrowInc], length_id, 0));
        const float track = std::max(0.0f, along - dec - inc);
        place(*parts[kArrowDec], bar, 0, dec, Thickness(*parts[kArrowDec], width_id, across));
        place(*parts[kArrowInc], bar, along - inc, inc, Thickness(*parts[kArrowInc], width_id, across));
        place(*parts[kTrack], bar, dec, track, Thickness(*parts[kTrack], width_id, across));
        const float content = vertical ? extent.y : extent.x;
        const float view = vertical ? client.y : client.x;
        const float range = std::max(0.0f, content - view);
        // The bar's share of the track is the view's share of the content: a track of 160, a view
        // of 200 and content of 800 give 40. It is never shorter than it is thick, unless the
        // track itself is; the inner min keeps the clamp's lower bound from passing its upper one.
        const float length = content > 0 ? std::clamp(track * view / content, std::min(track, across), track) : track;
        const float offset = vertical ? scroll_.y : scroll_.x;
        // Continuing that example, the range is 600, so an offset of 300 puts the bar halfway
        // along the free 120, at 60 past the first arrow.
        const float at = range > 0 ? (track - length) * std::clamp(offset / range, 0.0f, 1.0f) : 0;
        place(*parts[kBar], bar, dec + at, length, Thickness(*parts[kBar], width_id, across));
    }
}

// Expects the pressed part itself: its parent must be a generated bar, and the bar's parent is the
// element to scroll. Returns true when the press was used.
bool Context::BeginSliderPress(Element* target) {
    Element* bar = target ? target->GetParentNode() : nullptr;
    Element* container = bar && bar->generated_ ? bar->GetParentNode() : nullptr;
    if (!container) {
        return false;
    }
    const int axis = container->GetScrollbar(1) == bar ? 1 : 0;
    const float mouse = static_cast<float>(axis == 1 ? mouse_position_.y : mouse_position_.x);
    const float offset = axis == 1 ? container->GetScrollTop() : container->GetScrollLeft();
    if (target->GetTagName() == "sliderbar") {
        // Keeps alive_ beside the raw pointer so that a later update can tell whether the
        // container is gone before touching it.
        slider_drag_ = {container, container->alive_, axis, mouse, offset};
        return true;
    }
    if (target->GetTagName() == "slidertrack") {
        // A page towards the pointer.
        const Element* handle = bar->GetChild(kBar);
        const float start = axis == 1 ? handle->GetAbsoluteTop() : handle->GetAbsoluteLeft();
        const float page = axis == 1 ? container->GetClientHeight() : container->GetClientWidth();
        // A smooth scroll still running would overwrite the new offset at its next step.
        CancelScroll(container);
        const float to = offset + (mouse < start ? -page : page);
        axis == 1 ? container->SetScrollTop(to) : container->SetScrollLeft(to);
        return true;
    }
    return false;
}

void Context::UpdateSliderDrag() {
    if (!slider_drag_ || slider_drag_->alive.expired()) {
        slider_drag_.reset();
        return;
    }
    Element* container = slider_drag_->container;
    Element* bar = container->GetScrollbar(slider_drag_->axis);
    // SyncScrollbars may have removed the bar since the press, which ends the drag.
    if (!bar) {
        slider_drag_.reset();
        return;
    }
    const bool vertical = slider_drag_->axis == 1;
    const Vector2f track = bar->GetChild(kTrack)->GetBox().Size(BoxArea::Border);
    const Vector2f handle = bar->GetChild(kBar)->GetBox().Size(BoxArea::Border);
    const float travel = vertical ? track.y - handle.y : track.x - handle.x;
    const float range = vertical ? container->GetScrollHeight() - container->GetClientHeight()
                                 : container->GetScrollWidth() - container->GetClientWidth();
    // With no free track or nothing to scroll there is no ratio to divide by; the drag is kept and
    // can go on once there is.
    if (travel <= 0 || range <= 0) {
        return;
    }
    const float mouse = static_cast<float>(vertical ? mouse_position_.y : mouse_position_.x);
    // Measured from where the press began rather than from the last move, so rounding and clamping
    // do not add up. With 120 of travel and a range of 600, moving 30 pixels scrolls 150 from the
    // starting offset.
    const float to = slider_drag_->start_offset + (mouse - slider_drag_->start_mouse) * range / travel;
    CancelScroll(container);
    vertical ? container->SetScrollTop(to) : container->SetScrollLeft(to);
}

} // namespace xlateui::doc
