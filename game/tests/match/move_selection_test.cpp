// Move selection: a packed entry whose every field holds distinctive bits
// unpacks into the documented parameters, from a participant's own set and
// from the common set, with the owner and index read back at their widths.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "game/match/move_records.h"
#include "game/match/move_selection.h"
#include "game/match/participant_records.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using P = MoveParameters;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Neither 0 nor the 3 used as an owner below, so an owner reset to the participant's own index can
// be told from one left alone or cleared.
constexpr uint32_t kIndex = 1;

// Each field's value at its bits; the bits no field takes are all set.
constexpr std::array<uint32_t, 6> kWords = {
    0x5A5u | 0x2Bu << 11 | 0x3Fu << 17 | 0x20u << 23 | 0x7u << 29,
    5u | 6u << 3 | 3u << 6 | 4u << 9 | 0xDu << 12 | 0x1Fu << 16 | 0x21u << 22 | 0xBu << 28,
    17u | 9u << 5 | 19u << 10 | 0x15u << 15 | 0x2Au << 20 | 0x3Eu << 26,
    0xC7u | 0xE1u << 8 | 0x30u << 16 | 5u << 22 | 6u << 25 | 0x9u << 28,
    0x7u | 0xEu << 4 | 0xABCDEFu << 8,
    0x1Du | 0xF0Fu << 5 | 0x7FFFu << 17,
};

// Each test plants kWords at an address it works out itself, calls an unpacking function on `me`
// and checks the result through expect_parameters. A value changed in kWords therefore needs its
// expectation there changed too.
class MoveSelection : public MatchFixture {
protected:
    void SetUp() override {
        map();
        me = brx::test::write_participant(ram, {.index = static_cast<int8_t>(kIndex)});
        // Bytes the unpacking never writes.
        ram.set_u8(xlate::address_of(me, R::move) + 0x1E, 0x96);
        ram.set_u8(xlate::address_of(me, R::move) + 0x1F, 0x97);
    }
    void plant(uint32_t entry) {
        for (uint32_t i = 0; i < kWords.size(); i++) {
            write(ram, entry, PackedMoveEntry::word, i, kWords[i]);
        }
    }
    void expect_parameters() {
        const uint32_t m = xlate::address_of(me, R::move);
        EXPECT_EQ(read(ram, m, P::variant_key), 0x5A5);
        // Twelve bits, with the unused bits above them set: a mask one bit too wide would read
        // 0x1F0F.
        EXPECT_EQ(read(ram, m, P::given_move_code), 0xF0F);
        // Unsigned although its top bit is set; read as a signed 6-bit value, 0x2B would be -21.
        EXPECT_EQ(read(ram, m, P::power), 0x2B);
        // Signed 6-bit fields: 0x3F is 63 - 64 = -1, and 0x20 below is 32 - 64 = -32.
        EXPECT_EQ(read(ram, m, P::attacker_meter_gain), -1);
        EXPECT_EQ(read(ram, m, P::defender_meter_gain), -32);
        EXPECT_EQ(read(ram, m, P::situation_level_1), 5);
        EXPECT_EQ(read(ram, m, P::situation_level_2), 6);
        EXPECT_EQ(read(ram, m, P::attacker_attribute), 3);
        EXPECT_EQ(read(ram, m, P::defender_attribute), 4);
        EXPECT_EQ(read(ram, m, P::contact_parts, 0), 17);
        EXPECT_EQ(read(ram, m, P::contact_parts, 1), 9);
        EXPECT_EQ(read(ram, m, P::contact_parts, 2), 19);
        EXPECT_EQ(read(ram, m, P::target_point), 0x1D);
        EXPECT_EQ(read(ram, m, P::parameter_d), 5);
        // The five values are scattered over the entry: the first is the top of word 3, the next
        // two the low byte of word 4, the last two bits 28 and 12 upwards of word 1.
        const std::array<uint8_t, 5> damage = {0x9, 0x7, 0xE, 0xB, 0xD};
        for (uint32_t i = 0; i < damage.size(); i++) {
            EXPECT_EQ(read(ram, m, P::attribute_damage, i), damage[i]) << i;
        }
        EXPECT_EQ(read(ram, m, P::parameter_e), 6);
        // Signed as well: 0x30 is 48 - 64 = -16.
        EXPECT_EQ(read(ram, m, P::parameter_a), -16);
        EXPECT_EQ(read(ram, m, P::kind), 0xC7);
        EXPECT_EQ(read(ram, m, P::spare_6), 0x2A) << "a 6-bit field that stays unsigned";
        EXPECT_EQ(read(ram, m, P::spare_5), 0x15);
        EXPECT_EQ(read(ram, m, P::parameter_b), 0xE1);
        EXPECT_EQ(read(ram, m, P::parameter_c), 0x3E);
        EXPECT_EQ(read(ram, m, P::attacker_standing), 31);
        // 0x21 has the sign bit of its six bits set, 33 - 64 = -31, while 0x1F above is the
        // largest positive value.
        EXPECT_EQ(read(ram, m, P::defender_standing), -31);
        EXPECT_EQ(ram.u8(m + 0x1E), 0x96);
        EXPECT_EQ(ram.u8(m + 0x1F), 0x97);
        EXPECT_EQ(read(ram, m, P::flags), 0xABCDEFu);
    }
    // Entries of 24 bytes, six words, follow 8 bytes at the start of a set: entry 7 lies at set +
    // 176. A negative k wraps in the unsigned sum and so lands below the set.
    uint32_t entry_of(uint32_t set, int32_t k) { return set + 8 + static_cast<uint32_t>(24 * k); }

    uint32_t me = 0;
};

TEST_F(MoveSelection, AnOwnSetEntryUnpacksIntoTheParameters) {
    // Own sets are 5336 bytes apart, so owner 3 starts 16008 bytes after the first.
    plant(entry_of(0x800F32A0 + 5336 * 3, 7));
    xlate::test::call(func_800A63F8, ram, regs(me, 0x103, 0x10007)); // owner byte 3, index halfword 7
    EXPECT_EQ(read(ram, me, R::move_owner), 3);
    EXPECT_EQ(read(ram, me, R::move_index), 7);
    expect_parameters();
}

TEST_F(MoveSelection, ACommonEntryLeavesTheOwnerAtTheParticipantsOwnIndex) {
    plant(entry_of(0x800F8600, 221));
    // A different owner is stored first, so the check below sees the call write the participant's
    // index.
    write(ram, me, R::move_owner, int8_t{3});
    xlate::test::call(func_800A649C, ram, regs(me, 221));
    EXPECT_EQ(read(ram, me, R::move_owner), static_cast<int8_t>(kIndex));
    EXPECT_EQ(read(ram, me, R::move_index), 221);
    expect_parameters();
}

// The stored widths count: owner 0xFF is set -1 and index 0x8001 entry
// -32767, both below the sets.
TEST_F(MoveSelection, OwnerAndIndexAreReadBackSignExtended) {
    // One set down and 786400 bytes further, the entry begins at 0x80031DE8.
    plant(entry_of(0x800F32A0 - 5336, -32767));
    xlate::test::call(func_800A63F8, ram, regs(me, 0xFF, 0x8001));
    EXPECT_EQ(read(ram, me, R::move_owner), -1);
    EXPECT_EQ(read(ram, me, R::move_index), -32767);
    expect_parameters();

    // The same index from the common set's base gives 0x80038620.
    plant(entry_of(0x800F8600, -32767));
    xlate::test::call(func_800A649C, ram, regs(me, 0x8001));
    expect_parameters();
}

} // namespace
} // namespace brx::match::test
