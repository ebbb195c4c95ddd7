// The context: documents in z-order, focus, hover and active chains, and
// the mouse and key input that turns into events.
#include "xlateui/doc/context.h"

#include <algorithm>
#include <chrono>

#include "debugger.h"
#include "element_transform.h"
#include "paint.h"
#include "xlateui/doc/font.h"
#include "xlateui/doc/plugin.h"

namespace xlateui::doc {

using namespace input;

// Turns mouse, key and text input into events on elements, and lays out and draws the documents in
// z-order, where the last entry of documents_ is in front. A pointer position becomes a hovered
// element through GetElementAtPoint and UpdateHover, while keys and text go to focus_. Event
// handlers may remove or destroy elements, so the raw pointers kept here depend on OnElementDetach
// to clear them, and code that goes on after a dispatch checks a copy of the target's alive_ flag.
// Changes of size, ratio or fonts only mark layouts dirty; Update, Render and UpdateHover bring
// them up to date.
Context::Context(std::string name, Vector2i dimensions, RenderInterfaceCompatibility* render_interface)
    : name_(std::move(name)), dimensions_(dimensions), render_interface_(render_interface),
      images_(std::make_unique<ImageStore>(render_interface)), clock_([] {
          // The steady clock never runs backwards, so a change of the system time cannot make the
          // context's time jump.
          return static_cast<int64_t>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count());
      }) {}

Context::~Context() {
    // The raw pointers go before any element dies, so nothing that runs during destruction can
    // find a dying element through this context.
    focus_ = hover_ = active_ = nullptr;
    hover_chain_.clear();
    active_chain_.clear();
    // Documents go front to back; none of them sends events on the way out.
    for (auto& document : documents_) {
        // With the back pointer cut first, a document's destructor no longer sees a context to
        // call into.
        document->context_ = nullptr;
    }
    documents_.clear();
    if (debugger_) {
        debugger_->context_ = nullptr;
    }
    debugger_.reset();
}

void Context::SetDebuggerVisible(bool visible) {
    // A repeated request changes nothing, so the overlay is not rebuilt while it is already up.
    if (visible == IsDebuggerVisible()) {
        return;
    }
    if (!visible) {
        debugger_->context_ = nullptr;
        debugger_.reset();
        return;
    }
    // The overlay stays out of documents_, so hit testing, the focus fallback and GetDocument do
    // not see it. Render lays it out and paints it separately.
    debugger_ = std::make_unique<ElementDocument>();
    debugger_->context_ = this;
    BuildDebuggerOverlay(*debugger_);
    // The flag is set directly, without a pass through OnDocumentShown, so showing the debugger
    // leaves the focus where it is.
    debugger_->shown_ = true;
}

ElementDocument* Context::CreateDocument(std::string_view instancer_name) {
    ElementPtr element = InstanceElement(instancer_name);
    // The cast is checked before ownership moves: if the instancer made another kind of element,
    // the ElementPtr still owns it and frees it on return. A null element also ends here, since
    // dynamic_cast of null gives null.
    auto* document = dynamic_cast<ElementDocument*>(element.get());
    if (!document) {
        return nullptr;
    }
    element.release();
    document->context_ = this;
    // A document is its own owner document. ProcessKeyDown and FindNextFocusable compare against
    // this to tell the document itself from an element inside it.
    document->SetOwnerDocument(document);
    // The list takes over ownership, and the new document goes to the front of the z-order.
    // Plugins hear of it only after that.
    documents_.emplace_back(document);
    NotifyDocumentLoad(document);
    return document;
}

void Context::UnloadDocument(ElementDocument* document) {
    // Only addresses are compared, so a null or unknown pointer is never followed and simply finds
    // nothing.
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end()) {
        return;
    }
    // The pointers into the document are cleared while its tree is still whole, because Contains
    // has to walk it. ForgetRaised is a separate step since OnElementDetach leaves raised_ alone.
    // Plugins are told last, while the document still exists and is still in the list.
    OnElementDetach(document);
    ForgetRaised(document);
    NotifyDocumentUnload(document);
    (*it)->context_ = nullptr;
    documents_.erase(it);
}

