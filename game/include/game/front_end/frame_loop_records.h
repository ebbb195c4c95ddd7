// The front end's frame loop: its result and tick words, the render step's
// counters, the scene words and the `SceneModelRecord`s of the characters
// behind the menus, the input step's pulses and repeat counters, the two
// `FrameRecord`s and the scene roots. All of it is the overlay's BSS but the
// one constant of its data, model 0's starting depth.
#pragma once

#include <cstdint>

#include "game/engine/frame_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/vector_records.h"
#include "xlate/record.h"

namespace brx::front_end {

using xlate::ArrayField;
using xlate::Block;
using xlate::Field;

// Display-mode values of `MenuGlobals::display_mode`.
inline constexpr int32_t kDisplayTitle = 0;
inline constexpr int32_t kDisplayScreens = 1;

// ---- Overlay data ---------------------------------------------------------------

struct ModelStartDepth {
    static constexpr uint32_t size = 4;
    static constexpr Field<float, 0> z{};
};
inline constexpr Block<ModelStartDepth, 0x800D7DF0> kModelStartDepth{};

// The fixed show position's depth and the model light's two circles.
struct ModelLightConstants {
    static constexpr uint32_t size = 0x20;
    static constexpr Field<float, 0x00> show_z{};
    static constexpr Field<double, 0x04> sine_rate{};
    static constexpr Field<float, 0x0C> sine_offset{};
    static constexpr Field<double, 0x14> cosine_rate{};
    static constexpr Field<float, 0x1C> height_offset{}; // also the cosine's radius
};
inline constexpr Block<ModelLightConstants, 0x800D7DF4> kModelLightConstants{};
static_assert(kModelStartDepth.end == kModelLightConstants.address);

// Each model group's list of s16 file ids, one word per group.
inline constexpr uint32_t kModelGroups = 0x800D71E0;

// The stick switch, the light's bytes, the animation ids of the negative
// requests by model flag, and the model counters.
struct ModelControls {
    static constexpr uint32_t size = 0x3C;
    static constexpr Field<int32_t, 0x00> stick_disabled{};
    static constexpr Field<uint8_t, 0x04> light_scale{};
    static constexpr Field<uint8_t, 0x08> light_ambient{};
    static constexpr ArrayField<int16_t, 0x0C, 4> plain_animations{};
    static constexpr ArrayField<int16_t, 0x14, 4> flag8_animations{};
    static constexpr ArrayField<int16_t, 0x1C, 4> flag10_animations{};
    static constexpr ArrayField<int16_t, 0x24, 4> flag20_animations{};
    static constexpr Field<int32_t, 0x34> model_ticks{};
    static constexpr Field<int32_t, 0x38> idle_cycle{}; // 0..9
};
inline constexpr Block<ModelControls, 0x800D7208> kModelControls{};

// ---- Render step and frame result ------------------------------------------------

struct ModelSwitch {
    static constexpr uint32_t size = 4;
    static constexpr Field<int32_t, 0> four_models{}; // cleared at each run; nothing sets it
};
inline constexpr Block<ModelSwitch, 0x800D71F8> kModelSwitch{};

struct RenderCounters {
    static constexpr uint32_t size = 12;
    static constexpr Field<int32_t, 0x0> frame_record{}; // 0 or 1: the current `FrameRecord`
    static constexpr Field<int32_t, 0x4> rendered{};
    static constexpr Field<int32_t, 0x8> scene_frame{}; // handed to the scene tree's step
};
inline constexpr Block<RenderCounters, 0x800D7244> kRenderCounters{};
static_assert(kRenderCounters.address + RenderCounters::scene_frame.offset == 0x800D724C);
static_assert(kModelControls.end == kRenderCounters.address);

// 0 stay, > 0 leave for the match, < 0 start a new run.
struct FrameResult {
    static constexpr uint32_t size = 4;
    static constexpr Field<int32_t, 0> value{};
};
inline constexpr Block<FrameResult, 0x800D7E20> kFrameResult{};

// ---- Scene words and models ---------------------------------------------------------

inline constexpr uint32_t kSceneModels = 4;

struct SceneModelRecord {
    static constexpr uint32_t size = 1696;
    static constexpr ArrayField<int16_t, 0x00, 16> ids{}; // model, variant, ... animation copies; -1 none
    static constexpr Field<int16_t, 0x00> model{};        // group << 8 | 1-based position; -1 none
    static constexpr Field<int16_t, 0x02> variant{};
    static constexpr ArrayField<int16_t, 0x04, 5> menu_values{}; // copied to the five menu words
    static constexpr Field<int16_t, 0x0E> built{};               // whose entity is built
    static constexpr Field<int16_t, 0x10> requested{};
    static constexpr Field<int16_t, 0x12> built_variant{};
    static constexpr Field<int16_t, 0x14> requested_variant{};
    static constexpr ArrayField<int16_t, 0x16, 5> menu_copies{}; // the five menu words of this frame
    static constexpr Field<int16_t, 0x20> load_countdown{};
    static constexpr Field<int16_t, 0x22> animation_request{};
    static constexpr Field<int16_t, 0x24> animation{};
    static constexpr Field<int16_t, 0x26> animation_frame{};
    static constexpr Field<int16_t, 0x28> frame_shown{};
    static constexpr Field<int32_t, 0x2C> display_state{}; // 128 not shown, 4 shown
    static constexpr Field<float, 0x30> x{};
    static constexpr Field<float, 0x34> y{};
    static constexpr Field<float, 0x38> z{};
    static constexpr Field<int32_t, 0x3C> facing{}; // 4,096ths of a turn
    static constexpr ArrayField<uint8_t, 0x40, 32> model_file{};
    static constexpr Field<uint32_t, 0x5C> model_flags{}; // ModelFlags, in the model file
    static constexpr ArrayField<uint8_t, 0x60, 1600> animation_file{};
};
static_assert(SceneModelRecord::animation_file.end == SceneModelRecord::size);
inline constexpr int32_t kModelHidden = 128;
inline constexpr int32_t kModelShown = 4;
enum class ModelFlags : uint32_t {
    set_8 = 0x08,
    set_10 = 0x10,
    set_20 = 0x20,
};

struct SceneWords {
    static constexpr uint32_t size = 0x3C;
    static constexpr Field<int32_t, 0x00> model_request{}; // -1 none
    static constexpr Field<uint32_t, 0x04> models{};       // the four SceneModelRecords on the heap
    static constexpr Field<int32_t, 0x08> screen_model{};
    static constexpr Field<int32_t, 0x0C> zoom{};
    static constexpr Field<int32_t, 0x10> turn{};
    static constexpr Field<int32_t, 0x14> scene_state{};
    static constexpr Field<int32_t, 0x18> variant_request{};
    static constexpr Field<int32_t, 0x1C> menu_word_0{};
    static constexpr Field<int32_t, 0x20> menu_word_1{};
    static constexpr Field<int32_t, 0x28> menu_word_2{};
    static constexpr Field<int32_t, 0x2C> menu_word_3{};
    static constexpr Field<int32_t, 0x30> menu_word_4{};
    static constexpr Field<int32_t, 0x34> show_hook_result{};
    static constexpr Field<int32_t, 0x38> animation_request{}; // -1 after each run's start
};
inline constexpr Block<SceneWords, 0x800E62C0> kSceneWords{};
static_assert(kSceneWords.address + SceneWords::animation_request.offset == 0x800E62F8);

// Set every frame; the animation steps scale by them.
struct FrameTicks {
    static constexpr uint32_t size = 8;
    static constexpr Field<int32_t, 0x0> ticks{};
    static constexpr Field<int32_t, 0x4> half_ticks{};
};
inline constexpr Block<FrameTicks, 0x800E62FC> kFrameTicks{};
static_assert(kSceneWords.end == kFrameTicks.address);

// ---- Input step --------------------------------------------------------------------

inline constexpr uint32_t kInputPorts = 4;
inline constexpr uint32_t kButtonBits = 16;

struct InputWords {
    static constexpr uint32_t size = 0x58;
    static constexpr ArrayField<uint16_t, 0x00, kInputPorts> pulses{};
    static constexpr Field<int32_t, 0x08> screen_port_code{}; // written by the controlling-port lookup
    static constexpr Field<int32_t, 0x0C> previous_code{};    // -1 after each run's start
    static constexpr Field<int32_t, 0x10> connected{};        // ports from port 0 without a gap
    static constexpr Field<uint16_t, 0x14> cleared{};
    // Counter of button bit b of port p at p * 16 + b.
    static constexpr ArrayField<int8_t, 0x18, kInputPorts * kButtonBits> counters{};
};
static_assert(InputWords::counters.end == InputWords::size);
inline constexpr Block<InputWords, 0x800E6328> kInputWords{};
static_assert(kInputWords.address + InputWords::previous_code.offset == 0x800E6334);
static_assert(kInputWords.address + InputWords::connected.offset == 0x800E6338);
static_assert(kInputWords.address + InputWords::counters.offset == 0x800E6340);

// Controlling-port codes: 0..3 one port, 4 the first two, 5 the first four.
inline constexpr int32_t kFirstMergedCode = 4;
inline constexpr int32_t kFourPortCode = 5;

// ---- Frame records, scene roots and entities -------------------------------------------

inline constexpr Block<engine::FrameRecord, 0x800E6380, 2> kFrameRecords{};
static_assert(kInputWords.end == kFrameRecords.address);
inline constexpr Block<engine::SceneNode, 0x800E6398> kSceneRoot{};
inline constexpr Block<engine::Vec3f, 0x800EDB10> kModelLight{};
inline constexpr Block<engine::SceneNode, 0x800E6478> kBackdropRoot{};
static_assert(kSceneRoot.end <= kBackdropRoot.address);

struct SceneEntities {
    static constexpr uint32_t size = 4;
    static constexpr Field<int32_t, 0> count{}; // 1 with the screens, 4 with the title
};
inline constexpr Block<SceneEntities, 0x800EDB1C> kSceneEntities{};
inline constexpr int32_t kScreenEntities = 1;
inline constexpr int32_t kTitleEntities = 4;

} // namespace brx::front_end
