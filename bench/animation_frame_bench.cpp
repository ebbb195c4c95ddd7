// One match frame of the character animation and ring code: four pose updates
// that stream, decode and fire events (sounds, rope reactions and contacts),
// the rope update and the visibility refresh, against 100 calls of the
// engine's matrix product in the same run. The frame's counter "frame_share"
// is its part of the game's 33.3 ms frame.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>

#include <benchmark/benchmark.h>

#include "animation_fixture.h"
#include "file_rom_fixture.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/ring_ropes.h"
#include "game/engine/scene.h"
#include "game/engine/sound_effects.h"
#include "game/rom_data.h"
#include "kestrel/external_messages.h"
#include "testsupport/call.h"
#include "trig_fixture.h"

namespace {

using namespace brx::engine;
using brx::test::AnimationFile;
using brx::test::AnimInfoFields;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

// The four characters play ids 3100 to 3103, one each; the same numbers key both maps in
// match_animations and go to func_80009D00 in frame().
constexpr int32_t kFirstId = 3100;
// One length serves the animations, the warm-up and the wrap of frame_, so these stay in step if
// it changes.
constexpr int16_t kFrames = 80;
constexpr uint32_t kPositions = 0x80100000;
constexpr uint32_t kPool = 0x80500000;
constexpr double kGameFrameSeconds = 1.0 / 30.0;

// The four animations share length and events and differ only in their key frames: key frame k of
// animation n comes from test_key_frame(k + 3n), so key frame 5 of animation 2 uses 11.
brx::test::FileTableWriter match_animations() {
    brx::test::FileTableWriter files;
    std::map<int32_t, AnimationFile> animations;
    std::map<int32_t, AnimInfoFields> infos;
    for (int32_t n = 0; n < 4; n++) {
        AnimationFile f;
        f.frames = kFrames;
        // One key frame for every two frames, 40 in all.
        for (uint32_t k = 0; k < kFrames / 2; k++) {
            f.key_frames.push_back(brx::test::test_key_frame(k + 3 * static_cast<uint32_t>(n)));
        }
        animations[kFirstId + n] = f;
        AnimInfoFields info;
        info.events = {{{3, 5}, {9, 200}, {15, 222}, {31, 220}, {41, 7}, {51, 231}, {61, 230}, {71, 201}}};
        infos[kFirstId + n] = info;
    }
    brx::test::add_animations(files, animations, infos);
    return files;
}

// Owns the emulated memory of a four-character match. The constructor places the ROM data and
// tables first, then makes the two set-up calls, then builds the bodies; frame() relies on all of
// it. The frame number lives on between calls, so warm-up and timed frames form one unbroken
// cycle.
class MatchScene {
public:
    MatchScene() {
        brx::test::load_file_rom(ram, match_animations());
        brx::test::place_animation_data(ram, brx::test::body_animation_data());
        brx::test::place_sine_and_cosine(ram);
        ram.set_f32(brx::rom::kSceneDegreeFactor.address, static_cast<float>(brx::test::kPi / 180.0));
        ram.set_u32(kDrawRecordPoolWord, kPool);
        for (uint32_t i = 0; i < 4; i++) {
            // Pairs each index with the one two steps on: 0, 1, 2, 3 give 2, 3, 0, 1.
            ram.set_u8(brx::rom::kRopeSetOfSide.address + i, static_cast<uint8_t>((i + 2) & 3));
            ram.set_u8(brx::rom::kRopeCornerY.address + i, static_cast<uint8_t>(i));
            ram.set_u8(brx::rom::kRopeCornerZ.address + i, static_cast<uint8_t>(i * 2));
            ram.set_u8(brx::rom::kRopeContactBones.address + i, static_cast<uint8_t>(i + 3));
            ram.set_u8(brx::rom::kRopeContactBones.address + 4 + i, static_cast<uint8_t>(i + 9));
        }
        for (uint32_t l = 0; l < 3; l++) {
            ram.set_u8(brx::rom::kRopeHeights.address + l, static_cast<uint8_t>(50 + 30 * l));
        }
        ram.set_f64(brx::rom::kRopeRebound.address, 0.6);
        ram.set_f64(brx::rom::kRopeOutwardDamping.address, 0.7);
        ram.set_f64(brx::rom::kRopeRestThreshold.address, 0.5);
        ram.set_f64(brx::rom::kRopeDamping.address, 0.55);
        ram.set_f64(brx::rom::kRopeSideTurn.address, 90.0);
        ram.set_u8(brx::rom::kEventRopeBytes.address + 0, 1);
        ram.set_u8(brx::rom::kEventRopeBytes.address + 1, 9);
        for (uint32_t k = 0; k < 8; k++) {
            ram.set_u8(brx::rom::kContactSideBones.address + k, static_cast<uint8_t>(k + 1));
        }
        ram.set_f64(brx::rom::kEventVariantThreshold.address, -1e9);
        ram.set_f32(kViewProjectionMatrix, 1.0f);
        // Float index 14 is byte offset 56, which is row 3, column 2 when counting row by row from
        // 0.
        ram.set_f32(kViewProjectionMatrix + 4 * 14, 1000.0f);
        call(func_8000992C, ram, {});
        call(func_80010B18, ram, {});
        for (uint32_t n = 0; n < 4; n++) {
            build_body(n);
            call(func_8000DD24, ram, regs(n));
            // Each body has 16 bytes: three floats and a word. The x values are -90, -30, 30 and
            // 90, so no two bodies share a place.
            ram.set_floats(kPositions + 16 * n,
                           std::array<float, 3>{60.0f * static_cast<float>(n) - 90.0f, 0.0f, 40.0f});
            ram.set_u32(kPositions + 16 * n + 12, 700 * n);
        }
    }

