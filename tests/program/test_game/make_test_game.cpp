// Writes the test game: a synthetic cartridge image the program test build
// accepts, one of another version (same internal name, other bytes), and the
// identity of the first for that build's configuration.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "animation_fixture.h"
#include "arena_fixture.h"
#include "boot_rom_fixture.h"
#include "character_fixture.h"
#include "controls_fixture.h"
#include "cpu_decision_fixture.h"
#include "engine_fixture.h"
#include "file_table_fixture.h"
#include "front_end_fixture.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/synthesizer.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/audio_records.h"
#include "game/engine/frame_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster_records.h"
#include "game/engine/scene_records.h"
#include "game/front_end/curve_records.h"
#include "game/front_end/descriptor_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/transition_records.h"
#include "game/match/camera_records.h"
#include "game/match/hud_records.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "kestrel/vi_state.h"
#include "motion_fixture.h"
#include "pak_items_fixture.h"
#include "static_lists_fixture.h"
#include "table_fixture.h"
#include "test_microcodes.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/rom_builder.h"
#include "trig_fixture.h"
#include "xlate/code_registry.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

// The assembled library open (library_open.s), embedded by the build.
std::span<const uint8_t> brx_library_open_code();

namespace brx::test {
namespace {

using xlate::test::RomBuilder;

constexpr const char* kInternalName = "BRX TEST GAME";

// The boot's game data over a pattern: the main thread starts, makes its
// set-ups and loads the front-end overlay, whose image is section 2's size
// with its data, so the load maps the program's front-end routines and the
// main loop enters them; the match overlay's descriptor and image, section
// 3's size, follow for the load after the front end. A retrace may reach the
// audio manager first, so its task finds the microcode's data too.
// The front end's first run reads tables of its data before any screen: the
// camera transitions (here curves without points, which hold the camera
// still) and the pak save image's item table; its pak dialogs the note's
// name and the note list's texts; a reset of the controls the button
// defaults.
constexpr uint32_t kStillCurves = 0x800D5B50;
static_assert(kStillCurves + front_end::kTransitionCurves * front_end::CurveRecord::size <= rom::kPakItems.address);

uint32_t front_end_offset(uint32_t address) {
    return address - xlate::kOverlayArea + kFrontEnd.rom;
}

void place_front_end_data(RomBuilder& rom) {
    for (uint32_t e = 0; e < front_end::kTransitionEntries; e++) {
        rom.word(front_end_offset(front_end::kTransitions.at(e)), kStillCurves);
    }
    for (uint32_t j = 0; j < front_end::kTransitionCurves * front_end::CurveRecord::size; j += 4) {
        rom.word(front_end_offset(kStillCurves + j), 0);
    }
    // Six tally categories over the 58 pairs, so that a profile's view sums
    // the counts it has rather than the pattern's bytes.
    constexpr uint32_t kCategoryBoundWords[] = {0x00000008, 0x00100018, 0x00200028, 0x003A0000};
    for (uint32_t k = 0; k < std::size(kCategoryBoundWords); k++) {
        rom.word(front_end_offset(rom::kCategoryBounds.address + 4 * k), kCategoryBoundWords[k]);
    }
    plant_pak_items([&](uint32_t at, uint32_t word) { rom.word(front_end_offset(at), word); });
    plant_pak_note_texts([&](uint32_t at, uint32_t word) { rom.word(front_end_offset(at), word); });
    plant_front_end_lists([&](uint32_t at, uint32_t word) { rom.word(front_end_offset(at), word); });
    plant_button_defaults([&](uint32_t at, uint32_t word) { rom.word(front_end_offset(at), word); });
    for (uint32_t at = rom::kScreenDescriptors.address; at < rom::kScreenDescriptors.end(); at += 4) {
        rom.word(front_end_offset(at), 0);
    }
    // The default options keep all four participants of a team match from
    // being active at once (option 8), so the partners take turns; the
    // other options keep the pattern's bytes.
    constexpr uint32_t kAllFourActiveOption = 8;
    for (uint32_t row = 0; row < rom::kOptionPageRows.count; row++) {
        const uint32_t at =
            rom::kOptionPageRows.address + rom::kOptionPageRows.element_size * row + kAllFourActiveOption;
        rom.data(front_end_offset(at), std::vector<uint8_t>{0});
    }
    // The render step starts on the first frame record.
    for (uint32_t at = 0; at < front_end::RenderCounters::size; at += 4) {
        rom.word(front_end_offset(front_end::kRenderCounters.address + at), 0);
    }
}

// The three 480 x 240 16-bit framebuffers fill the room between the audio
// heap and the graphics set-up's block.
constexpr uint32_t kFramebufferWidth = 480;
constexpr uint32_t kFramebufferBytes = kFramebufferWidth * 240 * 2;
constexpr uint32_t kFirstFramebuffer = engine::kAudioHeapArea + engine::kAudioHeapAreaSize;
static_assert(kFirstFramebuffer + engine::kFramebufferCount * kFramebufferBytes == engine::kGfxSetUpBlock);

const xlate::CodeRegistration* registration_of(xlate_func_t* func);

// The end of the main segment's last translated routine: its text up to
// there is never read as data (the microcodes' text follows).
uint32_t main_code_end() {
    uint32_t end = 0;
    for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
        if (r->section == code::kMainSegment) {
            end = std::max(end, r->address + r->rom_size);
        }
    }
    return end;
}

// The front end's scene shows character 1 in its first variant, the
// match's sequence without participants characters of the first two groups
// in their first two, and every entity has its shadow blobs: the character
// tables of the entity tests under every code of those groups, with the
// model and image files they name. Their lists and records lie in the main
// segment's translated text, which the program never reads as data, behind
// the library open the mods read.
constexpr uint16_t kCharacterGroups = 2;
constexpr uint16_t kGroupMembers = 16;
constexpr uint32_t kCharacterArea = 0x80020000;

// The roster's page 1, the one a fresh set-up's grids open on, holds every
// character the tables hold, under its code (more than a grid shows), and
// page 0, the one the grids open on after the top menu's reset, the same
// records; the others are empty; a look-up that finds none gets the default
// record. Every record's picture is kRosterPicture (and the one after it).
// Records and texts follow the character tables.
constexpr uint16_t kRosterPicture = 1800;
constexpr uint32_t kRosterPictures = 64;
constexpr uint32_t kCharacterPage = 1;
constexpr uint32_t kResetPage = 0;

bool place_roster(RomBuilder& rom, FileTableWriter& files, uint32_t area) {
    xlate::test::Rdram ram;
    std::vector<RosterEntry> entries;
    for (uint16_t group = 0; group < kCharacterGroups; group++) {
        for (uint16_t member = 1; member <= kGroupMembers; member++) {
            const auto character = static_cast<uint8_t>(entries.size());
            entries.push_back({static_cast<uint16_t>(group << 8 | member), character, "{NAME}", "NAME"});
        }
    }
    for (uint32_t page = 0; page < engine::kRosterPageCount; page++) {
        xlate::write(ram, engine::kRosterPages.at(page), engine::RosterPage::records, 0u);
        xlate::write(ram, engine::kRosterPages.at(page), engine::RosterPage::count, 0u);
    }
    uint32_t end = write_roster_page(ram, kCharacterPage, area, entries);
    const auto same = [&](auto field) {
        xlate::write(ram, engine::kRosterPages.at(kResetPage), field,
                     xlate::read(ram, engine::kRosterPages.at(kCharacterPage), field));
    };
    same(engine::RosterPage::records);
    same(engine::RosterPage::count);
    end = write_roster_record(ram, engine::kDefaultRosterRecord, end, {0, 0, "{NAME}", "NAME"}, 0, 0);
    // A mode chosen without a descriptor of its own (one against one from the
    // top menu) reads the one a first start finds: an empty one.
    const uint32_t no_descriptor = end;
    ram.fill(no_descriptor, front_end::ModeDescriptor::size, 0);
    end += front_end::ModeDescriptor::size;
    xlate::write(ram, engine::kGameSetup.address, engine::GameSetupRecord::descriptor, no_descriptor);
    if (end > main_code_end()) {
        std::fprintf(stderr, "the roster leaves the main segment's translated text\n");
        return false;
    }
    for (uint32_t k = 0; k < kRosterPictures; k++) {
        ram.set_u16(engine::kRosterImageNumbers + 2 * k, kRosterPicture);
    }
    const auto copy = [&](uint32_t from, uint32_t bytes) { rom.data(rom_offset_of(from), ram.bytes(from, bytes)); };
    copy(area, end - area);
    copy(engine::kRosterPages.address, engine::RosterPage::size * engine::kRosterPageCount);
    copy(engine::kDefaultRosterRecord, engine::RosterRecord::size);
    copy(xlate::address_of(engine::kGameSetup.address, engine::GameSetupRecord::descriptor), sizeof(uint32_t));
    copy(engine::kRosterImageNumbers, 2 * kRosterPictures);
    add_test_image(files, {.palette = 0, .texels = kRosterPicture});
    add_test_image(files, {.palette = 0, .texels = kRosterPicture + 1});
    return true;
}

// The character tables, and the roster behind them.
bool place_characters(RomBuilder& rom, FileTableWriter& files) {
    CharacterTables tables = test_characters();
    const CharacterFields fixture = tables.characters.begin()->second;
    tables.characters.clear();
    for (uint16_t group = 0; group < kCharacterGroups; group++) {
        for (uint16_t member = 1; member <= kGroupMembers; member++) {
            tables.characters[static_cast<uint16_t>(group << 8 | member)] = fixture;
        }
    }
    tables.area = kCharacterArea;
    xlate::test::Rdram ram;
    const uint32_t end = place_character_tables(ram, tables);
    const xlate::CodeRegistration* open = registration_of(func_80013F8C);
    if (open == nullptr || open->address + open->rom_size > kCharacterArea || end > main_code_end()) {
        std::fprintf(stderr, "the character tables leave the main segment's translated text\n");
        return false;
    }
    const auto copy = [&](uint32_t from, uint32_t bytes) { rom.data(rom_offset_of(from), ram.bytes(from, bytes)); };
    copy(kCharacterArea, end - kCharacterArea);
    // Only the words the tables fill: the tables' ranges reach over other data
    // (the overlay descriptors follow the variant lists).
    for (const auto& [code, character] : tables.characters) {
        const uint32_t group = (code >> 8) & 31;
        copy(rom::kCharacterVariants.address + 4 * group, 4);
        copy(rom::kHeadSets.address + 4 * group, 4);
    }
    for (const auto& [type, ids] : tables.part_models) {
        copy(rom::kPartModelTables.address + 4 * type, 4);
    }
    copy(rom::kPartBytes.address, rom::kPartBytes.end() - rom::kPartBytes.address);
    copy(rom::kEntityFirstCreation.address, 4);
    add_character_files(files, tables);
    return place_roster(rom, files, end);
}

uint32_t match_offset(uint32_t address) {
    return address - xlate::kOverlayArea + kMatch.rom;
}

// The match's data starts as zeros, with the tables of the arena unit, the
// effect models and the HUD over it, the camera mode, the action and CPU routine tables
// the dispatcher and the CPU entry call through (the derived ones of the
// tables' fixture: action 0, which the set-up gives everyone, is the waiting
// pose) and the CPU's decision data; the arena's lists lie in the match's
// text, which the program never reads as data.
constexpr uint32_t kArenaLists = xlate::kOverlayArea + 0x100;
constexpr int16_t kEffectFile = 970;
static_assert(match::kCommonMoveSet.address + match::MoveSet::size <= kMatchImage.bss_end);

// A HUD picture or palette: a texel file, whose first colours serve as a
// palette as well.
void add_picture(FileTableWriter& files, uint32_t id, uint32_t count = 1) {
    for (uint32_t k = 0; k < count; k++) {
        add_test_image(files, {.palette = 0, .texels = static_cast<int16_t>(id + k)});
    }
}

// The HUD's own pictures, and its tables of picture ids naming pictures t
// and t + 1 from kHudTablePictures on.
constexpr uint32_t kHudTablePictures = 1700;

void place_hud_pictures(xlate::test::Rdram& ram, FileTableWriter& files) {
    using namespace match;
    add_picture(files, kClockTexels, kClockImages);
    add_picture(files, kNoticeTexels, kCountNotices);
    add_picture(files, kNoticeOverlayTexels, kCountNotices);
    add_picture(files, kDigitTexels, kDigits);
    add_picture(files, kDigitOverlayTexels, kDigits);
    add_picture(files, kIconTexels, kStatusIcons);
    for (const uint32_t id :
         {kClockPalette, kPicturePalette, kOverlayPalette, kPairNoticePalette, kPairNoticeOverlayPalette, kIconPalette,
          kBackgroundTexels, kBackgroundPalette, kGlowTexels, kGlowPalette}) {
        add_picture(files, id);
    }
    uint32_t id = kHudTablePictures;
    for (const rom::RomData& table :
         {rom::kPairNoticeTexels, rom::kEndBannerTexels, rom::kEndBannerOverlayTexels, rom::kTimedBannerTexels,
          rom::kStartBannerTexels, rom::kBadgeTexels, rom::kBannerTexels}) {
        for (uint32_t k = 0; k < table.count; k++, id += 2) {
            ram.set_u16(table.address + 2 * k, static_cast<uint16_t>(id));
            add_picture(files, id, 2);
        }
    }
}

// The entrances: each participant's camera focus (its index + 1 where the
// cue names a participant), and its bits in the match's start bits, done at
// 0x04 << i and allowed at 0x40 << i, as the match control's entrance order
// raises and reads them.
void place_entrance_tables(xlate::test::Rdram& ram) {
    for (uint32_t i = 0; i < match::kParticipants; i++) {
        ram.set_u16(rom::kFocusCodes.address + 2 * i, static_cast<uint16_t>((i + 1) << 8));
        ram.set_u16(rom::kEntranceDoneBits.address + 2 * i, static_cast<uint16_t>(0x04 << i));
        ram.set_u16(rom::kEntranceStartBits.address + 2 * i, static_cast<uint16_t>(0x40 << i));
    }
    // The situation animations (the released entrance's stance among them)
    // name an animation file; 0 is no file, whose look-up never returns.
    for (uint32_t k = 0; k < rom::kSituationAnimations.count; k++) {
        ram.set_u16(rom::kSituationAnimations.address + 2 * k, static_cast<uint16_t>(engine::kFirstAnimationFile));
    }
}

// Every character the roster holds loads the same four files into its slot
// before the match: profile, move set, step animations and move variants,
// all empty but the move set's move 0, which a lock-up's command selects:
// paired and answered, so the exchange it starts ends in the hold whose held
// side is worn down (0x37/0x38). The groups' lists of first files follow the
// arena's lists.
constexpr uint16_t kSlotFiles = 980;
constexpr uint16_t kSlotMoveSet = kSlotFiles + 1;

uint32_t place_slot_files(xlate::test::Rdram& ram, uint32_t at) {
    for (uint32_t group = 0; group < kCharacterGroups; group++) {
        ram.set_u32(rom::kSelectionFileBases.address + 4 * group, at);
        for (uint32_t member = 0; member < kGroupMembers; member++, at += 2) {
            ram.set_u16(at, kSlotFiles);
        }
    }
    return at;
}

// The HUD's timed banner script: every option's lists of entries, minutes
// and seconds name one list whose first entry (-1) ends it, so the running
// match's clock starts no banner.
uint32_t place_timed_script(xlate::test::Rdram& ram, uint32_t at) {
    ram.set_u8(at, 0xFF);
    for (const rom::RomData& lists : {rom::kScriptEntries, rom::kScriptMinutes, rom::kScriptSeconds}) {
        for (uint32_t option = 0; option < lists.count; option++) {
            ram.set_u32(lists.address + 4 * option, at);
        }
    }
    return at + 4;
}

// The cameras' mode and constants, which come with the match's data: mode 0
// would leave the match to the free camera of controller 1 for good, and a
// wrap period of 0 would never end the wrap of an angle. One turn is 2 pi,
// the approach snaps below half a unit, the cue shots' radii and heights
// grow with the shot.
void place_camera_constants(xlate::test::Rdram& ram) {
    xlate::write(ram, match::kCameraChoice.address, match::CameraChoice::mode, int16_t{1});
    const std::pair<rom::RomData, double> doubles[] = {
        {rom::kCameraSnapThreshold, 0.5}, {rom::kCameraTurn, 2.0 * kPi},   {rom::kGroupSpanFactor, 1.0},
        {rom::kPairSpanFactor, 1.0},      {rom::kPairHeightLimit, 30.0},   {rom::kPairShotDistance, 200.0},
        {rom::kPairCentring, 0.5},        {rom::kPairSwingThreshold, 0.5}, {rom::kCueHeadingFactor, kPi / 180.0},
        {rom::kCueOrbitStep, 0.25},
    };
    for (const auto& [data, value] : doubles) {
        ram.set_f64(data.address, value);
    }
    for (uint32_t k = 0; k < rom::kCueShotFactors.count; k++) {
        ram.set_f64(rom::kCueShotFactors.address + 8 * k, kPi / 180.0 * (k + 1));
    }
    // Above pi a turn is taken off, below -pi one is added.
    const double wrap[4] = {kPi, 2.0 * kPi, -kPi, 2.0 * kPi};
    for (const rom::RomData& limits : {rom::kPairSwingWrap, rom::kCueWrap}) {
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_f64(limits.address + 8 * k, wrap[k]);
        }
    }
    for (uint32_t k = 0; k < rom::kCueShotRadii.count; k++) {
        ram.set_u16(rom::kCueShotRadii.address + 2 * k, static_cast<uint16_t>(300 + 10 * k));
        ram.set_u16(rom::kCueShotHeights.address + 2 * k, static_cast<uint16_t>(200 + 5 * k));
    }
}

