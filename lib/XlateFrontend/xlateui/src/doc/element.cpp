// Elements: tree, properties, attributes, pseudo-classes, listeners and
// event dispatch through capture, target and bubble phases.
#include "xlateui/doc/element.h"

#include <algorithm>
#include <cmath>

#include "xlateui/doc/context.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/markup.h"
#include "xlateui/doc/property_parser.h"

namespace xlateui::doc {

// The arrays run top, right, bottom, left, the order Position and Size index by hand. BoxEdge is
// cast straight to an index, so its enumerators must keep that order. Content has no edges of its
// own and gives 0.
float Box::Edge(BoxArea area, BoxEdge edge) const {
    const int i = static_cast<int>(edge);
    switch (area) {
        case BoxArea::Margin:
            return margin[i];
        case BoxArea::Border:
            return border[i];
        case BoxArea::Padding:
            return padding[i];
        case BoxArea::Content:
            return 0;
    }
    return 0;
}

// Offsets are measured from the top-left corner of the border box, which is why Border is {0, 0}
// and Margin is negative. With a left border of 2 and a left padding of 5, Padding starts at x = 2
// and Content at x = 7.
Vector2f Box::Position(BoxArea area) const {
    switch (area) {
        case BoxArea::Margin:
            return {-margin[3], -margin[0]};
        case BoxArea::Border:
            return {0, 0};
        case BoxArea::Padding:
            return {border[3], border[0]};
        case BoxArea::Content:
            return {border[3] + padding[3], border[0] + padding[0]};
    }
    return {};
}

// Grows the content size outward one ring at a time and returns at the ring asked for. Content 100
// wide with 5 of padding and 1 of border per side gives 100, 110 and 112 before margins. A
// negative margin would shrink the last step.
Vector2f Box::Size(BoxArea area) const {
    Vector2f size = content;
    if (area == BoxArea::Content) {
        return size;
    }
    size.x += padding[1] + padding[3];
    size.y += padding[0] + padding[2];
    if (area == BoxArea::Padding) {
        return size;
    }
    size.x += border[1] + border[3];
    size.y += border[0] + border[2];
    if (area == BoxArea::Border) {
        return size;
    }
    size.x += margin[1] + margin[3];
    size.y += margin[0] + margin[2];
    return size;
}

Element::Element(std::string tag) : tag_(std::move(tag)) {}

Element::~Element() {
    *alive_ = false;
    // Children and scrollbars go while this element's own members still exist, and after alive_ is
    // cleared, so an event dispatch in progress sees that it must not touch this element again.
    children_.clear();
    scrollbars_[0].reset();
    scrollbars_[1].reset();
    // The list is moved out first. A listener that calls RemoveEventListener from OnDetach then
    // finds an empty list, so it neither disturbs this loop nor gets a second OnDetach.
    const std::vector<ListenerEntry> listeners = std::move(listeners_);
    for (const ListenerEntry& entry : listeners) {
        entry.listener->OnDetach(this);
    }
}

Element* Element::GetChild(int index) const {
    if (index < 0 || index >= GetNumChildren()) {
        return nullptr;
    }
    return children_[static_cast<size_t>(index)].get();
}

// A linear search of the parent's children. Writing the bound as i + 1 < size() avoids the
// unsigned wrap that size() - 1 would give for an empty list.
Element* Element::GetNextSibling() const {
    if (!parent_) {
        return nullptr;
    }
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i + 1 < siblings.size(); i++) {
        if (siblings[i].get() == this) {
            return siblings[i + 1].get();
        }
    }
    return nullptr;
}

Element* Element::GetPreviousSibling() const {
    if (!parent_) {
        return nullptr;
    }
    const auto& siblings = parent_->children_;
    for (size_t i = 1; i < siblings.size(); i++) {
        if (siblings[i].get() == this) {
            return siblings[i - 1].get();
        }
    }
    return nullptr;
}

Element* Element::AppendChild(ElementPtr child) {
    return InsertBefore(std::move(child), nullptr);
}

