/*
 * Connects an element object to an element of the document library: it forwards properties,
 * attributes and text, turns library events into the program's own, and keeps style states and the
 * enabled state. ProcessEvent switches to the element's context and translates the event; deliver
 * then queues the registered callbacks and calls process_event. A handler may destroy the element,
 * so code that continues after a delivery holds a copy of the alive_ flag and tests it first.
 * base_ becomes null once the library element is gone, and methods check it before use. Parents
 * record their children and, unless they are shims, destroy them.
 */
#include "xlateui/element.h"

#include <algorithm>
#include <stdexcept>

#include <SDL.h>

#include "xlateui/doc/element_document.h"
#include "xlateui/doc/input.h"
#include "xlateui/doc/markup.h"
#include "xlateui/document.h"
#include "xlateui/ui_callbacks.h"

namespace xlateui {

using doc::EventId;

// The first and last columns name the same key for the document library and for SDL, so they must
// be changed together. The bound must match the number of rows: a zero-filled extra row would
// match key 0, which translate_key uses when an event carries no key.
const MenuActionKey menu_action_key_map[6] = {
    {doc::input::KI_RETURN, MenuAction::Accept, xlateinput::GameInput::ACCEPT_MENU, SDLK_RETURN},
    {doc::input::KI_F, MenuAction::Apply, xlateinput::GameInput::APPLY_MENU, SDLK_f},
    {doc::input::KI_F15, MenuAction::Back, xlateinput::GameInput::BACK_MENU, SDLK_F15},
    {doc::input::KI_ESCAPE, MenuAction::Toggle, xlateinput::GameInput::TOGGLE_MENU, SDLK_ESCAPE},
    {doc::input::KI_F16, MenuAction::TabLeft, xlateinput::GameInput::TAB_LEFT_MENU, SDLK_F16},
    {doc::input::KI_F17, MenuAction::TabRight, xlateinput::GameInput::TAB_RIGHT_MENU, SDLK_F17},
};

MenuAction get_menu_action_for_key(int key_identifier) {
    for (const MenuActionKey& row : menu_action_key_map) {
        if (row.key_identifier == key_identifier) {
            return row.action;
        }
    }
    return MenuAction::None;
}

namespace {

// Library listeners by mask bit.
struct ListenerBit {
    EventType type;
    EventId ids[3];
};
// Invalid fills unused slots. Keydown serves two types, and register_event_listeners adds it once.
// Types without a row, such as Enable and Update, have no library event behind them.
constexpr ListenerBit kListeners[] = {
    {EventType::Click, {EventId::Click, EventId::Invalid, EventId::Invalid}},
    {EventType::Focus, {EventId::Focus, EventId::Blur, EventId::Invalid}},
    {EventType::Hover, {EventId::Mouseover, EventId::Mouseout, EventId::Invalid}},
    {EventType::Drag, {EventId::Drag, EventId::Dragstart, EventId::Dragend}},
    {EventType::Text, {EventId::Change, EventId::Invalid, EventId::Invalid}},
    {EventType::Navigate, {EventId::Keydown, EventId::Invalid, EventId::Invalid}},
    {EventType::MenuAction, {EventId::Keydown, EventId::Invalid, EventId::Invalid}},
    {EventType::MouseButton, {EventId::Mousedown, EventId::Mouseup, EventId::Invalid}},
};

// Markup escaping of the document layer, with line breaks as <br/>.
std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        // Each line is escaped before its break is added, since escaping the joined text would
        // turn the break itself into visible text. "a\nb" becomes "a<br/>b", and a trailing line
        // break leaves a trailing <br/>.
        out += doc::EscapeMarkupText(text.substr(start, end - start));
        out += "<br/>";
        start = end + 1;
    }
    out += doc::EscapeMarkupText(text.substr(start));
    return out;
}