    // One frame of the match's animation and ring work.
    void frame() {
        for (uint32_t n = 0; n < 4; n++) {
            CallArgs args =
                regs(n, static_cast<uint32_t>(kFirstId) + n, static_cast<uint32_t>(frame_), sx(kPositions + 16 * n));
            // The first four arguments travel in registers, so the fifth and sixth go on the
            // stack.
            args.stack = {0, 2};
            call(func_80009D00, ram, args);
        }
        // Runs after all four pose updates, so the rope reactions and contacts their events raise
        // come before the rope update of the same frame.
        call(func_80010C6C, ram, {});
        call(func_80010F74, ram, {});
        // The slots' completions, which nobody receives, leave the OS layer's
        // queue as the game thread's next message call would take them.
        for (uint32_t n = 0; n < 4; n++) {
            // Zeroing the count empties the queue without reading its messages. It comes before
            // the delivery below, which therefore finds these four queues empty.
            ram.set_u32(CharacterSlot::queue.at(kCharacterSlots.at(n)) + kestrel::OSMesgQueue::valid_count.offset, 0);
        }
        kestrel::deliver_external_messages(ram);
        // Wraps from 79 to 0, so the animations loop however many iterations the benchmark runs.
        frame_ = static_cast<int16_t>((frame_ + 1) % kFrames);
    }

    xlate::test::Rdram ram;

private:
    // Builds a tree of 23 nodes: node 0 is the root, nodes 1 to 19 are its children in one sibling
    // chain, and 20 to 22 hang one level deeper. All nodes are set up before the first link is
    // written.
    void build_body(uint32_t n) {
        const auto node = [n](uint32_t i) { return EntityNodes::nodes.at(kBodyNodes.at(n), i); };
        for (uint32_t i = 0; i < 23; i++) {
            CallArgs args = regs(sx(node(i)), 4);
            args.stack = {0};
            call(func_80001730, ram, args);
        }
        ram.set_u32(node(0) + SceneNode::first_child.offset, node(1));
        for (uint32_t i = 1; i <= 19; i++) {
            ram.set_u32(node(i) + SceneNode::parent.offset, node(0));
            // Node 19 ends the chain, so no sibling is written for it.
            if (i < 19) {
                ram.set_u32(node(i) + SceneNode::next_sibling.offset, node(i + 1));
            }
        }
        // Pairs of child and parent. Each child is its parent's only one, so it needs no sibling
        // link, and the parent keeps its own place in the root's chain.
        const uint32_t under[3][2] = {{20, 5}, {21, 8}, {22, 15}};
        for (const auto& [child, parent] : under) {
            ram.set_u32(node(child) + SceneNode::parent.offset, node(parent));
            ram.set_u32(node(parent) + SceneNode::first_child.offset, node(child));
        }
        std::array<float, 16> scale{};
        // A uniform scale of 1.1 on the diagonal; the last element stays 1 so that the homogeneous
        // coordinate is not scaled.
        scale[0] = scale[5] = scale[10] = 1.1f;
        scale[15] = 1.0f;
        ram.set_floats(kCharacterSlots.at(n) + CharacterSlot::scale_matrix.offset, scale);
    }

    int16_t frame_ = 0;
};

// The warm-up runs exactly kFrames frames, which brings frame_ back to 0, so timing starts at the
// beginning of the cycle.
void BM_MatchFrameAnimationAndRopes(benchmark::State& state) {
    MatchScene scene;
    for (int i = 0; i < kFrames; i++) {
        scene.frame(); // every frame of the loop once before timing
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.frame();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Average seconds per frame over the length of a game frame: 333 microseconds gives about
    // 0.01, and 1.0 would fill the whole frame.
    state.counters["frame_share"] = elapsed.count() / static_cast<double>(state.iterations()) / kGameFrameSeconds;
    // Comes after the elapsed time is taken, so it adds nothing to frame_share, and while the
    // scene's memory still exists.
    brx::test::drain_stream_completions(scene.ram);
}
BENCHMARK(BM_MatchFrameAnimationAndRopes)->Unit(benchmark::kMicrosecond);

void BM_MatrixProduct100(benchmark::State& state) {
    xlate::test::Rdram ram;
    // The addresses lie 0x40 bytes apart, the size of 16 floats, so the three matrices sit back to
    // back without overlapping.
    constexpr uint32_t kA = 0x80100000, kB = 0x80100040, kR = 0x80100080;
    for (uint32_t i = 0; i < 16; i++) {
        ram.set_f32(kA + 4 * i, 0.25f * static_cast<float>(i) - 1.0f);
        ram.set_f32(kB + 4 * i, 1.5f - 0.125f * static_cast<float>(i));
    }
    for (auto _ : state) {
        for (int i = 0; i < 100; i++) {
            call(func_80002004, ram, regs(sx(kA), sx(kB), sx(kR)));
        }
        // Makes the compiler treat memory as observed after each batch, so it cannot drop stores
        // of products that nothing reads.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixProduct100)->Unit(benchmark::kMicrosecond);

} // namespace