// The child is taken by value, so one that is refused is not handed back to the caller; a null
// return is the sign of it. The raw pointer returned on success is owned by this element.
Element* Element::InsertBefore(ElementPtr child, Element* adjacent) {
    // A child that is still in a tree, or that would contain this element,
    // cannot be moved here.
    if (!child || child->parent_ || child->Contains(this)) {
        return nullptr;
    }
    Element* raw = child.get();
    // A null adjacent, or one that is not a child here, matches nothing and leaves position at
    // end(), so the child is appended. AppendChild relies on this.
    auto position = std::find_if(children_.begin(), children_.end(),
                                 [adjacent](const ElementPtr& c) { return c.get() == adjacent; });
    children_.insert(position, std::move(child));
    // The parent link comes first because DirtyStyle climbs through parent_ to flag the new
    // ancestors. The owner document reaches the whole subtree before OnChildAdd runs, so that hook
    // sees a fully linked child.
    raw->parent_ = this;
    raw->SetOwnerDocument(owner_document_);
    raw->DirtyStyle();
    DirtyLayout();
    OnChildAdd(raw);
    return raw;
}

// Hands ownership to the caller, so dropping the result destroys the subtree. Null means the
// element was not a direct child. Only parent_ and the offset parents are cleared; owner_document_
// stays set, which matters to Focus.
ElementPtr Element::RemoveChild(Element* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [child](const ElementPtr& c) { return c.get() == child; });
    if (it == children_.end()) {
        return nullptr;
    }
    // The context is told while the child is still linked to its parent and document, because
    // DetachFromContext finds the context through owner_document_.
    child->DetachFromContext();
    ElementPtr owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    // Offset parents outside the subtree may go before it does.
    const auto forget_offsets = [](Element& e, auto& self) -> void {
        // offset_parent_ is a plain pointer that GetOffsetLeft and GetOffsetTop follow, so one
        // left behind could dangle. The lambda receives itself as an argument because a lambda has
        // no name to recurse by.
        e.offset_parent_ = nullptr;
        for (const ElementPtr& c : e.children_) {
            self(*c, self);
        }
    };
    forget_offsets(*owned, forget_offsets);
    DirtyLayout();
    return owned;
}

// Counts the element itself as contained, which is how InsertBefore refuses to put an element
// inside itself. It climbs from the argument, so the cost is the depth and not the size of the
// subtree; null gives false.
bool Element::Contains(const Element* element) const {
    for (const Element* e = element; e; e = e->parent_) {
        if (e == this) {
            return true;
        }
    }
    return false;
}

// Depth first, parent before children, so with duplicate ids the first in document order wins. The
// empty check matters because an element without an id has an empty id_ and would otherwise match
// an empty search.
Element* Element::GetElementById(std::string_view id) {
    if (id_ == id && !id.empty()) {
        return this;
    }
    for (const ElementPtr& child : children_) {
        if (Element* found = child->GetElementById(id)) {
            return found;
        }
    }
    return nullptr;
}

Context* Element::GetContext() const {
    return owner_document_ ? owner_document_->context_ : nullptr;
}

// The flag is kept even without a context; in that case no one is notified of the change.
void Element::SetRaised(bool raised) {
    raised_ = raised;
    if (Context* context = GetContext()) {
        context->NoteRaised(this, raised);
    }
}

// Scrollbars are held apart from children_, so they need their own pass or they would have no
// context.
void Element::SetOwnerDocument(ElementDocument* document) {
    owner_document_ = document;
    for (const ElementPtr& child : children_) {
        child->SetOwnerDocument(document);
    }
    for (const ElementPtr& bar : scrollbars_) {
        if (bar) {
            bar->SetOwnerDocument(document);
        }
    }
}

void Element::DetachFromContext() {
    if (Context* context = GetContext()) {
        context->OnElementDetach(this);
        context->ForgetRaised(this);
    }
}

// Layout is tracked per document, so one dirty element marks the whole document. The generated_
// test looks one level up: it covers a generated element and its direct children, but nothing
// deeper.
void Element::DirtyLayout() {
    // Scrollbars are placed by their container, never laid out.
    if (generated_ || (parent_ && parent_->generated_)) {
        return;
    }
    if (owner_document_) {
        owner_document_->layout_dirty_ = true;
    }
}

// The climb stops at the first ancestor already flagged, relying on the rule that everything above
// a flagged element is flagged too. InsertBefore keeps that rule for a new child by calling this
// once the parent link is set. Code that clears style_child_dirty_ must not break it.
void Element::DirtyStyle() {
    style_dirty_ = true;
    for (Element* a = parent_; a && !a->style_child_dirty_; a = a->parent_) {
        a->style_child_dirty_ = true;
    }
}

