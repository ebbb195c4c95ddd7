// Fields of the game's record headers land where the game keeps them: each
// case writes one field through its accessor and reads the host bytes at the
// N64 address (byte ^ 3, halfword ^ 2), which is given here as a number.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "game/engine/animation_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/file_table_records.h"
#include "game/engine/roster_records.h"
#include "game/engine/text_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/setup_records.h"
#include "game/match/cpu_records.h"
#include "game/match/participant_records.h"
#include "testsupport/hex.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using xlate::write;
using xlate::test::Rdram;
namespace e = brx::engine;
namespace f = brx::front_end;
namespace m = brx::match;

// The value as the host holds it at an N64 address of the given width.
uint64_t host_value(const Rdram& rdram, uint32_t address, int width) {
    // The base is moved down by 0x80000000 so that a full N64 address can be used as the index.
    const uint8_t* host = rdram.base() - 0x80000000u;
    switch (width) {
        case 1:
            // Byte address 0x800F1613, for example, is read from 0x800F1610.
            return host[address ^ 3];
        case 2: {
            uint16_t v;
            // Halfword address 0x800F0B9C is read from 0x800F0B9E. Copying the bytes avoids
            // reading them through a pointer of another type.
            std::memcpy(&v, host + (address ^ 2), 2);
            return v;
        }
        // A width other than 1 or 2 is read as a word, which needs no change of address.
        default: {
            uint32_t v;
            std::memcpy(&v, host + address, 4);
            return v;
        }
    }
}

// One write and where it must show up. The address is a plain number rather than one taken from
// the headers, so a wrong offset there can't cancel itself out. The host value holds the raw bits
// without sign extension: -2 in a byte is 0xFE, -3 in a halfword 0xFFFD.
struct FieldCase {
    const char* field;
    std::function<void(uint8_t*)> write_field;
    uint32_t address; // from the layout the game uses
    int width;
    uint64_t host;
};

