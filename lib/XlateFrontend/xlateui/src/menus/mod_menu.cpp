// The mod menu: its layout, the list and its selection, the drag that
// reorders mods, the enable toggle, the refresh requests and the buttons.
// The settings modal of a mod is in mod_config_modal.cpp.
#include "xlateui/mod_menu.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <list>

#include "mod_menu_context.h"
#include "platform/platform.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlateui/button.h"
#include "xlateui/drop_install.h"
#include "xlateui/label.h"
#include "xlateui/launcher.h"
#include "xlateui/mod_details_panel.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

// Set and cleared on the UI thread under the UI-state lock (the draw hook
// holds it), read by the event thread under the same lock.
std::atomic<ModMenu*> g_instance{nullptr};

// The height of a row: a 120 dp thumbnail plus 4 dp padding above and below. A gap this high can
// stand in for the hidden row without shifting the others.
constexpr float kOpenGapHeight = 128;

Element* make_box(Element* parent, FlexDirection direction) {
    Element* box = get_current_context_id().create_element<Element>(parent, 0u, std::string("div"), false);
    box->set_display(Display::Flex);
    box->set_flex_direction(direction);
    return box;
}

} // namespace

// The current context is closed first because the target may be a different one. Having no open
// context is allowed on entry, and then none is open afterwards.
void run_in_context(ContextId target, const std::function<void()>& work) {
    const ContextId previous = try_close_current_context();
    target.open();
    // The caller already had the target open and expects to find it open, so it is not closed
    // here.
    if (previous == target) {
        work();
        return;
    }
    work();
    target.close();
    if (previous != ContextId::null()) {
        previous.open();
    }
}

ModMenu::ModMenu(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::Update), "div", false), context_(get_current_context_id()),
      game_id_(get_mod_menu_game_id()) {
    build_layout();
    // Set once the layout exists, so that a request arriving through the instance finds a menu
    // with its elements in place.
    g_instance = this;
    refresh_mods(false);
}

ModMenu::~ModMenu() {
    ModMenu* self = this;
    // Clears the pointer only if it still names this menu; a newer menu that has registered itself
    // meanwhile stays reachable.
    g_instance.compare_exchange_strong(self, nullptr);
    for (const std::string& name : loaded_thumbnails_) {
        release_image(name);
    }
}

ModMenu* ModMenu::get_instance() {
    return g_instance;
}

void ModMenu::build_layout() {
    const ContextId context = get_current_context_id();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    // Makes the menu the origin for the absolutely positioned drag view, which is why the drag
    // code subtracts the menu's top from screen positions.
    set_position(Position::Relative);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);

    Element* left = make_box(this, FlexDirection::Column);
    left->set_width(50, Unit::Percent);
    left->set_height(100, Unit::Percent);
    list_panel_ = make_box(left, FlexDirection::Column);
    // The list panel and the empty panel get the same flex values. Only one is displayed at a
    // time, and it fills the space above the buttons.
    list_panel_->set_flex(1, 1);
    list_panel_->set_overflow(Overflow::Hidden);
    list_element_ = context.create_element<Element>(list_panel_, 0u, std::string("div"), false);
    list_element_->set_display(Display::Block);
    list_element_->set_flex(1, 1);
    list_element_->set_overflow_y(Overflow::Auto);
    list_element_->set_as_navigation_container(NavContainerType::Vertical);
    empty_panel_ = make_box(left, FlexDirection::Column);
    empty_panel_->set_flex(1, 1);
    empty_panel_->set_align_items(AlignItems::Center);
    empty_panel_->set_justify_content(JustifyContent::Center);
    context.create_element<Label>(empty_panel_, "No mods are installed", LabelStyle::Large);

    Element* buttons = make_box(left, FlexDirection::Row);
    buttons->set_gap(16, Unit::Dp);
    buttons->set_padding(16, Unit::Dp);
    buttons->set_as_navigation_container(NavContainerType::Horizontal);
    install_button_ = context.create_element<Button>(buttons, "Install Mods", ButtonStyle::Primary, 48);
    install_button_->add_pressed_callback([this] { open_install_dialog(); });
    refresh_button_ = context.create_element<Button>(buttons, "Refresh", ButtonStyle::Secondary, 48);
    refresh_button_->add_pressed_callback([this] { refresh_mods(true); });
    open_folder_button_ = context.create_element<Button>(buttons, "Open Mods Folder", ButtonStyle::Secondary, 48);
    open_folder_button_->add_pressed_callback([this] { open_mods_folder(); });

    details_panel_ = context.create_element<ModDetailsPanel>(this);
    details_panel_->set_width(50, Unit::Percent);
    details_panel_->set_mod_toggled_callback([this](bool enabled) { mod_toggled(enabled); });
    details_panel_->set_mod_configure_callback([this] { mod_configure_requested(); });

    drag_view_ = context.create_element<ModEntryView>(this);
    drag_view_->set_position(Position::Absolute);
    // The view moves along with the pointer and must not catch the pointer events itself.
    drag_view_->set_pointer_events(PointerEvents::None);
    drag_view_->set_display(Display::None);
}

