/*
 * Builds and animates the box that stands for one player: a device icon with either a small corner
 * number (compact) or a title, a profile list and an edit button (full). The constructor makes the
 * elements; a full card fills its icon and controls there, while a compact one keeps its icon
 * hidden until update() or update_device_icon() runs. Drawing works from a copied player slot, and
 * an empty optional means there is no slot to show. Choices leave through the on_profile_selected
 * and on_edit_profile callbacks, and a press on the keyboard pill is posted to the main thread.
 */
#include "xlateui/player_card.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/clock.h"
#include "xlateui/button.h"
#include "xlateui/input_events.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/label.h"
#include "xlateui/pill_button.h"
#include "xlateui/select.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

using xlateinput::InputDevice;
using xlateinput::PlayerSlot;

constexpr std::string_view kControllerIcon = "icons/Cont.svg";
constexpr std::string_view kKeyboardIcon = "icons/Keyboard.svg";
constexpr std::string_view kSpinnerIcon = "icons/RecordSpinner.svg";
constexpr std::string_view kRingIcon = "icons/RecordBorder.svg";
constexpr std::string_view kPlusKeyboardIcon = "icons/PlusKeyboard.svg";

// The option value of a keyboard profile not made yet; not a number.
constexpr std::string_view kNoProfileValue = "none";

// The pop after an assignment: 1.15 falling to 1.0 over this many seconds.
constexpr float kPopSeconds = 0.25f;

// Indices count from 0 and the shown numbers from 1, so index 0 reads as player 1.
std::string player_number(int player_index) {
    return std::to_string(player_index + 1);
}

// Cards draw on the present thread while the main thread writes the
// tables: each look at the slot is one copy.
std::optional<PlayerSlot> slot_copy(int player, bool in_progress) {
    // Tested before the cast below: -1 as uint32_t would become 4294967295 and be asked for as a
    // real slot.
    if (player < 0) {
        return std::nullopt;
    }
    return xlateinput::copy_player_slot(static_cast<uint32_t>(player), in_progress);
}

// An empty slot and a slot without a device can both come out as NoDevice; callers that must tell
// them apart test the optional itself.
InputDevice device_kind(const std::optional<PlayerSlot>& slot) {
    return slot ? xlateinput::player_slot_device_kind(*slot) : InputDevice::NoDevice;
}

// The device's own profile, the single-player profile of the kind, then
// every profile of the kind; the same profile may come more than once.
std::vector<SelectOption> profile_options(int player, const std::optional<PlayerSlot>& slot, InputDevice list_kind) {
    std::vector<SelectOption> options;
    // The option's value is the profile index in decimal, which the change callback in
    // build_profile_controls() parses back. Both ends have to keep the same form.
    const auto add = [&options](int32_t profile) {
        options.push_back({xlateinput::get_profile_name(profile), std::to_string(profile), 2});
    };
    if (list_kind == InputDevice::Controller) {
        // Handles stay open for the process's life, so the copy's one can
        // be looked up after the lock.
        if (const int32_t own = xlateinput::get_controller_profile_index(slot ? slot->controller : nullptr); own >= 0) {
            add(own);
        }
    } else if (const int32_t own = xlateinput::find_player_keyboard_profile(player); own >= 0) {
        add(own);
    } else {
        // Cards draw on the present thread, and profiles are made on the
        // main thread only (a keyboard player's when its assignment
        // finishes): one not made yet is listed by the name it will take,
        // under a value that names no profile, so choosing it changes
        // nothing. An empty value would match the control's unset one.
        options.push_back({xlateinput::player_keyboard_profile_name(player), std::string(kNoProfileValue), 2});
    }
    add(list_kind == InputDevice::Controller ? xlateinput::get_sp_controller_profile_index()
                                             : xlateinput::get_sp_keyboard_profile_index());
    for (const int32_t profile : xlateinput::get_custom_profiles(list_kind)) {
        add(profile);
    }
    return options;
}

} // namespace

