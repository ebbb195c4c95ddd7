#include <SDL.h>

#include "xlate/runtime.h"
#include "xlateui/input.h"

namespace xlateinput {

void handle_sdl_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            xlate::quit();
            break;
        default:
            break;
        }
    }
}

} // namespace xlateinput
