// The contest ratings and situation chances. Temporaries are signed
// halfwords, as in the game: a reciprocal of 0 truncates to the console's
// 0x7FFFFFFF, -1 as a halfword, a chance that never comes up.
#include "game/match/contest_ratings.h"

#include <cstdio>
#include <optional>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/match/health_meter.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;
using P = ProfileBlock;

namespace {

// Two entry points turn a participant's condition into a number for the kind the caller asks for.
// Both take P, O and a kind, and both start from sides_of, one snapshot of P's meter, health and
// full flag that the formulas share. func_8009E6C4 runs rating and returns its score, never below
// 0. func_8009EBF0 first gets a health value, lets chance find a figure from tables, profile
// values or a reciprocal, then makes one draw that yields 1 or 0. The only state kept here between
// calls is whether an unknown kind has been reported.
constexpr int16_t kSure = 1000;
// Compared with a strict less-than, so 5 counts left are few and 6 are not.
constexpr int8_t kFewCountsLeft = 6;

// meter, health and full belong to P. O is kept only as an address that may be 0, so its fields
// are read where a formula needs them. health is the record's own field, not the value
// health_value gets from its call.
struct Sides {
    uint32_t p, o;
    int16_t meter, health;
    bool full;
};

Sides sides_of(const uint8_t* rdram, uint32_t p, uint32_t o) {
    return {p, o, xlate::read(rdram, p, R::meter), xlate::read(rdram, p, R::health),
            has_flag(rdram, p, FlagsB::meter_full)};
}

// Read only by the kinds that rate against O: the handlers that rate a
// struggle alone pass no O at all, and a caller passing no O (0) to a kind
// that rates against one meets a meter of 0 rather than address 0.
int16_t other_meter(const uint8_t* rdram, const Sides& s) {
    return s.o != 0 ? xlate::read(rdram, s.o, R::meter) : int16_t{0};
}

int16_t health_value(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    return static_cast<int16_t>(call(func_800A0594, rdram, ctx, record));
}

int16_t counter(const uint8_t* rdram, uint32_t block_address, uint32_t record) {
    // The mask keeps the index within four entries of whichever counter block is passed in.
    return xlate::read(rdram, block_address + HalfEntry::size * (index_of(rdram, record) & 3), HalfEntry::value);
}

uint32_t profile_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, R::profile);
}

int16_t half(int32_t v) {
    // Keeps the low 16 bits as a signed value, so 40000 becomes -25536. Its place in a formula
    // matters: narrowing before a division differs from narrowing after it once a sum leaves the
    // halfword range.
    return static_cast<int16_t>(v);
}

int16_t kind_3(const uint8_t* rdram, const Sides& s) {
    // O's meter 80, P's health 100 and meter 40 give (340 - 110) / 2 = 115. Each division
    // truncates on its own, so the terms can't be merged.
    return half(half((other_meter(rdram, s) / 2 + 300) - (s.health + s.meter / 4)) / 2);
}

bool outside_count_runs_out(const uint8_t* rdram) {
    const uint8_t choice = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::outside_count);
    // A choice of 0 answers false whatever the counter holds.
    return choice != 0 && xlate::read(rdram, kMatchGlobals.address, MatchGlobals::outside_counts_left) < kFewCountsLeft;
}

int16_t rating(uint8_t* rdram, xlate_context* ctx, const Sides& s, int16_t kind) {
    switch (kind) {
        case 0:
            // A last hit of 10, health 100, meter 50 and a down counter of 1 give 230 - 75 - 60 =
            // 95. The down counter can push this below 0, which func_8009E6C4 raises to 0.
            return s.full ? 0
                          : half(half(3 * counter(rdram, kLastHitAmount.address, s.p) + 200) -
                                 half(s.health + s.meter) / 2 - 60 * xlate::read(rdram, s.p, R::down_counter));
        case 1: {
            // Uses health_value, not s.health. O's meter 80, a counter of 5, a health value of 60
            // and P's meter 40 give 130 + 15 - 80 = 65.
            const int16_t r =
                half(half(other_meter(rdram, s) / 4 + 110) + 3 * counter(rdram, kContestCounters0.address, s.p) -
                     half(health_value(rdram, ctx, s.p) + s.meter / 2));
            // Both conditions must hold: a rating of 120 becomes 87 at meter 90 but stays 120 at
            // meter 89.
            return r >= 90 && s.meter >= 90 ? int16_t{87} : r;
        }
        case 2:
            return s.full ? 0 : half(100 - s.meter / 2 - s.health / 4);
        case 3:
            // A full meter gives a fixed 60 here, while kinds 5 and 6 use the same formula but
            // give 0 when full.
            return s.full ? int16_t{60} : kind_3(rdram, s);
        case 4:
            if (s.full) {
                return 0;
            }
            return outside_count_runs_out(rdram) ? int16_t{0} : half(180 - s.meter / 2 - s.health / 4);
        case 5:
        case 6:
            return s.full ? int16_t{0} : kind_3(rdram, s);
        default: {
            // One flag covers every unknown kind, so only the first one met is printed.
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr, "[brx] contest rating: kind %d has no formula; rating 0\n", kind);
            }
            return 0;
        }
    }
}