// Sets a local property, which beats the style sheet's value in GetOwnProperty. Setting an equal
// value returns early, so code that writes the same property every frame does not force a new
// layout.
void Element::SetProperty(PropertyId id, const Property& property) {
    if (id == PropertyId::Invalid || id >= PropertyId::NumDefinedIds) {
        return;
    }
    auto it = properties_.find(id);
    if (it != properties_.end() && it->second == property) {
        return;
    }
    properties_[id] = property;
    if (PropertyAffectsLayout(id)) {
        DirtyLayout();
    }
}

// erase returns how many entries went, so removing a property that was never set leaves the layout
// alone.
void Element::RemoveProperty(PropertyId id) {
    if (properties_.erase(id) > 0 && PropertyAffectsLayout(id)) {
        DirtyLayout();
    }
}

const Property* Element::GetLocalProperty(PropertyId id) const {
    auto it = properties_.find(id);
    return it == properties_.end() ? nullptr : &it->second;
}

// Local properties come before sheet ones, and no ancestor is asked.
const Property* Element::GetOwnProperty(PropertyId id) const {
    if (const Property* p = GetLocalProperty(id)) {
        return p;
    }
    auto it = sheet_properties_.find(id);
    return it == sheet_properties_.end() ? nullptr : &it->second;
}

// For a property that is not inherited the loop ends after this element. For an inherited one the
// nearest ancestor with a value wins. Null means nobody set it and the caller must supply the
// default. The result points into the owning element's map, so it must not be kept once that entry
// is removed.
const Property* Element::GetProperty(PropertyId id) const {
    const bool inherited = IsPropertyInherited(id);
    for (const Element* e = this; e; e = e->parent_) {
        if (const Property* p = e->GetOwnProperty(id)) {
            return p;
        }
        if (!inherited) {
            break;
        }
    }
    return nullptr;
}

namespace {

// Documents, divisions, paragraphs and headings are blocks until style
// sheets arrive; everything else is inline.
style::Display DefaultDisplay(const std::string& tag) {
    return (tag == "body" || tag == "div" || tag == "p" || tag == "h1") ? style::Display::Block
                                                                        : style::Display::Inline;
}

// count is the number of enumerators and guards the cast: with a count of 4, values 0 to 3 pass
// and 4 gives the fallback. When an enum grows, the count at its call in GetComputedValues must
// grow too, or the new keyword is ignored.
template <typename E>
E Keyword(const Element& element, PropertyId id, E fallback, int count) {
    const Property* p = element.GetProperty(id);
    if (!p || p->unit != Unit::Keyword) {
        return fallback;
    }
    const std::optional<int> value = p->GetInt();
    return value && *value >= 0 && *value < count ? static_cast<E>(*value) : fallback;
}

Colourb ColourOf(const Element& element, PropertyId id, Colourb fallback) {
    const Property* p = element.GetProperty(id);
    const Colourb* c = p ? p->GetColour() : nullptr;
    return c ? *c : fallback;
}

// A length in context pixels: dp times the ratio, percentages and plain
// numbers of `base` (plain numbers only when numbers_scale).
std::optional<float> Pixels(const Property* p, float dp, float base, bool numbers_scale) {
    const std::optional<float> v = p ? p->GetFloat() : std::nullopt;
    if (!v) {
        return std::nullopt;
    }
    // With dp = 2, 8dp gives 16. With base 20, 150% gives 30, and a plain 1.5 gives 30 if
    // numbers_scale is set and 1.5 if not. Other units give nullopt, so the caller's value_or
    // decides.
    switch (p->unit) {
        case Unit::Px:
            return v;
        case Unit::Dp:
            return *v * dp;
        case Unit::Percent:
            return *v * base / 100;
        case Unit::Number:
            return numbers_scale ? *v * base : *v;
        default:
            return std::nullopt;
    }
}

// font-size: the nearest own value up the tree, percentages of the
// parent's size; 12 px at the root.
float FontSize(const Element* e, float dp) {
    constexpr float kRootSize = 12;
    // Reads only this element's own value. GetProperty could return an ancestor's percentage,
    // which would then be applied again at each level. With a parent at 20 px, a child of 150% is
    // 30, and a grandchild without a value gets 30 through the recursion, not 45.
    const Property* p = e->GetLocalProperty(PropertyId::FontSize);
    if (!p) {
        const auto& sheet = e->GetStyleSheetProperties();
        const auto it = sheet.find(PropertyId::FontSize);
        p = it == sheet.end() ? nullptr : &it->second;
    }
    const Element* parent = e->GetParentNode();
    if (!p) {
        return parent ? FontSize(parent, dp) : kRootSize;
    }
    // Only a percentage looks at the parent's size. The base is also the result when the value
    // cannot be turned into pixels, and negative sizes end at 0.
    const float base = p->unit == Unit::Percent && parent ? FontSize(parent, dp) : kRootSize;
    return std::max(0.0f, Pixels(p, dp, base, false).value_or(base));
}

} // namespace

