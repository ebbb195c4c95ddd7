// The match scene's block: the two frame records the frames alternate, the
// participants' points the camera follows, the participant count and the
// full-screen fade rectangle. Owned by the scene set-up; the fades step the
// rectangle.
#pragma once

#include <cstdint>

#include "game/engine/frame_records.h"
#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::match {

// One per player slot: the participant's place, taken from joint 0 of its
// pose every frame (x negated); yaw and the word serve the set-up only.
struct ParticipantPoint {
    static constexpr uint32_t size = 20;
    static constexpr xlate::Field<float, 0x00> x{};
    static constexpr xlate::Field<float, 0x04> y{};
    static constexpr xlate::Field<float, 0x08> z{};
    static constexpr xlate::Field<float, 0x0C> yaw{}; // degrees
    static constexpr xlate::Field<uint32_t, 0x10> word{};
};

struct MatchScene {
    static constexpr uint32_t size = 0x14C;
    static constexpr xlate::RecordAt<engine::FrameRecord, 0x00, 2> frames{}; // by frame parity
    static constexpr xlate::RecordAt<ParticipantPoint, 0x18, 4> points{};
    static constexpr xlate::Field<int16_t, 0x68> participant_count{};
    static constexpr xlate::Field<int16_t, 0x6A> fade_alpha{}; // 0..255
    static constexpr xlate::RecordAt<engine::SceneNode, 0x70> fade_node{};
};
static_assert(MatchScene::frames.end <= MatchScene::points.offset);
static_assert(MatchScene::points.end == MatchScene::participant_count.offset);
static_assert(MatchScene::fade_node.end == MatchScene::size);
inline constexpr xlate::Block<MatchScene, 0x800F03D0> kMatchScene{};
static_assert(kMatchScene.address + MatchScene::fade_node.offset == 0x800F0440);

// Overlay data words of the scene: the two lighting bytes the free camera
// steps, and the frame parity and counter, which go on across matches.
struct SceneCounters {
    static constexpr uint32_t size = 0x10;
    static constexpr xlate::Field<uint8_t, 0x0> light_a{};
    static constexpr xlate::Field<uint8_t, 0x4> light_b{};
    static constexpr xlate::Field<int32_t, 0x8> parity{}; // 0 or 1: the frame record used
    static constexpr xlate::Field<int32_t, 0xC> frame_counter{};
};
inline constexpr xlate::Block<SceneCounters, 0x800E6780> kSceneCounters{};

// Draw classes of body nodes (a node's layer byte).
inline constexpr uint8_t kClassInside = 4;
inline constexpr uint8_t kClassRaisedSeen = 5;
inline constexpr uint8_t kClassRaisedUnseen = 1;

} // namespace brx::match