// The first entry whose threshold is at or below the key; a table whose
// last entry is still above it gives its last entry, never the next table.
uint32_t entry_for(const uint8_t* rdram, uint32_t address, uint32_t size, uint32_t count, int16_t key) {
    // The scan takes the first match, so thresholds must descend: with 80, 40 and 0, a key of 50
    // gives the second entry. The table needs at least one entry, because the last is the
    // fallback.
    for (uint32_t i = 0; i + 1 < count; i++) {
        if (xlate::rd_s16(rdram, address + size * i) <= key) {
            return address + size * i;
        }
    }
    return address + size * (count - 1);
}
int16_t short_chance(const uint8_t* rdram, const rom::RomData& table, int16_t key) {
    // A short entry is two halfwords, the threshold and then the chance.
    return xlate::rd_s16(rdram, entry_for(rdram, table.address, table.element_size, table.count, key) + 2);
}
float long_chance(const uint8_t* rdram, const rom::RomData& table, int16_t key) {
    // The threshold is still the leading halfword, but the chance is a float 4 bytes in.
    return xlate::rd_f32(rdram, entry_for(rdram, table.address, table.element_size, table.count, key) + 4);
}

// An index of the game's data past its table takes the last element.
uint32_t element(const rom::RomData& table, int32_t index) {
    // A negative index takes the last element too: with 5 elements, both -1 and 7 give element 4.
    const uint32_t bounded = index >= 0 && static_cast<uint32_t>(index) < table.count ? index : table.count - 1;
    return table.address + table.element_size * bounded;
}

double factor(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_f64(rdram, rom::kSituationFactors.address + 8 * k);
}

int16_t reciprocal(const uint8_t* rdram, int16_t v, uint32_t k) {
    const double inverse = 1.0 / static_cast<double>(static_cast<float>(v));
    // With v = 4 the chance is a quarter of factor k, truncated toward zero.
    return half(xlate::trunc_w(inverse * factor(rdram, k)));
}

int16_t kind_12_row(const uint8_t* rdram, const Sides& s) {
    const int8_t mine = xlate::read(rdram, profile_of(rdram, s.p), P::contest_value_17);
    const int8_t theirs = xlate::read(rdram, profile_of(rdram, s.o), P::contest_value_17);
    // Each value is divided before the subtraction: 10 against 4 gives 3 - 1 = 2 and so row 3.
    // Equal thirds give row 1, and row 0 is left for P being ahead.
    const int16_t r = half(theirs / 3 - mine / 3);
    return r < 0 ? int16_t{0} : half(r + 1);
}