// What the participants need to move and to reach each other, which comes
// with the match's data: without the half turn the angle calls turn no
// heading, without the step rows a walk goes nowhere, and without the reach
// terms the reach radius of every paired start is no number, so no start
// that takes the opponent could ever begin. The steps, headings, masks,
// contact distances and paired starts' margins are the motion fixture's;
// the half turn is pi both ways; the reach radius is 80 all round (its x
// term 0, its z term 6400), so with its margin of 20 a standing
// participant takes one lying at up to 100, beyond the 73.5 the lock-up's
// entry leaves between the two. The singles start 120 apart on
// the x axis, so pad 1's participant walks right into reach of pad 2's.
constexpr double kReachTerms[4] = {1.0, 0.0, 1.0, 6400.0};
constexpr float kSinglesStartX = 60.0f;

void place_match_motion(xlate::test::Rdram& ram) {
    write_arena_motion(ram);
    ram.set_f64(rom::kHalfTurnFactor.address, kPi);
    ram.set_f64(rom::kHalfTurnDivisor.address, kPi);
    for (uint32_t i = 0; i < rom::kReachTerms.count; i++) {
        ram.set_f64(rom::kReachTerms.address + rom::kReachTerms.element_size * i, kReachTerms[i]);
    }
    ram.set_f32(rom::kSinglesStarts.address, -kSinglesStartX);
    ram.set_f32(rom::kSinglesStarts.address + rom::kSinglesStarts.element_size, kSinglesStartX);
}

