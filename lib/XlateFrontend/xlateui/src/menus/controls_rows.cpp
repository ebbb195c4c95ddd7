// The mapping view's rows, their groups and the scroll buffer.
#include <utility>

#include "xlateui/binding_button.h"
#include "xlateui/button.h"
#include "xlateui/controls_page.h"
#include "xlateui/icon_button.h"
#include "xlateui/input_bindings.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"
#include "xlateui/ui_context.h"

namespace xlateui {

namespace {

using doc::EventId;

// The constructor and the destructor both walk this list, so the listeners removed are exactly the
// ones that were added.
constexpr EventId kChildEvents[] = {EventId::Focus, EventId::Blur, EventId::Mouseover, EventId::Mouseout};

// Creates through the current context, so one has to be open when this is called. The zero mask
// asks for no events.
Element* make_div(Element* parent) {
    return get_current_context_id().create_element<Element>(parent, 0u, std::string("div"), false);
}

} // namespace

// The negative inset pushes the box past its parent on all four sides: a margin of 16 gives an
// inset of -16 dp. The overhang lies over neighbouring rows, and without PointerEvents::None it
// could take the mouse from them.
ScrollBuffer::ScrollBuffer(ResourceId id, Element* parent, float margin) : Element(id, parent, 0, "div", false) {
    set_position(Position::Absolute);
    set_inset(-margin, Unit::Dp);
    set_pointer_events(PointerEvents::None);
}

// Keeps on_focus for process_event, copies on_bind into the callback of each binding button and
// moves on_reset into the action button's callback. Those callbacks capture the input by value, so
// they do not read it from the row.
GameInputRow::GameInputRow(ResourceId id, Element* parent, const GameInputContext& context,
                           std::function<void()> on_focus, std::function<void(xlateinput::GameInput, int)> on_bind,
                           std::function<void(xlateinput::GameInput, bool)> on_reset)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Hover), "div", false),
      input_(context.input), on_focus_(std::move(on_focus)) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(64, Unit::Dp);
    set_padding_top(4, Unit::Dp);
    set_padding_right(16, Unit::Dp);
    set_padding_bottom(4, Unit::Dp);
    set_padding_left(20, Unit::Dp);
    set_border_radius(theme_radius_small, Unit::Dp);
    set_background_color(ThemeColor::Transparent);
    active_style_.set_background_color(ThemeColor::ElevatedSoft);
    // The style is passed by address, so it is held as a member of the row. process_event switches
    // it on and off by this name.
    add_style(&active_style_, "cont_opt_active");

    const ContextId ui = get_current_context_id();
    auto* name = ui.create_element<Label>(this, context.name, Typography{4});
    name->set_flex_grow(2);
    name->set_flex_shrink(1);
    name->set_flex_basis(300, Unit::Percent);
    name->set_height_auto();

    Element* box = make_div(this);
    box->set_display(Display::Flex);
    box->set_position(Position::Relative);
    box->set_flex_grow(2);
    box->set_flex_shrink(1);
    box->set_flex_basis(400, Unit::Percent);
    box->set_flex_direction(FlexDirection::Row);
    box->set_align_items(AlignItems::Center);
    box->set_justify_content(JustifyContent::SpaceBetween);
    box->set_width(100, Unit::Percent);
    box->set_height(56, Unit::Dp);
    box->set_padding_right(12, Unit::Dp);
    box->set_padding_left(4, Unit::Dp);
    box->set_gap(4, Unit::Dp);
    // The loop index is both the slot number handed to on_bind and the button's position in
    // binding_buttons_. update_bindings relies on the same numbering.
    for (int slot = 0; slot < 2; slot++) {
        auto* button = ui.create_element<BindingButton>(box, std::string());
        button->add_pressed_callback([on_bind, input = input_, slot] { on_bind(input, slot); });
        binding_buttons_.push_back(button);
    }
    binding_buttons_.front()->set_nav_wrap(true);

    // An input that cannot be cleared gets the reset icon and calls on_reset(input, true). A
    // clearable one gets the trash icon and calls on_reset(input, false).
    const bool reset = !context.clearable;
    auto* action = ui.create_element<IconButton>(this, reset ? "icons/Reset.svg" : "icons/Trash.svg",
                                                 reset ? ButtonStyle::Warning : ButtonStyle::Danger, 56);
    action->add_pressed_callback([on_reset = std::move(on_reset), input = input_, reset] { on_reset(input, reset); });
    action_button_ = action;
    // Two default bindings match the two buttons created with empty text. The size has to equal
    // that of binding_buttons_, since update_bindings checks its index against the buttons only.
    shown_bindings_.assign(2, xlateinput::InputBinding{});
    scroll_buffer_ = ui.create_element<ScrollBuffer>(this, 16.0f);

    // Focus and hover changes of the buttons inside the row have to reach it too. Listening in the
    // capture phase shows it those events on their way down to the children.
    if (doc::Element* base = get_base()) {
        for (const EventId event : kChildEvents) {
            base->AddEventListener(event, &child_events_, true);
        }
    }
}