// Closes what the thread has open, opens the element's own context, and
// puts everything back however the translation ends.
class ContextSwitch {
public:
    explicit ContextSwitch(doc::Element* base) {
        // The open context has to be closed before the element's own is opened, and the destructor
        // undoes the two steps in reverse order.
        previous_ = try_close_current_context();
        if (base) {
            own_ = find_context_for_document(base->GetOwnerDocument());
        }
        if (own_ != ContextId::null()) {
            // A context that was already open is not marked as opened here, so the destructor does
            // not close it.
            opened_ = own_.open_if_not_open();
        }
    }
    ~ContextSwitch() {
        if (opened_) {
            own_.close();
        }
        if (previous_ != ContextId::null()) {
            ContextId(previous_).open();
        }
    }
    ContextSwitch(const ContextSwitch&) = delete;
    ContextSwitch& operator=(const ContextSwitch&) = delete;
    ContextId own() const { return own_; }

private:
    ContextId previous_ = ContextId::null();
    ContextId own_ = ContextId::null();
    bool opened_ = false;
};

} // namespace

Element::Element(ResourceId id, Element* parent, uint32_t events_enabled, std::string tag, bool can_set_text)
    : Style(id), can_set_text_(can_set_text) {
    // A context must be open at this point, because the new library element is created by its
    // document.
    doc::ElementDocument* document = get_current_context_id().get_rml_document();
    owned_ = document->CreateElement(tag);
    base_ = owned_.get();
    if (parent) {
        if (parent->base_) {
            // Appending hands ownership to the library tree and leaves owned_ empty. If the parent
            // has no library element, owned_ keeps the new one and it stays outside the tree.
            base_ = parent->base_->AppendChild(std::move(owned_));
        }
        parent->add_child_record(this);
        // A shim does not destroy its children, so the context is told about this one instead.
        if (parent->shim_) {
            get_current_context_id().register_attached_element(this);
        }
        parent_ = parent;
    }
    set_display(Display::Block);
    set_property(doc::PropertyId::BoxSizing, doc::Property::Keyword(doc::style::BoxSizing::BorderBox));
    watch_base();
    // The mask has to be set before the disabled state is applied, because propagate_disabled
    // checks it before sending Enable.
    register_event_listeners(events_enabled);
    // Made under a disabled ancestor: disabled as if it had been there when
    // the ancestor was.
    if (parent_ != nullptr && !parent_->is_enabled()) {
        propagate_disabled(true);
    }
}

// No event has the invalid id, so this listener only ever hears OnDetach.
void Element::watch_base() {
    if (base_ && std::find(listened_.begin(), listened_.end(), EventId::Invalid) == listened_.end()) {
        base_->AddEventListener(EventId::Invalid, this);
        listened_.push_back(EventId::Invalid);
    }
}

// Wraps a library element without owning or listening to it. Nothing clears base_ when that
// element goes, so a shim must not outlive it unless watch_base is called, as Document does.
Element::Element(ResourceId id, doc::Element* existing) : Style(id), base_(existing), shim_(true) {}

Element::~Element() {
    if (!shim_) {
        // The lists are moved out first because a child's destructor erases itself from its
        // parent's lists, which would upset a loop running over them.
        std::vector<Element*> children = std::move(children_);
        std::vector<Element*> hosted = std::move(hosted_);
        children_.clear();
        hosted_.clear();
        if (!children.empty() || !hosted.empty()) {
            ContextId context = get_current_context_id();
            for (Element* child : children) {
                context.destroy_element(child);
            }
            for (Element* child : hosted) {
                context.destroy_element(child);
            }
        }
        if (doc::Element* base = base_) {
            // base_ is cleared and the listeners are removed before the library element goes, so
            // its removal sends nothing to this half-destroyed object.
            base_ = nullptr;
            for (const EventId id : listened_) {
                base->RemoveEventListener(id, this);
            }
            // An empty owned_ means the tree owns the library element. Dropping the pointer that
            // RemoveChild returns destroys it; otherwise owned_ frees it as a member.
            if (!owned_ && base->GetParentNode()) {
                base->GetParentNode()->RemoveChild(base);
            }
        }
    } else {
        // A shim destroys nothing; what it recorded outlives it unparented.
        for (Element* child : children_) {
            child->parent_ = nullptr;
        }
        for (Element* child : hosted_) {
            child->parent_ = nullptr;
        }
    }
    if (parent_) {
        std::erase(parent_->children_, this);
        std::erase(parent_->hosted_, this);
    }
    *alive_ = false;
}

