// The UI toolkit's three hooks into the renderer: set up with the render
// interface and device, drawn into every presented frame after the VI blit,
// and taken down before the device goes.
#pragma once

#include "strata/render_interface.h"

namespace Glint {

using RenderInitHook = void (*)(strata::RenderInterface* renderInterface, strata::RenderDevice* device);
using RenderDrawHook = void (*)(strata::RenderCommandList* commandList, strata::RenderFramebuffer* framebuffer);
using RenderDeinitHook = void (*)();

// Set before the application is constructed.
void setRenderHooks(RenderInitHook init, RenderDrawHook draw, RenderDeinitHook deinit);
RenderInitHook getRenderInitHook();
RenderDrawHook getRenderDrawHook();
RenderDeinitHook getRenderDeinitHook();

} // namespace Glint
