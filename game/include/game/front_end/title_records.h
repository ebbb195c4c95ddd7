// The title scene's words: the two halves of its 2D list, its three scene
// nodes, the leave countdown and the four-model script with its two model
// pairs.
#pragma once

#include <cstdint>

#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;
using xlate::RecordAt;

struct TitleList {
    static constexpr uint32_t size = 0x0C;
    static constexpr Field<uint32_t, 0x0> block{};         // 64 KiB: two halves of 32 KiB
    static constexpr Field<uint32_t, 0x4> write_pointer{}; // the list cell of this frame's half
    static constexpr Field<int32_t, 0x8> half{};           // 0 or 1, flipped every frame
};
inline constexpr Block<TitleList, 0x800E3BB0> kTitleList{};
inline constexpr uint32_t kTitleListHalf = 0x8000;

// The root, then the two drawn nodes (the highlight's and the layers').
inline constexpr Block<engine::SceneNode, 0x800E3BC0, 3, 0xE0> kTitleNodes{};

// Models 2 pair and 2 pair + 1 follow the pair's lead model.
struct ModelPair {
    static constexpr uint32_t size = 32;
    static constexpr Field<float, 0x00> x{};
    static constexpr Field<float, 0x04> y{};
    static constexpr Field<float, 0x08> z{};
    static constexpr Field<int32_t, 0x0C> angle{};
    static constexpr Field<int32_t, 0x10> lead{}; // a model id, -1 none
    static constexpr Field<int32_t, 0x14> start{};
    static constexpr Field<int32_t, 0x18> request{}; // its low half is the animation request
    static constexpr Field<int32_t, 0x1C> frame{};
};

struct TitleWords {
    static constexpr uint32_t size = 0x54;
    static constexpr Field<int32_t, 0x00> cleared{};
    static constexpr RecordAt<ModelPair, 0x04, 2> pairs{};
    static constexpr Field<int32_t, 0x44> spare{};
    static constexpr Field<int32_t, 0x48> leave_countdown{}; // 0 none
    static constexpr Field<int32_t, 0x4C> script_step{};
    static constexpr Field<int32_t, 0x50> script_frames{};
};
inline constexpr Block<TitleWords, 0x800E3E5C> kTitleWords{};
static_assert(kTitleNodes.end == kTitleWords.address);

// A step of the four-model script: command 0 ends the script, a negative one resets.
struct ScriptStep {
    static constexpr uint32_t size = 16;
    static constexpr Field<int16_t, 0x0> command{};
    static constexpr Field<int16_t, 0x2> request0{};
    static constexpr Field<int16_t, 0x4> duration{}; // also pair 0's frame
    static constexpr Field<int16_t, 0x8> start1{};
    static constexpr Field<int16_t, 0xA> request1{};
    static constexpr Field<int16_t, 0xC> frame1{};
};

} // namespace brx::front_end
