/*
 * Runs full-screen modals with a prompt bar, and a tabbed variant whose pages are built on demand.
 * Modal lays out the window, keeps a callback and label per menu action, and queues a new update
 * at each Update event so that the prompts follow the input device. TabbedModal keeps its tab list
 * in step with a TabSet row: the row reports a change, the leaving tab may refuse it, and the body
 * is rebuilt at the next Update event. Elements are created through the current context, so one
 * has to be open while modals are built or prompts refreshed.
 */
#include "xlateui/modal.h"

#include "xlateui/borders.h"
#include "xlateui/config_page.h"
#include "xlateui/document.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/label.h"
#include "xlateui/tab_set.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

// The order the prompt bar lists the actions in.
constexpr MenuAction kPromptOrder[] = {MenuAction::Accept,  MenuAction::Back,     MenuAction::Toggle,
                                       MenuAction::TabLeft, MenuAction::TabRight, MenuAction::Apply};
// SDL scancodes of F15, F16 and F17.
constexpr int32_t kFirstMenuKeyScancode = 106;
constexpr int32_t kLastMenuKeyScancode = 108;
// A label without a typography preset: it takes the span's.
constexpr LabelStyle kPromptLabelStyle = static_cast<LabelStyle>(5);

Element* make_div(ContextId context, Element* parent) {
    return context.create_element<Element>(parent, 0u, std::string("div"), false);
}

} // namespace

// The first matching row wins. COUNT stands for no input, and update_prompts leaves such an action
// out.
xlateinput::GameInput get_game_input_for_menu_action(MenuAction action) {
    for (const MenuActionKey& row : menu_action_key_map) {
        if (row.action == action) {
            return row.input;
        }
    }
    return xlateinput::GameInput::COUNT;
}

bool is_menu_key_scancode(int32_t scancode) {
    return scancode >= kFirstMenuKeyScancode && scancode <= kLastMenuKeyScancode;
}

ModalOverlay::ModalOverlay(ResourceId id, Element* parent, Modal* modal)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "div", false),
      modal_(modal) {
    set_display(Display::Block);
    fill_parent();
    set_background_color(ThemeColor::BGOverlay);
}

Modal::Modal(ResourceId id, Document* parent, ContextId context, ModalType type)
    : Element(id, parent, event_bit(EventType::MenuAction), "div", false), type_(type), context_(context) {
    set_display(Display::None);
    fill_parent();

    overlay_ = context.create_element<ModalOverlay>(this, this);
    Element* centre = make_div(context, overlay_);
    centre->set_display(Display::Flex);
    centre->fill_parent();
    // This padding keeps the window clear of the prompt bar, which is 64 dp high at the bottom of
    // the same overlay.
    centre->set_padding(64, Unit::Dp);
    centre->set_align_items(AlignItems::Center);
    centre->set_justify_content(JustifyContent::Center);

    window_ = make_div(context, centre);
    window_->set_display(Display::Flex);
    window_->set_position(Position::Relative);
    window_->set_flex_grow(1);
    window_->set_flex_shrink(1);
    window_->set_flex_basis(100, Unit::Percent);
    window_->set_flex_direction(FlexDirection::Column);
    window_->set_width(100, Unit::Percent);
    window_->set_max_width(1920, Unit::Dp);
    window_->set_height(100, Unit::Percent);
    window_->set_margin_auto();
    window_->set_border_width(theme_border_width, Unit::Dp);
    window_->set_border_radius(theme_radius_large, Unit::Dp);
    window_->set_border_color(ThemeColor::Border);
    window_->set_background_color(ThemeColor::ModalOverlay);
    window_->set_as_navigation_container(NavContainerType::Vertical);
    window_->set_navigation_flag(true);

    header_ = context.create_element<ConfigHeaderFooter>(window_, true);
    header_->set_padding_top(0, Unit::Dp);
    header_->set_padding_bottom(0, Unit::Dp);
    header_->set_padding_left(8, Unit::Dp);
    header_->set_padding_right(8, Unit::Dp);
    header_->set_border_top_left_radius(theme_radius_large, Unit::Dp);
    header_->set_border_top_right_radius(theme_radius_large, Unit::Dp);

    body_ = make_div(context, window_);
    body_->set_display(Display::Flex);
    body_->set_position(Position::Relative);
    body_->set_flex_grow(1);
    body_->set_flex_shrink(1);
    body_->set_flex_basis_auto();
    // The rest of the window below the title bar, however tall the page:
    // its lists scroll inside it.
    body_->set_min_height(0, Unit::Dp);
    body_->set_flex_direction(FlexDirection::Row);
    body_->set_width(100, Unit::Percent);

    // Needs overlay_ to exist already, because registering an action also builds the prompt bar
    // inside it.
    set_menu_action_callback(
        MenuAction::Toggle, [this] { close(); }, "Close");
    // Starts the per-frame chain that keeps the prompts current.
    queue_update();
}