// A pending refresh goes first and needs no reselection after it, as rebuilding the list selects
// the first mod. Without one, selecting the current index again reads that mod's state anew for
// the details panel.
void ModMenu::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    if (refresh_pending_) {
        const bool rescan = rescan_pending_;
        refresh_pending_ = false;
        rescan_pending_ = false;
        refresh_mods(rescan);
    } else if (selected_index_ >= 0) {
        mod_selected(selected_index_);
    }
}

// Does no work on the list itself: it leaves flags for the next Update, under the UI-state lock
// and with the menu's context open. Without a menu the request is dropped.
void ModMenu::request_refresh(bool rescan) {
    UiStateLock lock(ui_state_mutex());
    ModMenu* menu = g_instance;
    if (menu == nullptr) {
        return;
    }
    run_in_context(menu->context_, [&] {
        menu->refresh_pending_ = true;
        menu->rescan_pending_ = rescan;
        menu->queue_update();
    });
}

// Sets no flag, so the next Update keeps the rows and the selection and only fills the details
// panel again.
void ModMenu::queue_refresh() {
    UiStateLock lock(ui_state_mutex());
    ModMenu* menu = g_instance;
    if (menu == nullptr) {
        return;
    }
    run_in_context(menu->context_, [&] { menu->queue_update(); });
}

// Rebuilds the whole list and so loses the selection and any scroll position that depends on the
// old rows. The images are released first, since create_mod_list queues them again under the same
// names.
void ModMenu::refresh_mods(bool rescan) {
    for (const std::string& name : loaded_thumbnails_) {
        release_image(name);
    }
    // Once the game has started the folder is not scanned again, even on request; the list is
    // still read anew from the mods already known.
    if (rescan && !xlate::is_game_started()) {
        xlate::scan_mods();
    }
    mod_details_ = xlate::mods::get_mod_details(game_id_);
    create_mod_list();
}

void ModMenu::create_mod_list() {
    // The old selection may lie past the new rows.
    selected_index_ = -1;
    list_element_->clear_children();
    // These vectors hold pointers to the children just removed, so they must be emptied together
    // with them.
    mod_entry_buttons_.clear();
    mod_entry_spacers_.clear();
    const ContextId context = get_current_context_id();
    for (std::size_t i = 0; i < mod_details_.size(); ++i) {
        const xlate::mods::ModDetails& d = mod_details_[i];
        const std::vector<char> thumbnail = xlate::mods::get_mod_thumbnail(d.mod_id);
        const std::string name = mod_thumbnail_name(d.mod_id);
        // The bytes are queued before the row is filled with the same name. Only names that have
        // bytes are remembered, as these are the ones to release later.
        if (!thumbnail.empty()) {
            queue_image_from_bytes(name, thumbnail);
            loaded_thumbnails_.insert(name);
        }
        // Spacer i stands directly in front of row i; gap_in_front_of and the drag code rely on
        // this order.
        mod_entry_spacers_.push_back(context.create_element<ModEntrySpacer>(list_element_));
        auto* row = context.create_element<ModEntryButton>(list_element_, static_cast<int>(i));
        row->set_selected_callback([this](unsigned index) { mod_selected(static_cast<int>(index)); });
        row->set_drag_callback([this](unsigned index, const EventDrag& drag) { mod_dragged(index, drag); });
        row->get_view()->fill(d);
        mod_entry_buttons_.push_back(row);
    }
    // One spacer is the gap behind the last row, the other gives extra room at the end of the list
    // during a drag. Three rows thus have spacers 0 to 4: 3 can be a drop gap, while 4 is never
    // one.
    for (int i = 0; i < 2; ++i) {
        mod_entry_spacers_.push_back(context.create_element<ModEntrySpacer>(list_element_));
    }
    // One slot per row; the values are measured when a drag starts.
    row_positions_.resize(mod_entry_buttons_.size(), 0.0f);
    const bool any = !mod_details_.empty();
    list_panel_->set_display(any ? Display::Flex : Display::None);
    empty_panel_->set_display(any ? Display::None : Display::Flex);
    if (any) {
        mod_selected(0);
    }
}

