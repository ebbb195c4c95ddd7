// Damage is the sum of three terms that each count only when positive: the
// power scaled by the attack attribute, the power scaled by the difference
// of the profiles' attack and defence values, and the meter difference. A
// meter-full attacker, a defender that takes double damage and the
// attacker's damage level scale it. The hit then wears the defender's
// health, ceiling and attributes, moves both meters and both standings and
// marks both participants for the HUD's flash.
#include "game/match/hit_damage.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/match/health_meter.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using P = MoveParameters;
using R = ParticipantRecord;

namespace {

// An attack attribute of 50 gives (50 + 50) / 100, so the power counts unchanged; 0 halves it.
constexpr int32_t kAttributeBase = 50;
constexpr int32_t kPercent = 100;
constexpr int32_t kProfileScale = 10;
constexpr int32_t kMeterScale = 20;
constexpr double kDouble = 2.0;
constexpr int16_t kCeilingShare = 4;
// Together with the floor below, any ceiling under 129 becomes 128, so 128 is the lowest a hit can
// leave.
constexpr int16_t kCeilingFloorBelow = 129;
constexpr int16_t kCeilingFloor = 128;
constexpr uint32_t kNoDefenceAttribute = 4;
constexpr uint32_t kWeakScanned = 4;
constexpr int8_t kWeakStart = 50;
constexpr int16_t kNoExtraMeterAction = 54;
constexpr int16_t kLowHealth = 49;
constexpr int32_t kLowHealthMeter = 3;
constexpr int16_t kStandingLow = 30;
constexpr int16_t kStandingHigh = 200;

// Record addresses. The mover is the one whose selected move supplies the figures; it may be the
// same record as the attacker, as in the blow of a linked participant.
struct Parties {
    uint32_t mover, attacker, defender;
};

uint32_t index_of(const uint8_t* rdram, uint32_t r) {
    return static_cast<uint32_t>(xlate::read(rdram, r, R::index));
}

// Read as signed, so meter and standing changes held in the move can be negative.
template <typename F>
int8_t move_byte(const uint8_t* rdram, uint32_t mover, F field) {
    return static_cast<int8_t>(xlate::read(rdram, xlate::address_of(mover, R::move), field));
}

// Asks through func_800A04F0, so an attacker in the full state counts as 50 however worn its
// stored attribute is.
int16_t attribute(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t k) {
    return static_cast<int16_t>(call(func_800A04F0, rdram, ctx, r, widened(k)));
}

// Integer divisions cut each term towards zero. Power 40 with attribute 30 gives 40 * 80 / 100 =
// 32; a profile lead of 3 gives 40 * 3 / 10 = 12; meters of 80 and 35 give 45 / 20 = 2; the damage
// is 46.
int16_t sum_of_positive_terms(uint8_t* rdram, xlate_context* ctx, const Parties& p) {
    const int32_t power = move_byte(rdram, p.mover, P::power);
    const int32_t k1 = move_byte(rdram, p.mover, P::attacker_attribute);
    const int32_t k2 = move_byte(rdram, p.mover, P::defender_attribute);
    const uint32_t attack_profile = xlate::read(rdram, p.attacker, R::profile);
    const uint32_t defence_profile = xlate::read(rdram, p.defender, R::profile);
    const int32_t attack_value = xlate::read(rdram, attack_profile, ProfileBlock::attack, static_cast<uint32_t>(k1));
    const int32_t defence_value = xlate::read(rdram, defence_profile, ProfileBlock::defence, static_cast<uint32_t>(k2));
    int16_t terms[3];
    terms[0] = static_cast<int16_t>(power * (attribute(rdram, ctx, p.attacker, k1) + kAttributeBase) / kPercent);
    terms[1] = static_cast<int16_t>(power * (attack_value - defence_value) / kProfileScale);
    terms[2] = 0;
    // The first two terms vanish by themselves at power 0. This test removes the meter term too,
    // so such a move does no damage whatever the meters read.
    if (power != 0) {
        terms[2] = static_cast<int16_t>(
            (xlate::read(rdram, p.attacker, R::meter) - xlate::read(rdram, p.defender, R::meter)) / kMeterScale);
    }
    int16_t damage = 0;
    for (int16_t t : terms) {
        // Clipping term by term keeps a disadvantage in one from eating into the others: 32, -12
        // and 2 add up to 34, not 22.
        damage = static_cast<int16_t>(damage + (t < 0 ? 0 : t));
    }
    return damage;
}

// The damage level picks a factor; a level outside the table takes its
// nearest end (the table's levels are all the front end offers).
float level_factor(const uint8_t* rdram, uint32_t attacker_index) {
    const int32_t level =
        xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::damage_level, attacker_index);
    const auto last = static_cast<int32_t>(rom::kDamageFactors.count) - 1;
    const int32_t bounded = level < 0 ? 0 : (level > last ? last : level);
    return xlate::rd_f32(rdram, rom::kDamageFactors.address +
                                    rom::kDamageFactors.element_size * static_cast<uint32_t>(bounded));
}

// Each stage cuts its result to a whole number before the next, so the order matters. Damage 33
// doubled is 66, and a level factor of 0.75 would make that 49.5, kept as 49. The first two
// products are in double precision, the last in single.
int16_t scaled(const uint8_t* rdram, const Parties& p, int16_t damage) {
    if (has_flag(rdram, p.attacker, FlagsB::meter_full)) {
        const double scale = xlate::rd_f64(rdram, rom::kMeterFullDamageScale.address);
        damage = static_cast<int16_t>(xlate::trunc_w(static_cast<double>(static_cast<float>(damage)) * scale));
    }
    const uint32_t defence_profile = xlate::read(rdram, p.defender, R::profile);
    if ((xlate::read(rdram, defence_profile, ProfileBlock::abilities) & xlate::bits(Abilities::double_damage)) != 0) {
        damage = static_cast<int16_t>(xlate::trunc_w(static_cast<double>(static_cast<float>(damage)) * kDouble));
    }
    const float factor = level_factor(rdram, index_of(rdram, p.attacker));
    return static_cast<int16_t>(xlate::trunc_w(static_cast<float>(damage) * factor));
}

