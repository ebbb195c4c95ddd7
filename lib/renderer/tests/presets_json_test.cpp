// Presets read from JSON objects and written back: the older member forms,
// the missing-key values that differ from the constructors', the lights
// list, the library's own error texts, and written text that another JSON
// reader accepts.
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "presets/presets.h"
#include "testsupport/files.h"

namespace Glint::test {

namespace {

using json = nlohmann::json;

enum class PresetKind { DrawCall, Material, Lights, Scene };

// Returns a preset with its constructor's values, so a check can tell a field that was read from
// one left untouched. Scene leaves the switch and is built at the end, which gives every path a
// return value.
std::unique_ptr<PresetBase> makePreset(PresetKind kind) {
    switch (kind) {
        case PresetKind::DrawCall:
            return std::make_unique<PresetDrawCall>();
        case PresetKind::Material:
            return std::make_unique<PresetMaterial>();
        case PresetKind::Lights:
            return std::make_unique<PresetLights>();
        case PresetKind::Scene:
            break;
    }
    return std::make_unique<PresetScene>();
}

// A reference dynamic_cast throws std::bad_cast when the case names the wrong kind, so a mismatch
// fails the test instead of reading another type's fields.
const PresetDrawCall& drawCall(const PresetBase& p) {
    return dynamic_cast<const PresetDrawCall&>(p);
}
const PresetMaterial& material(const PresetBase& p) {
    return dynamic_cast<const PresetMaterial&>(p);
}
const PresetLights& lights(const PresetBase& p) {
    return dynamic_cast<const PresetLights&>(p);
}
const PresetScene& scene(const PresetBase& p) {
    return dynamic_cast<const PresetScene&>(p);
}

// The list is taken by value because it is padded here: {5} stands for 5 followed by zeros in the
// remaining slots.
void expectHashes(const DrawCallKey& key, std::vector<uint64_t> expected) {
    expected.resize(DrawCallKey::kHashSlots, 0);
    for (uint32_t i = 0; i < DrawCallKey::kHashSlots; i++) {
        EXPECT_EQ(key.tmemHashes[i], expected[i]) << "slot " << i;
    }
}

// One JSON text with what readJson must return and what the fields must then hold. The check runs
// twice, after the first read and after a write and second read, so it may only demand values that
// survive writing.
struct ReadCase {
    const char* name;
    PresetKind kind;
    const char* text;
    bool result;
    std::function<void(const PresetBase&)> check;
};

TEST(PresetJson, ObjectsReadIntoFieldsAndWriteBackTheSame) {
    const std::vector<ReadCase> cases = {
        {"filter wins over key and mask", PresetKind::DrawCall,
         R"({"enabled": true, "filter": {"tmemHashes": [5], "combineL": 3, "enabledAttributes": -1},
             "key": {"combineL": 9}, "mask": {"otherModeL": 1}, "materialPresetName": "m"})",
         true,
         [](const PresetBase& p) {
             // The filter's combineL of 3 beats the key's 9, and the mask's otherModeL of 1 is
             // ignored. This form fills the three mode masks with ones, and attributes of -1 set
             // all 64 bits.
             const PresetDrawCall& d = drawCall(p);
             EXPECT_TRUE(d.enabled);
             expectHashes(d.key, {5});
             EXPECT_EQ(d.key.combineL, 3u);
             EXPECT_EQ(d.mask.otherModeL, 0xFFFFFFFFu);
             EXPECT_EQ(d.mask.otherModeH, 0xFFFFFFFFu);
             EXPECT_EQ(d.mask.geometryMode, 0xFFFFFFFFu);
             EXPECT_EQ(d.mask.attribute, UINT64_MAX);
             EXPECT_EQ(d.materialPresetName, "m");
         }},
        {"filter attributes 2304 are bits 8 and 11", PresetKind::DrawCall,
         R"({"enabled": true, "filter": {"enabledAttributes": 2304}})", true,
         [](const PresetBase& p) { EXPECT_EQ(drawCall(p).mask.attribute, (1ull << 8) | (1ull << 11)); }},
        {"ten hashes keep eight", PresetKind::DrawCall,
         R"({"enabled": true, "key": {"tmemHashes": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "otherModeH": 7},
             "mask": {"attribute": 18446744073709551615, "geometryMode": 4}})",
         true,
         [](const PresetBase& p) {
             // The ninth and tenth hashes are dropped because the key has eight slots.
             expectHashes(drawCall(p).key, {1, 2, 3, 4, 5, 6, 7, 8});
             EXPECT_EQ(drawCall(p).key.otherModeH, 7u);
             EXPECT_EQ(drawCall(p).mask.attribute, UINT64_MAX);
             EXPECT_EQ(drawCall(p).mask.geometryMode, 4u);
             // In the mask form a missing member reads as 0, unlike the filter form, which sets
             // this word to all ones.
             EXPECT_EQ(drawCall(p).mask.otherModeL, 0u);
         }},
        {"three hashes pad with zeros", PresetKind::DrawCall,
         R"({"enabled": true, "key": {"tmemHashes": [11, 12, 18446744073709551614]}})", true,
         [](const PresetBase& p) {
             // The third hash is 2^64 - 2, which a double cannot hold exactly, so it must be read
             // as an unsigned integer.
             expectHashes(drawCall(p).key, {11, 12, UINT64_MAX - 1});
         }},
        {"textureHashes marks every slot", PresetKind::DrawCall,
         R"({"enabled": true, "key": {"textureHashes": [], "tmemHashes": [1, 2]}})", true,
         [](const PresetBase& p) { expectHashes(drawCall(p).key, std::vector<uint64_t>(8, UINT64_MAX)); }},
        {"combine splits into both words", PresetKind::DrawCall,
         R"({"enabled": true, "key": {"combine": 8589934593, "combineL": 7, "combineH": 8}})", true,
         [](const PresetBase& p) {
             // 8589934593 is 2 * 2^32 + 1, so the low word is 1 and the high word 2. The separate
             // values 7 and 8 lose to the combined one.
             EXPECT_EQ(drawCall(p).key.combineL, 1u);
             EXPECT_EQ(drawCall(p).key.combineH, 2u);
         }},
        {"material without description changes only enabled", PresetKind::Material,
         R"({"enabled": true, "lightScale": 9.0})", false,
         [](const PresetBase& p) {
             const PresetMaterial& m = material(p);
             // A false result does not mean an untouched preset: enabled is read before the
             // missing description ends the read, while the lightScale of 9 after it is ignored.
             EXPECT_TRUE(m.enabled);
             EXPECT_EQ(m.lightScale, 1.0f);
             // This is the constructor's value. With a description that lacks the key, the next
             // case gets 1 instead.
             EXPECT_EQ(m.material.specularExponent, 0.0f);
         }},
        {"material fields and missing-key values", PresetKind::Material,
         R"({"enabled": false, "description": {"roughnessFactor": 0.25, "enabledAttributes": -1,
             "selfLight": [true, false, 0.5, 9]}, "lightPresetName": "sun"})",
         true,
         [](const PresetBase& p) {
             const PresetMaterial& m = material(p);
             EXPECT_FALSE(m.enabled);
             EXPECT_EQ(m.material.roughnessFactor, 0.25f);
             // The signed -1 in the text turns into all 32 bits set.
             EXPECT_EQ(m.material.enabledAttributes, 0xFFFFFFFFu);
             EXPECT_EQ(m.material.specularColor[1], 1.0f);
             EXPECT_EQ(m.material.specularExponent, 1.0f);
             EXPECT_EQ(m.material.shadowRayBias, 0.0f);
             // Booleans are accepted as color components, true as 1 and false as 0, and may be
             // mixed with numbers.
             EXPECT_EQ(m.material.selfLight[0], 1.0f);
             EXPECT_EQ(m.material.selfLight[1], 0.0f);
             EXPECT_EQ(m.material.selfLight[2], 0.5f);
             EXPECT_EQ(m.material.lightGroupMaskBits, 0u);
             EXPECT_EQ(m.lightPresetName, "sun");
             EXPECT_EQ(m.lightScale, 1.0f);
             EXPECT_TRUE(m.interpolationEnabled);
         }},
        {"missing enabled reads false", PresetKind::Scene, R"({"tonemapWhite": 2.0})", true,
         [](const PresetBase& p) {
             // An absent enabled turns the preset off, although a newly constructed one is on.
             EXPECT_FALSE(p.enabled);
             EXPECT_EQ(scene(p).tonemapWhite, 2.0f);
         }},
        {"scene from nothing", PresetKind::Scene, "{}", true,
         [](const PresetBase& p) {
             const PresetScene& s = scene(p);
             EXPECT_TRUE(s.estimateAmbientLight);
             EXPECT_EQ(s.ambientLightIntensity, 0.03f);
             // An absent color becomes black even where the constructor sets something else, such
             // as the 0.004 in eyeLightSpecularColor. Reading an empty object is therefore not the
             // same as leaving the preset alone.
             for (const float* v :
                  {s.ambientBaseColor, s.ambientNoGIColor, s.eyeLightDiffuseColor, s.eyeLightSpecularColor}) {
                 EXPECT_EQ(v[0], 0.0f);
                 EXPECT_EQ(v[2], 0.0f);
             }
             for (float v : {s.giDiffuseStrength, s.giBackgroundStrength, s.tonemapExposure, s.tonemapWhite,
                             s.minLuminance, s.lumaUpdateTime}) {
                 EXPECT_EQ(v, 0.0f);
             }
         }},
        {"lights: empty name, repeated name, lacking description", PresetKind::Lights,
         R"({"enabled": true, "lights": [
             {"name": "", "description": {}, "enabled": true},
             {"name": "a", "description": {"pointRadius": 1}, "enabled": false},
             {"name": "b", "enabled": true},
             {"name": "a", "description": {"groupBits": 6}, "enabled": true}]})",
         true,
         [](const PresetBase& p) {
             const PresetLights& l = lights(p);
             // Of four elements one is left: the empty name and the one without a description are
             // skipped, and the second "a" replaces the first.
             ASSERT_EQ(l.lights.size(), 1u);
             const PresetLightEntry& a = l.lights.at("a");
             EXPECT_TRUE(a.enabled);
             EXPECT_EQ(a.light.groupBits, 6u);
             // The first "a" had a radius of 1. Finding 5 here shows that the repeated name starts
             // over from the missing-key values and does not merge with the earlier entry.
             EXPECT_EQ(a.light.pointRadius, 5.0f);
             EXPECT_EQ(a.light.direction[1], -10.0f);
             EXPECT_EQ(a.light.attenuationRadius, 500.0f);
             EXPECT_EQ(a.light.specularColor[0], 0.5f);
         }},
        {"lights preset without lights", PresetKind::Lights, R"({"enabled": true})", false,
         [](const PresetBase& p) { EXPECT_TRUE(lights(p).lights.empty()); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PresetBase> preset = makePreset(c.kind);
        // The result is compared before the fields, since a read that returns false can still have
        // changed some of them.
        EXPECT_EQ(preset->readJson(json::parse(c.text)), c.result);
        c.check(*preset);

        json written;
        EXPECT_TRUE(preset->writeJson(written));
        // The older forms are accepted on reading only; writing must give the current members, at
        // the top level as well as inside the key.
        for (const char* older : {"filter", "textureHashes", "combine"}) {
            EXPECT_FALSE(written.contains(older));
            if (written.contains("key")) {
                EXPECT_FALSE(written["key"].contains(older));
            }
        }
        std::unique_ptr<PresetBase> back = makePreset(c.kind);
        // The result is left unchecked because it can rightly be false: a lights preset without
        // lights is written without that member, and reading such an object returns false. Going
        // through dump and parse puts the number formatting to the test as well.
        back->readJson(json::parse(written.dump()));
        c.check(*back);
        json rewritten;
        back->writeJson(rewritten);
        // Writing the reread preset must give the same JSON, which also covers fields that the
        // case's check does not look at.
        EXPECT_EQ(rewritten, written);
    }
}