ElementDocument* Context::GetDocument(int index) const {
    if (index < 0 || index >= GetNumDocuments()) {
        return nullptr;
    }
    return documents_[static_cast<size_t>(index)].get();
}

// This only sets flags, so several changes before the next layout cost one pass. Hidden documents
// are marked too, and so are not stale when they are shown later.
void Context::DirtyAllLayouts() {
    for (auto& document : documents_) {
        document->layout_dirty_ = true;
    }
    if (debugger_) {
        debugger_->layout_dirty_ = true;
    }
}

void Context::SetDimensions(Vector2i dimensions) {
    if (dimensions != dimensions_) {
        dimensions_ = dimensions;
        DirtyAllLayouts();
    }
}

void Context::SetDensityIndependentPixelRatio(float ratio) {
    if (ratio != dp_ratio_) {
        dp_ratio_ = ratio;
        DirtyAllLayouts();
    }
}

void Context::CheckFonts() {
    const uint64_t generation = GetFontGeneration();
    if (generation == font_generation_) {
        return;
    }
    // New fonts make both the text measurements and the cached glyphs stale. The old atlas must
    // release its textures before it is replaced, because the new empty one knows nothing of them.
    font_generation_ = generation;
    DirtyAllLayouts();
    if (render_interface_) {
        atlas_.ReleaseTextures(*render_interface_);
    }
    atlas_ = GlyphAtlas();
}

void Context::Update() {
    // Fonts come first so that layouts they dirty are redone in this same call, and scroll steps
    // come before the layout pass for the same reason.
    CheckFonts();
    StepScrollAnimations();
    for (auto& document : documents_) {
        if (document->IsVisible()) {
            document->UpdateLayout();
        }
    }
}

void Context::Render() {
    if (!render_interface_) {
        return;
    }
    CheckFonts();
    render_interface_->SetTransform(nullptr);
    // Every glyph of the frame enters the atlas first, so each page changed
    // by this frame uploads once. Sizes that kept changing may have filled
    // many pages: past the limit the atlas starts again with this frame's.
    if (atlas_.GetPageCount() > kMaxGlyphAtlasPages) {
        atlas_.ReleaseTextures(*render_interface_);
        atlas_ = GlyphAtlas();
    }
    // Layout is checked again here because elements may have changed since the last Update. This
    // pass only gathers glyphs; painting has to wait for the upload below.
    for (auto& document : documents_) {
        if (document->IsVisible()) {
            document->UpdateLayout();
            PrepareText(*document, atlas_);
        }
    }
    if (debugger_) {
        // The overlay is updated after the documents' layouts, because it reads the hovered
        // element's position and size.
        UpdateDebuggerOverlay(*debugger_, hover_, dp_ratio_);
        debugger_->UpdateLayout();
        PrepareText(*debugger_, atlas_);
    }
    atlas_.Upload(*render_interface_);
    // Painting runs from the back of the list to the front, so later documents cover earlier ones,
    // and the debugger covers them all.
    for (auto& document : documents_) {
        if (document->IsVisible()) {
            PaintDocument(*document, *render_interface_, dimensions_, atlas_);
        }
    }
    if (debugger_) {
        PaintDocument(*debugger_, *render_interface_, dimensions_, atlas_);
    }
    images_->Sweep();
}

void Context::SetRenderInterface(RenderInterfaceCompatibility* render_interface) {
    if (render_interface == render_interface_) {
        return;
    }
    // The old interface may be gone by now: its textures are not touched.
    atlas_ = GlyphAtlas();
    images_ = std::make_unique<ImageStore>(render_interface);
    render_interface_ = render_interface;
}

// Unlike SetRenderInterface, this hands the textures back through the current interface, so it has
// to be called while that interface still exists.
void Context::ReleaseTextures() {
    if (render_interface_) {
        atlas_.ReleaseTextures(*render_interface_);
    }
    images_->ReleaseAll();
}

