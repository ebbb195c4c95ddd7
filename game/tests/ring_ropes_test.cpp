// The ring ropes: the side objects the set-up builds (strip list word for
// word and through the display-list checker, strip records, the rest shape),
// the reactions' phases and their damped rebounds frame by frame, contacts
// that follow bones, column and strip depths, visibility, release, and the
// rebound and motion arithmetic against a C version run on the console's CPU.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "game/engine/animation_records.h"
#include "game/engine/heap.h"
#include "game/engine/ring_ropes.h"
#include "game/engine/scene_records.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::float_word;
using xlate::test::regs;
using xlate::test::sx;

// Address the fixture stores as the draw record pool, so the strip records the set-up takes come
// from here.
constexpr uint32_t kRopePool = 0x80500000;
// Scratch address for the small display list that wraps a strip's own list when the checker walks
// it.
constexpr uint32_t kWrapper = 0x80100000;
// Four corners per rope and column, as offsets from the rope's height. Corners 0 and 1 are an edge
// 6 units high at z -4, corners 2 and 3 an edge 2 units high at z 4, so each rope is two ribbons.
constexpr std::array<int8_t, 4> kCornerY = {3, -3, 1, -1};
constexpr std::array<int8_t, 4> kCornerZ = {-4, -4, 4, 4};
constexpr std::array<uint8_t, 4> kCornerT = {0, 16, 32, 48};
constexpr std::array<uint8_t, 4> kGrey = {100, 150, 200, 250};
// Reactions and contacts name a side, but the rope states are kept by set. The table pairs 0 with
// 2 and 1 with 3, so applying it twice gives the side back.
constexpr std::array<uint8_t, 4> kSetOfSide = {2, 3, 0, 1};
constexpr std::array<uint8_t, 3> kHeights = {50, 80, 110};
// Indexed by contact code: code 2 reads entry 2 (bone 7), and code 3 averages entries 2 and 1
// (bones 7 and 4). Code 9 lies past the eight entries.
constexpr std::array<int8_t, 8> kContactBones = {0, 4, 7, 9, 11, 13, 15, 17};
// Share of a contact's displacement that the swing back aims for, with the sign turned: 10 units
// out gives a target of -6.
constexpr double kRebound = 0.6;
constexpr double kBulgeDamping = 0.7;
constexpr double kRest = 0.5;
// Factor on a reaction's target when it turns: a peak of 10 is followed by one of -5.5.
constexpr double kDamping = 0.55;
constexpr double kSideTurn = 90.0;
// Known start of the game's random sequence, which lets the set-up test replay each number drawn
// for the vertices.
constexpr uint32_t kSeed = 0x12345;

// Holds the game's memory with the tables and factors the rope code reads, and helpers that call
// the translated routines and read rope states back as plain values for exact comparison.
class RingRopes : public testing::Test {
protected:
    // Writes the ROM data by hand, so the expected values in the tests follow from the constants
    // above. It does not build the sides: a test that needs vertices or records calls
    // func_80010B18 first.
    void SetUp() override {
        ram.set_u32(kDrawRecordPoolWord, kRopePool);
        place_sine_and_cosine(ram);
        ram.set_f32(rom::kSceneDegreeFactor.address, static_cast<float>(kPi / 180.0));
        for (uint32_t j = 0; j < 4; j++) {
            ram.set_u8(rom::kRopeCornerY.address + j, static_cast<uint8_t>(kCornerY[j]));
            ram.set_u8(rom::kRopeCornerZ.address + j, static_cast<uint8_t>(kCornerZ[j]));
            ram.set_u8(rom::kRopeCornerT.address + j, kCornerT[j]);
            ram.set_u8(rom::kRopeCornerGrey.address + j, kGrey[j]);
            ram.set_u8(rom::kRopeSetOfSide.address + j, kSetOfSide[j]);
        }
        for (uint32_t l = 0; l < 3; l++) {
            ram.set_u8(rom::kRopeHeights.address + l, kHeights[l]);
        }
        for (uint32_t i = 0; i < 8; i++) {
            ram.set_u8(rom::kRopeContactBones.address + i, static_cast<uint8_t>(kContactBones[i]));
        }
        ram.set_f64(rom::kRopeRebound.address, kRebound);
        ram.set_f64(rom::kRopeOutwardDamping.address, kBulgeDamping);
        ram.set_f64(rom::kRopeRestThreshold.address, kRest);
        ram.set_f64(rom::kRopeDamping.address, kDamping);
        ram.set_f64(rom::kRopeSideTurn.address, kSideTurn);
        ram.set_u32(syslib::kRandomSeed, kSeed);
    }

