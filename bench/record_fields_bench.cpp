// What the typed record fields cost: every field of the four participant
// records read and written back through the record accessors, against the
// same loads and stores by hand with rd_*/wr_* at the same offsets. The
// typed run should match the hand-written one; BM_ParticipantFieldsRatio
// runs both alternately and reports typed time over hand time.
#include <chrono>

#include <benchmark/benchmark.h>

#include "game/match/participant_records.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace {

using brx::match::BodyPoint;
using brx::match::kParticipantRecords;
using brx::match::MoveParameters;
using R = brx::match::ParticipantRecord;
using Play = brx::engine::AnimPlayRecord;

// Built on the first call and kept until the process exits, so the three benchmarks share one
// buffer and a later one starts from the values an earlier one left. Neither pass chooses its path
// by a field's value, so the leftovers don't change which fields are touched.
xlate::test::Rdram& bench_rdram() {
    static xlate::test::Rdram rdram;
    return rdram;
}

// name, offset, hand load, hand store
#define BRX_PARTICIPANT_SCALARS(X)                                                                                     \
    X(R, index, 0x00, s8, u8)                                                                                          \
    X(R, slot_code, 0x02, s16, u16)                                                                                    \
    X(R, frames_left, 0x04, s16, u16)                                                                                  \
    X(R, frame, 0x06, s16, u16)                                                                                        \
    X(R, animation, 0x08, s16, u16)                                                                                    \
    X(R, action, 0x0A, s16, u16)                                                                                       \
    X(R, health, 0x0C, s16, u16)                                                                                       \
    X(R, health_ceiling, 0x0E, s16, u16)                                                                               \
    X(R, meter, 0x10, s16, u16)                                                                                        \
    X(R, step, 0x12, s16, u16)                                                                                         \
    X(R, step_counter, 0x14, s16, u16)                                                                                 \
    X(R, struggle_countdown, 0x16, s16, u16)                                                                           \
    X(R, flags_a, 0x18, u32, u32)                                                                                      \
    X(R, flags_b, 0x1C, u32, u32)                                                                                      \
    X(R, movement_intent, 0x20, u16, u16)                                                                              \
    X(R, contact_descriptor, 0x24, u32, u32)                                                                           \
    X(R, hit_descriptor, 0x28, u32, u32)                                                                               \
    X(R, flight_bits, 0x2C, u8, u8)                                                                                    \
    X(R, hit_reaction_bits, 0x2D, u8, u8)                                                                              \
    X(R, paired_start_variant, 0x2E, u8, u8)                                                                           \
    X(R, paired_move_code, 0x30, s16, u16)                                                                             \
    X(R, arena_side, 0x32, s16, u16)                                                                                   \
    X(R, target_side, 0x34, s16, u16)                                                                                  \
    X(R, down_counter, 0x36, s16, u16)                                                                                 \
    X(R, stance, 0x38, u8, u8)                                                                                         \
    X(R, hit_streak, 0x39, u8, u8)                                                                                     \
    X(R, received_move_code, 0x3A, s16, u16)                                                                           \
    X(R, x, 0x3C, f32, f32)                                                                                            \
    X(R, y, 0x40, f32, f32)                                                                                            \
    X(R, z, 0x44, f32, f32)                                                                                            \
    X(R, heading, 0x48, s32, u32)                                                                                      \
    X(R, shift_x, 0x32C, f32, f32)                                                                                     \
    X(R, shift_y, 0x330, f32, f32)                                                                                     \
    X(R, shift_z, 0x334, f32, f32)                                                                                     \
    X(R, path_turn, 0x338, s32, u32)                                                                                   \
    X(R, first_link, 0x341, u8, u8)                                                                                    \
    X(R, second_link, 0x342, u8, u8)                                                                                   \
    X(R, opponent, 0x343, s8, u8)                                                                                      \
    X(R, partner, 0x344, u8, u8)                                                                                       \
    X(R, partner_flags_a, 0x348, u32, u32)                                                                             \
    X(R, partner_flags_b, 0x34C, u32, u32)                                                                             \
    X(R, action_scratch, 0x350, s16, u16)                                                                              \
    X(R, first_held, 0x352, u8, u8)                                                                                    \
    X(R, second_held, 0x353, u8, u8)                                                                                   \
    X(R, profile, 0x354, u32, u32)                                                                                     \
    X(R, move_owner, 0x370, s8, u8)                                                                                    \
    X(R, move_index, 0x372, s16, u16)                                                                                  \
    X(R, last_result_code, 0x374, s16, u16)

