/*
 * Moves the keyboard focus between elements on arrow keys and remembers which element was last
 * focused and last hovered. A keydown becomes a request with a step, an axis and a direction. For
 * it, resolve_navigation rebuilds the container lists below the document, climbs from the focused
 * element until a container can take the step, then descends into what it found. The lists hold
 * raw pointers, so they must be rebuilt before the search on each press. Focus is recorded later,
 * on an Update event, and forget_element must be called before a remembered element is destroyed.
 */
#include "xlateui/document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "xlate/trace_counter.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/input.h"

namespace xlateui {

namespace {

std::atomic<uint64_t> g_document_counter{0};

constexpr const char* kMissingFromList =
    "This should never ever ever happen. Element not found in its parent's nav children.";

// The results 2 and 3 are the axis numbers that handle_navigation puts in a request: 2 for up and
// down, 3 for left and right. The 1 for other types matches no request, so those containers are
// never stepped through by index.
int axis_of(NavContainerType type) {
    switch (type) {
        case NavContainerType::Vertical:
        case NavContainerType::VerticalGrid:
            return 2;
        case NavContainerType::Horizontal:
        case NavContainerType::HorizontalGrid:
            return 3;
        default:
            return 1;
    }
}

bool is_grid(NavContainerType type) {
    return type == NavContainerType::VerticalGrid || type == NavContainerType::HorizontalGrid;
}

// Containers a walk skips keep no entries from an earlier press, which may
// name elements destroyed since.
void forget_lists_below(Element* element) {
    for (Element* child : element->get_children()) {
        child->navigation_children().clear();
        forget_lists_below(child);
    }
}

bool visible(const Element* element) {
    return element->get_base() && element->get_base()->IsVisible();
}

float gap(float a, float b) {
    return std::fabs(a - b);
}

} // namespace

// Without a library element the box is all zeros, which the distance code treats as a point at the
// top left corner.
NavBox navigation_box(const Element& element) {
    const doc::Element* base = element.get_base();
    if (!base) {
        return {0, 0, 0, 0};
    }
    const doc::Vector2f position = base->GetAbsoluteOffset(doc::BoxArea::Content);
    const doc::Vector2f size = base->GetBox().Size(doc::BoxArea::Content);
    return {position.x, position.y, position.x + size.x, position.y + size.y};
}

void Element::collect_navigation_children(Element* container, Element* origin) {
    if (!visible(this)) {
        forget_lists_below(this);
        return;
    }
    for (Element* child : children_) {
        std::vector<Element*>& list = container->nav_children_;
        // The focused element is listed without passing the tests below, because find_target needs
        // its position in the list to step from. Nothing under it is walked.
        if (child == origin) {
            list.push_back(child);
            continue;
        }
        // One computation of the child's values serves both tests.
        const doc::ComputedValues values = child->base_ ? child->base_->GetComputedValues() : doc::ComputedValues{};
        if (!child->base_ || values.display == doc::style::Display::None || !child->enabled_) {
            child->nav_children_.clear();
            forget_lists_below(child);
            continue;
        }
        const bool candidate =
            values.focus == doc::style::Focus::Auto && values.tab_index == doc::style::TabIndex::Auto;
        // A container is listed even when it cannot take the focus itself, so that a move can land
        // on it and then descend.
        if (candidate || child->nav_container_) {
            list.push_back(child);
        }
        if (child->nav_container_) {
            child->nav_children_.clear();
            child->collect_navigation_children(child, origin);
            // The second search has looser focus rules and runs only when the first one found
            // nothing in this container.
            if (child->nav_children_.empty()) {
                child->collect_focusable_descendants(child);
            }
            if (child->nav_children_.empty()) {
                // The nested walk writes to the child's own list, so the last entry here is still
                // the child. Removing it keeps a move from ending on a container with nothing
                // inside.
                list.pop_back();
            }
        } else {
            // A plain element forms no level of its own: what lies below it joins the same
            // container's list, in tree order.
            child->collect_navigation_children(container, origin);
        }
    }
}

// Accepts any focus value except None, where the main walk wants Auto, and stops at the first
// match on each branch. An element that fails only on its tab index is searched further down.
void Element::collect_focusable_descendants(Element* container) {
    for (Element* child : children_) {
        if (!child->base_ || !child->enabled_) {
            continue;
        }
        const doc::ComputedValues values = child->base_->GetComputedValues();
        if (values.display == doc::style::Display::None || values.focus == doc::style::Focus::None) {
            continue;
        }
        if (values.tab_index == doc::style::TabIndex::Auto) {
            container->nav_children_.push_back(child);
        } else {
            child->collect_focusable_descendants(container);
        }
    }
}

Document::Document(ResourceId id, doc::ElementDocument* document) : Element(id, document) {
    // The Element constructor used here marks the object as a shim. Clearing the flag makes the
    // destructor destroy the children and detach the listeners.
    set_shim(false);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_as_navigation_container(NavContainerType::Vertical);
    set_name("Document #" + std::to_string(g_document_counter.fetch_add(1)));
    // That constructor adds no listener either, and without this one base_ would not be cleared
    // when the library element goes away.
    watch_base();
    register_event_listeners(event_bit(EventType::Focus) | event_bit(EventType::Update) |
                             event_bit(EventType::Navigate));
}

// A mouseover reaches the element under the pointer before the ones around
// it: a hovered candidate inside this one stays the one noted.
void Document::note_hovered(Element* element) {
    if (!element || !(element->get_events_enabled() & event_bit(EventType::Hover)) ||
        element->is_focus_candidate() != 1) {
        return;
    }
    const doc::Element* inner = last_hovered_ ? last_hovered_->get_base() : nullptr;
    if (inner && last_hovered_ != element && element->get_base() && element->get_base()->Contains(inner) &&
        inner->IsPseudoClassSet("hover")) {
        return;
    }
    last_hovered_ = element;
}

// The pending flag merges several focus changes into one queued update; process_event clears it
// before reading the focus.
void Document::request_focus_record() {
    if (!focus_record_pending_) {
        focus_record_pending_ = true;
        queue_update();
    }
}

void Document::forget_element(Element* element) {
    if (last_focused_ == element) {
        last_focused_ = nullptr;
    }
    if (last_hovered_ == element) {
        last_hovered_ = nullptr;
    }
}

void Document::process_event(const Event& event) {
    if (event.type != EventType::Update || !focus_record_pending_) {
        return;
    }
    focus_record_pending_ = false;
    // The focus is read now and not when it was requested, so only the final element of a quick
    // series is kept. If nothing has the focus, the earlier record stays.
    if (Element* focused = get_current_context_id().get_focused_element()) {
        last_focused_ = focused;
    }
}

bool Document::handle_navigation(doc::Event& event) {
    // Returning false lets translate_key go on and deliver a Navigate event; returning true ends
    // its handling of the key.
    if (event.GetPhase() != doc::EventPhase::Bubble || !event.IsPropagating()) {
        return false;
    }
    NavigationRequest request;
    switch (event.GetParameter<int>("key_identifier", 0)) {
        case doc::input::KI_LEFT:
            request = {nullptr, -1, 3, NavDirection::Left};
            break;
        case doc::input::KI_UP:
            request = {nullptr, -1, 2, NavDirection::Up};
            break;
        case doc::input::KI_RIGHT:
            request = {nullptr, +1, 3, NavDirection::Right};
            break;
        case doc::input::KI_DOWN:
            request = {nullptr, +1, 2, NavDirection::Down};
            break;
        default:
            return false;
    }
    request.origin = get_current_context_id().get_focused_element();
    Element* target = resolve_navigation(request);
    if (!target) {
        return false;
    }
    event.StopPropagation();
    // The document itself as target means that no container could take the step. The key still
    // counts as handled, but the focus stays where it is.
    if (target != this) {
        target->focus();
        request_focus_record();
    }
    return true;
}

namespace {

// Entry of `list` closest to `origin`; null when only the origin is there.
Element* closest_entry(Element* origin, const std::vector<Element*>& list) {
    const NavBox o = navigation_box(*origin);
    Element* best = nullptr;
    float best_score = std::numeric_limits<float>::infinity();
    for (Element* k : list) {
        if (k == origin) {
            continue;
        }
        const NavBox b = navigation_box(*k);
        // The score is the smallest gap between facing edges on either axis, not a true distance.
        // With the origin at 0,0 to 10,10 and an entry at 10,500 to 20,510 the score is 0, because
        // the right and left edges line up. On equal scores the earlier entry stays.
        const float score =
            std::min({gap(o.left, b.right), gap(o.right, b.left), gap(o.top, b.bottom), gap(o.bottom, b.top)});
        if (!best || score < best_score) {
            best = k;
            best_score = score;
        }
    }
    return best;
}

Element* spatial_pick(Element* origin, const std::vector<Element*>& list, const NavigationRequest& request) {
    const NavBox o = navigation_box(*origin);
    Element* best = nullptr;
    float best_primary = 0;
    float best_secondary = 0;
    for (Element* k : list) {
        if (k == origin) {
            continue;
        }
        const NavBox b = navigation_box(*k);
        bool side = false;
        // An entry must lie wholly on the requested side; touching edges count, overlapping ones
        // do not.
        switch (request.direction) {
            case NavDirection::Up:
                side = b.bottom <= o.top;
                break;
            case NavDirection::Right:
                side = b.left >= o.right;
                break;
            case NavDirection::Down:
                side = b.top >= o.bottom;
                break;
            case NavDirection::Left:
                side = b.right <= o.left;
                break;
        }
        if (!side) {
            continue;
        }
        const float horizontal = std::min(gap(o.right, b.left), gap(o.left, b.right));
        const float vertical = std::min(gap(o.bottom, b.top), gap(o.top, b.bottom));
        const float primary = request.axis == 3 ? horizontal : vertical;
        const float secondary = request.axis == 3 ? vertical : horizontal;
        // Distance along the move decides, and distance across it only breaks ties. Moving right
        // from 0,0 to 10,10, an entry at 20,50 to 30,60 has gaps 10 and 40 and beats one at 25,0
        // to 35,10 with gaps 15 and 10.
        if (!best || primary < best_primary || (primary == best_primary && secondary < best_secondary)) {
            best = k;
            best_primary = primary;
            best_secondary = secondary;
        }
    }
    return best;
}

// Null when the move ends without effect (the origin is missing from its
// container's list).
Element* find_target(Element* p, int col, const NavigationRequest& request) {
    for (;;) {
        Element* q = p->get_navigation_container();
        // Only the outermost container has none above it, so the climb ended without a match.
        if (!q) {
            return p;
        }
        const std::vector<Element*>& list = q->navigation_children();
        const auto it = std::find(list.begin(), list.end(), p);
        // This happens when the walk skipped the branch that holds the element, for example
        // because it is hidden.
        if (it == list.end()) {
            static xlate::TraceOnce said;
            if (said.first()) {
                std::fprintf(stderr, "%s\n", kMissingFromList);
            }
            return nullptr;
        }
        const long i = it - list.begin();
        const long next = i + request.step;
        const bool inside = next >= 0 && next < static_cast<long>(list.size());
        const NavContainerType type = q->get_navigation_container_type();
        const NavContainerType own = p->get_navigation_container_type();
        // Moves between rows of nested grids keep the column. Pressing Down on index 2 of a
        // HorizontalGrid first sets col to 2 and climbs; in the VerticalGrid around it, a next row
        // of two entries then gives index min(2, 1) = 1.
        if (col >= 0 && is_grid(type) && p->is_navigation_container() && is_grid(own) && own != type && inside &&
            list[next]) {
            const std::vector<Element*>& row = list[next]->navigation_children();
            if (!row.empty()) {
                return row[std::min<std::size_t>(col, row.size() - 1)];
            }
        }
        const int axis = axis_of(type);
        if (request.axis == axis) {
            if (inside && list[next]) {
                return list[next];
            }
            // The enumerator's own number is compared with the axis here, so renumbering
            // NavContainerType changes which containers wrap.
            if (static_cast<int>(type) == request.axis && q->get_navigation_wrap() && !list.empty()) {
                return request.step > 0 ? list.front() : list.back();
            }
            col = -1;
        } else if (is_grid(type)) {
            col = static_cast<int>(i);
        } else if (type == NavContainerType::Spatial) {
            if (Element* pick = spatial_pick(p, list, request)) {
                return pick;
            }
            col = -1;
        } else {
            col = -1;
        }
        // The container becomes the element to step from, one level further out.
        p = q;
    }
}

} // namespace

Element* Document::resolve_navigation(const NavigationRequest& request) {
    navigation_children().clear();
    collect_navigation_children(this, request.origin);
    if (!request.origin) {
        return nullptr;
    }
    Element* target = find_target(request.origin, -1, request);
    // The document must not enter the descent below, which would pick an entry from its own list
    // and move the focus.
    if (!target || target == this) {
        return target;
    }
    // Descent: entering a container picks an element inside it.
    while (!target->navigation_children().empty()) {
        const std::vector<Element*>& list = target->navigation_children();
        Element* next = nullptr;
        // Along the container's axis the move enters at the near end: Down takes the first entry,
        // Up the last. Across it, a selected entry is preferred to the closest one.
        if (axis_of(target->get_navigation_container_type()) == request.axis) {
            next = request.step > 0 ? list.front() : list.back();
        } else {
            const auto selected =
                std::find_if(list.begin(), list.end(), [](Element* e) { return e->is_nav_selected(); });
            next = selected != list.end() ? *selected : closest_entry(request.origin, list);
        }
        if (!next) {
            // Nothing to enter but the origin: the focus stays.
            return request.origin;
        }
        target = next;
    }
    return target;
}

} // namespace xlateui
