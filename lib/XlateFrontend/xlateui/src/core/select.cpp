/*
 * Builds a drop-down: a select element placed in a wrapper that also holds a focus border and a
 * caret, with one child element per entry. The constructor checks the built-in parts, styles them,
 * makes the entries and queues the first update. Each update then compares the open state and the
 * highlighted entry with what was last shown, and restyles on a difference. A choice arrives as a
 * Text event with the new value, which on_change looks up in options_ to move the active mark,
 * store the index and run the callbacks. options_ and option_elements_ run in parallel, so one
 * index serves both.
 */
#include "xlateui/select.h"

#include <algorithm>
#include <cstdio>

#include "xlateui/borders.h"
#include "xlateui/doc/select_control.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

constexpr uint32_t kOptionEvents = event_bit(EventType::Click) | event_bit(EventType::Focus) |
                                   event_bit(EventType::Hover) | event_bit(EventType::Enable);
// Text events bring the chosen value to process_event; the entries themselves do not ask for them.
constexpr uint32_t kSelectEvents = kOptionEvents | event_bit(EventType::Text);
constexpr const char* kParts[] = {"selectbox", "selectvalue", "selectarrow"};
constexpr float kCaretOpenDegrees = 180;

void set_disabled_look(Style& style) {
    style.set_color(ThemeColor::TextDim, 128);
    style.set_background_color(ThemeColor::Transparent);
    // An alpha given here replaces the theme's own, so the border takes a quarter of that one
    // instead of a fixed number: 255 becomes 63 by integer division.
    style.set_border_color(ThemeColor::ElevatedBorder, get_theme_color(ThemeColor::ElevatedBorder).a / 4);
    style.set_cursor(Cursor::None);
}

} // namespace

Option::Option(ResourceId id, Element* parent, SelectOption option)
    : Element(id, parent, kOptionEvents, "option", false), option_(std::move(option)) {
    // The parameter has been moved into option_, so only the member may be read in this body.
    set_attribute("value", option_.value);
    set_position(Position::Relative);
    auto* label = get_current_context_id().create_element<Label>(this, option_.text, Typography{6});
    label->set_padding_left(8, Unit::Dp);
    // Hover is told to the element under the pointer only: the text must
    // not take it from the entry.
    label->set_pointer_events(PointerEvents::None);

    // The edge is 4 Dp wide from the start and only its colour changes, so hover and active styles
    // do not shift the text.
    set_border_left_width(4, Unit::Dp);
    set_border_left_color(ThemeColor::Transparent);
    set_color(ThemeColor::TextDim);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width_auto();
    set_overflow(Overflow::Hidden);
    set_min_width(128, Unit::Dp);
    set_typography(Typography{6});
    set_background_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);

    // Both states get the same look, so an entry reached by the keys, on which Select switches
    // "focus" on, looks like one under the pointer.
    for (Style* s : {&hover_style, &focus_style}) {
        s->set_color(ThemeColor::TextActive);
        s->set_background_color(ThemeColor::Elevated);
        s->set_border_left_color(ThemeColor::Elevated);
    }
    disabled_style.set_color(ThemeColor::TextDim, 128);
    disabled_style.set_background_color(ThemeColor::Transparent);
    disabled_style.set_border_left_color(ThemeColor::Transparent);
    disabled_style.set_cursor(Cursor::None);
    active_style.set_border_left_color(ThemeColor::PrimaryL);
    active_style.set_color(ThemeColor::PrimaryL);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&active_style, "active");
}

// The active mark belongs to the chosen entry and is separate from "focus", which follows the
// highlight; one entry can carry both.
void Option::set_active(bool active) {
    active_ = active;
    set_style_enabled("active", active);
}

void Option::process_event(const Event& event) {
    translate_control_event(event);
}

void Option::on_hover_changed(bool) {
    std::printf("Option hovered: %s\n", option_.text.c_str());
}

Select::Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string initial_value)
    : Element(id, parent, kSelectEvents, "select", false), initial_value_(std::move(initial_value)),
      options_(std::move(options)) {
    // Checked before anything is made outside this element, so a control
    // without its parts leaves nothing behind.
    for (const char* part : kParts) {
        get_select_part(part);
    }
    const ContextId context = get_current_context_id();
    wrapper_ = context.create_element<Element>(parent, 0u, std::string("div"), false);
    // The select moves from the given parent into the wrapper. The border and the caret become its
    // siblings, out of reach of the clear_children call in create_options.
    set_parent(wrapper_);
    wrapper_->set_display(Display::Block);
    wrapper_->set_height(48, Unit::Dp);
    wrapper_->set_width(100, Unit::Percent);
    wrapper_->set_position(Position::Relative);
    auto* focus_border = context.create_element<FocusBorder>(wrapper_, true);
    // The select's own radius of 12 plus four border widths: a border width of 1 would give 16.
    focus_border->set_border_radius(theme_border_width * 4 + 12, Unit::Dp);

    set_display(Display::Block);
    set_text_align(TextAlign::Left);
    set_position(Position::Relative);
    set_padding_right(16, Unit::Dp);
    set_padding_left(16, Unit::Dp);
    set_height(48, Unit::Dp);
    set_width(100, Unit::Percent);
    set_min_width(192, Unit::Dp);
    set_border_width(theme_border_width, Unit::Dp);
    set_border_radius(12, Unit::Dp);
    set_border_color(ThemeColor::ElevatedBorder);
    set_typography(Typography{7});
    // Tab index auto too: the arrow keys and the pad reach only such
    // elements.
    enable_focus();
    set_color(ThemeColor::Text);
    set_background_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);

    hover_style.set_color(ThemeColor::TextActive);
    hover_style.set_background_color(ThemeColor::Elevated);
    hover_style.set_border_color(ThemeColor::ElevatedBorder);
    focus_style.set_color(ThemeColor::TextActive);
    focus_style.set_background_color(ThemeColor::Elevated);
    focus_style.set_border_color(ThemeColor::ElevatedBorderHard);
    set_disabled_look(disabled_style);
    set_disabled_look(hover_disabled_style);

    style_parts();
    create_options();

    caret_ = context.create_element<Svg>(wrapper_, "icons/Caret.svg");
    caret_->set_display(Display::Block);
    caret_->set_position(Position::Absolute);
    caret_->set_top(50, Unit::Percent);
    caret_->set_right(16, Unit::Dp);
    // The top edge sits at half the wrapper's height and is pulled up by half the caret's own: 24
    // - 12 = 12 Dp in a 48 Dp wrapper, which leaves 12 Dp below as well.
    caret_->set_translate_2D(0, -50, Unit::Percent);
    caret_->set_width(24, Unit::Dp);
    caret_->set_height(24, Unit::Dp);
    caret_->set_color(ThemeColor::TextDim);
    caret_->set_pointer_events(PointerEvents::None);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&hover_disabled_style, {"hover", "disabled"});
    wrapper_->add_style(&wrapper_focus_style, "focus");
    // The open-state check repeats every frame from here on.
    queue_update();
}

