// Documents and the element instancer registry.
#include "xlateui/doc/element_document.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "layout.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/input_control.h"
#include "xlateui/doc/select_control.h"

namespace xlateui::doc {

namespace {

// Turns tag names into elements and takes a document from being shown, through style and layout,
// to being hidden. Tags are lower-cased both when an instancer is registered and when it is looked
// up, so case does not matter. A document keeps its own visibility, modality and dirty flag, and
// reports changes to its context when it has one. Show only marks the layout dirty; UpdateLayout
// does the work and needs the context for its dimensions.
std::string LowerTag(std::string_view tag) {
    std::string out(tag);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Built on first use, so a static initialiser elsewhere can register a tag before main. Keys must
// be lower case because lookups are.
std::map<std::string, ElementInstancer, std::less<>>& Instancers() {
    static std::map<std::string, ElementInstancer, std::less<>> instancers = {
        {"body",
         [](std::string_view tag) -> ElementPtr { return std::make_unique<ElementDocument>(std::string(tag)); }},
        {"input",
         [](std::string_view tag) -> ElementPtr {
             return std::make_unique<ElementFormControlInput>(std::string(tag));
         }},
        {"select",
         [](std::string_view tag) -> ElementPtr {
             return std::make_unique<ElementFormControlSelect>(std::string(tag));
         }},
        {"option",
         [](std::string_view tag) -> ElementPtr {
             return std::make_unique<ElementFormControlOption>(std::string(tag));
         }},
    };
    return instancers;
}

} // namespace

// Registering a tag again replaces its instancer, built-in ones included.
void RegisterElementInstancer(std::string_view tag, ElementInstancer instancer) {
    Instancers()[LowerTag(tag)] = std::move(instancer);
}

ElementPtr InstanceElement(std::string_view tag) {
    const std::string lower = LowerTag(tag);
    auto it = Instancers().find(lower);
    // An empty instancer, or one that returns null, falls through to a plain Element, so
    // CreateElement can use the result unchecked.
    if (it != Instancers().end() && it->second) {
        if (ElementPtr element = it->second(lower)) {
            return element;
        }
    }
    return std::make_unique<Element>(lower);
}

namespace {

// A borrowed pointer: nothing here deletes it, so it must outlive its registration.
EventListenerInstancer* g_listener_instancer = nullptr;

} // namespace

void RegisterEventListenerInstancer(EventListenerInstancer* instancer) {
    g_listener_instancer = instancer;
}

EventListenerInstancer* GetEventListenerInstancer() {
    return g_listener_instancer;
}

ElementDocument::ElementDocument(std::string tag) : Element(std::move(tag)) {
    SetOwnerDocument(this);
}

ElementDocument::~ElementDocument() = default;

// The state is set before the event goes out, so a Show listener already finds shown_ true. A
// repeated Show is not skipped: it can change the modality and dispatches again.
void ElementDocument::Show(ModalFlag modal, FocusFlag focus) {
    shown_ = true;
    modal_ = modal == ModalFlag::Modal;
    layout_dirty_ = true;
    UpdateStyle();
    DispatchEvent(EventId::Show);
    if (context_) {
        context_->OnDocumentShown(this, focus);
    }
}

void ElementDocument::Hide() {
    if (!shown_) {
        return;
    }
    // Cleared before the event, so a listener that calls Hide again stops at the check above.
    shown_ = false;
    modal_ = false;
    DispatchEvent(EventId::Hide);
    if (context_) {
        context_->OnDocumentHidden(this);
    }
}

bool ElementDocument::IsVisible() const {
    return shown_ && Element::IsVisible();
}

void ElementDocument::PullToFront() {
    if (context_) {
        context_->MoveDocument(this, true);
    }
}

void ElementDocument::PushToBack() {
    if (context_) {
        context_->MoveDocument(this, false);
    }
}

ElementPtr ElementDocument::CreateElement(std::string_view tag) {
    ElementPtr element = InstanceElement(tag);
    element->SetOwnerDocument(this);
    return element;
}

ElementPtr ElementDocument::CreateTextNode(std::string text) {
    ElementPtr element = std::make_unique<ElementText>(std::move(text));
    element->SetOwnerDocument(this);
    return element;
}

void ElementDocument::ProcessHeader(const DocumentHeader& header) {
    source_ = header.source;
}

std::string ElementDocument::ResolveSourcePath(std::string_view src) const {
    const std::filesystem::path path(src);
    if (source_.empty() || path.empty() || path.is_absolute()) {
        return std::string(src);
    }
    // Joined as text, without touching the disk: source_ "ui/menu" with "../img/a.png" gives
    // "ui/img/a.png".
    return (std::filesystem::path(source_) / path).lexically_normal().generic_string();
}

void ElementDocument::UpdateLayout() {
    UpdateStyle();
    // Tested after the style pass, so a change that pass marks is laid out in this call. Without a
    // context the flag stays set and the layout waits for one.
    if (!layout_dirty_ || !context_) {
        return;
    }
    // Parents hear OnLayout before their children. The loop goes by index and reads the size again
    // each time, so a handler that appends children does not break it. The lambda takes itself as
    // an argument in order to recurse.
    const auto tell = [](Element& e, auto& self) -> void {
        e.OnLayout();
        for (size_t i = 0; i < e.children_.size(); i++) {
            self(*e.children_[i], self);
        }
    };
    tell(*this, tell);
    // OnLayout handlers may have changed styles, and measuring has to see the result.
    UpdateStyle();
    const Vector2i size = context_->GetDimensions();
    measure_count_ += LayoutEngine::LayoutDocument(*this, {static_cast<float>(size.x), static_cast<float>(size.y)},
                                                   context_->GetDensityIndependentPixelRatio());
    layout_dirty_ = false;
    ClampScroll();
    // New scrollbars take their sizes from the sheets before they are placed.
    SyncScrollbars();
    UpdateStyle();
    PlaceScrollbarsInSubtree();
    layout_count_++;
}

} // namespace xlateui::doc