// The match's floor, shaped as the tag's corner exchange needs it: the
// inside's rectangle and a strip of the edge zone behind each side (sides
// 0..3 face +z, +x, -z and -x, by the quarter around the centre), both
// short of the corners, so a walk along a strip stops in its corner
// quadrant; the team starts, the active 0 and 2 near their side's corner
// and their partners beside them, toward the middle of a side, so that
// their corner wait, whose animation ends on the edge zone, leaves them on
// one of their own sides; the sides on which a waiting partner is
// in place (the two at its corner); and the along-side distance of a tag (the
// direction back in across each side, with which a partner on the edge zone
// reaches out, is the arena motion's). The other regions stay empty: nobody
// gets outside.
constexpr float kInsideHalf = 100.0f;
constexpr float kEdgeNear = 105.0f;
constexpr float kEdgeFar = 115.0f;
// The first side (the flag's corner 0, at +x +z) is participants 2 and 3:
// the computer's partner walks to corner 2 for participants 0 and 1 (its
// side point), so theirs is the corner at -x -z.
constexpr float kTeamStarts[4][2] = {{-60.0f, -60.0f}, {-90.0f, -60.0f}, {60.0f, 60.0f}, {90.0f, 60.0f}};
constexpr uint16_t kWaitingSides[2][2] = {{2, 3}, {0, 1}};
constexpr uint32_t kFirstSide[2] = {2, 3};
constexpr double kAlongSideLimit = 50.0;