// Runs writer on the main thread with the UI-state lock held, so a change to the player tables
// does not overlap other holders of that lock. A plain function pointer carries no captured state,
// so nothing of the card has to outlive the press.
void post_player_table_change(void (*writer)()) {
    xlateinput::post_to_main_thread([writer] {
        UiStateLock ui(ui_state_mutex());
        writer();
    });
}

PlayerCard::PlayerCard(ResourceId id, Element* parent, int player_index, bool compact)
    : Element(id, parent, event_bit(EventType::Focus), "div", false), player_index_(player_index), compact_(compact) {
    const float size = compact ? 128 : 256;
    const float icon_size = compact ? 64 : 128;
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_width(size, Unit::Dp);
    set_height_auto();
    set_gap(8, Unit::Dp);
    const ContextId context = get_current_context_id();
    if (!compact) {
        set_as_navigation_container(NavContainerType::VerticalGrid);
        set_padding_top(64, Unit::Dp);
        set_padding_bottom(64, Unit::Dp);
        context.create_element<Label>(this, "Player " + player_number(player_index), LabelStyle::Normal);
    }

    box_ = context.create_element<Element>(this, 0u, std::string("div"), false);
    box_->set_display(Display::Flex);
    // Relative, so that the absolutely placed corner label and keyboard pill are measured from
    // this box and not from an outer element.
    box_->set_position(Position::Relative);
    box_->set_flex_direction(FlexDirection::Column);
    box_->set_align_items(AlignItems::Center);
    box_->set_justify_content(JustifyContent::Center);
    box_->set_width(size, Unit::Dp);
    box_->set_height(size, Unit::Dp);
    box_->set_border_color(ThemeColor::BorderSoft);
    box_->set_border_width(theme_border_width, Unit::Dp);
    box_->set_border_radius(theme_radius_small, Unit::Dp);
    box_->set_background_color(ThemeColor::Transparent);

    if (compact) {
        auto* corner = context.create_element<Label>(box_, "P" + player_number(player_index), LabelStyle::Small);
        corner->set_position(Position::Absolute);
        corner->set_top(8, Unit::Dp);
        corner->set_left(8, Unit::Dp);
        corner->set_color(ThemeColor::TextDim);
    }

    device_icon_ = context.create_element<Svg>(box_, kRingIcon);
    // Must name the same picture the icon was just created with, because set_icon_source()
    // compares against this record and skips equal sources.
    icon_source_ = kRingIcon;
    device_icon_->set_width(icon_size, Unit::Dp);
    device_icon_->set_height(icon_size, Unit::Dp);
    set_icon_color(ThemeColor::TextDim);
    device_icon_->set_display(Display::None);

    // Comes after the icon is made, since update_device_icon() writes to it at once. A compact
    // card has no profile controls, so edit_profile_button_ has to be tested for null elsewhere.
    if (!compact) {
        update_device_icon();
        build_profile_controls();
    }
}

PlayerCard::~PlayerCard() = default;

// A full card reads the settled slots even while an assignment is running; a compact card follows
// the one in progress, and goes back to the settled slots when it ends.
bool PlayerCard::reads_assignment() const {
    return compact_ && xlateinput::is_assigning_players();
}

