// The rule builder: before every match the game mode, the match options and
// the positions' controllers become the match-type flags, the mapped option
// bytes, the scene and song and the computer opponents' levels.
#include "game/front_end/match_rules.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/system_library/memory.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using engine::MatchRules;
using engine::MatchTypeA;
using engine::MatchTypeB;
using engine::ModeBits;
using engine::ModeClass;
using engine::ModeType;

namespace {

// Higher option values are cut to this one.
constexpr int16_t kHighestLevel = 2;
constexpr uint8_t kRandomScene = 4;
constexpr uint8_t kFirstFixedScene = 5;
constexpr uint8_t kDescriptorSong = 5;
// The song a draw's two low bits choose.
constexpr uint8_t kDrawnSong[] = {4, 2, 3, 1};

uint8_t option(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::match, k);
}
template <typename Field, typename V>
void set_rule(uint8_t* rdram, Field field, V v) {
    xlate::write(rdram, engine::kMatchRules.address, field, v);
}
uint16_t bit(auto flag) {
    return xlate::bits(flag);
}

uint16_t type_a(const uint8_t* rdram, uint16_t m) {
    uint16_t a = 0;
    for (uint32_t p = 0; p < engine::kPositions; p++) {
        // A controller value of zero or below marks the position as computer-played. The flag for
        // position 0 is shifted by the position, so the positions' flags must stay adjacent and in
        // order.
        if (xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::controller, p) <= 0) {
            a |= static_cast<uint16_t>(bit(MatchTypeA::cpu_0) << p);
        }
    }
    // Both classes share one flag, so type_a alone cannot tell them apart.
    if (has_class(m, ModeClass::two_on_two) || has_class(m, ModeClass::three)) {
        a |= bit(MatchTypeA::class_20_40);
    }
    if (has_class(m, ModeClass::one_on_one)) {
        a |= bit(MatchTypeA::class_10);
    }
    if (has_class(m, ModeClass::four)) {
        a |= bit(MatchTypeA::class_80);
    }
    if (is_type(m, ModeType::bracket) || has_mode_bit(m, ModeBits::league_to_bracket)) {
        a |= bit(MatchTypeA::bracket);
    }
    if (has_mode_bit(m, ModeBits::from_descriptor)) {
        a |= bit(MatchTypeA::no_restart);
        // Looked at only inside the descriptor case; the mode bit on its own sets nothing here.
        if (has_mode_bit(m, ModeBits::descriptor_match)) {
            a |= bit(MatchTypeA::descriptor_match);
        }
    }
    if (is_type(m, ModeType::dialog_match)) {
        a |= bit(MatchTypeA::dialog_match);
    }
    return a;
}

// Options 2..9 but 6, each a bit when it is 1.
uint16_t type_b(const uint8_t* rdram) {
    struct OptionBit {
        uint32_t option;
        MatchTypeB flag;
    };
    constexpr OptionBit kBits[] = {
        {2, MatchTypeB::option_2},
        {3, MatchTypeB::option_3},
        {4, MatchTypeB::option_4},
        {5, MatchTypeB::option_5},
        {7, MatchTypeB::option_7},
        {8, MatchTypeB::all_four_active},
        {9, MatchTypeB::teams_by_elimination},
    };
    uint16_t b = 0;
    for (const OptionBit& o : kBits) {
        // Exactly 1 sets the bit; 2 or more counts as off, just as 0 does.
        if (option(rdram, o.option) == 1) {
            b |= bit(o.flag);
        }
    }
    return b;
}

// Options 0 to 3 become 1 to 4, and anything above becomes 0.
uint8_t mapped_time_limit(uint8_t v) {
    return v <= 3 ? static_cast<uint8_t>(v + 1) : 0;
}

// Values 0 to 3 pass through, 4 draws one of scenes 0 to 3, and from 5 on the value counts from 0
// again, so 5 gives scene 0 and 6 gives scene 1.
uint8_t scene(uint8_t* rdram, xlate_context* ctx, uint8_t v) {
    if (v == kRandomScene) {
        return static_cast<uint8_t>(call(func_80011BF0, rdram, ctx) & 3);
    }
    return v >= kFirstFixedScene ? static_cast<uint8_t>(v - kFirstFixedScene) : v;
}

} // namespace

extern "C" void func_800AFF34(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    set_rule(rdram, MatchRules::type_a, uint16_t{0});
    set_rule(rdram, MatchRules::type_b, uint16_t{0});
    const uint8_t level = xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::cpu_level);
    // Each position gets the same level, whether or not the computer plays it.
    for (uint32_t p = 0; p < engine::kPositions; p++) {
        xlate::write(rdram, engine::kMatchRules.address, MatchRules::cpu_level, p,
                     static_cast<int16_t>(level < kHighestLevel ? level : kHighestLevel));
    }
    set_rule(rdram, MatchRules::type_a, type_a(rdram, m));
    set_rule(rdram, MatchRules::time_limit, mapped_time_limit(option(rdram, 0)));
    // Held back in a local until option 6 has been read, because that option may add one more
    // flag.
    uint16_t b = type_b(rdram);
    // A random scene takes its draw before the song does; swapping the two would hand each the
    // other's number from the same generator.
    set_rule(rdram, MatchRules::scene_option, scene(rdram, ctx, option(rdram, 1)));
    // Option 6 = 2 keeps the last count and turns the outside count off.
    const uint8_t count = option(rdram, 6);
    if (count == 2) {
        b |= bit(MatchTypeB::no_outside_count);
    } else {
        // Here 0 becomes 1, 1 becomes 2, and values from 3 up become 0.
        set_rule(rdram, MatchRules::outside_count, static_cast<uint8_t>(count <= 1 ? count + 1 : 0));
    }
    set_rule(rdram, MatchRules::type_b, b);
    const bool fixed_song = has_mode_bit(m, ModeBits::descriptor_match) || is_type(m, ModeType::dialog_match);
    // A draw happens only when the song is not fixed, so a fixed song leaves the generator
    // untouched. A draw ending in bits 10 picks the third entry, song 3.
    set_rule(rdram, MatchRules::song, fixed_song ? kDescriptorSong : kDrawnSong[call(func_80011BF0, rdram, ctx) & 3]);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AFF34, 0x40C, func_800AFF34);