// Worked out afresh on every call, with walks up the tree for inherited properties, so a caller
// that needs several values should keep the result. Where no property applies, the colours, cursor
// and font family keep the defaults from ComputedValues itself.
ComputedValues Element::GetComputedValues() const {
    ComputedValues v;
    v.display = Keyword(*this, PropertyId::Display, DefaultDisplay(tag_), 14);
    v.position = Keyword(*this, PropertyId::Position, style::Position::Static, 4);
    v.box_sizing = Keyword(*this, PropertyId::BoxSizing, style::BoxSizing::ContentBox, 2);
    v.focus = Keyword(*this, PropertyId::Focus, style::Focus::Auto, 2);
    v.tab_index = Keyword(*this, PropertyId::TabIndex, style::TabIndex::None, 2);
    v.pointer_events = Keyword(*this, PropertyId::PointerEvents, style::PointerEvents::Auto, 2);
    v.overflow_x = Keyword(*this, PropertyId::OverflowX, style::Overflow::Visible, 4);
    v.overflow_y = Keyword(*this, PropertyId::OverflowY, style::Overflow::Visible, 4);
    if (const Property* p = GetProperty(PropertyId::Opacity)) {
        v.opacity = std::clamp(p->GetFloat().value_or(1.0f), 0.0f, 1.0f);
    }
    v.background_color = ColourOf(*this, PropertyId::BackgroundColor, v.background_color);
    const PropertyId borders[4] = {PropertyId::BorderTopColor, PropertyId::BorderRightColor,
                                   PropertyId::BorderBottomColor, PropertyId::BorderLeftColor};
    for (int i = 0; i < 4; i++) {
        v.border_color[i] = ColourOf(*this, borders[i], v.border_color[i]);
    }
    v.color = ColourOf(*this, PropertyId::Color, v.color);
    v.image_color = ColourOf(*this, PropertyId::ImageColor, v.image_color);
    if (const Property* p = GetProperty(PropertyId::Cursor); p && p->GetString()) {
        v.cursor = *p->GetString();
    }
    const Context* context = GetContext();
    // An element outside any context still gets usable values, with one dp equal to one pixel.
    const float dp = context ? context->GetDensityIndependentPixelRatio() : 1.0f;
    if (const Property* p = GetProperty(PropertyId::FontFamily); p && p->GetString()) {
        v.font_family = *p->GetString();
    }
    // Must come before line height and letter spacing, which use it as their base. At a font size
    // of 20, a plain line height of 1.5 becomes 30 and a missing one 24, while a plain letter
    // spacing of 1.5 stays 1.5 pixels.
    v.font_size = FontSize(this, dp);
    v.line_height = Pixels(GetProperty(PropertyId::LineHeight), dp, v.font_size, true).value_or(v.font_size * 1.2f);
    v.letter_spacing = Pixels(GetProperty(PropertyId::LetterSpacing), dp, v.font_size, false).value_or(0);
    if (const Property* p = GetProperty(PropertyId::FontWeight); p && p->unit == Unit::Keyword) {
        v.font_weight = p->GetInt().value_or(style::kFontWeightNormal);
    }
    v.font_style = Keyword(*this, PropertyId::FontStyle, style::FontStyle::Normal, 2);
    v.text_align = Keyword(*this, PropertyId::TextAlign, style::TextAlign::Left, 4);
    v.white_space = Keyword(*this, PropertyId::WhiteSpace, style::WhiteSpace::Normal, 5);
    v.text_transform = Keyword(*this, PropertyId::TextTransform, style::TextTransform::None, 4);
    return v;
}

