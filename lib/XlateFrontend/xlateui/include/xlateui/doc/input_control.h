// The native "input" control: a single-line text field holding its value
// in the "value" attribute, with a caret, a selection, the editing keys,
// the clipboard and type="password" masking. Each edit by the user sends a
// "change" event with the new value; setting "value" from code does not.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/doc/element.h"

namespace xlateui::doc {

// The system clipboard. The SDL glue installs SDL's when it handles its
// first event; without one, copy does nothing and paste pastes nothing.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};
void SetClipboard(Clipboard* clipboard);
Clipboard* GetClipboard();

// Edges of the caret or of a selection rectangle, in context pixels.
struct FieldRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

class ElementFormControlInput : public Element {
public:
    // Code points a field holds; longer values (pasted, typed or set) are
    // cut there.
    static constexpr size_t kMaxLength = 1024;
    // What a password field shows for each code point.
    static constexpr std::string_view kMaskCharacter = "\u2022";

    explicit ElementFormControlInput(std::string tag = "input");
    ~ElementFormControlInput() override;

    const std::string& GetValue() const { return value_; }
    // The text on screen: the value, or one mask character per code point.
    std::string GetDisplayText() const;
    bool IsPassword() const;
    // Positions in code points; the caret is one end of the selection, the
    // anchor the other (equal when nothing is selected).
    size_t GetCaret() const { return caret_; }
    size_t GetSelectionStart() const { return std::min(caret_, anchor_); }
    size_t GetSelectionEnd() const { return std::max(caret_, anchor_); }
    void SetSelectionRange(size_t anchor, size_t caret);

    // After layout: where the caret and the selection are drawn (the
    // selection empty when nothing is selected).
    FieldRect GetCaretRect() const;
    FieldRect GetSelectionRect() const;

protected:
    void OnAttributeChange(const std::vector<std::string>& changed_attributes) override;

private:
    class Listener final : public EventListener {
    public:
        explicit Listener(ElementFormControlInput& owner) : owner_(owner) {}
        void ProcessEvent(Event& event) override { owner_.HandleEvent(event); }

    private:
        ElementFormControlInput& owner_;
    };

    void HandleEvent(Event& event);
    void HandleKey(Event& event);
    // Replaces the selection with the text (sanitised and cut to the
    // length left); true when the value changed.
    bool Insert(std::u32string_view text);
    bool EraseSelection();
    void MoveCaret(size_t to, bool extend);
    void Copy(bool cut);
    // Writes the value into "value", updates the shown text and sends
    // "change" with the value.
    void Changed();
    void SyncShownText();
    // Scrolls so that the caret shows.
    void KeepCaretVisible();
    size_t IndexAt(float x) const;
    // The distance from the text's start of each boundary, 0 to the length.
    std::vector<float> Offsets() const;
    float OffsetOf(size_t index) const;
    ElementText* ShownText();
    const ElementText* FindShownText() const;
    bool IsDisabled() const;

    Listener listener_{*this};
    std::u32string text_;
    std::string value_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    bool writing_value_ = false;
    bool selecting_ = false;
};

} // namespace xlateui::doc