// Hosted children are left out of whatever walks children_ alone: disabling, remove_child,
// clear_children and the navigation walk. The destructor and the style state notices cover both
// lists.
void Element::add_child_record(Element* child) {
    // Children of a text element go with its text; they are kept apart so
    // they still go when it does.
    (can_set_text_ ? hosted_ : children_).push_back(child);
}

void Element::OnDetach(doc::Element* element) {
    if (element == base_) {
        base_ = nullptr;
    }
}

// The value goes to the library element and to this object's own Style record, which apply_styles
// later uses as the base look.
void Element::set_property(doc::PropertyId id, const doc::Property& property) {
    if (base_) {
        base_->SetProperty(id, property);
    }
    Style::set_property(id, property);
}

void Element::clear_property(doc::PropertyId id) {
    if (base_) {
        base_->RemoveProperty(id);
    }
    Style::clear_property(id);
}

bool Element::handle_navigation(doc::Event&) {
    return false;
}

void Element::process_event(const Event&) {}

// Common event handling for controls; the result tells whether the event type was dealt with. A
// click on a disabled control still returns true, although on_pressed is not called.
bool Element::translate_control_event(const Event& event, ControlRules rules) {
    switch (event.type) {
        case EventType::Click:
            if (rules.presses_while_disabled || is_enabled()) {
                on_pressed();
            }
            return true;
        case EventType::Hover: {
            // A disabled control under the pointer counts as not hovered unless the rules allow
            // it, so both the style and the hook receive false.
            const bool shown =
                std::get<EventHover>(event.payload).active && (rules.hovers_while_disabled || is_enabled());
            set_style_enabled("hover", shown);
            on_hover_changed(shown);
            return true;
        }
        case EventType::Focus: {
            const bool focused = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", focused);
            on_focus_changed(focused);
            return true;
        }
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            // The standard look is set before the hook runs, so on_enabled_changed can still
            // adjust it.
            if (!rules.own_enabled_look) {
                set_enabled_look(*this, enabled);
            }
            on_enabled_changed(enabled);
            return true;
        }
        case EventType::Update:
            on_update();
            return true;
        default:
            return false;
    }
}

void Element::set_input_value(ElementValue) {}

// Can be called again: listened_ prevents double registration. Listeners outside a new, smaller
// mask stay attached until the destructor removes them.
void Element::register_event_listeners(uint32_t mask) {
    events_enabled_ = mask;
    if (!base_) {
        return;
    }
    for (const ListenerBit& bit : kListeners) {
        if ((mask & event_bit(bit.type)) == 0) {
            continue;
        }
        for (const EventId id : bit.ids) {
            if (id != EventId::Invalid && std::find(listened_.begin(), listened_.end(), id) == listened_.end()) {
                base_->AddEventListener(id, this);
                listened_.push_back(id);
            }
        }
    }
}

// process_event comes last because it may destroy this element, and nothing here touches members
// after it.
void Element::deliver(const Event& event) {
    for (const CallbackEntry& entry : callbacks_) {
        queue_ui_callback(get_resource_id(), event, entry);
    }
    process_event(event);
}

void Element::handle_event(const Event& event) {
    deliver(event);
}

void Element::ProcessEvent(doc::Event& event) {
    // Target and bubble phases pass, so an element also hears events from elements inside it.
    if (event.GetPhase() == doc::EventPhase::Capture || contexts_shutting_down()) {
        return;
    }
    // Every way out of the translation restores the thread's contexts.
    const ContextSwitch context(base_);
    translate(event);
}

