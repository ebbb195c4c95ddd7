/*
 * Runs one shared modal prompt whose elements are built once and rewritten for each use.
 * init_prompt_context() must come first; the open functions then fill the texts, buttons and
 * action slots through open_prompt() and show the context. A button press goes to answer_prompt(),
 * while close_prompt() and a replacing prompt count as cancelling. Actions are moved out of their
 * slots under the prompt lock and run after it is released, so they can open another prompt. Where
 * both locks are needed, the UI-state lock is taken before the prompt lock.
 */
#include "xlateui/prompt.h"

#include <mutex>
#include <stdexcept>

#include "xlate/runtime.h"
#include "xlateui/doc/context.h"
#include "xlateui/document.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

constexpr int kPromptButtonHeight = 72;
constexpr float kPromptButtonMinWidth = 185;

// The element pointers are set by init_prompt_context() and are null before it; open_prompt()
// relies on the context check to keep from using them too early.
struct PromptState {
    // The prompt lock: the action slots.
    std::mutex mutex;
    ContextId context = ContextId::null();
    Label* header = nullptr;
    Label* text = nullptr;
    Element* button_row = nullptr;
    Button* confirm = nullptr;
    Button* cancel = nullptr;
    PromptAction confirm_action;
    PromptAction cancel_action;
};

// A function-local static is constructed on the first call, and C++ makes that construction safe
// when threads race for it.
PromptState& prompt_state() {
    static PromptState state;
    return state;
}

// Choice shows both buttons, Info shows the cancel button alone, and Notification shows none, so
// it has to be closed from code.
enum class PromptKind { Choice, Info, Notification };

Element* make_div(ContextId context, Element* parent) {
    return context.create_element<Element>(parent, 0u, std::string("div"), false);
}

ContextId require_prompt_context(PromptState& state) {
    if (state.context == ContextId::null()) {
        throw std::runtime_error("The prompt context has not been created. Run xlateui::init_prompt_context() first.");
    }
    return state.context;
}

// Hides the prompt context when it is shown.
void hide_prompt(ContextId context) {
    ReopenContextOnExit remembered;
    UiStateLock ui(ui_state_mutex());
    // Tested under the lock because the prompt may have been hidden by another path since the
    // caller looked.
    if (is_context_shown(context)) {
        hide_context(context);
    }
}

void open_prompt(PromptKind kind, std::string header, std::string content, std::string confirm_text,
                 std::string cancel_text, PromptAction confirm_action, PromptAction cancel_action,
                 ButtonStyle confirm_style, ButtonStyle cancel_style, bool focus_cancel) {
    // Reuses the shared elements for a new prompt, whether or not one is showing. It throws before
    // changing anything if the context was never created.
    PromptState& state = prompt_state();
    // Step order: no record mutex is held while the UI-state lock is awaited.
    ReopenContextOnExit remembered;
    UiStateLock ui(ui_state_mutex());
    const ContextId context = require_prompt_context(state);
    context.open();
    PromptAction previous_cancel;
    {
        std::lock_guard lock(state.mutex);
        // Saved before the slots are overwritten, since the old prompt's cancel action may still
        // have to run at the end. The slot is then cleared, because a moved-from object is not
        // sure to be empty.
        previous_cancel = std::move(state.cancel_action);
        state.cancel_action = nullptr;
        state.header->set_text(header);
        state.text->set_text(content);
        switch (kind) {
            case PromptKind::Choice:
                state.button_row->set_display(Display::Flex);
                state.confirm->set_display(Display::Flex);
                state.confirm->set_text(confirm_text);
                state.confirm->set_style(confirm_style);
                state.cancel->set_display(Display::Flex);
                state.cancel->set_text(cancel_text);
                state.cancel->set_style(cancel_style);
                state.confirm_action = std::move(confirm_action);
                state.cancel_action = std::move(cancel_action);
                break;
            case PromptKind::Info:
                state.button_row->set_display(Display::Flex);
                // The buttons keep their display from the last prompt, so each kind sets both; an
                // Info prompt after a Choice would otherwise still show the confirm button.
                state.confirm->set_display(Display::None);
                state.cancel->set_display(Display::Flex);
                state.cancel->set_text(cancel_text);
                state.cancel->set_style(cancel_style);
                // Cleared so that an earlier prompt's confirm action cannot survive behind a
                // hidden button.
                state.confirm_action = nullptr;
                state.cancel_action = std::move(cancel_action);
                break;
            case PromptKind::Notification:
                state.button_row->set_display(Display::None);
                state.confirm->set_display(Display::None);
                state.cancel->set_display(Display::None);
                state.confirm_action = nullptr;
                state.cancel_action = nullptr;
                break;
        }
    }
    // Info always starts on cancel, its sole visible button. A Choice starts there when
    // focus_cancel is set, and on confirm when it is not.
    const bool to_cancel = (kind == PromptKind::Choice && focus_cancel) || kind == PromptKind::Info;
    Button* first = to_cancel ? state.cancel : state.confirm;
    Button* other = to_cancel ? state.confirm : state.cancel;
    // Shown in mouse mode (a window close switches to it), nothing is
    // focused; the first key then focuses by the attribute, so it finds the
    // chosen button and not the first one in tab order.
    first->get_base()->SetAttribute("autofocus", true);
    // Needed because the buttons are shared: the attribute may be left from the last prompt, and
    // two buttons carrying it would make the first focus depend on their order.
    other->get_base()->RemoveAttribute("autofocus");
    context.close();
    context.set_autofocus_element(first);
    // A prompt still on screen is changed in place and its cancel action runs, with the prompt
    // lock already released. If the context was hidden some other way, the leftover action is
    // dropped without running.
    if (is_context_shown(context)) {
        // The replaced prompt counts as cancelled.
        if (previous_cancel) {
            previous_cancel();
        }
    } else {
        show_context(context);
    }
}

