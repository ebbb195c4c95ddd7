// The step lengths and the body-box correction against their C reference
// run on the console's CPU, bit for bit, over the same tables: every size
// class, attribute and kind in both zones, and boxes of random points in
// every kind of region with random divisors and edge masks, and curved paths
// around a participant.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::append_float;
using xlate::test::CallArgs;
using xlate::test::float_word;
using xlate::test::regs;

// The -1000 entries lie below the lowest attribute tested, -5, so a walk down a class's thresholds
// stops there at the latest. The attributes in the step cases meet the other values exactly and
// also fall one below 45 and 15, where a wrong comparison at the boundary would show.
constexpr int16_t kMotionThresholds[10] = {30, -1000, 55, 25, -1000, 0, 70, 45, 15, -1000};

// Case values, the same on every run.
struct MotionNumbers {
    uint32_t state = 31;
    // A linear congruential step modulo 2^32. The low bits of such a generator repeat after short
    // periods, so eight are dropped; the box cases take small remainders such as % 2 and % 4,
    // which would otherwise cycle.
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    // The fraction runs from 0 to 0.99999 in steps of 1e-5: a remainder of 25000 between -20 and
    // 20 gives -10.
    float between(float low, float high) { return low + (high - low) * static_cast<float>(next() % 100000) / 1e5f; }
};

// Runs the routines on the mapped ram and keeps two word streams: in holds tables and arguments
// for the reference, want the results of the calls made here. The streams carry no field names, so
// the order of the pushes in SetUp, step_case and box_case is itself the format; a word added or
// dropped shifts everything behind it.
class ArenaMotionReference : public MatchFixture {
protected:
    void SetUp() override {
        map();
        me = brx::test::write_participant(ram, {.index = 0});
        for (uint32_t k = 0; k < 10; k++) {
            ram.set_u16(rom::kSizeClassThresholds.address + 2 * k, static_cast<uint16_t>(kMotionThresholds[k]));
            // The stream holds whole words, so the threshold is sign-extended: -1000 is 0xFC18 in
            // ram and 0xFFFFFC18 here.
            in.push_back(static_cast<uint32_t>(static_cast<int32_t>(kMotionThresholds[k])));
        }
        for (uint32_t k = 0; k < 8; k++) {
            const float v = n.between(0.3f, 7.0f);
            ram.set_f32(rom::kStepRows.address + 4 * k, v);
            append_float(in, v);
        }
        for (uint32_t r = 0; r < 11; r++) {
            const float half = n.between(150.0f, 320.0f);
            // Largest z, largest x, smallest z, smallest x. The z edges vary by up to 20 so that
            // swapped axes show; with half at least 150 the largest z stays near 130 or above and
            // the smallest near -130 or below, so the rectangle never turns inside out.
            const float v[4] = {half + n.between(-20.0f, 20.0f), half, -half, -half + n.between(-20.0f, 20.0f)};
            for (uint32_t k = 0; k < 4; k++) {
                ram.set_f32(rom::kArenaRegions.address + 16 * r + 4 * k, v[k]);
                append_float(in, v[k]);
            }
        }
        // Sides 0 and 1 open one edge, side 2 both x edges and side 3 both z edges.
        const uint32_t open[4] = {0x100, 0x800, 0x300, 0xC00};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kOpenEdgeMasks.address + 4 * k, open[k]);
            in.push_back(open[k]);
        }
        // Answers the side lookup: the first question of a box case gets sides[0], later ones
        // sides[1]. The values are read when the call happens, so box_case can change them without
        // registering again.
        on_call(0x800A5D70, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sides[asked++ == 0 ? 0 : 1]; });
    }

    void step_case(int8_t size_class, int8_t attribute, uint32_t kind, bool edge) {
        // The leading 0 marks a step case, as 1 marks a box case. The casts sign-extend: attribute
        // -5 goes out as 0xFFFFFFFB.
        in.insert(in.end(),
                  {0u, static_cast<uint32_t>(size_class), static_cast<uint32_t>(attribute), kind, edge ? 1u : 0u});
        write(ram, kProfiles.at(0), ProfileBlock::size_class, size_class);
        write(ram, me, R::attributes, 3, attribute);
        write(ram, me, R::flags_b, edge ? xlate::bits(FlagsB::edge_zone) : 0u);
        const uint32_t lengths = 0x80300000;
        const float result = xlate::test::call(func_800A2574, ram, regs(me, lengths, kind)).f0;
        // Raw words of the vector's x and z; the y between them is not compared.
        want.push_back(ram.u32(lengths));
        want.push_back(ram.u32(lengths + 8));
        want.push_back(float_word(result));
    }

    void box_case(uint32_t flags) {
        // Bits 1 to 19 stand for body points 1 to 19, so bit 0 stays clear. About half the cases
        // force point 1 in; the others leave it to chance.
        const uint32_t points = (n.next() & 0xFFFFE) | (n.next() % 2 == 0 ? 2u : 0u);
        const uint32_t edge_masks[] = {0, 0x300, 0xC00, 0x500, 0xF00};
        const uint32_t edge_mask = edge_masks[n.next() % 5];
        const uint32_t apply = n.next() % 4 == 0 ? 0 : 1;
        const float divisor = n.next() % 2 == 0 ? 1.0f : 4.0f;
        const float x = n.between(-330.0f, 330.0f), z = n.between(-330.0f, 330.0f);
        in.insert(in.end(), {1u, flags, points, edge_mask, apply, float_word(divisor), float_word(x), float_word(z)});
        write(ram, me, R::flags_b, flags);
        write(ram, me, R::x, x);
        write(ram, me, R::z, z);
        for (uint32_t c = 1; c < kBodyPointCount; c++) {
            const float px = x + n.between(-60.0f, 60.0f), pz = z + n.between(-60.0f, 60.0f);
            write(ram, R::body_points.at(me, c), BodyPoint::x, px);
            write(ram, R::body_points.at(me, c), BodyPoint::z, pz);
            append_float(in, px);
            append_float(in, pz);
        }
        sides[0] = n.next() % 4;
        sides[1] = n.next() % 4;
        // Without this reset the first question of the next case would get the second side.
        asked = 0;
        in.insert(in.end(), {sides[0], sides[1]});
        CallArgs a = regs(me, 0, 0, float_word(divisor));
        // Behind the record, two absent partners and the divisor's bits in registers come play,
        // three and one as 0, then edge mask, points and apply.
        a.stack = {0, 0, 0, edge_mask, points, apply};
        want.push_back(xlate::test::call(func_800A4994, ram, a).v0_u32());
        want.push_back(float_word(read(ram, me, R::x)));
        want.push_back(float_word(read(ram, me, R::z)));
    }

    uint32_t me = 0;
    MotionNumbers n;
    std::vector<uint32_t> in, want;
    uint32_t sides[2] = {0, 0};
    uint32_t asked = 0;
};

