/*
 * Builds a row of clickable tabs in which at most one is selected, and keeps selection, visibility
 * and keyboard focus in step. A press on a Tab goes through the callback it was given at creation
 * into set_selected_tab, which restyles the tabs through mark and then tells the listener. Tabs
 * are addressed by their slot in tabs_, and a selected index of -1 means that none is selected.
 * While focused, a Tab also repaints itself with a pulsing colour by queueing one update after
 * another.
 */
#include "xlateui/tab_set.h"

#include <cassert>

#include "xlateui/label.h"
#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

constexpr Typography kTabTypography{2};

} // namespace

Tab::Tab(ResourceId id, Element* parent, int index, std::string_view name, std::function<void(int)> on_clicked)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false),
      index_(index), on_clicked_(std::move(on_clicked)) {
    // Relative positioning makes the tab the reference box for the absolutely placed indicator
    // below.
    set_position(Position::Relative);
    set_margin(0, Unit::Dp);
    set_padding_top(20, Unit::Dp);
    set_padding_bottom(20, Unit::Dp);
    set_padding_left(24, Unit::Dp);
    set_padding_right(24, Unit::Dp);
    set_focusable(true);
    set_tab_index(TabIndex::Auto);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::TextInactive);
    set_background_color(ThemeColor::Transparent);
    set_opacity(1);

    hover_style.set_color(ThemeColor::WhiteA80);
    checked_style.set_color(ThemeColor::White);
    focus_style.set_color(ThemeColor::WhiteA80);
    disabled_style.set_cursor(Cursor::None);
    disabled_style.set_color(ThemeColor::TextDim);
    disabled_style.set_opacity(0.5f);
    // In this order, so focus wins over checked and disabled over all.
    add_style(&hover_style, "hover");
    add_style(&checked_style, "checked");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");

    const ContextId context = get_current_context_id();
    label_ = context.create_element<Label>(this, name, kTabTypography);
    // The indicator is a 2 dp line that spans the whole tab, because both its left and right
    // offsets are 0. Its event mask is 0.
    indicator_ = context.create_element<Element>(this, 0u, std::string("div"), false);
    indicator_->set_display(Display::Block);
    indicator_->set_position(Position::Absolute);
    indicator_->set_height(2, Unit::Dp);
    indicator_->set_bottom(2, Unit::Dp);
    indicator_->set_left(0, Unit::Dp);
    indicator_->set_right(0, Unit::Dp);
    indicator_->set_background_color(ThemeColor::Transparent);

    // This stays after the creation of the indicator, since on_enabled_changed writes to it.
    set_enabled(true);
    set_focusable(true);
    set_display(Display::Block);
}

void Tab::process_event(const Event& event) {
    translate_control_event(event,
                            {.presses_while_disabled = true, .hovers_while_disabled = true, .own_enabled_look = true});
}

void Tab::on_pressed() {
    // The TabSet always supplies the callback.
    assert(on_clicked_);
    on_clicked_(index_);
}

void Tab::on_focus_changed(bool focused) {
    if (focused) {
        queue_update();
    }
}

void Tab::on_enabled_changed(bool enabled) {
    set_style_enabled("disabled", !enabled);
    indicator_->set_background_color(enabled ? ThemeColor::BorderSolid : ThemeColor::Transparent);
}

// The chain runs every frame while focused and ends at the first update
// after focus went.
void Tab::on_update() {
    if (!is_style_enabled("focus")) {
        return;
    }
    // The new colour only goes into the style object, so apply_styles has to run before it shows
    // on the element. The queue_update at the end keeps the pulse going.
    const Color pulse = get_pulse_color(kFocusPulseMs);
    focus_style.set_color(pulse);
    if (selected_) {
        indicator_->set_background_color(pulse);
    } else {
        indicator_->set_background_color(ThemeColor::Transparent);
    }
    apply_styles();
    queue_update();
}

TabSet::TabSet(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_justify_content(JustifyContent::FlexStart);
    set_align_items(AlignItems::Stretch);
    set_gap(0, Unit::Dp);
    set_as_navigation_container(NavContainerType::Horizontal);
}