// Takes the pressed button's action, empties both slots, hides the prompt
// and runs the action: hiding after it would hide a prompt the action
// opened, and that opener would cancel the prompt just answered.
void answer_prompt(bool confirm) {
    PromptState& state = prompt_state();
    PromptAction action;
    {
        // Taking the action and emptying both slots happens in one locked step, so a second quick
        // press finds nothing and the action runs once.
        std::lock_guard lock(state.mutex);
        action = std::move(confirm ? state.confirm_action : state.cancel_action);
        state.confirm_action = nullptr;
        state.cancel_action = nullptr;
    }
    if (state.context != ContextId::null()) {
        hide_prompt(state.context);
    }
    // A button may have been given no action; it then just closes the prompt.
    if (action) {
        action();
    }
}

} // namespace

// Builds the prompt's element tree, a dimming layer with a centred box over it, and leaves it
// hidden. Texts are blank here because open_prompt() sets them before the context is shown.
void init_prompt_context() {
    PromptState& state = prompt_state();
    ReopenContextOnExit remembered;
    const ContextId context = create_context();
    context.open();
    Element* root = context.get_root_element();

    Element* frame = make_div(context, root);
    frame->set_display(Display::Flex);
    frame->set_flex_direction(FlexDirection::Column);
    frame->set_background_color(ThemeColor::Transparent);

    Element* overlay = make_div(context, frame);
    overlay->set_background_color(ThemeColor::BGOverlay);
    // Fills the frame behind the centred box. It is created before the box's holder, which places
    // it earlier in the tree.
    overlay->fill_parent();

    Element* centre = make_div(context, frame);
    centre->set_display(Display::Flex);
    centre->fill_parent();
    centre->set_align_items(AlignItems::Center);
    centre->set_justify_content(JustifyContent::Center);

    Element* box = make_div(context, centre);
    box->set_display(Display::Flex);
    box->set_position(Position::Relative);
    box->set_flex_grow(1);
    box->set_flex_shrink(1);
    box->set_flex_basis(100, Unit::Percent);
    box->set_flex_direction(FlexDirection::Column);
    box->set_width(100, Unit::Percent);
    box->set_max_width(700, Unit::Dp);
    box->set_height_auto();
    box->set_margin_auto();
    box->set_border_width(theme_border_width, Unit::Dp);
    box->set_border_radius(theme_radius_large, Unit::Dp);
    box->set_border_color(ThemeColor::WhiteA20);
    box->set_background_color(ThemeColor::ModalOverlay);

    auto* header = context.create_element<Label>(box, LabelStyle::Header);
    header->set_margin(24, Unit::Dp);
    auto* text = context.create_element<Label>(box, LabelStyle::Normal);
    text->set_margin(24, Unit::Dp);
    text->set_margin_top(0, Unit::Dp);

    Element* row = make_div(context, box);
    row->set_display(Display::Flex);
    row->set_flex_direction(FlexDirection::Row);
    row->set_as_navigation_container(NavContainerType::Horizontal);
    row->set_justify_content(JustifyContent::SpaceBetween);
    row->set_align_items(AlignItems::Center);
    row->set_padding(24, Unit::Dp);
    row->set_border_top_width(theme_border_width, Unit::Dp);
    row->set_border_top_color(ThemeColor::BorderSoft);

    auto* confirm = context.create_element<Button>(row, "", ButtonStyle::Success, kPromptButtonHeight);
    confirm->set_min_width(kPromptButtonMinWidth, Unit::Dp);
    auto* cancel = context.create_element<Button>(row, "", ButtonStyle::Danger, kPromptButtonHeight);
    cancel->set_min_width(kPromptButtonMinWidth, Unit::Dp);
    // Attached once, for good. What a press does varies through the action slots, so no callbacks
    // pile up on the shared buttons as prompts come and go.
    confirm->add_pressed_callback(on_prompt_confirm);
    cancel->add_pressed_callback(on_prompt_cancel);
    context.close();

    // The state is filled in after the tree is complete, so a context id that is not null goes
    // with elements that exist.
    std::lock_guard lock(state.mutex);
    state.context = context;
    state.header = header;
    state.text = text;
    state.button_row = row;
    state.confirm = confirm;
    state.cancel = cancel;
    state.confirm_action = nullptr;
    state.cancel_action = nullptr;
}