void place_tag_arena(xlate::test::Rdram& ram) {
    set_arena_region(ram, rom::kInsideRegion, {kInsideHalf, kInsideHalf, -kInsideHalf, -kInsideHalf});
    set_arena_region(ram, rom::kEdgeRegions + 0, {kEdgeFar, kInsideHalf, kEdgeNear, -kInsideHalf});
    set_arena_region(ram, rom::kEdgeRegions + 1, {kInsideHalf, kEdgeFar, -kInsideHalf, kEdgeNear});
    set_arena_region(ram, rom::kEdgeRegions + 2, {-kEdgeNear, kInsideHalf, -kEdgeFar, -kInsideHalf});
    set_arena_region(ram, rom::kEdgeRegions + 3, {kInsideHalf, -kEdgeNear, -kInsideHalf, -kEdgeFar});
    for (uint32_t i = 0; i < match::kParticipants; i++) {
        ram.set_f32(rom::kTeamStarts.address + rom::kTeamStarts.element_size * i, kTeamStarts[i][0]);
        ram.set_f32(rom::kTeamStarts.address + rom::kTeamStarts.element_size * i + 4, kTeamStarts[i][1]);
    }
    for (const uint32_t i : kFirstSide) {
        ram.set_u16(rom::kFirstSideMasks.address + 2 * i, xlate::bits(engine::MatchTypeA::teams));
    }
    for (uint32_t side = 0; side < 2; side++) {
        ram.set_u16(rom::kWaitingSides.address + 4 * side, kWaitingSides[side][0]);
        ram.set_u16(rom::kWaitingSides.address + 4 * side + 2, kWaitingSides[side][1]);
    }
    ram.set_f64(rom::kAlongSideLimit.address, kAlongSideLimit);
}

bool place_match_data(RomBuilder& rom, FileTableWriter& files) {
    xlate::test::Rdram ram;
    const uint32_t end =
        place_timed_script(ram, place_slot_files(ram, place_arena_tables(ram, arena::kMatchArena, kArenaLists)));
    if (end > kMatchImage.text_end) {
        std::fprintf(stderr, "the arena's, the slot files' and the script's lists run past the match's text\n");
        return false;
    }
    // Every effect model's parts load one test model with one test image.
    for (uint32_t k = 0; k < rom::kEffectModelLists.count; k++) {
        ram.set_u16(rom::kEffectModelLists.address + 2 * k, static_cast<uint16_t>(kEffectFile));
    }
    add_test_model(files, kEffectFile);
    add_test_image(files, {.palette = kEffectFile, .texels = kEffectFile + 1});
    place_hud_pictures(ram, files);
    place_entrance_tables(ram);
    place_camera_constants(ram);
    place_match_motion(ram);
    write_action_table(ram);
    write_cpu_table(ram);
    write_cpu_decision_data(ram);
    // Participant i is the computer's when the match rules carry the rule
    // builder's computer bit of position i.
    for (uint32_t i = 0; i < match::kParticipants; i++) {
        ram.set_u16(rom::kCpuMasks.address + rom::kCpuMasks.element_size * i,
                    static_cast<uint16_t>(xlate::bits(engine::MatchTypeA::cpu_0) << i));
    }
    write_slot_commands(ram);
    place_tag_arena(ram);
    rom.data(match_offset(kArenaLists), ram.bytes(kArenaLists, end - kArenaLists));
    rom.data(match_offset(kMatchImage.text_end),
             ram.bytes(kMatchImage.text_end, kMatchImage.data_end - kMatchImage.text_end));
    add_arena_files(files);
    files.plain(kSlotMoveSet, move_set_file(xlate::bits(match::MoveFlags::paired), 0));
    return true;
}