TEST_F(ArenaMotionReference, StepLengthsAndBodyBoxesAgreeBitForBit) {
    for (int8_t c = 0; c <= 4; c++) {
        for (const int8_t attribute : {-5, 0, 14, 15, 25, 30, 44, 45, 55, 70, 100}) {
            for (uint32_t kind = 0; kind <= 5; kind++) {
                step_case(c, attribute, kind, false);
                step_case(c, attribute, kind, true);
            }
        }
    }
    const uint32_t zones[] = {0x4, 0x8, 0x10, 0xC, 0x0};
    for (int k = 0; k < 400; k++) {
        box_case(zones[k % 5]);
    }
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("arena_motion", in);
    ASSERT_EQ(out.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        // Comparing words rather than floats also tells -0.0 from 0.0. The 660 step cases fill
        // words 0 to 1979, three each, and the boxes follow, so word 1985 is the z of the box case
        // with k = 1.
        ASSERT_EQ(out[i], want[i]) << "word " << i;
    }
}

// A path around A from B to C over the game's trigonometry: its control
// points, frame count and step, then B's position frame by frame past the end.
TEST_F(ArenaMotionReference, CurvedPathsAgreeBitForBit) {
    place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
    // This test sends its own stream; what SetUp put in the member stream is not used, though its
    // draws have already advanced the generator.
    std::vector<uint32_t> path_in;
    xlate::test::append_double(path_in, brx::test::kPi);
    xlate::test::append_double(path_in, brx::test::kPi);
    append_trig_constants(path_in);
    for (uint32_t k = 0; k < 19; k++) {
        const float f = n.between(0.2f, 1.5f);
        ram.set_f32(rom::kPathSpeedFactors.address + 4 * k, f);
        append_float(path_in, f);
    }
    const uint32_t other = brx::test::write_participant(ram, {.index = 1});
    constexpr uint32_t kTargetPoint = 0x80300000;
    constexpr uint32_t kControlPoints = 0x80300010;
    write(ram, kCurrentIndex.address, CurrentIndex::index, int8_t{1});
    std::vector<uint32_t> path_want;
    for (int c = 0; c < 60; c++) {
        const float v[6] = {n.between(-200.0f, 200.0f), n.between(-200.0f, 200.0f), n.between(-200.0f, 200.0f),
                            n.between(-200.0f, 200.0f), n.between(-200.0f, 200.0f), n.between(-200.0f, 200.0f)};
        path_in.push_back(2);
        for (const float f : v) {
            append_float(path_in, f);
        }
        write(ram, me, R::x, v[0]);
        write(ram, me, R::z, v[1]);
        write(ram, other, R::x, v[2]);
        write(ram, other, R::z, v[3]);
        engine::write_vec3f(ram.base(), kTargetPoint, {v[4], 0.0f, v[5]});
        const uint32_t frames =
            xlate::test::call(func_800A3390, ram, regs(me, other, kTargetPoint, kControlPoints)).v0_u32();
        // Two frames past the end, with the count capped at 200 to bound the output: 37 frames
        // give 39 calls, 500 give 202. The reference is told this number, so it has to follow the
        // six coordinates in the stream.
        const uint32_t follow = std::min<uint32_t>(frames & 0xFFFF, 200) + 2;
        path_in.push_back(follow);
        for (uint32_t k = 0; k < 3; k++) {
            path_want.push_back(ram.u32(kControlPoints + 16 * k));
            path_want.push_back(ram.u32(kControlPoints + 16 * k + 8));
        }
        path_want.push_back(frames);
        path_want.push_back(float_word(read(ram, kPathStep.at(1), FloatEntry::value)));
        for (uint32_t f = 0; f < follow; f++) {
            // The position and path state stay in ram between calls, so one differing frame can
            // carry into those after it; the first mismatch is the one to look at.
            xlate::test::call(func_800A365C, ram, regs(other, kControlPoints));
            path_want.push_back(float_word(read(ram, other, R::x)));
            path_want.push_back(float_word(read(ram, other, R::z)));
        }
    }
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("path_curve", path_in);
    ASSERT_EQ(out.size(), path_want.size());
    for (size_t i = 0; i < path_want.size(); i++) {
        ASSERT_EQ(out[i], path_want[i]) << "word " << i;
    }
}

} // namespace
} // namespace brx::match::test
