// The UI toolkit's three hooks into the renderer: set up with the render
// interface and device, drawn into every presented frame after the VI blit,
// and taken down before the device goes. A fourth asks whether the UI has
// something on screen, so the picture is presented again for it while the
// game shows no new one (a game that hangs still gets its quit prompt drawn).
#pragma once

#include "strata/render_interface.h"

namespace Glint {

using RenderInitHook = void (*)(strata::RenderInterface* renderInterface, strata::RenderDevice* device);
using RenderDrawHook = void (*)(strata::RenderCommandList* commandList, strata::RenderFramebuffer* framebuffer);
using RenderDeinitHook = void (*)();
using RenderRedrawHook = bool (*)();

// Set before the application is constructed.
void setRenderHooks(RenderInitHook init, RenderDrawHook draw, RenderDeinitHook deinit);
RenderInitHook getRenderInitHook();
RenderDrawHook getRenderDrawHook();
RenderDeinitHook getRenderDeinitHook();
void setRenderRedrawHook(RenderRedrawHook redraw);
RenderRedrawHook getRenderRedrawHook();

} // namespace Glint
