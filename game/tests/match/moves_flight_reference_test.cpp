// The aim and the flight step against their C reference run on the
// console's CPU, bit for bit, over the same tables: random moves, actions,
// sides, reaches and windows, each aim followed by its flight frame by frame
// from before the window to past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/engine/animation_records.h"
#include "game/match/moves/flight.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::AnimPlayRecord;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::append_double;
using xlate::test::append_float;
using xlate::test::float_word;
using xlate::test::regs;

// Case values, the same on every run.
struct FlightNumbers {
    // The starting state fixes every draw of the run, so adding, removing or reordering a draw
    // changes all the cases after it.
    uint32_t state = 105;
    uint32_t next() {
        // The product wraps modulo 2^32, where the low bits of such a sequence repeat after short
        // periods; next() therefore drops the lowest eight and returns 24 bits.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    uint32_t below(uint32_t n) { return next() % n; }
    float between(float low, float high) { return low + (high - low) * static_cast<float>(next() % 100000) / 1e5f; }
    // Ranges from -2048 to 2047.
    int32_t angle() { return static_cast<int32_t>(below(4096)) - 2048; }
};

constexpr int16_t kActions[] = {0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61};
constexpr int16_t kMoves[] = {166, 167, 168, 169, 170, 171, 172, 176, 177, 178, 179, 180, 181, 182};
constexpr uint8_t kTarget = 4;
constexpr uint8_t kContactPart = 3;
// The last value sets the bits of the first two together.
constexpr uint32_t kZones[] = {0x4, 0x8, 0x10, 0xC};

// Runs the tested functions on emulated memory and keeps two word streams: `in`, what the
// reference is fed, and `want`, what the tested code produced. Neither holds case lengths, so the
// order of the pushes is the format, and a value put in memory must also be pushed with the same
// bits.
class FlightReference : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        m = brx::test::write_participant(ram, {.index = 0});
        o = brx::test::write_participant(ram, {.index = 1});
        // The input opens with constants and tables shared by all cases, pushed once before the
        // first case tag.
        append_double(in, brx::test::kPi);
        append_double(in, brx::test::kPi);
        append_trig_constants(in);
        for (const rom::RomData* t :
             {&rom::kDiagonalHeadings, &rom::kSideHeadings, &rom::kThrowHeadings, &rom::kThrowTurns}) {
            // Each drawn heading goes to both memory and input, so the two sides work from the
            // same tables.
            for (uint32_t k = 0; k < 4; k++) {
                const int32_t h = n.angle();
                ram.set_u32(t->address + 4 * k, static_cast<uint32_t>(h));
                in.push_back(static_cast<uint32_t>(h));
            }
        }
        for (const rom::RomData* t : {&rom::kAimPointsSideBit, &rom::kAimPoints}) {
            for (uint32_t k = 0; k < 8; k++) {
                const float v = n.between(-300.0f, 300.0f);
                ram.set_f32(t->address + 4 * k, v);
                append_float(in, v);
            }
        }
        // This number appears twice, in memory and in the input; the two must change together.
        ram.set_f64(rom::kHighJumpRise.address, 47.3);
        append_double(in, 47.3);
        write(ram, R::move.at(m), MoveParameters::target_point, kTarget);
        write(ram, R::move.at(m), MoveParameters::contact_parts, 0, kContactPart);
        write(ram, R::play.at(m), AnimPlayRecord::timing, AnimPlayRecord::marked_frame, uint8_t{255});
    }

    void word(int32_t v) { in.push_back(static_cast<uint32_t>(v)); }
    void put(float f) { want.push_back(float_word(f)); }

    // One aim with random values; returns the window for the flight.
    void aim_case() {
        // Each draw has its own declarator, which fixes the order of the draws; as arguments of
        // one call their order would be unspecified.
        const int16_t action = kActions[n.below(std::size(kActions))];
        const int16_t move = kMoves[n.below(std::size(kMoves))];
        const auto side = static_cast<int16_t>(n.below(4));
        const auto target = static_cast<int16_t>(n.below(4));
        const int32_t heading = n.angle();
        const bool side_bit = n.below(2) == 0;
        // Covers -5 to 30, so negative factors are tried too.
        const auto factor = static_cast<int8_t>(static_cast<int32_t>(n.below(36)) - 5);
        const auto b = static_cast<uint8_t>(n.below(256));
        first = static_cast<uint8_t>(n.below(20));
        // The window may end up to three frames before it starts: first 10 with draw 0 gives last
        // 7. A sum below zero wraps in the byte, so first 1 with draw 0 gives 254.
        last = static_cast<uint8_t>(static_cast<int32_t>(first) + static_cast<int32_t>(n.below(30)) - 3);
        const uint32_t zone = kZones[n.below(4)];
        const float mx = n.between(-200.0f, 200.0f), mz = n.between(-200.0f, 200.0f);
        const float ox = n.between(-300.0f, 300.0f), oz = n.between(-300.0f, 300.0f);
        // Tag 0 announces an aim: eleven integer words and four floats follow.
        in.push_back(0);
        for (const int32_t v :
             {int32_t{action}, int32_t{move}, int32_t{side}, int32_t{target}, heading, int32_t{side_bit ? 1 : 0},
              int32_t{factor}, int32_t{b}, int32_t{first}, int32_t{last}, static_cast<int32_t>(zone)}) {
            word(v);
        }
        for (const float f : {mx, mz, ox, oz}) {
            append_float(in, f);
        }
        write(ram, m, R::action, action);
        write(ram, m, R::move_index, move);
        write(ram, m, R::arena_side, side);
        write(ram, m, R::target_side, target);
        write(ram, m, R::heading, heading);
        // Both flag words are overwritten whole, so no bit left by an earlier case reaches this
        // one.
        write(ram, m, R::flags_a, side_bit ? xlate::bits(FlagsA::turn_side) : 0u);
        write(ram, m, R::flags_b, zone);
        // Not part of the input. The fixed start means that an aim which leaves the field alone
        // reports -1.0, not a remainder of the previous flight.
        write(ram, m, R::shift_y, -1.0f);
        write(ram, kProfiles.at(0), ProfileBlock::reach_factor, factor);
        write(ram, R::move.at(m), MoveParameters::parameter_b, b);
        write(ram, R::play.at(m), AnimPlayRecord::timing, AnimPlayRecord::flight_first, first);
        write(ram, R::play.at(m), AnimPlayRecord::timing, AnimPlayRecord::flight_last, last);
        write(ram, R::body_points.at(m, kReferencePoint), BodyPoint::x, mx);
        write(ram, R::body_points.at(m, kReferencePoint), BodyPoint::z, mz);
        write(ram, R::body_points.at(o, kTarget), BodyPoint::x, ox);
        write(ram, R::body_points.at(o, kTarget), BodyPoint::z, oz);
        // An aim yields seven words: the returned value, three integer fields, the landing point's
        // x and z, and shift_y.
        want.push_back(xlate::test::call(func_800BC888, ram, regs(m, o)).v0_u32());
        want.push_back(read(ram, m, R::flight_bits));
        want.push_back(static_cast<uint32_t>(int32_t{read(ram, kFlightFramesLeft.at(0), HalfEntry::value)}));
        want.push_back(read(ram, m, R::flags_b));
        put(read(ram, kLandingPoints.at(0), LandingPoint::x));
        put(read(ram, kLandingPoints.at(0), LandingPoint::z));
        put(read(ram, m, R::shift_y));
    }

    // Needs an aim before it, for the window and landing point. The inputs are read from memory
    // before the call, so each step starts where the tested code's last step ended, and the
    // reference gets that same state instead of accumulating its own.
    void step_case(int16_t frame) {
        in.push_back(1);
        word(read(ram, m, R::action));
        word(frame);
        word(first);
        word(last);
        word(read(ram, kFlightFramesLeft.at(0), HalfEntry::value));
        const uint32_t part = R::body_points.at(m, kContactPart);
        for (const float f :
             {read(ram, part, BodyPoint::x), read(ram, part, BodyPoint::z),
              read(ram, kLandingPoints.at(0), LandingPoint::x), read(ram, kLandingPoints.at(0), LandingPoint::z),
              read(ram, m, R::x), read(ram, m, R::y), read(ram, m, R::z), read(ram, m, R::shift_y)}) {
            append_float(in, f);
        }
        // Cleared before every step so that the values read back belong to this step alone;
        // shift_y is passed on as it stands.
        write(ram, m, R::shift_x, 0.0f);
        write(ram, m, R::shift_z, 0.0f);
        write(ram, m, R::frame, frame);
        xlate::test::call(func_800BD244, ram, regs(m, o));
        // A step yields eight words: the frames left, then seven floats.
        want.push_back(static_cast<uint32_t>(int32_t{read(ram, kFlightFramesLeft.at(0), HalfEntry::value)}));
        for (const float f :
             {read(ram, m, R::shift_x), read(ram, m, R::shift_z), read(ram, m, R::x), read(ram, m, R::y),
              read(ram, m, R::z), read(ram, part, BodyPoint::x), read(ram, part, BodyPoint::z)}) {
            put(f);
        }
    }

    uint32_t m = 0, o = 0;
    // Set by aim_case and read by step_case and the test's loop.
    uint8_t first = 0, last = 0;
    FlightNumbers n;
    std::vector<uint32_t> in, want;
};

TEST_F(FlightReference, AimAndFlightAgreeBitForBit) {
    for (int k = 0; k < 300; k++) {
        aim_case();
        // Every third aim, 100 of the 300, is followed by its flight.
        if (k % 3 == 0) {
            // A window of 5 to 8 is stepped from 4 to 9. A reversed one, first 10 and last 7,
            // still gets frames 9 to 11. The loop counts in int, so first 0 starts at frame -1.
            const int end = last < first ? first + 1 : last + 1;
            for (int f = first - 1; f <= end; f++) {
                step_case(static_cast<int16_t>(f));
            }
        }
    }
    // The reference runs once, over the whole batch, after the tested code has finished all cases.
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("flight", in);
    // Equal sizes must be established first, since the loop indexes `out` by the length of `want`.
    ASSERT_EQ(out.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        // Stops at the first differing word. To find its case, count seven words per aim and eight
        // per step: words 0 to 6 are the first aim, and its flight starts at word 7.
        ASSERT_EQ(out[i], want[i]) << "word " << i;
    }
}

} // namespace
} // namespace brx::match::test