void Element::translate(doc::Event& event) {
    const float x = event.GetParameter<float>("mouse_x", 0);
    const float y = event.GetParameter<float>("mouse_y", 0);
    switch (event.GetId()) {
        case EventId::Mousedown:
        case EventId::Mouseup: {
            // The default of 3 lies outside the accepted range 0 to 2, so an event without a
            // button is dropped.
            const int button = event.GetParameter<int>("button", 3);
            if (button < 0 || button >= 3) {
                return;
            }
            deliver({EventType::MouseButton,
                     EventMouseButton{x, y, static_cast<uint32_t>(button), event.GetId() == EventId::Mousedown}});
            return;
        }
        case EventId::Keydown:
            translate_key(event);
            return;
        case EventId::Click:
            deliver({EventType::Click, EventClick{x, y}});
            return;
        case EventId::Drag:
            deliver({EventType::Drag, EventDrag{x, y, DragPhase::Move}});
            return;
        case EventId::Mouseover:
        case EventId::Mouseout:
            translate_hover(event);
            return;
        default:
            break;
    }
    // Focus, blur, drag start, drag end and change count only for the element they happened to,
    // not for the ones around it.
    if (event.GetPhase() == doc::EventPhase::Target) {
        translate_target_only(event);
    }
}

void Element::translate_key(doc::Event& event) {
    const int key = event.GetParameter<int>("key_identifier", 0);
    // The copy shares the flag that the destructor sets to false, so it can still be read after
    // this element is gone.
    const std::shared_ptr<bool> alive = alive_;
    if (events_enabled_ & event_bit(EventType::Navigate)) {
        // A handled key ends here, with neither a Navigate nor a MenuAction event.
        if (handle_navigation(event)) {
            return;
        }
        // The numbers are cast to NavDirection below, so they depend on the order of that enum; -1
        // means the key is not an arrow.
        int direction = -1;
        switch (key) {
            case doc::input::KI_LEFT:
                direction = 3;
                break;
            case doc::input::KI_UP:
                direction = 0;
                break;
            case doc::input::KI_RIGHT:
                direction = 1;
                break;
            case doc::input::KI_DOWN:
                direction = 2;
                break;
            default:
                break;
        }
        if (direction >= 0) {
            deliver({EventType::Navigate, EventNavigate{static_cast<NavDirection>(direction)}});
            if (!*alive) {
                return;
            }
        }
    }
    if (events_enabled_ & event_bit(EventType::MenuAction)) {
        const MenuAction action = get_menu_action_for_key(key);
        if (action != MenuAction::None) {
            deliver({EventType::MenuAction, EventMenuAction{action}});
        }
    }
}

void Element::translate_target_only(doc::Event& event) {
    const float x = event.GetParameter<float>("mouse_x", 0);
    const float y = event.GetParameter<float>("mouse_y", 0);
    const std::shared_ptr<bool> alive = alive_;
    // The context and its root are looked up before delivery, since this element may no longer
    // exist afterwards.
    ContextId context = base_ ? find_context_for_document(base_->GetOwnerDocument()) : ContextId::null();
    Document* root = context != ContextId::null() ? context.get_root_element() : nullptr;
    switch (event.GetId()) {
        case EventId::Focus:
            deliver({EventType::Focus, EventFocus{true}});
            if (*alive && root && root != this) {
                root->request_focus_record();
            }
            break;
        case EventId::Blur:
            deliver({EventType::Focus, EventFocus{false}});
            break;
        case EventId::Dragstart:
            deliver({EventType::Drag, EventDrag{x, y, DragPhase::Start}});
            break;
        case EventId::Dragend:
            deliver({EventType::Drag, EventDrag{x, y, DragPhase::End}});
            break;
        case EventId::Change:
            // The text comes from the "value" attribute and is sent only if that attribute holds a
            // string.
            if ((events_enabled_ & event_bit(EventType::Text)) && base_) {
                if (const doc::Variant* value = base_->GetAttribute("value")) {
                    if (const std::string* text = std::get_if<std::string>(value)) {
                        deliver({EventType::Text, EventText{*text}});
                    }
                }
            }
            break;
        default:
            break;
    }
}

