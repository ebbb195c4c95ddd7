// The mod menu: the mods of one game in load order, one row per mod, the
// selected mod's details panel beside the list, rows reordered by dragging,
// install, refresh and open-folder buttons, and a modal for a mod's own
// settings. No screen builds it; while none exists the refresh requests do
// nothing.
//
// Threads: everything runs on the UI thread inside the menu context's event
// handling, except request_refresh and queue_refresh, which the thread that
// pumps SDL events calls: they take the UI-state lock, then the menu's
// context.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "xlate/mod_system.h"
#include "xlateui/element.h"

namespace xlateui {

class Button;
class Image;
class Label;
class Modal;
class ModDetailsPanel;

// "?/mods/<id>/thumb": the name a mod's thumbnail bytes are queued under.
std::string mod_thumbnail_name(const std::string& mod_id);

// One row's look: thumbnail, name and short description.
class ModEntryView : public Element {
public:
    ModEntryView(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ModEntryView"; }
    void process_event(const Event& event) override;
    // Texts, thumbnail source and the opacity of the enabled rule.
    void fill(const xlate::mods::ModDetails& details);
    // Opacity 1 for an enabled or automatically enabled mod, else 0.5.
    void show_enabled_state(const xlate::mods::ModDetails& details);

    Image* get_thumbnail() const { return thumbnail_; }
    Label* get_name_label() const { return name_label_; }
    Label* get_description_label() const { return description_label_; }

private:
    Image* thumbnail_ = nullptr;
    Element* text_column_ = nullptr;
    Label* name_label_ = nullptr;
    Label* description_label_ = nullptr;
    Style checked_style_;
    Style hover_style_;
    Style checked_hover_style_;
    Style focus_style_;
};

// One row's input: focus selects its mod, drags go to the menu.
class ModEntryButton : public Element {
public:
    ModEntryButton(ResourceId id, Element* parent, int mod_index);
    std::string_view get_type_name() const override { return "ModEntryButton"; }
    void process_event(const Event& event) override;
    void set_selected_callback(std::function<void(unsigned)> callback) { selected_callback_ = std::move(callback); }
    void set_drag_callback(std::function<void(unsigned, const EventDrag&)> callback) {
        drag_callback_ = std::move(callback);
    }
    int get_mod_index() const { return mod_index_; }
    ModEntryView* get_view() const { return view_; }

private:
    int mod_index_;
    ModEntryView* view_ = nullptr;
    std::function<void(unsigned)> selected_callback_;
    std::function<void(unsigned, const EventDrag&)> drag_callback_;
};

// The gap in front of a row that opens where a dragged row would land; its
// height moves towards the target at 1000 dp per second.
class ModEntrySpacer : public Element {
public:
    ModEntrySpacer(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ModEntrySpacer"; }
    void process_event(const Event& event) override;
    void set_target_gap_height(float height);
    // No animation.
    void set_gap_height(float height);
    void set_highlighted(bool highlighted);
    float get_gap_height() const { return height_; }
    float get_target_gap_height() const { return target_height_; }
    bool is_highlighted() const { return highlighted_; }

private:
    void apply_height();

    float height_ = 0;
    float target_height_ = 0;
    bool highlighted_ = false;
    int64_t last_step_time_ = 0;
};

class ModMenu : public Element {
public:
    // Lists the mods of the mod-menu game id; the menu becomes the instance.
    ModMenu(ResourceId id, Element* parent);
    ~ModMenu() override;
    std::string_view get_type_name() const override { return "ModMenu"; }
    // The Update the refresh requests queue: a pending refresh rebuilds the
    // list; otherwise the details panel is filled again (the game may have
    // started, locking mods that cannot be switched while it runs).
    void process_event(const Event& event) override;

    // Both do nothing while no mod menu exists. Main thread.
    static void request_refresh(bool rescan);
    static void queue_refresh();
    static ModMenu* get_instance();

    int get_selected_index() const { return selected_index_; }
    uint32_t get_drop_index() const { return drop_index_; }
    const std::vector<ModEntryButton*>& get_rows() const { return mod_entry_buttons_; }
    const std::vector<ModEntrySpacer*>& get_gaps() const { return mod_entry_spacers_; }
    const std::vector<xlate::mods::ModDetails>& get_mod_list() const { return mod_details_; }
    const std::unordered_set<std::string>& get_loaded_thumbnails() const { return loaded_thumbnails_; }
    Element* get_list_panel() const { return list_panel_; }
    Element* get_list_element() const { return list_element_; }
    Element* get_empty_panel() const { return empty_panel_; }
    ModEntryView* get_drag_view() const { return drag_view_; }
    ModDetailsPanel* get_details_panel() const { return details_panel_; }
    Button* get_install_button() const { return install_button_; }
    Button* get_refresh_button() const { return refresh_button_; }
    Button* get_open_folder_button() const { return open_folder_button_; }

private:
    void build_layout();
    void refresh_mods(bool rescan);
    void create_mod_list();
    void mod_selected(int index);
    void mod_dragged(unsigned index, const EventDrag& drag);
    void drag_started(unsigned index, const EventDrag& drag);
    void drag_moved(unsigned index, const EventDrag& drag);
    void drag_ended(unsigned index);
    ModEntrySpacer* gap_in_front_of(uint32_t position, unsigned dragged) const;
    void mod_toggled(bool enabled);
    void mod_configure_requested();
    void config_modal_closed();
    bool apply_texture_pack_option(const xlate::config::ConfigOption& option, const xlate::config::ConfigValue& value);
    void open_install_dialog();
    void open_mods_folder();

    ContextId context_;
    Element* list_panel_ = nullptr;
    Element* list_element_ = nullptr;
    ModDetailsPanel* details_panel_ = nullptr;
    Element* empty_panel_ = nullptr;
    Button* install_button_ = nullptr;
    Button* refresh_button_ = nullptr;
    Button* open_folder_button_ = nullptr;
    int selected_index_ = -1;
    std::vector<ModEntryButton*> mod_entry_buttons_;
    std::vector<ModEntrySpacer*> mod_entry_spacers_;
    std::vector<float> row_positions_;
    ModEntryView* drag_view_ = nullptr;
    float drag_start_x_ = 0;
    float drag_start_y_ = 0;
    float drag_row_left_ = 0;
    float drag_row_top_ = 0;
    uint32_t drop_index_ = 0;
    std::vector<xlate::mods::ModDetails> mod_details_;
    std::unordered_set<std::string> loaded_thumbnails_;
    std::string game_id_;
    bool refresh_pending_ = false;
    bool rescan_pending_ = false;
    // The settings modal outlives the menu; its close handler checks this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The modal a mod's settings page is shown in, built on first use in a
// context of its own; null before.
Modal* get_mod_config_modal();
// Forgets the modal once every context is gone, for a new start of the UI.
void forget_mod_config_modal();

// The host's dialog for several files; `done` gets (chosen, paths), false
// and no paths after a cancel or a failure.
void open_mod_install_dialog(const std::function<void(bool, const std::list<std::filesystem::path>&)>& done);

} // namespace xlateui