// Moves the selection mark and fills the details panel. Selecting the current row again is allowed
// and refreshes the panel. An index outside the list leaves nothing selected, which is stored as
// -1.
void ModMenu::mod_selected(int index) {
    // The old index is checked against the present rows before it is used, because the list can
    // have been rebuilt since.
    if (selected_index_ >= 0 && static_cast<std::size_t>(selected_index_) < mod_entry_buttons_.size()) {
        ModEntryButton* old = mod_entry_buttons_[selected_index_];
        old->get_view()->set_style_enabled("checked", false);
        old->set_nav_wrap(false);
    }
    selected_index_ = index;
    if (index < 0 || static_cast<std::size_t>(index) >= mod_details_.size() ||
        static_cast<std::size_t>(index) >= mod_entry_buttons_.size()) {
        selected_index_ = -1;
        return;
    }
    const xlate::mods::ModDetails& d = mod_details_[index];
    const bool auto_enabled = xlate::mods::is_mod_auto_enabled(d.mod_id);
    const bool enabled = xlate::mods::is_mod_enabled(d.mod_id) || auto_enabled;
    const bool locked = auto_enabled || xlate::mods::is_mod_version_blocked(d.mod_id, d.version);
    // A locked mod can never be switched. Any other can be switched freely before the game starts,
    // and afterwards only if it is marked as toggleable at run time.
    const bool toggle_allowed = !locked && (d.runtime_toggleable || !xlate::is_game_started());
    const bool configurable = !xlate::mods::get_mod_config_schema(d.mod_id).options.empty();
    const auto reason = static_cast<uint32_t>(xlate::mods::get_mod_block_reason(d.mod_id));
    details_panel_->set_mod_details(d, mod_thumbnail_name(d.mod_id), enabled, toggle_allowed, locked, configurable,
                                    reason);
    ModEntryButton* row = mod_entry_buttons_[index];
    row->get_view()->set_style_enabled("checked", true);
    row->set_nav_wrap(true);
}

// Maps a final list position to the spacer to open. With rows A, B, C and A dragged, position 2
// gives gap 3, behind C, and the drop yields B, C, A. With C dragged, position 0 gives gap 0.
ModEntrySpacer* ModMenu::gap_in_front_of(uint32_t position, unsigned dragged) const {
    // The dragged row is hidden, so past it a position's gap is one further.
    const std::size_t gap = position <= dragged ? position : position + 1;
    return gap < mod_entry_spacers_.size() ? mod_entry_spacers_[gap] : nullptr;
}

void ModMenu::mod_dragged(unsigned index, const EventDrag& drag) {
    if (index >= mod_entry_buttons_.size()) {
        return;
    }
    switch (drag.phase) {
        case DragPhase::Start:
            drag_started(index, drag);
            break;
        case DragPhase::Move:
            drag_moved(index, drag);
            break;
        case DragPhase::End:
            drag_ended(index);
            break;
    }
}

void ModMenu::drag_started(unsigned index, const EventDrag& drag) {
    const float menu_top = get_absolute_top();
    // The positions are taken before the row is hidden and the gap opens. They stay fixed for the
    // whole drag, so the moving gaps cannot influence which position is nearest.
    for (std::size_t i = 0; i < mod_entry_buttons_.size(); ++i) {
        row_positions_[i] = mod_entry_buttons_[i]->get_offset_top();
    }
    ModEntryButton* row = mod_entry_buttons_[index];
    // Size and place must be read before the row is hidden, since a hidden element has no layout
    // to measure.
    const float width = row->get_client_width();
    const float height = row->get_client_height();
    const float row_left = row->get_absolute_left();
    const float row_top = row->get_absolute_top();
    row->set_display(Display::None);
    row->get_view()->set_style_enabled("focus", false);
    row->get_view()->queue_update();

    drag_view_->set_display(Display::Flex);
    drag_view_->fill(mod_details_[index]);
    drag_view_->set_left(0, Unit::Px);
    drag_view_->set_top(row_top - menu_top, Unit::Px);
    // The measured values are pixels, so they are set back as pixels; the dp unit would scale them
    // a second time.
    drag_view_->set_width(width, Unit::Px);
    drag_view_->set_height(height, Unit::Px);

    drag_start_x_ = drag.x;
    drag_start_y_ = drag.y;
    drag_row_left_ = row_left;
    drag_row_top_ = row_top;
    drop_index_ = index;
    // Opened at once, not by a glide, because the row disappears in the same moment and the rows
    // below would jump up.
    mod_entry_spacers_[index]->set_gap_height(kOpenGapHeight);
    mod_entry_spacers_[index]->set_highlighted(true);
    mod_entry_spacers_.back()->set_gap_height(kOpenGapHeight);
}

