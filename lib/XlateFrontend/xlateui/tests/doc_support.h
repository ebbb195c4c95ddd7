// Fixtures of the document-layer tests: a context with one shown
// document, block boxes with pixel sizes, and a listener that records.
#pragma once

#include <string>
#include <vector>

#include "xlateui/doc/context.h"

namespace xlateui::doc::test {

inline Property Px(float v) {
    return Property(v, Unit::Px);
}

struct DocFixture {
    Context context{"main", {200, 100}};
    ElementDocument* document = nullptr;

    DocFixture() {
        document = context.CreateDocument();
        // As the toolkit's body rule does.
        document->SetProperty(PropertyId::Width, Property(100, Unit::Percent));
        document->SetProperty(PropertyId::Height, Property(100, Unit::Percent));
        document->Show(ModalFlag::None, FocusFlag::Document);
    }

    // A block child; its id doubles as the name tests print.
    Element* Add(Element* parent, const std::string& id) {
        ElementPtr element = document->CreateElement("div");
        element->SetId(id);
        return parent->AppendChild(std::move(element));
    }
};

struct Seen {
    std::string element; // the current element's id, or "doc"
    EventId id;
    EventPhase phase;
    bool has_button;
};

class Recorder final : public EventListener {
public:
    void ProcessEvent(Event& event) override {
        Element* current = event.GetCurrentElement();
        seen.push_back({current->GetId().empty() ? "doc" : current->GetId(), event.GetId(), event.GetPhase(),
                        event.HasParameter("button")});
        if (stop_at == seen.back().element) {
            event.StopPropagation();
        }
    }
    std::vector<Seen> seen;
    std::string stop_at;
};

} // namespace xlateui::doc::test
