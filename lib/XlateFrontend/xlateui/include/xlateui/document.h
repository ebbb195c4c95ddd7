// The root element of a UI context: it fills the window, is the outermost
// navigation container, keeps the last focused and last hovered elements and
// moves the focus on arrow keys through the navigation container tree.
#pragma once

#include <cstdint>

#include "xlateui/element.h"

namespace xlateui {

namespace doc {
class ElementDocument;
}

// One arrow-key press: step -1 or +1 along axis 2 (vertical) or 3
// (horizontal).
struct NavigationRequest {
    Element* origin = nullptr;
    int step = 0;
    int axis = 0;
    NavDirection direction = NavDirection::Up;
};

class Document : public Element {
public:
    Document(ResourceId id, doc::ElementDocument* document);

    bool handle_navigation(doc::Event& event) override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Document"; }

    void note_hovered(Element* element);
    void request_focus_record();
    void forget_element(Element* element);
    Element* get_last_focused() const { return last_focused_; }
    Element* get_last_hovered() const { return last_hovered_; }

    // The navigation move for a request, without the key event: the element
    // that takes the focus, null when the request moves nothing, and the
    // Document itself when the key is consumed but the focus stays.
    Element* resolve_navigation(const NavigationRequest& request);

private:
    Element* last_focused_ = nullptr;
    Element* last_hovered_ = nullptr;
    bool focus_record_pending_ = false;
};

// The navigation box: the content area in context pixels.
struct NavBox {
    float left;
    float top;
    float right;
    float bottom;
};
NavBox navigation_box(const Element& element);

} // namespace xlateui
