// The process-wide UI hooks the program registers before the renderer starts.
// Kept apart from the application so the State can be built without it.
#include "glint/render_hooks.h"

namespace Glint {

namespace {
RenderInitHook initHook = nullptr;
RenderDrawHook drawHook = nullptr;
RenderDeinitHook deinitHook = nullptr;
RenderRedrawHook redrawHook = nullptr;
} // namespace

void setRenderHooks(RenderInitHook init, RenderDrawHook draw, RenderDeinitHook deinit) {
    initHook = init;
    drawHook = draw;
    deinitHook = deinit;
}

RenderInitHook getRenderInitHook() {
    return initHook;
}

RenderDrawHook getRenderDrawHook() {
    return drawHook;
}

RenderDeinitHook getRenderDeinitHook() {
    return deinitHook;
}

void setRenderRedrawHook(RenderRedrawHook redraw) {
    redrawHook = redraw;
}

RenderRedrawHook getRenderRedrawHook() {
    return redrawHook;
}

} // namespace Glint