void PlayerCard::build_profile_controls() {
    const ContextId context = get_current_context_id();
    auto* heading = context.create_element<Label>(this, "Profile", LabelStyle::Normal);
    heading->set_margin_top(8, Unit::Dp);

    // One copy serves the device kind, the option list and the enabled state, so the three cannot
    // disagree if the table changes meanwhile.
    const std::optional<PlayerSlot> slot = slot_copy(player_index_, false);
    const InputDevice list_kind =
        device_kind(slot) == InputDevice::Controller ? InputDevice::Controller : InputDevice::Keyboard;
    // Anything but a controller, an empty slot included, is treated as keyboard here. The list is
    // then still filled, and the controls are disabled further down.
    const int32_t current = xlateinput::get_player_profile_index(player_index_, list_kind);
    profile_select_ =
        context.create_element<Select>(this, profile_options(player_index_, slot, list_kind), std::to_string(current));
    profile_select_->set_width(100, Unit::Percent);
    // The handler is looked up when a choice is made, not now, so the owner may set
    // on_profile_selected after the card is constructed. With no handler set, the choice is
    // dropped.
    profile_select_->add_change_callback([this](SelectOption& option, int) {
        int profile = -1;
        const std::string& value = option.value;
        // from_chars reports failure through ec and does not throw. The text "12" gives profile
        // 12, while "none" has no leading digits and returns without calling the handler.
        if (std::from_chars(value.data(), value.data() + value.size(), profile).ec != std::errc{}) {
            return;
        }
        if (on_profile_selected) {
            on_profile_selected(player_index_, profile);
        }
    });

    edit_profile_button_ = context.create_element<Button>(this, "Edit Profile", ButtonStyle::Secondary, 48);
    edit_profile_button_->set_width(100, Unit::Percent);
    edit_profile_button_->add_pressed_callback([this] {
        if (on_edit_profile) {
            on_edit_profile(player_index_);
        }
    });

    // An empty slot leaves both controls visible but disabled, so there is no choosing or editing
    // a profile for a player who is not there.
    const bool usable = slot.has_value();
    profile_select_->set_enabled(usable);
    edit_profile_button_->set_enabled(usable);
}

// Sources change rarely; the compact card asks every frame.
void PlayerCard::set_icon_source(std::string_view source) {
    if (source != icon_source_) {
        // The record and the picture change together; updating one alone would make the comparison
        // above skip a needed change or repeat a finished one.
        icon_source_ = source;
        device_icon_->set_src(source);
    }
}

// A picture does not take the text colour, so the image colour follows it.
void PlayerCard::set_icon_color(ThemeColor color, int alpha) {
    device_icon_->set_color(color, alpha);
    device_icon_->set_image_color(color, alpha);
}

// Refreshes the icon's picture and visibility without touching scale, rotation, colours or the
// pill; those belong to update().
void PlayerCard::update_device_icon() {
    show_device(slot_copy(player_index_, reads_assignment()));
}

// Picks the icon from the slot: a filled slot shows its device in both forms. An empty one hides
// the icon on a full card, and on a compact card shows the spinner when this player is next, or
// the plain ring while it waits.
void PlayerCard::show_device(const std::optional<PlayerSlot>& slot) {
    if (slot) {
        // A slot whose controller went shows the keyboard.
        const bool controller = device_kind(slot) == InputDevice::Controller;
        icon_state_ = controller ? PlayerIconState::Controller : PlayerIconState::Keyboard;
        set_icon_source(controller ? kControllerIcon : kKeyboardIcon);
        device_icon_->set_display(Display::Block);
    } else if (!compact_) {
        // The picture is left as it was, so icon_source_ stays true for the next time the icon is
        // shown.
        icon_state_ = PlayerIconState::None;
        device_icon_->set_display(Display::None);
    } else {
        const bool next = xlateinput::is_next_player_to_assign(player_index_);
        icon_state_ = next ? PlayerIconState::Next : PlayerIconState::Waiting;
        set_icon_source(next ? kSpinnerIcon : kRingIcon);
        device_icon_->set_display(Display::Block);
    }
}

void PlayerCard::show_add_keyboard_pill() {
    // update() calls this on each frame in which the pill is due, so a pill that exists already is
    // kept and not doubled.
    if (add_keyboard_pill_ != nullptr) {
        return;
    }
    const ContextId context = get_current_context_id();
    add_keyboard_pill_ = context.create_element<PillButton>(box_, std::string(), std::string(kPlusKeyboardIcon),
                                                            ButtonStyle::Tertiary, 32);
    add_keyboard_pill_->add_pressed_callback([] { post_player_table_change(xlateinput::assign_keyboard_player); });
    add_keyboard_pill_->set_position(Position::Absolute);
    add_keyboard_pill_->set_right(4, Unit::Dp);
    add_keyboard_pill_->set_bottom(4, Unit::Dp);
}

