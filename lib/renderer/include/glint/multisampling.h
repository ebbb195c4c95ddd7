// The sample count and sample locations every render target and raster
// pipeline is built with, copied by value.
#pragma once

#include <cstdint>

#include "strata/render_records.h"

namespace Glint {

struct Multisampling {
    uint32_t sampleCount = 1;
    strata::RenderMultisamplingLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;
};

} // namespace Glint
