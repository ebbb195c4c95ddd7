// The bridge's plain functions over the renderer's own records: the OS
// layer's graphics settings in the renderer's configuration, the scale it
// reports, and the placeholder frame. The tests call them without a device.
#pragma once

#include <cstdint>

#include "kestrel/graphics_config.h"
#include "utilities/user_configuration.h"

namespace Glint {
class State;
} // namespace Glint

namespace xlateui::renderer {

// Writes the values of the settings into the renderer's configuration. The
// graphics API and developer mode are left alone (the constructor sets them).
void translate_graphics_config(const kestrel::renderer::GraphicsConfig& config,
                               Glint::UserConfiguration& configuration);
Glint::UserConfiguration::GraphicsAPI graphics_api_of(int32_t apiOption);

// The scale reported to the OS layer for the configuration and the swap
// chain's height.
float resolution_scale_of(const Glint::UserConfiguration& configuration, uint32_t swapChainHeight);

// Records the placeholder frame at the address into the State, up to its full
// sync: a 320 x 240 16-bit colour image filled with the fill colour.
void record_blank_frame(Glint::State& state, uint32_t framebuffer);

} // namespace xlateui::renderer