// Stores one attribute and updates what is derived from it, but leaves OnAttributeChange to the
// callers so that SetAttributes can report a batch at once. Returns false if the stored value is
// already equal, and nothing is touched then.
bool Element::StoreAttribute(const std::string& name, Variant value) {
    auto it = attributes_.find(name);
    if (it != attributes_.end() && it->second == value) {
        return false;
    }
    const bool text = std::holds_alternative<std::string>(value);
    // The event name is what follows the prefix, so "onclick" looks up "click". A name that is no
    // known event, or a missing instancer, still leaves a plain attribute.
    if (text && name.starts_with("on")) {
        const EventId event = GetEventId(std::string_view(name).substr(2));
        EventListenerInstancer* instancer = GetEventListenerInstancer();
        if (event != EventId::Invalid && instancer) {
            if (EventListener* listener = instancer->InstanceEventListener(std::get<std::string>(value), this)) {
                AddEventListener(event, listener);
            }
        }
    }
    if (name == "id") {
        // A value that is not text, such as a bare id attribute, clears the id.
        id_ = text ? std::get<std::string>(value) : std::string();
    }
    // value is moved from here, so whatever needs its text must run earlier. ParseClasses must run
    // later, because it reads the class names back from attributes_.
    attributes_[name] = std::move(value);
    if (name == "class") {
        ParseClasses();
    } else if (name == "src" && text) {
        DirtyLayout(); // a picture's own size comes from its source
    }
    DirtyStyle();
    return true;
}

void Element::SetAttribute(const std::string& name, const std::string& value) {
    if (StoreAttribute(name, value)) {
        OnAttributeChange({name});
    }
}

void Element::SetAttribute(const std::string& name, bool value) {
    if (StoreAttribute(name, value)) {
        OnAttributeChange({name});
    }
}

// All values are stored before the single OnAttributeChange call, so a handler that depends on
// several attributes sees them together. Names whose value did not change are left out, and with
// no change at all there is no call.
void Element::SetAttributes(const std::vector<std::pair<std::string, Variant>>& attributes) {
    std::vector<std::string> changed;
    for (const auto& [name, value] : attributes) {
        if (StoreAttribute(name, value)) {
            changed.push_back(name);
        }
    }
    if (!changed.empty()) {
        OnAttributeChange(changed);
    }
}

void Element::OnAttributeChange(const std::vector<std::string>&) {}

// Rebuilds classes_ from the attribute, dropping repeats and keeping first-seen order: "a  b a"
// gives a, b. A class attribute without text gives no classes.
void Element::ParseClasses() {
    classes_.clear();
    const std::string names = GetAttribute("class", std::string());
    size_t i = 0;
    while (i < names.size()) {
        const size_t start = names.find_first_not_of(" \t\n\r", i);
        if (start == std::string::npos) {
            break;
        }
        // For the last name find_first_of returns npos, and min turns that into the end of the
        // string.
        const size_t end = std::min(names.find_first_of(" \t\n\r", start), names.size());
        const std::string name = names.substr(start, end - start);
        if (std::find(classes_.begin(), classes_.end(), name) == classes_.end()) {
            classes_.push_back(name);
        }
        i = end;
    }
}

// Changes the class attribute instead of classes_ directly, so the two cannot drift apart:
// SetAttribute stores the text and ParseClasses rebuilds the list. Removing a from "a b" writes
// "b"; adding c appends it. A name containing white space is refused because it would be split
// into several classes.
void Element::SetClass(std::string_view name, bool set) {
    if (name.empty() || name.find_first_of(" \t\n\r") != std::string_view::npos || IsClassSet(name) == set) {
        return;
    }
    std::string names;
    for (const std::string& c : classes_) {
        if (set || c != name) {
            names += (names.empty() ? "" : " ") + c;
        }
    }
    if (set) {
        names += (names.empty() ? "" : " ") + std::string(name);
    }
    SetAttribute("class", names);
}