// The screens: every screen a row of the fixture's elements, the option
// page (17), the set-up's line-up screen (22) and the two roster grids (23,
// 24) wide enough for their confirm element, the league's controller page
// (5) for its total and the league screen (15) for its table and markers;
// panels, selectors, cells and page arrows; all of them within the draw
// records the scene holds beside its root, two fixed nodes and the screens.
// The definitions lie in the front end's text, which the program never reads
// as data.
constexpr uint32_t kScreenDefinitions = xlate::kOverlayArea + 0x100;
constexpr uint32_t kScreenElements = 11;
constexpr uint32_t kWideElements = 24;
constexpr uint32_t kLeagueScreen = 15;
constexpr uint32_t kLeagueTable = 33;
constexpr uint32_t kMostElements = 36; // the league screen's
// The profile list: fifteen slots, three buttons and the list's purpose.
constexpr uint32_t kProfileScreen = 30;
constexpr uint32_t kProfileElements = 19;
constexpr uint32_t kProfileSlots = 15;
constexpr uint16_t kProfileSlotType = 0x7800;
constexpr int16_t kProfileSlotAction = 0x436;
// The last screens no road reaches give the profile list its draw records.
constexpr uint32_t kFirstUnusedScreen = 33;
constexpr uint32_t kUnusedElements = 8;

uint32_t element_count(uint32_t screen) {
    switch (screen) {
        case 5:
        case 23:
        case 24:
            return 20;
        case kLeagueScreen:
            return kMostElements;
        case 17:
            return 21;
        case 22:
            return kWideElements;
        case kProfileScreen:
            return kProfileElements;
        default:
            return screen >= kFirstUnusedScreen ? kUnusedElements : kScreenElements;
    }
}

// Two roads to a match, taken with A alone but for one step right on the
// top menu: every screen on the way opens on the element whose code leads
// on, and no other element has a code.
// The title's press loads the pak's set-up (0x400), whose dialogs end on the
// top menu. One against one (0x402), the first class (0x40A, screen 9 opens
// on it; the second class beside it is two against two, the same code by
// the cursor), the controller count's sides (0x40B), a record on each grid (0x416
// on cells 1..16), the option page's confirm element (0x421, which the page
// opens on). The league (0x405) lies one step right of one against one (the
// D-pad's steps are write_links'): its class (0x40F), its entry count
// (0x411, element 0's slot), the controllers per entry (0x41C), three
// records, then the league screen, whose first element completes the line-up
// (0x434, the cursor on the table with its first pairing) and whose table
// starts the pairing under the cursor (0x42A). Participant control takes the
// pads itself. Above one against one lie the button assignment (screen 21)
// and above it the load of everything from the pak (0x435), which ends on the
// profile list, whose slots open the keyboard (0x436). Every element is of the player word's type, for one of the
// four positions. The first side's selector on the controller count is a
// value of class 6 (D-left and D-right step it within the range the page
// sets), so that a walk can hand that side to the computer.
struct ElementAction {
    uint32_t screen, element;
    int16_t action;
};
constexpr uint32_t kGridCells = 16;
constexpr uint32_t kTopMenu = 1;
constexpr uint32_t kClassScreen = 9;
constexpr uint32_t kSidesScreen = 10;
constexpr uint8_t kBoundedValue = 6;
constexpr ElementAction kRoute[] = {{0, 1, 0x400},
                                    {kTopMenu, 1, 0x402},
                                    {kTopMenu, 2, 0x405},
                                    {kTopMenu, 3, 21},
                                    {kTopMenu, 4, 0x435},
                                    {3, 1, 0x40F},
                                    {4, 1, 0x411},
                                    {5, 1, 0x41C},
                                    {kClassScreen, 0, 0x40A},
                                    {kClassScreen, 1, 0x40A},
                                    {kSidesScreen, 1, 0x40B},
                                    {kLeagueScreen, 0, 0x434},
                                    {kLeagueScreen, kLeagueTable, 0x42A},
                                    {17, 20, 0x421}};
constexpr int16_t kGridAction = 0x416;
constexpr int16_t kNoAction = -1;
constexpr uint16_t kPlayerWordType = 0x4300;
// The league's entry count, as its count page's element 0 starts.
constexpr InitialSlotValues kLeagueCount{4, 0, 3};

// The D-pad's neighbours: every element its own, so a direction moves no
// cursor, but for the grids' rows (left and right along the cells), one
// against one's right neighbour, the league, and its upper ones up to the
// load of everything (up, as the other walks press D-down for the dialogs),
// and the two classes', a row that wraps: a run that presses right between
// its presses of A reaches a match only through the league, one that presses
// left picks the second class (two against two) on the class screen. Right
// then left comes back wherever it moves: from the league to one against
// one, and on the controller count from the second side's selector (which
// opens the page) to the first side's and back, the left stepping the first
// side's value on the way.
void write_links(xlate::test::Rdram& rdram, uint32_t screen, uint32_t descriptor, uint32_t count) {
    const bool grid = screen == 23 || screen == 24;
    if (grid) {
        write_grid_links(rdram, descriptor);
    }
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t d = element_definition(rdram, descriptor, k);
        const auto self = static_cast<uint8_t>(k);
        xlate::write(rdram, d, front_end::ElementDefinition::up, self);
        xlate::write(rdram, d, front_end::ElementDefinition::down, self);
        if (!grid) {
            xlate::write(rdram, d, front_end::ElementDefinition::left, self);
            xlate::write(rdram, d, front_end::ElementDefinition::right, self);
        }
    }
    const auto right = [&](uint32_t k, uint8_t to) {
        xlate::write(rdram, element_definition(rdram, descriptor, k), front_end::ElementDefinition::right, to);
    };
    const auto up = [&](uint32_t k, uint8_t to) {
        xlate::write(rdram, element_definition(rdram, descriptor, k), front_end::ElementDefinition::up, to);
    };
    const auto left = [&](uint32_t k, uint8_t to) {
        xlate::write(rdram, element_definition(rdram, descriptor, k), front_end::ElementDefinition::left, to);
    };
    if (grid) {
        // The first cell is its own left neighbour, so a run pressing left
        // between its presses of A stops there rather than on a page arrow.
        const uint32_t first = element_definition(rdram, descriptor, 1);
        xlate::write(rdram, first, front_end::ElementDefinition::left, uint8_t{1});
    }
    if (screen == kTopMenu) {
        right(1, 2);
        left(2, 1);
        up(1, 3);
        up(3, 4);
    } else if (screen == kClassScreen) {
        right(0, 1);
        left(0, 1);
        right(1, 0);
        left(1, 0);
    } else if (screen == kSidesScreen) {
        right(1, 0);
        left(0, 1);
    }
}

