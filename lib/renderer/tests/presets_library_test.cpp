// The draw-call preset library on draw calls and workloads: keys filled
// from the call's tiles, the four attribute tests, the evaluated-key cache
// with its material copies, the material record's reset and overrides, and
// the lights a match and the frame add.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presets/preset_library.h"
#include "workload/workload.h"

namespace Glint::test {

namespace {

// Drives the library through whole draw calls and compares the material blocks and lights it
// leaves in a workload. Data runs from a call and its tiles into a DrawCallKey, from the key
// through the matching presets to material copies the library keeps, and from those over defaults
// chosen by depth mode into the block. The library remembers evaluated keys, so presets have to be
// in place before a key is first processed; a test that wants a fresh evaluation changes a
// combiner word. Blocks are read by word index, which ties the expected values to the field order
// of MaterialProperties.
constexpr uint64_t bit(uint32_t n) {
    return 1ull << n;
}

constexpr uint32_t kDepthCompareUpdate = 0x30;
constexpr uint32_t kDecal = 0xC00;

// The attribute is written after the whole mask is copied, so an attribute set in the mask
// argument is lost. Attribute 0 tests nothing, which makes a preset that fits every key. The
// material is named, not held, and is looked up in the materials map later.
PresetDrawCall drawCallPreset(uint64_t attribute, const std::string& material, DrawCallKey key = {},
                              DrawCallMask mask = {}) {
    PresetDrawCall preset;
    preset.key = key;
    preset.mask = mask;
    preset.mask.attribute = attribute;
    preset.materialPresetName = material;
    return preset;
}

// Bit 4 is the one that selects word 6, the roughness factor. Without it the value would be
// carried in the material but never reach the block.
PresetMaterial roughness(float value) {
    PresetMaterial material;
    material.material.roughnessFactor = value;
    material.material.enabledAttributes = 1u << 4;
    return material;
}

// Values fill the slots from 0 in the order given, zeros included, so a test can place a gap on
// purpose. The list must hold no more than the key's eight slots.
DrawCallKey hashes(std::vector<uint64_t> values) {
    DrawCallKey key;
    for (std::size_t i = 0; i < values.size(); i++) {
        key.tmemHashes[i] = values[i];
    }
    return key;
}

// Reads the raw bits, which masks need: 0xFFFFFFFF seen as a float is a NaN and would not even
// compare equal to itself.
uint32_t word(const MaterialBlock& block, uint32_t index) {
    return block[index];
}

float floatWord(const MaterialBlock& block, uint32_t index) {
    return std::bit_cast<float>(block[index]);
}

MaterialBlock blockOf(const MaterialProperties& material) {
    MaterialBlock block;
    std::memcpy(block.data(), &material, sizeof(block));
    return block;
}

// Holds everything one processDrawCall needs. The key cache lives in the library, so a fresh Scene
// is also a fresh cache. The default call has both depth bits set, which selects zero biases, no
// self light and a full light group mask.
struct Scene {
    PresetDrawCallLibrary library;
    MaterialPresetMap materials;
    LightsPresetMap lights;
    Workload workload;
    DrawCall call;

    Scene() { call.omL = kDepthCompareUpdate; }