TEST(PresetJson, WrittenMembers) {
    json sceneJson;
    PresetScene().writeJson(sceneJson);
    // The member count guards the format: adding or dropping a written field fails here until the
    // number is adjusted on purpose.
    EXPECT_EQ(sceneJson.size(), 15u);
    // A stored 0.03 goes out as the double nearest the single-precision value.
    EXPECT_EQ(sceneJson["ambientLightIntensity"].get<double>(), static_cast<double>(0.03f));
    PresetScene back;
    back.readJson(json::parse(sceneJson.dump()));
    // Comparing bit patterns demands that the float survives the trip through text exactly, not
    // just closely.
    EXPECT_EQ(std::bit_cast<uint32_t>(back.ambientLightIntensity), std::bit_cast<uint32_t>(0.03f));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.eyeLightSpecularColor[2]), std::bit_cast<uint32_t>(0.004f));

    // The target already has a member, to show that writing adds to an object without clearing it.
    // With no lights to write, no lights member appears at all.
    json lightsJson = {{"other", 1}};
    PresetLights empty;
    empty.writeJson(lightsJson);
    EXPECT_EQ(lightsJson, json::parse(R"({"other": 1, "enabled": true})"));

    // New elements follow those already in the target's array.
    PresetLights two;
    // The lights are created as b, then a, but are expected as a, then b: they are written in name
    // order, not in the order of insertion.
    two.lights["b"].enabled = true;
    two.lights["a"].light.groupBits = 3;
    json target = json::parse(R"({"lights": [{"name": "old"}]})");
    two.writeJson(target);
    ASSERT_EQ(target["lights"].size(), 3u);
    EXPECT_EQ(target["lights"][1]["name"], "a");
    EXPECT_EQ(target["lights"][1]["description"].size(), 12u);
    EXPECT_EQ(target["lights"][2]["name"], "b");

    PresetMaterial m;
    json materialJson;
    m.writeJson(materialJson);
    EXPECT_EQ(materialJson["description"].size(), 19u);
    // This field of the description is deliberately absent from the text, so the count of 19 does
    // not include it.
    EXPECT_FALSE(materialJson["description"].contains("reserved"));

    PresetDrawCall d;
    // The largest 64-bit value would come out as -1 if it were stored as signed, hence the check
    // of the JSON number's type below.
    d.key.tmemHashes[1] = UINT64_MAX;
    json drawCallJson;
    d.writeJson(drawCallJson);
    EXPECT_EQ(drawCallJson["key"]["tmemHashes"].size(), 8u);
    EXPECT_EQ(drawCallJson["key"]["tmemHashes"][1].get<uint64_t>(), UINT64_MAX);
    EXPECT_TRUE(drawCallJson["key"]["tmemHashes"][1].is_number_unsigned());
}

