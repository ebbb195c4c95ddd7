// The one headless Vulkan device of the benchmarks that need a device, made
// on first use and kept for the process; both members are null on a machine
// without a Vulkan driver.
#pragma once

#include <memory>

#include "strata/render_interface.h"

struct HeadlessDevice {
    std::unique_ptr<strata::RenderInterface> interface;
    std::unique_ptr<strata::RenderDevice> device;
};

HeadlessDevice& headlessDevice();