void write_route_and_types(xlate::test::Rdram& ram, uint32_t screen, uint32_t descriptor, uint32_t count) {
    const bool grid = screen == 23 || screen == 24;
    write_links(ram, screen, descriptor, count);
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t d = element_definition(ram, descriptor, k);
        xlate::write(ram, d, front_end::ElementDefinition::action,
                     grid && k >= 1 && k <= kGridCells ? kGridAction : kNoAction);
        // A player word's element names one of the four positions.
        xlate::write(ram, d, front_end::ElementDefinition::type, static_cast<uint16_t>(kPlayerWordType + k % 4));
        // A profile slot names its slot and opens it.
        if (screen == kProfileScreen && k < kProfileSlots) {
            xlate::write(ram, d, front_end::ElementDefinition::type, static_cast<uint16_t>(kProfileSlotType + k));
            xlate::write(ram, d, front_end::ElementDefinition::action, kProfileSlotAction);
        }
    }
    for (const ElementAction& a : kRoute) {
        if (a.screen == screen) {
            xlate::write(ram, element_definition(ram, descriptor, a.element), front_end::ElementDefinition::action,
                         a.action);
        }
    }
    if (screen == kClassScreen) {
        xlate::write(ram, descriptor, front_end::ScreenDescriptor::cursor, uint8_t{0});
    }
    if (screen == kSidesScreen) {
        xlate::write(ram, element_definition(ram, descriptor, 0), front_end::ElementDefinition::image_class,
                     kBoundedValue);
    }
}

// The keyboard's three fixed character tables, six 20-byte rows of three
// groups of five characters and a line end; the first row of the table it
// opens on starts "QWERT", so that typing along it spells a name the pak's
// note shows.
constexpr uint32_t kKeyboardTables = 3;
constexpr char kKeyboardRows[] =
    "QWERTYUIOPASDFGHJKLZXCVBNMQWERTYUIOPASDFGHJKLZXCVBNMQWERTYUIOPASDFGHJKLZXCVBNMQWERTYUIOP";
constexpr uint32_t kTableRows = 6;
constexpr uint32_t kRowGroups = 3;
constexpr uint32_t kGroupCharacters = 5;

uint32_t write_keyboard_tables(xlate::test::Rdram& ram, uint32_t at) {
    for (uint32_t t = 0; t < kKeyboardTables; t++) {
        // The keyboard opens on the last table.
        ram.set_u32(rom::kFixedNames.address + 4 * (kKeyboardTables - 1 - t), at);
        uint32_t c = kTableRows * kRowGroups * kGroupCharacters * t / 2;
        for (uint32_t r = 0; r < kTableRows; r++) {
            for (uint32_t g = 0; g < kRowGroups; g++) {
                for (uint32_t k = 0; k < kGroupCharacters; k++) {
                    ram.set_u8(at++, static_cast<uint8_t>(kKeyboardRows[c++ % (sizeof kKeyboardRows - 1)]));
                }
                if (g + 1 < kRowGroups) {
                    ram.set_u8(at++, ' ');
                    ram.set_u8(at++, ' ');
                }
            }
            ram.set_u8(at++, '\n');
        }
        ram.set_u8(at++, 0);
    }
    return (at + 3) & ~3u;
}

bool place_screens(RomBuilder& rom) {
    xlate::test::Rdram ram;
    uint32_t at = kScreenDefinitions;
    uint32_t elements = 0;
    for (uint32_t i = 0; i < front_end::kScreenCount; i++) {
        const uint32_t descriptor = rom::kScreenDescriptors.address + front_end::ScreenDescriptor::size * i;
        const uint32_t count = element_count(i);
        elements += count;
        at = write_screen_definitions(ram, i, descriptor, at, count);
        write_route_and_types(ram, i, descriptor, count);
        xlate::write(ram, descriptor, front_end::ScreenDescriptor::view,
                     static_cast<uint8_t>(i % rom::kScreenViews.count));
    }
    if (elements + 3 + front_end::kScreenCount > engine::kDrawRecordCapacity) {
        std::fprintf(stderr, "the screens have more elements than the scene has draw records\n");
        return false;
    }
    if (at > kFrontEndImage.text_end) {
        std::fprintf(stderr, "the screen definitions run past the front end's text\n");
        return false;
    }
    write_screen_views(ram);
    write_initial_slots(ram, {&kLeagueCount, 1});
    // Placement k for element k of any screen: a list that ends at once and a
    // few vertices.
    const uint32_t lists = at;
    const uint32_t vertices = lists + 0x10 * kMostElements;
    const uint32_t end = write_placements(ram, kMostElements, lists, vertices);
    if (end + 4 > kFrontEndImage.text_end) {
        std::fprintf(stderr, "the screens' data runs past the front end's text\n");
        return false;
    }
    // The screens' texts: no static item has items, every list is empty.
    const uint32_t empty_list = end;
    ram.set_u16(empty_list, 0xFFFF);
    for (uint32_t n = 0; n < rom::kTextItemLists.count; n++) {
        ram.set_u32(rom::kTextItemLists.address + 4 * n, empty_list);
    }
    // Every message the table has room for, up to the static items behind
    // it, is the empty text: the dialogs' questions and notices draw nothing.
    const uint32_t messages_end = rom::kStaticTextItems.address;
    for (uint32_t at = rom::kMessages.address; at < messages_end; at += 4) {
        ram.set_u32(at, rom::kEmptyText.address);
    }
    ram.set_u32(rom::kEmptyText.address, 0);
    const uint32_t tables_end = write_keyboard_tables(ram, empty_list + 4);
    if (tables_end > kFrontEndImage.text_end) {
        std::fprintf(stderr, "the keyboard's tables run past the front end's text\n");
        return false;
    }
    const auto copy = [&](uint32_t from, uint32_t to) { rom.data(front_end_offset(from), ram.bytes(from, to - from)); };
    copy(kScreenDefinitions, tables_end);
    copy(rom::kFixedNames.address, rom::kFixedNames.address + 4 * kKeyboardTables);
    copy(rom::kMessages.address, messages_end);
    copy(rom::kEmptyText.address, rom::kEmptyText.address + 4);
    copy(rom::kStaticTextItems.address, rom::kStaticTextItems.end());
    copy(rom::kTextItemLists.address, rom::kTextItemLists.end());
    copy(rom::kElementPlacements.address,
         rom::kElementPlacements.address + front_end::ElementPlacement::size * kMostElements);
    copy(rom::kScreenDescriptors.address, rom::kScreenDescriptors.end());
    copy(rom::kScreenViews.address, rom::kScreenViews.end());
    copy(rom::kInitialSlots.address, rom::kInitialSlots.address + 2 * front_end::InitialSlot::size);
    return true;
}

