// Options live in the selectbox part; the select moves each option child
// there as it is added. The open list is raised over what follows it. The shown text is copied from the chosen option
// before each layout, since option text may arrive after the option.
#include "xlateui/doc/select_control.h"

#include <algorithm>
#include <utility>

#include "xlateui/doc/context.h"
#include "xlateui/doc/input.h"

namespace xlateui::doc {

using namespace input;

namespace {

constexpr const char* kValuePart = "selectvalue";
constexpr const char* kArrowPart = "selectarrow";
constexpr const char* kBoxPart = "selectbox";
constexpr EventId kEvents[] = {EventId::Click, EventId::Keydown, EventId::Blur, EventId::Mouseover};

void AppendText(const Element& e, std::string& out) {
    if (const auto* text = dynamic_cast<const ElementText*>(&e)) {
        out += text->GetText();
    }
    for (int i = 0; i < e.GetNumChildren(); i++) {
        AppendText(*e.GetChild(i), out);
    }
}

bool IsPart(const Element& e) {
    const std::string& tag = e.GetTagName();
    return tag == kValuePart || tag == kArrowPart || tag == kBoxPart;
}

} // namespace

ElementFormControlOption::ElementFormControlOption(std::string tag) : Element(std::move(tag)) {}

void ElementFormControlOption::OnAttributeChange(const std::vector<std::string>& changed_attributes) {
    Element::OnAttributeChange(changed_attributes);
    if (std::find(changed_attributes.begin(), changed_attributes.end(), "value") == changed_attributes.end()) {
        return;
    }
    // Only an entry of the list, a direct child of the selectbox, counts.
    Element* box = GetParentNode();
    if (!box || box->GetTagName() != kBoxPart) {
        return;
    }
    if (auto* select = dynamic_cast<ElementFormControlSelect*>(box->GetParentNode())) {
        select->SyncSelection();
    }
}

ElementFormControlSelect::ElementFormControlSelect(std::string tag) : Element(std::move(tag)) {
    Part(kValuePart);
    Part(kArrowPart);
    Part(kBoxPart);
    for (const EventId id : kEvents) {
        AddEventListener(id, &listener_);
    }
}

ElementFormControlSelect::~ElementFormControlSelect() {
    for (const EventId id : kEvents) {
        RemoveEventListener(id, &listener_);
    }
    WatchPresses(false);
}

// While open, a press anywhere in the document that is not inside the
// select closes the list, and the list's keys reach it wherever the focus
// is (the UI's switch to the mouse leaves it on the document).
void ElementFormControlSelect::WatchPresses(bool watch) {
    // Each removal tells the listener, which forgets the document.
    if (Element* watched = std::exchange(watching_, nullptr)) {
        watched->RemoveEventListener(EventId::Mousedown, &listener_);
        watched->RemoveEventListener(EventId::Keydown, &listener_, true);
    }
    if (watch && GetOwnerDocument()) {
        watching_ = GetOwnerDocument();
        watching_->AddEventListener(EventId::Mousedown, &listener_);
        watching_->AddEventListener(EventId::Keydown, &listener_, true);
    }
}

Element* ElementFormControlSelect::Part(const char* tag) {
    for (int i = 0; i < GetNumChildren(); i++) {
        if (GetChild(i)->GetTagName() == tag) {
            return GetChild(i);
        }
    }
    making_parts_ = true;
    auto part = std::make_unique<Element>(tag);
    if (std::string_view(tag) == kBoxPart) {
        part->SetProperty(PropertyId::Display, Property::Keyword(style::Display::None));
        part->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
        part->SetProperty(PropertyId::Top, Property(100, Unit::Percent));
        part->SetProperty(PropertyId::Left, Property(0, Unit::Px));
        // At least as wide as the select.
        part->SetProperty(PropertyId::MinWidth, Property(100, Unit::Percent));
    } else if (std::string_view(tag) == kValuePart) {
        part->SetProperty(PropertyId::WhiteSpace, Property::Keyword(style::WhiteSpace::Nowrap));
        // The select itself is hovered and pressed through its text.
        part->SetProperty(PropertyId::PointerEvents, Property::Keyword(style::PointerEvents::None));
    }
    Element* made = AppendChild(std::move(part));
    making_parts_ = false;
    return made;
}

std::vector<Element*> ElementFormControlSelect::GetOptions() const {
    std::vector<Element*> options;
    for (int i = 0; i < GetNumChildren(); i++) {
        Element* child = GetChild(i);
        if (child->GetTagName() != kBoxPart) {
            continue;
        }
        for (int j = 0; j < child->GetNumChildren(); j++) {
            if (child->GetChild(j)->GetTagName() == "option") {
                options.push_back(child->GetChild(j));
            }
        }
        break;
    }
    return options;
}

void ElementFormControlSelect::OnChildAdd(Element* child) {
    Element::OnChildAdd(child);
    if (making_parts_ || IsPart(*child)) {
        return;
    }
    // Anything else is an entry of the list (options), kept in the box.
    Element* box = Part(kBoxPart);
    ElementPtr moved = RemoveChild(child);
    box->AppendChild(std::move(moved));
    if (child->GetTagName() == "option") {
        SyncSelection();
    }
}

void ElementFormControlSelect::OnAttributeChange(const std::vector<std::string>& changed_attributes) {
    Element::OnAttributeChange(changed_attributes);
    for (const std::string& name : changed_attributes) {
        if (name == "value" && !writing_value_) {
            value_ = GetAttribute("value", std::string());
            SyncSelection();
        } else if (name == "disabled" && IsDisabled()) {
            Close();
        }
    }
}

void ElementFormControlSelect::OnLayout() {
    Element::OnLayout();
    if (open_) {
        // Opened before the select joined its document.
        Part(kBoxPart)->SetRaised(true);
    }
    SyncShownText();
}

void ElementFormControlSelect::SyncSelection() {
    const std::vector<Element*> options = GetOptions();
    selection_ = -1;
    for (size_t i = 0; i < options.size(); i++) {
        // An option without a value yet matches none, the empty one included:
        // else each option built before its value would match an unset value.
        if (options[i]->HasAttribute("value") && options[i]->GetAttribute("value", std::string()) == value_) {
            selection_ = static_cast<int>(i);
            break;
        }
    }
    SyncShownText();
}

void ElementFormControlSelect::SyncShownText() {
    std::string text;
    const std::vector<Element*> options = GetOptions();
    if (selection_ >= 0 && selection_ < static_cast<int>(options.size())) {
        AppendText(*options[selection_], text);
    }
    Element* shown = Part(kValuePart);
    ElementText* run = shown->GetNumChildren() == 1 ? dynamic_cast<ElementText*>(shown->GetChild(0)) : nullptr;
    if (run) {
        if (run->GetText() != text) {
            run->SetText(text);
        }
        return;
    }
    while (shown->GetNumChildren() > 0) {
        shown->RemoveChild(shown->GetChild(0));
    }
    shown->AppendChild(std::make_unique<ElementText>(text));
}

void ElementFormControlSelect::Open() {
    if (open_ || IsDisabled()) {
        return;
    }
    open_ = true;
    Element* box = Part(kBoxPart);
    box->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Block));
    box->SetRaised(true);
    WatchPresses(true);
    Part(kValuePart)->SetPseudoClass("checked", true);
    SetHighlight(selection_ >= 0 ? selection_ : 0);
}