void Select::style_parts() {
    Element box = get_select_part("selectbox");
    box.set_margin_top(4, Unit::Dp);
    box.set_width_auto();
    box.set_padding_top(8, Unit::Dp);
    box.set_padding_bottom(8, Unit::Dp);
    box.set_background_color(ThemeColor::Background3);
    box.set_border_width(theme_border_width, Unit::Dp);
    box.set_border_radius(8, Unit::Dp);
    box.set_border_color(ThemeColor::BorderSoft);

    Element value = get_select_part("selectvalue");
    value.set_display(Display::Block);
    value.set_position(Position::Absolute);
    value.set_top(50, Unit::Percent);
    // An absolute box ignores its parent's padding, so the select's 16 Dp of left padding is
    // repeated here.
    value.set_left(16, Unit::Dp);
    value.set_width_auto();
    value.set_height_auto();
    value.set_translate_2D(0, -50, Unit::Percent);

    // The caret_ made in the constructor is shown instead, as it can be turned with the open
    // state.
    get_select_part("selectarrow").set_display(Display::None);
}

void Select::create_options() {
    clear_children();
    // These pointers refer to the children just removed, so the list must be emptied with them to
    // keep its indices equal to those of options_.
    option_elements_.clear();
    const ContextId context = get_current_context_id();
    for (size_t i = 0; i < options_.size(); i++) {
        auto* option = context.create_element<Option>(this, options_[i]);
        option_elements_.push_back(option);
        // An empty initial value means no preselection, even if an entry's own value is empty.
        if (!initial_value_.empty() && initial_value_ == options_[i].value) {
            set_select_value(options_[i].value);
            selected_index_ = static_cast<int>(i);
            option->set_active(true);
        }
    }
}

// Text that matches no entry clears the active marks but leaves selected_index_ as it was and runs
// no callback. With values a, b, c and the text "c", entry 2 is marked, the index becomes 2 and
// the callbacks get both.
void Select::on_change(const std::string& value) {
    const size_t n = std::min(option_elements_.size(), options_.size());
    if (n == 0) {
        return;
    }
    int matched = -1;
    for (size_t i = 0; i < n; i++) {
        const bool match = options_[i].value == value;
        // Set on entries that do not match as well, since this is what takes the mark off the
        // previous choice.
        option_elements_[i]->set_active(match);
        if (match) {
            matched = static_cast<int>(i);
        }
    }
    if (matched < 0) {
        return;
    }
    selected_index_ = matched;
    // Runs last, so a callback that looks at the control finds the new index and marks in place.
    for (const ChangeCallback& callback : change_callbacks_) {
        callback(options_[matched], selected_index_);
    }
}

// Polled from on_update. The last shown state is kept in list_open_ and shown_highlight_, so
// styles are written only on a change and not every frame.
void Select::check_list_open() {
    const bool open = get_select_part("selectvalue").has_pseudo_class("checked");
    if (open != list_open_) {
        list_open_ = open;
        caret_->set_rotation(open ? kCaretOpenDegrees : 0);
    }
    // The entry the keys moved to looks focused.
    const auto* control = dynamic_cast<const doc::ElementFormControlSelect*>(get_base());
    const int highlight = control ? control->GetHighlight() : -1;
    if (highlight != shown_highlight_) {
        // Visits the old entry and then the new one: going from 1 to 3 switches "focus" off on 1
        // and on for 3. The range check skips -1, which stands for no entry.
        for (const int i : {shown_highlight_, highlight}) {
            if (i >= 0 && i < static_cast<int>(option_elements_.size())) {
                option_elements_[i]->set_style_enabled("focus", i == highlight);
            }
        }
        shown_highlight_ = highlight;
    }
}

void Select::process_event(const Event& event) {
    // Text is looked at only when translate_control_event has not taken the event.
    if (!translate_control_event(event) && event.type == EventType::Text) {
        on_change(std::get<EventText>(event.payload).text);
    }
}

void Select::on_focus_changed(bool focused) {
    // wrapper_focus_style is registered on the wrapper, so the select's own focus has to be passed
    // on to it by hand.
    wrapper_->set_style_enabled("focus", focused);
}

void Select::on_update() {
    check_list_open();
    // Each update asks for the next one; without this the polling would stop after a single pass.
    queue_update();
}

} // namespace xlateui