bool Element::IsClassSet(std::string_view name) const {
    return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

// Null means the attribute is absent. The overload with a default cannot tell that apart from an
// attribute whose value is not text, since it gives the default for both.
const Variant* Element::GetAttribute(std::string_view name) const {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

std::string Element::GetAttribute(std::string_view name, const std::string& default_value) const {
    const Variant* v = GetAttribute(name);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : default_value;
}

// Undoes what StoreAttribute derived from id, class and src. The entry is erased first so that
// ParseClasses finds no class attribute and ends with an empty list.
void Element::RemoveAttribute(std::string_view name) {
    auto it = attributes_.find(name);
    if (it == attributes_.end()) {
        return;
    }
    attributes_.erase(it);
    if (name == "id") {
        id_.clear();
    } else if (name == "class") {
        ParseClasses();
    } else if (name == "src") {
        DirtyLayout();
    }
    DirtyStyle();
    OnAttributeChange({std::string(name)});
}

// Style is dirtied only when the set really changes, so repeating the same state costs no restyle.
void Element::SetPseudoClass(std::string_view name, bool set) {
    if (set) {
        if (pseudo_classes_.emplace(name).second) {
            DirtyStyle();
        }
    } else if (auto it = pseudo_classes_.find(name); it != pseudo_classes_.end()) {
        pseudo_classes_.erase(it);
        DirtyStyle();
    }
}

bool Element::IsPseudoClassSet(std::string_view name) const {
    return pseudo_classes_.find(name) != pseudo_classes_.end();
}

bool Element::IsVisible() const {
    return GetComputedValues().display != style::Display::None;
}

// Styles are brought up to date first, since display and focus are read just below and a class or
// attribute set a moment ago may have changed them.
bool Element::Focus(bool focus_visible) {
    if (owner_document_) {
        owner_document_->UpdateStyle();
    }
    Context* context = GetContext();
    if (!context || !IsVisible() || GetComputedValues().focus == style::Focus::None) {
        return false;
    }
    // Only an element inside its document's tree can take the focus.
    const Element* root = this;
    while (root->parent_) {
        root = root->parent_;
    }
    // Having a context does not prove the element is still in the tree, because RemoveChild leaves
    // owner_document_ set. Climbing to the root does.
    if (root != owner_document_) {
        return false;
    }
    return context->SetFocus(this, focus_visible);
}

// Focus moves to the document instead of to nothing. The call has no effect on an element that is
// not focused, or on the document itself.
void Element::Blur() {
    Context* context = GetContext();
    if (context && context->focus_ == this && owner_document_ && owner_document_ != this) {
        context->SetFocus(owner_document_, false);
    }
}

void Element::Click() {
    DispatchEvent(EventId::Click, {});
}

// A registration is the triple of event, listener and phase. A repeat is ignored, so OnAttach and
// OnDetach stay paired, and one listener registered for both phases gets two of each. The pointer
// is not owned here, so the listener must live until it is removed or gets its OnDetach.
void Element::AddEventListener(EventId id, EventListener* listener, bool in_capture_phase) {
    if (!listener) {
        return;
    }
    for (const ListenerEntry& e : listeners_) {
        if (e.id == id && e.listener == listener && e.in_capture_phase == in_capture_phase) {
            return;
        }
    }
    listeners_.push_back({id, listener, in_capture_phase});
    listener->OnAttach(this);
}

void Element::RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const ListenerEntry& e) {
        return e.id == id && e.listener == listener && e.in_capture_phase == in_capture_phase;
    });
    if (it != listeners_.end()) {
        // The entry goes before OnDetach is called, so a listener that destroys itself there
        // leaves no pointer in the list.
        listeners_.erase(it);
        listener->OnDetach(this);
    }
}

// Walks the path of one event. Listeners may remove themselves or destroy
// elements on the path; each call first checks both are still there.
class EventDispatcher {
public:
    // The path is fixed before the first call, so moving elements during the event does not change
    // who hears it. For body > div > button, capture runs body, div; then the button; then
    // bubbling runs div, body. Returns false once a listener has stopped propagation. Each step
    // shares the element's alive flag, which outlives the element.
    static bool Dispatch(Element* target, EventId id, const Dictionary& parameters) {
        struct Step {
            Element* element;
            std::shared_ptr<bool> alive;
        };
        std::vector<Step> path;
        for (Element* e = target; e; e = e->parent_) {
            path.push_back({e, e->alive_});
        }
        Event event(id, target, parameters);
        event.SetPhase(EventPhase::Capture);
        // i-- > 1 compares before it decrements, so three steps visit 2 and 1 and leave index 0,
        // the target, for its own phase. A target without a parent has no capture phase.
        for (size_t i = path.size(); i-- > 1 && event.IsPropagating();) {
            Call(path[i].element, path[i].alive, event, true, false);
        }
        // At the target, capture listeners before the others.
        event.SetPhase(EventPhase::Target);
        for (const bool capture : {true, false}) {
            if (event.IsPropagating()) {
                Call(path[0].element, path[0].alive, event, capture, !capture);
            }
        }
        // Events that do not bubble still went through the capture phase above.
        if (EventBubbles(id)) {
            event.SetPhase(EventPhase::Bubble);
            for (size_t i = 1; i < path.size() && event.IsPropagating(); i++) {
                Call(path[i].element, path[i].alive, event, false, true);
            }
        }
        return event.IsPropagating();
    }

private:
    static void Call(Element* element, const std::shared_ptr<bool>& alive, Event& event, bool capture, bool bubble) {
        // The flag must be read before the element pointer is used, since an earlier listener may
        // have destroyed the element.
        if (!*alive) {
            return;
        }
        // Listeners are copied because a call may add or remove entries and invalidate iterators
        // into listeners_. One added during the event is therefore not called in this pass.
        std::vector<Element::ListenerEntry> snapshot;
        for (const auto& entry : element->listeners_) {
            if (entry.id == event.GetId() &&
                ((capture && entry.in_capture_phase) || (bubble && !entry.in_capture_phase))) {
                snapshot.push_back(entry);
            }
        }
        event.SetCurrentElement(element);
        for (const auto& entry : snapshot) {
            if (!*alive || !event.IsImmediatePropagating()) {
                return;
            }
            // A listener removed by an earlier one may already be destroyed, so its copied pointer
            // is compared with the live list before it is used.
            const bool still_registered =
                std::any_of(element->listeners_.begin(), element->listeners_.end(), [&](const auto& e) {
                    return e.id == entry.id && e.listener == entry.listener &&
                           e.in_capture_phase == entry.in_capture_phase;
                });
            if (still_registered) {
                entry.listener->ProcessEvent(event);
            }
        }
    }
};

