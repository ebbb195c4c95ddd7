// SDL events into a context: mouse motion, buttons and wheel, keys with
// modifiers, text input; and the system cursor the hovered element asks for.
#pragma once

#include <string>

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
// The system cursors the documents ask for: the hand for an element whose
// cursor is "pointer", else the arrow.
enum class SystemCursor : int { Arrow, Hand };
SystemCursor SystemCursorFor(const std::string& cursor);
// SDL's cursor for it, made at the first use and kept (SDL frees it at quit).
SDL_Cursor* GetSdlSystemCursor(SystemCursor cursor);
// Sets it as SDL's cursor, on the thread that owns SDL's video (the main
// thread's event pump); null when SDL has no such cursor.
void ApplySdlCursor(SystemCursor cursor);

} // namespace xlateui::doc
