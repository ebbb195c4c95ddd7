// The draw-call preset library: which material presets apply to a draw
// call. Every distinct key is evaluated against the draw-call presets once
// and the answer kept under the key's hash (XXH3-64 of its 88 bytes, seed
// 0) for the life of the library; material presets are copied at their first
// use. Neither cache is refreshed when presets change, so a key already
// evaluated keeps its answer and a copy keeps the values it was taken with.
//
// Per draw call the full sync calls processDrawCall, which resets the call's
// material record, fills its key, finds the matches, applies them and appends
// the record to the workload's material list; before the calls it appends
// the frame-wide lights. Used only on the thread that drives the State;
// nothing is locked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "presets/presets.h"

namespace Glint {

struct DrawCall;
struct Workload;

using MaterialPresetMap = std::map<std::string, PresetMaterial>;
using LightsPresetMap = std::map<std::string, PresetLights>;
using ScenePresetMap = std::map<std::string, PresetScene>;

uint64_t hashDrawCallKey(const DrawCallKey& key);

class PresetDrawCallLibrary {
public:
    // What is known of one key hash: the flag, and the material indices of
    // its matches in the name order of the presets that produced them.
    struct KeyEvaluation {
        bool evaluated = false;
        std::vector<uint32_t> materialIndices;
    };

    std::map<std::string, PresetDrawCall> presets;
    // Copies in order of first use; never removed or refreshed.
    std::vector<PresetMaterial> materials;
    std::unordered_map<std::string, uint32_t> materialIndexByName;
    std::unordered_map<uint64_t, KeyEvaluation> evaluatedKeyHashes;

    // The combine, other-mode and geometry words, and the TMEM hash of each
    // of the first eight tiles; a tile without a hash, sourced from a
    // framebuffer tile copy, or outside the workload's tiles leaves its slot 0.
    static void fillDrawCallKey(DrawCallKey& key, const DrawCall& call, const Workload& workload);
    // Indices into `materials`; a material used by two matches is listed twice.
    const std::vector<uint32_t>& findMatches(const DrawCallKey& key, const MaterialPresetMap& materialPresets);
    bool isEvaluated(uint64_t keyHash) const;

    void processDrawCall(DrawCall& call, Workload& workload, const MaterialPresetMap& materialPresets,
                         const LightsPresetMap& lightPresets, bool diffuseMixOn, float diffuseMix);
};

// The material record a draw call starts from: the State's diffuse mix
// when its switch is on, decal calls with both depth biases 0.02, calls
// without depth compare and update lit by themselves in no light group.
MaterialProperties drawCallMaterialDefaults(uint32_t otherModeL, bool diffuseMixOn, float diffuseMix);
MaterialProperties drawCallMaterial(const DrawCall& call);
void setDrawCallMaterial(DrawCall& call, const MaterialProperties& material);

// One match: the fields the material's enabledAttributes select, its
// interpolation flag, and the enabled lights of the lights preset it names
// (whatever that preset's own flag), placed by the call's world transform
// and tinted and attenuated by its primitive and environment colours.
void applyMaterialPreset(DrawCall& call, const PresetMaterial& material, const LightsPresetMap& lightPresets,
                         Workload& workload);
// The enabled lights of every enabled lights preset, unchanged, in name order.
void appendFrameLights(const LightsPresetMap& lightPresets, Workload& workload);

// The edited draw-call preset of the "Draw call library" window.
class PresetDrawCallEditor {
public:
    static constexpr const char* kWindowName = "Draw call library";
    static constexpr const char* kNewPresetPopup = "New preset name";
    static constexpr const char* kDeletePresetPopup = "Delete preset";

    char nameBuffer[257] = {};
    PresetDrawCall preset;
    // Raised by beginCreate, never lowered.
    bool creationRequested = false;

    // Takes the key with every word and attribute tested, and expands and
    // focuses the library window when an ImGui context holds one.
    void beginCreate(const DrawCallKey& key);
};

} // namespace Glint