// A mouseover of this element or one inside it puts the pointer over it; a
// mouseout may have moved the pointer to another element inside it, which
// its "hover" pseudo-class tells. Only a change is a hover change, so moving
// between its own parts sends nothing.
void Element::translate_hover(doc::Event& event) {
    const bool hovered = event.GetId() == EventId::Mouseover || (base_ && base_->IsPseudoClassSet("hover"));
    const std::shared_ptr<bool> alive = alive_;
    // When the pointer goes from a button's label to its icon, the mouseout finds "hover" still
    // set; hovered equals hovered_ and no event is sent.
    if (hovered != hovered_) {
        hovered_ = hovered;
        deliver({EventType::Hover, EventHover{hovered}});
    }
    if (!hovered || !*alive || !base_) {
        return;
    }
    ContextId context = find_context_for_document(base_->GetOwnerDocument());
    if (Document* root = context != ContextId::null() ? context.get_root_element() : nullptr) {
        // The root is told even without a change. When the pointer leaves a hovered candidate
        // inside this element but stays over this one, this one can then become the noted element
        // again.
        root->note_hovered(this);
    }
}

// Does nothing for an element without a parent, for a null target or for the current parent.
void Element::set_parent(Element* new_parent) {
    if (!parent_ || !new_parent || new_parent == parent_) {
        return;
    }
    const ResourceId id = get_resource_id();
    std::erase_if(parent_->children_, [id](Element* e) { return e->get_resource_id() == id; });
    std::erase(parent_->hosted_, this);
    if (base_ && !owned_ && base_->GetParentNode()) {
        // Keeping the returned pointer keeps the library element alive during the move. If the new
        // parent has no library element, it stays here in owned_.
        owned_ = base_->GetParentNode()->RemoveChild(base_);
    }
    if (owned_ && new_parent->base_) {
        base_ = new_parent->base_->AppendChild(std::move(owned_));
    }
    new_parent->add_child_record(this);
    parent_ = new_parent;
}

bool Element::remove_child(ResourceId child, bool destroy) {
    const auto it =
        std::find_if(children_.begin(), children_.end(), [child](Element* e) { return e->get_resource_id() == child; });
    if (it == children_.end()) {
        return false;
    }
    Element* removed = *it;
    // The record goes first, so the list no longer names the child when it is destroyed. With
    // destroy false only the record is removed: the library element stays in the tree and the
    // child keeps its parent_.
    children_.erase(it);
    if (destroy) {
        get_current_context_id().destroy_element(removed);
    }
    return true;
}

void Element::clear_children() {
    // Emptying the list first keeps the loop valid while children erase themselves from it.
    const std::vector<Element*> children = std::move(children_);
    children_.clear();
    ContextId context = get_current_context_id();
    for (Element* child : children) {
        context.destroy_element(child);
    }
}

void Element::add_style(Style* style, std::string_view state) {
    add_style(style, {state});
}

// The style applies only while all the given states are on. unmet counts those still off: for
// "hover" and "focus" with "focus" already on it starts at 1, and turning on "hover" makes it 0.
// Only the pointer is kept, so the style must live as long as this element uses it. Nothing is
// applied until the next apply_styles.
void Element::add_style(Style* style, std::initializer_list<std::string_view> states) {
    const std::size_t index = state_styles_.size();
    uint32_t unmet = 0;
    for (const std::string_view state : states) {
        state_style_index_.emplace(state, index);
        if (!enabled_states_.contains(state)) {
            unmet++;
        }
    }
    state_styles_.push_back({style, unmet});
}