bool Element::DispatchEvent(EventId id, const Dictionary& parameters) {
    return EventDispatcher::Dispatch(this, id, parameters);
}

namespace {

void BuildNodes(Element& parent, const std::vector<MarkupNode>& nodes) {
    for (const MarkupNode& node : nodes) {
        if (node.kind == MarkupNode::Kind::Text) {
            parent.AppendChild(std::make_unique<ElementText>(node.text));
            continue;
        }
        ElementPtr element = InstanceElement(node.tag);
        std::vector<std::pair<std::string, Variant>> attributes;
        for (const MarkupAttribute& a : node.attributes) {
            // An attribute without a value is stored as true and not as an empty string, which
            // lets SerialiseElement write it back as a bare name.
            attributes.emplace_back(a.name, a.has_value ? Variant(a.value) : Variant(true));
        }
        // Attributes are set before the element joins the tree, so their handlers run without a
        // parent or document, and the parent's OnChildAdd sees an element whose attributes are
        // complete.
        element->SetAttributes(attributes);
        Element* added = parent.AppendChild(std::move(element));
        if (added) {
            BuildNodes(*added, node.children);
        }
    }
}

// Declared ahead because elements and their children are written by mutual recursion.
void SerialiseElement(const Element& element, std::string& out);

void SerialiseChildren(const Element& element, std::string& out) {
    for (int i = 0; i < element.GetNumChildren(); i++) {
        SerialiseElement(*element.GetChild(i), out);
    }
}

void SerialiseElement(const Element& element, std::string& out) {
    if (const auto* text = dynamic_cast<const ElementText*>(&element)) {
        // Text is stored unescaped, so it is escaped here to keep its characters from being read
        // as markup when the result is parsed again.
        out += EscapeMarkupText(text->GetText());
        return;
    }
    out += '<';
    out += element.GetTagName();
    for (const auto& [name, value] : element.GetAttributes()) {
        out += ' ';
        out += name;
        if (const std::string* s = std::get_if<std::string>(&value)) {
            out += "=\"" + EscapeMarkupText(*s) + "\"";
        }
    }
    // A field's text child is its value, which the attribute already says.
    if (IsVoidTag(element.GetTagName())) {
        out += "/>";
        return;
    }
    out += '>';
    SerialiseChildren(element, out);
    out += "</" + element.GetTagName() + ">";
}

} // namespace

// Children leave through RemoveChild and not a plain clear, so the context hears of each one.
// Taking them from the back spares the vector from shifting the rest.
void Element::SetInnerRML(std::string_view markup) {
    while (!children_.empty()) {
        RemoveChild(children_.back().get());
    }
    BuildNodes(*this, ParseInnerMarkup(markup));
    DirtyLayout();
}

std::string Element::GetInnerRML() const {
    std::string out;
    SerialiseChildren(*this, out);
    return out;
}

// absolute_position_ ignores scrolling, so the scroll of each ancestor is taken off here: a child
// at y = 300 in a parent scrolled by 100 is at 200. The element's own scroll does not count. A
// generated child skips its direct parent's scroll, which keeps a scrollbar in place while the
// content moves, but still follows the ancestors above.
Vector2f Element::GetAbsoluteOffset(BoxArea area) const {
    const Vector2f corner = box_.Position(area);
    Vector2f at{absolute_position_.x + corner.x, absolute_position_.y + corner.y};
    const Element* child = this;
    for (const Element* a = parent_; a; child = a, a = a->parent_) {
        if (!child->generated_) {
            at.x -= a->scroll_.x;
            at.y -= a->scroll_.y;
        }
    }
    return at;
}