    // Returns the block just appended, by reference into the workload's growing stream. Callers
    // that look at several words of it take a copy, since a later call appends again.
    const MaterialBlock& process() {
        library.processDrawCall(call, workload, materials, lights, false, 1.0f);
        return workload.drawData.callMaterials.back();
    }
};

TEST(PresetLibrary, EmptyCollectionsRecordTheKeyAndKeepTheResetValues) {
    Scene s;
    s.call.ccL = 0x1234;
    // The stream need not start empty, so the test checks growth by one and not a fixed size.
    const std::size_t before = s.workload.drawData.callMaterials.size();
    const MaterialBlock block = s.process();
    EXPECT_EQ(s.workload.drawData.callMaterials.size(), before + 1);
    EXPECT_TRUE(s.workload.presetLights.empty());
    EXPECT_TRUE(s.library.materials.empty());
    EXPECT_EQ(floatWord(block, 0), 0.0f);
    EXPECT_EQ(floatWord(block, 3), 1.0f);  // uvDetailScale
    EXPECT_EQ(floatWord(block, 5), 1.0f);  // reflectionFresnelFactor
    EXPECT_EQ(floatWord(block, 10), 0.5f); // specularColor.y
    EXPECT_EQ(floatWord(block, 12), 5.0f); // specularExponent
    EXPECT_EQ(floatWord(block, 17), 1.0f); // shadowRayBias
    EXPECT_EQ(word(block, 21), 0xFFFFFFFFu);
    EXPECT_EQ(floatWord(block, 15), 0.0f);

    DrawCallKey key;
    PresetDrawCallLibrary::fillDrawCallKey(key, s.call, s.workload);
    EXPECT_TRUE(s.library.isEvaluated(hashDrawCallKey(key)));
    // A neighbouring hash that was never processed must be unknown; otherwise a lookup that
    // answers true to everything would pass.
    EXPECT_FALSE(s.library.isEvaluated(hashDrawCallKey(key) + 1));
    EXPECT_TRUE(s.library.findMatches(key, s.materials).empty());

    // The same, already evaluated key is processed with the flag on. Word 0 now takes 0.7, where
    // false with 1.0 left it at 0, so the defaults are worked out for each call and not cached
    // with the key.
    s.library.processDrawCall(s.call, s.workload, s.materials, s.lights, true, 0.7f);
    EXPECT_EQ(floatWord(s.workload.drawData.callMaterials.back(), 0), 0.7f);
}

TEST(PresetLibrary, ResetValuesByDepthMode) {
    struct Case {
        const char* name;
        uint32_t otherModeL;
        float bias;
        float selfLight;
        uint32_t lightGroupMaskBits;
    };
    // Either depth bit or a full decal mode keeps self light at 0 and the mask full, and the decal
    // adds the 0.02 bias even beside the depth bits. Decal needs both bits of 0xC00: 0x400 alone
    // gets no bias and, with no depth bit, falls into the self-lit case with an empty mask.
    for (const Case& c : std::vector<Case>{
             {"depth compare and update", kDepthCompareUpdate, 0.0f, 0.0f, 0xFFFFFFFF},
             {"depth compare only", 0x10, 0.0f, 0.0f, 0xFFFFFFFF},
             {"decal", kDecal | kDepthCompareUpdate, 0.02f, 0.0f, 0xFFFFFFFF},
             {"decal without depth compare or update", kDecal, 0.02f, 0.0f, 0xFFFFFFFF},
             {"one decal bit, no depth", 0x400, 0.0f, 1.0f, 0},
             {"no depth compare or update", 0, 0.0f, 1.0f, 0},
         }) {
        Scene s;
        s.call.omL = c.otherModeL;
        const MaterialBlock block = s.process();
        EXPECT_EQ(floatWord(block, 15), c.bias) << c.name;
        EXPECT_EQ(floatWord(block, 16), c.bias) << c.name;
        EXPECT_EQ(floatWord(block, 18), c.selfLight) << c.name;
        EXPECT_EQ(floatWord(block, 20), c.selfLight) << c.name;
        EXPECT_EQ(word(block, 21), c.lightGroupMaskBits) << c.name;
    }
}

TEST(PresetLibrary, KeyFromTheCallsTiles) {
    Workload workload;
    std::vector<DrawCallTile>& tiles = workload.drawData.callTiles;
    const uint32_t first = static_cast<uint32_t>(tiles.size());
    // Ten tiles are two more than the key has slots, so the last two must be dropped. Tile 2 keeps
    // a nonzero hash, 0x102, to show that the framebuffer flag alone blanks its slot.
    for (uint64_t i = 0; i < 10; i++) {
        DrawCallTile tile;
        tile.textureHash = i == 1 ? 0 : 0x100 + i;
        tile.fromFramebuffer = i == 2;
        tiles.push_back(tile);
    }
    DrawCall call;
    call.ccL = 1;
    call.ccH = 2;
    call.omL = 3;
    call.omH = 4;
    call.geometryMode = 5;
    call.tileIndex = first;
    call.tileCount = 10;
    DrawCallKey key;
    // Every byte starts as 0xAB, so a slot, word or padding field that the fill forgets to write
    // shows up in the checks below.
    std::memset(&key, 0xAB, sizeof(key));
    PresetDrawCallLibrary::fillDrawCallKey(key, call, workload);
    // Slots are not compacted: the hashless tile and the tile copy leave zeros.
    const uint64_t expected[8] = {0x100, 0, 0, 0x103, 0x104, 0x105, 0x106, 0x107};
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(key.tmemHashes[i], expected[i]) << i;
    }
    EXPECT_EQ(key.combineL, 1u);
    EXPECT_EQ(key.combineH, 2u);
    EXPECT_EQ(key.otherModeL, 3u);
    EXPECT_EQ(key.otherModeH, 4u);
    EXPECT_EQ(key.geometryMode, 5u);
    EXPECT_EQ(key.padding, 0u);