void ModMenu::drag_moved(unsigned index, const EventDrag& drag) {
    const float menu_top = get_absolute_top();
    const float scroll = list_element_->get_scroll_top();
    const float dy = drag.y - drag_start_y_;
    drag_view_->set_left(0, Unit::Px);
    // The view follows the pointer only vertically. With the row's top at 150, the menu's top at
    // 50 and the pointer 40 lower than at the start, it is placed at 140.
    drag_view_->set_top(drag_row_top_ + dy - menu_top, Unit::Px);

    // The same place, but counted in the scrolled list: with a scroll of 300 the example above
    // gives 440. Scrolling alone can therefore change the drop position at the next move.
    const float probe = scroll + drag_row_top_ + dy - menu_top;
    uint32_t k = 0;
    // A distance that is not finite fails this comparison, and the first position is used.
    if (!row_positions_.empty() && std::fabs(probe - row_positions_[0]) < std::numeric_limits<float>::max()) {
        // Of two equally close positions the earlier wins.
        while (k + 1 < row_positions_.size() &&
               std::fabs(probe - row_positions_[k + 1]) < std::fabs(probe - row_positions_[k])) {
            ++k;
        }
    }
    // Nothing is restarted while the nearest position stays the same, so a running glide is left
    // alone.
    if (k == drop_index_) {
        return;
    }
    if (ModEntrySpacer* old_gap = gap_in_front_of(drop_index_, index)) {
        old_gap->set_target_gap_height(0);
        old_gap->set_highlighted(false);
    }
    // The old gap had to be looked up with the old position, so this changes only after that gap
    // was told to close.
    drop_index_ = k;
    if (ModEntrySpacer* gap = gap_in_front_of(k, index)) {
        gap->set_target_gap_height(kOpenGapHeight);
        gap->scroll_into_view(true);
        gap->set_highlighted(true);
    }
}

// Puts the row element back in its old place, closes the gap, and lets the mod system reorder. The
// new order is then read back and shown through the existing rows.
void ModMenu::drag_ended(unsigned index) {
    ModEntryButton* row = mod_entry_buttons_[index];
    row->set_display(Display::Block);
    row->get_view()->set_style_enabled("checked", false);
    row->set_nav_wrap(false);
    if (ModEntrySpacer* gap = gap_in_front_of(drop_index_, index)) {
        gap->set_gap_height(0);
        gap->set_highlighted(false);
    }
    drag_view_->set_display(Display::None);

    // The mod is looked up in the old order, so this must come before the list is read again. The
    // drop index is the position the mod has after the move.
    xlate::mods::set_mod_index(game_id_, mod_details_[index].mod_id, drop_index_);
    mod_details_ = xlate::mods::get_mod_details(game_id_);
    // The rows stay; only what they show moves.
    for (std::size_t i = 0; i < mod_entry_buttons_.size() && i < mod_details_.size(); ++i) {
        mod_entry_buttons_[i]->get_view()->fill(mod_details_[i]);
    }
    // The selection goes with the dropped mod, which is now shown by the row at the drop position.
    mod_selected(static_cast<int>(drop_index_));
    if (drop_index_ + 1 < mod_entry_buttons_.size()) {
        mod_entry_buttons_[drop_index_]->scroll_into_view(true);
    } else {
        // Dropped at the end: the spacer behind the last row is scrolled to instead, while it
        // still has its open height.
        mod_entry_spacers_.back()->scroll_into_view(true);
    }
    mod_entry_spacers_.back()->set_gap_height(0);
}

// Called through the details panel's toggle and acts on the selected mod; without a selection
// there is nothing to switch.
void ModMenu::mod_toggled(bool enabled) {
    if (selected_index_ < 0) {
        return;
    }
    xlate::mods::enable_mod(mod_details_[selected_index_].mod_id, enabled);
    // Dependencies switch with it, so every row's opacity may change.
    for (std::size_t i = 0; i < mod_entry_buttons_.size() && i < mod_details_.size(); ++i) {
        mod_entry_buttons_[i]->get_view()->show_enabled_state(mod_details_[i]);
    }
}

void ModMenu::open_install_dialog() {
    open_mod_install_dialog([](bool chosen, const std::list<std::filesystem::path>& paths) {
        if (!chosen) {
            return;
        }
        // The install opens the settings modal's context itself.
        const ContextId previous = try_close_current_context();
        drop_files(paths);
        if (previous != ContextId::null()) {
            previous.open();
        }
    });
}

void ModMenu::open_mods_folder() {
    platform::show_folder(xlate::get_mods_directory());
}

} // namespace xlateui
