/*
 * Builds and runs a dialog with one card per player and buttons to keep, redo or confirm who plays
 * with which device. The element is created once, hidden, in a context of its own, and registers
 * itself in g_modal; the free open and close functions find it there and do nothing without it.
 * While open it polls: each update compares the cards and buttons with the input layer's state and
 * queues the next update. The buttons and Back do not change the player tables directly but post
 * the change, whose effect a later update picks up.
 */
#include "xlateui/assign_players_modal.h"

#include <atomic>
#include <string>

#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/document.h"
#include "xlateui/input_players.h"
#include "xlateui/label.h"
#include "xlateui/player_card.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

constexpr int kCardsPerRow = 4;
// From this many players on the rows scroll inside a bordered box.
constexpr uint64_t kScrollingPlayerCount = 13;
constexpr float kCompactCardSize = 128;

// Written on the UI thread at start-up and shut-down; the main thread reads
// them under the UI-state lock.
std::atomic<AssignPlayersModal*> g_modal{nullptr};
std::atomic<uint32_t> g_context{ContextId::null().value};

Element* make_div(Element* parent) {
    return get_current_context_id().create_element<Element>(parent, 0u, std::string("div"), false);
}

Container* make_button_group(Element* footer, JustifyContent justify) {
    auto* group = get_current_context_id().create_element<Container>(footer, FlexDirection::Row, justify, 0u);
    group->set_align_items(AlignItems::Center);
    group->set_width_auto();
    group->set_height_auto();
    group->set_flex_basis_auto();
    group->set_gap(12, Unit::Dp);
    return group;
}

Button* make_button(Element* parent, std::string_view text, ButtonStyle style, std::function<void()> pressed) {
    auto* button = get_current_context_id().create_element<Button>(parent, text, style, 72);
    button->add_pressed_callback(std::move(pressed));
    // Disabled until update_buttons, on_update or a Back action enables it, so a press before the
    // dialog opens does nothing.
    button->set_enabled(false);
    return button;
}

bool is_focused(const Element* element) {
    return element != nullptr && get_current_context_id().get_focused_element() == element;
}

} // namespace