    // States lie in rows of three ropes per set, so set 2, rope 1 is entry 7. A side must go
    // through kSetOfSide before it is used here.
    static uint32_t state(uint32_t set, uint32_t rope) { return kRopeStates.at(3 * set + rope); }
    // Contacts are laid out by side, not by set, in the same rows of three.
    static uint32_t contact(uint32_t side, uint32_t rope) { return kRopeContacts.at(3 * side + rope); }
    uint32_t node(uint32_t k) const { return kRopeSideNodes.at(k); }
    // Read from the node on every call, since the set-up fills this pointer and the release clears
    // it.
    uint32_t vertices(uint32_t k) const { return ram.u32(node(k) + SceneNode::vertices.offset); }

    // Kind and side go in sign-extended, which matters for the kind -1 that one test passes.
    void react(int32_t kind, int32_t side, float along) {
        call(func_800103B0, ram,
             regs(sx(static_cast<uint32_t>(kind)), sx(static_cast<uint32_t>(side)), float_word(along)));
    }
    void update() { call(func_80010C6C, ram, {}); }

    // The state fields that the tests compare. The floats must match exactly, so expected values
    // have to be computed with the same single and double precision steps as the game.
    struct Rope {
        int16_t kind, frames;
        float along, vertical, outward, vertical_target, outward_target, vertical_step, outward_step;
        bool operator==(const Rope&) const = default;
    };
    Rope rope(uint32_t set, uint32_t l) const {
        const uint8_t* m = ram.base();
        const uint32_t r = state(set, l);
        using R = RopeState;
        return {xlate::read(m, r, R::kind),           xlate::read(m, r, R::frames),
                xlate::read(m, r, R::along),          xlate::read(m, r, R::vertical),
                xlate::read(m, r, R::outward),        xlate::read(m, r, R::vertical_target),
                xlate::read(m, r, R::outward_target), xlate::read(m, r, R::vertical_step),
                xlate::read(m, r, R::outward_step)};
    }
    // Places the global centre of bone b of character n, the point from which a contact takes the
    // rope's position.
    void set_bone_centre(uint32_t n, uint32_t b, std::array<float, 3> p) {
        ram.set_floats(
            xlate::address_of(CharacterBones::bones.at(kCharacterBones.at(n), b), BoneRecord::global_centre[0]), p);
    }

    xlate::test::Rdram ram;
};

// Checks the four sides in the order in which they are built. That order matters, because the draw
// list and the random sequence both run on from one side to the next.
TEST_F(RingRopes, SetUpBuildsEachSideWithItsStripsAndTheRestShape) {
    call(func_80010B18, ram, {});
    uint32_t seed = kSeed;
    for (uint32_t k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        const uint32_t n = node(k);
        EXPECT_EQ(ram.u8(n + SceneNode::layer.offset), 4);
        EXPECT_EQ(ram.f32(n + SceneNode::local_matrix[13].offset), 0.0f);
        const uint32_t buffer = vertices(k);
        const uint32_t list = ram.u32(n + SceneNode::display_list.offset);
        ASSERT_NE(buffer, 0u);
        ASSERT_NE(list, 0u);
        for (uint32_t i = 0; i < 6; i++) {
            SCOPED_TRACE(i);
            // The side object starts with six record pointers, 24 bytes in all; the column depths
            // follow at 0x18.
            const uint32_t record = ram.u32(kRopeSides.at(k) + 4 * i);
            ASSERT_NE(record, 0u);
            EXPECT_EQ(ram.u32(record + DrawRecord::kind.offset), 1u);
            EXPECT_EQ(ram.u32(record + DrawRecord::node.offset), n);
            // A strip's centre is halfway between its two columns: strip 0 spans x -224 to -150,
            // so its centre is -187.
            EXPECT_EQ(ram.floats<3>(record + DrawRecord::centroid.offset),
                      (std::array<float, 3>{static_cast<float>(-187 + 74 * static_cast<int>(i)), 180.0f, 0.0f}));
            // Two columns of 12 vertices. Strip i starts at column i, so neighbouring strips share
            // the column between them.
            EXPECT_EQ(ram.s16(record + DrawRecord::range_count.offset), 24);
            EXPECT_EQ(ram.s16(record + DrawRecord::range_slot.offset), 0);
            EXPECT_EQ(ram.u32(record + DrawRecord::range_vertices.offset), buffer + 16 * 12 * i);
            EXPECT_EQ(ram.u32(record + DrawRecord::display_list.offset), list);
            EXPECT_EQ(ram.u32(kDrawList + 4 * (6 * k + i)), record) << "registered in the draw list in order";
        }
        for (uint32_t v = 0; v < 84; v++) {
            SCOPED_TRACE(v);
            // Seven columns of three ropes of four corners. Vertex 29 is column 2, rope 1, corner
            // 1, so it lies at x -76 and height 80 - 3 = 77.
            const uint32_t m = v / 12, l = (v % 12) / 4, j = v % 4;
            const int32_t x = -224 + 74 * static_cast<int32_t>(m);
            // Repeats the game's generator in wrapping 32-bit arithmetic. The final shift leaves
            // the value below 2^30, so the signed remainder is 0 to 7. The step must run once per
            // vertex, in buffer order, to stay level with the game.
            seed = ((4 * seed + 2) * (4 * seed + 3)) >> 2;
            const int32_t r = static_cast<int32_t>(seed) % 8;
            const uint32_t at = buffer + 16 * v;
            EXPECT_EQ(ram.s16(at), x);
            EXPECT_EQ(ram.s16(at + 2), kHeights[l] + kCornerY[j]) << "resting height plus the corner's offset";
            EXPECT_EQ(ram.s16(at + 4), kCornerZ[j]);
            // The texture coordinate follows x from the left post, shifted by the random 0 to 7.
            // The largest, (220 + 7 + 224) * 32 = 14432, still fits the signed halfword.
            EXPECT_EQ(ram.s16(at + 8), (x + r + 224) * 32);
            EXPECT_EQ(ram.s16(at + 10), kCornerT[j] * 32);
            EXPECT_EQ(ram.bytes(at + 12, 4), (std::vector<uint8_t>{kGrey[j], kGrey[j], kGrey[j], 255}));
        }
        for (uint32_t l = 0; l < 3; l++) {
            // The first halfword is -1 while no one holds the rope; the second is the contact
            // code, where 0 means no contact.
            EXPECT_EQ(ram.s16(contact(k, l)), -1);
            EXPECT_EQ(ram.s16(contact(k, l) + 2), 0);
            EXPECT_EQ(rope(k, l), (Rope{0, 0, 0.0f, 0, 0, 0, 0, 0, 0})) << "put at rest";
        }
    }
    // Four sides of 84 vertices make 336 draws. An extra or missing draw anywhere in the set-up
    // would change the final seed.
    EXPECT_EQ(ram.u32(syslib::kRandomSeed), seed) << "one number per vertex";
}

