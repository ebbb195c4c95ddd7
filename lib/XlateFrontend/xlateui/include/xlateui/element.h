// The base of every widget: one library element, placed under its parent's,
// styled through the Style setters, its library events turned into the
// toolkit's own, named states with their styles, and disabled propagation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "xlateui/doc/element.h"
#include "xlateui/doc/event.h"
#include "xlateui/input_types.h"
#include "xlateui/style.h"

namespace xlateui {

enum class EventType : uint32_t {
    None = 0,
    Click = 1,
    Focus = 2,
    Hover = 3,
    Enable = 4,
    Drag = 5,
    Text = 6,
    Update = 7,
    Navigate = 8,
    MouseButton = 9,
    MenuAction = 10,
};
constexpr uint32_t event_bit(EventType type) {
    return 1u << static_cast<uint32_t>(type);
}

enum class DragPhase : int { Start = 1, Move = 2, End = 3 };
enum class MenuAction : int32_t { None = 0, Accept = 1, Apply = 2, Back = 3, Toggle = 4, TabLeft = 5, TabRight = 6 };

struct EventClick {
    float x;
    float y;
};
struct EventFocus {
    bool active;
};
struct EventHover {
    bool active;
};
struct EventEnable {
    bool active;
};
struct EventDrag {
    float x;
    float y;
    DragPhase phase;
};
struct EventText {
    std::string text;
};
struct EventNavigate {
    NavDirection direction;
};
struct EventMouseButton {
    float x;
    float y;
    uint32_t button;
    bool pressed;
};
struct EventMenuAction {
    MenuAction action;
};
using EventPayload = std::variant<EventClick, EventFocus, EventHover, EventEnable, EventDrag, EventText, EventNavigate,
                                  EventMouseButton, EventMenuAction, std::monostate>;

struct Event {
    EventType type = EventType::None;
    EventPayload payload = std::monostate{};
};

// One row of the menu-action key map.
struct MenuActionKey {
    int key_identifier;
    MenuAction action;
    xlateinput::GameInput input;
    int sdl_key;
};
extern const MenuActionKey menu_action_key_map[6];
MenuAction get_menu_action_for_key(int key_identifier);

using ElementValue = std::variant<uint32_t, float, double, std::monostate>;

// A generic callback entry registered from outside the toolkit; each event
// the element handles is queued once per entry.
struct CallbackEntry {
    uint64_t first = 0;
    uint32_t second = 0;
};

enum class NavContainerType : int { Spatial = 1, Vertical = 2, Horizontal = 3, VerticalGrid = 4, HorizontalGrid = 5 };

// How a control's events differ from the pressable default
// (Element::translate_control_event).
struct ControlRules {
    bool presses_while_disabled = false;
    bool hovers_while_disabled = false;
    // Enable reaches on_enabled_changed without the shared enabled look.
    bool own_enabled_look = false;
};

class Element : public Style, public doc::EventListener {
public:
    Element(ResourceId id, Element* parent, uint32_t events_enabled, std::string tag, bool can_set_text);
    // A shim over a library element it neither created nor owns.
    Element(ResourceId id, doc::Element* existing);
    ~Element() override;

    void set_property(doc::PropertyId id, const doc::Property& property) override;
    void clear_property(doc::PropertyId id) override;
    bool is_element() const override { return true; }
    virtual bool handle_navigation(doc::Event& event);
    virtual void process_event(const Event& event);
    virtual ElementValue get_input_value() { return std::monostate{}; }
    virtual void set_input_value(ElementValue value);
    virtual std::string_view get_type_name() const { return "Element"; }
    virtual void set_text(std::string_view text);

    // The library's listener entry.
    void ProcessEvent(doc::Event& event) override;
    void OnDetach(doc::Element* element) override;

    void register_event_listeners(uint32_t mask);
    uint32_t get_events_enabled() const { return events_enabled_; }
    // Delivery for events that do not come from the library (Update).
    void handle_event(const Event& event);
    void add_callback_entry(CallbackEntry entry) { callbacks_.push_back(entry); }

    // Tree.
    Element* get_parent() const { return parent_; }
    const std::vector<Element*>& get_children() const { return children_; }
    void set_parent(Element* new_parent);
    bool remove_child(ResourceId child, bool destroy);
    void clear_children();
    bool is_shim() const { return shim_; }
    bool can_set_text() const { return can_set_text_; }

    // States and their styles.
    void add_style(Style* style, std::string_view state);
    void add_style(Style* style, std::initializer_list<std::string_view> states);
    void set_style_enabled(std::string_view state, bool enable);
    bool is_style_enabled(std::string_view state) const;
    size_t get_state_style_count() const { return state_styles_.size(); }
    void apply_styles();
    void apply_style(Style* style);

    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_ && !disabled_by_parent_; }

