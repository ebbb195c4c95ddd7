// The renderer factory the program registers with the OS layer.
#pragma once

#include <cstdint>
#include <memory>

#include "kestrel/renderer_context.h"

namespace brx {

// Runs on the Gfx Thread: makes the Glint context. An exception from it
// passes on after its line.
std::unique_ptr<kestrel::renderer::RendererContext> create_render_context(uint8_t* rdram, kestrel::WindowHandle window,
                                                                          bool developer_mode);

} // namespace brx