// The offsets count from the start of the participant record, not from the play record inside it:
// `turn` is 0x358 bytes past the participant. The hand pass relies on this, adding them straight
// to the participant's address. The gap from 0x360 to 0x36A is the `timing` array and 0x36D to
// 0x36E is `info_tail`, both in BRX_PARTICIPANT_ARRAYS.
#define BRX_PLAY_SCALARS(X)                                                                                            \
    X(Play, turn, 0x358, u32, u32)                                                                                     \
    X(Play, frame_count, 0x35C, u8, u8)                                                                                \
    X(Play, info_flag, 0x35D, u8, u8)                                                                                  \
    X(Play, info_low, 0x35E, u8, u8)                                                                                   \
    X(Play, kind, 0x35F, u8, u8)                                                                                       \
    X(Play, info_byte_2, 0x36B, u8, u8)                                                                                \
    X(Play, animation_class, 0x36C, u8, u8)

// Offsets from the participant's start again. The gaps at 0x383 to 0x385 and 0x388 to 0x38C belong
// to `contact_parts` and `attribute_damage` in the array list. A signed load is paired with the
// unsigned store of the same width, which keeps the same low bits: -1 read as s8 and bumped goes
// back as 0x00. A field added here also enters kFieldsPerPass by itself.
#define BRX_MOVE_SCALARS(X)                                                                                            \
    X(MoveParameters, variant_key, 0x378, u16, u16)                                                                    \
    X(MoveParameters, given_move_code, 0x37A, u16, u16)                                                                \
    X(MoveParameters, power, 0x37C, u8, u8)                                                                            \
    X(MoveParameters, attacker_meter_gain, 0x37D, s8, u8)                                                              \
    X(MoveParameters, defender_meter_gain, 0x37E, s8, u8)                                                              \
    X(MoveParameters, situation_level_1, 0x37F, u8, u8)                                                                \
    X(MoveParameters, situation_level_2, 0x380, u8, u8)                                                                \
    X(MoveParameters, attacker_attribute, 0x381, u8, u8)                                                               \
    X(MoveParameters, defender_attribute, 0x382, u8, u8)                                                               \
    X(MoveParameters, target_point, 0x386, u8, u8)                                                                     \
    X(MoveParameters, parameter_d, 0x387, u8, u8)                                                                      \
    X(MoveParameters, parameter_e, 0x38D, u8, u8)                                                                      \
    X(MoveParameters, parameter_a, 0x38E, s8, u8)                                                                      \
    X(MoveParameters, kind, 0x38F, u8, u8)                                                                             \
    X(MoveParameters, spare_6, 0x390, u8, u8)                                                                          \
    X(MoveParameters, spare_5, 0x391, u8, u8)                                                                          \
    X(MoveParameters, parameter_b, 0x392, u8, u8)                                                                      \
    X(MoveParameters, parameter_c, 0x393, u8, u8)                                                                      \
    X(MoveParameters, attacker_standing, 0x394, s8, u8)                                                                \
    X(MoveParameters, defender_standing, 0x395, s8, u8)                                                                \
    X(MoveParameters, flags, 0x398, u32, u32)

// name, offset, count, stride, hand load, hand store
#define BRX_PARTICIPANT_ARRAYS(X)                                                                                      \
    X(R, attributes, 0x33C, 5, 1, s8, u8)                                                                              \
    X(Play, timing, 0x360, 11, 1, u8, u8)                                                                              \
    X(Play, info_tail, 0x36D, 2, 1, u8, u8)                                                                            \
    X(MoveParameters, contact_parts, 0x383, 3, 1, u8, u8)                                                              \
    X(MoveParameters, attribute_damage, 0x388, 5, 1, u8, u8)

// Both arrays of body points: x, y, z and the word of each.
#define BRX_BODY_POINT_FIELDS(X)                                                                                       \
    X(x, 0x0, f32, f32)                                                                                                \
    X(y, 0x4, f32, f32)                                                                                                \
    X(z, 0x8, f32, f32)                                                                                                \
    X(word, 0xC, u32, u32)

// Used by the hand pass alone; the typed pass takes the same places from R::body_points. Twenty
// points of 16 bytes fill 0x4C up to 0x18C, directly after the four bytes of `heading` at 0x48.
constexpr uint32_t kFirstBodyPoints = 0x4C;
// Twenty points again, 0x1BC up to 0x2FC, which ends below `shift_x` at 0x32C. This must agree
// with R::second_body_points, or the two passes would work on different memory.
constexpr uint32_t kSecondBodyPoints = 0x1BC;

