// The backdrop over the front-end overlay's image: the roots and decorative
// nodes of the menu screens and the title, the fixed node, the sparkles with
// their lists and their bases on the ring, and a frame's animation: the fan's
// rim, the rise with its hold at the top, the scale and fade by phase, the
// hiding; the roots' matrices; and the entry that frees nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "display_list/commands.h"
#include "game/engine/heap.h"
#include "game/engine/scene_records.h"
#include "game/front_end/backdrop_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_records.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "game/system_library/memory.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "trig_fixture.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using brx::test::OverlayFixture;
using engine::DrawRecord;
using engine::RspVertex;
using engine::SceneNode;
using xlate::test::regs;
namespace dl = ::display_list;

// The child and the parent of the two roots: the build hangs kA under kB, and the nodes it makes
// follow kA in memory, one SceneNode::size apart.
constexpr uint32_t kA = kBackdropRoot.address;
constexpr uint32_t kB = kSceneRoot.address;
constexpr uint32_t kPool = 0x80600000;
constexpr uint32_t kSeed = 0x1234567;
constexpr double kAlphaScale = 255.0;

// The set-up plants the overlay's constants and the fan's list before map() and writes the rest
// straight to RAM after it; keep new set-up on the matching side of that call.
class Backdrop : public OverlayFixture {
protected:
    // The high word goes first, as the big-endian console reads a double: 180.0 is planted as
    // 0x40668000, then 0.
    void plant_double(uint32_t at, double d) {
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        plant_word(at, static_cast<uint32_t>(bits >> 32));
        plant_word(at + 4, static_cast<uint32_t>(bits));
    }
    void SetUp() override {
        const uint32_t c = kBackdropConstants.address;
        plant_double(c + BackdropConstants::fan_divisor.offset, 180.0);
        plant_double(c + BackdropConstants::fan_scale.offset, brx::test::kPi);
        plant_double(c + BackdropConstants::ring_step.offset, 360.0);
        plant_double(c + BackdropConstants::alpha_scale.offset, kAlphaScale);
        plant_double(c + BackdropConstants::group_step.offset, 90.0);
        // The fan's triangles.
        const dl::CommandWords fan[] = {dl::triangle(0, 1, 2), dl::triangle(0, 2, 3), dl::triangle(0, 3, 4),
                                        dl::triangle(0, 4, 5), dl::triangle(0, 5, 6), dl::end_list()};
        // A command takes eight bytes, w0 before w1. The five triangles share vertex 0 and need
        // six rim vertices, 1 to 6, so the fan closes only when vertex 6 lies on vertex 1.
        for (uint32_t i = 0; i < std::size(fan); i++) {
            plant_word(kFanList + 8 * i, fan[i].w0);
            plant_word(kFanList + 8 * i + 4, fan[i].w1);
        }
        map();
        ram.set_u32(engine::kDrawRecordPoolWord, kPool);
        brx::test::place_trig_data(ram);
        const auto degree = static_cast<float>(brx::test::kPi / 180);
        xlate::wr_f32(ram, rom::kPositionDegreeFactor.address, degree);
        xlate::wr_f32(ram, rom::kRotationDegreeFactor.address, degree);
        // A known seed lets a test replay the same random numbers later and compare them with what
        // the build stored.
        ram.set_u32(syslib::kRandomSeed, kSeed);
    }
    // Calls a game routine by its address. Arguments left out go in as 0, and the result is
    // whatever v0 holds, so it means something only for routines that return a value.
    uint32_t run(uint32_t address, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
        return xlate::test::call(xlate::get_function(address), ram, regs(a0, a1, a2)).v0_u32();
    }
    uint32_t link(uint32_t n, auto field) const { return xlate::read(ram, n, field); }
    // The mode must be written first, since the first call chooses its number of nodes by it. The
    // node that call returns is handed on to the second one.
    uint32_t build(int32_t mode) {
        xlate::write(ram, kMenuGlobals.address, MenuGlobals::display_mode, mode);
        const uint32_t f = run(0x80090AE4, kA, kB);
        run(0x80090090, kA, f);
        return f;
    }
    // Reads the kind word of the node's first draw record; the tests mask it with kDrawHidden to
    // see whether the node is drawn.
    uint32_t record_word(uint32_t n) const {
        return static_cast<uint32_t>(xlate::read(ram, link(n, SceneNode::first_record), DrawRecord::kind));
    }
    // Each sparkle has two lists, 16 words apart, and word 3 is the second half of a list's second
    // command. For b = 1 that is word 19. The low byte is the alpha.
    uint32_t colour(uint32_t i, uint32_t b) const {
        return xlate::read(ram, kSparkleRecords.at(i), Sparkle::list_words, 16 * b + 3);
    }
    // A speed of 0 holds the phase still over a frame, so the colour and scale can be checked for
    // exactly the phase given.
    void set_phase(uint32_t i, int32_t phase, int32_t speed) {
        xlate::write(ram, kSparklePlacements.at(i), SparklePlacement::phase, phase);
        xlate::write(ram, kSparklePlacements.at(i), SparklePlacement::speed, speed);
    }
    // The way the engine draws a node: its matrix, then a call of its list.
    xlate::test::DisplayListWalk walk_as_drawn(uint32_t list, xlate::test::VertexBlock fan) {
        // The wrapper is depth 0 of the walk, which puts the sparkle's own list at depth 1 and the
        // fan's list, called from it, at depth 2. The fan's buffers are the one vertex block the
        // checker is told about.
        constexpr uint32_t kWrapper = 0x80610000, kMatrix = 0x80611000;
        const dl::CommandWords words[] = {
            {dl::command(dl::kMatrix) | dl::kMatrixBytes, kMatrix}, dl::call_list(list), dl::end_list()};
        for (uint32_t i = 0; i < std::size(words); i++) {
            ram.set_u32(kWrapper + 8 * i, words[i].w0);
            ram.set_u32(kWrapper + 8 * i + 4, words[i].w1);
        }
        return xlate::test::walk_display_list(ram, kWrapper, {.vertex_blocks = {fan}});
    }
    int32_t phase(uint32_t i) const { return xlate::read(ram, kSparklePlacements.at(i), SparklePlacement::phase); }
};