TEST_F(RingRopes, StripListIsTwelveCommandsThatDrawSixRibbonPairs) {
    call(func_80010B18, ram, {});
    const uint32_t list = ram.u32(node(2) + SceneNode::display_list.offset);
    // The exact words fix the order of the commands as well as their content; the triangles are
    // decoded separately below.
    const std::vector<uint32_t> want = {0xB6000000, 0x00003000, 0xB900031D, 0x0F0A4000, 0xFCFFFFFF, 0xFFFE793C,
                                        0xB104061C, 0x00061C1E, 0xB1000218, 0x0002181A, 0xB10C0E24, 0x000E2426,
                                        0xB1080A20, 0x000A2022, 0xB114162C, 0x00162C2E, 0xB1101228, 0x0012282A,
                                        0xE7000000, 0x00000000, 0xB7000000, 0x00002000, 0xB8000000, 0x00000000};
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < want.size(); i++) {
        got.push_back(ram.u32(list + 4 * i));
    }
    EXPECT_EQ(got, want);

    // Decoded apart from the game's encoder: a triangle pair holds six
    // doubled indices, three in the low bytes of each word.
    std::vector<std::array<uint32_t, 3>> triangles;
    for (uint32_t i = 0; i < want.size(); i += 2) {
        // Only the triangle pairs are decoded; the state commands around them carry no indices.
        if (want[i] >> 24 != 0xB1) {
            continue;
        }
        for (uint32_t w : {want[i], want[i + 1]}) {
            // The masks drop the command byte of the first word. 0xB104061C gives 4, 6 and 28,
            // halved to the triangle 2, 3, 14.
            triangles.push_back({((w >> 16) & 0xFF) / 2, ((w >> 8) & 0xFF) / 2, (w & 0xFF) / 2});
        }
    }
    // Indices 0 to 11 are the strip's left column and 12 to 23 the right one, so adding 12 gives
    // the same corner one column on. Each rope's ribbon at z 4 is drawn before its ribbon at z -4.
    const std::vector<std::array<uint32_t, 3>> expected = {{2, 3, 14},   {3, 14, 15},  {0, 1, 12}, {1, 12, 13},
                                                           {6, 7, 18},   {7, 18, 19},  {4, 5, 16}, {5, 16, 17},
                                                           {10, 11, 22}, {11, 22, 23}, {8, 9, 20}, {9, 20, 21}};
    EXPECT_EQ(triangles, expected);

    // As the frame's builder draws a strip: a matrix (the zeros at
    // 0x80120000), its 24 vertices, then the list.
    const uint32_t record = ram.u32(kRopeSides.at(2) + 4 * 5);
    // Strip 5 is the last one: its 24 vertices start at vertex 60 and end exactly at the buffer's
    // end, vertex 84.
    const uint32_t strip = ram.u32(record + DrawRecord::range_vertices.offset);
    // The vertex command holds the count 24 and the length less one, 24 * 16 - 1 = 383 bytes. The
    // mask takes the top bit off the strip's address.
    ram.set_words(kWrapper, {0x01020040, 0x00120000, 0x04000000 | (24u << 10) | (24 * 16 - 1), strip & 0x7FFFFFFF,
                             0x06000000, list, 0xE9000000, 0, 0xB8000000, 0});
    // Vertex loads are checked against the whole buffer of side 2, 84 * 16 = 1344 bytes.
    const auto walk = xlate::test::walk_display_list(ram, kWrapper, {.vertex_blocks = {{vertices(2), 84 * 16}}});
    EXPECT_TRUE(walk.ok()) << walk.error;
}

