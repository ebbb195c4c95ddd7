// One settings group as a page: the option rows on the left, the focused
// option's description on the right and, for a group that needs
// confirmation, an Apply footer. Rows report values here, the page writes
// them into the group and, once per frame, brings the rows and the Apply
// button in step with what the group reports back.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xlate/config_store.h"
#include "xlateui/config_option.h"
#include "xlateui/config_page.h"

namespace xlateui {

class Button;

class ConfigPageOptionsMenu : public ConfigPage {
public:
    // With markup_descriptions the descriptions are set as markup, else as
    // escaped text (a mod's texts are shown literally).
    ConfigPageOptionsMenu(ResourceId id, Element* parent, xlate::config::Config* config, bool markup_descriptions);
    ~ConfigPageOptionsMenu() override = default;
    std::string_view get_type_name() const override { return "ConfigPageOptionsMenu"; }
    void process_event(const Event& event) override;

    void config_option_focused(const std::string& option_id);
    void config_option_changed(const std::string& option_id, ConfigValueVariant value);
    // Applies the group's change notices to the rows and clears them; an
    // option without a row is reported and skipped.
    void process_option_changes();

    const std::vector<ConfigOptionElement*>& get_option_elements() const { return option_elements_; }
    Element* get_description() const { return description_; }
    const std::string& get_description_option_id() const { return description_option_id_; }
    // Null for a group without confirmation.
    Button* get_apply_button() const { return apply_button_; }
    // Runs each write of the group's values inside `guard` (a mod's page
    // takes the mod settings lock there, as game threads read the values).
    using WriteGuard = std::function<void(const std::function<void()>& write)>;
    void set_write_guard(WriteGuard guard) { write_guard_ = std::move(guard); }

private:
    void render_config_options();
    void render_confirmation_footer();
    void show_description(std::string_view text);
    ConfigOptionElement* find_row(const std::string& option_id) const;
    void apply();
    void write(const std::function<void()>& change);

    xlate::config::Config* config_;
    bool markup_descriptions_;
    std::vector<ConfigOptionElement*> option_elements_;
    Element* description_ = nullptr;
    std::string description_option_id_;
    Button* apply_button_ = nullptr;
    OptionFocusedCallback on_option_focus_;
    OptionChangedCallback on_option_change_;
    WriteGuard write_guard_;
};

} // namespace xlateui