TEST_F(Backdrop, TheRootsAndDecorativeNodesOfTheMenuScreensAndTheTitle) {
    struct Case {
        int32_t mode;
        uint32_t decorations;
    };
    // Both passes run on the same memory. In the title pass the last node lands where the first
    // decoration of the pass before was, so its zero sibling link at the end also shows that the
    // old link was cleared.
    for (const Case c : {Case{kDisplayScreens, 12}, Case{kDisplayTitle, 0}}) {
        xlate::write(ram, kMenuGlobals.address, MenuGlobals::display_mode, c.mode);
        const uint32_t f = run(0x80090AE4, kA, kB);
        // The last node follows the root and the decorations: 13 nodes past kA for the menu
        // screens, 1 past it for the title.
        EXPECT_EQ(f, kA + SceneNode::size * (1 + c.decorations)) << c.mode;
        EXPECT_EQ(link(kB, SceneNode::first_child), kA);
        EXPECT_EQ(link(kA, SceneNode::parent), kB);
        EXPECT_EQ(link(kA, SceneNode::first_child), kA + SceneNode::size);
        for (uint32_t n = 0; n < c.decorations; n++) {
            const uint32_t node = kA + SceneNode::size * (1 + n);
            // Four groups of three: n % 3 picks the piece and n / 3 the group, which selects the
            // list. Node 7 is piece 1 of group 2.
            const DecorationNode& d = kDecorationNodes[n % 3];
            EXPECT_EQ(link(node, SceneNode::vertices), d.vertices) << n;
            EXPECT_EQ(link(node, SceneNode::display_list), d.lists[n / 3]) << n;
            EXPECT_EQ(link(node, SceneNode::parent), kA);
            // This holds for the last decoration too, as the node after it is the one the routine
            // returned.
            EXPECT_EQ(link(node, SceneNode::next_sibling), node + SceneNode::size);
            EXPECT_NE(link(node, SceneNode::first_record), 0u);
            if (n % 3 == 2) {
                EXPECT_EQ(xlate::read(ram, kDecorationGroupNodes.address, DecorationGroups::third_node, n / 3), node);
            }
        }
        if (c.decorations > 0) {
            // Group 0 turns by -90 degrees about the vertical axis, group 1 not at all.
            EXPECT_NEAR(xlate::read(ram, kA + SceneNode::size, SceneNode::local_matrix, 2), 1.0f, 1e-6f);
            // Group 1 begins at n = 3, which is four nodes past the root.
            EXPECT_NEAR(xlate::read(ram, kA + 4 * SceneNode::size, SceneNode::local_matrix, 0), 1.0f, 1e-6f);
        }
        EXPECT_EQ(link(f, SceneNode::vertices), kLastDecorationVertices);
        EXPECT_EQ(link(f, SceneNode::display_list), kLastDecorationList);
        EXPECT_EQ(link(f, SceneNode::parent), kA);
        EXPECT_EQ(link(f, SceneNode::next_sibling), 0u);
    }
}