TEST_F(RingRopes, ReactionThreeRisesForTwelveFramesThenTurnsDamped) {
    call(func_80010B18, ram, {});
    react(3, 1, 0.0f); // side 1 drives set 3
    const uint32_t set = kSetOfSide[1];
    // A reaction starts at half its peak, not at rest: from 5 it has 5 units left to 10, spread
    // over 12 frames.
    EXPECT_EQ(rope(set, 0), (Rope{3, 12, 0.0f, 5.0f, 0.0f, 10.0f, 0.0f, 5.0f / 12.0f, 0.0f}));
    // Summed frame by frame in single precision like the rope itself. Computing 5 + frame * step
    // could round differently and fail the exact comparison.
    float v = 5.0f;
    const float step = 5.0f / 12.0f;
    for (int frame = 1; frame <= 11; frame++) {
        update();
        v += step;
        ASSERT_EQ(rope(set, 0), (Rope{3, static_cast<int16_t>(12 - frame), 0.0f, v, 0.0f, 10.0f, 0.0f, step, 0.0f}))
            << frame;
    }
    // The twelfth update still adds its step and then starts the swing back, so the state already
    // shows the new 6 frames.
    update();
    v += step;
    // The next target is the old one turned and damped, -10 * 0.55 = -5.5. The new step is
    // measured from the position actually reached, v, which rounding may leave slightly off 10.
    const float target = static_cast<float>(-10.0 * kDamping);
    EXPECT_EQ(rope(set, 0), (Rope{3, 6, 0.0f, v, 0.0f, target, 0.0f, (target - v) / 6.0f, 0.0f}));
    EXPECT_EQ(rope(set, 1).kind, 0) << "the other ropes stay at rest";
}