AssignPlayersModal::AssignPlayersModal(ResourceId id, Document* parent)
    : Element(id, parent, event_bit(EventType::MenuAction), "div", false) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(ThemeColor::Transparent);
    set_display(Display::None);
    set_as_navigation_container(NavContainerType::Spatial);

    Element* overlay = make_div(this);
    overlay->set_background_color(ThemeColor::BGOverlay);
    overlay->fill_parent();

    Element* centre = make_div(this);
    centre->set_display(Display::Flex);
    centre->fill_parent();
    centre->set_align_items(AlignItems::Center);
    centre->set_justify_content(JustifyContent::Center);

    Element* panel = make_div(centre);
    panel->set_display(Display::Flex);
    panel->set_position(Position::Relative);
    panel->set_flex_grow(1);
    panel->set_flex_shrink(1);
    panel->set_flex_basis(100, Unit::Percent);
    panel->set_flex_direction(FlexDirection::Column);
    panel->set_width(100, Unit::Percent);
    panel->set_gap(20, Unit::Dp);
    panel->set_max_width(700, Unit::Dp);
    panel->set_height_auto();
    panel->set_margin_auto();
    panel->set_border_width(theme_border_width, Unit::Dp);
    panel->set_border_radius(theme_radius_large, Unit::Dp);
    panel->set_border_color(ThemeColor::Border);
    panel->set_background_color(ThemeColor::ModalOverlay);

    const ContextId context = get_current_context_id();
    // Holds the focus while devices are assigned, so no visible button does.
    focus_sink_ = context.create_element<Element>(panel, 0u, std::string("button"), false);
    // Zero size and opacity keep it out of sight while it can still take focus, which an element
    // with display None cannot. The absolute position takes it out of the panel's column, so it
    // adds no gap above the title.
    focus_sink_->set_position(Position::Absolute);
    focus_sink_->set_width(0, Unit::Dp);
    focus_sink_->set_height(0, Unit::Dp);
    focus_sink_->set_opacity(0);
    focus_sink_->enable_focus();

    Element* title_bar = make_div(panel);
    title_bar->set_display(Display::Block);
    title_bar->set_width(100, Unit::Percent);
    title_bar->set_height_auto();
    title_bar->set_padding_top(16, Unit::Dp);
    title_bar->set_padding_left(20, Unit::Dp);
    title_bar->set_padding_right(20, Unit::Dp);
    context.create_element<Label>(title_bar, "Assign Players", Typography{2});

    card_row_ = make_div(panel);
    card_row_->set_width(100, Unit::Percent);
    card_row_->set_padding_left(20, Unit::Dp);
    card_row_->set_padding_right(20, Unit::Dp);
    card_row_->set_padding_top(0, Unit::Dp);
    card_row_->set_padding_bottom(0, Unit::Dp);

    Element* footer = make_div(panel);
    footer->set_display(Display::Flex);
    footer->set_position(Position::Relative);
    footer->set_flex_direction(FlexDirection::Row);
    footer->set_as_navigation_container(NavContainerType::Horizontal);
    footer->set_align_items(AlignItems::Center);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_width(100, Unit::Percent);
    footer->set_height_auto();
    footer->set_padding_top(0, Unit::Dp);
    footer->set_padding_bottom(20, Unit::Dp);
    footer->set_padding_left(20, Unit::Dp);
    footer->set_padding_right(20, Unit::Dp);
    Container* left = make_button_group(footer, JustifyContent::FlexStart);
    Container* right = make_button_group(footer, JustifyContent::FlexEnd);
    // Keep and Confirm only post a change and need nothing from the dialog, so they capture
    // nothing and do not close it themselves. Retry also moves the focus and resets state here,
    // hence its capture of this.
    keep_button_ = make_button(left, "Keep players", ButtonStyle::Tertiary,
                               [] { post_player_table_change(xlateinput::cancel_player_assignment); });
    retry_button_ = make_button(right, "Retry", ButtonStyle::Warning, [this] { retry(); });
    confirm_button_ = make_button(right, "Confirm", ButtonStyle::Primary,
                                  [] { post_player_table_change(xlateinput::finish_player_assignment); });

    // Published last, so a thread that finds the pointer finds the cards' row and the buttons
    // already set.
    g_modal.store(this);
}

// Clears the global only if it still names this dialog, so destroying an old one cannot unregister
// a newer one. The exchange needs a local copy because it overwrites the expected value on
// failure.
AssignPlayersModal::~AssignPlayersModal() {
    AssignPlayersModal* self = this;
    g_modal.compare_exchange_strong(self, nullptr);
}

// The caller has to have this dialog's context open, since new cards are created in the current
// one. The update queued at the end starts the polling; is_open_ is set by then, because
// process_event drops events while it is false.
void AssignPlayersModal::open_dialog() {
    is_open_ = true;
    set_display(Display::Block);
    rebuild_cards();
    update_buttons();
    queue_update();
}

// Ends the polling: the update still pending is dropped by process_event and queues no successor.
// Hiding the element is left to close_assign_players_modal.
void AssignPlayersModal::close_dialog() {
    is_open_ = false;
}