void Context::MoveDocument(ElementDocument* document, bool to_front) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end()) {
        return;
    }
    // The pointer is moved out first, so the erase removes an empty slot and not the document. The
    // insert position is taken after the erase, which invalidates iterators. With A, B, C in the
    // list, moving A to the front gives B, C, A, and moving C to the back gives C, A, B.
    std::unique_ptr<ElementDocument> owned = std::move(*it);
    documents_.erase(it);
    documents_.insert(to_front ? documents_.end() : documents_.begin(), std::move(owned));
}

void Context::OnDocumentShown(ElementDocument* document, FocusFlag focus) {
    switch (focus) {
        case FocusFlag::None:
        case FocusFlag::Keep:
            // Keep leaves the focus alone only when it is already inside this document; otherwise
            // it acts like Document. None never moves the focus.
            if (focus == FocusFlag::Keep && focus_ && document->Contains(focus_)) {
                return;
            }
            if (focus == FocusFlag::None) {
                return;
            }
            document->Focus(false);
            return;
        case FocusFlag::Document:
            document->Focus(false);
            return;
        case FocusFlag::Auto: {
            // The search goes depth first in tree order, starting with the document itself, and
            // the first visible match wins. The lambda receives itself as a parameter because it
            // cannot name itself in its own body.
            const auto find = [](Element* e, auto& self) -> Element* {
                if (e->HasAttribute("autofocus") && e->IsVisible()) {
                    return e;
                }
                for (int i = 0; i < e->GetNumChildren(); i++) {
                    if (Element* hit = self(e->GetChild(i), self)) {
                        return hit;
                    }
                }
                return nullptr;
            };
            Element* target = find(document, find);
            // When nothing asks for the focus, or the element that does fails to take it, the
            // document gets it.
            if (!target || !target->Focus(false)) {
                document->Focus(false);
            }
            return;
        }
    }
}

// The focus leaves the hidden document with a blur, sent once the context no
// longer points into it, so a handler that hides, shows or removes elements
// meets a settled context.
void Context::OnDocumentHidden(ElementDocument* document) {
    // This has to be noted before OnElementDetach, which moves focus_ away without sending a blur.
    Element* blurred = focus_ && document->Contains(focus_) ? focus_ : nullptr;
    OnElementDetach(document);
    if (!blurred) {
        return;
    }
    blurred->SetPseudoClass("focus", false);
    blurred->SetPseudoClass("focus-visible", false);
    blurred->DispatchEvent(EventId::Blur);
}

bool Context::SetFocus(Element* element, bool focus_visible) {
    // Focusing the focused element again sends no events; only the focus-visible mark follows the
    // new request, as when a keyboard move lands on an element already focused by a click.
    if (element == focus_) {
        element->SetPseudoClass("focus-visible", focus_visible);
        return true;
    }
    Element* old = focus_;
    // The new focus is in place before the blur goes out, so a blur handler that asks for the
    // focus, or moves it again, sees the current state.
    focus_ = element;
    if (old) {
        old->SetPseudoClass("focus", false);
        old->SetPseudoClass("focus-visible", false);
        // The flag is shared and copied, since a blur handler may destroy the element, after which
        // element->alive_ itself could not be read. If the element died or the focus moved on, the
        // newer state stands and the caller gets false.
        const std::shared_ptr<bool> alive = element->alive_;
        old->DispatchEvent(EventId::Blur);
        if (!*alive || focus_ != element) {
            return false;
        }
    }
    element->SetPseudoClass("focus", true);
    element->SetPseudoClass("focus-visible", focus_visible);
    element->DispatchEvent(EventId::Focus);
    // True means that the element was given the focus. The focus handler may already have moved it
    // on, which is why ProcessKeyDown looks at focus_ again.
    return true;
}