// Many cases use an index above 0, which checks a record's size as well as its field's offset.
// Sums in the address column show the parts: slot 2 is at 280 and slot 3 at 420, so a slot takes
// 140 bytes.
TEST(GameRecords, EachFieldLandsAtTheGamesAddress) {
    const FieldCase cases[] = {
        {"participant 1 health",
         [](uint8_t* r) { write(r, m::kParticipantRecords.at(1), m::ParticipantRecord::health, 0x1234); }, 0x800F0B9C,
         2, 0x1234},
        {"participant 3 opponent",
         [](uint8_t* r) { write(r, m::kParticipantRecords.at(3), m::ParticipantRecord::opponent, -2); }, 0x800F1613, 1,
         0xFE},
        {"participant 0 reference point x",
         [](uint8_t* r) {
             // The inner at() gives the address of point 1 inside participant 0's record, and the
             // write adds the offset of x within the point. The float 1.5 has the bits 0x3FC00000.
             write(r, m::ParticipantRecord::body_points.at(m::kParticipantRecords.at(0), 1), m::BodyPoint::x, 1.5f);
         },
         0x800F084C, 4, 0x3FC00000},
        {"participant 2 move flags",
         [](uint8_t* r) {
             // Participant 2's record starts at 0x800F0F30, and the flags word of its move lies
             // 0x398 into it, at 0x800F12C8.
             write(r, m::ParticipantRecord::move.at(m::kParticipantRecords.at(2)), m::MoveParameters::flags, 0xABCDEFu);
         },
         0x800F0F30 + 0x398, 4, 0xABCDEF},
        {"participant 0 end stance (play record +7)",
         [](uint8_t* r) {
             // The field is byte 7 of the play record, so that record must begin at 0x800F0B48 for
             // the write to land at 0x800F0B4F.
             write(r, m::ParticipantRecord::play.at(m::kParticipantRecords.at(0)), e::AnimPlayRecord::end_stance, 9);
         },
         0x800F0B4F, 1, 9},
        {"participant 1 attribute 4",
         [](uint8_t* r) { write(r, m::kParticipantRecords.at(1), m::ParticipantRecord::attributes, 4, 77); },
         0x800F0ED0, 1, 77},
        {"current opponent word",
         [](uint8_t* r) { write(r, m::kCurrentWords.address, m::CurrentWords::opponent_copy, 0x800F0B90u); },
         0x800F1684, 4, 0x800F0B90},
        {"match clock seconds",
         [](uint8_t* r) {
             // The clock is a record inside the globals, so two offsets add up here. The halfword
             // at 0x800F16EE is found on the host at 0x800F16EC.
             write(r, m::MatchGlobals::match_clock.at(m::kMatchGlobals.address), m::ClockRecord::seconds, 59);
         },
         0x800F16EE, 2, 59},
        {"match phase", [](uint8_t* r) { write(r, m::kMatchGlobals.address, m::MatchGlobals::phase, 7); }, 0x800F16E2,
         1, 7},
        {"end camera", [](uint8_t* r) { write(r, m::kMatchGlobals.address, m::MatchGlobals::end_camera, -3); },
         0x800F1700, 2, 0xFFFD},
        {"CPU context 2 state", [](uint8_t* r) { write(r, m::kCpuContexts.at(2), m::CpuContext::state, 47); },
         0x800F17BA, 2, 47},
        {"CPU context 1 corner 3",
         [](uint8_t* r) { write(r, m::kCpuContexts.at(1), m::CpuContext::corner_distance, 3, 2.0f); },
         0x800F1710 + 0x54 + 0x4C, 4, 0x40000000},
        {"CPU opponent word",
         [](uint8_t* r) { write(r, m::kCpuWorkWords.address, m::CpuWorkWords::opponent, 0x800F0B90u); }, 0x800F1864, 4,
         0x800F0B90},
        {"standing of participant 3", [](uint8_t* r) { write(r, m::kStanding.at(3), m::HalfEntry::value, 200); },
         0x800F1CB6, 2, 200},
        {"game mode", [](uint8_t* r) { write(r, f::kGameSetup.address, f::GameSetupRecord::mode, 0x1014); }, 0x800604F8,
         2, 0x1014},
        {"setup entry 3 controller",
         [](uint8_t* r) {
             // The controller is a single byte at an odd address, 0x80060599, which the host keeps
             // at 0x8006059A.
             write(r, f::GameSetupRecord::entries.at(f::kGameSetup.address, 3), f::SetupEntry::controller, 2);
         },
         0x80060599, 1, 2},
        {"pair entry 31 rule flags",
         [](uint8_t* r) {
             // A high index magnifies an error in the entry's size: 4 bytes too many would move
             // this word by 31 * 4 = 124 bytes.
             write(r, f::GameSetupRecord::pairs.at(f::kGameSetup.address, 31), f::SetupPairEntry::rule_flags, 0x201u);
         },
         0x8006086C, 4, 0x201},
        {"completed series",
         [](uint8_t* r) { write(r, f::kGameSetup.address, f::GameSetupRecord::completed, 0x80000001u); }, 0x80060668, 4,
         0x80000001},
        {"player setup record id 2",
         [](uint8_t* r) { write(r, f::kPlayerSetup.address, f::PlayerSetup::record, 2, -1); }, 0x80061830, 4,
         0xFFFFFFFF},
        {"slot 1 weakest attribute",
         [](uint8_t* r) { write(r, f::PlayerSetup::slots.at(f::kPlayerSetup.address, 1), f::SlotEntry::weakest, 3); },
         0x80061877, 1, 3},
        {"class index", [](uint8_t* r) { write(r, f::kPlayerSetup.address, f::PlayerSetup::class_index, 3); },
         0x80061888, 4, 3},
        {"marks switch", [](uint8_t* r) { write(r, f::kOptions.address, f::OptionBytes::marks_off, 1); }, 0x80061FEF, 1,
         1},
        {"CPU-level option", [](uint8_t* r) { write(r, f::kOptions.address, f::OptionBytes::cpu_level, 2); },
         0x80061FEC, 1, 2},
        {"port 2 C-up", [](uint8_t* r) { write(r, f::kPortAssignments.at(2), f::PortAssignment::button, 6, 7); },
         0x8006200E, 1, 7},
        {"rule flags", [](uint8_t* r) { write(r, f::kMatchRules.address, f::MatchRules::rule_flags, 0x100800u); },
         0x80062054, 4, 0x100800},
        {"rules A",
         [](uint8_t* r) { write(r, f::kMatchRules.address, f::MatchRules::type_a, xlate::bits(f::MatchTypeA::teams)); },
         0x80062058, 2, 0x200},
        {"outside count choice",
         [](uint8_t* r) { write(r, f::kMatchRules.address, f::MatchRules::option_6_mapped, 2); }, 0x8006205D, 1, 2},
        {"end record 3 seconds",
         [](uint8_t* r) {
             // Three record sizes are added before the field's offset, so a size wrong by 2 would
             // miss the expected address by 6.
             write(r, f::MatchRules::end_records.at(f::kMatchRules.address, 3), f::EndRecord::seconds, 12);
         },
         0x80062046, 2, 12},
        {"CPU level of participant 3",
         [](uint8_t* r) { write(r, f::kMatchRules.address, f::MatchRules::cpu_level, 3, 2); }, 0x80062066, 2, 2},
        {"pak image pointer",
         [](uint8_t* r) { write(r, f::kMenuGlobals.address, f::MenuGlobals::pak_image, 0x80250000u); }, 0x80034840, 4,
         0x80250000},
        {"menu pad held", [](uint8_t* r) { write(r, f::kMenuPad.address, f::MenuPad::held, 0x8001); }, 0x800E630C, 2,
         0x8001},
        {"screen 35 cursor", [](uint8_t* r) { write(r, f::kScreens.at(35), f::FrontEndScreen::cursor, 4); },
         0x800E0010 - 312 + 4, 2, 4},
        {"element count", [](uint8_t* r) { write(r, f::kScreenDriver.address, f::ScreenDriver::element_count, 640); },
         0x800E02CC, 2, 640},
        {"pulse counter", [](uint8_t* r) { write(r, f::kScreenDriver.address, f::ScreenDriver::pulse_counter, 9); },
         0x800E02DA, 1, 9},
        {"slot 2 animation playing",
         [](uint8_t* r) { write(r, e::kCharacterSlots.at(2), e::CharacterSlot::playing, 3000); },
         0x80047BE8 + 280 + 0x14, 2, 3000},
        {"slot 3 PI request size",
         [](uint8_t* r) { write(r, e::kCharacterSlots.at(3), e::CharacterSlot::io_size, 98u); },
         0x80047BE8 + 420 + 0x80, 4, 98},
        {"info table word",
         [](uint8_t* r) { write(r, e::kAnimationTableWords.address, e::AnimationTableWords::infos, 0x80300000u); },
         0x80047E1C, 4, 0x80300000},
        {"bone 0 of character 1, position y",
         [](uint8_t* r) {
             // A character's bones take 2852 bytes, so character 1 starts that far past
             // 0x80047E20. The component index 1 adds 4 bytes to the position's offset, which
             // makes y +0x10 and x +0x0C. The float 90.0 has the bits 0x42B40000.
             write(r, e::CharacterBones::bones.at(e::kCharacterBones.at(1), 0), e::BoneRecord::position, 1, 90.0f);
         },
         0x80047E20 + 2852 + 0x10, 4, 0x42B40000},
        {"entity 3 code", [](uint8_t* r) { write(r, e::kEntityCodes.address, e::EntityCodes::code, 3, 0x0502); },
         0x800574B6, 2, 0x0502},
        {"entity 1 alternate face",
         [](uint8_t* r) { write(r, e::kEntityCodes.address, e::EntityCodes::alternate_face, 1, 1); }, 0x800574E1, 1, 1},
        {"entity 2 part 5 model loaded",
         [](uint8_t* r) { write(r, e::EntityRecord::parts.at(e::kEntityRecords.at(2), 5), e::ModelRecord::loaded, 1); },
         0x800507D0 + 1840 + 200, 1, 1},
        {"stereo ring next voice",
         [](uint8_t* r) { write(r, e::kVoiceRings.at(e::kStereoRing), e::VoiceRing::next, 2); }, 0x80057488, 4, 2},
        {"rumble 1 countdown", [](uint8_t* r) { write(r, e::kRumblePatterns.at(1), e::RumblePattern::countdown, -1); },
         0x8005765F, 1, 0xFF},
        {"unpacked-size table word",
         [](uint8_t* r) { write(r, e::kFileTableWords.address, e::FileTableWords::unpacked_sizes, 0x80210000u); },
         0x80047904, 4, 0x80210000},
        {"text colour letter", [](uint8_t* r) { write(r, e::kTextWords.address, e::TextWords::colour, 'G'); },
         0x80062084, 1, 'G'},
        {"roster page 2 count", [](uint8_t* r) { write(r, e::kRosterPages.at(2), e::RosterPage::count, 12u); },
         0x800372EC, 4, 12},
    };
    for (const FieldCase& c : cases) {
        // Each case gets its own ram, so a value written by an earlier case can't make a later one
        // pass.
        Rdram rdram;
        c.write_field(rdram);
        // The comparison covers just the bytes of the given width. On a failure the message gives
        // the field and its N64 address, since the loop's line is the same for all the cases.
        EXPECT_EQ(host_value(rdram, c.address, c.width), c.host) << c.field << " at " << xlate::test::hex(c.address);
    }
}