// Starts from nothing each time. cards_ holds plain pointers to the children removed here, so it
// has to be emptied along with them. The box styles are set in both cases because the same element
// is reused when the player count crosses the scrolling limit.
void AssignPlayersModal::rebuild_cards() {
    card_row_->clear_children();
    cards_.clear();
    const uint64_t n = xlateinput::get_max_players();
    const bool scrolling = n >= kScrollingPlayerCount;
    card_row_->set_overflow_y(Overflow::Auto);
    card_row_->set_max_height(scrolling ? 528 : 1080, Unit::Dp);
    card_row_->set_padding_top(scrolling ? 20 : 0, Unit::Dp);
    card_row_->set_padding_bottom(scrolling ? 20 : 0, Unit::Dp);
    card_row_->set_border_top_width(scrolling ? theme_border_width : 0, Unit::Dp);
    card_row_->set_border_bottom_width(scrolling ? theme_border_width : 0, Unit::Dp);
    card_row_->set_border_color(scrolling ? ThemeColor::Border : ThemeColor::Transparent);

    const ContextId context = get_current_context_id();
    Element* row = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        if (i % kCardsPerRow == 0) {
            row = make_div(card_row_);
            row->set_display(Display::Flex);
            row->set_flex_direction(FlexDirection::Row);
            row->set_justify_content(JustifyContent::SpaceBetween);
            row->set_align_items(AlignItems::Center);
            row->set_width(100, Unit::Percent);
            row->set_gap(12, Unit::Dp);
            row->set_as_navigation_container(NavContainerType::Horizontal);
        }
        auto* card = context.create_element<PlayerCard>(row, static_cast<int>(i), true);
        if (scrolling) {
            // The negative margin cancels the top padding in the layout, so rows stay 20 dp apart
            // (20 below, -20, then 20 above) and not 40, the same as without scrolling.
            card->set_margin_top(-20, Unit::Dp);
            card->set_padding_top(20, Unit::Dp);
            card->set_padding_bottom(20, Unit::Dp);
        } else if (i + kCardsPerRow < n) {
            card->set_padding_bottom(20, Unit::Dp);
        }
        cards_.push_back(card);
    }
    // Fillers keep the last row's cards in the columns above them.
    if (n > kCardsPerRow && n % kCardsPerRow != 0) {
        // With 6 players the last row holds 2 cards, so i runs over 2 and 3 and adds two fillers;
        // without them SpaceBetween would push the second card to the far right. A single row has
        // nothing above it to line up with and gets none.
        for (uint64_t i = n % kCardsPerRow; i < kCardsPerRow; i++) {
            make_div(row)->set_width(kCompactCardSize, Unit::Dp);
        }
    }
}

// Picks one of two layouts and records which: Retry and Confirm during an assignment, Keep and
// Reassign otherwise. Retry and Reassign are the same button with the same callback. Confirm's
// enabled state is not touched here, as on_update sets it on each pass during an assignment.
void AssignPlayersModal::update_buttons() {
    showing_assignment_ = xlateinput::is_assigning_players();
    if (showing_assignment_) {
        keep_button_->set_display(Display::None);
        keep_button_->set_enabled(false);
        retry_button_->set_enabled(false);
        retry_button_->set_text("Retry");
        confirm_button_->set_display(Display::Flex);
        return;
    }
    keep_button_->set_display(Display::Flex);
    retry_button_->set_enabled(true);
    retry_button_->set_text("Reassign");
    keep_button_->set_enabled(xlateinput::has_minimum_players());
    // Focus goes to a button only after it is enabled; with too few players Keep stays disabled
    // and Reassign takes the focus.
    if (keep_button_->is_enabled()) {
        keep_button_->focus();
    } else {
        retry_button_->focus();
    }
    confirm_button_->set_display(Display::None);
}

// While wanted, the sink takes the focus back on each call, so navigation cannot settle on a
// button. When no longer wanted it is disabled only once the focus has moved elsewhere, so the
// focused element is never switched off; until then each update tries again.
void AssignPlayersModal::update_focus_sink(bool wanted) {
    if (wanted) {
        if (!focus_sink_->is_enabled()) {
            focus_sink_->set_enabled(true);
            focus_sink_->set_focusable(true);
        }
        focus_sink_->focus();
    } else if (focus_sink_->is_enabled() && !is_focused(focus_sink_)) {
        focus_sink_->set_enabled(false);
        focus_sink_->set_focusable(false);
    }
}

