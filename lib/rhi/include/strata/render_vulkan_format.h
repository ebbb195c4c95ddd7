// The Vulkan format of each render format, for code that meets Vulkan itself
// with strata's textures (captures, interop, the renderer's own checks).
// Vulkan entry points come from volk, as everywhere in strata.
#pragma once

#include <volk.h>

#include "strata/render_records.h"

namespace strata {

// VK_FORMAT_UNDEFINED for NONE and for values outside the enumeration. Vulkan
// has no typeless formats: each TYPELESS value becomes the first typed format
// of its layout.
VkFormat vulkanFormatOf(RenderFormat format);

} // namespace strata
