// SDL events into a context: mouse motion, buttons and wheel, keys with
// modifiers, text input; and the system cursor the hovered element asks for.
#pragma once

#include <SDL.h>

#include "xlateui/doc/context.h"
#include "xlateui/doc/input.h"
#include "xlateui/doc/input_control.h"

namespace xlateui::doc {

// KI_UNKNOWN for keys outside the table.
input::KeyIdentifier ConvertSdlKey(SDL_Keycode key);
int ConvertSdlKeyModifiers(Uint16 sdl_modifiers);
// 0 left, 1 right, 2 middle; -1 for other buttons.
int ConvertSdlMouseButton(Uint8 sdl_button);

// SDL's clipboard; the first event handed to ProcessSdlEvent installs it
// (SetClipboard) when no other is.
Clipboard& GetSdlClipboard();

// True when an element of the context received the event.
bool ProcessSdlEvent(Context& context, const SDL_Event& event);
// The arrow, or the hand over an element whose cursor is "pointer".
void ApplySdlCursor(const Context& context);

} // namespace xlateui::doc