// These texts are valid JSON, so the exception has to come from readJson. The messages belong to
// nlohmann json, and only a part of each is matched because the library puts an error id in front;
// an update that rewords them would fail this test.
TEST(PresetJson, WrongTypesRaiseTheLibrarysErrors) {
    struct Case {
        PresetKind kind;
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {PresetKind::DrawCall, "[1]", "cannot use value() with array"},
        {PresetKind::DrawCall, R"({"key": 5})", "cannot use value() with number"},
        {PresetKind::DrawCall, R"({"filter": "x"})", "cannot use value() with string"},
        {PresetKind::Material, R"({"description": true})", "cannot use value() with boolean"},
        {PresetKind::Lights, R"({"lights": [{"name": "a", "description": [], "enabled": true}]})",
         "cannot use value() with array"},
        {PresetKind::Scene, R"({"enabled": 1})", "type must be boolean, but is number"},
        {PresetKind::Material, R"({"description": {"roughnessFactor": "x"}})", "type must be number, but is string"},
        {PresetKind::DrawCall, R"({"materialPresetName": 3})", "type must be string, but is number"},
        {PresetKind::DrawCall, R"({"key": {"tmemHashes": 4}})", "type must be array, but is number"},
        {PresetKind::Lights, R"({"lights": {}})", "type must be array, but is object"},
        {PresetKind::Material, R"({"description": {"specularColor": [1, 2]}})", "array index 2 is out of range"},
        {PresetKind::Scene, R"({"ambientBaseColor": 1})", "cannot use at() with number"},
        {PresetKind::Lights, R"({"lights": [3]})", "cannot use operator[] with a string argument with number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<PresetBase> preset = makePreset(c.kind);
        try {
            preset->readJson(json::parse(c.text));
            // Reached only when nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const json::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }

    // Fields before the failing key keep what they read.
    PresetScene s;
    // The values below pin down the order of reading. enabled is already true, giDiffuseStrength
    // has been replaced by its missing-key value of 0, and tonemapExposure keeps the constructor's
    // 0.35 because its own read failed. Reading the fields in another order would change this.
    EXPECT_THROW(s.readJson(json::parse(R"({"enabled": true, "tonemapExposure": "x"})")), json::type_error);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.giDiffuseStrength, 0.0f);
    EXPECT_EQ(s.tonemapExposure, 0.35f);

    // An array cannot take named members, so writing into it throws. A null value, as used in the
    // tests above, becomes an object on the first write.
    json array = json::array();
    EXPECT_THROW(PresetScene().writeJson(array), json::type_error);
}

TEST(PresetJson, WrittenTextReadsInPython) {
    PresetDrawCall d;
    // The values are chosen to strain the number format: a hash above the signed 64-bit range, a
    // float without an exact decimal form, and one large enough to need an exponent.
    d.key.tmemHashes[0] = 0xFEDCBA9876543210ull;
    PresetMaterial m;
    m.material.roughnessFactor = 0.1f;
    PresetLights l;
    l.lights["x"].light.attenuationRadius = 1e30f;
    json document;
    // Indexing a missing name creates a null member, which the write then turns into an object.
    d.writeJson(document["drawCall"]);
    m.writeJson(document["material"]);
    l.writeJson(document["lights"]);
    PresetScene().writeJson(document["scene"]);

    // A folder of this process: runs of other builds may write beside it.
    const std::filesystem::path path = xlate::test::fresh_dir("presets-json") / "glint_presets.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command below opens the file.
    std::ofstream(path) << document.dump(2);
    // The tool exits with a nonzero status when it cannot parse the file. The test therefore needs
    // python3 on the search path and a shell that has /dev/null.
    const std::string command = "python3 -m json.tool " + path.string() + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The check above does not stop the test on failure, so the folder is removed in either case.
    std::filesystem::remove_all(path.parent_path());
}

} // namespace

} // namespace Glint::test