// Clears each pointer that leads into the subtree, and sends no events, so no handler runs while
// the state is half updated. Callers that want a blur send it themselves afterwards, as
// OnDocumentHidden does.
void Context::OnElementDetach(Element* element) {
    const auto inside = [element](Element* e) { return e && element->Contains(e); };
    if (inside(focus_)) {
        // The focus falls back to a shown document, else nowhere.
        focus_ = nullptr;
        // The search starts at the front document and passes over the one being detached, which
        // may still count as visible at this point.
        for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
            if ((*it)->IsVisible() && !inside(it->get())) {
                focus_ = it->get();
                break;
            }
        }
        if (focus_) {
            focus_->SetPseudoClass("focus", true);
        }
    }
    if (inside(hover_)) {
        hover_ = nullptr;
    }
    if (inside(active_)) {
        active_ = nullptr;
    }
    // The expired test comes first: the container of a dead drag must not be handed to Contains.
    // The scroll animations below are tested in the same order.
    if (slider_drag_ && (slider_drag_->alive.expired() || inside(slider_drag_->container))) {
        slider_drag_.reset();
    }
    if (inside(drag_)) {
        drag_ = nullptr;
        dragging_ = false;
    }
    std::erase_if(hover_chain_, inside);
    std::erase_if(active_chain_, inside);
    std::erase_if(scroll_animations_, [&](const ScrollAnimation& a) { return a.alive.expired() || inside(a.element); });
}

// Hidden documents keep theirs: they are skipped while hidden.
void Context::ForgetRaised(const Element* subtree) {
    std::erase_if(raised_, [subtree](const Element* e) { return subtree->Contains(e); });
}

void Context::NoteRaised(Element* element, bool raised) {
    // Erasing first keeps each element in the list at most once, however often it is reported as
    // raised.
    std::erase(raised_, element);
    if (raised) {
        raised_.push_back(element);
    }
}

Element* Context::GetElementAtPoint(Vector2f screen_point) const {
    // The point goes down the tree in each element's untransformed layout
    // space: a transformed element is hit where it is drawn. The first walk
    // of a document looks only inside its raised elements, which lie over
    // the rest.
    const float dp = dp_ratio_;
    const auto hit = [dp](Element* e, Vector2f point, bool raised_only, auto& self) -> Element* {
        const ComputedValues v = e->GetComputedValues();
        // Text is hit through the element that holds it.
        if (v.display == style::Display::None || v.pointer_events == style::PointerEvents::None ||
            e->GetTagName() == "#text") {
            return nullptr;
        }
        // The flag drops at the first raised element on the way down and stays down for its whole
        // subtree, so unraised descendants of a raised element count in the first walk too.
        raised_only = raised_only && !e->IsRaised();
        const Matrix4f local = GetLocalTransform(*e, e->GetAbsoluteOffset(BoxArea::Border), dp);
        if (!IsIdentity(local)) {
            // A transform without an inverse, such as a scale to zero, leaves nothing to hit.
            // Otherwise the mapped point is passed on to the children, so nested transforms are
            // undone one after another.
            const std::optional<Vector2f> inside = InverseTransformPoint(local, point);
            if (!inside) {
                return nullptr;
            }
            point = *inside;
        }
        const auto within = [point](const Element& box, BoxArea area) {
            const Vector2f at = box.GetAbsoluteOffset(area);
            const Vector2f size = box.GetBox().Size(area);
            // Left and top edges belong to the box, right and bottom edges do not. A box at 10
            // with width 20 is hit from 10 up to just below 30, so two touching boxes never both
            // claim a point.
            return point.x >= at.x && point.y >= at.y && point.x < at.x + size.x && point.y < at.y + size.y;
        };
        // Children clipped away (scrolled out of view) are not hit.
        const bool clips = v.overflow_x != style::Overflow::Visible || v.overflow_y != style::Overflow::Visible;
        if (!clips || within(*e, BoxArea::Padding)) {
            // Scrollbars lie over the content.
            for (int axis = 1; axis >= 0 && !raised_only; axis--) {
                if (Element* bar = e->GetScrollbar(axis); bar && within(*bar, BoxArea::Border)) {
                    for (int i = bar->GetNumChildren(); i-- > 0;) {
                        if (within(*bar->GetChild(i), BoxArea::Border)) {
                            return bar->GetChild(i);
                        }
                    }
                    return bar;
                }
            }
            // Later siblings lie over earlier ones, so the children are tried last to first.
            for (int i = e->GetNumChildren(); i-- > 0;) {
                if (Element* found = self(e->GetChild(i), point, raised_only, self)) {
                    return found;
                }
            }
        }
        // The element's own box is tested only after its children, so a child that sticks out of a
        // parent that does not clip can still be hit.
        return !raised_only && within(*e, BoxArea::Border) ? e : nullptr;
    };
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
        ElementDocument* document = it->get();
        if (!document->IsVisible()) {
            continue;
        }
        for (const bool raised_only : {true, false}) {
            // Without raised elements the first walk could find nothing, so it is skipped.
            if (raised_only && raised_.empty()) {
                continue;
            }
            if (Element* found = hit(document, screen_point, raised_only, hit)) {
                return found;
            }
        }
        // A modal document ends the search even where it was not hit itself, so documents behind
        // it get no pointer input.
        if (document->IsModal()) {
            break;
        }
    }
    return nullptr;
}

