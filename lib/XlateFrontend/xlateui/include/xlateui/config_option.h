// The rows of the settings page: one option of a settings group each, its
// name above a control that fits the option's type. A row only reads the
// group; every change the user makes goes to its owner through on_change,
// and focus or the pointer on the row through on_focus.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "xlate/config_store.h"
#include "xlateui/element.h"

namespace xlateui {

class Label;
class Radio;
class Slider;
class TextInput;
class Toggle;

using ConfigValueVariant = xlate::config::ConfigValue;
using OptionChangedCallback = std::function<void(const std::string&, ConfigValueVariant)>;
using OptionFocusedCallback = std::function<void(const std::string&)>;

class ConfigOptionElement : public Element {
public:
    ConfigOptionElement(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                        const xlate::config::Config* config, OptionChangedCallback on_change,
                        OptionFocusedCallback on_focus);
    ~ConfigOptionElement() override = default;
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigOptionElement"; }

    // Shows the pending value on a group that needs confirmation, the
    // current one otherwise; never calls on_change. A value of another kind
    // than the row's leaves the control as it is.
    virtual void refresh_value() = 0;
    virtual void refresh_enabled() = 0;
    // Display none and the row disabled while the option is hidden.
    void refresh_hidden();

    const std::string& get_option_id() const { return option_id_; }
    std::size_t get_option_index() const { return option_index_; }
    Label* get_name_label() const { return name_label_; }

protected:
    ConfigValueVariant shown_value() const;
    const xlate::config::ConfigOption& option() const { return config_->get_option(option_index_); }
    void report_change(ConfigValueVariant value) const { on_change_(option_id_, std::move(value)); }
    // The focus callback the controls get: gained focus names the option.
    std::function<void(bool)> focus_reporter() const;

    std::string option_id_;
    std::size_t option_index_;
    const xlate::config::Config* config_;
    OptionChangedCallback on_change_;
    OptionFocusedCallback on_focus_;
    Label* name_label_ = nullptr;
};

// One Radio choice per enum value; values travel as their numbers, never as
// their positions. The reason line beside the choices shows the option's
// disabled reason whether or not the option is disabled.
class ConfigOptionEnum : public ConfigOptionElement {
public:
    ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const xlate::config::Config* config, OptionChangedCallback on_change,
                     OptionFocusedCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionEnum"; }
    void refresh_value() override;
    void refresh_enabled() override { refresh_enum_option_states(); }
    void refresh_disabled_reason();
    // Every choice off while the option is disabled, else each by its value's state.
    void refresh_enum_option_states();

    Radio* get_radio() const { return radio_; }
    Label* get_disabled_reason_label() const { return disabled_reason_label_; }

private:
    Radio* radio_ = nullptr;
    Label* disabled_reason_label_ = nullptr;
};

// A Slider. A disabled option turns off the slider and the name label, never
// the row's own flag, which belongs to the hidden state.
class ConfigOptionNumber : public ConfigOptionElement {
public:
    ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const xlate::config::Config* config, OptionChangedCallback on_change,
                       OptionFocusedCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionNumber"; }
    void refresh_value() override;
    void refresh_enabled() override;
    Slider* get_slider() const { return slider_; }

private:
    Slider* slider_ = nullptr;
};

class ConfigOptionString : public ConfigOptionElement {
public:
    ConfigOptionString(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const xlate::config::Config* config, OptionChangedCallback on_change,
                       OptionFocusedCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionString"; }
    void refresh_value() override;
    void refresh_enabled() override;
    TextInput* get_text_input() const { return text_input_; }

private:
    TextInput* text_input_ = nullptr;
};

class ConfigOptionBool : public ConfigOptionElement {
public:
    ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const xlate::config::Config* config, OptionChangedCallback on_change,
                     OptionFocusedCallback on_focus);
    std::string_view get_type_name() const override { return "ConfigOptionBool"; }
    void refresh_value() override;
    void refresh_enabled() override;
    Toggle* get_toggle() const { return toggle_; }

private:
    Toggle* toggle_ = nullptr;
};

} // namespace xlateui