// Health falls by the whole damage and the ceiling by a quarter of it: damage 46 takes 46 and 11.
// Damage under 4 leaves a ceiling above the floor alone. Since health loses at least as much as
// the ceiling, it needs no second bounding against the new one.
void wear_defender(uint8_t* rdram, xlate_context* ctx, const Parties& p, int16_t damage) {
    call(func_800A05E0, rdram, ctx, p.defender, widened(static_cast<int16_t>(-damage)), xlate::bits(HealthChange::hit));
    auto ceiling = static_cast<int16_t>(xlate::read(rdram, p.defender, R::health_ceiling) - damage / kCeilingShare);
    if (ceiling < kCeilingFloorBelow) {
        ceiling = kCeilingFloor;
    }
    xlate::write(rdram, p.defender, R::health_ceiling, ceiling);
    for (uint32_t i = 0; i < R::attributes.count; i++) {
        const auto wear =
            static_cast<int8_t>(-xlate::read(rdram, xlate::address_of(p.mover, R::move), P::attribute_damage, i));
        call(func_800A0544, rdram, ctx, p.defender, i, widened(wear));
    }
}

// Runs after the wear, so it compares the worn attributes. With 60, 45, 70 and 52 the least is 45,
// and a move aimed at attribute 1 records it. The search starts at 50, so when all four are higher
// nothing is recorded. A tie counts.
void note_weak_attribute(uint8_t* rdram, const Parties& p) {
    const auto k2 = static_cast<uint32_t>(move_byte(rdram, p.mover, P::defender_attribute));
    if (k2 == kNoDefenceAttribute) {
        return;
    }
    int8_t least = kWeakStart;
    for (uint32_t j = 0; j < kWeakScanned; j++) {
        // Read straight from the record: func_800A04F0 would answer 50 for each attribute of a
        // defender in the full state.
        const int8_t a = xlate::read(rdram, p.defender, R::attributes, j);
        if (a <= least) {
            least = a;
        }
    }
    if (xlate::read(rdram, p.defender, R::attributes, k2) <= least) {
        xlate::write(rdram, kWeakestAttribute.at(index_of(rdram, p.defender)), ByteEntry::value,
                     static_cast<uint8_t>(k2));
    }
}

// Both gains pass through func_800A0860, which drops them for a participant whose meter is frozen.
// The shortening at the end takes 60 off the timer of a defender in the full state and does
// nothing to others.
void move_meters(uint8_t* rdram, xlate_context* ctx, const Parties& p) {
    int32_t gain = move_byte(rdram, p.mover, P::attacker_meter_gain);
    // Stored health of 48 or less earns 3 extra, except during action 54. The stored figure is
    // used, so being in the full state does not hide low health.
    if (xlate::read(rdram, p.attacker, R::action) != kNoExtraMeterAction &&
        xlate::read(rdram, p.attacker, R::health) < kLowHealth) {
        gain += kLowHealthMeter;
    }
    if (has_flag(rdram, p.attacker, FlagsB::special_condition)) {
        gain += xlate::read(rdram, xlate::read(rdram, p.attacker, R::profile), ProfileBlock::special_meter_bonus);
    }
    call(func_800A0860, rdram, ctx, p.attacker, widened(static_cast<int16_t>(gain)));
    call(func_800A0860, rdram, ctx, p.defender, widened(move_byte(rdram, p.mover, P::defender_meter_gain)));
    call(func_800A08D4, rdram, ctx, p.defender, xlate::bits(MeterStep::shorten_full));
}

// Kept between 30 and 200: a change of 10 at 195 stores 200. A value found outside the range is
// brought back even by a change of 0.
void move_standing(uint8_t* rdram, uint32_t r, int8_t change) {
    const uint32_t at = kStanding.at(index_of(rdram, r));
    auto s = static_cast<int16_t>(xlate::read(rdram, at, HalfEntry::value) + change);
    s = s < kStandingLow ? kStandingLow : (s > kStandingHigh ? kStandingHigh : s);
    xlate::write(rdram, at, HalfEntry::value, s);
}

} // namespace

// The damage is worked out before anything is changed, because it depends on the meters, flags and
// attributes that the later steps alter. The result returned is the computed damage, which can
// exceed the health the defender had left.
extern "C" void func_8009DF20(uint8_t* rdram, xlate_context* ctx) {
    const Parties p{arg(ctx, 0), arg(ctx, 1), arg(ctx, 2)};
    const int16_t damage = scaled(rdram, p, sum_of_positive_terms(rdram, ctx, p));
    wear_defender(rdram, ctx, p, damage);
    note_weak_attribute(rdram, p);
    move_meters(rdram, ctx, p);
    // Set on both sides and left set here; func_800A0C9C reports this flag as its result.
    change_flags_a(rdram, p.attacker, 0, xlate::bits(FlagsA::took_part_in_hit));
    change_flags_a(rdram, p.defender, 0, xlate::bits(FlagsA::took_part_in_hit));
    move_standing(rdram, p.attacker, move_byte(rdram, p.mover, P::attacker_standing));
    move_standing(rdram, p.defender, move_byte(rdram, p.mover, P::defender_standing));
    ctx->r2 = xlate::n64_reg(widened(damage));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009DF20, 0x454, func_8009DF20);