// Null until init_prompt_context() has run, so callers must allow for that.
ContextId get_prompt_context_id() {
    return prompt_state().context;
}

void open_choice_prompt(std::string header, std::string content, std::string confirm_text, std::string cancel_text,
                        PromptAction confirm_action, PromptAction cancel_action, ButtonStyle confirm_style,
                        ButtonStyle cancel_style, bool focus_cancel) {
    open_prompt(PromptKind::Choice, std::move(header), std::move(content), std::move(confirm_text),
                std::move(cancel_text), std::move(confirm_action), std::move(cancel_action), confirm_style,
                cancel_style, focus_cancel);
}

// The one button is the cancel button, so action sits in the cancel slot. It therefore runs on a
// press, and also when the prompt is closed by close_prompt() or replaced while shown.
void open_info_prompt(std::string header, std::string content, std::string button_text, PromptAction action,
                      ButtonStyle button_style) {
    open_prompt(PromptKind::Info, std::move(header), std::move(content), {}, std::move(button_text), nullptr,
                std::move(action), ButtonStyle::Success, button_style, true);
}

// Has no buttons and no actions: it stays until close_prompt() hides it or another prompt takes
// its place, and neither event calls anything back.
void open_notification(std::string header, std::string content) {
    open_prompt(PromptKind::Notification, std::move(header), std::move(content), {}, {}, nullptr, nullptr,
                ButtonStyle::Success, ButtonStyle::Danger, false);
}

// Closing from code is an answer of cancel: the cancel action runs and the confirm action is
// discarded. When no prompt is showing, nothing runs.
void close_prompt() {
    PromptState& state = prompt_state();
    const ContextId context = state.context;
    // The null test comes first, so that is_context_shown() is not asked about a context that was
    // never created.
    if (context == ContextId::null() || !is_context_shown(context)) {
        return;
    }
    PromptAction action;
    {
        std::lock_guard lock(state.mutex);
        action = std::move(state.cancel_action);
        state.cancel_action = nullptr;
        state.confirm_action = nullptr;
    }
    // Hidden first, so an action that opens a prompt leaves it shown.
    hide_prompt(context);
    if (action) {
        action();
    }
}

// Focus starts on Cancel, so a confirm key pressed by habit does not end the game. The cancel
// action does nothing beyond letting the prompt close.
void open_quit_game_prompt() {
    open_choice_prompt(
        "Are you sure you want to quit?", "Any progress since your last save will be lost.", "Quit", "Cancel",
        [] { xlate::quit(); }, [] {}, ButtonStyle::Danger, ButtonStyle::Tertiary, true);
}

void on_prompt_confirm() {
    answer_prompt(true);
}

void on_prompt_cancel() {
    answer_prompt(false);
}

doc::Element* find_next_focusable(doc::Element* from) {
    return doc::FindNextFocusable(from, true);
}

} // namespace xlateui
