/*
 * Gathers the RSP's lights and estimates one sun light from them. addRSPLight merges lights that
 * share a direction into one entry, weighted by brightness, and estimateSunLight takes the
 * heaviest entry and averages its colour. Ambient lights are summed apart and play no part in the
 * sun.
 */
#include "workload/light_list.h"

#include <cmath>

#include "rsp_rdp/rsp.h"

namespace Glint {

namespace {

// N64 byte k of a light record kept in the RDRAM word layout.
uint8_t lightByte(const RSP& rsp, uint32_t light, uint32_t k) {
    return rsp.lights[light][k ^ 3];
}

} // namespace

void LightList::reset() {
    entries.clear();
    ambientSum = Vector4{};
    ambientCount = 0;
}

void LightList::addAmbient(const RSP& rsp, uint32_t light) {
    if (light >= RSP::kLightRecords) {
        return;
    }
    for (uint32_t c = 0; c < 3; c++) {
        ambientSum[static_cast<int>(c)] += static_cast<float>(lightByte(rsp, light, c)) / 255.0f;
    }
    ambientCount++;
}

void LightList::addRSPLight(const RSP& rsp, uint32_t light, bool skipPointLights) {
    if (light >= RSP::kLightRecords || (skipPointLights && lightByte(rsp, light, 3) != 0)) {
        return;
    }
    Vector4 color;
    Vector4 direction;
    float weight = 0.0f;
    for (uint32_t c = 0; c < 3; c++) {
        const int i = static_cast<int>(c);
        color[i] = static_cast<float>(lightByte(rsp, light, c)) / 255.0f;
        // The weight is the sum of the squared channels, so black weighs 0 and white 3.
        weight += color[i] * color[i];
        direction[i] = static_cast<float>(static_cast<int8_t>(lightByte(rsp, light, 8 + c))) / 127.0f;
    }
    // Colours are summed times their weight so that dividing by the total weight gives an average:
    // red (weight 1) and white (weight 3) sum to (4, 3, 3), which over 4 is (1, 0.75, 0.75).
    Vector4 weighted = {color.x * weight, color.y * weight, color.z * weight, 0.0f};
    for (Entry& e : entries) {
        // Exact comparison works because equal bytes convert to equal floats; parallel directions
        // of different length stay separate entries.
        if (e.direction.x == direction.x && e.direction.y == direction.y && e.direction.z == direction.z) {
            for (int i = 0; i < 3; i++) {
                e.colorSum[i] += weighted[i];
            }
            e.weight += weight;
            return;
        }
    }
    entries.push_back({direction, weighted, weight});
}

LightRecord estimateSunLight(const LightList& list, float intensity, float distance) {
    const LightList::Entry* pick = nullptr;
    for (const LightList::Entry& e : list.entries) {
        // A positive weight is required so that black entries are skipped and the division below
        // never divides by zero. On a tie the earlier entry wins.
        if (e.weight > 0.0f && (pick == nullptr || e.weight > pick->weight)) {
            pick = &e;
        }
    }
    Vector4 color = {0.8f, 0.7f, 0.6f, 0.0f};
    Vector4 direction = {0.5f, 1.0f, 0.0f, 0.0f};
    if (pick != nullptr) {
        for (int i = 0; i < 3; i++) {
            color[i] = pick->colorSum[i] / pick->weight;
        }
        direction = pick->direction;
    }
    // The default direction (0.5, 1, 0) has length 1.118, so a distance of 1000 puts the light
    // near (447, 894, 0).
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    LightRecord light = {};
    for (int i = 0; i < 3; i++) {
        // A merged zero direction has no length: the light sits at the origin.
        light.position[i] = length > 0.0f ? direction[i] / length * distance : 0.0f;
        light.direction[i] = direction[i];
        light.diffuseColor[i] = color[i] * intensity;
        light.specularColor[i] = light.diffuseColor[i] * 0.5f;
    }
    light.attenuationRadius = 1e11f;
    light.pointRadius = distance * 0.01f;
    light.spotFalloffCosine = 1.0f;
    light.spotMaxCosine = 1.0f;
    light.shadowOffset = 0.0f;
    light.attenuationExponent = 1.0f;
    light.flickerIntensity = 0.0f;
    light.groupBits = 1;
    return light;
}

} // namespace Glint