void PlayerCard::remove_add_keyboard_pill() {
    if (add_keyboard_pill_ != nullptr) {
        box_->remove_child(add_keyboard_pill_->get_resource_id(), true);
        // Cleared because the removed element must not be used again, and so that the next
        // show_add_keyboard_pill() makes a new one.
        add_keyboard_pill_ = nullptr;
    }
}

// Redraws the card for one frame. show_device() goes first because it sets icon_state_, which the
// rotation test reads. The branches write rotation, scale and colours in full, so nothing of an
// earlier state, such as a tilted spinner, is left behind.
void PlayerCard::update() {
    // One copy for the frame, so the icon and the box agree.
    const std::optional<PlayerSlot> slot = slot_copy(player_index_, reads_assignment());
    show_device(slot);
    if (icon_state_ == PlayerIconState::Next) {
        // Half a turn per second.
        const int64_t ms = kestrel::time_since_start() / 1000000;
        // The clock counts nanoseconds, hence the division to milliseconds above; 500 ms gives 90
        // degrees. The product is worked out in double and narrowed last, to keep the angle fine
        // as the running time grows.
        device_icon_->set_rotation(static_cast<float>(static_cast<double>(ms) * 0.001 * 360 * 0.5));
    } else {
        device_icon_->set_rotation(0);
    }

    // Asked again here because show_device() asks only when a compact card's slot is empty, while
    // the pill and the scrolling depend on the turn alone.
    const bool next = xlateinput::is_next_player_to_assign(player_index_);
    if (next) {
        if (xlateinput::is_keyboard_assigned()) {
            show_add_keyboard_pill();
        }
        // Scrolls on the frame the turn begins, not on later ones; otherwise the card would keep
        // pulling the view back while the user scrolls.
        if (!was_next_) {
            scroll_into_view(true);
        }
    } else {
        remove_add_keyboard_pill();
    }
    was_next_ = next;

    if (slot) {
        box_->set_background_color(ThemeColor::PrimaryA20);
        // Single precision, whole milliseconds: 0.1 s after the press is
        // alpha 233, and the press's own tick shows no pop.
        const int64_t ms = xlateinput::time_since_player_assigned(static_cast<uint32_t>(player_index_)) / 1000000;
        const float t = static_cast<float>(ms) / 1000.0f;
        if (t > 0 && t < kPopSeconds) {
            // The 4 is one over kPopSeconds, so the two must change together for g to fall from 1
            // to 0 across the pop. At t = 0.125, g is 0.5: the scale is 1.075 and the alpha 27 +
            // 200 = 227.
            const float g = 1 - 4 * t;
            device_icon_->set_scale_2D(1 + 0.15f * g, 1 + 0.15f * g);
            set_icon_color(ThemeColor::Text, static_cast<int>(55 * g) + 200);
        } else {
            device_icon_->set_scale_2D(1, 1);
            set_icon_color(ThemeColor::Text, 200);
        }
    } else if (next) {
        device_icon_->set_scale_2D(1.1f, 1.1f);
        box_->set_background_color(ThemeColor::PrimaryL, 51);
        set_icon_color(ThemeColor::PrimaryL);
    } else {
        device_icon_->set_scale_2D(1, 1);
        box_->set_background_color(ThemeColor::Transparent);
        set_icon_color(ThemeColor::TextDim);
    }
}

void PlayerCard::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Update:
            if (focus_requested) {
                // Cleared before acting, so one request moves the focus once. A compact card has
                // no edit button, and there the request is just used up.
                focus_requested = false;
                if (edit_profile_button_ != nullptr) {
                    // Set before focus() is called, so that it is already in place when the
                    // resulting Focus event is handled.
                    instant_scroll_ = true;
                    edit_profile_button_->focus();
                }
            }
            break;
        case EventType::Focus:
            if (!compact_ && std::get<EventFocus>(event.payload).active) {
                const bool instant = instant_scroll_;
                // Used once: the focus that follows a request passes false to scroll_into_view(),
                // and later ones pass true again.
                instant_scroll_ = false;
                scroll_into_view(!instant);
            }
            break;
        default:
            break;
    }
}

} // namespace xlateui