// Every animation has 32 frames (a key frame for two), longer than a fade:
// the match's sequence without participants, whose scenes play one to its
// end, fades back from black while its scenes run, and a fade to white
// begun before that fade has ended would undo its steps frame by frame.
constexpr int16_t kAnimationFrames = 32;

// The walk's animation carries camera code 8, which the match camera answers
// with a shot drawn from the participants' own camera codes; every other
// animation has code 0, which keeps the camera on its standard shot.
constexpr int32_t kWalkAnimation = 0xB6C;
constexpr uint8_t kParticipantShotCode = 8;

void place_animations(FileTableWriter& files) {
    AnimationFile file;
    file.frames = kAnimationFrames;
    // The root bone stays over the participant's position: its test offset
    // of about 260 would put the body points beside it, where holding the
    // body box inside its region drags the position about the floor. The
    // last frame, odd, decodes the key frame after the last pair's: without
    // it the decoder reads whatever the stream buffer held past the file.
    for (uint32_t k = 0; k <= static_cast<uint32_t>(kAnimationFrames) / 2; k++) {
        KeyFrame frame = test_key_frame(k);
        frame[0].x = 0;
        frame[0].z = 0;
        file.key_frames.push_back(frame);
    }
    std::map<int32_t, AnimationFile> animations;
    for (uint32_t i = 0; i < engine::kAnimationCount; i++) {
        animations[engine::kFirstAnimationFile + static_cast<int32_t>(i)] = file;
    }
    // The tag's animations end in the zone their action leaves the
    // participant in: the corner wait's (the out-of-place one's) and the
    // path of the one going out on the edge zone, the hand-over of the one
    // coming in inside.
    std::map<int32_t, AnimInfoFields> infos;
    infos[kWalkAnimation].animation_class = kParticipantShotCode;
    for (const auto& [id, posture] :
         {std::pair{0xD26, kEdgePosture}, {0xD27, kEdgePosture}, {0xD13, kEdgePosture}, {0xD12, kInsidePosture}}) {
        infos[id].low = posture;
    }
    // The zone crossings land where they cross to.
    for (const ZoneLanding& l : zone_landings()) {
        infos[l.id].low = l.posture;
    }
    add_animations(files, animations, infos);
}

// The animation code's data in the main segment (the rotation unit, the
// weights of the in-betweens and transitions, the bones' order, parents and
// joints, the angle wrap, the size classes' scales): what is not planted
// there holds other bytes, and a match participant's first transition would
// blow its rotations up, or its scale its body points and with them its
// position. Every size class keeps the models' own size.
void place_animation_constants(RomBuilder& rom) {
    xlate::test::Rdram ram;
    place_animation_data(ram, body_animation_data());
    for (uint32_t c = 0; c < rom::kSizeClassScales.count; c++) {
        ram.set_f32(rom::kSizeClassScales.address + rom::kSizeClassScales.element_size * c, 1.0f);
    }
    for (const rom::RomData& d :
         {rom::kRotationUnit, rom::kTurnFactor, rom::kInBetweenWeights, rom::kTransitionWeights, rom::kBoneOrder,
          rom::kBoneParents, rom::kBoneJoints, rom::kLookAtOffset, rom::kTransitionFlip, rom::kHeadingSectorDivisor,
          rom::kHeadingSectorOffset, rom::kAngleWrapBounds, rom::kSizeClassScales}) {
        rom.data(rom_offset_of(d.address), ram.bytes(d.address, d.end() - d.address));
    }
}

// The trigonometry's constants in the main segment's data: without them an
// arctangent is a bare quotient, and the cameras' angles grow past what
// their wraps take off a turn at a time.
void place_trig_constants(RomBuilder& rom) {
    using namespace syslib;
    xlate::test::Rdram ram;
    place_trig_data(ram);
    const std::pair<uint32_t, uint32_t> spans[] = {
        {kAtanReflectAbove, kAtan2QuarterTurnLower + 8 - kAtanReflectAbove},
        {kSineCoefficients, kSineHugeResult + 4 - kSineCoefficients},
        {kCosineCoefficients, kCosineHugeResult + 4 - kCosineCoefficients},
        {kTrigQuietNan, 4},
    };
    for (const auto& [from, bytes] : spans) {
        rom.data(rom_offset_of(from), ram.bytes(from, bytes));
    }
}

// Everything that is not the boot's: the characters, the screens, the
// match's data and the files they name.
bool place_game_data(RomBuilder& rom) {
    FileTableWriter files;
    if (!place_characters(rom, files) || !place_screens(rom) || !place_match_data(rom, files)) {
        return false;
    }
    place_animation_constants(rom);
    place_trig_constants(rom);
    place_animations(files);
    files.place(rom);
    return true;
}

const xlate::CodeRegistration* registration_of(xlate_func_t* func) {
    for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
        if (r->func == func) {
            return r;
        }
    }
    return nullptr;
}

