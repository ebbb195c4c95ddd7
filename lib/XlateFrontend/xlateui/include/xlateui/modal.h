// Full-window dialogs in a context of their own: the dimmed backdrop, a
// centred window with a header bar and a body, and a bar of input prompts
// along the bottom edge naming the buttons or keys of the modal's menu
// actions for the device the player uses. The TabbedModal adds a tab row in
// the header; each tab builds its own page into the body and may refuse to
// be left.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "xlateui/element.h"
#include "xlateui/input_types.h"

namespace xlateui {

class ConfigHeaderFooter;
class Document;
class Modal;
class TabSet;

// Kept by the modal; nothing depends on it (the settings menu passes 0).
enum class ModalType : int { Settings = 0 };

// Why a tab is being left: another tab is selected or the modal opens again
// on it, or the modal is closing.
enum class TabCloseContext : int { TabSwitch = 0, ModalClose = 1 };

// The game input a menu action stands for; COUNT (none) outside the map.
xlateinput::GameInput get_game_input_for_menu_action(MenuAction action);
// The keys of the menu-action map that only carry actions (F15 to F17):
// bindings to them are never shown as prompts.
bool is_menu_key_scancode(int32_t scancode);

class ModalOverlay : public Element {
public:
    ModalOverlay(ResourceId id, Element* parent, Modal* modal);
    std::string_view get_type_name() const override { return "ModalOverlay"; }
    void process_event(const Event&) override {}
    Modal* get_modal() const { return modal_; }

private:
    Modal* modal_;
};

class Modal : public Element {
public:
    struct ActionEntry {
        std::function<void()> callback;
        std::string label;
    };
    // The device kind and profile the prompts are built for.
    struct PromptDevice {
        xlateinput::InputDevice kind = xlateinput::InputDevice::NoDevice;
        int32_t profile = -1;
        friend bool operator==(const PromptDevice&, const PromptDevice&) = default;
    };

    // Starts hidden and closed, with Toggle bound to close under "Close".
    Modal(ResourceId id, Document* parent, ContextId context, ModalType type);
    std::string_view get_type_name() const override { return "Modal"; }
    void process_event(const Event& event) override;
    // Shows the modal's context.
    virtual void open();
    // True when the modal closed.
    virtual bool close();

    // Stores or replaces the action's entry, then rebuilds the prompts.
    void set_menu_action_callback(MenuAction action, std::function<void()> callback, std::string label);
    void set_on_close_callback(std::function<void()> callback) { on_close_ = std::move(callback); }
    void update_prompts();
    // Single-player mode: the controller or keyboard profile by the UI's
    // last input; otherwise player 0's device and profile.
    static PromptDevice choose_prompt_device();

    bool is_open() const { return is_open_; }
    ModalType get_modal_type() const { return type_; }
    ContextId get_context() const { return context_; }
    Element* get_window() const { return window_; }
    ConfigHeaderFooter* get_header() const { return header_; }
    ModalOverlay* get_overlay() const { return overlay_; }
    Element* get_body() const { return body_; }
    // Null until the first prompt update.
    Element* get_prompt_bar() const { return prompt_bar_; }
    PromptDevice get_prompt_device() const { return prompt_device_; }

private:
    bool is_open_ = false;
    Element* window_ = nullptr;
    ConfigHeaderFooter* header_ = nullptr;
    ModalOverlay* overlay_ = nullptr;
    Element* body_ = nullptr;
    Element* prompt_bar_ = nullptr;
    ModalType type_;
    std::function<void()> on_close_;
    std::unordered_map<MenuAction, ActionEntry> actions_;
    PromptDevice prompt_device_;
    ContextId context_;
};

// One tab of a TabbedModal.
class TabContext {
public:
    virtual ~TabContext() = default;
    std::string name;
    std::string id;
    // Builds the tab's page into the body; an empty one leaves the body empty.
    std::function<void(ContextId, Element*)> create;
    // Empty counts as true.
    std::function<bool(TabCloseContext)> can_close;
    std::function<void(TabCloseContext)> on_close;
};

class TabbedModal : public Modal {
public:
    // A new context with a TabbedModal under its root; the context owns it.
    static TabbedModal* create(ModalType type);

    TabbedModal(ResourceId id, Document* parent, ContextId context, ModalType type);
    std::string_view get_type_name() const override { return "TabbedModal"; }
    void process_event(const Event& event) override;
    void open() override;
    bool close() override;

    void add_tab(std::string name, std::string id, std::function<void(ContextId, Element*)> create,
                 std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close);
    // Selects through the tab row, with notification: while the modal is
    // open the tab being left is asked first.
    void set_selected_tab(int index);
    // The first tab with that id; an id no tab has changes nothing.
    void set_selected_tab(const std::string& id);
    void set_tab_visible(const std::string& id, bool visible);

    // Null before the first tab.
    TabSet* get_tab_set() const { return tab_set_; }
    int get_selected_tab() const { return selected_tab_; }
    int get_shown_tab() const { return shown_tab_; }
    const std::vector<std::unique_ptr<TabContext>>& get_tabs() const { return tabs_; }

private:
    void initialize_tab(TabContext& tab);
    void on_tab_changed(int index);
    void step_tab(int step);
    int find_tab(const std::string& id) const;

    std::vector<std::unique_ptr<TabContext>> tabs_;
    TabSet* tab_set_ = nullptr;
    int shown_tab_ = -1;
    int selected_tab_ = -1;
};

} // namespace xlateui