void ElementFormControlSelect::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    SetHighlight(-1);
    Element* box = Part(kBoxPart);
    box->SetProperty(PropertyId::Display, Property::Keyword(style::Display::None));
    box->SetRaised(false);
    WatchPresses(false);
    Part(kValuePart)->SetPseudoClass("checked", false);
}

void ElementFormControlSelect::SetHighlight(int index) {
    const std::vector<Element*> options = GetOptions();
    if (index >= static_cast<int>(options.size())) {
        index = options.empty() ? -1 : static_cast<int>(options.size()) - 1;
    }
    for (size_t i = 0; i < options.size(); i++) {
        options[i]->SetPseudoClass("checked", static_cast<int>(i) == index);
    }
    highlight_ = index;
}

int ElementFormControlSelect::OptionIndexOf(const Element* element) const {
    const std::vector<Element*> options = GetOptions();
    for (size_t i = 0; i < options.size(); i++) {
        if (options[i]->Contains(element)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ElementFormControlSelect::Choose(int index) {
    const std::vector<Element*> options = GetOptions();
    Close();
    if (index < 0 || index >= static_cast<int>(options.size()) || options[index]->HasAttribute("disabled")) {
        return;
    }
    const std::string value = options[index]->GetAttribute("value", std::string());
    selection_ = index;
    SyncShownText();
    if (value == value_) {
        return;
    }
    value_ = value;
    writing_value_ = true;
    SetAttribute("value", value_);
    writing_value_ = false;
    DispatchEvent(EventId::Change, {{"value", value_}});
}

void ElementFormControlSelect::HandleKey(Event& event) {
    const int key = event.GetParameter<int>("key_identifier", KI_UNKNOWN);
    if (!open_) {
        // Return opens through the click the context makes of it.
        return;
    }
    const int count = static_cast<int>(GetOptions().size());
    switch (key) {
        case KI_UP:
            SetHighlight(std::max(highlight_ - 1, 0));
            break;
        case KI_DOWN:
            SetHighlight(std::min(highlight_ + 1, count - 1));
            break;
        case KI_RETURN:
            Choose(highlight_);
            break;
        case KI_ESCAPE:
            Close();
            break;
        default:
            return;
    }
    // The open list takes these keys: no navigation, menu action or click.
    event.StopPropagation();
}

void ElementFormControlSelect::HandleEvent(Event& event) {
    switch (event.GetId()) {
        case EventId::Keydown:
            // Keys inside the select here, the rest through the watched
            // document's capture.
            if (event.GetCurrentElement() == watching_ ? !Contains(event.GetTargetElement())
                                                       : Contains(event.GetTargetElement())) {
                HandleKey(event);
            }
            break;
        case EventId::Click: {
            if (IsDisabled()) {
                break;
            }
            const int index = open_ ? OptionIndexOf(event.GetTargetElement()) : -1;
            if (index >= 0) {
                Choose(index);
                // The press focused the entry; the focus comes back here.
                if (const Context* context = GetContext();
                    context && context->GetFocusElement() != this && Contains(context->GetFocusElement())) {
                    Focus(false);
                }
            } else if (open_) {
                Close();
            } else {
                Open();
            }
            break;
        }
        case EventId::Mouseover:
            if (open_) {
                if (const int index = OptionIndexOf(event.GetTargetElement()); index >= 0) {
                    SetHighlight(index);
                }
            }
            break;
        case EventId::Mousedown:
            if (open_ && !Contains(event.GetTargetElement())) {
                Close();
            }
            break;
        case EventId::Blur:
            // The focus moving to another element (Tab) closes the list; a
            // press on an entry focuses inside the select, and the focus
            // falling back to the document (the UI's switch to the mouse)
            // keeps it open.
            if (event.GetTargetElement() == this) {
                const Context* context = GetContext();
                const Element* focus = context ? context->GetFocusElement() : nullptr;
                if (focus && focus != GetOwnerDocument() && !Contains(focus)) {
                    Close();
                }
            }
            break;
        default:
            break;
    }
}

} // namespace xlateui::doc
