// Drags. The element dragged is the pressed element or its nearest
// ancestor whose drag property is drag, drag-drop or clone; block (or
// reaching the document) ends the search without one. It hears dragstart
// once the pointer is kDragThresholdDp from the press, drag on every move
// after, and dragend at the release, each with the pointer's mouse_x and
// mouse_y; the release then sends no click.
#include <cmath>

#include "xlateui/doc/context.h"

namespace xlateui::doc {

namespace {

Element* FindDraggable(Element* from) {
    for (Element* e = from; e; e = e->GetParentNode()) {
        const Property* p = e->GetLocalProperty(PropertyId::Drag);
        if (!p) {
            const auto& sheet = e->GetStyleSheetProperties();
            const auto it = sheet.find(PropertyId::Drag);
            p = it == sheet.end() ? nullptr : &it->second;
        }
        const int drag = p && p->unit == Unit::Keyword ? p->GetInt().value_or(0) : 0;
        switch (static_cast<style::Drag>(drag)) {
            case style::Drag::Drag:
            case style::Drag::DragDrop:
            case style::Drag::Clone:
                return e;
            case style::Drag::Block:
                return nullptr;
            case style::Drag::None:
                break;
        }
    }
    return nullptr;
}

} // namespace

void Context::BeginDragPress(Element* target) {
    drag_ = FindDraggable(target);
    dragging_ = false;
    drag_start_ = mouse_position_;
}

void Context::UpdateDrag() {
    if (!drag_) {
        return;
    }
    if (!dragging_) {
        const float dx = static_cast<float>(mouse_position_.x - drag_start_.x);
        const float dy = static_cast<float>(mouse_position_.y - drag_start_.y);
        if (std::hypot(dx, dy) < kDragThresholdDp * dp_ratio_) {
            return;
        }
        dragging_ = true;
        Element* element = drag_;
        element->DispatchEvent(EventId::Dragstart, MouseParameters(-1));
        if (drag_ != element) {
            return; // the listener removed it
        }
    }
    drag_->DispatchEvent(EventId::Drag, MouseParameters(-1));
}

bool Context::EndDragPress() {
    Element* element = drag_;
    const bool dragged = dragging_;
    drag_ = nullptr;
    dragging_ = false;
    if (element && dragged) {
        element->DispatchEvent(EventId::Dragend, MouseParameters(-1));
    }
    return dragged;
}

} // namespace xlateui::doc