// Changes the value between load and store. A value written back unchanged to the address it came
// from is a store the compiler may drop, and the benchmark would then time less than a full read
// and write.
template <typename F>
auto bumped(F value) {
    // Types narrower than int are promoted by the addition, and the cast brings the sum back to
    // the field's own type: a uint8_t 255 becomes 256 and then 0. A float stops growing at
    // 16777216, where adding 1 rounds back to the same value, but the load, addition and store are
    // still carried out.
    return static_cast<F>(value + 1);
}

// One pass over every field of the four records through the accessors.
void typed_pass(uint8_t* rdram) {
    using xlate::read;
    using xlate::write;
    // The record count is written out as 4 here, in hand_pass and in kFieldsPerPass; the three
    // have to change together.
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t p = kParticipantRecords.at(i);
        const uint32_t play = R::play.at(p);
        const uint32_t move = R::move.at(p);
        // The order is fixed by the BRX_BASE_ indices defined next: participant, play, move.
        // Swapping two entries would still compile, yet send fields to the wrong record.
        const uint32_t bases[] = {p, play, move};
// The field lists name their record type as a bare token, which is pasted onto BRX_BASE_ to pick
// the address. X(Play, turn, ...) gives bases[BRX_BASE_Play], that is bases[1]. Renaming the alias
// R or Play therefore means renaming its index macro and the list entries as well.
#define BRX_BASE_R 0
#define BRX_BASE_Play 1
#define BRX_BASE_MoveParameters 2
#define BRX_TYPED(rec, name, off, ld, st)                                                                              \
    write(rdram, bases[BRX_BASE_##rec], rec::name, bumped(read(rdram, bases[BRX_BASE_##rec], rec::name)));
        // Expands to one read, bump and write per entry, unrolled with no loop. `health` becomes
        // write(rdram, bases[0], R::health, bumped(read(rdram, bases[0], R::health))). The offset
        // and the load and store names in the list go unused here, since the field's type supplies
        // them.
        BRX_PARTICIPANT_SCALARS(BRX_TYPED)
        BRX_PLAY_SCALARS(BRX_TYPED)
        BRX_MOVE_SCALARS(BRX_TYPED)
#undef BRX_TYPED
#define BRX_TYPED_ARRAY(rec, name, off, count, stride, ld, st)                                                         \
    for (uint32_t k = 0; k < (count); k++) {                                                                           \
        write(rdram, bases[BRX_BASE_##rec], rec::name, k, bumped(read(rdram, bases[BRX_BASE_##rec], rec::name, k)));   \
    }
        BRX_PARTICIPANT_ARRAYS(BRX_TYPED_ARRAY)
#undef BRX_TYPED_ARRAY
        for (uint32_t k = 0; k < brx::match::kBodyPointCount; k++) {
            // Visits point k of the first array and then point k of the second, the same
            // interleaving as in hand_pass, so both passes walk memory in one order and the
            // comparison isn't skewed by access pattern.
            for (const uint32_t point : {R::body_points.at(p, k), R::second_body_points.at(p, k)}) {
#define BRX_TYPED_POINT(name, off, ld, st)                                                                             \
    write(rdram, point, BodyPoint::name, bumped(read(rdram, point, BodyPoint::name)));
                BRX_BODY_POINT_FIELDS(BRX_TYPED_POINT)
#undef BRX_TYPED_POINT
            }
        }
    }
}

// The same pass by hand.
void hand_pass(uint8_t* rdram) {
    using namespace xlate;
    // Loop nesting and field order mirror typed_pass; a change to one needs the same change in the
    // other for the times to stay comparable.
    for (uint32_t i = 0; i < 4; i++) {
        // The participants lie 0x3A0 bytes apart, so i = 3 gives 0x800F07F0 + 0xAE0 = 0x800F12D0.
        // These must be the addresses kParticipantRecords.at(i) yields.
        const uint32_t p = 0x800F07F0 + 0x3A0 * i;
// One base serves the fields of all three record types, because the list offsets already count
// from the participant. `health` becomes wr_u16(rdram, p + (0x0C), bumped(rd_s16(rdram, p +
// (0x0C)))); the record and field names are ignored.
#define BRX_HAND(rec, name, off, ld, st) wr_##st(rdram, p + (off), bumped(rd_##ld(rdram, p + (off))));
        BRX_PARTICIPANT_SCALARS(BRX_HAND)
        BRX_PLAY_SCALARS(BRX_HAND)
        BRX_MOVE_SCALARS(BRX_HAND)
#undef BRX_HAND
#define BRX_HAND_ARRAY(rec, name, off, count, stride, ld, st)                                                          \
    for (uint32_t k = 0; k < (count); k++) {                                                                           \
        const uint32_t a = p + (off) + (stride)*k;                                                                     \
        wr_##st(rdram, a, bumped(rd_##ld(rdram, a)));                                                                  \
    }
        BRX_PARTICIPANT_ARRAYS(BRX_HAND_ARRAY)
#undef BRX_HAND_ARRAY
        for (uint32_t k = 0; k < 20; k++) {
            // For k = 19 the points start at p + 0x17C and p + 0x2EC. The literal 20 and stride 16
            // stand in for the count and spacing that typed_pass takes from the record
            // declarations, and must match them.
            for (const uint32_t point : {p + kFirstBodyPoints + 16 * k, p + kSecondBodyPoints + 16 * k}) {
#define BRX_HAND_POINT(name, off, ld, st) wr_##st(rdram, point + (off), bumped(rd_##ld(rdram, point + (off))));
                BRX_BODY_POINT_FIELDS(BRX_HAND_POINT)
#undef BRX_HAND_POINT
            }
        }
    }
}

// Fields touched per pass, for the items rate.
#define BRX_ONE(...) +1
// An array counts by its number of elements, since the passes bump them one at a time; the five
// arrays add 5 + 11 + 2 + 3 + 5 = 26.
#define BRX_COUNT(rec, name, off, count, stride, ld, st) +(count)
// Every expansion starts with a plus sign, so the lists can stand side by side without an
// operator. One participant has 48 + 7 + 21 scalars, 26 array elements and 2 * 20 * 4 = 160 point
// fields, 262 in total, or 1048 for four. The parentheses around the point fields matter: without
// them 40 would multiply just the first +1.
constexpr int64_t kFieldsPerPass = 4 * (BRX_PARTICIPANT_SCALARS(BRX_ONE) BRX_PLAY_SCALARS(BRX_ONE)
                                            BRX_MOVE_SCALARS(BRX_ONE) BRX_PARTICIPANT_ARRAYS(BRX_COUNT) +
                                        2 * 20 * (BRX_BODY_POINT_FIELDS(BRX_ONE)));
#undef BRX_COUNT
#undef BRX_ONE

void BM_ParticipantFieldsTyped(benchmark::State& state) {
    uint8_t* rdram = bench_rdram();
    for (auto _ : state) {
        typed_pass(rdram);
        // Makes the compiler treat memory as observed after the pass. Without it, the increments
        // of successive passes could be merged or moved out of the loop.
        benchmark::ClobberMemory();
    }
    // Set after the loop, when the iteration count is final. An item is one field read and written
    // back, so 1000 iterations report 1,048,000 items.
    state.SetItemsProcessed(state.iterations() * kFieldsPerPass);
}
BENCHMARK(BM_ParticipantFieldsTyped);

// Same loop, buffer and item count as the typed benchmark, so the two item rates compare directly.
// They are still separate runs, open to drift in processor speed between them.
void BM_ParticipantFieldsByHand(benchmark::State& state) {
    uint8_t* rdram = bench_rdram();
    for (auto _ : state) {
        hand_pass(rdram);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFieldsPerPass);
}
BENCHMARK(BM_ParticipantFieldsByHand);

// Both passes in turn, 256 of each per iteration; `typed_per_hand` is the
// ratio of their times (1.0 = no cost of the typed fields).
void BM_ParticipantFieldsRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    uint8_t* rdram = bench_rdram();
    // The braces start both totals at zero; a bare declaration would leave them indeterminate.
    Clock::duration typed{}, hand{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A block of 256 passes touches 268,288 fields, which makes the cost of reading the clock
        // around it negligible.
        for (int k = 0; k < 256; k++) {
            typed_pass(rdram);
            benchmark::ClobberMemory();
        }
        // One reading ends the typed block and starts the hand block, so no time falls between
        // them. Alternating the blocks in each iteration spreads slow changes in machine speed
        // over both.
        const auto t1 = Clock::now();
        for (int k = 0; k < 256; k++) {
            hand_pass(rdram);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        typed += t1 - t0;
        hand += t2 - t1;
    }
    // Divides the summed times, so longer iterations weigh more than in a mean of ratios. Both are
    // counts of the same clock's ticks and the unit cancels: 300 against 250 gives 1.2. A hand
    // total of zero reports 0.0 instead of dividing by it.
    state.counters["typed_per_hand"] =
        hand.count() > 0 ? static_cast<double>(typed.count()) / static_cast<double>(hand.count()) : 0.0;
}
// The time the library prints for this benchmark covers both blocks together; the counter is what
// separates them.
BENCHMARK(BM_ParticipantFieldsRatio);

} // namespace