// child_events_ is a member of the row, so it must be off the base element before it is destroyed.
// The capture flag has to match the one used when adding.
GameInputRow::~GameInputRow() {
    if (doc::Element* base = get_base()) {
        for (const EventId event : kChildEvents) {
            base->RemoveEventListener(event, &child_events_, true);
        }
    }
}

// Turns a child's focus or mouse event into a call of the row's process_event. An event aimed at
// the row itself arrives in the target phase, not the capture phase, and is dropped here; the row
// subscribes to its own through its event mask.
void GameInputRow::ChildEvents::ProcessEvent(doc::Event& event) {
    doc::Element* base = row_->get_base();
    // Contexts being destroyed pass no events on: the row may be going too.
    if (event.GetPhase() != doc::EventPhase::Capture || base == nullptr || contexts_shutting_down()) {
        return;
    }
    // The row's own context is open while it handles the event, as for its own events.
    const ContextId previous = try_close_current_context();
    const ContextId own = find_context_for_document(base->GetOwnerDocument());
    // Records whether this call did the opening, so that a context which was open already is not
    // closed below.
    const bool opened = own != ContextId::null() && own.open_if_not_open();
    switch (event.GetId()) {
        case EventId::Focus:
        case EventId::Blur:
            row_->process_event({EventType::Focus, EventFocus{event.GetId() == EventId::Focus}});
            break;
        // Of the four events listened for, only Mouseover and Mouseout get here, and Mouseout
        // gives an inactive hover.
        default:
            row_->process_event({EventType::Hover, EventHover{event.GetId() == EventId::Mouseover}});
            break;
    }
    if (opened) {
        own.close();
    }
    if (previous != ContextId::null()) {
        previous.open();
    }
}

// Hover and focus switch the same style, so the later event decides how the row looks. on_focus_
// runs when either one begins, not when it ends.
void GameInputRow::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Hover: {
            const bool active = std::get<EventHover>(event.payload).active;
            set_style_enabled("cont_opt_active", active);
            if (active && on_focus_) {
                on_focus_();
            }
            break;
        }
        case EventType::Focus: {
            const bool gained = std::get<EventFocus>(event.payload).active;
            set_style_enabled("cont_opt_active", gained);
            if (gained && on_focus_) {
                on_focus_();
            }
            // The buffer is scrolled to instead of the row, so the 16 dp around the row come into
            // view with it.
            scroll_buffer_->scroll_into_view(false);
            break;
        }
        default:
            break;
    }
}

// Bindings are matched to buttons by position. Entries beyond the second are ignored, and with a
// single entry the second button is left as it was.
void GameInputRow::update_bindings(const std::vector<xlateinput::InputBinding>& bindings) {
    for (std::size_t i = 0; i < bindings.size() && i < binding_buttons_.size(); i++) {
        // Done before the comparison, so recording also ends when the binding turns out to be
        // unchanged.
        binding_buttons_[i]->set_recording(false);
        if (bindings[i] != shown_bindings_[i]) {
            binding_buttons_[i]->set_binding(xlateinput::binding_display_name(bindings[i]));
            shown_bindings_[i] = bindings[i];
        }
    }
}

// Makes only the heading, and none at all when the group has no name. Rows are not created here.
GameInputRowsWrapper::GameInputRowsWrapper(ResourceId id, Element* parent, const GameInputCategory& group,
                                           bool is_menu_inputs)
    : Element(id, parent, 0, "div", false), is_menu_inputs_(is_menu_inputs) {
    set_display(Display::Block);
    if (!group.name.empty()) {
        auto* label = get_current_context_id().create_element<Label>(this, group.name, Typography{5});
        label->set_margin_top(24, Unit::Dp);
        label->set_margin_left(20, Unit::Dp);
        label->set_margin_bottom(8, Unit::Dp);
        label->set_color(ThemeColor::PrimaryL);
    }
}

} // namespace xlateui