TEST_F(Backdrop, TheSparklesChainUnderTheRootWithTwoListsAndBasesOnTheRing) {
    build(kDisplayScreens);
    EXPECT_EQ(link(kFixedNode.address, SceneNode::display_list), kFixedNodeList);
    EXPECT_EQ(link(kFixedNode.address, SceneNode::parent), 0u);
    // The speeds come from the game's random numbers in order.
    ram.set_u32(syslib::kRandomSeed, kSeed);
    // Replays the generator from the seed the build started with. The speeds agree only if the
    // build draws one number per sparkle, in index order, and none before the first.
    std::vector<int32_t> speeds;
    for (uint32_t i = 0; i < kSparkles; i++) {
        const auto v = static_cast<int32_t>(xlate::test::call(func_80011BF0, ram, {}).v0_u32());
        // The remainder keeps the sign of v, so it runs from -2 to 2 and the speed from 2 to 6: v
        // = -5 gives 2.
        speeds.push_back(v % 3 + 4);
    }
    xlate::test::VertexBlock fan{kFanBuffers.address, kFanBuffers.end - kFanBuffers.address};
    int per_side[4] = {};
    for (uint32_t i = 0; i < kSparkles; i++) {
        const uint32_t r = kSparkleRecords.at(i);
        EXPECT_EQ(link(r, SceneNode::parent), kA);
        EXPECT_EQ(link(r, SceneNode::next_sibling), i + 1 < kSparkles ? kSparkleRecords.at(i + 1) : 0u);
        // After the build the node still points at the bare fan; the first animated frame moves it
        // to one of the sparkle's own lists.
        EXPECT_EQ(link(r, SceneNode::display_list), kFanList);
        for (uint32_t b = 0; b < 2; b++) {
            const auto walk = walk_as_drawn(xlate::address_of(r, Sparkle::list_words[16 * b]), fan);
            EXPECT_TRUE(walk.ok()) << walk.error;
            // Two words a command. The fan's six are its five triangles and the end.
            EXPECT_EQ(walk.words_at_depth(1).size(), 2u * 5) << "five commands of its own";
            EXPECT_EQ(walk.words_at_depth(2).size(), 2u * 6) << "the fan's";
            EXPECT_EQ(colour(i, b), 0u);
        }
        const uint32_t p = kSparklePlacements.at(i);
        // Neighbours start a quarter of the 400-step cycle apart: 0, 100, 200, 300, then 0 again.
        EXPECT_EQ(phase(i), static_cast<int32_t>(100 * (i & 3)));
        EXPECT_EQ(xlate::read(ram, p, SparklePlacement::speed), speeds[i]);
        EXPECT_GE(speeds[i], 2);
        EXPECT_LE(speeds[i], 6);
        const float x = xlate::read(ram, p, SparklePlacement::x), z = xlate::read(ram, p, SparklePlacement::z);
        // Each side holds the corner it starts from.
        const int side = x == 250.0f && z > -250.0f    ? 0
                         : z == -250.0f && x > -250.0f ? 1
                         : x == -250.0f && z < 250.0f  ? 2
                         : z == 250.0f && x < 250.0f   ? 3
                                                       : -1;
        ASSERT_GE(side, 0) << i << ": not on the square";
        per_side[side]++;
        // Along its side each base is 41 units on from the one before.
        if (i > 0 && (i + 42) % 12 != 0) {
            const uint32_t q = kSparklePlacements.at(i - 1);
            const float step = std::fabs(x - xlate::read(ram, q, SparklePlacement::x)) +
                               std::fabs(z - xlate::read(ram, q, SparklePlacement::z));
            EXPECT_EQ(step, 41.0f) << i;
        }
    }
    // The numbering starts in the middle of a side, so one side gets its twelve from both ends:
    // indices 0 to 5 and 42 to 47.
    EXPECT_EQ(std::vector<int>(per_side, per_side + 4), (std::vector<int>{12, 12, 12, 12}));
}