// The chance in thousandths, or nothing when the kind returns at once.
std::optional<int16_t> chance(uint8_t* rdram, const Sides& s, int16_t h, int16_t kind) {
    const uint32_t level_1 = xlate::read(rdram, R::move.at(s.p), MoveParameters::situation_level_1);
    const uint32_t level_2 = xlate::read(rdram, R::move.at(s.p), MoveParameters::situation_level_2);
    switch (kind) {
        case 0:
            return short_chance(rdram, rom::kSituationKind0, s.meter);
        case 1:
            return short_chance(rdram, rom::kSituationKind1, s.meter);
        case 2:
            if (s.full) {
                // Returning nothing differs from a chance of 0, since the caller then makes no
                // draw.
                return std::nullopt;
            }
            return half(xlate::trunc_w(long_chance(rdram, rom::kSituationKind2, h)));
        case 3:
            return short_chance(rdram, rom::kSituationKind3, s.meter);
        case 4: {
            // The third record is the opponent of O, which is P itself when O faces P.
            const uint32_t third = record_of(static_cast<uint8_t>(xlate::read(rdram, s.o, R::opponent)) & 3);
            // A profile value of 3, level 2 and a meter of 90 give 15 - 3 - 2 - 3 = 7, so the
            // chance is a seventh of factor 0.
            const int16_t v = half(15 - xlate::read(rdram, profile_of(rdram, s.o), P::contest_value_0) -
                                   static_cast<int32_t>(level_1) - xlate::read(rdram, third, R::meter) / 30);
            return reciprocal(rdram, v, 0);
        }
        case 5: {
            const int16_t c = half(xlate::trunc_w(xlate::rd_f32(rdram, element(rom::kSituationLevelChances, level_2))));
            // Doubling may pass 1000; the caller caps it.
            return s.full ? half(2 * c) : c;
        }
        case 6: {
            const int8_t b = xlate::read(rdram, profile_of(rdram, s.p), P::contest_value_1b);
            // A counter of 2 and a table term of 5 give 6 + 5 - 3 = 8 as the divisor.
            const int16_t v = half(3 * counter(rdram, kContestCounters2.address, s.p) +
                                   xlate::rd_s16(rdram, element(rom::kSituationProfileTerms, b)) - 3);
            return reciprocal(rdram, v, 1);
        }
        case 7:
            return half(xlate::trunc_w(long_chance(rdram, rom::kSituationKind7, h)));
        case 8: {
            if (s.full) {
                return std::nullopt;
            }
            const float f = long_chance(rdram, rom::kSituationKind8, h);
            // Meter 20 gives 2, but from 61 to 139 this truncates to 0.
            const int16_t x = half((100 - s.meter) / 40);
            const float ratio = static_cast<float>(x) / f;
            return half(xlate::trunc_w(static_cast<double>(ratio) * factor(rdram, 2)));
        }
        case 9:
            return half(xlate::trunc_w(long_chance(rdram, rom::kSituationKind9, s.meter)));
        case 10: {
            const int8_t b = xlate::read(rdram, profile_of(rdram, s.p), P::contest_value_10);
            // A profile value of 3 makes the divisor 0, the case that ends as -1.
            return reciprocal(rdram, half(3 - b), 3);
        }
        case 11:
            return short_chance(rdram, rom::kSituationKind11, s.meter);
        case 12: {
            if (s.full) {
                // Decided before any row is looked up, so O's profile isn't read.
                return kSure;
            }
            const rom::RomData& rows = rom::kSituationKind12Rows;
            // Two lookups: the profile gap picks a row, then h picks one of its five 4-byte
            // entries.
            return xlate::rd_s16(rdram, entry_for(rdram, element(rows, kind_12_row(rdram, s)), 4, 5, h) + 2);
        }
        case 13:
            return short_chance(rdram, rom::kSituationKind13, s.meter);
        case 14:
            // h 55 and meter 38 give 5 + 3 + 1 = 9. The 1 keeps the divisor from being 0 when both
            // are under 10.
            return reciprocal(rdram, half(h / 10 + s.meter / 10 + 1), 4);
        case 15:
            // Keyed by the struggle countdown, not by the meter as the other short tables are.
            return short_chance(rdram, rom::kSituationKind15, xlate::read(rdram, s.p, R::struggle_countdown));
        default: {
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr, "[brx] situation chance: kind %d has no formula; no draw\n", kind);
            }
            return std::nullopt;
        }
    }
}

} // namespace

extern "C" void func_8009E6C4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Sides s = sides_of(rdram, arg(ctx, 0), arg(ctx, 1));
    const int16_t r = rating(rdram, ctx, s, static_cast<int16_t>(arg(ctx, 2)));
    ctx->r2 = xlate::n64_reg(widened(r < 0 ? int16_t{0} : r));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009E6C4, 0x52C, func_8009E6C4);

extern "C" void func_8009EBF0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Sides s = sides_of(rdram, arg(ctx, 0), arg(ctx, 1));
    const auto kind = static_cast<int16_t>(arg(ctx, 2));
    // Fetched for every kind, even those that don't use h or return without a draw.
    const int16_t h = health_value(rdram, ctx, s.p);
    const std::optional<int16_t> c = chance(rdram, s, h, kind);
    if (!c) {
        ctx->r2 = 0;
        return;
    }
    // Only the upper end is capped, so 1200 becomes 1000 while -1 reaches the draw unchanged.
    ctx->r2 = call(func_800A0410, rdram, ctx, widened(*c > kSure ? kSure : *c)) != 0 ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009EBF0, 0xA60, func_8009EBF0);
