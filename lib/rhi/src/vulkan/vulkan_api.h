// The Vulkan declarations of the back end: entry points come from volk, never
// from the loader's own prototypes.
#pragma once

#include <volk.h>

namespace strata {

// A zeroed Vulkan structure with its type set.
template <typename T> T vulkanStruct(VkStructureType type) {
    T value{};
    value.sType = type;
    return value;
}

} // namespace strata
