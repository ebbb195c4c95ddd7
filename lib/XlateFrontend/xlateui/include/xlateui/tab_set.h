// The row of tab labels at the top of a tabbed modal: tabs in order of
// addition, one of them selected (bright text and an underline), selection
// moved by clicks, by code and when the selected tab is hidden, and reported
// to one callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "xlateui/element.h"

namespace xlateui {

class Label;

class Tab : public Element {
public:
    Tab(ResourceId id, Element* parent, int index, std::string_view name, std::function<void(int)> on_clicked);
    std::string_view get_type_name() const override { return "Tab"; }
    void process_event(const Event& event) override;

    int get_index() const { return index_; }
    bool is_selected() const { return selected_; }
    bool is_visible() const { return visible_; }
    Label* get_label() const { return label_; }
    Element* get_indicator() const { return indicator_; }

    Style hover_style;
    Style checked_style;
    Style focus_style;
    Style disabled_style;

protected:
    void on_pressed() override;
    void on_focus_changed(bool focused) override;
    void on_enabled_changed(bool enabled) override;
    void on_update() override;

private:
    friend class TabSet;

    int index_;
    bool selected_ = false;
    std::function<void(int)> on_clicked_;
    Label* label_ = nullptr;
    Element* indicator_ = nullptr;
    bool visible_ = true;
};

class TabSet : public Element {
public:
    TabSet(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "TabSet"; }

    // The first tab becomes the selected one without a notification; the
    // new tab's index.
    int add_tab(std::string_view name);
    void set_tab_selected_callback(std::function<void(int)> callback) { on_tab_selected_ = std::move(callback); }
    // Ignores an index past the tabs or equal to the selected one; a negative
    // index is stored and leaves every tab unselected.
    void set_selected_tab(int index, bool notify);
    void focus_selected_tab();
    // The next visible tab going round from `from` by step (+1 or -1): `from`
    // itself when no other is visible, -1 when none is or there are no tabs.
    int get_next_visible_tab(int from, int step) const;
    // Hidden tabs are disabled and not focusable; hiding the selected tab
    // selects the next visible one (or -1) with a notification.
    void set_tab_visible(int index, bool visible);

    int get_selected_index() const { return selected_index_; }
    const std::vector<Tab*>& get_tabs() const { return tabs_; }

    // The names the modal's callers use for the same operations.
    void set_on_change(std::function<void(int)> callback) { set_tab_selected_callback(std::move(callback)); }
    void set_active_tab(int index, bool notify) { set_selected_tab(index, notify); }
    void focus_active_tab() { focus_selected_tab(); }
    int next_visible_tab(int from, int step) const { return get_next_visible_tab(from, step); }
    int get_active_index() const { return selected_index_; }

private:
    void mark(Tab& tab, bool selected);

    std::vector<Tab*> tabs_;
    std::function<void(int)> on_tab_selected_;
    int selected_index_ = -1;
};

} // namespace xlateui
