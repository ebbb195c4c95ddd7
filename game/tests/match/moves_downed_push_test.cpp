// The downed-participant push: who is pushed by distance, posture, masks and
// presence, the mover never itself, and several in reach in index order.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/calling.h"
#include "game/match/moves/downed_push.h"
#include "game/match/participant_records.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;

// Posture bits in flags_b. The lying bit decides: a record with both bits, 0x0C, is pushed, while
// 0x04 alone is not.
constexpr uint32_t kLying = 0x08;
constexpr uint32_t kInside = 0x04;
constexpr int16_t kBefore = 0x13;
constexpr int16_t kPushed = 0x56;
// The reaction word must come back in hit_descriptor with 0x4000000 set, so 0x100000 is expected
// as 0x4100000.
constexpr uint32_t kWord = 0x100000;
// Exclusion mask for flags_a: 0x40000 & 0x40004 is nonzero and spares the participant, 0x1 &
// 0x40004 is zero and does not.
constexpr uint32_t kMaskA = 0x40004;
constexpr uint32_t kMaskB = 0x10;

// Starts with participant 0 standing at the origin and the rest lying out of reach, so a test
// moves in only those it needs. Results are read back from the records through pushed().
class DownedPush : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        brx::test::write_four_participants(ram);
        for (uint32_t i = 0; i < kParticipants; i++) {
            lying(i, 500.0f, 0.0f);
        }
        at(0, 0.0f, 0.0f, kInside);
    }
    // Puts known values in the fields a push overwrites, so pushed() can tell a hit from an
    // untouched record. It also clears flags_a, so a test that wants flags there must write them
    // afterwards.
    void at(uint32_t i, float x, float z, uint32_t flags_b) {
        const uint32_t p = R::body_points.at(record(i), kReferencePoint);
        write(ram, p, BodyPoint::x, x);
        write(ram, p, BodyPoint::z, z);
        write(ram, record(i), R::flags_b, flags_b);
        write(ram, record(i), R::flags_a, 0u);
        write(ram, record(i), R::action, kBefore);
        write(ram, record(i), R::hit_descriptor, 0x55u);
        write(ram, record(i), R::first_held, uint8_t{2});
    }
    void lying(uint32_t i, float x, float z) { at(i, x, z, kLying); }
    // The push by participant `mover`, the reaction word on the stack.
    void push(uint32_t mover, uint32_t mask_a = kMaskA, uint32_t mask_b = 0) {
        xlate::test::call(func_800CA83C, ram,
                          xlate::test::with_stack(xlate::test::regs(record(mover), 0, mask_a, mask_b), {kWord}));
    }
    // Judges by the action alone, then checks that the other fields agree with it: a push must
    // also empty first_held to 0xFF, and a spared record must keep its 0x55 descriptor.
    bool pushed(uint32_t i) {
        const bool p = read(ram, record(i), R::action) == kPushed;
        if (p) {
            EXPECT_EQ(read(ram, record(i), R::hit_descriptor), kWord | 0x4000000u) << i;
            EXPECT_EQ(read(ram, record(i), R::first_held), 0xFF) << i;
        } else {
            EXPECT_EQ(read(ram, record(i), R::hit_descriptor), 0x55u) << i;
        }
        return p;
    }
};

TEST_F(DownedPush, WhoIsPushed) {
    struct Case {
        const char* what;
        float x, z;
        uint32_t flags_a = 0, flags_b = kLying;
        uint32_t mask_b = 0;
        bool empty = false;
        bool want;
    };
    // The reach includes its limit: 39.6² + 52.8² = 4356 = 66². As a float, 66.00001 is the next
    // value above 66, so the third row fails by the smallest possible step.
    const Case cases[] = {
        {.what = "exactly 66.0 away", .x = 66.0f, .z = 0.0f, .want = true},
        {.what = "66.0 along a diagonal", .x = 39.6f, .z = 52.8f, .want = true},
        {.what = "just beyond 66.0", .x = 66.00001f, .z = 0.0f, .want = false},
        {.what = "standing, however close", .x = 1.0f, .z = 0.0f, .flags_b = kInside, .want = false},
        {.what = "lying and standing bits", .x = 1.0f, .z = 0.0f, .flags_b = kLying | kInside, .want = true},
        {.what = "excluded by flags A", .x = 1.0f, .z = 0.0f, .flags_a = 0x40000, .want = false},
        {.what = "another flag A", .x = 1.0f, .z = 0.0f, .flags_a = 0x1, .want = true},
        {.what = "excluded by flags B",
         .x = 1.0f,
         .z = 0.0f,
         .flags_b = kLying | 0x10,
         .mask_b = kMaskB,
         .want = false},
        {.what = "an empty record", .x = 1.0f, .z = 0.0f, .empty = true, .want = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at(1, c.x, c.z, c.flags_b);
        // Must follow at(), which zeroes flags_a. The slot code is rewritten per row because at()
        // leaves it alone.
        write(ram, record(1), R::flags_a, c.flags_a);
        write(ram, record(1), R::slot_code, int16_t{c.empty ? -1 : 0x202});
        push(0, kMaskA, c.mask_b);
        EXPECT_EQ(pushed(1), c.want);
        EXPECT_FALSE(pushed(2));
        EXPECT_FALSE(pushed(3));
    }
}

TEST_F(DownedPush, TheMoverNeverPushesItselfAndEveryoneLyingInReachIsPushed) {
    lying(0, 10.0f, 0.0f);
    // At distance 0 and lying, the mover meets both the distance and posture conditions, so only
    // the rule against pushing itself can spare it.
    lying(1, 0.0f, 0.0f); // the mover, lying itself
    lying(2, 0.0f, 10.0f);
    lying(3, -10.0f, 0.0f);
    push(1);
    EXPECT_TRUE(pushed(0));
    EXPECT_FALSE(pushed(1));
    EXPECT_TRUE(pushed(2));
    EXPECT_TRUE(pushed(3));
}

} // namespace
} // namespace brx::match::test
