// The lights of a projection's lit draw calls, gathered for the estimate of
// one sun light per perspective projection: directional lights merged by
// direction and weighted by their brightness, and the ambient colours.
#pragma once

#include <cstdint>
#include <vector>

#include "math/matrix.h"
#include "workload/draw_records.h"

namespace Glint {

class RSP;

struct LightList {
    struct Entry {
        Vector4 direction;
        Vector4 colorSum;
        float weight = 0.0f;
    };

    std::vector<Entry> entries;
    Vector4 ambientSum;
    uint32_t ambientCount = 0;

    // Keeps the allocation.
    void reset();
    // Light numbers above 7 name no record and add nothing.
    void addAmbient(const RSP& rsp, uint32_t light);
    void addRSPLight(const RSP& rsp, uint32_t light, bool skipPointLights);
};

// The heaviest entry as a light record (ties keep the earlier one), or a
// warm default from above when no entry weighs anything.
LightRecord estimateSunLight(const LightList& list, float intensity, float distance);

} // namespace Glint
