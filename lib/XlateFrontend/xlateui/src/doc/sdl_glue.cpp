// SDL keycodes to key identifiers and SDL events to context input.
#include "xlateui/doc/sdl_glue.h"

#include <array>
#include <string>

namespace xlateui::doc {

using namespace input;

namespace {

// Feeds SDL events into a Context and provides SDL's clipboard and system cursors to the document
// code. ProcessSdlEvent translates keys, modifiers and buttons through the converters here and
// returns the context's answer, or false for events it does not pass on. Cursors take a separate
// path, from a name through SystemCursorFor to ApplySdlCursor, which reuses the cursors cached in
// GetSdlSystemCursor.
struct KeyRow {
    SDL_Keycode sdl;
    KeyIdentifier key;
};

// Holds the keys that ConvertSdlKey does not cover by ranges; a key missing from both becomes
// KI_UNKNOWN.
constexpr std::array<KeyRow, 12> kKeys = {{
    {SDLK_SPACE, KI_SPACE},
    {SDLK_BACKSPACE, KI_BACK},
    {SDLK_TAB, KI_TAB},
    {SDLK_RETURN, KI_RETURN},
    {SDLK_ESCAPE, KI_ESCAPE},
    {SDLK_LEFT, KI_LEFT},
    {SDLK_UP, KI_UP},
    {SDLK_RIGHT, KI_RIGHT},
    {SDLK_DOWN, KI_DOWN},
    {SDLK_HOME, KI_HOME},
    {SDLK_END, KI_END},
    {SDLK_DELETE, KI_DELETE},
}};

class SdlClipboard final : public Clipboard {
public:
    std::string GetText() override {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL hands over an allocated string that the caller must free, so it is copied first;
        // SDL_free accepts null.
        SDL_free(text);
        return out;
    }
    void SetText(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
};

} // namespace

Clipboard& GetSdlClipboard() {
    // Static because SetClipboard is given its address, which has to outlive the call.
    static SdlClipboard clipboard;
    return clipboard;
}

// Letters, digits and function keys are mapped by distance from the start of their run, so the KI_
// values must be consecutive too: SDLK_c is 2 past SDLK_a and becomes KI_A + 2.
KeyIdentifier ConvertSdlKey(SDL_Keycode key) {
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<KeyIdentifier>(KI_0 + (key - SDLK_0));
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<KeyIdentifier>(KI_A + (key - SDLK_a));
    }
    // SDL numbers F1..F12 and F13..F24 as two runs.
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return static_cast<KeyIdentifier>(KI_F1 + (key - SDLK_F1));
    }
    if (key >= SDLK_F13 && key <= SDLK_F24) {
        return static_cast<KeyIdentifier>(KI_F13 + (key - SDLK_F13));
    }
    for (const KeyRow& row : kKeys) {
        if (row.sdl == key) {
            return row.key;
        }
    }
    return KI_UNKNOWN;
}

int ConvertSdlKeyModifiers(Uint16 sdl_modifiers) {
    int state = 0;
    // The KMOD_ masks for Ctrl, Shift, Alt and GUI cover the left and right keys, so either one
    // sets the flag.
    state |= (sdl_modifiers & KMOD_CTRL) ? KM_CTRL : 0;
    state |= (sdl_modifiers & KMOD_SHIFT) ? KM_SHIFT : 0;
    state |= (sdl_modifiers & KMOD_ALT) ? KM_ALT : 0;
    state |= (sdl_modifiers & KMOD_GUI) ? KM_META : 0;
    state |= (sdl_modifiers & KMOD_CAPS) ? KM_CAPSLOCK : 0;
    state |= (sdl_modifiers & KMOD_NUM) ? KM_NUMLOCK : 0;
    return state;
}

// The order differs from SDL's, where middle comes before right. Other buttons give -1, which
// ProcessSdlEvent does not forward.
int ConvertSdlMouseButton(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

bool ProcessSdlEvent(Context& context, const SDL_Event& event) {
    // Fields copy and paste through SDL once SDL's events reach them.
    if (!GetClipboard()) {
        SetClipboard(&GetSdlClipboard());
    }
    // SDL's mouse events carry no modifiers, so the current state is read for them; key events use
    // the state stored in the event.
    const int modifiers = ConvertSdlKeyModifiers(static_cast<Uint16>(SDL_GetModState()));
    switch (event.type) {
        case SDL_MOUSEMOTION:
            return context.ProcessMouseMove(event.motion.x, event.motion.y, modifiers);
        case SDL_MOUSEBUTTONDOWN: {
            const int button = ConvertSdlMouseButton(event.button.button);
            return button >= 0 && context.ProcessMouseButtonDown(button, modifiers);
        }
        case SDL_MOUSEBUTTONUP: {
            const int button = ConvertSdlMouseButton(event.button.button);
            return button >= 0 && context.ProcessMouseButtonUp(button, modifiers);
        }
        case SDL_MOUSEWHEEL:
            // SDL counts up as positive; documents scroll down for positive.
            return context.ProcessMouseWheel({static_cast<float>(-event.wheel.x), static_cast<float>(-event.wheel.y)},
                                             modifiers);
        case SDL_KEYDOWN:
            return context.ProcessKeyDown(ConvertSdlKey(event.key.keysym.sym),
                                          ConvertSdlKeyModifiers(event.key.keysym.mod));
        case SDL_KEYUP:
            return context.ProcessKeyUp(ConvertSdlKey(event.key.keysym.sym),
                                        ConvertSdlKeyModifiers(event.key.keysym.mod));
        case SDL_TEXTINPUT:
            // The length is bounded by the event's fixed array, so reading stops there even
            // without a terminator.
            return context.ProcessTextInput(
                std::string(event.text.text, strnlen(event.text.text, sizeof event.text.text)));
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                return context.ProcessMouseLeave();
            }
            return false;
        default:
            return false;
    }
}

SystemCursor SystemCursorFor(const std::string& cursor) {
    return cursor == "pointer" ? SystemCursor::Hand : SystemCursor::Arrow;
}

SDL_Cursor* GetSdlSystemCursor(SystemCursor cursor) {
    static SDL_Cursor* arrow = nullptr;
    static SDL_Cursor* hand = nullptr;
    const bool pointer = cursor == SystemCursor::Hand;
    // A reference to the static slot, so the assignment below fills the cache. If creation fails
    // the slot stays null and the next call tries again.
    SDL_Cursor*& made = pointer ? hand : arrow;
    if (!made) {
        made = SDL_CreateSystemCursor(pointer ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    }
    return made;
}

void ApplySdlCursor(SystemCursor cursor) {
    SDL_Cursor* made = GetSdlSystemCursor(cursor);
    // Skips the call when the cursor is already active, and leaves the current one in place when
    // none could be made.
    if (made && SDL_GetCursor() != made) {
        SDL_SetCursor(made);
    }
}

} // namespace xlateui::doc