// Moves the focus off the pressed button first, because update_buttons disables that button once
// the assignment runs.
void AssignPlayersModal::retry() {
    focus_sink_->set_enabled(true);
    focus_sink_->set_focusable(true);
    focus_sink_->focus();
    // The buttons follow on the first update after the main thread has
    // started it, even when an assignment was already running.
    showing_assignment_ = false;
    post_player_table_change(xlateinput::start_player_assignment);
}

void AssignPlayersModal::on_update() {
    const uint64_t max_players = xlateinput::get_max_players();
    // Catches a player count that changed while the dialog was open.
    if (cards_.empty() || cards_.size() != max_players) {
        rebuild_cards();
    }
    const bool assigning = xlateinput::is_assigning_players();
    if (assigning && !showing_assignment_) {
        // Has to precede the end of this update: it disables Retry, and the checks below then
        // decide whether both buttons are enabled.
        update_buttons();
    }
    for (PlayerCard* card : cards_) {
        card->update();
    }
    if (assigning) {
        const bool enough = xlateinput::has_minimum_assigned_players();
        update_focus_sink(!enough);
        confirm_button_->set_enabled(enough);
        retry_button_->set_enabled(enough);
    } else {
        update_focus_sink(false);
    }
    queue_update();
}

void AssignPlayersModal::on_menu_action(MenuAction action) {
    // Nothing leaves the dialog before the minimum is assigned.
    if (xlateinput::is_assignment_incomplete() || action != MenuAction::Back) {
        return;
    }
    // A Back with the focus already on Keep acts like pressing it; from elsewhere Back only moves
    // the focus there, so leaving takes two presses.
    if (is_focused(keep_button_)) {
        post_player_table_change(xlateinput::cancel_player_assignment);
        return;
    }
    // While assigning the button is hidden and disabled, and a hidden
    // element takes no focus: Back shows it first, so the next Back on it
    // stops the assignment.
    if (keep_button_->get_display() == Display::None) {
        keep_button_->set_display(Display::Flex);
        keep_button_->set_enabled(true);
    }
    keep_button_->focus();
}

void AssignPlayersModal::process_event(const Event& event) {
    if (!is_open_) {
        return;
    }
    switch (event.type) {
        case EventType::Update:
            on_update();
            break;
        case EventType::MenuAction:
            on_menu_action(std::get<EventMenuAction>(event.payload).action);
            break;
        default:
            break;
    }
}

void init_assign_players_modal() {
    ReopenContextOnExit reopen;
    const ContextId context = create_context();
    // Stored before the dialog is built, so whoever finds a dialog in g_modal also finds its
    // context.
    g_context.store(context.value);
    context.open();
    // The returned pointer is not kept, since the constructor registers the dialog. The context
    // has to be open here because the constructor creates its children in the current one.
    context.create_element<AssignPlayersModal>(context.get_root_element());
    context.close();
}

AssignPlayersModal* get_assign_players_modal() {
    return g_modal.load();
}

ContextId get_assign_players_context() {
    return ContextId{g_context.load()};
}

void open_assign_players_modal() {
    // No record mutex is held while the UI-state lock is awaited.
    ReopenContextOnExit reopen;
    UiStateLock ui(ui_state_mutex());
    AssignPlayersModal* modal = get_assign_players_modal();
    if (modal == nullptr) {
        return;
    }
    const ContextId context = get_assign_players_context();
    // Opening a dialog that is already shown skips this step but still rebuilds its cards and
    // buttons.
    if (!is_context_shown(context)) {
        show_context(context);
    }
    context.open();
    modal->open_dialog();
    context.close();
}

void close_assign_players_modal() {
    ReopenContextOnExit reopen;
    UiStateLock ui(ui_state_mutex());
    AssignPlayersModal* modal = get_assign_players_modal();
    if (modal == nullptr) {
        return;
    }
    const ContextId context = get_assign_players_context();
    context.open();
    if (is_context_shown(context)) {
        modal->set_display(Display::None);
        hide_context(context);
    }
    // Runs even when the context was already hidden, so the polling stops in either case.
    modal->close_dialog();
    context.close();
}

} // namespace xlateui