void Modal::open() {
    if (!is_context_shown(context_)) {
        show_context(context_);
    }
    is_open_ = true;
    set_display(Display::Block);
}

// Always returns true; a refusal is made in TabbedModal::close before it calls this. The on_close_
// callback runs last, when is_open_ is already false, and runs even if the context was not shown.
bool Modal::close() {
    if (is_context_shown(context_)) {
        set_display(Display::None);
        hide_context(context_);
    }
    is_open_ = false;
    if (on_close_) {
        on_close_();
    }
    return true;
}

// Replaces an earlier entry for the same action. An empty label keeps the callback working but
// shows no prompt.
void Modal::set_menu_action_callback(MenuAction action, std::function<void()> callback, std::string label) {
    actions_[action] = ActionEntry{std::move(callback), std::move(label)};
    update_prompts();
}

// Outside single-player mode the prompts follow player 0 alone. A device other than a controller
// or keyboard becomes NoDevice with profile -1, which leaves the bar empty.
Modal::PromptDevice Modal::choose_prompt_device() {
    using xlateinput::InputDevice;
    if (xlateinput::is_single_player_mode()) {
        if (is_controller_active()) {
            return {InputDevice::Controller, xlateinput::get_sp_controller_profile_index()};
        }
        return {InputDevice::Keyboard, xlateinput::get_sp_keyboard_profile_index()};
    }
    const InputDevice kind = xlateinput::get_player_device_kind(0, false);
    if (kind != InputDevice::Controller && kind != InputDevice::Keyboard) {
        return {InputDevice::NoDevice, -1};
    }
    return {kind, xlateinput::get_player_profile_index(0, kind)};
}

void Modal::update_prompts() {
    const ContextId context = get_current_context_id();
    // The bar is created once and only its children are replaced, so later calls keep its layout.
    if (prompt_bar_) {
        prompt_bar_->clear_children();
    } else {
        prompt_bar_ = make_div(context, overlay_);
        prompt_bar_->set_position(Position::Absolute);
        prompt_bar_->set_bottom(0, Unit::Dp);
        prompt_bar_->set_margin_left_auto();
        prompt_bar_->set_margin_right_auto();
        prompt_bar_->set_padding_left(64, Unit::Dp);
        prompt_bar_->set_padding_right(64, Unit::Dp);
        prompt_bar_->set_width(100, Unit::Percent);
        prompt_bar_->set_max_width(2048, Unit::Dp);
        prompt_bar_->set_height(64, Unit::Dp);
        prompt_bar_->set_display(Display::Flex);
        prompt_bar_->set_justify_content(JustifyContent::FlexStart);
        prompt_bar_->set_align_items(AlignItems::Center);
        prompt_bar_->set_gap(32, Unit::Dp);
    }
    // Stored before the early return, so that the comparison in process_event settles on NoDevice
    // too instead of rebuilding the bar at every update.
    prompt_device_ = choose_prompt_device();
    if (prompt_device_.kind == xlateinput::InputDevice::NoDevice) {
        return;
    }
    for (const MenuAction action : kPromptOrder) {
        const auto entry = actions_.find(action);
        if (entry == actions_.end() || entry->second.label.empty()) {
            continue;
        }
        const xlateinput::GameInput input = get_game_input_for_menu_action(action);
        if (input == xlateinput::GameInput::COUNT) {
            continue;
        }
        std::vector<xlateinput::InputBinding> kept;
        // Empty slots and keyboard bindings to the menu keys are left out: a keyboard binding with
        // id 107 is dropped, while a controller binding with id 107 stays. If nothing is left, the
        // action gets no prompt at all.
        for (std::size_t slot = 0; slot < xlateinput::kBindingSlots; slot++) {
            const xlateinput::InputBinding binding = xlateinput::copy_binding(prompt_device_.profile, input, slot);
            if (binding.input_type == xlateinput::InputType::Empty ||
                (binding.input_type == xlateinput::InputType::Keyboard && is_menu_key_scancode(binding.input_id))) {
                continue;
            }
            kept.push_back(binding);
        }
        if (kept.empty()) {
            continue;
        }
        Element* span = context.create_element<Element>(prompt_bar_, 0u, std::string("span"), false);
        span->set_display(Display::Flex);
        span->set_flex_direction(FlexDirection::Row);
        span->set_align_items(AlignItems::Center);
        span->set_gap(4, Unit::Dp);
        span->set_color(ThemeColor::TextA80);
        context.create_element<Label>(span, entry->second.label + ":", kPromptLabelStyle);
        for (const xlateinput::InputBinding& binding : kept) {
            auto* glyph =
                context.create_element<Label>(span, xlateinput::binding_display_name(binding), kPromptLabelStyle);
            glyph->set_font_family("promptfont");
            glyph->set_font_style(FontStyle::Normal);
            glyph->set_font_weight(400);
        }
    }
}