    void set_inner_rml(std::string_view markup);
    void set_input_text(std::string_view markup) { set_inner_rml(markup); }
    void set_src(std::string_view src);
    void set_attribute(const std::string& name, const std::string& value);
    void set_value_attribute(std::string_view value);
    void set_select_value(std::string_view value);
    // Throws std::runtime_error when the library element has no such child.
    Element get_child_by_tag(std::string_view tag);
    Element get_select_part(std::string_view tag) { return get_child_by_tag(tag); }
    bool is_pseudo_class_set(const std::string& name) const;
    bool has_pseudo_class(const std::string& name) const { return is_pseudo_class_set(name); }
    void set_id(std::string id);
    const std::string& get_id() const { return id_; }
    const std::string& get_name() const { return name_; }

    void enable_focus();
    void focus();
    void scroll_into_view(bool smooth);
    float get_absolute_left() const;
    float get_absolute_top() const;
    float get_offset_left() const;
    float get_offset_top() const;
    float get_offset_width() const;
    float get_scroll_top() const;
    float get_client_width() const;
    float get_client_height() const;
    void queue_update();

    // Navigation marks and lists.
    void set_as_navigation_container(NavContainerType type);
    void set_navigation_flag(bool wrap) { nav_wrap_ = wrap; }
    void set_nav_selected(bool selected) { nav_selected_ = selected; }
    void set_nav_wrap(bool selected) { set_nav_selected(selected); }
    bool is_navigation_container() const { return nav_container_; }
    NavContainerType get_navigation_container_type() const { return nav_type_; }
    bool get_navigation_wrap() const { return nav_wrap_; }
    bool is_nav_selected() const { return nav_selected_; }
    std::vector<Element*>& navigation_children() { return nav_children_; }
    // The nearest ancestor that is a navigation container; null when none.
    Element* get_navigation_container() const;
    // 1: focus candidate; 0: visible, enabled, focus auto, tab-index not
    // auto; 2: otherwise.
    int is_focus_candidate() const;
    void collect_navigation_children(Element* container, Element* origin);
    void collect_focusable_descendants(Element* container);

    // The library element; null once it is gone.
    doc::Element* get_base() const { return base_; }

protected:
    // Told when a state of the parent turns on (a focus mark starts there).
    virtual void on_parent_state_enabled(std::string_view state) { (void)state; }

    // The one translation of a control's events: Click to on_pressed (while
    // enabled), Hover to the "hover" look (shown only while enabled), Focus
    // to the "focus" look, Enable to the enabled look (set_enabled_look),
    // each then to its hook; Update to on_update. False for other events.
    bool translate_control_event(const Event& event, ControlRules rules = {});
    virtual void on_pressed() {}
    virtual void on_focus_changed(bool focused) { (void)focused; }
    // Whether the "hover" look is now shown.
    virtual void on_hover_changed(bool shown) { (void)shown; }
    virtual void on_enabled_changed(bool enabled) { (void)enabled; }
    virtual void on_update() {}
    void set_name(std::string name) { name_ = std::move(name); }
    // Adds the listener that tells this element when its library element goes.
    void watch_base();
    void set_shim(bool shim) { shim_ = shim; }
    // Queues the registered entries, then process_event.
    void deliver(const Event& event);

private:
    struct StateStyle {
        Style* style;
        uint32_t unmet;
    };

    void add_child_record(Element* child);
    void propagate_disabled(bool ancestor_disabled);
    void translate(doc::Event& event);
    void translate_key(doc::Event& event);
    void translate_target_only(doc::Event& event);
    void translate_hover(doc::Event& event);

    doc::Element* base_ = nullptr;
    doc::ElementPtr owned_;
    uint32_t events_enabled_ = 0;
    std::vector<StateStyle> state_styles_;
    std::unordered_set<std::string_view> enabled_states_;
    std::unordered_multimap<std::string_view, std::size_t> state_style_index_;
    std::vector<CallbackEntry> callbacks_;
    Element* parent_ = nullptr;
    std::vector<Element*> children_;
    // Elements created under this one while it takes text: not children,
    // destroyed with it.
    std::vector<Element*> hosted_;
    std::string id_;
    std::string name_;
    bool shim_ = false;
    bool enabled_ = true;
    bool disabled_ = false;
    bool disabled_by_parent_ = false;
    bool can_set_text_ = false;
    bool nav_container_ = false;
    bool nav_wrap_ = false;
    NavContainerType nav_type_ = NavContainerType::Spatial;
    bool nav_selected_ = false;
    // The hover last delivered: the pointer over this element or any
    // descendant, so moving between its own parts changes nothing.
    bool hovered_ = false;
    std::vector<Element*> nav_children_;
    std::vector<doc::EventId> listened_;
    // Cleared by the destructor, so a translation can tell it was destroyed
    // by the handler it called.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The enabled flag as the pressable widgets show it: the "disabled" state
// style, the pointer cursor and focusability follow it.
void set_enabled_look(Element& e, bool enabled);

} // namespace xlateui