void Element::set_style_enabled(std::string_view state, bool enable) {
    // Repeated calls must stop here, since counting the same change twice would put unmet out of
    // step and could take it below zero.
    if (enabled_states_.contains(state) == enable) {
        return;
    }
    if (enable) {
        enabled_states_.insert(state);
    } else {
        enabled_states_.erase(state);
    }
    const auto [first, last] = state_style_index_.equal_range(state);
    for (auto it = first; it != last; ++it) {
        StateStyle& s = state_styles_[it->second];
        s.unmet = enable ? s.unmet - 1 : s.unmet + 1;
    }
    apply_styles();
    if (enable) {
        // Children hear only about states being turned on, after this element's styles are
        // applied. The loop runs over the live list, so on_parent_state_enabled must not add or
        // remove children of this element.
        for (Element* child : children_) {
            child->on_parent_state_enabled(state);
        }
        for (Element* child : hosted_) {
            child->on_parent_state_enabled(state);
        }
    }
}

bool Element::is_style_enabled(std::string_view state) const {
    return enabled_states_.contains(state);
}

void Element::apply_styles() {
    // The element's own properties go first and act as the base look. Matching state styles follow
    // in the order they were added, so a later one wins where two set the same property.
    apply_style(this);
    for (const StateStyle& s : state_styles_) {
        if (s.unmet == 0) {
            apply_style(s.style);
        }
    }
}

// Sets only what differs from the library element's local value (inline,
// else the sheet's).
void Element::apply_style(Style* style) {
    if (!base_ || !style) {
        return;
    }
    for (const auto& [id, property] : style->get_properties()) {
        const doc::Property* local = base_->GetLocalProperty(id);
        if (!local) {
            const auto& sheet = base_->GetStyleSheetProperties();
            const auto it = sheet.find(id);
            local = it == sheet.end() ? nullptr : &it->second;
        }
        if (!local || !(*local == property)) {
            // This writes to the library element directly and not through Element::set_property,
            // which would store a state's value as part of the base look.
            base_->SetProperty(id, property);
        }
    }
}

// Changes only the element's own switch; what the ancestors last passed down is kept and combined
// with it again.
void Element::set_enabled(bool enabled) {
    enabled_ = enabled;
    propagate_disabled(disabled_by_parent_);
}

void Element::propagate_disabled(bool ancestor_disabled) {
    disabled_by_parent_ = ancestor_disabled;
    // An element is disabled by its own switch or by an ancestor. If both a parent and its child
    // are switched off, enabling the parent leaves the child's result at true, and the walk stops
    // there without an event.
    const bool disabled = ancestor_disabled || !enabled_;
    if (disabled == disabled_) {
        return;
    }
    disabled_ = disabled;
    if (base_) {
        if (disabled) {
            base_->SetAttribute("disabled", true);
        } else {
            base_->RemoveAttribute("disabled");
        }
    }
    const std::shared_ptr<bool> alive = alive_;
    if (events_enabled_ & event_bit(EventType::Enable)) {
        deliver({EventType::Enable, EventEnable{!disabled}});
        if (!*alive) {
            return;
        }
    }
    // The handlers of the children may change children_, so the loop runs over a copy.
    const std::vector<Element*> children = children_;
    for (Element* child : children) {
        child->propagate_disabled(disabled);
    }
}

// Ignored unless the element was created to hold text. The change is queued in the current
// context, which must be open.
void Element::set_text(std::string_view text) {
    if (can_set_text_) {
        get_current_context_id().queue_set_text(*this, escape_text(text));
    }
}

// Unlike set_text, this neither escapes its input nor checks can_set_text_, so the caller supplies
// finished markup.
void Element::set_inner_rml(std::string_view markup) {
    get_current_context_id().queue_set_text(*this, std::string(markup));
}

void Element::set_src(std::string_view src) {
    set_attribute("src", std::string(src));
}

void Element::set_attribute(const std::string& name, const std::string& value) {
    if (base_) {
        base_->SetAttribute(name, value);
    }
}

void Element::set_value_attribute(std::string_view value) {
    set_attribute("value", std::string(value));
}

// The layer's select keeps its value in the "value" attribute.
void Element::set_select_value(std::string_view value) {
    if (base_ && base_->GetTagName() == "select") {
        set_value_attribute(value);
    }
}

