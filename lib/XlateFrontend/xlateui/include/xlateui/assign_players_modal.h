// The dialog in which the user tells which device drives which player: one
// compact PlayerCard per possible player, animating while the input layer
// turns presses into players, and the buttons "Keep players", "Retry" (or
// "Reassign") and "Confirm". It lives in a context of its own, made once at
// UI start-up and hidden until the controls page opens it; the input layer
// closes it from the main thread once an assignment has ended.
#pragma once

#include <string_view>
#include <vector>

#include "xlateui/element.h"
#include "xlateui/ui_context.h"

namespace xlateui {

class Button;
class Document;
class PlayerCard;

class AssignPlayersModal : public Element {
public:
    // Becomes the process's dialog (get_assign_players_modal).
    AssignPlayersModal(ResourceId id, Document* parent);
    ~AssignPlayersModal() override;
    std::string_view get_type_name() const override { return "AssignPlayersModal"; }
    // Ignores every event while the dialog is closed.
    void process_event(const Event& event) override;

    // Shows the dialog in its open context, rebuilt for the current player
    // count, and starts its per-frame update; close_dialog hides it.
    void open_dialog();
    void close_dialog();
    void rebuild_cards();
    void update_buttons();
    // Wanted: the invisible sink takes the focus. Not wanted: the sink goes
    // out of the focus order unless it holds the focus.
    void update_focus_sink(bool wanted);
    // The retry button: the sink takes the focus and the assignment starts
    // again empty on the main thread's next pump; the buttons follow on the
    // first update that sees it.
    void retry();

    bool is_open() const { return is_open_; }
    Element* get_card_row() const { return card_row_; }
    Element* get_focus_sink() const { return focus_sink_; }
    const std::vector<PlayerCard*>& get_cards() const { return cards_; }
    Button* get_keep_button() const { return keep_button_; }
    Button* get_retry_button() const { return retry_button_; }
    Button* get_confirm_button() const { return confirm_button_; }

private:
    void on_update();
    void on_menu_action(MenuAction action);

    bool is_open_ = false;
    // The buttons show an assignment in progress.
    bool showing_assignment_ = false;
    Element* card_row_ = nullptr;
    Element* focus_sink_ = nullptr;
    std::vector<PlayerCard*> cards_;
    Button* keep_button_ = nullptr;
    Button* retry_button_ = nullptr;
    Button* confirm_button_ = nullptr;
};

// Start-up: makes the dialog's context and builds the dialog in it, hidden.
void init_assign_players_modal();
// The dialog and its context; null before init and after the UI shut down.
AssignPlayersModal* get_assign_players_modal();
ContextId get_assign_players_context();
// The controls page's "Assign players": shows the dialog over whatever is
// shown. The thread's open context stays open.
void open_assign_players_modal();
// Hides the dialog; called by the input layer on the main thread. Both do
// nothing before the dialog exists.
void close_assign_players_modal();

} // namespace xlateui
