// The panel beside the mod menu's list: the selected mod's thumbnail, name,
// version, authors and description, its enable toggle with the line that
// says why the toggle is locked, and the configure button. The mod menu
// fills it and hears the user's actions through two callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "xlate/mod_system.h"
#include "xlateui/element.h"

namespace xlateui {

class Button;
class Image;
class Label;
class Toggle;

// What the locked line says for a block reason (0: an enabled mod needs it).
std::string mod_locked_text(uint32_t block_reason);

class ModDetailsPanel : public Element {
public:
    ModDetailsPanel(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ModDetailsPanel"; }

    // Fills the panel; the toggle moves silently, so filling never enables
    // or disables a mod.
    void set_mod_details(const xlate::mods::ModDetails& details, const std::string& thumbnail, bool enabled,
                         bool toggle_allowed, bool locked, bool configurable, uint32_t block_reason);
    void set_mod_toggled_callback(std::function<void(bool)> callback) { mod_toggled_callback_ = std::move(callback); }
    void set_mod_configure_callback(std::function<void()> callback) { mod_configure_callback_ = std::move(callback); }

    const xlate::mods::ModDetails& get_mod_details() const { return mod_details_; }
    Image* get_thumbnail() const { return thumbnail_; }
    Label* get_title_label() const { return title_label_; }
    Label* get_version_label() const { return version_label_; }
    Label* get_description_label() const { return description_label_; }
    Label* get_authors_label() const { return authors_label_; }
    Toggle* get_enable_toggle() const { return enable_toggle_; }
    Label* get_locked_label() const { return locked_label_; }
    Button* get_configure_button() const { return configure_button_; }

private:
    xlate::mods::ModDetails mod_details_;
    Image* thumbnail_ = nullptr;
    Label* title_label_ = nullptr;
    Label* version_label_ = nullptr;
    Label* description_label_ = nullptr;
    Label* authors_label_ = nullptr;
    Toggle* enable_toggle_ = nullptr;
    Label* locked_label_ = nullptr;
    Button* configure_button_ = nullptr;
    std::function<void(bool)> mod_toggled_callback_;
    std::function<void()> mod_configure_callback_;
};

} // namespace xlateui
