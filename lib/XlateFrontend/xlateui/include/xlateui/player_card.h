// One player slot of the input layer as a card: the device that drives the
// player (keyboard or controller icon) and, on the controls page, the
// player's input profile and a button to edit it. A full card shows the
// active player table as it was when the card was built; a compact card (in
// the player-assignment dialog) is updated every frame and animates the
// assignment in progress: a spinner on the player to assign next, a short
// pop when a device is assigned, a pill that adds another keyboard player.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "xlateui/element.h"
#include "xlateui/input_players.h"

namespace xlateui {

class Button;
class PillButton;
class Select;
class Svg;

// Runs a writer of the input layer's player tables on the main thread, at
// the start of its next pump, under the UI-state lock: the dialog's buttons
// run on the present thread, and the tables' writers stay on the main
// thread, ordered with the frames that read them.
void post_player_table_change(void (*writer)());

// What the device icon shows.
enum class PlayerIconState : int { None = 0, Keyboard = 1, Controller = 2, Waiting = 3, Next = 4 };

class PlayerCard : public Element {
public:
    // The player index is zero-based; cards show it plus one.
    PlayerCard(ResourceId id, Element* parent, int player_index, bool compact);
    ~PlayerCard() override;
    std::string_view get_type_name() const override { return "PlayerCard"; }
    void process_event(const Event& event) override;

    // The compact card's animation step; its dialog calls it every frame.
    void update();
    void update_device_icon();
    // Creates the pill once.
    void show_add_keyboard_pill();

    int get_player_index() const { return player_index_; }
    bool is_compact() const { return compact_; }
    PlayerIconState get_icon_state() const { return icon_state_; }
    Element* get_box() const { return box_; }
    Svg* get_device_icon() const { return device_icon_; }
    // Null while the card does not need it.
    PillButton* get_add_keyboard_pill() const { return add_keyboard_pill_; }
    // Full cards only; null on compact ones.
    Select* get_profile_select() const { return profile_select_; }
    Button* get_edit_profile_button() const { return edit_profile_button_; }

    // Set by the owner after construction; an empty one is skipped.
    std::function<void(int player, int profile)> on_profile_selected;
    std::function<void(int player)> on_edit_profile;
    // The owner sets it and queues an Update on the card to move the focus
    // to its Edit Profile button; that first scroll is instant.
    bool focus_requested = false;

private:
    // A compact card follows the assignment in progress while one is open.
    bool reads_assignment() const;
    // The icon for a copy of the slot; none outside the table.
    void show_device(const std::optional<xlateinput::PlayerSlot>& slot);
    void build_profile_controls();
    void set_icon_source(std::string_view source);
    void set_icon_color(ThemeColor color, int alpha = -1);
    void remove_add_keyboard_pill();

    Element* box_ = nullptr;
    Svg* device_icon_ = nullptr;
    PillButton* add_keyboard_pill_ = nullptr;
    Button* edit_profile_button_ = nullptr;
    Select* profile_select_ = nullptr;
    int player_index_;
    bool compact_;
    PlayerIconState icon_state_ = PlayerIconState::None;
    bool was_next_ = false;
    bool instant_scroll_ = false;
    std::string_view icon_source_;
};

} // namespace xlateui