// Looks at direct children only and takes the first match. The result is a shim, so its
// destruction leaves the library element in place. Without a library element or a match it throws.
Element Element::get_child_by_tag(std::string_view tag) {
    for (int i = 0; base_ && i < base_->GetNumChildren(); i++) {
        doc::Element* child = base_->GetChild(i);
        if (child->GetTagName() == tag) {
            return Element(ResourceId::null(), child);
        }
    }
    throw std::runtime_error("Select element has no child with the specified tag name");
}

bool Element::is_pseudo_class_set(const std::string& name) const {
    return base_ && base_->IsPseudoClassSet(name);
}

// The id is stored even when there is no library element to receive it.
void Element::set_id(std::string id) {
    id_ = std::move(id);
    if (base_) {
        base_->SetId(id_);
    }
}

void Element::enable_focus() {
    set_tab_index_auto();
    set_focusable(true);
    set_nav_auto(NavDirection::Up);
    set_nav_auto(NavDirection::Down);
    set_nav_auto(NavDirection::Left);
    set_nav_auto(NavDirection::Right);
}

void Element::focus() {
    if (base_) {
        base_->Focus(true);
    }
}

void Element::scroll_into_view(bool smooth) {
    if (base_) {
        base_->ScrollIntoView({doc::ScrollAlignment::Nearest, doc::ScrollAlignment::Nearest,
                               smooth ? doc::ScrollBehavior::Smooth : doc::ScrollBehavior::Instant});
    }
}

// This and the following measurements give 0 without a library element, which a caller cannot tell
// from a real zero.
float Element::get_absolute_left() const {
    return base_ ? base_->GetAbsoluteLeft() : 0;
}
float Element::get_absolute_top() const {
    return base_ ? base_->GetAbsoluteTop() : 0;
}
float Element::get_offset_left() const {
    return base_ ? base_->GetOffsetLeft() : 0;
}
float Element::get_offset_top() const {
    return base_ ? base_->GetOffsetTop() : 0;
}
float Element::get_offset_width() const {
    return base_ ? base_->GetOffsetWidth() : 0;
}
float Element::get_scroll_top() const {
    return base_ ? base_->GetScrollTop() : 0;
}
float Element::get_client_width() const {
    return base_ ? base_->GetClientWidth() : 0;
}
float Element::get_client_height() const {
    return base_ ? base_->GetClientHeight() : 0;
}

// Passes the resource id and not a pointer, so the request itself does not refer to this object's
// memory.
void Element::queue_update() {
    get_current_context_id().queue_element_update(get_resource_id());
}

void Element::set_as_navigation_container(NavContainerType type) {
    nav_container_ = true;
    nav_type_ = type;
    // The search starts at the parent, so an element never finds itself. The entry made here lasts
    // until the next arrow key press rebuilds the lists.
    if (Element* container = get_navigation_container()) {
        container->nav_children_.push_back(this);
    }
}

// Returns the nearest container above this element. Null marks the outermost one, where
// find_target ends its climb.
Element* Element::get_navigation_container() const {
    for (Element* e = parent_; e; e = e->parent_) {
        if (e->nav_container_) {
            return e;
        }
    }
    return nullptr;
}

// Returns 1 for an element that can take the focus, 0 if only its tab index rules it out, and 2 if
// it has no library element, is switched off itself, is not displayed or its focus is not Auto.
// Callers must compare with 1, since 2 is also nonzero.
int Element::is_focus_candidate() const {
    if (!base_ || !enabled_) {
        return 2;
    }
    const doc::ComputedValues v = base_->GetComputedValues();
    if (v.display == doc::style::Display::None || v.focus != doc::style::Focus::Auto) {
        return 2;
    }
    return v.tab_index == doc::style::TabIndex::Auto ? 1 : 0;
}

// The "disabled" state is the reverse of the argument. Setting it again to the same value changes
// no styles, while the cursor and focus settings are written on every call.
void set_enabled_look(Element& e, bool enabled) {
    e.set_style_enabled("disabled", !enabled);
    e.set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    e.set_focusable(enabled);
}

} // namespace xlateui
