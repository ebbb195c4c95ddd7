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

    // One sample.
    Multisampling() = default;
    // The record for a configured sample count: always one sample and no
    // locations, since resolving multisampled targets is not done right yet.
    // The first request of the process says so on standard error.
    Multisampling(uint32_t requestedSampleCount, bool sampleLocationsSupported);
};

} // namespace Glint