TEST_F(RingRopes, ReactionsStartTheirRopesSetsAndPeaks) {
    struct Case {
        const char* name;
        int32_t kind, side;
        float along;
        // (set, rope) -> (kind, frames, along, vertical target, outward target)
        std::vector<std::tuple<uint32_t, uint32_t, Rope>> ropes;
    };
    // Builds the state right after a start: half the peak as position, the rest divided over the
    // frames. A peak of -10 in 6 frames starts at -5 with a step of -5/6.
    auto r = [](int16_t kind, int16_t frames, float along, float v, float h) {
        return Rope{kind, frames, along, v / 2, h / 2, v, h, (v - v / 2) / frames, (h - h / 2) / frames};
    };
    // The place along the rope is negated for sides 2 and 3 (sets 0 and 1) and limited to 180
    // either way. Kinds 9 and 10 ignore the one passed in: 9 uses -220 and 220, beyond that limit,
    // and 10 uses 0.
    const Case cases[] = {
        {"1 on side 0 (set 2) at 200 is clamped", 1, 0, 200.0f, {{2, 2, r(1, 6, 180.0f, -10, 0)}}},
        {"1 on side 2 (set 0) at 200 is negated and clamped", 1, 2, 200.0f, {{0, 2, r(1, 6, -180.0f, -10, 0)}}},
        {"1 on side 3 (set 1) at -50", 1, 3, -50.0f, {{1, 2, r(1, 6, 50.0f, -10, 0)}}},
        {"2", 2, 0, 10.0f, {{2, 2, r(2, 12, 10.0f, 10, 0)}, {2, 1, r(2, 12, 10.0f, -10, 0)}}},
        {"4", 4, 0, 10.0f, {{2, 2, r(4, 10, 10.0f, 15, 0)}, {2, 1, r(4, 10, 10.0f, -15, 0)}}},
        {"5", 5, 0, 10.0f, {{2, 1, r(5, 10, 10.0f, 15, 0)}, {2, 0, r(5, 10, 10.0f, -15, 0)}}},
        {"6",
         6,
         1,
         10.0f,
         {{3, 2, r(6, 12, 10.0f, 0, 60)}, {3, 1, r(6, 12, 10.0f, 0, 40)}, {3, 0, r(6, 12, 10.0f, 0, 20)}}},
        {"7",
         7,
         1,
         10.0f,
         {{3, 2, r(7, 7, 10.0f, -3, 65)}, {3, 1, r(7, 7, 10.0f, -3, 40)}, {3, 0, r(7, 7, 10.0f, 0, 20)}}},
        {"8",
         8,
         1,
         10.0f,
         {{3, 2, r(8, 6, 10.0f, 10, 0)}, {3, 1, r(8, 6, 10.0f, 10, 0)}, {3, 0, r(8, 6, 10.0f, 10, 0)}}},
        {"9 on side 2 (set 0): set 0 at -220, set 3 at 220",
         9,
         2,
         55.0f,
         {{0, 0, r(9, 4, -220.0f, -5, 10)},
          {0, 2, r(9, 4, -220.0f, -5, 10)},
          {3, 0, r(9, 4, 220.0f, -5, 10)},
          {3, 1, r(9, 4, 220.0f, -5, 10)}}},
        {"10 moves every set at 0",
         10,
         3,
         99.0f,
         {{0, 0, r(10, 4, 0.0f, 6, 0)},
          {1, 1, r(10, 4, 0.0f, 6, 0)},
          {2, 2, r(10, 4, 0.0f, 6, 0)},
          {3, 0, r(10, 4, 0.0f, 6, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The states are cleared before each case, so that a rope left moving by the previous one
        // cannot pass for a result of this one.
        ram.fill(kRopeStates.address, kRopeStates.end - kRopeStates.address, 0);
        react(c.kind, c.side, c.along);
        // Only the listed ropes are compared; a case says nothing about the others.
        for (const auto& [set, l, want] : c.ropes) {
            EXPECT_EQ(rope(set, l), want) << "set " << set << ", rope " << l;
        }
    }
    // 9 leaves the two other sets alone, 11 stops one set at once.
    ram.fill(kRopeStates.address, kRopeStates.end - kRopeStates.address, 0);
    react(9, 2, 0.0f);
    EXPECT_EQ(rope(1, 0).kind, 0);
    EXPECT_EQ(rope(2, 0).kind, 0);
    react(10, 0, 0.0f);
    // Side 1 drives set 3, so that set stops while set 2 keeps the motion that kind 10 gave it.
    react(11, 1, 0.0f);
    for (uint32_t l = 0; l < 3; l++) {
        EXPECT_EQ(rope(3, l), (Rope{0, 0, 0.0f, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(rope(2, l).kind, 10);
    }
    // Kinds outside 1..11 do nothing.
    const std::vector<uint8_t> before = ram.bytes(kRopeStates.address, kRopeStates.end - kRopeStates.address);
    // The values just outside both ends, and a negative one that must not be taken as a large
    // valid kind.
    for (int32_t kind : {0, 12, -1}) {
        react(kind, 0, 0.0f);
    }
    // Comparing bytes also covers the parts of a state that Rope does not hold.
    EXPECT_EQ(ram.bytes(kRopeStates.address, kRopeStates.end - kRopeStates.address), before);
}

TEST_F(RingRopes, AContactLeadsItsRopeFromTheBonePointEveryFrame) {
    call(func_80010B18, ram, {});
    // Code 2: the bone named at +2 alone; code 3: the bones at +2 and +1.
    set_bone_centre(1, kContactBones[2], {30.0f, 150.0f, 240.0f});
    set_bone_centre(1, kContactBones[1], {10.0f, 90.0f, 260.0f});
    // The arguments are character, contact code, side and rope. This only records the contact;
    // func_8000FFA8 then moves the rope.
    call(func_800101F0, ram, regs(1, 2, 0, 1)); // side 0 -> set 2, rope 1
    call(func_800101F0, ram, regs(1, 3, 3, 0)); // side 3 -> set 1, rope 0
    call(func_8000FFA8, ram, {});
    // The state a contact leaves each frame: the rope sits at the bone point and is set to swing
    // to -0.6 times that offset in 6 frames. It would start back from there if the contact ended.
    const auto rebound = [](float along, float vertical, float outward) {
        const float vt = static_cast<float>(static_cast<double>(-vertical) * kRebound);
        const float ht = static_cast<float>(static_cast<double>(-outward) * kRebound);
        return Rope{0, 6, along, vertical, outward, vt, ht, (vt - vertical) / 6, (ht - outward) / 6};
    };
    // The point is taken 2 below the bone: 150 - 2 - 80 = 68 above rope 1's rest. Outward, 240 is
    // 10 past the rope line at 230, which gives a target of -6.
    EXPECT_EQ(rope(2, 1), rebound(30.0f, 148.0f - 80.0f, 240.0f - 230.0f));
    // Side 3's frame: along z, outward -x; set 1 runs the other way.
    const float x = (30.0f + 10.0f) / 2, y = ((150.0f - 2) + (90.0f - 2)) / 2, z = (240.0f + 260.0f) / 2;
    // With x 20, y 118 and z 250, the place along the rope is limited from -250 to -180, the
    // vertical offset is 118 - 50 = 68 and the outward one -20 - 230 = -250.
    EXPECT_EQ(rope(1, 0), rebound(-z > -180.0f ? -z : -180.0f, y - 50.0f, -x - 230.0f));

    // Codes past the bone table, entities past the four and sides or ropes
    // outside the ring lead nothing.
    const std::vector<uint8_t> states = ram.bytes(kRopeStates.address, kRopeStates.end - kRopeStates.address);
    call(func_800101F0, ram, regs(0, 9, 1, 2));
    call(func_800101F0, ram, regs(6, 2, 2, 2));
    call(func_800101F0, ram, regs(0, 2, 4, 0));
    call(func_800101F0, ram, regs(0, 2, 0, 3));
    call(func_8000FFA8, ram, {});
    // The two contacts made earlier are still active, but their bones have not moved, so applying
    // them again writes the same states.
    EXPECT_EQ(ram.bytes(kRopeStates.address, kRopeStates.end - kRopeStates.address), states);

    // Ending it leaves the rope to its motion.
    call(func_800101F0, ram, regs(1, 0, 0, 1));
    EXPECT_EQ(ram.s16(contact(0, 1) + 2), 0);
    const Rope before = rope(2, 1);
    call(func_8000FFA8, ram, {});
    EXPECT_EQ(rope(2, 1), before);
}

TEST_F(RingRopes, ColumnDepthsBelowZeroAreMinusOneAndAStripTakesTheDeeperColumn) {
    call(func_80010B18, ram, {});
    const uint32_t r = state(1, 2);
    ram.set_f32(r + RopeState::along.offset, -150.0f); // the peak on column 1
    ram.set_f32(r + RopeState::outward.offset, 40.0f);
    ram.set_f32(state(1, 0) + RopeState::outward.offset, -90.0f); // not rope 2: no depth
    call(func_8000F8A4, ram, regs(sx(vertices(1)), 1));
    std::array<int16_t, 7> depths{};
    for (uint32_t m = 0; m < 7; m++) {
        const float xm = static_cast<float>(-224 + 74 * static_cast<int32_t>(m));
        // The bulge falls in a straight line from 1 at the peak to 0 at x -224 and 224. Column 2,
        // at x -76, has 300 / 374 of the depth 40, stored as 32.
        const float w = -150.0f <= xm ? (224.0f - xm) / (224.0f - -150.0f) : (xm + 224.0f) / (-150.0f + 224.0f);
        depths[m] = static_cast<int16_t>(w * 40.0f);
        EXPECT_EQ(ram.s16(kRopeSides.at(1) + 0x18 + 2 * m), depths[m]) << m;
    }
    EXPECT_EQ(depths[1], 40);
    ram.set_f32(r + RopeState::outward.offset, -40.0f);
    call(func_8000F8A4, ram, regs(sx(vertices(1)), 1));
    for (uint32_t m = 0; m < 7; m++) {
        // Depths are cut to whole numbers before their sign counts. The last column is at x 220,
        // not 224, so its depth of about -0.43 becomes 0 and not -1.
        const int16_t want = m == 0 || m == 6 ? 0 : -1; // 0 at the posts, -1 for every negative depth
        EXPECT_EQ(ram.s16(kRopeSides.at(1) + 0x18 + 2 * m), want) << m;
    }
    for (uint32_t i = 0; i < 6; i++) {
        const uint32_t record = ram.u32(kRopeSides.at(1) + 4 * i);
        // The end strips pair a post column at 0 with a column at -1 and take the greater, 0; the
        // inner strips have -1 on both sides.
        EXPECT_EQ(ram.f32(record + DrawRecord::centroid[2].offset), i == 0 || i == 5 ? 0.0f : -1.0f) << i;
    }
    ram.set_f32(r + RopeState::outward.offset, 40.0f);
    call(func_8000F8A4, ram, regs(sx(vertices(1)), 1));
    for (uint32_t i = 0; i < 6; i++) {
        const uint32_t record = ram.u32(kRopeSides.at(1) + 4 * i);
        EXPECT_EQ(ram.f32(record + DrawRecord::centroid[2].offset),
                  static_cast<float>(depths[i] > depths[i + 1] ? depths[i] : depths[i + 1]))
            << i;
    }
}

TEST_F(RingRopes, VisibilityWordsFollowTheViewTestOfEachSide) {
    // Screen x = x + z / 2 at a fixed depth: P lies right of Q on sides 1 and 3.
    std::array<float, 16> m{};
    m[0] = 1.0f;
    m[8] = 0.5f;
    m[14] = 1000.0f;
    ram.set_floats(kViewProjectionMatrix, m);
    // A pattern that is neither of the expected values, so a word the routine fails to write
    // cannot pass as 0.
    ram.fill(kRopeVisibility.address, 32, 0xAA);
    call(func_80010F74, ram, {});
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(ram.u32(kRopeVisibility.address + 4 * i), i % 2 == 1 ? 5u : 0u) << i;
    }
    EXPECT_EQ(call(func_800110A0, ram, regs(0)).v0, 0u);
    // The argument picks the word by its low two bits: 5 reads word 1, 6 word 2 and -1 word 3.
    EXPECT_EQ(call(func_800110A0, ram, regs(5)).v0, 5u) << "word 1";
    EXPECT_EQ(call(func_800110A0, ram, regs(6)).v0, 0u) << "word 2";
    EXPECT_EQ(call(func_800110A0, ram, regs(sx(0xFFFFFFFF))).v0, 5u) << "word 3";
}

TEST_F(RingRopes, ReleaseFreesBothBlocksOfEverySide) {
    call(func_80010B18, ram, {});
    const uint32_t first = vertices(0);
    call(func_80010F2C, ram, {});
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(vertices(k), 0u);
        EXPECT_EQ(ram.u32(node(k) + SceneNode::display_list.offset), 0u);
    }
    update(); // nothing left to shape
    call(func_80010B18, ram, {});
    // Getting the same address again shows that the blocks really went back to the heap, not just
    // that the pointers were cleared.
    EXPECT_EQ(vertices(0), first);
}

// ---- Arithmetic against the reference ------------------------------------------------

TEST_F(RingRopes, ReboundAndMotionAgreeWithTheReference) {
    // A fixed seed makes every run use the same cases, so a failing case number can be found
    // again.
    std::mt19937 random(211);
    std::uniform_real_distribution<float> any(-300.0f, 300.0f), small(-3.0f, 3.0f);
    std::uniform_int_distribution<int> kind(0, 10), frames(-2, 14);
    std::vector<uint32_t> input;
    // The reference reads these four doubles and the three heights first, then the case count,
    // then the cases; the order must match its reads.
    for (double d : {kRebound, kBulgeDamping, kRest, kDamping}) {
        xlate::test::append_double(input, d);
    }
    for (uint8_t h : kHeights) {
        input.push_back(float_word(static_cast<float>(h)));
    }
    // Cases are gathered apart from the input because their count goes in front of them and is
    // known only at the end.
    std::vector<uint32_t> cases, got;
    // Nine words per state, with the halfwords sign-extended. take_state uses the same order, so
    // both result lists can be compared word by word.
    auto put_state = [&](const Rope& r) {
        cases.insert(cases.end(),
                     {static_cast<uint32_t>(static_cast<int32_t>(r.kind)),
                      static_cast<uint32_t>(static_cast<int32_t>(r.frames)), float_word(r.along),
                      float_word(r.vertical), float_word(r.outward), float_word(r.vertical_target),
                      float_word(r.outward_target), float_word(r.vertical_step), float_word(r.outward_step)});
    };
    auto take_state = [&](const Rope& r) {
        got.insert(got.end(), {static_cast<uint32_t>(static_cast<int32_t>(r.kind)),
                               static_cast<uint32_t>(static_cast<int32_t>(r.frames)), float_word(r.along),
                               float_word(r.vertical), float_word(r.outward), float_word(r.vertical_target),
                               float_word(r.outward_target), float_word(r.vertical_step), float_word(r.outward_step)});
    };
    // Writes the fields at their offsets in the game's record and leaves the words at 0x10 and
    // 0x1C as they were.
    auto write_rope = [&](uint32_t set, uint32_t l, const Rope& r) {
        const uint32_t a = state(set, l);
        ram.set_u16(a, static_cast<uint16_t>(r.kind));
        ram.set_u16(a + 2, static_cast<uint16_t>(r.frames));
        ram.set_floats(a + 4, std::array<float, 3>{r.along, r.vertical, r.outward});
        ram.set_floats(a + 0x14, std::array<float, 2>{r.vertical_target, r.outward_target});
        ram.set_floats(a + 0x20, std::array<float, 2>{r.vertical_step, r.outward_step});
    };
    uint32_t count = 0;
    // Rebounds: every side and rope, frames 0 included.
    for (uint32_t i = 0; i < 120; i++) {
        // The side changes with each case and the rope with every fourth, so 12 cases in a row
        // cover each pair once.
        const uint32_t side = i % 4, l = (i / 4) % 3;
        const uint32_t set = kSetOfSide[side];
        const Rope start{static_cast<int16_t>(kind(random)),
                         3,
                         any(random),
                         any(random),
                         any(random),
                         any(random),
                         any(random),
                         small(random),
                         small(random)};
        write_rope(set, l, start);
        // Every seventh case has 0 frames, the edge case for a step found by division; the others
        // have 1 to 17.
        const int16_t f = static_cast<int16_t>(i % 7 == 0 ? 0 : frames(random) + 3);
        const float along = any(random), outward = any(random) + 230.0f, height = any(random);
        // Four arguments go in registers and the three floats on the stack, as the console's
        // calling convention places arguments after the fourth.
        CallArgs args = regs(side, l, 7, sx(static_cast<uint32_t>(static_cast<int32_t>(f))));
        args.stack = {float_word(along), float_word(outward), float_word(height)};
        call(func_80010244, ram, args);
        // Tag 0 marks a rebound and tag 1 a motion step. The reference is given the set, so the
        // mapping from side to set is left to the game's routine alone.
        cases.push_back(0);
        put_state(start);
        cases.insert(cases.end(), {set, l, 7, static_cast<uint32_t>(static_cast<int32_t>(f)), float_word(along),
                                   float_word(outward), float_word(height)});
        take_state(rope(set, l));
        count++;
    }
    // Motion: twelve ropes in random phases, including kind 7 and targets
    // about the rest threshold, frame after frame.
    for (uint32_t round = 0; round < 20; round++) {
        std::array<Rope, 12> ropes;
        for (uint32_t i = 0; i < 12; i++) {
            // Frame counts run from -2 to 14, so some ropes start with their time already up.
            // Targets within 3 of zero fall on both sides of the rest threshold of 0.5.
            Rope r{static_cast<int16_t>(i % 4 == 0 ? 7 : kind(random)),
                   static_cast<int16_t>(frames(random)),
                   0.0f,
                   any(random) / 10,
                   any(random) / 10,
                   small(random),
                   small(random),
                   small(random),
                   small(random)};
            if (i % 5 == 0) {
                r.vertical_step = 0.0f;
            }
            if (i % 6 == 1) {
                r.outward_step = 0.0f;
            }
            ropes[i] = r;
            write_rope(i / 3, i % 3, r);
        }
        for (uint32_t frame = 0; frame < 8; frame++) {
            for (uint32_t i = 0; i < 12; i++) {
                cases.push_back(1);
                // The state is read back before each update, so every frame is a case of its own
                // and a difference in one frame is reported where it first arises.
                put_state(rope(i / 3, i % 3));
            }
            // One update moves all twelve ropes, so their inputs must all be recorded before it
            // and their results taken after it.
            update();
            for (uint32_t i = 0; i < 12; i++) {
                take_state(rope(i / 3, i % 3));
                count++;
            }
        }
    }
    // 120 rebounds and 20 * 8 * 12 = 1920 motion steps, 2040 cases in all.
    input.push_back(count);
    input.insert(input.end(), cases.begin(), cases.end());
    const std::vector<uint32_t> want = xlate::test::run_mips_reference("rope_motion", input);
    ASSERT_EQ(want.size(), got.size());
    // Compares the raw words of each nine-word state, which is stricter than Rope's equality: 0.0
    // and -0.0 differ here.
    for (std::size_t i = 0; i < got.size(); i += 9) {
        ASSERT_EQ(std::vector<uint32_t>(got.begin() + i, got.begin() + i + 9),
                  std::vector<uint32_t>(want.begin() + i, want.begin() + i + 9))
            << "case " << i / 9;
    }
}

TEST_F(RingRopes, AUsedUpRecordPoolLeavesTheStripsOutAndTheShapeStillMoves) {
    // Marks the pool as full before the set-up, so no strip gets a record and the six pointers
    // stay null.
    xlate::write(ram, kDrawRecordPoolCount, 512);
    call(func_80010B18, ram, {});
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(ram.u32(kRopeSides.at(0) + 4 * i), 0u);
    }
    react(8, 2, 0.0f); // set 0
    update();
    // The height of corner 0 of rope 2 in column 3, at x -2 close to the peak at 0. At rest it is
    // 110 + 3 = 113.
    EXPECT_NE(ram.s16(vertices(0) + 16 * (12 * 3 + 8) + 2), kHeights[2] + kCornerY[0]);
}

TEST(RingRopesDeathTest, AFullHeapEndsTheSideObjectNamingItAndTheSize) {
    xlate::test::Rdram ram;
    ram.set_u32(kDrawRecordPoolWord, kRopePool);
    // Takes 1024-byte blocks until the heap refuses one, so the larger request for a side's
    // vertices cannot be met either.
    while (call(func_800007F4, ram, regs(0x400)).v0_u32() != 0) {
    }
    // The exit happens in a child process, so the test run goes on. The 1344 bytes in the message
    // are the 84 vertices of 16 bytes.
    EXPECT_EXIT(call(func_8000FD88, ram, regs(0)), testing::ExitedWithCode(1),
                "func_8000FD88: the heap has no block of 1344 bytes");
}

} // namespace

} // namespace brx::test