TEST_F(Backdrop, TheFanRimTurnsOneStepAFrameInAlternateBuffers) {
    build(kDisplayTitle);
    for (uint32_t frame = 1; frame <= 2; frame++) {
        run(0x8009051C, 0);
        // Frame 1 writes buffer 0 and frame 2 buffer 1. A buffer is eight vertices long, with the
        // centre at 0 and the rim at 1 to 6.
        const uint32_t b = frame - 1;
        for (uint32_t j = 1; j <= 6; j++) {
            const uint32_t v = kFanBuffers.at(8 * b + j);
            // In frame 1, vertex 1 stands at 73 degrees, and vertex 6 at 433, which is 73 again.
            // That gives x = -153 and y = -18 after truncation; the tolerance of 1 allows for
            // rounding in the game's own sine and cosine.
            const double a = ((72 * j + frame) % 360) * brx::test::kPi / 180;
            EXPECT_LE(std::abs(xlate::read(ram, v, RspVertex::x) - static_cast<int>(-std::sin(a) * 160)), 1) << j;
            EXPECT_LE(std::abs(xlate::read(ram, v, RspVertex::y) - static_cast<int>(-std::cos(a) * 64)), 1) << j;
            EXPECT_EQ(xlate::read(ram, v, RspVertex::alpha), 0);
            EXPECT_EQ(xlate::read(ram, v, RspVertex::red), 255);
        }
        EXPECT_EQ(xlate::read(ram, kFanBuffers.at(8 * b + 6), RspVertex::x),
                  xlate::read(ram, kFanBuffers.at(8 * b + 1), RspVertex::x));
        EXPECT_EQ(xlate::read(ram, kFanBuffers.at(8 * b), RspVertex::alpha), 255) << "the centre";
        // The node's list changes together with the buffer, so the list of a frame goes with the
        // rim written in that frame.
        EXPECT_EQ(link(kSparkleRecords.at(0), SceneNode::display_list),
                  xlate::address_of(kSparkleRecords.at(0), Sparkle::list_words[16 * b]));
    }
}

