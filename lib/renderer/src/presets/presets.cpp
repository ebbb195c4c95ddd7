/*
 * Converts the presets and the records inside them to and from JSON, and decides whether a
 * draw-call preset matches a key. The to_json and from_json overloads are the ones the JSON
 * library finds by argument type, so assigning a key, mask, material or light to a JSON value runs
 * them. The preset classes handle their shared enabled flag through PresetBase first and then
 * their own members. Absent members mostly take fallbacks; a false result means a required member
 * is absent, while a value of the wrong type raises the library's exception.
 */
#include "presets/presets.h"

#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

namespace Glint {

namespace {

using json = nlohmann::json;

// Missing keys take the given values; a non-object fails in value() with the
// library's own text.
void readVec3(const json& object, const char* key, float (&v)[3], float x, float y, float z) {
    // value() has to run before the test below: contains() merely answers false for a non-object,
    // which would then pass as a missing key and take the fallbacks. A key that is present but
    // null is not missing, and fails in the array read.
    const json member = object.value(key, json());
    if (!object.contains(key)) {
        v[0] = x;
        v[1] = y;
        v[2] = z;
        return;
    }
    vec3FromJson(member, v);
}

void readVec4(const json& object, const char* key, float (&v)[4], float fallback) {
    const json member = object.value(key, json());
    if (!object.contains(key)) {
        // One fallback serves all four components, unlike the three-component reader, which takes
        // them separately.
        for (float& c : v) {
            c = fallback;
        }
        return;
    }
    vec4FromJson(member, v);
}

// "enabledAttributes" is stored as a signed 32-bit number.
int32_t readSigned32(const json& object, const char* key) {
    // The fallback's type also selects the type read, so the result is converted to 32 bits signed
    // here and widened or reinterpreted by the callers.
    return object.value(key, int32_t{0});
}

} // namespace

// The library keeps floating-point numbers as double, and every float fits a double exactly, so a
// finite value comes back unchanged after writing and reading.
json vec3ToJson(const float (&v)[3]) {
    return json::array({static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])});
}

void vec3FromJson(const json& j, float (&v)[3]) {
    for (std::size_t i = 0; i < 3; i++) {
        // at() throws when the array is too short, and by then the earlier components are already
        // overwritten. Elements past the third are ignored.
        v[i] = j.at(i).get<float>();
    }
}

json vec4ToJson(const float (&v)[4]) {
    return json::array(
        {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]), static_cast<double>(v[3])});
}

void vec4FromJson(const json& j, float (&v)[4]) {
    for (std::size_t i = 0; i < 4; i++) {
        v[i] = j.at(i).get<float>();
    }
}

