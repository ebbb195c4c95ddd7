// The event pump: quit requests and the hand-off to the UI.
#include <SDL.h>

#include "xlateui/input.h"
#include "xlateui/input_events.h"
#include "xlateui/input_services.h"

namespace xlateinput {

bool handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        if (runtime_services().is_game_started()) {
            ui_services().open_quit_game_prompt();
            ui_services().on_controller_input();
            return false;
        }
        runtime_services().quit();
        return true;
    default:
        ui_services().queue_event(event);
        return false;
    }
}

void EventPump::pump() {
    SDL_Event event;
    // The event is taken before the flag is tested.
    while (SDL_PollEvent(&event) && !stopped_) {
        stopped_ = handle_event(event);
    }
}

EventPump& event_pump() {
    static EventPump instance;
    return instance;
}

void handle_sdl_events() {
    event_pump().pump();
}

} // namespace xlateinput
