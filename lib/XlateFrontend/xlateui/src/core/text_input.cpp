/*
 * Wraps an input element, optionally a password field, and mirrors its content in text_. Edits
 * arrive as Text events, which update text_ and then run the change callbacks, while set_text
 * writes the field directly without calling them.
 */
#include "xlateui/text_input.h"

#include "xlateui/theme.h"

namespace xlateui {

TextInput::TextInput(ResourceId id, Element* parent, bool text_visible)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Text), "input", false) {
    if (!text_visible) {
        set_attribute("type", "password");
    }
    set_min_width(60, Unit::Dp);
    set_border_color(ThemeColor::TextA50);
    set_border_width(theme_border_width, Unit::Dp);
    // Border and padding together take 8 dp on each side, whatever the border width.
    set_padding(8 - theme_border_width, Unit::Dp);
    set_border_radius(theme_radius_small, Unit::Dp);
    set_focusable(true);
    set_nav_auto(NavDirection::Up);
    set_nav_auto(NavDirection::Down);
    set_tab_index_auto();
    focus_style.set_border_color(ThemeColor::Primary);
    add_style(&focus_style, "focus");
}

void TextInput::set_text(std::string_view text) {
    // The attribute is written first and read back, so text_ holds what the field kept. Without a
    // base element the given text is stored as it is.
    set_attribute("value", std::string(text));
    // The field may have cut or cleaned it (a single line, bounded length).
    text_ = get_base() ? get_base()->GetAttribute("value", std::string(text)) : std::string(text);
}

void TextInput::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            // The callback runs before the focus style is switched.
            if (focus_callback_) {
                focus_callback_(active);
            }
            set_style_enabled("focus", active);
            break;
        }
        case EventType::Text: {
            text_ = std::get<EventText>(event.payload).text;
            // The list of the edit: a callback that adds one does not run it now.
            const auto callbacks = text_changed_callbacks_;
            for (const auto& callback : callbacks) {
                callback(text_);
            }
            break;
        }
        default:
            break;
    }
}

} // namespace xlateui