std::string Context::GetActiveCursor() const {
    return hover_ ? hover_->GetComputedValues().cursor : std::string();
}

Dictionary Context::MouseParameters(int button) const {
    Dictionary parameters{{"mouse_x", static_cast<float>(mouse_position_.x)},
                          {"mouse_y", static_cast<float>(mouse_position_.y)}};
    // A negative button means that the event has none, and the parameter is then left out. Move
    // and hover events pass -1.
    if (button >= 0) {
        parameters["button"] = button;
    }
    return parameters;
}

void Context::UpdateHover() {
    // The hit test reads boxes and offsets, so pending layout changes are applied first.
    for (auto& document : documents_) {
        if (document->IsVisible()) {
            document->UpdateLayout();
        }
    }
    Element* target =
        mouse_inside_
            ? GetElementAtPoint({static_cast<float>(mouse_position_.x), static_cast<float>(mouse_position_.y)})
            : nullptr;
    if (target == hover_) {
        return;
    }
    std::vector<Element*> chain;
    for (Element* e = target; e; e = e->GetParentNode()) {
        chain.push_back(e);
    }
    // Elements in both the old and the new chain keep their hover class without a gap. Moving
    // between two buttons of one panel changes the buttons and leaves the panel hovered.
    for (Element* e : hover_chain_) {
        if (std::find(chain.begin(), chain.end(), e) == chain.end()) {
            e->SetPseudoClass("hover", false);
        }
    }
    for (Element* e : chain) {
        e->SetPseudoClass("hover", true);
    }
    Element* old = hover_;
    // All hover state is settled before the first event, because handlers may query the context or
    // remove elements.
    hover_ = target;
    hover_chain_ = chain;
    if (old) {
        old->DispatchEvent(EventId::Mouseout, MouseParameters(-1));
    }
    // The mouseout handler may have detached the target, which sets hover_ to null, or caused
    // another hover update. Only an unchanged hover_ gets the mouseover.
    if (hover_ && hover_ == target) {
        hover_->DispatchEvent(EventId::Mouseover, MouseParameters(-1));
    }
}

bool Context::ProcessMouseMove(int x, int y, int) {
    mouse_position_ = {x, y};
    // The right and bottom limits are exclusive: with a width of 800, x = 799 is inside and 800 is
    // not. The position is stored either way, since drags go on outside.
    mouse_inside_ = x >= 0 && y >= 0 && x < dimensions_.x && y < dimensions_.y;
    UpdateHover();
    // This is read before the event is sent, so a handler that removes the element does not change
    // the answer.
    const bool received = hover_ != nullptr;
    if (hover_) {
        hover_->DispatchEvent(EventId::Mousemove, MouseParameters(-1));
    }
    // A drag follows the pointer off its element and out of the window.
    UpdateDrag();
    UpdateSliderDrag();
    return received;
}

bool Context::ProcessMouseLeave() {
    // With the pointer marked as outside, UpdateHover finds no target, clears the hover classes
    // and sends the mouseout.
    mouse_inside_ = false;
    UpdateHover();
    return false;
}