// Writes all the per-tab selection state in one place, so selected_, the checked style, navigation
// wrapping and the indicator can't drift apart. It leaves selected_index_ to the caller.
void TabSet::mark(Tab& tab, bool selected) {
    tab.selected_ = selected;
    tab.set_nav_wrap(selected);
    tab.set_style_enabled("checked", selected);
    tab.indicator_->set_background_color(selected ? ThemeColor::BorderSolid : ThemeColor::Transparent);
}

int TabSet::add_tab(std::string_view name) {
    const ContextId context = get_current_context_id();
    // The index is taken before the push, so it equals the tab's slot in tabs_. The tab keeps it
    // for its callback, so removing or reordering entries would make clicks select the wrong tab.
    // The lambda holds a raw this pointer, so the set must outlive its use.
    const int index = static_cast<int>(tabs_.size());
    Tab* tab = context.create_element<Tab>(this, index, name, [this](int i) { set_selected_tab(i, true); });
    tabs_.push_back(tab);
    if (selected_index_ < 0) {
        selected_index_ = 0;
        mark(*tab, true);
    } else {
        mark(*tab, false);
    }
    return static_cast<int>(tabs_.size()) - 1;
}

// Ignores an index past the end and the index already selected, so pressing the current tab
// notifies nobody. A negative index is let through on purpose of clearing: no slot matches it,
// every tab is unmarked, and the listener receives that index.
void TabSet::set_selected_tab(int index, bool notify) {
    if (index >= static_cast<int>(tabs_.size()) || index == selected_index_) {
        return;
    }
    // Stored before the listener runs, so a listener that reads the selection sees the new one.
    selected_index_ = index;
    for (size_t i = 0; i < tabs_.size(); i++) {
        mark(*tabs_[i], static_cast<int>(i) == index);
    }
    if (notify && on_tab_selected_) {
        on_tab_selected_(selected_index_);
    }
}

void TabSet::focus_selected_tab() {
    if (selected_index_ >= 0 && selected_index_ < static_cast<int>(tabs_.size())) {
        tabs_[selected_index_]->focus();
    }
}

// Walks from a tab in the direction of step, wraps at both ends and returns the first visible tab.
// Only the sign of step counts, and 0 means forward. With 3 tabs, from 2 and step 1, the candidate
// becomes 3, wraps to 0, and 0 is returned if visible. With no visible tab the result is -1.
int TabSet::get_next_visible_tab(int from, int step) const {
    const int count = static_cast<int>(tabs_.size());
    if (count == 0) {
        return -1;
    }
    step = step < 0 ? -1 : 1;
    const bool inside = from >= 0 && from < count;
    // From outside the tabs (no selection) one full pass decides.
    int candidate = inside ? from : (step > 0 ? -1 : count);
    for (int taken = 0; inside || taken < count; taken++) {
        candidate += step;
        if (candidate >= count) {
            candidate = 0;
        } else if (candidate < 0) {
            candidate = count - 1;
        }
        // Back at the start after a full circle, so no other tab is visible. An outside from never
        // matches a candidate, which keeps tabs_[from] in range.
        if (candidate == from) {
            return tabs_[from]->visible_ ? from : -1;
        }
        if (tabs_[candidate]->visible_) {
            return candidate;
        }
    }
    return -1;
}

void TabSet::set_tab_visible(int index, bool visible) {
    if (index < 0 || index >= static_cast<int>(tabs_.size())) {
        return;
    }
    Tab& tab = *tabs_[index];
    tab.visible_ = visible;
    tab.set_enabled(visible);
    tab.set_focusable(visible);
    if (visible) {
        tab.set_display(Display::Block);
    } else {
        tab.set_display(Display::None);
        tab.set_nav_wrap(false);
    }
    // Hiding the selected tab moves the selection to the next visible one, wrapping round. With 4
    // tabs and index 2 the order tried is 3, 0, 1. If none is visible, found stays -1 and the
    // selection is cleared.
    if (!visible && index == selected_index_) {
        const int count = static_cast<int>(tabs_.size());
        int found = -1;
        for (int k = 1; k < count; k++) {
            const int i = (index + k) % count;
            if (tabs_[i]->visible_) {
                found = i;
                break;
            }
        }
        set_selected_tab(found, true);
    }
}

} // namespace xlateui
