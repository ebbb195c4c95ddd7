// The game mode menu: a full-window overlay of the launcher with one card per
// game mode (the game's own first, then each enabled mod that adds one, in
// load order) and "Go back". A card starts the game in its mode; the card of
// the mode chosen last is focused and scrolled into view on opening. Made on
// first use as a child of the launcher menu and kept; everything runs on the
// UI's thread with the launcher context open.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "xlateui/element.h"
#include "xlateui/launcher.h"

namespace xlateui {

class GameModeOption;

class GameModeMenu : public Element {
public:
    GameModeMenu(ResourceId id, Element* parent);
    // Releases every image it queued.
    ~GameModeMenu() override;
    std::string_view get_type_name() const override { return "GameModeMenu"; }
    void process_event(const Event& event) override;

    // Shows the menu for the game; its next Update builds the cards.
    void set_game(std::string game_id, std::string display_name, std::span<const uint8_t> thumbnail);
    void make_options();
    void start_game_in_mode();
    // Each queued image released, the set emptied.
    void release_images();

    const std::vector<GameModeOption*>& get_options() const { return options_; }
    const std::string& get_selected_mode_id() const { return selected_mode_id_; }
    const std::unordered_set<std::string>& get_queued_images() const { return queued_images_; }
    Element* get_list() const { return list_; }

private:
    void add_option(const std::function<void(const std::string&)>& on_chosen, const std::string& mode_id,
                    const std::string& name, const std::string& source);

    Element* body_ = nullptr;
    Element* list_ = nullptr;
    std::vector<GameModeOption*> options_;
    bool needs_rebuild_ = false;
    int scroll_countdown_ = 0;
    std::string game_id_;
    std::string display_name_;
    std::span<const uint8_t> thumbnail_;
    std::string selected_mode_id_;
    std::unordered_set<std::string> queued_images_;
};

// One card: the thumbnail and the mode's name; a focused card's text pulses.
class GameModeOption : public Element {
public:
    GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> on_chosen,
                   std::string mode_id, std::string name, std::string thumbnail_source);
    std::string_view get_type_name() const override { return "GameModeOption"; }
    void process_event(const Event& event) override;

    const std::string& get_mode_id() const { return mode_id_; }
    void set_instant_scroll(bool instant) { instant_scroll_ = instant; }
    bool get_instant_scroll() const { return instant_scroll_; }

protected:
    void on_pressed() override;
    void on_focus_changed(bool focused) override;
    void on_update() override;

private:
    std::string mode_id_;
    std::function<void(const std::string&)> on_chosen_;
    Image* thumbnail_image_ = nullptr;
    Element* text_column_ = nullptr;
    Label* name_label_ = nullptr;
    bool instant_scroll_ = false;

public:
    Style hover_style;
    Style focus_style;
};

// The image names the menu queues thumbnails under.
std::string game_thumbnail_source(const std::string& game_id);
std::string mod_thumbnail_source(const std::string& mod_id);

} // namespace xlateui