uint32_t word_at(std::span<const uint8_t> code, std::size_t index) {
    const uint8_t* b = code.data() + 4 * index;
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// The audio library's open in MIPS at its ROM offset, for the mod tests'
// hook on it: its size is the routine's, and it names the game's own
// synthesizer word (lui/lw, then lui/sw) and synthesizer creation (jal).
bool place_library_open(RomBuilder& rom) {
    const xlate::CodeRegistration* open = registration_of(func_80013F8C);
    const xlate::CodeRegistration* create = registration_of(func_80016FE0);
    const std::span<const uint8_t> code = brx_library_open_code();
    if (open == nullptr || create == nullptr || code.size() < open->rom_size || open->rom_size < 0x24) {
        std::fprintf(stderr, "library_open.s does not fit the game's library open\n");
        return false;
    }
    const uint32_t hi = (audiolib::kSynthesizerWord + 0x8000) >> 16;
    const uint32_t lo = audiolib::kSynthesizerWord & 0xFFFF;
    const bool names_the_word = (word_at(code, 0) & 0xFFFF) == hi && (word_at(code, 1) & 0xFFFF) == lo &&
                                (word_at(code, 6) & 0xFFFF) == hi && (word_at(code, 8) & 0xFFFF) == lo;
    const bool calls_create = word_at(code, 7) == (0x0C000000 | ((create->address >> 2) & 0x3FFFFFF));
    if (!names_the_word || !calls_create) {
        std::fprintf(stderr, "library_open.s names another word or callee than the game's library open\n");
        return false;
    }
    for (uint32_t at = 0; at < open->rom_size; at += 4) {
        rom.word(rom_offset_of(open->address + at), word_at(code, at / 4));
    }
    return true;
}

// A segment's bytes in console order: RDRAM keeps byte a at a ^ 3.
void place_microcode_segment(RomBuilder& rom, const TestMicrocode& m, bool data) {
    const uint32_t bytes = data ? kTestMicrocodeDataBytes : kTestMicrocodeTextBytes;
    std::vector<uint8_t> segment(bytes);
    for (uint32_t a = 0; a < bytes; a++) {
        segment[a] = microcode_byte(m, data, a ^ 3);
    }
    rom.data(rom_offset_of((data ? m.data : m.text).address), segment);
}

void place_test_microcodes(RomBuilder& rom) {
    for (const TestMicrocode& m : kTestMicrocodes) {
        place_microcode_segment(rom, m, false);
        place_microcode_segment(rom, m, true);
    }
}

// Every video mode of both tables as one 480 x 240 16-bit mode, the size of
// the game's framebuffers: the OS layer's placeholder mode, widened (the
// graphics set-up widens its copy so too).
void place_video_modes(RomBuilder& rom, const rom::RomData& table) {
    const uint8_t* placeholder = kestrel::placeholder_vi_mode();
    for (uint32_t mode = 0; mode < table.count; mode++) {
        const uint32_t at = table.address + mode * table.element_size;
        for (uint32_t offset = 0; offset < kestrel::kOSViModeSize; offset += 4) {
            uint32_t word = kestrel::vi_mode_word(placeholder, offset);
            if (offset == kestrel::kOSViModeWidth) {
                word = kFramebufferWidth;
            } else if (offset == kestrel::kOSViModeXScale) {
                word = kFramebufferWidth * 1024 / 640;
            } else if (offset == kestrel::kOSViModeField0 + kestrel::kOSViFieldOrigin ||
                       offset == kestrel::kOSViModeField1 + kestrel::kOSViFieldOrigin) {
                word = kFramebufferWidth * 2;
            }
            rom.word(rom_offset_of(at + offset), word);
        }
    }
}

// The graphics set-up block every list calls at its offset 16: the
// viewport of the 480 x 240 frame (offset 0), then a list that sets it with
// the scissor and ends.
void place_graphics_set_up_block(RomBuilder& rom) {
    const uint32_t half_width = kFramebufferWidth * 2, half_height = 240 * 2;
    const uint32_t words[] = {
        half_width << 16 | half_height,
        0x1FF << 16,
        half_width << 16 | half_height,
        0x1FF << 16,
        0x03800010,
        0x01000000, // the viewport from offset 0
        0xED000000,
        (kFramebufferWidth * 4) << 12 | (240 * 4), // the scissor
        0xB8000000,
        0, // end
    };
    static_assert(sizeof(words) <= engine::kGfxSetUpBlockSize);
    for (uint32_t i = 0; i < std::size(words); i++) {
        rom.word(engine::kGfxSetUpBlockRom + 4 * i, words[i]);
    }
}

RomBuilder test_game(uint32_t seed) {
    RomBuilder rom(std::max<std::size_t>(kBootRomSize, kMatchImage.rom_end));
    rom.internal_name(kInternalName).pattern(seed).word(rom_offset_of(rom::kMainThreadInhibit.address), 0);
    place_set_up_data(rom);
    place_overlay_image(rom, kFrontEndImage);
    place_overlay_image(rom, kMatchImage);
    place_front_end_data(rom);
    for (uint32_t i = 0; i < engine::kFramebufferCount; i++) {
        rom.word(rom_offset_of(engine::kFramebuffers + 4 * i), kFirstFramebuffer + i * kFramebufferBytes);
    }
    // The graphics thread's indexes as the first frame finds them.
    const uint8_t zero[2] = {0, 0};
    for (const uint32_t at : {engine::kNextFramebufferIndex.address, engine::kNextListBufferIndex.address,
                              engine::kFirstListClearRequest.address, engine::kMatrixSlot.address}) {
        rom.data(rom_offset_of(at), zero);
    }
    // The menu globals as a first start finds them: the menus run from the
    // title scene.
    for (uint32_t at = 0; at < front_end::MenuGlobals::size; at += 4) {
        rom.word(rom_offset_of(front_end::kMenuGlobals.address + at), 0);
    }
    rom.word(rom_offset_of(front_end::kMenuGlobals.address + front_end::MenuGlobals::display_mode.offset),
             static_cast<uint32_t>(front_end::kDisplayTitle));
    rom.data(rom_offset_of(rom::kAudioUcodeData.address), xlate::test::audio_ucode_data());
    // After the audio data, which reaches into the node microcode's data as
    // the game's does.
    place_test_microcodes(rom);
    place_video_modes(rom, rom::kViModeTable);
    place_video_modes(rom, rom::kFrameVideoModes);
    place_graphics_set_up_block(rom);
    plant_main_lists([&](uint32_t at, uint32_t word) { rom.word(rom_offset_of(at), word); });
    return rom;
}

int run(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    RomBuilder game = test_game(1);
    RomBuilder other_version = test_game(2);
    if (!place_library_open(game) || !place_game_data(game) || !place_game_data(other_version)) {
        return 1;
    }
    xlate::test::write_file(folder / "brx_test_game.z64", game.big_endian());
    xlate::test::write_file(folder / "brx_test_game_other_version.z64", other_version.big_endian());

    const std::filesystem::path identity = folder / "test_game_identity.cmake";
    FILE* f = std::fopen(identity.string().c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", identity.string().c_str());
        return 1;
    }
    std::fprintf(f, "set(BRX_ROM_XXH3 \"%016llX\")\nset(BRX_ROM_INTERNAL_NAME \"%s\")\n",
                 static_cast<unsigned long long>(game.hash()), kInternalName);
    return std::fclose(f) == 0 ? 0 : 1;
}

} // namespace
} // namespace brx::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    return brx::test::run(argv[1]);
}
