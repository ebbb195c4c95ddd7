// Presets: named bundles of renderer settings that the display-list State
// keeps in four collections ordered by name. A draw-call preset picks draw
// calls by key and mask and names a material preset; a material preset
// overrides chosen material words and may attach a lights preset; a lights
// preset is a set of named lights; a scene preset holds frame-wide lighting
// and tonemapping values.
//
// Every kind reads itself from and writes itself to a JSON object. Reading
// replaces fields one by one as it meets them; the JSON library's exceptions
// (wrong types, too short vectors) leave the operations unchanged, and the
// fields read before the failing one keep their new values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "workload/draw_records.h"

namespace Glint {

// The draw-call key. Its 88 bytes are hashed whole, so the layout is fixed
// and the padding always zero.
struct DrawCallKey {
    static constexpr uint32_t kHashSlots = 8;

    uint64_t tmemHashes[kHashSlots] = {}; // 0 marks an unused slot
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint32_t padding = 0;

    // Every non-zero hash of this key is found among `other`'s slots before
    // the first zero slot there.
    bool hashesContainedIn(const DrawCallKey& other) const;
};

static_assert(sizeof(DrawCallKey) == 88);
static_assert(offsetof(DrawCallKey, combineL) == 64 && offsetof(DrawCallKey, combineH) == 68);
static_assert(offsetof(DrawCallKey, otherModeL) == 72 && offsetof(DrawCallKey, otherModeH) == 76);
static_assert(offsetof(DrawCallKey, geometryMode) == 80 && offsetof(DrawCallKey, padding) == 84);

// Which words and draw attributes of a key a draw-call preset tests;
// `attribute` uses the draw-status bit numbers.
struct DrawCallMask {
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint64_t attribute = 0;
};

// The 27-word material record every draw call carries (DrawCall::material
// and the workload's callMaterials hold it as raw words).
struct MaterialProperties {
    float rspLightDiffuseMix = 0.0f;
    float reserved = 0.0f;
    float ignoreNormalFactor = 0.0f;
    float uvDetailScale = 0.0f;
    float reflectionFactor = 0.0f;
    float reflectionFresnelFactor = 0.0f;
    float roughnessFactor = 0.0f;
    float refractionFactor = 0.0f;
    float shadowCatcherFactor = 0.0f;
    float specularColor[3] = {};
    float specularExponent = 0.0f;
    float solidAlphaMultiplier = 0.0f;
    float shadowAlphaMultiplier = 0.0f;
    float depthOrderBias = 0.0f;
    float depthDecalBias = 0.0f;
    float shadowRayBias = 0.0f;
    float selfLight[3] = {};
    uint32_t lightGroupMaskBits = 0;
    float diffuseColorMix[4] = {};
    uint32_t enabledAttributes = 0;
};

static_assert(sizeof(MaterialProperties) == kMaterialWords * 4);
static_assert(offsetof(MaterialProperties, specularColor) == 9 * 4);
static_assert(offsetof(MaterialProperties, depthDecalBias) == 16 * 4);
static_assert(offsetof(MaterialProperties, lightGroupMaskBits) == 21 * 4);
static_assert(offsetof(MaterialProperties, enabledAttributes) == 26 * 4);

// One run of material words and the enabledAttributes bit that lets a
// material preset overwrite it (bit 12 selects nothing).
struct MaterialField {
    const char* key;
    uint32_t firstWord;
    uint32_t wordCount;
    uint32_t attributeBit;
};
// The eighteen overridable fields in word order.
inline constexpr MaterialField kMaterialFields[] = {
    {"rspLightDiffuseMix", 0, 1, 17}, {"ignoreNormalFactor", 2, 1, 0},      {"uvDetailScale", 3, 1, 1},
    {"reflectionFactor", 4, 1, 2},    {"reflectionFresnelFactor", 5, 1, 3}, {"roughnessFactor", 6, 1, 4},
    {"refractionFactor", 7, 1, 5},    {"shadowCatcherFactor", 8, 1, 6},     {"specularColor", 9, 3, 7},
    {"specularExponent", 12, 1, 8},   {"solidAlphaMultiplier", 13, 1, 9},   {"shadowAlphaMultiplier", 14, 1, 10},
    {"depthOrderBias", 15, 1, 11},    {"depthDecalBias", 16, 1, 18},        {"shadowRayBias", 17, 1, 13},
    {"selfLight", 18, 3, 14},         {"lightGroupMaskBits", 21, 1, 15},    {"diffuseColorMix", 22, 4, 16},
};

// The renderer's light record, the one the workload's light lists hold.
using LightProperties = LightRecord;

struct PresetLightEntry {
    LightProperties light{};
    bool enabled = false;
};

class PresetBase {
public:
    bool enabled = true;