TEST_F(Backdrop, SparklesScaleAndFadeByPhaseAndWaitAtTheTopWhileTheMenusLeave) {
    build(kDisplayTitle);
    struct Case {
        int32_t phase;
        uint32_t alpha;
    };
    // The scale grows from 0.5 at phase 0 to 2 at phase 400, and the alpha falls as it goes from 1
    // to 2. Phase 300 gives scale 1.625 and alpha 95, cut down from 95.625.
    auto faded = [](int32_t p) {
        const auto s = static_cast<float>(p * 1.5 / 400 + 0.5);
        return static_cast<uint32_t>(static_cast<int32_t>(kAlphaScale * (2.0 - s)));
    };
    // The scale passes 1 between phases 133 and 134, so this pair brackets the start of the fade:
    // 255, then 254.
    const Case cases[] = {{0, 255}, {133, 255}, {134, faded(134)}, {300, faded(300)}, {399, faded(399)}};
    for (uint32_t i = 0; i < std::size(cases); i++) {
        set_phase(i, cases[i].phase, 0);
    }
    run(0x8009051C, 0);
    for (uint32_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(colour(i, 0), 0xFFFFFF00u | cases[i].alpha) << cases[i].phase;
        EXPECT_EQ(record_word(kSparkleRecords.at(i)) & kDrawHidden, 0u);
    }
    // Guards the table itself: were this value 255, the cases at 133 and 134 could not tell a late
    // start of the fade from a right one.
    EXPECT_LT(faded(134), 255u);
    // The formula gives 0.5 at phase 0; the global matrix holds half of that.
    const float scale = xlate::read(ram, kSparkleRecords.at(0), SceneNode::global_matrix, 5);
    EXPECT_NEAR(scale, 0.25f, 1e-6f) << "phase 0";

    // While the state word is set a sparkle that reaches the top stays there, at alpha 0.
    xlate::write(ram, kMenuGlobals.address, MenuGlobals::state, 5);
    // 397 + 5 would be 402, so the first frame already has to stop at 400, and the next two have
    // to stay there.
    set_phase(0, 397, 5);
    set_phase(1, -20, 0);
    for (int frame = 0; frame < 3; frame++) {
        run(0x8009051C, 0);
        EXPECT_EQ(phase(0), 400);
    }
    // The first frame of this test left alpha 255 in this list, so a 0 here was written by one of
    // the three later frames.
    EXPECT_EQ(colour(0, 0) & 0xFF, 0u);
    EXPECT_NE(record_word(kSparkleRecords.at(1)) & kDrawHidden, 0u) << "a negative phase hides it";
    xlate::write(ram, kMenuGlobals.address, MenuGlobals::state, 0);
    run(0x8009051C, 0);
    // From 400 a step of 5 runs past the top, and 5 is what remains beyond it.
    EXPECT_EQ(phase(0), 5) << "restarted below";
    const int32_t speed = xlate::read(ram, kSparklePlacements.at(0), SparklePlacement::speed);
    // Only the range is checked, because the test does not follow the random numbers this far.
    EXPECT_TRUE(speed >= 2 && speed <= 6);

    // The argument overrides the phase: sparkle 0 is at a phase that is drawn when the argument is
    // 0.
    run(0x8009051C, 1);
    for (uint32_t i = 0; i < kSparkles; i++) {
        EXPECT_NE(record_word(kSparkleRecords.at(i)) & kDrawHidden, 0u) << "four models hide every sparkle";
    }
}

TEST_F(Backdrop, TheRootsTurnAtHalfSizeUnderATiltOrFaceBackWithFourModels) {
    // A full turn takes 1024 frames, so the added 1024 checks that the angle wraps: 1280 frames
    // must look like 256.
    run(0x80090DE4, kA, kB, 256 + 1024);
    auto m = [&](uint32_t node, uint32_t k) { return xlate::read(ram, node, SceneNode::local_matrix, k); };
    EXPECT_NEAR(m(kA, 0), 0.0f, 1e-6f) << "256 frames: a quarter turn";
    // At a quarter turn the half-size scale moves from element 0 to element 2; the absolute value
    // leaves the direction of the turn open.
    EXPECT_NEAR(std::fabs(m(kA, 2)), 0.5f, 1e-6f);
    EXPECT_NEAR(m(kA, 5), 0.5f, 1e-6f);
    EXPECT_NEAR(m(kB, 5), std::cos(5 * brx::test::kPi / 180), 1e-6);
    xlate::write(ram, kModelSwitch.address, ModelSwitch::four_models, 1);
    run(0x80090DE4, kA, kB, 256);
    // -1 is a half turn at full size. The count of 256 would give 0 here if the roots still
    // turned.
    EXPECT_NEAR(m(kA, 0), -1.0f, 1e-6f);
    EXPECT_NEAR(m(kB, 5), 1.0f, 1e-6f);
}

TEST_F(Backdrop, TheSparkleReleaseLeavesTheHeapAlone) {
    const uint32_t block = xlate::test::call(func_800007F4, ram, regs(64)).v0_u32();
    ASSERT_NE(block, 0u);
    std::vector<uint32_t> before;
    // Compares 68 words, from 16 bytes before the block to 256 past its start, so a change next to
    // the block shows as well as one inside it.
    for (uint32_t a = block - 16; a < block + 0x100; a += 4) {
        before.push_back(xlate::rd_u32(ram, a));
    }
    run(0x800904F8);
    std::vector<uint32_t> after;
    for (uint32_t a = block - 16; a < block + 0x100; a += 4) {
        after.push_back(xlate::rd_u32(ram, a));
    }
    EXPECT_EQ(after, before);
    // A second request of the same size must get another address, which shows that the first block
    // is still held.
    EXPECT_NE(xlate::test::call(func_800007F4, ram, regs(64)).v0_u32(), block);
}

} // namespace
} // namespace brx::front_end::test