// Records inside records: offsets a reader of the layout computes.
TEST(GameRecords, NestedRecordsAddUpToTheGamesOffsets) {
    // Two whole sets of 5336 bytes come before set 2, which puts its entries at 0x800F5C58.
    EXPECT_EQ(m::kMoveSets.at(2) + m::MoveSet::entries.offset, 0x800F32A8u + 2 * 5336);
    // Entries are 24 bytes each, so entry 3 is 72 bytes in, at 0x800F8650. The common set's
    // entries start 4 * 5336 bytes after those of set 0.
    EXPECT_EQ(m::MoveSet::entries.at(m::kCommonMoveSet.address, 3), 0x800F8608u + 3 * 24);
    EXPECT_EQ(m::kStepAnimations.at(3), 0x800F1F68u + 3 * 1232);
    // With a base of 0, at() returns the offset within the image rather than a ram address: 0x2898
    // + 14 * 656 = 0x4C78.
    EXPECT_EQ(f::PakSaveImage::records.at(0, 14), 0x2898u + 14 * 656);
    // The block's offset in the image and the field's offset in the block are checked as a sum, so
    // a change to either shows up here unless the other makes up for it.
    EXPECT_EQ(f::PakSaveImage::block_2.offset + f::PakSeriesBlock::entries.offset, 0x146u);
    EXPECT_EQ(f::PakSaveImage::block_3.offset + f::PakBracketBlock::pairs.offset, 0x246u);
    // One node record takes 5060 bytes, which puts the second at 0x80053874.
    EXPECT_EQ(e::kShadowNodes.at(1), 0x800524B0u + 5060);
}

} // namespace

} // namespace brx::test
