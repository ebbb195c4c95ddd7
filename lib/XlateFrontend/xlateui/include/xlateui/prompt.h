// The one prompt context that shows short dialogs over everything else: a
// question with a confirm and a cancel button, a message with one button, or
// a notification without buttons. A new prompt replaces the one on screen,
// which counts as cancelled. Also the tab-order search.
//
// Locks: the openers run on the main thread and on the present thread. They
// close the thread's open context, take the UI-state lock, then open the
// prompt context, and only then take the prompt lock (a plain mutex guarding
// the action slots). The prompt lock is released before any action runs and
// before the prompt is tested for being shown, shown or hidden, so an action
// may itself open or close a prompt.
#pragma once

#include <functional>
#include <string>

#include "xlateui/button.h"
#include "xlateui/ui_context.h"

namespace xlateui {

namespace doc {
class Element;
}

using PromptAction = std::function<void()>;

// Builds the prompt context and its elements, not shown; the UI's start-up
// step. The openers throw a runtime error before it ran.
void init_prompt_context();
ContextId get_prompt_context_id();

// focus_cancel gives the first focus to the cancel button, else to confirm.
void open_choice_prompt(std::string header, std::string content, std::string confirm_text, std::string cancel_text,
                        PromptAction confirm_action, PromptAction cancel_action,
                        ButtonStyle confirm_style = ButtonStyle::Success,
                        ButtonStyle cancel_style = ButtonStyle::Danger, bool focus_cancel = true);
// One button, the cancel button, running the action.
void open_info_prompt(std::string header, std::string content, std::string button_text, PromptAction action,
                      ButtonStyle button_style = ButtonStyle::Danger);
// No buttons: for work in progress, ended by close_prompt or the next prompt.
void open_notification(std::string header, std::string content);
// Cancels and hides a shown prompt; nothing when none is shown.
void close_prompt();
// "Are you sure you want to quit?": Quit asks the runtime to quit, Cancel
// (focused first) does nothing.
void open_quit_game_prompt();

// The button handlers: each takes its action out of its slot and empties the
// other, hides the prompt, then runs the action, so an action that opens a
// follow-up prompt leaves that one shown.
void on_prompt_confirm();
void on_prompt_cancel();
inline void prompt_confirm_pressed() {
    on_prompt_confirm();
}
inline void prompt_cancel_pressed() {
    on_prompt_cancel();
}

// The next element in tab order after `from`, wrapping round to the start;
// null when the document has none.
doc::Element* find_next_focusable(doc::Element* from);

} // namespace xlateui