bool Context::ProcessMouseButtonDown(int button_index, int) {
    if (button_index < 0 || button_index >= kMouseButtonCount) {
        return false;
    }
    UpdateHover();
    if (!hover_) {
        return false;
    }
    Element* target = hover_;
    const std::shared_ptr<bool> alive = target->alive_;
    if (button_index == 0) {
        active_ = target;
        // The chain is copied because the pointer may leave while the button is held. The release
        // then clears the active class from these elements and not from those hovered by then.
        active_chain_ = hover_chain_;
        for (Element* e : active_chain_) {
            e->SetPseudoClass("active", true);
        }
    }
    target->DispatchEvent(EventId::Mousedown, MouseParameters(button_index));
    // A press on a scrollbar scrolls and leaves the focus where it is.
    const bool on_scrollbar = button_index == 0 && *alive && BeginSliderPress(target);
    if (button_index == 0 && *alive && !on_scrollbar) {
        BeginDragPress(target);
        // The focus goes to the nearest element up the tree that accepts it, so pressing a plain
        // child of a focusable element focuses that element.
        for (Element* e = target; e; e = e->GetParentNode()) {
            if (e->GetComputedValues().focus == style::Focus::Auto && e->Focus(false)) {
                break;
            }
        }
    }
    return true;
}

bool Context::ProcessMouseButtonUp(int button_index, int) {
    if (button_index < 0 || button_index >= kMouseButtonCount) {
        return false;
    }
    UpdateHover();
    Element* pressed = nullptr;
    // This is read before EndDragPress below, because a press that became a drag must not end in a
    // click.
    const bool dragged = button_index == 0 && GetDragElement();
    if (button_index == 0) {
        pressed = active_;
        for (Element* e : active_chain_) {
            e->SetPseudoClass("active", false);
        }
        active_chain_.clear();
        active_ = nullptr;
    }
    Element* target = hover_;
    if (target) {
        const std::shared_ptr<bool> alive = target->alive_;
        target->DispatchEvent(EventId::Mouseup, MouseParameters(button_index));
        // A click needs the press and the release on the same element. For other buttons pressed
        // stays null, so they never click. If the pressed element was detached meanwhile, active_
        // was cleared and no click follows either.
        if (pressed == target && *alive && !dragged) {
            target->DispatchEvent(EventId::Click, MouseParameters(0));
        }
    }
    if (button_index == 0) {
        EndDragPress();
        slider_drag_.reset();
    }
    return target != nullptr;
}

bool Context::ProcessMouseWheel(Vector2f delta, int) {
    if (!hover_) {
        return false;
    }
    Element* target = hover_;
    const std::shared_ptr<bool> alive = target->alive_;
    // Scrolling is the default action: it happens only if the event was let through and the target
    // survived its handlers.
    if (target->DispatchEvent(EventId::Mousescroll, {{"wheel_delta_x", delta.x}, {"wheel_delta_y", delta.y}}) &&
        *alive) {
        ScrollByWheel(target, delta);
        // Scrolling moves content under a pointer that stands still, so the hover is worked out
        // again.
        UpdateHover();
    }
    return true;
}

namespace {

Dictionary KeyParameters(KeyIdentifier key, int modifiers) {
    return {{"key_identifier", static_cast<int>(key)},
            {"ctrl_key", (modifiers & KM_CTRL) ? 1 : 0},
            {"shift_key", (modifiers & KM_SHIFT) ? 1 : 0},
            {"alt_key", (modifiers & KM_ALT) ? 1 : 0},
            {"meta_key", (modifiers & KM_META) ? 1 : 0}};
}

} // namespace

bool Context::ProcessKeyDown(KeyIdentifier key, int key_modifier_state) {
    Element* target = focus_;
    if (!target) {
        return false;
    }
    const std::shared_ptr<bool> alive = target->alive_;
    const bool went_through = target->DispatchEvent(EventId::Keydown, KeyParameters(key, key_modifier_state));
    // A handler that stops the event, destroys the target or moves the focus cancels the default
    // action. The key still counts as received.
    if (!went_through || !*alive || focus_ != target) {
        return true;
    }
    if (key == KI_RETURN && target != target->GetOwnerDocument()) {
        target->Click();
    } else if (key == KI_TAB) {
        // Tab stops may come from style rules changed since the last update.
        if (ElementDocument* document = target->GetOwnerDocument()) {
            document->UpdateStyle();
        }
        if (Element* next = FindNextFocusable(target, (key_modifier_state & KM_SHIFT) == 0)) {
            const std::shared_ptr<bool> next_alive = next->alive_;
            // Keyboard focus brings what it lands on into view.
            if (next->Focus(true) && *next_alive && focus_ == next) {
                next->ScrollIntoView({ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Instant});
            }
        }
    }
    return true;
}