    // Tiles past the workload's stream are not read.
    call.tileIndex = first + 8;
    PresetDrawCallLibrary::fillDrawCallKey(key, call, workload);
    // The call still claims ten tiles, but only tiles 8 and 9 remain from this index. They land in
    // slots 0 and 1, and slot 2 must be cleared of the 0x102 position's successors from the
    // earlier fill.
    EXPECT_EQ(key.tmemHashes[0], 0x108u);
    EXPECT_EQ(key.tmemHashes[1], 0x109u);
    EXPECT_EQ(key.tmemHashes[2], 0u);
    // The largest index lies past the stream, so slot 0 has to become zero and not keep 0x108 from
    // the fill before.
    call.tileIndex = 0xFFFFFFFF;
    PresetDrawCallLibrary::fillDrawCallKey(key, call, workload);
    EXPECT_EQ(key.tmemHashes[0], 0u);
}

TEST(PresetLibrary, AttributeTests) {
    const uint64_t A = 0xA, B = 0xB;
    DrawCallKey combine;
    combine.combineL = 1;
    combine.combineH = 2;
    DrawCallKey modes;
    modes.otherModeL = 0x0F;
    modes.otherModeH = 0xF0;
    modes.geometryMode = 0x3;
    DrawCallKey lowOnly;
    lowOnly.combineL = 1;
    lowOnly.combineH = 9;
    DrawCallKey highOnly;
    highOnly.combineL = 9;
    highOnly.combineH = 2;
    DrawCallKey neither;
    neither.combineL = 9;
    neither.combineH = 9;
    DrawCallKey modesOffMask = modes;
    modesOffMask.otherModeL ^= 0x100;
    modesOffMask.geometryMode ^= 0x100;
    DrawCallKey modesInMask = modes;
    modesInMask.otherModeH ^= 0x10;
    DrawCallKey geometryInMask = modes;
    geometryInMask.geometryMode ^= 0x1;
    // Only the low eight bits of each mode count. 0x0F ^ 0x100 is 0x10F, which still masks to 0x0F
    // and matches, while 0xF0 ^ 0x10 is 0xE0 and differs inside the mask.
    DrawCallMask modeMask{0xFF, 0xFF, 0xFF, 0};

    struct Case {
        const char* name;
        PresetDrawCall preset;
        DrawCallKey key;
        bool matches;
    };
    // Bit 7 tests the combiner and passes if either word agrees, bit 8 the hashes, bit 9 the other
    // modes and bit 11 the geometry mode; bits 0, 10 and 63 test nothing. For hashes the order is
    // free, but each one the preset lists must be in the key, and an empty preset list fits only
    // an empty key.
    const std::vector<Case> cases = {
        {"no tested bit matches anything", drawCallPreset(bit(0) | bit(10) | bit(63), "", combine), neither, true},
        {"combine, low word equal", drawCallPreset(bit(7), "", combine), lowOnly, true},
        {"combine, high word equal", drawCallPreset(bit(7), "", combine), highOnly, true},
        {"combine, neither equal", drawCallPreset(bit(7), "", combine), neither, false},
        {"other mode under a zero mask", drawCallPreset(bit(9), "", modes), neither, true},
        {"other mode outside the mask", drawCallPreset(bit(9), "", modes, modeMask), modesOffMask, true},
        {"other mode inside the mask", drawCallPreset(bit(9), "", modes, modeMask), modesInMask, false},
        {"geometry mode inside the mask", drawCallPreset(bit(11), "", modes, modeMask), geometryInMask, false},
        {"geometry mode outside the mask", drawCallPreset(bit(11), "", modes, modeMask), modesOffMask, true},
        {"geometry mode not tested", drawCallPreset(bit(9), "", modes, modeMask), geometryInMask, true},
        {"key (A, 0, B) against (B)", drawCallPreset(bit(8), "", hashes({B})), hashes({A, 0, B}), false},
        {"(A, B) against key (B, A)", drawCallPreset(bit(8), "", hashes({A, B})), hashes({B, A}), true},
        {"(A, B) against key (A)", drawCallPreset(bit(8), "", hashes({A, B})), hashes({A}), false},
        {"no hashes against key (A)", drawCallPreset(bit(8), "", hashes({})), hashes({A}), false},
        {"no hashes against none", drawCallPreset(bit(8), "", hashes({})), hashes({}), true},
        {"(0, A) against key (A): the zero ends the scan", drawCallPreset(bit(8), "", hashes({0, A})), hashes({A}),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.preset.matches(c.key), c.matches) << c.name;
    }
    EXPECT_TRUE(hashes({A, 0, B}).hashesContainedIn(hashes({B, A})));
    // B sits in slot 2 of the second key, but the zero in slot 1 ends the search before it is
    // reached.
    EXPECT_FALSE(hashes({B}).hashesContainedIn(hashes({A, 0, B})));
}

TEST(PresetLibrary, MatchesInNameOrderWithOneCopyPerMaterial) {
    Scene s;
    s.materials["rough"] = roughness(0.25f);
    s.materials["smooth"] = roughness(0.75f);
    s.library.presets["a"] = drawCallPreset(0, "rough");
    s.library.presets["b"] = drawCallPreset(0, "smooth");
    s.library.presets["c"] = drawCallPreset(0, "rough");
    s.library.presets["d"] = drawCallPreset(0, "missing");
    PresetDrawCall disabled = drawCallPreset(0, "smooth");
    disabled.enabled = false;
    s.library.presets["e"] = disabled;

    DrawCallKey key;
    PresetDrawCallLibrary::fillDrawCallKey(key, s.call, s.workload);
    const std::vector<uint32_t> matches = s.library.findMatches(key, s.materials);
    // The numbers index the library's copies, not the presets. Preset a copies "rough" as 0, b
    // copies "smooth" as 1 and c reuses 0. Preset d names no existing material and e is disabled,
    // so neither adds an entry.
    EXPECT_EQ(matches, (std::vector<uint32_t>{0, 1, 0}));
    ASSERT_EQ(s.library.materials.size(), 2u);
    EXPECT_EQ(s.library.materialIndexByName.at("rough"), 0u);
    // The last match that sets a field wins: c's material after b's.
    EXPECT_EQ(floatWord(s.process(), 6), 0.25f);

    // An evaluated key keeps its answer and its copies after the presets change.
    s.materials["rough"].material.roughnessFactor = 0.5f;
    // Evaluated afresh, the presets would now give 0, 1, 1 through f. The old list 0, 1, 0 proves
    // that the answer came from the cache.
    s.library.presets.erase("c");
    s.library.presets["f"] = drawCallPreset(0, "smooth");
    EXPECT_EQ(s.library.findMatches(key, s.materials), matches);
    EXPECT_EQ(floatWord(s.process(), 6), 0.25f);

    // A new key sees the new presets but the copies taken before.
    s.call.ccH = 77;
    // The changed word gives another key, so a, b and f are matched and "smooth" is applied last.
    EXPECT_EQ(floatWord(s.process(), 6), 0.75f);
    PresetDrawCallLibrary::fillDrawCallKey(key, s.call, s.workload);
    EXPECT_EQ(s.library.findMatches(key, s.materials), (std::vector<uint32_t>{0, 1, 1}));
    // The map's material says 0.5 by now; copies are made once per name and do not follow later
    // edits.
    EXPECT_EQ(s.library.materials[0].material.roughnessFactor, 0.25f);

    Scene none;
    PresetDrawCall off = drawCallPreset(0, "rough");
    off.enabled = false;
    none.library.presets["a"] = off;
    none.materials["rough"] = roughness(0.25f);
    EXPECT_EQ(floatWord(none.process(), 6), 0.0f);
}

TEST(PresetLibrary, AttributeBitsSelectTheirWords) {
    // Word runs by attribute bit; bit 12 selects nothing.
    struct Case {
        uint32_t bit;
        uint32_t firstWord;
        uint32_t wordCount;
    };
    // The runs do not follow bit order: bit 13 selects word 17, bit 17 word 0 and bit 18 word 16.
    // No bit selects word 1, so it must keep its default in every case.
    const std::vector<Case> cases = {
        {0, 2, 1},   {1, 3, 1},   {2, 4, 1},   {3, 5, 1},   {4, 6, 1},   {5, 7, 1},  {6, 8, 1},
        {7, 9, 3},   {8, 12, 1},  {9, 13, 1},  {10, 14, 1}, {11, 15, 1}, {12, 0, 0}, {13, 17, 1},
        {14, 18, 3}, {15, 21, 1}, {16, 22, 4}, {17, 0, 1},  {18, 16, 1},
    };
    for (const Case& c : cases) {
        // With a shared scene the key would already be evaluated, and the first case's copy of "m"
        // would answer for all the others.
        Scene s;
        PresetMaterial material;
        float values[kMaterialWords];
        for (uint32_t i = 0; i < kMaterialWords; i++) {
            // Each word gets its own value, so one copied to the wrong place is noticed as well as
            // one not copied.
            values[i] = 100.0f + static_cast<float>(i);
        }
        std::memcpy(&material.material, values, sizeof(values));
        // This has to follow the memcpy, which fills the attribute word with float bits too.
        material.material.enabledAttributes = 1u << c.bit;
        s.materials["m"] = material;
        s.library.presets["p"] = drawCallPreset(0, "m");
        const MaterialBlock block = s.process();
        // The defaults must be asked for with the same mode, flag and factor that process() uses,
        // or the unselected words would not compare.
        const MaterialBlock defaults = blockOf(drawCallMaterialDefaults(kDepthCompareUpdate, false, 1.0f));
        for (uint32_t w = 0; w + 1 < kMaterialWords; w++) {
            const bool selected = w >= c.firstWord && w < c.firstWord + c.wordCount;
            if (selected) {
                EXPECT_EQ(floatWord(block, w), values[w]) << "bit " << c.bit << " word " << w;
            } else {
                EXPECT_EQ(word(block, w), word(defaults, w)) << "bit " << c.bit << " word " << w;
            }
        }
    }
}

TEST(PresetLibrary, LightsOfAMatchAndOfTheFrame) {
    Scene s;
    s.workload.drawData.worldTransforms.push_back(makeTranslationMatrix(Vector4{10.0f, 20.0f, 30.0f, 1.0f}));
    s.call.maxTransform = static_cast<uint16_t>(s.workload.drawData.worldTransforms.size() - 1);
    const float prim[4] = {0.5f, 0.25f, 1.0f, 0.5f};
    const float env[4] = {1.0f, 0.5f, 0.5f, 0.25f};
    std::memcpy(s.call.rdpParams.primColor, prim, sizeof(prim));
    std::memcpy(s.call.rdpParams.envColor, env, sizeof(env));
    // Starts true so that the material's false is seen to reach the call.
    s.call.interpolationEnabled = true;

    PresetLightEntry lamp;
    lamp.enabled = true;
    lamp.light.position[0] = 1.0f;
    lamp.light.position[1] = 2.0f;
    lamp.light.position[2] = 3.0f;
    for (uint32_t c = 0; c < 3; c++) {
        lamp.light.diffuseColor[c] = 1.0f;
        lamp.light.specularColor[c] = 0.5f;
    }
    lamp.light.attenuationRadius = 100.0f;
    lamp.light.pointRadius = 3.0f;
    lamp.light.groupBits = 7;
    PresetLightEntry off = lamp;
    off.enabled = false;

    // A disabled lights preset still lights the calls whose material names it.
    PresetLights carried;
    carried.enabled = false;
    carried.lights["lamp"] = lamp;
    carried.lights["off"] = off;
    s.lights["carried"] = carried;
    PresetLights frame;
    // Entry b goes in before a, yet the frame's lights come out in name order, a and then b, as
    // the group bits show.
    frame.lights["b"] = lamp;
    frame.lights["b"].light.groupBits = 2;
    frame.lights["a"] = lamp;
    frame.lights["a"].light.groupBits = 1;
    frame.lights["c"] = off;
    s.lights["frame"] = frame;

    PresetMaterial material;
    material.lightPresetName = "carried";
    material.lightPrimColorTint = 0.5f;
    material.lightEnvColorTint = 1.0f;
    material.lightPrimAlphaAttenuation = 1.0f;
    material.lightEnvAlphaAttenuation = 0.0f;
    material.lightScale = 2.0f;
    material.interpolationEnabled = false;
    s.materials["m"] = material;
    PresetMaterial unlit = material;
    // A material naming an unknown lights preset still matches but adds no light.
    unlit.lightPresetName = "nowhere";
    s.materials["unlit"] = unlit;
    s.library.presets["p"] = drawCallPreset(0, "m");
    s.library.presets["q"] = drawCallPreset(0, "unlit");

    // Runs before the call so that the match's light is the third. "carried" is disabled as a
    // whole and adds nothing here, and entry c is disabled inside an enabled preset, which leaves
    // two. Frame lights keep their own positions, with no transform or scale.
    appendFrameLights(s.lights, s.workload);
    ASSERT_EQ(s.workload.presetLights.size(), 2u);
    EXPECT_EQ(s.workload.presetLights[0].groupBits, 1u);
    EXPECT_EQ(s.workload.presetLights[1].groupBits, 2u);
    EXPECT_EQ(s.workload.presetLights[0].position[2], 3.0f);

    s.process();
    EXPECT_FALSE(s.call.interpolationEnabled);
    ASSERT_EQ(s.workload.presetLights.size(), 3u);
    const LightProperties& light = s.workload.presetLights[2];
    // Position: the transform's translation plus the entry's, scaled by 2.
    EXPECT_EQ(light.position[0], 12.0f);
    // Only the entry's offset is scaled: 20 + 2 x 2 = 24. Scaling the sum would give 44.
    EXPECT_EQ(light.position[1], 24.0f);
    EXPECT_EQ(light.position[2], 36.0f);
    // Colours: 1 + (prim - 1) x 0.5 = (0.75, 0.625, 1), then 1 + (env - 1) x 1 = (1, 0.5, 0.5).
    EXPECT_EQ(light.diffuseColor[0], 0.75f);
    EXPECT_EQ(light.diffuseColor[1], 0.3125f);
    EXPECT_EQ(light.diffuseColor[2], 0.5f);
    EXPECT_EQ(light.specularColor[0], 0.375f);
    // The specular colour takes the same tint from its base of 0.5: 0.5 x 0.625 x 0.5 = 0.15625.
    EXPECT_EQ(light.specularColor[1], 0.15625f);
    EXPECT_EQ(light.specularColor[2], 0.25f);
    // Radius: 100 x 2 x (1 + (0.5 - 1) x 1); the environment's weight is 0.
    EXPECT_EQ(light.attenuationRadius, 100.0f);
    // The light scale of 2 leaves the point radius as it was.
    EXPECT_EQ(light.pointRadius, 3.0f);
    EXPECT_EQ(light.groupBits, 7u);

    // A transform index past the stream places the lights about the origin.
    s.call.maxTransform = 0xFFFF;
    s.call.ccL = 5;
    s.process();
    ASSERT_EQ(s.workload.presetLights.size(), 4u);
    // With no translation only the scaled offset is left, 1 x 2 = 2.
    EXPECT_EQ(s.workload.presetLights[3].position[0], 2.0f);
}

} // namespace

} // namespace Glint::test
