/*
 * Builds the material record and the preset lights of a draw call from its recorded state. The
 * call's combiner, mode and geometry words and its texture hashes are packed into a key, and the
 * key's hash looks up a cached list of indices into the library's own material copies; the presets
 * are tested only when that hash is new. The listed materials are laid over a default record in
 * list order, so a later one overwrites what an earlier one set. The finished record goes to the
 * workload's material list, while lights collect in its preset light list.
 */
#include "presets/preset_library.h"

#include <algorithm>
#include <cstring>

#include <xxhash.h>

#include "workload/workload.h"

namespace Glint {

namespace {

// Decal depth mode: other-mode low bits 10 and 11.
constexpr uint32_t kDecalDepthMode = 3u << 10;
// Depth compare (bit 4) and depth update (bit 5).
constexpr uint32_t kDepthCompareUpdate = 3u << 4;

// 1 + (colour - 1) x weight, applied only for a positive weight.
float tint(float colour, float weight) {
    // Weight 1 gives the colour itself, and weights between fade towards the neutral 1: colour
    // 0.25 at weight 0.5 gives 1 - 0.75 x 0.5 = 0.625.
    return weight > 0.0f ? 1.0f + (colour - 1.0f) * weight : 1.0f;
}

} // namespace

uint64_t hashDrawCallKey(const DrawCallKey& key) {
    // The raw bytes are hashed, padding included, so two keys share a cache entry only if their
    // padding agrees as well.
    return XXH3_64bits(&key, sizeof(key));
}

void PresetDrawCallLibrary::fillDrawCallKey(DrawCallKey& key, const DrawCall& call, const Workload& workload) {
    key = DrawCallKey{};
    key.combineL = call.ccL;
    key.combineH = call.ccH;
    key.otherModeL = call.omL;
    key.otherModeH = call.omH;
    key.geometryMode = call.geometryMode;
    const std::vector<DrawCallTile>& tiles = workload.drawData.callTiles;
    const uint32_t count = std::min(call.tileCount, DrawCallKey::kHashSlots);
    for (uint32_t i = 0; i < count; i++) {
        // Summed in 64 bits so that it cannot wrap: tile index 0xFFFFFFFF plus 1 is 0x100000000
        // and fails the bounds test, where a 32-bit sum would be 0 and read an unrelated tile.
        // Indices only rise, so the first one out of range ends the loop.
        const uint64_t index = static_cast<uint64_t>(call.tileIndex) + i;
        if (index >= tiles.size()) {
            break;
        }
        const DrawCallTile& tile = tiles[index];
        // A tile copy's hash field holds the copy's identifier, not texels.
        if (tile.textureHash != 0 && !tile.fromFramebuffer) {
            key.tmemHashes[i] = tile.textureHash;
        }
    }
}

const std::vector<uint32_t>& PresetDrawCallLibrary::findMatches(const DrawCallKey& key,
                                                                const MaterialPresetMap& materialPresets) {
    const uint64_t hash = hashDrawCallKey(key);
    // Inserts an unevaluated entry for a new hash. An unordered_map does not move its elements
    // when it grows, so the returned reference outlives later insertions.
    KeyEvaluation& evaluation = evaluatedKeyHashes[hash];
    if (evaluation.evaluated) {
        return evaluation.materialIndices;
    }
    // Set whether or not a preset matches, so an empty answer is cached too.
    evaluation.evaluated = true;
    for (const auto& [name, preset] : presets) {
        if (!preset.enabled || !preset.matches(key)) {
            continue;
        }
        const auto material = materialPresets.find(preset.materialPresetName);
        if (material == materialPresets.end()) {
            continue;
        }
        // The size before the push is the index the new copy gets: with three materials held, a
        // new name maps to 3. For a known name try_emplace keeps the stored index and nothing is
        // copied.
        auto [slot, added] =
            materialIndexByName.try_emplace(preset.materialPresetName, static_cast<uint32_t>(materials.size()));
        if (added) {
            materials.push_back(material->second);
        }
        evaluation.materialIndices.push_back(slot->second);
    }
    return evaluation.materialIndices;
}

// Uses find() because operator[] would insert an entry for every hash asked about.
bool PresetDrawCallLibrary::isEvaluated(uint64_t keyHash) const {
    const auto it = evaluatedKeyHashes.find(keyHash);
    return it != evaluatedKeyHashes.end() && it->second.evaluated;
}

void PresetDrawCallLibrary::processDrawCall(DrawCall& call, Workload& workload,
                                            const MaterialPresetMap& materialPresets,
                                            const LightsPresetMap& lightPresets, bool diffuseMixOn, float diffuseMix) {
    // The defaults go in before the matches, which overwrite selected fields only. The record is
    // copied to the workload's list last, so a change to the call's material after that point does
    // not reach the list.
    setDrawCallMaterial(call, drawCallMaterialDefaults(call.omL, diffuseMixOn, diffuseMix));
    DrawCallKey key;
    fillDrawCallKey(key, call, workload);
    // Indices stay valid while materials grows; the loop reads by index.
    for (uint32_t index : findMatches(key, materialPresets)) {
        applyMaterialPreset(call, materials[index], lightPresets, workload);
    }
    MaterialBlock block;
    std::memcpy(block.data(), call.material, sizeof(call.material));
    workload.drawData.callMaterials.push_back(block);
}

MaterialProperties drawCallMaterialDefaults(uint32_t otherModeL, bool diffuseMixOn, float diffuseMix) {
    MaterialProperties m;
    m.rspLightDiffuseMix = diffuseMixOn ? diffuseMix : 0.0f;
    m.uvDetailScale = 1.0f;
    m.reflectionFresnelFactor = 1.0f;
    for (float& c : m.specularColor) {
        c = 0.5f;
    }
    m.specularExponent = 5.0f;
    m.solidAlphaMultiplier = 1.0f;
    m.shadowAlphaMultiplier = 1.0f;
    m.shadowRayBias = 1.0f;
    m.lightGroupMaskBits = 0xFFFFFFFF;
    // Both bits are needed, so 0x400 alone is no decal. The decal test comes first: 0xC00 has
    // depth compare and update clear as well, yet it takes the biases and keeps its light groups.
    if ((otherModeL & kDecalDepthMode) == kDecalDepthMode) {
        m.depthOrderBias = 0.02f;
        m.depthDecalBias = 0.02f;
    } else if ((otherModeL & kDepthCompareUpdate) == 0) {
        for (float& c : m.selfLight) {
            c = 1.0f;
        }
        m.lightGroupMaskBits = 0;
    }
    return m;
}

MaterialProperties drawCallMaterial(const DrawCall& call) {
    MaterialProperties m;
    std::memcpy(&m, call.material, sizeof(m));
    return m;
}

void setDrawCallMaterial(DrawCall& call, const MaterialProperties& material) {
    static_assert(sizeof(call.material) == sizeof(material));
    std::memcpy(call.material, &material, sizeof(material));
}

void applyMaterialPreset(DrawCall& call, const PresetMaterial& material, const LightsPresetMap& lightPresets,
                         Workload& workload) {
    uint32_t words[kMaterialWords];
    std::memcpy(words, &material.material, sizeof(words));
    for (const MaterialField& field : kMaterialFields) {
        // A field whose bit is clear keeps the default or the value of an earlier match. Offsets
        // and lengths count 32-bit words, hence the factor 4 for bytes.
        if (((material.material.enabledAttributes >> field.attributeBit) & 1) != 0) {
            std::memcpy(&call.material[field.firstWord], &words[field.firstWord], field.wordCount * 4);
        }
    }
    call.interpolationEnabled = material.interpolationEnabled;
    if (material.lightPresetName.empty()) {
        return;
    }
    const auto lights = lightPresets.find(material.lightPresetName);
    if (lights == lightPresets.end()) {
        return;
    }
    // The call's world transform; an index past the stream places the
    // lights about the origin.
    float translation[3] = {};
    const std::vector<Matrix4>& transforms = workload.drawData.worldTransforms;
    if (call.maxTransform < transforms.size()) {
        // Only the translation row is used; rotation and scale in the transform do not affect the
        // lights.
        const Vector4& row = transforms[call.maxTransform][3];
        translation[0] = row.x;
        translation[1] = row.y;
        translation[2] = row.z;
    }
    const float* prim = call.rdpParams.primColor;
    const float* env = call.rdpParams.envColor;
    for (const auto& [name, entry] : lights->second.lights) {
        if (!entry.enabled) {
            continue;
        }
        LightProperties light = entry.light;
        for (uint32_t c = 0; c < 3; c++) {
            // With translation 100, stored position 10 and light scale 2 the light lands at 120.
            // The work is done on a copy, so the preset's own entry stays as it was for the next
            // call that uses it.
            light.position[c] = translation[c] + entry.light.position[c] * material.lightScale;
            const float primTint = tint(prim[c], material.lightPrimColorTint);
            const float envTint = tint(env[c], material.lightEnvColorTint);
            light.diffuseColor[c] = light.diffuseColor[c] * primTint * envTint;
            light.specularColor[c] = light.specularColor[c] * primTint * envTint;
        }
        light.attenuationRadius *= material.lightScale;
        light.attenuationRadius *= tint(prim[3], material.lightPrimAlphaAttenuation);
        light.attenuationRadius *= tint(env[3], material.lightEnvAlphaAttenuation);
        workload.presetLights.push_back(light);
    }
}

// A lights preset may serve here and through a material too; its lights are then added once as
// stored and again for each matching call.
void appendFrameLights(const LightsPresetMap& lightPresets, Workload& workload) {
    for (const auto& [presetName, preset] : lightPresets) {
        if (!preset.enabled) {
            continue;
        }
        for (const auto& [name, entry] : preset.lights) {
            if (entry.enabled) {
                workload.presetLights.push_back(entry.light);
            }
        }
    }
}

} // namespace Glint