// Empty slots on this side ask for nothing, so a key without hashes is contained in every other.
// Slot order and repeats do not count: {A, A} is contained in {A}. The relation is one-way, and
// matches() calls it in both directions to get equality.
bool DrawCallKey::hashesContainedIn(const DrawCallKey& other) const {
    for (uint64_t hash : tmemHashes) {
        if (hash == 0) {
            continue;
        }
        bool found = false;
        for (uint64_t slot : other.tmemHashes) {
            if (slot == 0) {
                break;
            }
            if (slot == hash) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

void to_json(json& j, const DrawCallKey& key) {
    j = json::object();
    json hashes = json::array();
    for (uint64_t hash : key.tmemHashes) {
        // Zero slots are written too, which keeps the others at their positions when the array is
        // read back.
        hashes.push_back(hash);
    }
    j["tmemHashes"] = std::move(hashes);
    j["combineL"] = key.combineL;
    j["combineH"] = key.combineH;
    j["otherModeL"] = key.otherModeL;
    j["otherModeH"] = key.otherModeH;
    j["geometryMode"] = key.geometryMode;
}

void from_json(const json& j, DrawCallKey& key) {
    if (j.contains("textureHashes")) {
        // The older form's hashes are of another kind; no draw call matches them.
        for (uint64_t& hash : key.tmemHashes) {
            hash = UINT64_MAX;
        }
    } else {
        const std::vector<uint64_t> hashes = j.value("tmemHashes", std::vector<uint64_t>());
        for (uint32_t i = 0; i < DrawCallKey::kHashSlots; i++) {
            // A shorter array leaves the remaining slots 0, and elements past the last slot are
            // dropped.
            key.tmemHashes[i] = i < hashes.size() ? hashes[i] : 0;
        }
    }
    if (j.contains("combine")) {
        // Both combine words may be stored as one signed number, low word first. The cast keeps
        // the bits: 8589934593 is 0x200000001 and gives combineL 1 and combineH 2, and -1 gives
        // 0xFFFFFFFF for both.
        const auto combine = static_cast<uint64_t>(j.value("combine", int64_t{0}));
        key.combineL = static_cast<uint32_t>(combine);
        key.combineH = static_cast<uint32_t>(combine >> 32);
    } else {
        key.combineL = j.value("combineL", 0u);
        key.combineH = j.value("combineH", 0u);
    }
    key.otherModeL = j.value("otherModeL", 0u);
    key.otherModeH = j.value("otherModeH", 0u);
    key.geometryMode = j.value("geometryMode", 0u);
    // hashDrawCallKey reads the padding as well, so a leftover value would give equal keys
    // different hashes.
    key.padding = 0;
}

void to_json(json& j, const DrawCallMask& mask) {
    j = json::object();
    j["otherModeL"] = mask.otherModeL;
    j["otherModeH"] = mask.otherModeH;
    j["geometryMode"] = mask.geometryMode;
    j["attribute"] = mask.attribute;
}

// Absent members read as 0, the loosest setting: a zero word mask ignores every bit of its word,
// and a zero attribute turns off all the tests in matches(), so such a preset accepts any key.
void from_json(const json& j, DrawCallMask& mask) {
    mask.otherModeL = j.value("otherModeL", 0u);
    mask.otherModeH = j.value("otherModeH", 0u);
    mask.geometryMode = j.value("geometryMode", 0u);
    mask.attribute = j.value("attribute", uint64_t{0});
}

void to_json(json& j, const MaterialProperties& m) {
    j = json::object();
    j["rspLightDiffuseMix"] = m.rspLightDiffuseMix;
    j["ignoreNormalFactor"] = m.ignoreNormalFactor;
    j["uvDetailScale"] = m.uvDetailScale;
    j["reflectionFactor"] = m.reflectionFactor;
    j["reflectionFresnelFactor"] = m.reflectionFresnelFactor;
    j["roughnessFactor"] = m.roughnessFactor;
    j["refractionFactor"] = m.refractionFactor;
    j["shadowCatcherFactor"] = m.shadowCatcherFactor;
    j["specularColor"] = vec3ToJson(m.specularColor);
    j["specularExponent"] = m.specularExponent;
    j["solidAlphaMultiplier"] = m.solidAlphaMultiplier;
    j["shadowAlphaMultiplier"] = m.shadowAlphaMultiplier;
    j["depthOrderBias"] = m.depthOrderBias;
    j["depthDecalBias"] = m.depthDecalBias;
    j["shadowRayBias"] = m.shadowRayBias;
    j["selfLight"] = vec3ToJson(m.selfLight);
    j["lightGroupMaskBits"] = m.lightGroupMaskBits;
    j["diffuseColorMix"] = vec4ToJson(m.diffuseColorMix);
    // Written unsigned but read back through a signed 32-bit value. The bits survive: 0xFFFFFFFF
    // is written as 4294967295, read as -1 and cast back to 0xFFFFFFFF.
    j["enabledAttributes"] = m.enabledAttributes;
}

// These fallbacks are not the values a draw call starts from: an absent uvDetailScale reads as 0
// and an absent specularColor as 1, where drawCallMaterialDefaults gives 1 and 0.5. A fallback
// reaches a call only if enabledAttributes selects its field.
void from_json(const json& j, MaterialProperties& m) {
    m.rspLightDiffuseMix = j.value("rspLightDiffuseMix", 0.0f);
    // This member has no JSON counterpart in to_json, so it is reset here to keep a reused record
    // from carrying an old value.
    m.reserved = 0.0f;
    m.ignoreNormalFactor = j.value("ignoreNormalFactor", 0.0f);
    m.uvDetailScale = j.value("uvDetailScale", 0.0f);
    m.reflectionFactor = j.value("reflectionFactor", 0.0f);
    m.reflectionFresnelFactor = j.value("reflectionFresnelFactor", 0.0f);
    m.roughnessFactor = j.value("roughnessFactor", 0.0f);
    m.refractionFactor = j.value("refractionFactor", 0.0f);
    m.shadowCatcherFactor = j.value("shadowCatcherFactor", 0.0f);
    readVec3(j, "specularColor", m.specularColor, 1.0f, 1.0f, 1.0f);
    m.specularExponent = j.value("specularExponent", 1.0f);
    m.solidAlphaMultiplier = j.value("solidAlphaMultiplier", 1.0f);
    m.shadowAlphaMultiplier = j.value("shadowAlphaMultiplier", 1.0f);
    m.depthOrderBias = j.value("depthOrderBias", 0.0f);
    m.depthDecalBias = j.value("depthDecalBias", 0.0f);
    m.shadowRayBias = j.value("shadowRayBias", 0.0f);
    readVec3(j, "selfLight", m.selfLight, 0.0f, 0.0f, 0.0f);
    m.lightGroupMaskBits = j.value("lightGroupMaskBits", 0u);
    readVec4(j, "diffuseColorMix", m.diffuseColorMix, 0.0f);
    m.enabledAttributes = static_cast<uint32_t>(readSigned32(j, "enabledAttributes"));
}

void to_json(json& j, const LightRecord& l) {
    j = json::object();
    j["position"] = vec3ToJson(l.position);
    j["direction"] = vec3ToJson(l.direction);
    j["diffuseColor"] = vec3ToJson(l.diffuseColor);
    j["attenuationRadius"] = l.attenuationRadius;
    j["pointRadius"] = l.pointRadius;
    j["spotFalloffCosine"] = l.spotFalloffCosine;
    j["spotMaxCosine"] = l.spotMaxCosine;
    j["specularColor"] = vec3ToJson(l.specularColor);
    j["shadowOffset"] = l.shadowOffset;
    j["attenuationExponent"] = l.attenuationExponent;
    j["flickerIntensity"] = l.flickerIntensity;
    j["groupBits"] = l.groupBits;
}

// An empty object still gives a usable light: white, at the origin, directed along negative y with
// radius 500. The fallback direction has length 10, so readers of this field cannot assume a unit
// vector.
void from_json(const json& j, LightRecord& l) {
    readVec3(j, "position", l.position, 0.0f, 0.0f, 0.0f);
    readVec3(j, "direction", l.direction, 0.0f, -10.0f, 0.0f);
    readVec3(j, "diffuseColor", l.diffuseColor, 1.0f, 1.0f, 1.0f);
    l.attenuationRadius = j.value("attenuationRadius", 500.0f);
    l.pointRadius = j.value("pointRadius", 5.0f);
    l.spotFalloffCosine = j.value("spotFalloffCosine", 1.0f);
    l.spotMaxCosine = j.value("spotMaxCosine", 1.0f);
    readVec3(j, "specularColor", l.specularColor, 0.5f, 0.5f, 0.5f);
    l.shadowOffset = j.value("shadowOffset", 5.0f);
    l.attenuationExponent = j.value("attenuationExponent", 1.0f);
    l.flickerIntensity = j.value("flickerIntensity", 0.0f);
    l.groupBits = j.value("groupBits", 1u);
}

// A preset that does not mention the flag is off. A non-object throws here, so the derived
// readers, which call this first, run their contains() tests on an object.
bool PresetBase::readJson(const json& j) {
    enabled = j.value("enabled", false);
    return true;
}

bool PresetBase::writeJson(json& j) const {
    // Adds to the object it is given and turns a null value into an object, so the derived writers
    // can go on adding members to the same value.
    j["enabled"] = enabled;
    return true;
}

bool PresetDrawCall::readJson(const json& j) {
    PresetBase::readJson(j);
    // The older form keeps the key's words and the test selection in one "filter" object and has
    // no word masks. Full masks stand in for them, so every bit of a tested mode or geometry word
    // has to agree.
    if (j.contains("filter")) {
        const json& filter = j["filter"];
        from_json(filter, key);
        mask.otherModeL = 0xFFFFFFFF;
        mask.otherModeH = 0xFFFFFFFF;
        mask.geometryMode = 0xFFFFFFFF;
        // Widened with its sign, so a stored -1 selects all 64 attribute bits rather than the low
        // 32, while 256 selects bit 8 alone.
        mask.attribute = static_cast<uint64_t>(static_cast<int64_t>(readSigned32(filter, "enabledAttributes")));
    } else {
        if (j.contains("key")) {
            from_json(j["key"], key);
        } else {
            // Resetting the key, and the mask below, keeps a preset that is read a second time
            // from holding on to earlier values.
            key = DrawCallKey{};
        }
        if (j.contains("mask")) {
            from_json(j["mask"], mask);
        } else {
            mask = DrawCallMask{};
        }
    }
    materialPresetName = j.value("materialPresetName", std::string());
    return true;
}

bool PresetDrawCall::writeJson(json& j) const {
    PresetBase::writeJson(j);
    j["key"] = key;
    j["mask"] = mask;
    j["materialPresetName"] = materialPresetName;
    return true;
}

bool PresetDrawCall::matches(const DrawCallKey& other) const {
    // A test whose attribute bit is clear is skipped, and the key passes once no selected test
    // rejects it.
    const auto tests = [this](uint32_t bit) { return ((mask.attribute >> bit) & 1) != 0; };
    // Containment both ways makes this a comparison of sets: {A, B} agrees with {B, A}, but {A}
    // does not agree with {A, B}, because B is not found in the first.
    if (tests(8) && !(key.hashesContainedIn(other) && other.hashesContainedIn(key))) {
        return false;
    }
    if (tests(7) && key.combineL != other.combineL && key.combineH != other.combineH) {
        return false;
    }
    // XOR leaves the differing bits and the mask drops those that do not matter. For 0xC30 against
    // 0xC10 the difference is 0x20: a mask of 0xC00 lets it pass, a mask of 0xFFFFFFFF rejects it.
    if (tests(9) && (((other.otherModeL ^ key.otherModeL) & mask.otherModeL) != 0 ||
                     ((other.otherModeH ^ key.otherModeH) & mask.otherModeH) != 0)) {
        return false;
    }
    if (tests(11) && ((other.geometryMode ^ key.geometryMode) & mask.geometryMode) != 0) {
        return false;
    }
    return true;
}

bool PresetMaterial::readJson(const json& j) {
    PresetBase::readJson(j);
    // The description is the one required member. Without it the result is false and, apart from
    // the enabled flag read above, the preset is left as it was.
    if (!j.contains("description")) {
        return false;
    }
    from_json(j["description"], material);
    lightPresetName = j.value("lightPresetName", std::string());
    // The tint and attenuation fallbacks of 0 and the scale fallback of 1 are neutral:
    // applyMaterialPreset then leaves the colours and radii of the lights unchanged.
    lightPrimColorTint = j.value("lightPrimColorTint", 0.0f);
    lightPrimAlphaAttenuation = j.value("lightPrimAlphaAttenuation", 0.0f);
    lightEnvColorTint = j.value("lightEnvColorTint", 0.0f);
    lightEnvAlphaAttenuation = j.value("lightEnvAlphaAttenuation", 0.0f);
    lightScale = j.value("lightScale", 1.0f);
    interpolationEnabled = j.value("interpolationEnabled", true);
    return true;
}

bool PresetMaterial::writeJson(json& j) const {
    PresetBase::writeJson(j);
    j["description"] = material;
    j["lightPresetName"] = lightPresetName;
    j["lightPrimColorTint"] = lightPrimColorTint;
    j["lightPrimAlphaAttenuation"] = lightPrimAlphaAttenuation;
    j["lightEnvColorTint"] = lightEnvColorTint;
    j["lightEnvAlphaAttenuation"] = lightEnvAlphaAttenuation;
    j["lightScale"] = lightScale;
    j["interpolationEnabled"] = interpolationEnabled;
    return true;
}

bool PresetLights::readJson(const json& j) {
    PresetBase::readJson(j);
    if (!j.contains("lights")) {
        return false;
    }
    const json& elements = j["lights"];
    // Checked by hand because a range-for over JSON also accepts other types: it would walk an
    // object's values or visit a single number once.
    if (!elements.is_array()) {
        throw json::type_error::create(302, std::string("type must be array, but is ") + elements.type_name(),
                                       &elements);
    }
    for (const json& element : elements) {
        // contains() is false for a non-object, so without this check a malformed element would be
        // skipped silently instead of failing the read.
        if (!element.is_object()) {
            throw json::type_error::create(
                305, std::string("cannot use operator[] with a string argument with ") + element.type_name(), &element);
        }
        // An element without all three members says nothing usable.
        if (!element.contains("name") || !element.contains("description") || !element.contains("enabled")) {
            continue;
        }
        const std::string name = element["name"].get<std::string>();
        if (name.empty()) {
            continue;
        }
        // The light and its flag are both read before the map is touched, so an exception from
        // either does not leave a half-filled entry. Elements handled earlier stay in the map.
        LightProperties light{};
        from_json(element["description"], light);
        const bool lightEnabled = element["enabled"].get<bool>();
        // Entries merge by name: a later element with the same name replaces the earlier one, and
        // entries already in the map that the JSON does not name are kept.
        PresetLightEntry& entry = lights[name];
        entry.light = light;
        entry.enabled = lightEnabled;
    }
    return true;
}

bool PresetLights::writeJson(json& j) const {
    PresetBase::writeJson(j);
    for (const auto& [name, entry] : lights) {
        json element = json::object();
        element["name"] = name;
        element["description"] = entry.light;
        element["enabled"] = entry.enabled;
        // The first push_back turns the null value made by operator[] into an array. Elements are
        // appended, so the caller's object should not already hold a "lights" member.
        j["lights"].push_back(std::move(element));
    }
    return true;
}

// Unlike materials and lights, a scene has no required member: an empty object reads as a disabled
// scene with ambient estimation on at intensity 0.03 and the remaining values 0.
bool PresetScene::readJson(const json& j) {
    PresetBase::readJson(j);
    estimateAmbientLight = j.value("estimateAmbientLight", true);
    ambientLightIntensity = j.value("ambientLightIntensity", 0.03f);
    readVec3(j, "ambientBaseColor", ambientBaseColor, 0.0f, 0.0f, 0.0f);
    readVec3(j, "ambientNoGIColor", ambientNoGIColor, 0.0f, 0.0f, 0.0f);
    readVec3(j, "eyeLightDiffuseColor", eyeLightDiffuseColor, 0.0f, 0.0f, 0.0f);
    readVec3(j, "eyeLightSpecularColor", eyeLightSpecularColor, 0.0f, 0.0f, 0.0f);
    giDiffuseStrength = j.value("giDiffuseStrength", 0.0f);
    giBackgroundStrength = j.value("giBackgroundStrength", 0.0f);
    tonemapExposure = j.value("tonemapExposure", 0.0f);
    tonemapWhite = j.value("tonemapWhite", 0.0f);
    tonemapBlack = j.value("tonemapBlack", 0.0f);
    minLuminance = j.value("minLuminance", 0.0f);
    luminanceRange = j.value("luminanceRange", 0.0f);
    lumaUpdateTime = j.value("lumaUpdateTime", 0.0f);
    return true;
}

bool PresetScene::writeJson(json& j) const {
    PresetBase::writeJson(j);
    j["estimateAmbientLight"] = estimateAmbientLight;
    j["ambientLightIntensity"] = ambientLightIntensity;
    j["ambientBaseColor"] = vec3ToJson(ambientBaseColor);
    j["ambientNoGIColor"] = vec3ToJson(ambientNoGIColor);
    j["eyeLightDiffuseColor"] = vec3ToJson(eyeLightDiffuseColor);
    j["eyeLightSpecularColor"] = vec3ToJson(eyeLightSpecularColor);
    j["giDiffuseStrength"] = giDiffuseStrength;
    j["giBackgroundStrength"] = giBackgroundStrength;
    j["tonemapExposure"] = tonemapExposure;
    j["tonemapWhite"] = tonemapWhite;
    j["tonemapBlack"] = tonemapBlack;
    j["minLuminance"] = minLuminance;
    j["luminanceRange"] = luminanceRange;
    j["lumaUpdateTime"] = lumaUpdateTime;
    return true;
}

} // namespace Glint