void Modal::process_event(const Event& event) {
    switch (event.type) {
        case EventType::MenuAction: {
            const auto entry = actions_.find(std::get<EventMenuAction>(event.payload).action);
            if (entry != actions_.end() && entry->second.callback) {
                entry->second.callback();
            }
            break;
        }
        case EventType::Update:
            // A closed modal skips the device check but still queues the next update. Without that
            // call the chain would end, and the prompts would no longer follow the device after
            // the modal is opened again.
            if (is_open_ && choose_prompt_device() != prompt_device_) {
                update_prompts();
            }
            queue_update();
            break;
        default:
            break;
    }
}

TabbedModal* TabbedModal::create(ModalType type) {
    // The modal reads the UI state while its context is open: the UI-state
    // lock comes first.
    UiStateLock lock(ui_state_mutex());
    const ContextId context = create_context();
    context.open();
    // The element constructors work on the current context, so the creation has to sit between
    // open() and close(). The modal starts hidden and without tabs.
    auto* modal = context.create_element<TabbedModal>(context.get_root_element(), context, type);
    context.close();
    return modal;
}

TabbedModal::TabbedModal(ResourceId id, Document* parent, ContextId context, ModalType type)
    : Modal(id, parent, context, type) {
    set_menu_action_callback(
        MenuAction::Back,
        [this] {
            if (tab_set_) {
                tab_set_->focus_active_tab();
            }
        },
        "Back");
    set_menu_action_callback(
        MenuAction::TabLeft, [this] { step_tab(-1); }, "Previous Tab");
    set_menu_action_callback(
        MenuAction::TabRight, [this] { step_tab(1); }, "Next Tab");
}

void TabbedModal::step_tab(int step) {
    if (tabs_.empty() || !tab_set_) {
        return;
    }
    const int next = tab_set_->next_visible_tab(tab_set_->get_active_index(), step);
    // The row reports the change to on_tab_changed during this call, so the test below sees the
    // outcome. Going from tab 1 to tab 2, selected_tab_ is 2 if tab 1 let go; if it refused,
    // selected_tab_ is still 1 and the focus is not moved.
    tab_set_->set_active_tab(next, true);
    // Accepted, or nothing to switch to: the focus goes to the row.
    if (selected_tab_ == next) {
        tab_set_->focus_active_tab();
    }
}

// Tabs are appended to tabs_ and to the row in the same order, so one index serves both. The entry
// goes into tabs_ first, so it is already there if the row reports a change while adding it. The
// first call also creates the row and needs an open context.
void TabbedModal::add_tab(std::string name, std::string id, std::function<void(ContextId, Element*)> create,
                          std::function<bool(TabCloseContext)> can_close,
                          std::function<void(TabCloseContext)> on_close) {
    // Held by pointer, so a TabContext keeps its address while tabs_ grows.
    auto tab = std::make_unique<TabContext>();
    tab->name = std::move(name);
    tab->id = std::move(id);
    tab->create = std::move(create);
    tab->can_close = std::move(can_close);
    tab->on_close = std::move(on_close);
    tabs_.push_back(std::move(tab));
    initialize_tab(*tabs_.back());
}

