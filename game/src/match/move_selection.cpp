// A selection notes its set and entry in the record and reads them back
// with their widths to find the entry, then unpacks the entry's bit fields
// into the move parameters; the 6-bit signed fields are widened last.
#include "game/match/move_selection.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using P = MoveParameters;
using R = ParticipantRecord;

namespace {

constexpr uint8_t kSixBitSign = 0x20;
// Fills the two bits above a 6-bit value. 0x3E has bit 0x20 set and becomes 0xFE, which is -2 as a
// signed byte; 0x1F does not and stays 31. The range is -32 to 31.
constexpr uint8_t kSignExtension = 0xC0;

// Entry k of the set at `set`; the index is not checked against the set's
// entries, as the game does not.
uint32_t entry_address(uint32_t set, int32_t k) {
    // Entries are of equal size and start after the set's header, so entry 0 lies at set +
    // header_size.
    return set + MoveSet::header_size + static_cast<uint32_t>(k) * PackedMoveEntry::size;
}

void unpack(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t entry) {
    call(func_800A6514, rdram, ctx, xlate::address_of(record, R::move), entry);
}

// The width must be below 32, because shifting a 32-bit one by 32 is undefined. As an example,
// 0x1800 with shift 11 and width 6 gives 3.
uint32_t bits(uint32_t word, uint32_t shift, uint32_t width) {
    return (word >> shift) & ((1u << width) - 1);
}

// Narrows to the field's own type, so the bits taken out have to fit it. No sign is extended here.
template <typename F>
void put(uint8_t* rdram, uint32_t to, F field, uint32_t value) {
    xlate::write(rdram, to, field, static_cast<typename F::type>(value));
}

// Works on the stored field, so put() must have written it first. Values without the sign bit are
// left untouched.
template <typename F>
void widen_six_bits(uint8_t* rdram, uint32_t to, F field) {
    const auto v = static_cast<uint8_t>(xlate::read(rdram, to, field));
    if ((v & kSixBitSign) != 0) {
        xlate::write(rdram, to, field, static_cast<int8_t>(v | kSignExtension));
    }
}

} // namespace

extern "C" void func_800A63F8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    xlate::write(rdram, r, R::move_owner, static_cast<int8_t>(arg(ctx, 1)));
    xlate::write(rdram, r, R::move_index, static_cast<int16_t>(arg(ctx, 2)));
    // Read back rather than taken from the arguments, so the entry found is the one the record
    // describes. An index argument of 0x10003 is stored, and used, as 3.
    const int8_t owner = xlate::read(rdram, r, R::move_owner);
    const int16_t k = xlate::read(rdram, r, R::move_index);
    // The sets follow one another, so an owner is simply a set number.
    const uint32_t set = kMoveSets.address + static_cast<uint32_t>(owner) * MoveSet::size;
    unpack(rdram, ctx, r, entry_address(set, k));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A63F8, 0xA4, func_800A63F8);

extern "C" void func_800A649C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    // The owner is the participant itself although the entry comes from the common set. Owner and
    // index alone thus do not tell where the move came from: passing them to func_800A63F8 would
    // pick an entry of the participant's own set.
    xlate::write(rdram, r, R::move_owner, xlate::read(rdram, r, R::index));
    xlate::write(rdram, r, R::move_index, static_cast<int16_t>(arg(ctx, 1)));
    const int16_t k = xlate::read(rdram, r, R::move_index);
    unpack(rdram, ctx, r, entry_address(kCommonMoveSet.address, k));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A649C, 0x78, func_800A649C);

extern "C" void func_800A6514(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t to = arg(ctx, 0);
    const uint32_t from = arg(ctx, 1);
    const auto w = [&](uint32_t i) { return xlate::read(rdram, from, PackedMoveEntry::word, i); };
    // All six words are read before the first field is written, so the writes cannot disturb what
    // is still to be unpacked.
    const uint32_t w0 = w(0), w1 = w(1), w2 = w(2), w3 = w(3), w4 = w(4), w5 = w(5);
    put(rdram, to, P::variant_key, bits(w0, 0, 11));
    put(rdram, to, P::given_move_code, bits(w5, 5, 12));
    put(rdram, to, P::power, bits(w0, 11, 6));
    put(rdram, to, P::attacker_meter_gain, bits(w0, 17, 6));
    put(rdram, to, P::defender_meter_gain, bits(w0, 23, 6));
    put(rdram, to, P::situation_level_1, bits(w1, 0, 3));
    put(rdram, to, P::situation_level_2, bits(w1, 3, 3));
    put(rdram, to, P::attacker_attribute, bits(w1, 6, 3));
    put(rdram, to, P::defender_attribute, bits(w1, 9, 3));
    // The five attribute_damage values are spread over three words: 4 and 3 come from w1, 0 from
    // the top of w3, and 1 and 2 from the bottom of w4.
    xlate::write(rdram, to, P::attribute_damage, 4, static_cast<uint8_t>(bits(w1, 12, 4)));
    put(rdram, to, P::attacker_standing, bits(w1, 16, 6));
    put(rdram, to, P::defender_standing, bits(w1, 22, 6));
    xlate::write(rdram, to, P::attribute_damage, 3, static_cast<uint8_t>(bits(w1, 28, 4)));
    // Each part takes 5 bits, starting at bit 0. The next field begins at bit 15, so there is
    // space for three parts.
    for (uint32_t i = 0; i < P::contact_parts.count; i++) {
        xlate::write(rdram, to, P::contact_parts, i, static_cast<uint8_t>(bits(w2, 5 * i, 5)));
    }
    put(rdram, to, P::spare_5, bits(w2, 15, 5));
    put(rdram, to, P::spare_6, bits(w2, 20, 6));
    put(rdram, to, P::parameter_c, bits(w2, 26, 6));
    put(rdram, to, P::kind, bits(w3, 0, 8));
    put(rdram, to, P::parameter_b, bits(w3, 8, 8));
    put(rdram, to, P::parameter_a, bits(w3, 16, 6));
    put(rdram, to, P::parameter_d, bits(w3, 22, 3));
    put(rdram, to, P::parameter_e, bits(w3, 25, 3));
    xlate::write(rdram, to, P::attribute_damage, 0, static_cast<uint8_t>(bits(w3, 28, 4)));
    xlate::write(rdram, to, P::attribute_damage, 1, static_cast<uint8_t>(bits(w4, 0, 4)));
    xlate::write(rdram, to, P::attribute_damage, 2, static_cast<uint8_t>(bits(w4, 4, 4)));
    // The upper 24 bits are kept together as one flag word, moved down by 8; bit 8 of w4 becomes
    // bit 0 of the flags.
    put(rdram, to, P::flags, w4 >> 8);
    put(rdram, to, P::target_point, bits(w5, 0, 5));
    // These five fields are signed. The other 6-bit ones, power, spare_6 and parameter_c, are left
    // as 0 to 63, so a new signed field needs its own call here.
    widen_six_bits(rdram, to, P::attacker_meter_gain);
    widen_six_bits(rdram, to, P::defender_meter_gain);
    widen_six_bits(rdram, to, P::attacker_standing);
    widen_six_bits(rdram, to, P::defender_standing);
    widen_six_bits(rdram, to, P::parameter_a);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A6514, 0x74, func_800A6514);