bool Context::ProcessKeyUp(KeyIdentifier key, int key_modifier_state) {
    if (!focus_) {
        return false;
    }
    focus_->DispatchEvent(EventId::Keyup, KeyParameters(key, key_modifier_state));
    return true;
}

bool Context::ProcessTextInput(std::string_view text) {
    if (!focus_ || text.empty()) {
        return false;
    }
    focus_->DispatchEvent(EventId::Textinput, {{"text", std::string(text)}});
    return true;
}

namespace {

bool IsTabStop(const Element& e) {
    const ComputedValues v = e.GetComputedValues();
    return e.IsVisible() && v.focus == style::Focus::Auto && v.tab_index == style::TabIndex::Auto;
}

// The first tab stop in the subtree: the element itself when it is one,
// else its children's subtrees in order (last first when backwards).
Element* SearchSubtree(Element* e, bool forward) {
    // An element that refuses the focus closes off its whole subtree, while one that is merely no
    // tab stop is still searched for stops inside.
    if (!e->IsVisible() || e->GetComputedValues().focus == style::Focus::None) {
        return nullptr;
    }
    if (e->GetComputedValues().tab_index == style::TabIndex::Auto) {
        return e;
    }
    const int n = e->GetNumChildren();
    for (int k = 0; k < n; k++) {
        if (Element* hit = SearchSubtree(e->GetChild(forward ? k : n - 1 - k), forward)) {
            return hit;
        }
    }
    return nullptr;
}

int ChildIndex(const Element* parent, const Element* child) {
    for (int i = 0; i < parent->GetNumChildren(); i++) {
        if (parent->GetChild(i) == child) {
            return i;
        }
    }
    // When the child is not in the list, the -1 makes a forward search start at the parent's first
    // child and leaves a backward one with nothing to try.
    return -1;
}

} // namespace

// Going forward, the search tries the element's own descendants, then later siblings at each level
// up. Going backward, it tries earlier siblings and then the parent. Both wrap around within the
// document. If document D holds stops A and B and is a stop itself, Tab goes from A to B, then to
// D, then to A again.
Element* FindNextFocusable(Element* from, bool forward) {
    if (!from) {
        return nullptr;
    }
    ElementDocument* document = from->GetOwnerDocument();
    if (forward) {
        for (int i = 0; i < from->GetNumChildren(); i++) {
            if (Element* hit = SearchSubtree(from->GetChild(i), true)) {
                return hit;
            }
        }
    }
    Element* child = from;
    for (Element* parent = from->GetParentNode(); parent && child != document; parent = parent->GetParentNode()) {
        const int at = ChildIndex(parent, child);
        const int n = parent->GetNumChildren();
        for (int i = forward ? at + 1 : at - 1; forward ? i < n : i >= 0; i += forward ? 1 : -1) {
            if (Element* hit = SearchSubtree(parent->GetChild(i), forward)) {
                return hit;
            }
        }
        // A parent comes before its children in tab order, so it is a candidate only when going
        // backward. The document is left for the wrap below.
        if (!forward && parent != document && IsTabStop(*parent)) {
            return parent;
        }
        child = parent;
    }
    if (!document) {
        return nullptr;
    }
    if (from != document && IsTabStop(*document)) {
        return document;
    }
    const int n = document->GetNumChildren();
    for (int k = 0; k < n; k++) {
        if (Element* hit = SearchSubtree(document->GetChild(forward ? k : n - 1 - k), forward)) {
            return hit;
        }
    }
    return nullptr;
}

} // namespace xlateui::doc