void TabbedModal::initialize_tab(TabContext& tab) {
    if (!tab_set_) {
        get_header()->set_padding_left(0, Unit::Dp);
        tab_set_ = get_current_context_id().create_element<TabSet>(get_header()->left);
        tab_set_->set_on_change([this](int index) { on_tab_changed(index); });
    }
    tab_set_->add_tab(tab.name);
}

// Asks the leaving tab, then tells it, and records only the new index. The body is built later by
// process_event, so two changes before one update build just the last page.
void TabbedModal::on_tab_changed(int index) {
    // A closed modal's tab was asked and closed when the modal closed.
    if (is_open() && selected_tab_ >= 0 && selected_tab_ < static_cast<int>(tabs_.size())) {
        TabContext& leaving = *tabs_[selected_tab_];
        if (leaving.can_close && !leaving.can_close(TabCloseContext::TabSwitch)) {
            // The row has already moved, so it is put back; false keeps this from being reported
            // as another change.
            tab_set_->set_active_tab(selected_tab_, false);
            return;
        }
        if (leaving.on_close) {
            leaving.on_close(TabCloseContext::TabSwitch);
        }
    }
    selected_tab_ = index;
}

void TabbedModal::process_event(const Event& event) {
    // The body holds the page of shown_tab_ and should hold that of selected_tab_. Going from 0 to
    // 2 clears the body, runs the create of tab 2 and sets shown_tab_ to 2, so a page is built
    // once per change and not at every update.
    if (event.type == EventType::Update && shown_tab_ != selected_tab_) {
        get_body()->clear_children();
        if (selected_tab_ >= 0 && selected_tab_ < static_cast<int>(tabs_.size())) {
            // A tab without a builder shows an empty body.
            const auto& create = tabs_[selected_tab_]->create;
            if (create) {
                create(get_context(), get_body());
            }
        }
        shown_tab_ = selected_tab_;
        queue_update();
    }
    // Needed for the menu actions and for the queue_update that keeps the updates coming.
    Modal::process_event(event);
}

// Since close() leaves shown_tab_ alone, reopening on the same tab keeps the body as it was built.
void TabbedModal::open() {
    Modal::open();
    if (tab_set_) {
        tab_set_->focus_active_tab();
        // Nothing is being left: the tab row's choice is only taken over.
        selected_tab_ = tab_set_->get_active_index();
    }
}

// The selected tab is asked before anything changes: if it refuses, the modal stays open and false
// is returned. Its on_close runs before the context is hidden, while is_open_ is not yet cleared.
bool TabbedModal::close() {
    if (selected_tab_ >= 0 && selected_tab_ < static_cast<int>(tabs_.size())) {
        TabContext& tab = *tabs_[selected_tab_];
        if (tab.can_close && !tab.can_close(TabCloseContext::ModalClose)) {
            return false;
        }
        if (tab.on_close) {
            tab.on_close(TabCloseContext::ModalClose);
        }
    }
    return Modal::close();
}

// Returns the first match if ids repeat, or -1 if there is none.
int TabbedModal::find_tab(const std::string& id) const {
    for (size_t i = 0; i < tabs_.size(); i++) {
        if (tabs_[i]->id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TabbedModal::set_selected_tab(int index) {
    if (tab_set_) {
        tab_set_->set_active_tab(index, true);
    }
}

void TabbedModal::set_selected_tab(const std::string& id) {
    if (!tab_set_ || tabs_.empty()) {
        return;
    }
    const int index = find_tab(id);
    if (index >= 0) {
        tab_set_->set_active_tab(index, true);
    }
}

// A hidden tab stays in tabs_, so the indexes of the others do not shift. An unknown id is
// ignored.
void TabbedModal::set_tab_visible(const std::string& id, bool visible) {
    if (!tab_set_ || tabs_.empty()) {
        return;
    }
    const int index = find_tab(id);
    if (index >= 0) {
        tab_set_->set_tab_visible(index, visible);
    }
}

} // namespace xlateui