    virtual ~PresetBase() = default;
    // Reads the base part, "enabled" (false when missing).
    virtual bool readJson(const nlohmann::json& json);
    // Writes members into `json` (null becomes an object); other members stay.
    virtual bool writeJson(nlohmann::json& json) const;
};

class PresetDrawCall : public PresetBase {
public:
    DrawCallKey key;
    DrawCallMask mask;
    std::string materialPresetName;

    bool readJson(const nlohmann::json& json) override;
    bool writeJson(nlohmann::json& json) const override;
    // Whether the key and mask accept `other`; only attribute bits 7
    // (combine), 8 (textures), 9 (other mode) and 11 (geometry mode) test.
    bool matches(const DrawCallKey& other) const;
};

class PresetMaterial : public PresetBase {
public:
    MaterialProperties material;
    std::string lightPresetName;
    float lightPrimColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;
    bool interpolationEnabled = true;

    // False, with only `enabled` read, when "description" is missing.
    bool readJson(const nlohmann::json& json) override;
    bool writeJson(nlohmann::json& json) const override;
};

class PresetLights : public PresetBase {
public:
    std::map<std::string, PresetLightEntry> lights;

    // False when "lights" is missing. Elements with an empty name, or
    // lacking "name", "description" or "enabled", are skipped; of two
    // elements with one name the later wins; unnamed entries stay.
    bool readJson(const nlohmann::json& json) override;
    bool writeJson(nlohmann::json& json) const override;
};

class PresetScene : public PresetBase {
public:
    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    float ambientBaseColor[3] = {0.03f, 0.03f, 0.03f};
    float ambientNoGIColor[3] = {0.03f, 0.03f, 0.03f};
    float eyeLightDiffuseColor[3] = {0.008f, 0.008f, 0.008f};
    float eyeLightSpecularColor[3] = {0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;

    // A missing key reads 0 for most values, unlike the constructor.
    bool readJson(const nlohmann::json& json) override;
    bool writeJson(nlohmann::json& json) const override;
};

// Vectors as JSON arrays. Reading takes the first three (four) elements,
// accepts booleans as 0 and 1 and ignores further ones.
nlohmann::json vec3ToJson(const float (&v)[3]);
void vec3FromJson(const nlohmann::json& json, float (&v)[3]);
nlohmann::json vec4ToJson(const float (&v)[4]);
void vec4FromJson(const nlohmann::json& json, float (&v)[4]);

// The JSON library's conversion hooks. Reading an object takes the
// missing-key values; a key reads the older "textureHashes" and "combine".
void to_json(nlohmann::json& json, const DrawCallKey& key);
void from_json(const nlohmann::json& json, DrawCallKey& key);
void to_json(nlohmann::json& json, const DrawCallMask& mask);
void from_json(const nlohmann::json& json, DrawCallMask& mask);
void to_json(nlohmann::json& json, const MaterialProperties& material);
void from_json(const nlohmann::json& json, MaterialProperties& material);
// On LightRecord, so the hooks are found for LightProperties.
void to_json(nlohmann::json& json, const LightRecord& light);
void from_json(const nlohmann::json& json, LightRecord& light);

} // namespace Glint