// The extent starts at the padding box, so it is never smaller than that, and grows to the far
// edge of the direct children. With this element at x = 10, a left border of 2 and a right padding
// of 5, a child at x = 17, 200 wide with a right margin of 3, gives 17 + 200 + 3 - 12 + 5 = 213.
// Scroll plays no part, so the result does not shift while scrolling.
Vector2f Element::ScrollExtent() const {
    const Vector2f padding = box_.Size(BoxArea::Padding);
    Vector2f extent = padding;
    const float left = absolute_position_.x + box_.border[3];
    const float top = absolute_position_.y + box_.border[0];
    for (const ElementPtr& child : children_) {
        if (child->GetComputedValues().display == style::Display::None) {
            continue;
        }
        const Box& b = child->box_;
        const Vector2f size = b.Size(BoxArea::Border);
        const float right = child->absolute_position_.x + size.x + b.margin[1] - left + box_.padding[1];
        const float bottom = child->absolute_position_.y + size.y + b.margin[2] - top + box_.padding[2];
        extent = {std::max(extent.x, right), std::max(extent.y, bottom)};
    }
    return extent;
}

float Element::GetScrollWidth() const {
    return ScrollExtent().x;
}

float Element::GetScrollHeight() const {
    return ScrollExtent().y;
}

namespace {

// An extent of 500 in a client size of 200 allows offsets from 0 to 300, so 400 becomes 300. The
// inner max keeps the upper bound at 0 or more when the content is smaller than the client area,
// as std::clamp requires. NaN and infinities give 0.
float ClampOffset(float offset, float extent, float client, bool scrolls) {
    if (!scrolls || !std::isfinite(offset)) {
        return 0;
    }
    return std::clamp(offset, 0.0f, std::max(0.0f, extent - client));
}

} // namespace

// Only overflow visible pins the offset to 0. While the layout is dirty the sizes are out of date,
// so a finite offset is stored as given and ClampScroll can trim it once the boxes are current.
void Element::SetScrollLeft(float offset) {
    const bool scrolls = GetComputedValues().overflow_x != style::Overflow::Visible;
    const bool laid_out = owner_document_ && !owner_document_->IsLayoutDirty();
    scroll_.x = laid_out ? ClampOffset(offset, GetScrollWidth(), GetClientWidth(), scrolls)
                         : (std::isfinite(offset) ? offset : 0);
    PlaceScrollbars();
}

void Element::SetScrollTop(float offset) {
    const bool scrolls = GetComputedValues().overflow_y != style::Overflow::Visible;
    const bool laid_out = owner_document_ && !owner_document_->IsLayoutDirty();
    scroll_.y = laid_out ? ClampOffset(offset, GetScrollHeight(), GetClientHeight(), scrolls)
                         : (std::isfinite(offset) ? offset : 0);
    PlaceScrollbars();
}

// Brings stored offsets back into range throughout the subtree. An element at 0, 0 is skipped,
// since zero is valid for any size and computing styles and extent is costly, but its children are
// still visited.
void Element::ClampScroll() {
    if (scroll_.x != 0 || scroll_.y != 0) {
        const ComputedValues v = GetComputedValues();
        const Vector2f extent = ScrollExtent();
        scroll_.x = ClampOffset(scroll_.x, extent.x, GetClientWidth(), v.overflow_x != style::Overflow::Visible);
        scroll_.y = ClampOffset(scroll_.y, extent.y, GetClientHeight(), v.overflow_y != style::Overflow::Visible);
    }
    for (const ElementPtr& child : children_) {
        child->ClampScroll();
    }
}

// Subtracting the offset parent's border makes the result count from its padding edge: an offset
// of 12 with a border of 2 gives 10. Without an offset parent, as after RemoveChild, the stored
// offset is returned unchanged.
float Element::GetOffsetLeft() const {
    return offset_parent_ ? relative_offset_.x - offset_parent_->box_.border[3] : relative_offset_.x;
}

float Element::GetOffsetTop() const {
    return offset_parent_ ? relative_offset_.y - offset_parent_->box_.border[0] : relative_offset_.y;
}

// New text can change line breaks and size, so the layout is dirtied without comparing with the
// old text; callers that set text often may want to check first.
void ElementText::SetText(std::string text) {
    text_ = std::move(text);
    DirtyLayout();
}

} // namespace xlateui::doc
