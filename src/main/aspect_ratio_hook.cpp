#include "aspect_ratio_hook.h"

#include <SDL.h>

#include "kestrel/graphics_config.h"
#include "shell_callbacks.h"

namespace brx {

float expanded_aspect_ratio(float default_aspect, int32_t ar_option, int width, int height) {
    if (ar_option != kAspectRatioExpand || width <= 0 || height <= 0) {
        return default_aspect;
    }
    const float window = static_cast<float>(width) / static_cast<float>(height);
    return window > default_aspect ? window : default_aspect;
}

// Runs on the game thread that renders; the settings come guarded by the OS
// layer, the window's size from SDL.
void aspect_ratio_hook(uint8_t*, xlate_context* ctx) {
    const int32_t ar_option = kestrel::renderer::get_graphics_config().ar_option;
    int width = 0;
    int height = 0;
    if (ar_option == kAspectRatioExpand) {
        if (SDL_Window* window = get_window()) {
            SDL_GetWindowSizeInPixels(window, &width, &height);
        }
    }
    ctx->f0.fl = expanded_aspect_ratio(ctx->f12.fl, ar_option, width, height);
}

} // namespace brx
