// Scrolling an element into view, smooth scrolls and the mouse wheel. An
// element's place in an ancestor's view is read from the layout as it is
// now; the ancestors further out see it where the inner ones' new offsets
// will put it, so one call settles a whole chain of scrolling boxes.
#include <algorithm>
#include <cmath>

#include "xlateui/doc/context.h"

namespace xlateui::doc {

namespace {

bool Scrolls(style::Overflow overflow) {
    return overflow != style::Overflow::Visible;
}

// Hidden clips and scrolls from code, but the user cannot scroll it.
bool UserScrolls(style::Overflow overflow) {
    return overflow == style::Overflow::Auto || overflow == style::Overflow::Scroll;
}

// The new offset on one axis: `start` and `size` are the element's border
// box in the view (from its visible start), `view` the client size.
float Align(ScrollAlignment alignment, float offset, float start, float size, float view) {
    switch (alignment) {
        case ScrollAlignment::Start:
            return offset + start;
        case ScrollAlignment::Center:
            return offset + start + size / 2 - view / 2;
        case ScrollAlignment::End:
            return offset + start + size - view;
        case ScrollAlignment::Nearest:
            if (start < 0 || size > view) {
                return offset + start;
            }
            if (start + size > view) {
                return offset + start + size - view;
            }
            return offset;
    }
    return offset;
}

float Range(float extent, float client) {
    return std::max(0.0f, extent - client);
}

// Smooth scrolls ease out: quick at first, settling on the target.
float Ease(float t) {
    const float rest = 1 - std::clamp(t, 0.0f, 1.0f);
    return 1 - rest * rest * rest;
}

} // namespace

void Element::ScrollIntoView(bool align_with_top) {
    const ScrollAlignment alignment = align_with_top ? ScrollAlignment::Start : ScrollAlignment::End;
    ScrollIntoView({alignment, ScrollAlignment::Nearest, ScrollBehavior::Instant});
}

void Element::ScrollIntoView(const ScrollIntoViewOptions& options) {
    if (owner_document_) {
        owner_document_->UpdateLayout();
    }
    Context* context = GetContext();
    const Vector2f at = GetAbsoluteOffset(BoxArea::Border);
    const Vector2f size = box_.Size(BoxArea::Border);
    Vector2f shift; // how far the inner ancestors' new offsets move this element
    for (Element* a = parent_; a; a = a->parent_) {
        const ComputedValues v = a->GetComputedValues();
        const bool x = Scrolls(v.overflow_x);
        const bool y = Scrolls(v.overflow_y);
        if (!x && !y) {
            continue;
        }
        const Vector2f view = a->GetAbsoluteOffset(BoxArea::Padding);
        const Vector2f client = a->box_.Size(BoxArea::Padding);
        const Vector2f extent = a->ScrollExtent();
        const Vector2f start{at.x - shift.x - view.x, at.y - shift.y - view.y};
        Vector2f to = a->scroll_;
        if (x) {
            to.x = std::clamp(Align(options.horizontal, a->scroll_.x, start.x, size.x, client.x), 0.0f,
                              Range(extent.x, client.x));
        }
        if (y) {
            to.y = std::clamp(Align(options.vertical, a->scroll_.y, start.y, size.y, client.y), 0.0f,
                              Range(extent.y, client.y));
        }
        shift.x += to.x - a->scroll_.x;
        shift.y += to.y - a->scroll_.y;
        if (options.behavior == ScrollBehavior::Smooth && context) {
            context->ScrollSmoothly(a, to);
        } else {
            if (context) {
                context->CancelScroll(a);
            }
            a->scroll_ = to;
        }
    }
}

void Context::SetClock(Clock clock) {
    clock_ = std::move(clock);
}

void Context::ScrollSmoothly(Element* element, Vector2f to) {
    CancelScroll(element);
    if (element->scroll_ == to) {
        return;
    }
    scroll_animations_.push_back({element, element->alive_, element->scroll_, to, clock_()});
}

void Context::CancelScroll(const Element* element) {
    std::erase_if(scroll_animations_, [element](const ScrollAnimation& a) { return a.element == element; });
}

void Context::StepScrollAnimations() {
    const int64_t now = clock_();
    std::erase_if(scroll_animations_, [now](const ScrollAnimation& a) {
        if (a.alive.expired()) {
            return true;
        }
        const float t = static_cast<float>(now - a.start_ns) / static_cast<float>(kSmoothScrollNanoseconds);
        const float p = t >= 1 ? 1.0f : Ease(t);
        a.element->SetScrollLeft(a.from.x + (a.to.x - a.from.x) * p);
        a.element->SetScrollTop(a.from.y + (a.to.y - a.from.y) * p);
        return t >= 1;
    });
}

void Context::ScrollByWheel(Element* from, Vector2f delta) {
    const float step = kWheelStepDp * dp_ratio_;
    for (int axis = 0; axis < 2; axis++) {
        const float amount = (axis == 0 ? delta.x : delta.y) * step;
        if (amount == 0 || !std::isfinite(amount)) {
            continue;
        }
        for (Element* e = from; e; e = e->GetParentNode()) {
            const ComputedValues v = e->GetComputedValues();
            if (!UserScrolls(axis == 0 ? v.overflow_x : v.overflow_y)) {
                continue;
            }
            const float offset = axis == 0 ? e->GetScrollLeft() : e->GetScrollTop();
            const float range = axis == 0 ? Range(e->GetScrollWidth(), e->GetClientWidth())
                                          : Range(e->GetScrollHeight(), e->GetClientHeight());
            if ((amount > 0 && offset >= range) || (amount < 0 && offset <= 0)) {
                continue; // at its end: the next one out takes the wheel
            }
            CancelScroll(e);
            if (axis == 0) {
                e->SetScrollLeft(offset + amount);
            } else {
                e->SetScrollTop(offset + amount);
            }
            break;
        }
    }
}

} // namespace xlateui::doc
