// The mod menu's rows and the gaps between them.
#include <algorithm>
#include <cmath>

#include "kestrel/clock.h"
#include "xlateui/label.h"
#include "xlateui/launcher.h"
#include "xlateui/mod_menu.h"
#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui {

// The image bytes are queued and released under this name and the image elements look them up by
// it, so all of them must build it here. A mod id "abc" gives "?/mods/abc/thumb".
std::string mod_thumbnail_name(const std::string& mod_id) {
    return "?/mods/" + mod_id + "/thumb";
}

// The visible part of a row. It handles no input itself: ModEntryButton switches its styles by
// name, and ModMenu uses one more instance as the picture that follows a drag.
ModEntryView::ModEntryView(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::Update), "div", false) {
    const ContextId context = get_current_context_id();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_padding(4, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(ThemeColor::WhiteA5);
    set_background_color(ThemeColor::WhiteA5);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::Text);

    checked_style_.set_border_color(ThemeColor::BorderSolid);
    checked_style_.set_color(ThemeColor::White);
    checked_style_.set_background_color(ThemeColor::WhiteA20);
    hover_style_.set_border_color(ThemeColor::BorderHard);
    checked_hover_style_.set_border_color(ThemeColor::Text);
    focus_style_.set_border_color(ThemeColor::SecondaryA80);
    add_style(&checked_style_, "checked");
    add_style(&hover_style_, "hover");
    // Applies only while both names are enabled, so a selected row still reacts to the pointer.
    add_style(&checked_hover_style_, {"checked", "hover"});
    add_style(&focus_style_, "focus");

    thumbnail_ = context.create_element<Image>(this, "");
    // Width and height are fixed together with their minimums, so a long description cannot shrink
    // the image in the flex row.
    for (auto set : {&Style::set_width, &Style::set_height, &Style::set_min_width, &Style::set_min_height}) {
        (thumbnail_->*set)(120, Unit::Dp);
    }
    thumbnail_->set_background_color(ThemeColor::BGOverlay);

    text_column_ = context.create_element<Element>(this, 0u, std::string("div"), false);
    text_column_->set_width_auto();
    text_column_->set_margin_left(16, Unit::Dp);
    text_column_->set_padding_top(8, Unit::Dp);
    text_column_->set_padding_bottom(8, Unit::Dp);
    // The text may be no taller than the 120 dp image. With the 4 dp padding above and below, the
    // row stays 128 dp high, the size of the gap a drag opens.
    text_column_->set_max_height(120, Unit::Dp);
    text_column_->set_overflow_y(Overflow::Hidden);
    name_label_ = context.create_element<Label>(text_column_, LabelStyle::Large);
    description_label_ = context.create_element<Label>(text_column_, LabelStyle::Normal);
    description_label_->set_margin_top(4, Unit::Dp);
    description_label_->set_color(ThemeColor::TextDim);
}

// Updates are queued by the button when focus changes and by the menu when a drag starts; each one
// refreshes the focus style.
void ModEntryView::process_event(const Event& event) {
    if (event.type == EventType::Update) {
        pulse_focus_style(*this, focus_style_);
    }
}

void ModEntryView::fill(const xlate::mods::ModDetails& details) {
    name_label_->set_text(details.display_name);
    description_label_->set_text(details.short_description);
    thumbnail_->set_src(mod_thumbnail_name(details.mod_id));
    show_enabled_state(details);
}

// A mod that was enabled automatically counts as on, even if the user did not enable it. Kept
// apart from fill so that a toggle can refresh the opacity alone.
void ModEntryView::show_enabled_state(const xlate::mods::ModDetails& details) {
    const bool on = xlate::mods::is_mod_enabled(details.mod_id) || xlate::mods::is_mod_auto_enabled(details.mod_id);
    set_opacity(on ? 1.0f : 0.5f);
}

// The index names a position in the list, not a certain mod: after a reorder the buttons stay and
// their views are filled with other mods.
ModEntryButton::ModEntryButton(ResourceId id, Element* parent, int mod_index)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Drag),
              "div", false),
      mod_index_(mod_index) {
    set_drag(Drag::Drag);
    enable_focus();
    view_ = get_current_context_id().create_element<ModEntryView>(this);
}

void ModEntryButton::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            if (selected_callback_) {
                // Selection follows focus, so moving through the list by keyboard or controller
                // also changes the details panel.
                selected_callback_(static_cast<unsigned>(mod_index_));
            }
            view_->set_style_enabled("focus", active);
            // The focus style is refreshed in the view's Update handler, which runs only when an
            // update is queued.
            view_->queue_update();
            if (active) {
                scroll_into_view(false);
            }
            break;
        }
        case EventType::Hover:
            view_->set_style_enabled("hover", std::get<EventHover>(event.payload).active);
            break;
        case EventType::Drag:
            if (drag_callback_) {
                drag_callback_(static_cast<unsigned>(mod_index_), std::get<EventDrag>(event.payload));
            }
            break;
        default:
            break;
    }
}

ModEntrySpacer::ModEntrySpacer(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::Update), "div", false) {
    // The border always takes up space and is merely transparent at rest, so highlighting changes
    // colours without moving the rows.
    set_border_width(theme_border_width, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    apply_height();
}

void ModEntrySpacer::apply_height() {
    set_height(height_, Unit::Dp);
}

// Starts a glide to the given height, which process_event carries on from update to update. A
// difference under 0.01 dp is closed at once and needs no update.
void ModEntrySpacer::set_target_gap_height(float height) {
    target_height_ = height;
    // Restarts the clock, or the first step would count all the time since the last glide and
    // jump.
    last_step_time_ = kestrel::time_since_start();
    if (std::fabs(target_height_ - height_) < 0.01f) {
        height_ = target_height_;
        apply_height();
    } else {
        queue_update();
    }
}

// Jumps without a glide. The target is set too, so an update still queued from an earlier glide
// finds nothing left to move.
void ModEntrySpacer::set_gap_height(float height) {
    height_ = target_height_ = height;
    apply_height();
}

void ModEntrySpacer::set_highlighted(bool highlighted) {
    highlighted_ = highlighted;
    if (highlighted) {
        set_border_color(ThemeColor::PrimaryL);
        set_background_color(ThemeColor::PrimaryL, 63);
    } else {
        set_border_color(ThemeColor::Transparent);
        set_background_color(ThemeColor::Transparent);
    }
}

void ModEntrySpacer::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    const int64_t now = kestrel::time_since_start();
    // Nanoseconds become seconds. A negative time would move the gap away from its target, hence
    // the lower bound of 0.
    const float dt = std::max(0.0f, static_cast<float>(now - last_step_time_) / 1e9f);
    last_step_time_ = now;
    // The sign gives the direction and the size caps the step. Opening from 0 to 128 with 0.016 s
    // per update moves 16 dp each time and arrives after 8 steps; closing does the same with
    // negative steps.
    const float d = target_height_ - height_;
    // 1000 dp per second, never past the target.
    height_ += height_ > target_height_ ? std::max(d, -1000.0f * dt) : std::min(d, 1000.0f * dt);
    apply_height();
    if (std::fabs(target_height_ - height_) < 0.01f) {
        height_ = target_height_;
        apply_height();
    } else {
        // Each update asks for the next one until the target is reached, so a resting gap costs no
        // updates.
        queue_update();
    }
}

} // namespace xlateui
