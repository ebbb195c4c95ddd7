// The native "select" control: a drop-down list of its "option" children,
// holding the chosen option's "value" attribute in its own "value".
// It generates three children, reachable by tag: "selectvalue" (the chosen
// option's text; "checked" while the list is open), "selectarrow" and
// "selectbox" (the list, where option children are moved as they are
// added; display none while closed). A choice by the user writes "value"
// and sends "change" with the parameter "value"; setting "value" from code,
// or an option's "value" changing, chooses silently. An option matches only
// through a "value" attribute of its own.
#pragma once

#include <string>
#include <vector>

#include "xlateui/doc/element.h"

namespace xlateui::doc {

// Every "option" element: a change of its "value" makes the select it is an
// entry of choose again, since options may get their value only after they
// joined the list.
class ElementFormControlOption : public Element {
public:
    explicit ElementFormControlOption(std::string tag = "option");

protected:
    void OnAttributeChange(const std::vector<std::string>& changed_attributes) override;
};

class ElementFormControlSelect : public Element {
public:
    explicit ElementFormControlSelect(std::string tag = "select");
    ~ElementFormControlSelect() override;

    const std::string& GetValue() const { return value_; }
    // The options in list order.
    std::vector<Element*> GetOptions() const;
    // Index of the chosen option, -1 when none holds the value.
    int GetSelection() const { return selection_; }
    bool IsOpen() const { return open_; }
    // Index the keyboard moves while the list is open.
    int GetHighlight() const { return highlight_; }

    void Open();
    // Closes without choosing.
    void Close();

protected:
    void OnAttributeChange(const std::vector<std::string>& changed_attributes) override;
    void OnChildAdd(Element* child) override;
    void OnLayout() override;

private:
    friend class ElementFormControlOption;

    class Listener final : public EventListener {
    public:
        explicit Listener(ElementFormControlSelect& owner) : owner_(owner) {}
        void ProcessEvent(Event& event) override { owner_.HandleEvent(event); }
        // The watched document went first.
        void OnDetach(Element* element) override {
            if (element == owner_.watching_) {
                owner_.watching_ = nullptr;
            }
        }

    private:
        ElementFormControlSelect& owner_;
    };

    void HandleEvent(Event& event);
    void HandleKey(Event& event);
    // The user's choice: value written, shown, "change" sent when it differs.
    void Choose(int index);
    // Chooses the first option whose own "value" equals the value, or none.
    void SyncSelection();
    void SyncShownText();
    void SetHighlight(int index);
    // The generated part of that tag, made again when something took it away.
    Element* Part(const char* tag);
    // The option under the element, -1 when it is not inside one.
    int OptionIndexOf(const Element* element) const;
    bool IsDisabled() const { return HasAttribute("disabled"); }
    void WatchPresses(bool watch);

    Listener listener_{*this};
    std::string value_;
    int selection_ = -1;
    int highlight_ = -1;
    bool open_ = false;
    // The document whose presses close the open list.
    Element* watching_ = nullptr;
    bool making_parts_ = false;
    bool writing_value_ = false;
};

} // namespace xlateui::doc
