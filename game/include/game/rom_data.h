// Tables and constants that come with the game's image and that code reads
// by address: where each lies, its layout and count (the least its readers
// need where the image holds more), and the routine that
// reads it. Their values are never written in the source; tests put their
// own values at these addresses.
#pragma once

#include <cstdint>

#include "game/match/action_records.h"
#include "game/match/camera_records.h"
#include "game/match/cpu_records.h"

namespace brx::rom {

enum class Layout : uint8_t { byte, halfword, word, float32, float64, record };
const char* layout_text(Layout layout);

struct RomData {
    const char* name;
    uint32_t address;
    Layout layout;
    uint32_t element_size;
    uint32_t count;
    const char* reader; // the routine that reads it

    constexpr uint32_t end() const { return address + element_size * count; }
};

// ---- Main segment data: trigonometry ------------------------------------------

inline constexpr RomData kSineCoefficients{"sine coefficients", 0x800343B8, Layout::float64, 8, 4, "func_8001C970"};
inline constexpr RomData kSineInversePi{"sine 1/pi", 0x800343D8, Layout::float64, 8, 1, "func_8001C970"};
inline constexpr RomData kSinePiHigh{"sine pi, high part", 0x800343E0, Layout::float64, 8, 1, "func_8001C970"};
inline constexpr RomData kSinePiLow{"sine pi, low part", 0x800343E8, Layout::float64, 8, 1, "func_8001C970"};
inline constexpr RomData kSineHugeResult{
    "sine huge-argument result", 0x800343F0, Layout::float32, 4, 1, "func_8001C970"};
inline constexpr RomData kCosineCoefficients{"cosine coefficients", 0x80034408, Layout::float64, 8, 4, "func_8001CB30"};
inline constexpr RomData kCosineInversePi{"cosine 1/pi", 0x80034428, Layout::float64, 8, 1, "func_8001CB30"};
inline constexpr RomData kCosinePiHigh{"cosine pi, high part", 0x80034430, Layout::float64, 8, 1, "func_8001CB30"};
inline constexpr RomData kCosinePiLow{"cosine pi, low part", 0x80034438, Layout::float64, 8, 1, "func_8001CB30"};
inline constexpr RomData kCosineHugeResult{
    "cosine huge-argument result", 0x80034440, Layout::float32, 4, 1, "func_8001CB30"};
inline constexpr RomData kTrigQuietNan{"trigonometry quiet NaN",      0x800347D0, Layout::float32, 4, 1,
                                       "func_8001C970, func_8001CB30"};
inline constexpr RomData kAtanReflectAbove{
    "arctangent reflection above 1", 0x80033F20, Layout::float64, 8, 1, "func_80005080"};
inline constexpr RomData kAtanReflectBelow{
    "arctangent reflection below -1", 0x80033F28, Layout::float64, 8, 1, "func_80005080"};
inline constexpr RomData kAtan2NegativeXAxis{
    "two-argument arctangent on the negative x axis", 0x80033F30, Layout::float32, 4, 1, "func_80005208"};
inline constexpr RomData kAtan2QuarterTurnUpper{
    "two-argument arctangent quarter turn, y >= 0", 0x80033F38, Layout::float64, 8, 1, "func_80005208"};
inline constexpr RomData kAtan2QuarterTurnLower{
    "two-argument arctangent quarter turn, y < 0", 0x80033F40, Layout::float64, 8, 1, "func_80005208"};

// ---- Main segment data: greyscale weights ----------------------------------------

// The green and blue weights of the greyscale edit, and the copies its
// four-pixels-per-pass part reads.
inline constexpr RomData kGreyGreenWeight{"greyscale green weight", 0x80033F58, Layout::float64, 8, 1, "func_80006030"};
inline constexpr RomData kGreyBlueWeight{"greyscale blue weight", 0x80033F50, Layout::float64, 8, 1, "func_80006030"};
inline constexpr RomData kGreyGreenWeightCopy{
    "greyscale green weight, four-pixel copy", 0x80033F60, Layout::float64, 8, 1, "func_80006030"};
inline constexpr RomData kGreyBlueWeightCopy{
    "greyscale blue weight, four-pixel copy", 0x80033F68, Layout::float64, 8, 1, "func_80006030"};

// ---- Main segment data: matrix kit and video modes ------------------------------

inline constexpr RomData kPerspectiveDegreeFactor{
    "perspective degrees-to-radians", 0x80034380, Layout::float64, 8, 1, "func_8001BD90"};
inline constexpr RomData kRotationDegreeFactor{
    "rotation degrees-to-radians", 0x80034390, Layout::float32, 4, 1, "func_8001C350"};
inline constexpr RomData kPositionDegreeFactor{
    "position degrees-to-radians", 0x800343A0, Layout::float32, 4, 1, "func_8001C4F0"};
// The boot passes mode 2 (NTSC) or 30 (any other television type).
inline constexpr RomData kViModeTable{"video modes", 0x80032C70, Layout::record, 80, 31, "func_80000AB0"};
// The graphics set-up's two modes (NTSC, any other television type), which
// it copies and widens to the frame before setting the copy.
inline constexpr RomData kFrameVideoModes{"frame video modes", 0x80033990, Layout::record, 80, 2, "func_800014B0"};

// ---- Main segment data: scene code -----------------------------------------

inline constexpr RomData kSceneDegreeFactor{
    "scene degrees-to-radians", 0x8002D390, Layout::float32, 4, 1, "func_80008BD0, func_80008D54, func_80008F60"};
// U, P, L, Q: above U an angle loses P, at or below L it gains Q.
inline constexpr RomData kAngleWrapBounds{
    "angle wrap bounds and steps", 0x80033F80, Layout::float64, 8, 4, "func_80009158"};
inline constexpr RomData kFillDepthBias{"screen fill depth bias", 0x80033F70, Layout::float32, 4, 1, "func_800080EC"};

// ---- Main segment data: main thread, sound effects, music and rumble ---------

// The main thread is created but not started while this word is not 0.
inline constexpr RomData kMainThreadInhibit{
    "main thread start inhibit", 0x8002D270, Layout::word, 4, 1, "func_800110D0"};
inline constexpr RomData kFrontEndDescriptor{
    "front-end overlay descriptor", 0x80032BA0, Layout::record, 36, 1, "func_80011134"};
inline constexpr RomData kMatchDescriptor{
    "match overlay descriptor", 0x80032BC4, Layout::record, 36, 1, "func_80011134"};
// Sound numbers 0..190, event sounds 1..76 (ids 257..332), rumble kinds 0..7,
// effect ids 1,025..1,044.
inline constexpr uint32_t kSoundNumbers = 191;
inline constexpr uint32_t kEventSounds = 76;
inline constexpr uint32_t kRumbleKinds = 8;
inline constexpr int32_t kFirstEffectId = 1025;
inline constexpr uint32_t kEffectIds = 20;
inline constexpr RomData kSoundPitches{"sound base pitches", 0x8002D4B4,     Layout::float32, 4,
                                       kSoundNumbers,        "func_8000D66C"};
inline constexpr RomData kSoundVolumes{"sound default volume percents",
                                       0x8002D7B0,
                                       Layout::byte,
                                       1,
                                       kSoundNumbers,
                                       "func_8000D978, func_8000D77C, func_8000DB2C, func_8000DE1C"};
// Entry e of the event tables is event e; entry 0 is never read.
inline constexpr RomData kEventSoundNumbers{"event sound numbers", 0x8002D870,     Layout::halfword, 2,
                                            kEventSounds,          "func_8000DE1C"};
inline constexpr RomData kEventVolumes{"event volume percents", 0x8002D908, Layout::byte, 1, kEventSounds,
                                       "func_8000DE1C"};
inline constexpr RomData kEventPitches{"event pitch percents", 0x8002D954,     Layout::byte, 1,
                                       kEventSounds,           "func_8000DE1C"};
inline constexpr RomData kRumbleOnFrames{"rumble on frames", 0x8002D9A0,     Layout::byte, 1,
                                         kRumbleKinds,       "func_8000DE1C"};
inline constexpr RomData kRumbleOffFrames{"rumble off frames", 0x8002D9A8,     Layout::byte, 1,
                                          kRumbleKinds,        "func_8000DE1C"};
inline constexpr RomData kRumblePulses{"rumble pulse counts", 0x8002D9B0,     Layout::byte, 1,
                                       kRumbleKinds,          "func_8000DE1C"};
inline constexpr RomData kEventRumbleKinds{"event rumble kinds", 0x8002D9B8,     Layout::byte, 1,
                                           kEventSounds,         "func_8000DE1C"};
inline constexpr RomData kEffectSounds{"effect id sound numbers",     0x8002DA06, Layout::halfword, 2, kEffectIds,
                                       "func_8000D978, func_8000DB2C"};
inline constexpr RomData kSoundSetTables{"sound-set tables", 0x8002E670, Layout::word, 4, 32, "func_8000E1B8"};
inline constexpr RomData kVoiceVolumeCap{"voice volume cap", 0x80033FE0, Layout::float32, 4, 1, "func_8000D66C"};
inline constexpr RomData kEventVariantThreshold{
    "event variant threshold", 0x80033FE8, Layout::float64, 8, 1, "func_8000DE1C"};

// ---- Main segment data: character animation, pose and ring ropes -------------

inline constexpr RomData kBoneJoints{"bone joint positions",        0x8002D3A0, Layout::byte, 2, 20,
                                     "func_8000992C, func_8000A5C4"};
inline constexpr RomData kBoneOrder{"bone processing order",       0x8002D3C9, Layout::byte, 1, 19,
                                    "func_8000AC80, func_8000A5C4"};
// 0: the bone's position comes from the animation data.
inline constexpr RomData kBoneParents{
    "bone parents", 0x8002D3DC, Layout::byte, 1, 20, "func_8000AC80, func_8000A7F0, func_8000A5C4"};
// Entries 0..19: reaction kinds of event codes 200..219; 20..35: bone codes
// of the contacts ended by codes 240..255 (they run into the next tables).
inline constexpr RomData kEventRopeBytes{
    "event rope reactions and ended contacts", 0x8002D3F0, Layout::byte, 1, 36, "func_8000B1B0"};
inline constexpr RomData kContactSideBones{"contact side bones", 0x8002D408, Layout::byte, 1, 8, "func_8000B1B0"};
inline constexpr RomData kTransitionWeights{"transition weights", 0x8002D410, Layout::float32, 4, 5, "func_8000A7F0"};
inline constexpr RomData kInBetweenWeights{"in-between weights", 0x8002D424, Layout::float32, 4, 3, "func_8000AC80"};
inline constexpr RomData kSizeClassScales{"size class scales", 0x8002E5B0, Layout::float32, 4, 8, "func_8000B8B0"};
inline constexpr RomData kCharacterVariants{
    "character variant lists", 0x80032B40, Layout::word, 4, 32, "func_8000B8B0"};
inline constexpr RomData kTurnFactor{"animation turn factor", 0x80033FA0, Layout::float64, 8, 1, "func_8000969C"};
inline constexpr RomData kLookAtOffset{"look-at x offset", 0x80033FA8, Layout::float64, 8, 1, "func_80009D00"};
inline constexpr RomData kTransitionFlip{
    "transition flip threshold", 0x80033FB0, Layout::float64, 8, 1, "func_8000A7F0"};
inline constexpr RomData kRotationUnit{"bone rotation unit", 0x80033FB8, Layout::float64, 8, 1, "func_8000AF78"};
inline constexpr RomData kHeadingSectorDivisor{"heading sector divisor", 0x80033FC0, Layout::float64, 8, 1,
                                               "func_8000B1B0"};
inline constexpr RomData kHeadingSectorOffset{"heading sector offset", 0x80033FC8, Layout::float64, 8, 1,
                                              "func_8000B1B0"};
// Indexed by bone code: one bone, or two for codes with both low bits set.
inline constexpr RomData kRopeContactBones{"rope contact bones", 0x80032B80, Layout::byte, 1, 8, "func_8000FFA8"};
inline constexpr RomData kRopeCornerY{"rope corner y offsets", 0x80032B88, Layout::byte, 1, 4, "func_8000F8A4"};
inline constexpr RomData kRopeCornerZ{"rope corner z offsets", 0x80032B8C, Layout::byte, 1, 4, "func_8000F8A4"};
inline constexpr RomData kRopeCornerT{"rope corner t values", 0x80032B90, Layout::byte, 1, 4, "func_8000F790"};
inline constexpr RomData kRopeCornerGrey{"rope corner grey levels", 0x80032B94, Layout::byte, 1, 4, "func_8000F790"};
inline constexpr RomData kRopeSetOfSide{"rope set of each side",       0x80032B98, Layout::byte, 1, 4,
                                        "func_800103B0, func_80010244"};
inline constexpr RomData kRopeHeights{"rope resting heights",        0x80032B9C, Layout::byte, 1, 3,
                                      "func_8000F8A4, func_80010244"};
inline constexpr RomData kRopeRebound{"rope rebound factor", 0x80033FF0, Layout::float64, 8, 1, "func_80010244"};
inline constexpr RomData kRopeSideTurn{"rope side turn", 0x80034028, Layout::float64, 8, 1, "func_80010B18"};
inline constexpr RomData kRopeOutwardDamping{
    "rope outward damping of kind 7", 0x80034030, Layout::float64, 8, 1, "func_80010C6C"};
inline constexpr RomData kRopeRestThreshold{"rope rest threshold", 0x80034038, Layout::float64, 8, 1, "func_80010C6C"};
inline constexpr RomData kRopeDamping{"rope damping", 0x80034040, Layout::float64, 8, 1, "func_80010C6C"};

// ---- Main segment data: audio library ------------------------------------------

// Microseconds per second of the two conversions to output samples: the audio
// frame's for client delays and the voice calls' for ramp times. Each
// routine reads its own.
inline constexpr RomData kFrameMicrosecondsPerSecond{
    "audio frame microseconds per second", 0x80034378, Layout::float64, 8, 1, "func_80016D48"};
inline constexpr RomData kVoiceMicrosecondsPerSecond{
    "voice call microseconds per second", 0x80034370, Layout::float64, 8, 1, "func_80016C08"};
// The one-cent pitch ratios upward and downward.
inline constexpr RomData kCentRatioUp{"one-cent ratio upward", 0x80034700, Layout::float32, 4, 1, "func_80020EC0"};
inline constexpr RomData kCentRatioDown{"one-cent ratio downward", 0x80034704, Layout::float32, 4, 1, "func_80020EC0"};
// The highest pitch ratio the resampler passes, and what replaces one above.
inline constexpr RomData kResamplerLimit{"resampler ratio limit", 0x80034758, Layout::float64, 8, 1, "func_800227BC"};
inline constexpr RomData kResamplerReplacement{
    "resampler ratio replacement", 0x80034760, Layout::float32, 4, 1, "func_800227BC"};
// Equal-power gains by pan or effect mix, and the rate steps of the mixer's
// volume ramps.
inline constexpr RomData kEqualPower{"equal-power gains",           0x80033CC0, Layout::halfword, 2, 128,
                                     "func_800230DC, func_80022D94"};
inline constexpr RomData kRateTable{"volume ramp rate table", 0x80033DC0, Layout::float64, 8, 8, "func_80022BC4"};
inline constexpr RomData kRateScale{"volume ramp rate scale", 0x80034770, Layout::float64, 8, 1, "func_80022BC4"};
inline constexpr RomData kRateFractionScale{
    "volume ramp fraction scale", 0x80034778, Layout::float64, 8, 1, "func_80022BC4"};
// The music player's tempo before a song's first tempo event, microseconds
// per quarter note, and the microseconds-per-second doubles of the compact
// sequence's two time conversions.
inline constexpr RomData kDefaultTempo{"default music tempo", 0x80034314, Layout::float32, 4, 1, "func_80014D1C"};
inline constexpr RomData kSequenceTicksScale{
    "sequence seconds-to-ticks scale", 0x80034320, Layout::float64, 8, 1, "func_80015CC4"};
inline constexpr RomData kSequenceSecondsScale{
    "sequence ticks-to-seconds scale", 0x80034328, Layout::float64, 8, 1, "func_80015DC0"};
// The sound player's largest scaled delay and its pitch floor (a double, and
// the f32 that replaces a pitch below it).
inline constexpr RomData kSoundLargestDelay{"sound largest delay", 0x80034330, Layout::float64, 8, 1, "func_8001611C"};
inline constexpr RomData kSoundPitchFloor{"sound pitch floor", 0x80034360, Layout::float64, 8, 1, "func_8001611C"};
inline constexpr RomData kSoundPitchReplacement{
    "sound pitch replacement", 0x80034368, Layout::float32, 4, 1, "func_8001611C"};
// The MIDI-file reader's two time conversions: microseconds per second.
inline constexpr RomData kMidiTicksScale{
    "MIDI seconds-to-ticks scale", 0x800347E0, Layout::float64, 8, 1, "func_80026078"};
inline constexpr RomData kMidiSecondsScale{
    "MIDI ticks-to-seconds scale", 0x800347E8, Layout::float64, 8, 1, "func_8002615C"};
// The MIDI-file player's tempo before a file's first tempo event.
inline constexpr RomData kMidiDefaultTempo{"MIDI default tempo", 0x800346F8, Layout::float32, 4, 1, "func_8001FD7C"};
// The effects unit's parameter lists by effect type (the section count and
// line length words; eight words per section follow) and its depth scales.
inline constexpr RomData kEffectList1{"effect type 1 parameters", 0x80033B30, Layout::word, 4, 2, "func_80021550"};
inline constexpr RomData kEffectList2{"effect type 2 parameters", 0x80033B98, Layout::word, 4, 2, "func_80021550"};
inline constexpr RomData kEffectList5{"effect type 5 parameters", 0x80033C20, Layout::word, 4, 2, "func_80021550"};
inline constexpr RomData kEffectList3{"effect type 3 parameters", 0x80033C48, Layout::word, 4, 2, "func_80021550"};
inline constexpr RomData kEffectList4{"effect type 4 parameters", 0x80033C70, Layout::word, 4, 2, "func_80021550"};
inline constexpr RomData kEffectListOther{
    "other effect types' parameters", 0x80033C98, Layout::word, 4, 2, "func_80021550"};
inline constexpr RomData kEffectDepthScale{
    "effect set-up depth scale", 0x80034728, Layout::float64, 8, 1, "func_80021550"};
inline constexpr RomData kEffectParameterDepthScale{
    "effect parameter depth scale", 0x80034810, Layout::float64, 8, 1, "func_80026AA8"};
// The audio microcode's data (its constants, jump table and filter tables),
// which each audio task hands the RSP; the microcode reads it in DMEM.
inline constexpr RomData kAudioUcodeData{"audio microcode data", 0x80037530, Layout::byte, 1, 0x800, "func_80004750"};
// The graphics microcodes each list's task names (text and data): one for
// the node lists, one for every other kind. The RSP reads them, no routine.
inline constexpr RomData kNodeMicrocode{"node list microcode", 0x8002AA70, Layout::byte, 1, 0x1000, "func_80002EAC"};
inline constexpr RomData kNodeMicrocodeData{
    "node list microcode data", 0x800377F0, Layout::byte, 1, 0x800, "func_80002EAC"};
inline constexpr RomData kRangeMicrocode{"range list microcode", 0x8002BEA0, Layout::byte, 1, 0x1000, "func_80002EAC"};
inline constexpr RomData kRangeMicrocodeData{
    "range list microcode data", 0x80037FF0, Layout::byte, 1, 0x800, "func_80002EAC"};

// ---- Main segment data: text printer and number formatting ----------------------

// Character lists of the two fonts: single-byte lists end at a zero byte,
// two-byte lists at a pair whose first byte is 0; a position is a glyph number.
inline constexpr RomData kSmallCharacters{
    "14-pixel single-byte characters", 0x80034850, Layout::byte, 1, 104, "func_80027060"};
inline constexpr RomData kLargeCharacters{
    "24-pixel single-byte characters", 0x800348B8, Layout::byte, 1, 100, "func_80027060"};
inline constexpr RomData kSmallPairs{"14-pixel two-byte characters",
                                     0x8003491C,
                                     Layout::halfword,
                                     2,
                                     114,
                                     "func_800274E8, func_80027550, func_800270C4"};
inline constexpr RomData kLargePairs{
    "24-pixel two-byte characters", 0x80034A00, Layout::halfword, 2, 104, "func_800274E8"};
inline constexpr RomData kTextPaletteSetup{
    "text palette set-up list", 0x80034AD0, Layout::word, 4, 12, "func_80029070"};
inline constexpr RomData kTextPalette{"text palette", 0x80034B00, Layout::halfword, 2, 16, "func_80029070"};
inline constexpr RomData kSmallFallbackGlyph{
    "14-pixel fallback glyph", 0x80034B20, Layout::record, 30, 1, "func_80027584"};
inline constexpr RomData kLargeFallbackGlyph{
    "24-pixel fallback glyph", 0x80034B40, Layout::record, 72, 1, "func_80027584"};
inline constexpr RomData kDigitCharacters{
    "digit characters", 0x80034B88, Layout::byte, 1, 16, "func_80027178, func_8002849C"};
inline constexpr RomData kDecimalSeparator{"decimal separator", 0x80034B98, Layout::byte, 1, 1, "func_8002849C"};
inline constexpr RomData kTextIcons{"text icons", 0x80034B9C, Layout::record, 256, 17, "func_80027D9C"};
// Suffix strings of the number formats 0x1000..0x7000, 4 bytes apart, and the
// one of the formats 0x8000 up at +0x24.
inline constexpr RomData kNumberSuffixes{"number format suffixes", 0x80035CA0, Layout::byte, 1, 0x28, "func_80028384"};

// ---- Match overlay data --------------------------------------------------------

inline constexpr RomData kActionTable{"action table", match::kActionTable.address, Layout::word, 4, match::kActionCount,
                                      "func_800A7C80"};
inline constexpr RomData kCpuRoutineTable{
    "CPU routine table", match::kCpuRoutineTable.address, Layout::word, 4, match::kCpuStateCount, "func_800B5780"};
inline constexpr RomData kCpuBaseSkill{"CPU base skill by level", 0x800E7560, Layout::halfword, 2, 3, "func_800B5590"};
// The CPU's choice lists: 6-byte entries ending at threshold -1, each as
// many entries as fit before the next list (the last before the edge masks
// at 0x800E7890); a list's -1 entry lies within them.
constexpr RomData cpu_choice_list(const char* name, uint32_t address, uint32_t count) {
    return {name, address, Layout::record, match::ChoiceEntry::size, count, "func_800DF298"};
}
inline constexpr RomData kCpuChoicesStandingFar =
    cpu_choice_list("CPU choices, standing opponent at 160 or more", 0x800E7568, 10);
inline constexpr RomData kCpuChoicesStandingClose =
    cpu_choice_list("CPU choices, standing opponent close", 0x800E75A4, 8);
inline constexpr RomData kCpuChoicesStandingNear =
    cpu_choice_list("CPU choices, standing opponent below 160", 0x800E75D4, 9);
inline constexpr RomData kCpuChoicesStanding =
    cpu_choice_list("CPU choices, standing opponent at any distance", 0x800E760C, 5);
inline constexpr RomData kCpuChoicesOtherSituation =
    cpu_choice_list("CPU choices, an opponent situation without a decision", 0x800E762C, 2);
inline constexpr RomData kCpuChoicesOpponentOut =
    cpu_choice_list("CPU choices, own inside, opponent out", 0x800E7638, 6);
inline constexpr RomData kCpuChoicesCountRunningOut =
    cpu_choice_list("CPU choices, own inside, outside count running out", 0x800E765C, 4);
inline constexpr RomData kCpuChoicesWaitingOnEdge =
    cpu_choice_list("CPU choices, waiting on the edge, opponent inside", 0x800E7674, 4);
inline constexpr RomData kCpuChoicesOutOpponentInside =
    cpu_choice_list("CPU choices, own out, opponent inside", 0x800E768C, 4);
inline constexpr RomData kCpuChoicesOutOpponentOnEdge =
    cpu_choice_list("CPU choices, own out, opponent on the edge", 0x800E76A4, 4);
inline constexpr RomData kCpuChoicesSituation10Far =
    cpu_choice_list("CPU choices, opponent situation 10 beyond 200", 0x800E76BC, 6);
inline constexpr RomData kCpuChoicesSituation10Near =
    cpu_choice_list("CPU choices, opponent situation 10 beyond 160", 0x800E76E0, 9);
inline constexpr RomData kCpuChoicesSituation10Close =
    cpu_choice_list("CPU choices, opponent situation 10 within 160", 0x800E7718, 4);
inline constexpr RomData kCpuChoicesSituation10Contact =
    cpu_choice_list("CPU choices, opponent situation 10 in action 61", 0x800E7730, 7);
inline constexpr RomData kCpuChoicesSituation6Far =
    cpu_choice_list("CPU choices, opponent situation 6 far", 0x800E775C, 7);
inline constexpr RomData kCpuChoicesSituation8Skilled =
    cpu_choice_list("CPU choices, opponent situation 8, skill 100 up", 0x800E7788, 6);
inline constexpr RomData kCpuChoicesSituation8 =
    cpu_choice_list("CPU choices, opponent situation 8, skill below 100", 0x800E77AC, 6);
inline constexpr RomData kCpuChoicesSituation9Skilled =
    cpu_choice_list("CPU choices, opponent situations 9 and 13, skill 100 up", 0x800E77D0, 4);
inline constexpr RomData kCpuChoicesSituation9 =
    cpu_choice_list("CPU choices, opponent situations 9 and 13, skill below 100", 0x800E77E8, 5);
inline constexpr RomData kCpuChoicesSituation11Skilled =
    cpu_choice_list("CPU choices, opponent situation 11, skill 100 up", 0x800E7808, 4);
inline constexpr RomData kCpuChoicesSituation11 =
    cpu_choice_list("CPU choices, opponent situation 11, skill below 100", 0x800E7820, 4);
inline constexpr RomData kCpuChoicesSituation12Skilled =
    cpu_choice_list("CPU choices, opponent situation 12, skill 100 up", 0x800E7838, 4);
inline constexpr RomData kCpuChoicesSituation12 =
    cpu_choice_list("CPU choices, opponent situation 12, skill below 100", 0x800E7850, 4);
inline constexpr RomData kCpuChoicesSituation14Strong =
    cpu_choice_list("CPU choices, opponent situation 14, value above 30", 0x800E7868, 2);
inline constexpr RomData kCpuChoicesSituation14 =
    cpu_choice_list("CPU choices, opponent situation 14, value 30 or less", 0x800E7874, 4);
inline constexpr const RomData* kCpuChoiceLists[] = {
    &kCpuChoicesStandingFar,        &kCpuChoicesStandingClose,      &kCpuChoicesStandingNear,
    &kCpuChoicesStanding,           &kCpuChoicesOtherSituation,     &kCpuChoicesOpponentOut,
    &kCpuChoicesCountRunningOut,    &kCpuChoicesWaitingOnEdge,      &kCpuChoicesOutOpponentInside,
    &kCpuChoicesOutOpponentOnEdge,  &kCpuChoicesSituation10Far,     &kCpuChoicesSituation10Near,
    &kCpuChoicesSituation10Close,   &kCpuChoicesSituation10Contact, &kCpuChoicesSituation6Far,
    &kCpuChoicesSituation8Skilled,  &kCpuChoicesSituation8,         &kCpuChoicesSituation9Skilled,
    &kCpuChoicesSituation9,         &kCpuChoicesSituation11Skilled, &kCpuChoicesSituation11,
    &kCpuChoicesSituation12Skilled, &kCpuChoicesSituation12,        &kCpuChoicesSituation14Strong,
    &kCpuChoicesSituation14};
// The doubles the decisions compare the widened distances with.
inline constexpr RomData kCpuFarApproachDistance{
    "CPU distance of the far approach", 0x800E8510, Layout::float64, 8, 1, "func_800B5C48"};
inline constexpr RomData kCpuCloseDistance{
    "CPU close distance to a standing opponent", 0x800E8518, Layout::float64, 8, 1, "func_800B5C48"};
inline constexpr RomData kCpuAllAtOnceDistanceIn{
    "CPU distance of the all-at-once press, in or eliminated", 0x800E8548, Layout::float64, 8, 1, "func_800B665C"};
inline constexpr RomData kCpuAllAtOnceDistanceOut{
    "CPU distance of the all-at-once press, out", 0x800E8550, Layout::float64, 8, 1, "func_800B665C"};
inline constexpr RomData kCpuSituation10SkillFactor{
    "CPU skill factor against situation 10", 0x800E8558, Layout::float64, 8, 1, "func_800B6968"};
inline constexpr RomData kCpuSituation6Distance{
    "CPU distance against situation 6", 0x800E8560, Layout::float64, 8, 1, "func_800B6AD0"};
inline constexpr RomData kCpuSituation8ReachMargin{
    "CPU reach margin against situation 8", 0x800E8568, Layout::float64, 8, 1, "func_800B6B78"};
inline constexpr RomData kCpuSituation9Distance{
    "CPU true distance against situations 9 and 13", 0x800E8570, Layout::float64, 8, 1, "func_800B6D9C"};
inline constexpr RomData kCpuSituation11Distance{
    "CPU distance against situation 11", 0x800E8578, Layout::float64, 8, 1, "func_800B6EEC"};
inline constexpr RomData kCpuSituation12Distance{
    "CPU distance against situation 12", 0x800E8580, Layout::float64, 8, 1, "func_800B6FFC"};
inline constexpr RomData kCpuSituation14Distance{
    "CPU distance against situation 14", 0x800E8588, Layout::float64, 8, 1, "func_800B7090"};
inline constexpr RomData kCpuCornerDistanceIn{
    "CPU corner distance against situation 17, inside", 0x800E8590, Layout::float64, 8, 1, "func_800B71A0"};
inline constexpr RomData kCpuCornerDistanceOut{
    "CPU corner distance against situation 17, out", 0x800E8598, Layout::float64, 8, 1, "func_800B71A0"};
inline constexpr RomData kCornerPoints{
    "corner points",          0x800E6FF0, Layout::record,
    match::CornerPoint::size, 4,          "func_800B5780, func_800D6EA0, func_800B9058, func_800B92D4, func_800BDC60"};
// The CPU's perceived values: the skill's divisor K1 and the roll's K2,
// and the spread fractions of health, meter and situation value (own, then
// the opponent's, each) and of the distance.
inline constexpr RomData kCpuSkillScale{
    "CPU perception skill scale", 0x800E9278, Layout::float64, 8, 1, "func_800DF360"};
inline constexpr RomData kCpuRollScale{"CPU perception roll scale", 0x800E9280, Layout::float64, 8, 1, "func_800DF360"};
inline constexpr RomData kCpuSpreadFractions{
    "CPU perception spread fractions", 0x800E9288, Layout::float32, 4, 7, "func_800DF548"};
inline constexpr RomData kDamageFactors{"damage factors by level", 0x800E6D3C, Layout::float32, 4, 9, "func_8009DF20"};
inline constexpr RomData kMeterFullDamageScale{
    "damage scale of a meter-full attacker", 0x800E7D90, Layout::float64, 8, 1, "func_8009DF20"};
// The half turn in the unit of the library sine (one factor, one divisor)
// and the four terms of the elliptic reach radius.
inline constexpr RomData kHalfTurnFactor{
    "half turn, angle to sine unit", 0x800E7E50, Layout::float64, 8, 1, "func_8009F73C"};
inline constexpr RomData kHalfTurnDivisor{
    "half turn, sine unit to angle", 0x800E7E58, Layout::float64, 8, 1, "func_8009F780"};
inline constexpr RomData kReachTerms{"reach radius terms", 0x800E7E60, Layout::float64, 8, 4, "func_800A0100"};
// The effect models' file and part value lists (s16 per part; models 0 and 1
// share their file list), the sample points' x and z offsets (s8, four per
// model) and the three doubles of the slots' angles and draw class.
inline constexpr RomData kEffectPointX{"effect point x offsets", 0x800E63E0, Layout::byte, 1, 16, "func_800921D0"};
inline constexpr RomData kEffectPointZ{"effect point z offsets", 0x800E63F0, Layout::byte, 1, 16, "func_800921D0"};
inline constexpr RomData kEffectModelLists{
    "effect model file and part value lists", 0x800E6400, Layout::halfword, 2, 21, "func_80091B80"};
inline constexpr RomData kEffectTurnDegrees{"degrees of one turn", 0x800E6840, Layout::float64, 8, 1, "func_80091DA8"};
inline constexpr RomData kEffectClassHeight{
    "height threshold of the effects' draw class", 0x800E6848, Layout::float64, 8, 1, "func_800921D0"};
inline constexpr RomData kEffectAngleDegrees{
    "degrees of one angle unit", 0x800E6850, Layout::float64, 8, 1, "func_800921D0"};
// The camera's approach snaps below its threshold; angles wrap by one turn.
inline constexpr RomData kCameraSnapThreshold{
    "camera approach snap threshold", 0x800E6C38, Layout::float64, 8, 1, "func_8009BEBC"};
inline constexpr RomData kCameraTurn{"camera wrap period", 0x800E6C40, Layout::float64, 8, 1, "func_8009BF0C"};
inline constexpr RomData kGroupSpanFactor{
    "group camera span factor", 0x800E6C48, Layout::float64, 8, 1, "func_8009BF80"};
// The pair camera's span factor, height-difference limit, random-shot
// distance limit, centring factor, the wrap of an angle difference (upper
// limit, amount taken off, lower limit, amount added) and swing threshold.
inline constexpr RomData kPairSpanFactor{"pair camera span factor", 0x800E6C50, Layout::float64, 8, 1, "func_8009C308"};
inline constexpr RomData kPairHeightLimit{
    "pair camera height-difference limit", 0x800E6C58, Layout::float64, 8, 1, "func_8009C308"};
inline constexpr RomData kPairShotDistance{
    "pair camera random-shot distance limit", 0x800E6C60, Layout::float64, 8, 1, "func_8009C308"};
inline constexpr RomData kPairCentring{
    "pair camera centring factor", 0x800E6CB0, Layout::float64, 8, 1, "func_8009C308"};
inline constexpr RomData kPairSwingWrap{
    "pair camera angle-difference wrap", 0x800E6CB8, Layout::float64, 8, 4, "func_8009C308"};
inline constexpr RomData kPairSwingThreshold{
    "pair camera swing threshold", 0x800E6CD8, Layout::float64, 8, 1, "func_8009C308"};
// The cue camera's heading factor of a new cue, orbit step of shots 31 and
// 32, heading factors of shots 34, 33 and 35, its angle-difference wrap, and
// the orbit radius and eye height per cue shot, read at 0x800E6718 + 2 x shot
// and 0x800E6738 + 2 x shot for the shots from 20.
inline constexpr RomData kCueHeadingFactor{
    "cue camera heading factor of a new cue", 0x800E6CE0, Layout::float64, 8, 1, "func_8009D750"};
inline constexpr RomData kCueOrbitStep{"cue camera orbit step", 0x800E6D00, Layout::float64, 8, 1, "func_8009D750"};
inline constexpr RomData kCueShotFactors{
    "cue camera heading factors of shots 34, 33, 35", 0x800E6D08, Layout::float64, 8, 3, "func_8009D750"};
inline constexpr RomData kCueWrap{
    "cue camera angle-difference wrap", 0x800E6D20, Layout::float64, 8, 4, "func_8009D750"};
inline constexpr uint32_t kFirstCueShot = 20;
inline constexpr RomData kCueShotRadii{"cue shot orbit radii", 0x800E6740, Layout::halfword, 2, 16, "func_8009D750"};
inline constexpr RomData kCueShotHeights{"cue shot eye heights", 0x800E6760, Layout::halfword, 2, 16, "func_8009D750"};
// The camera's words and the free camera's orbit start as the image has them.
inline constexpr RomData kCameraChoiceStart{"camera mode and pair shot start values",
                                            match::kCameraChoice.address,
                                            Layout::record,
                                            match::CameraChoice::size,
                                            1,
                                            "func_8009BDD4, func_8009C308"};
inline constexpr RomData kFreeCameraStart{"free camera start values",
                                          match::kFreeCamera.address,
                                          Layout::record,
                                          match::FreeCamera::size,
                                          1,
                                          "func_8009D474"};
inline constexpr RomData kDrawClassHeight{
    "height threshold of the body nodes' draw class", 0x800E6C30, Layout::float64, 8, 1, "func_8009BBC8"};

// The match's set-up, control, decisions and end rules: outside counts by
// choice, the side masks and the winner and loser bits of the result word,
// file bases by selection group, the draw words by number outside, the pin
// count's sounds, the time limits in minutes (choice 1 at the first byte),
// the CPU masks, the start positions (x, z), the function slots' command
// bits, the end camera codes and the result score's scale.
// The dazed walk-off by arena side: the walk's heading and its step (x, z).
inline constexpr RomData kWalkOffHeadings{"walk-off headings", 0x800E741C, Layout::word, 4, 4, "func_800AEE70"};
inline constexpr RomData kWalkOffSteps{"walk-off steps", 0x800E742C, Layout::float32, 4, 8, "func_800AEE70"};
inline constexpr RomData kOutsideCounts{"outside counts by choice", 0x800E7450, Layout::byte, 1, 4, "func_800B2628"};
inline constexpr RomData kFirstSideMasks{
    "first-side masks", 0x800E7454, Layout::halfword, 2, 4, "func_800B3400, func_800B12FC"};
inline constexpr RomData kWinnerBits{"winner bits", 0x800E745C, Layout::halfword, 2, 4, "func_800B2BAC, func_800B5304"};
inline constexpr RomData kLoserBits{"loser bits", 0x800E7464, Layout::halfword, 2, 4, "func_800B2BAC, func_800B5304"};
inline constexpr RomData kSelectionFileBases{
    "file base arrays by selection group", 0x800E74CC, Layout::word, 4, 5, "func_800B07C0"};
inline constexpr RomData kDrawWords{"draw words by number outside", 0x800E74E0, Layout::word, 4, 4, "func_800B12FC"};
inline constexpr RomData kCountSounds{"pin count sounds", 0x800E74F0, Layout::word, 4, 4, "func_800B2238"};
inline constexpr RomData kTimeLimitMinutes{"time limits in minutes", 0x800E7500, Layout::byte, 1, 8, "func_800B28BC"};
inline constexpr RomData kCpuMasks{"CPU masks", 0x800E7508, Layout::halfword, 2, 4, "func_800B3400"};
inline constexpr RomData kSinglesStarts{"singles start positions", 0x800E7510, Layout::record, 8, 4, "func_800B3400"};
inline constexpr RomData kTeamStarts{"team start positions", 0x800E7530, Layout::record, 8, 4, "func_800B3400"};
inline constexpr RomData kSlotCommandBits{
    "function slot command bits", 0x800E7550, Layout::halfword, 2, 7, "func_800B4C38"};
// For each side (0 for participants 0 and 1, 1 for 2 and 3) the two arena
// sides on which its waiting participant counts as in place.
inline constexpr RomData kWaitingSides{"waiting arena sides", 0x800E7AD0, Layout::halfword, 2, 4, "func_800DD368"};
// The partner hit reaction's tables, which lie over one another and are
// read at these addresses: the guard-count limits by a profile byte (not
// checked against the limits the image holds, as the game's code does not:
// any byte reads inside the overlay's data), the four health thresholds of
// the health level L (0..4) and the reaction weight rows, four halfwords
// each, by the defender's state and the strike kind: rows by level 4 bytes
// apart (6 in action 0x29's row of kind 1), kind 1's plain rows 16 bytes apart
// by the hit streak.
// The lock-up's moves of a plain hold: in front by charge, A and the
// direction (none, up, down), from behind by charge, A and any direction.
inline constexpr RomData kLockUpMovesFront{
    "lock-up moves of a plain hold in front", 0x800E7920, Layout::halfword, 2, 12, "func_800C6DFC"};
inline constexpr RomData kLockUpMovesBehind{
    "lock-up moves of a plain hold from behind", 0x800E7938, Layout::halfword, 2, 8, "func_800C6DFC"};
// The same limits bound the catch of an edge or flying move.
inline constexpr RomData kGuardCountLimits{"guard count limits",          0x800E7950, Layout::halfword, 2, 4,
                                           "func_800CB694, func_800BD684"};
inline constexpr RomData kHealthLevelThresholds{
    "health level thresholds", 0x800E79B4, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kWeightsKind1{
    "reaction weights, kind 1, by streak and level", 0x800E79AC, Layout::halfword, 2, 44, "func_800CA9B0"};
inline constexpr RomData kWeightsKind202{
    "reaction weights, kinds 2 and 0x200, by level", 0x800E79FC, Layout::halfword, 2, 12, "func_800CA9B0"};
inline constexpr RomData kWeightsKind4{"reaction weights, kind 4", 0x800E7A0C, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kWeightsOther{
    "reaction weights, other kinds", 0x800E7A10, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kMovingWeightsKind1{
    "reaction weights while moving, kind 1, by level", 0x800E7A14, Layout::halfword, 2, 12, "func_800CA9B0"};
inline constexpr RomData kMovingWeightsKind202{
    "reaction weights while moving, kinds 2 and 0x200, by level", 0x800E7A24, Layout::halfword, 2, 12, "func_800CA9B0"};
inline constexpr RomData kMovingWeightsKind4{
    "reaction weights while moving, kind 4", 0x800E7A34, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kMovingWeightsOther{
    "reaction weights while moving, other kinds", 0x800E7A38, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kWeights2AKind1{
    "reaction weights in action 0x2A, kind 1, by level", 0x800E7A3C, Layout::halfword, 2, 12, "func_800CA9B0"};
inline constexpr RomData kWeights2AKind202{"reaction weights in action 0x2A, kinds 2 and 0x200, by level",
                                           0x800E7A4C,
                                           Layout::halfword,
                                           2,
                                           12,
                                           "func_800CA9B0"};
inline constexpr RomData kWeights2AKind4{
    "reaction weights in action 0x2A, kind 4", 0x800E7A5C, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kWeights2AOther{
    "reaction weights in action 0x2A, other kinds", 0x800E7A60, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kWeights29Kind1{
    "reaction weights in action 0x29, kind 1, by level", 0x800E7A64, Layout::halfword, 2, 16, "func_800CA9B0"};
inline constexpr RomData kWeights29Kind202{"reaction weights in action 0x29, kinds 2 and 0x200, by level",
                                           0x800E7A7C,
                                           Layout::halfword,
                                           2,
                                           12,
                                           "func_800CA9B0"};
inline constexpr RomData kWeights29Kind4{
    "reaction weights in action 0x29, kind 4", 0x800E7A8C, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kWeights29Other{
    "reaction weights in action 0x29, other kinds", 0x800E7A90, Layout::halfword, 2, 4, "func_800CA9B0"};
inline constexpr RomData kWeightsKind40{
    "reaction weights, kind 0x40, by level", 0x800E7A94, Layout::halfword, 2, 12, "func_800CA9B0"};
// A factor per body point 1..19 for its radius; entry 0 is not read.
inline constexpr RomData kBodyPointScales{
    "body point radius factors", 0x800E7958, Layout::float32, 4, 20, "func_800C9680"};
// Animations: the first step of each move in the step animation tables,
// the situation animations (rows of four by body variant: near 0, near 1,
// low 0, low 1, then kinds 2..8), the tracking terms (yaw factor, upper and
// lower yaw limit, pitch factor) and the situation distances (near and far
// of kind 0, then of kind 1).
inline constexpr RomData kMoveFirstSteps{
    "first step of each move", 0x800E7BD0, Layout::halfword, 2, 222, "func_800A2400"};
inline constexpr RomData kSituationAnimations{
    "situation animations by body variant", 0x800E6F40, Layout::halfword, 2, 44, "func_800A1EEC"};
inline constexpr RomData kTrackingTerms{
    "tracking factors and limits", 0x800E7EA0, Layout::float64, 8, 4, "func_800A13A4"};
inline constexpr RomData kSituationDistances{
    "situation animation distances", 0x800E7F40, Layout::float64, 8, 4, "func_800A1EEC"};
// Arena positions: the attribute-3 thresholds of size classes 1, 2 and 3
// (from halfwords 0, 2 and 6), the step rows {toward, away}, the two
// direction masks of each arena side, the heading of each eight-way code, the
// diagonal step factors (x, z) and, for the edge snap, the side headings and
// the side lines (z, x, z, x).
inline constexpr RomData kSizeClassThresholds{
    "step thresholds by size class", 0x800E6FA0, Layout::halfword, 2, 10, "func_800A2574"};
inline constexpr RomData kStepRows{"step rows", 0x800E6FB4, Layout::float32, 4, 8, "func_800A2574"};
inline constexpr RomData kSideDirectionMasks{
    "first direction masks of the sides", 0x800E6FD4, Layout::halfword, 2, 4, "func_800A2830"};
inline constexpr RomData kSecondSideMasks{
    "second direction masks of the sides", 0x800E6FDC, Layout::halfword, 2, 4, "func_800A2830"};
inline constexpr RomData kDirectionHeadings{
    "headings of the eight-way codes", 0x800E709C, Layout::word, 4, 9, "func_800A2964"};
inline constexpr RomData kDiagonalStepFactors{"diagonal step factors", 0x800E7F60, Layout::float64, 8, 2,
                                              "func_800A2964"};
inline constexpr RomData kSideHeadings{"arena side headings",
                                       0x800E7040,
                                       Layout::word,
                                       4,
                                       4,
                                       "func_800BB2A8, func_800D6EA0, func_800A86FC, func_800A9580, func_800B7430, "
                                       "func_800A8F94, func_800A9A58, func_800AC57C, func_800D4D4C, func_800C4CC8, "
                                       "func_800CE4FC, func_800C1030, func_800BC888"};
inline constexpr RomData kSideLines{"arena side lines", 0x800E8630, Layout::float32, 4, 4, "func_800BB2A8"};
// The edge run: the coordinate of the edge beside each arena side (z for
// sides 0 and 2, x for 1 and 3), where the attacker glides to.
inline constexpr RomData kEdgeRunLines{"edge-run edge lines", 0x800E8924, Layout::float32, 4, 4, "func_800C4CC8"};
// The body box: per arena region {largest z, largest x, smallest z,
// smallest x} (0 inside, 3..6 outside by side, 7..10 on the edge zone), the
// open edges of the outside regions 3..6 and the contact distances (the
// limit, then the measure the overlap is taken from).
inline constexpr RomData kArenaRegions{"arena region rectangles", 0x800E70D0, Layout::record, 16, 11, "func_800A4994"};
// The inside's region, and the first of the outside's and the edge zone's
// four (side 0's).
inline constexpr int32_t kInsideRegion = 0;
inline constexpr int32_t kOutsideRegions = 3;
inline constexpr int32_t kEdgeRegions = 7;
inline constexpr RomData kOpenEdgeMasks{
    "open edges of the outside regions", 0x800E70C0, Layout::word, 4, 4, "func_800A4994"};
inline constexpr RomData kContactDistances{"contact distances", 0x800E7F90, Layout::float64, 8, 2, "func_800A4170"};
// Placement: the diagonal headings of the direction pad's sides (a carry's
// headings of the arena sides too), the carried pair's diagonal factors (x,
// z), the x range of a ray meeting a z line, the corner reach by mode, the
// path speed factors by turn and the slides of animations 0xBB3/0xBB5 and
// 0xBB4/0xBB8 by frame.
inline constexpr RomData kDiagonalHeadings{
    "diagonal headings",
    0x800E7030,
    Layout::word,
    4,
    4,
    "func_800A5C08, func_800D6EA0, func_800E0710, func_800B7430, func_800B87DC, func_800C0E10, func_800A8F94, "
    "func_800A9A58, func_800D5AF0, func_800C3C6C, func_800C227C, func_800BF81C, func_800BC888, func_800C83F4, "
    "func_800C9110"};
inline constexpr RomData kCarryDiagonalFactors{
    "carried pair diagonal factors", 0x800E7F70, Layout::float64, 8, 2, "func_800A30F8"};
inline constexpr RomData kRayRange{"arena ray range on a z line", 0x800E7F80, Layout::float64, 8, 2, "func_800A37F8"};
inline constexpr RomData kCornerReach{"corner reach by mode", 0x800E7FA0, Layout::float32, 4, 4, "func_800A52D8"};
inline constexpr RomData kPathSpeedFactors{"path speed factors", 0x800E6EF0, Layout::float32, 4, 19, "func_800A3390"};
inline constexpr RomData kSlidesA{"slides of 0xBB3 and 0xBB5", 0x800E7180, Layout::float32, 4, 6, "func_800A5F00"};
inline constexpr RomData kSlidesB{"slides of 0xBB4 and 0xBB8", 0x800E7198, Layout::float32, 4, 6, "func_800A5F00"};
// The distance the holder stands in front of a participant taken in action 19.
inline constexpr RomData kHoldDistance{
    "hold distance in action 19", 0x800E8920, Layout::float32, 4, 1, "func_800C3C6C"};
// The animation a participant lies in by its end posture (postures 7 and
// up; the table runs up to the action table).
inline constexpr RomData kGroundAnimations{"ground animations by posture",
                                           0x800E7202,
                                           Layout::halfword,
                                           2,
                                           29,
                                           "func_800ABA58, func_800ABEB4, func_800AB260, func_800AB7EC, func_800B0350"};
// Per participant: the camera focus code of its entrance and of the match's
// end, and the start bits its entrance raises when done and those that let
// it start.
inline constexpr RomData kFocusCodes{"camera focus codes",          0x800E7BB0, Layout::halfword, 2, 4,
                                     "func_800B099C, func_800E5AB0"};
inline constexpr RomData kEntranceDoneBits{"entrance done bits",          0x800E7BB8, Layout::halfword, 2, 4,
                                           "func_800E5AB0, func_800E57A0"};
inline constexpr RomData kEntranceStartBits{"entrance start bits", 0x800E7BC0, Layout::halfword, 2, 4, "func_800E57A0"};
inline constexpr RomData kResultScoreScale{"result score scale", 0x800E84B0, Layout::float64, 8, 1, "func_800B2BAC"};

// The thrown path: beside the diagonal and side headings (its tables A and
// B), a third heading and a turn per arena side, the distances from the
// side's point of actions 0x09 and 0x6D, the side coordinates of action
// 0x55 and the steering thresholds of actions 0x0C and 0x0E. The start
// check of action 0x6F takes the direction bits allowed for each eight-way
// code; codes 7 and 8 read the first word of the eight-way headings.
// The thrown-path side headings are also the corner headings a carry picks
// its corner by (the nearest to the carrier's heading).
inline constexpr RomData kThrowHeadings{"thrown-path side headings",
                                        0x800E7050,
                                        Layout::word,
                                        4,
                                        4,
                                        "func_800D6EA0, func_800B7430, func_800AA3F8, func_800BDC60, func_800BC888, "
                                        "func_800C9110"};
// The turns are also the corner headings the corner exchange turns to and
// the hit reaction's corner test measures against, and the side headings
// from which the flying attack measures the opponent's facing.
inline constexpr RomData kThrowTurns{
    "thrown-path side turns",
    0x800E7060,
    Layout::word,
    4,
    4,
    "func_800D6EA0, func_800DE938, func_800DE680, func_800A9F84, func_800AA3F8, func_800D4D4C, func_800AFEFC, "
    "func_800CE4FC, func_800CC3A4, func_800BDC60, func_800BC888"};
inline constexpr RomData kThrowSideDistances{
    "thrown-path distances from the side point", 0x800E8FC8, Layout::float32, 4, 2, "func_800D6EA0"};
inline constexpr RomData kThrowSideTargets{
    "thrown-path side coordinates of action 0x55", 0x800E8FD0, Layout::float32, 4, 4, "func_800D6EA0"};
// The aim of the edge and flying moves: the points move 177 aims at by arena
// side {x, z} (with the side bit of flags A, and without), and the total rise
// of the two high jumps.
inline constexpr RomData kAimPointsSideBit{
    "aim points of move 177 with the side bit", 0x800E78DC, Layout::record, 8, 4, "func_800BC888"};
inline constexpr RomData kAimPoints{"aim points of move 177", 0x800E78FC, Layout::record, 8, 4, "func_800BC888"};
inline constexpr RomData kHighJumpRise{"rise of the high jumps", 0x800E86F8, Layout::float64, 8, 1, "func_800BC888"};
// The climb starts at this distance from its corner point.
inline constexpr RomData kClimbDistance{
    "climb distance from the corner point", 0x800E87A0, Layout::float64, 8, 1, "func_800BDC60"};
// The charged strike released beyond it swings the far strike.
inline constexpr RomData kFarStrikeDistance{"far-strike distance", 0x800E8C10, Layout::float64, 8, 1, "func_800CCE78"};
inline constexpr RomData kSteeringThresholds{
    "thrown-path steering thresholds", 0x800E8FE0, Layout::float64, 8, 4, "func_800D6EA0"};
// The drag hold: the distance per struggle press, times the strength factor.
inline constexpr RomData kDragFactor{"drag hold distance factor", 0x800E8D38, Layout::float64, 8, 1, "func_800D31C0"};
// The eight-direction hold: the heading of each direction 0..7 (the
// eight-way codes' headings from code 1 on), the edge windows of the
// leader's body point (28 doubles), the outer thresholds of the sides with
// the coordinate pushed to beside each, and the follower's offset (x, z)
// from its body point when the pair is set apart.
inline constexpr RomData kHoldDirectionHeadings{
    "eight-direction hold headings", kDirectionHeadings.address + 4, Layout::word, 4, 8, "func_800D3560"};
inline constexpr RomData kHoldEdgeWindows{
    "eight-direction hold edge windows", 0x800E8D78, Layout::float64, 8, 28, "func_800D4D4C"};
inline constexpr RomData kHoldOuterThresholds{
    "eight-direction hold outer thresholds", 0x800E8E58, Layout::float64, 16, 4, "func_800D4D4C"};
inline constexpr RomData kHoldOuterTargets{
    "eight-direction hold outer targets", 0x800E8E60, Layout::float32, 16, 4, "func_800D4D4C"};
inline constexpr RomData kHoldFollowerOffset{
    "eight-direction hold follower offset", 0x800E8E94, Layout::float32, 4, 2, "func_800D5A58"};
// The follower's offset follows the last target.
static_assert(kHoldEdgeWindows.end() == kHoldOuterThresholds.address &&
              kHoldOuterTargets.end() - kHoldOuterTargets.element_size + 4 == kHoldFollowerOffset.address);
// The running carry: the two direction masks of each arena side, the side
// lines beyond which a third participant counts, and the run's ends (low and
// high x on sides 0 and 2, low and high z on sides 1 and 3).
inline constexpr RomData kCarryMasksA{"running carry first masks", 0x800E7AB0, Layout::halfword, 2, 4, "func_800D6418"};
inline constexpr RomData kCarryMasksB{
    "running carry second masks", 0x800E7AB8, Layout::halfword, 2, 4, "func_800D6418"};
inline constexpr RomData kCarryThirdLines{
    "running carry side lines of third participants", 0x800E8EC8, Layout::float64, 8, 4, "func_800D6760"};
inline constexpr RomData kCarryRunEnds{
    "running carry ends of the run", 0x800E8EE8, Layout::float64, 8, 4, "func_800D6BD8"};
// The walking hold: the direction bits of each axis code that move the pair
// in the variant (two per code), and the factors of a diagonal step's x and z.
inline constexpr RomData kWalkingHoldMasks{
    "walking hold direction masks", 0x800E7AC0, Layout::halfword, 2, 4, "func_800DC0B4"};
inline constexpr RomData kWalkingHoldDiagonalX{
    "walking hold diagonal x factor", 0x800E9070, Layout::float64, 8, 1, "func_800DC0B4"};
inline constexpr RomData kWalkingHoldDiagonalZ{
    "walking hold diagonal z factor", 0x800E9078, Layout::float64, 8, 1, "func_800DC0B4"};
// The corner exchange: how far apart along the arena side two partners may stand.
inline constexpr RomData kAlongSideLimit{
    "corner exchange along-side distance", 0x800E90E0, Layout::float64, 8, 1, "func_800DE418"};
inline constexpr RomData kEightWayDirectionMasks{
    "direction bits allowed by eight-way code", 0x800E708E, Layout::halfword, 2, 9, "func_800D84A4"};
// The coordinates of the out-of-play waiting points that are not round
// numbers: first side's x of side 2 and z of side 3, second side's x of
// side 0 and z of side 1.
inline constexpr RomData kWaitingPointCoordinates{
    "out-of-play waiting-point coordinates", 0x800E8910, Layout::float32, 4, 4, "func_800C23D0"};

// The start checks: a side's two direction masks, the direction toward each
// corner and the edge of each side from which its corner starts, the reach
// margins of the five paired starts and the distance limit of the pair with
// a kneeling opponent. A carry compares the first masks with the body-box
// correction's edge bits to find it has reached its side.
inline constexpr RomData kStartSideMasks{
    "start checks' first direction masks of the sides",          0x800E7070, Layout::halfword, 2, 4,
    "func_800B93F0, func_800C227C, func_800C83F4, func_800C8BC4"};
inline constexpr RomData kStartSecondSideMasks{
    "start checks' second direction masks of the sides", 0x800E7078, Layout::halfword, 2, 4, "func_800B93F0"};
inline constexpr RomData kCornerDirectionMasks{
    "direction masks toward the corners", 0x800E78C0, Layout::halfword, 2, 4, "func_800BA1E8"};
inline constexpr RomData kEdgeCornerMasks{
    "edge masks of the corner start by side", 0x800E78C8, Layout::halfword, 2, 4, "func_800BA1E8"};
inline constexpr RomData kPairReachMargins{"paired starts' reach margins",
                                           0x800E8600,
                                           Layout::float64,
                                           8,
                                           5,
                                           "func_800B9E44, func_800B9FE8, func_800BA448, func_800BAA0C, func_800BADA4"};
inline constexpr RomData kKneelingPairLimit{
    "distance limit of the pair with a kneeling opponent", 0x800E8628, Layout::float64, 8, 1, "func_800BADA4"};

// The standing movement steps: the edge mask and the outside stop heading of
// the even and odd sides, four floor points outside the arena, the distance
// limit of action 0x4F, the side window, threshold and lines of the side
// position, the corner command window and the corner clearance (its limit,
// then the distance it puts back).
inline constexpr RomData kParityEdgeMasks{
    "edge masks of the even and odd sides", 0x800E7890, Layout::word, 4, 2, "func_800B7A60"};
inline constexpr RomData kParityStopHeadings{
    "outside stop headings of the even and odd sides", 0x800E7898, Layout::word, 4, 2, "func_800B7A60"};
inline constexpr RomData kFloorPoints{"floor points outside the arena", 0x800E78A0, Layout::record,
                                      match::CornerPoint::size,         4,          "func_800B7A60"};
inline constexpr RomData kWalkStrikeLimit{
    "distance limit of action 0x4F", 0x800E85A0, Layout::float64, 8, 1, "func_800B87DC"};
inline constexpr RomData kSideWindow{
    "side window of the side position", 0x800E85A8, Layout::float64, 8, 2, "func_800B8DD0"};
inline constexpr RomData kSideThreshold{
    "side threshold of the side position", 0x800E85B8, Layout::float64, 8, 1, "func_800B8DD0"};
inline constexpr RomData kSideLineValues{
    "side lines of the side position", 0x800E85C0, Layout::float64, 8, 4, "func_800B8DD0"};
inline constexpr RomData kCornerCommandWindow{"corner command window", 0x800E85E0, Layout::float64, 8, 2,
                                              "func_800B9058"};
inline constexpr RomData kCornerClearance{"corner clearance", 0x800E85F0, Layout::float64, 8, 2, "func_800B92D4"};

// The contest ratings' situation chances: threshold tables of short entries
// {threshold, chance} and long ones {threshold, 2 bytes, float chance},
// searched from the first entry for the first threshold at or below the key
// (the counts are the room up to the next table), a float chance by the
// second situation level, a halfword term by profile value 0x1B, the rows of
// kind 12 and the factors of the reciprocal forms.
inline constexpr RomData kSituationKind0{
    "situation kind 0 by meter", 0x800E6D60, Layout::record, 4, 6, "func_8009EBF0"};
inline constexpr RomData kSituationKind1{
    "situation kind 1 by meter", 0x800E6D78, Layout::record, 4, 6, "func_8009EBF0"};
inline constexpr RomData kSituationKind2{
    "situation kind 2 by health value", 0x800E6D90, Layout::record, 8, 5, "func_8009EBF0"};
inline constexpr RomData kSituationKind3{
    "situation kind 3 by meter", 0x800E6DB8, Layout::record, 4, 6, "func_8009EBF0"};
inline constexpr RomData kSituationKind7{
    "situation kind 7 by health value", 0x800E6DD0, Layout::record, 8, 4, "func_8009EBF0"};
inline constexpr RomData kSituationKind8{
    "situation kind 8 divisors by health value", 0x800E6DF0, Layout::record, 8, 2, "func_8009EBF0"};
inline constexpr RomData kSituationKind9{
    "situation kind 9 by meter", 0x800E6E00, Layout::record, 8, 5, "func_8009EBF0"};
inline constexpr RomData kSituationKind11{
    "situation kind 11 by meter", 0x800E6E28, Layout::record, 4, 4, "func_8009EBF0"};
inline constexpr RomData kSituationLevelChances{
    "situation kind 5 chances by level", 0x800E6E38, Layout::float32, 4, 6, "func_8009EBF0"};
inline constexpr RomData kSituationProfileTerms{
    "situation kind 6 terms by profile value", 0x800E6E50, Layout::halfword, 2, 4, "func_8009EBF0"};
inline constexpr RomData kSituationKind12Rows{
    "situation kind 12 rows by health value", 0x800E6E58, Layout::record, 20, 5, "func_8009EBF0"};
inline constexpr RomData kSituationKind13{
    "situation kind 13 by meter", 0x800E6EBC, Layout::record, 4, 5, "func_8009EBF0"};
inline constexpr RomData kSituationKind15{
    "situation kind 15 by countdown", 0x800E6ED0, Layout::record, 4, 8, "func_8009EBF0"};
inline constexpr RomData kSituationFactors{
    "situation factors of kinds 4, 6, 8, 10, 14", 0x800E7E20, Layout::float64, 8, 5, "func_8009EBF0"};

// The CPU state routines: the direction bits of the eight sectors (the
// eight-way codes' masks from code 1 on) and toward each corner, an angle per
// sector (the eight-way codes' headings from code 1 on), the side points, the
// value list of the held directions, and the limits and factors of the
// states' rows. Each reaction state has two health factors (high, low) and a
// chance multiplier, or a fixed one in its code.
inline constexpr RomData kSectorDirections{"direction bits of the sectors",
                                           kEightWayDirectionMasks.address + 2,
                                           Layout::halfword,
                                           2,
                                           8,
                                           "func_800E55E8, func_800E02D4, func_800E08A8, func_800C20E8"};
inline constexpr RomData kCornerDirections{"direction bits toward the corners", 0x800E7080, Layout::halfword, 2, 4,
                                           "func_800E4938, func_800E4B3C"};
inline constexpr RomData kSectorAngles{
    "angles of the sectors", kDirectionHeadings.address + 4, Layout::word, 4, 8, "func_800E2950, func_800E3060"};
inline constexpr RomData kSidePoints{"side points",
                                     0x800E7010,
                                     Layout::record,
                                     8,
                                     4,
                                     "func_800A8F94, func_800E4F8C, func_800A9F84, func_800AA3F8, func_800CC3A4"};
// Up to the end camera codes.
inline constexpr RomData kHeldDirectionPicks{
    "value list of the held directions", 0x800E7BA0, Layout::record, 4, 4, "func_800E1350"};
inline constexpr RomData kState7Terms{
    "state 7 distance limit and skill factor", 0x800E92A8, Layout::float64, 8, 2, "func_800E02D4"};
inline constexpr RomData kState9DistanceLimit{"state 9 distance limit", 0x800E92D0, Layout::float64, 8, 1,
                                              "func_800E0AA4"};
inline constexpr RomData kState11DistanceLimit{
    "state 11 distance limit", 0x800E92D8, Layout::float64, 8, 1, "func_800E0EDC"};
inline constexpr RomData kReaction16Factors{
    "state 16 health factors", 0x800E92F4, Layout::float32, 4, 2, "func_800E1B48"};
inline constexpr RomData kReaction16Multiplier{
    "state 16 chance multiplier", 0x800E9300, Layout::float64, 8, 1, "func_800E1B48"};
inline constexpr RomData kReaction17Factors{
    "state 17 health factors", 0x800E9308, Layout::float32, 4, 2, "func_800E1C8C"};
inline constexpr RomData kReaction17Multiplier{
    "state 17 chance multiplier", 0x800E9310, Layout::float64, 8, 1, "func_800E1C8C"};
inline constexpr RomData kReaction18Factors{
    "state 18 health factors", 0x800E9318, Layout::float32, 4, 2, "func_800E1DF4"};
inline constexpr RomData kState19Distances{
    "state 19 distance limits (far, near)", 0x800E9320, Layout::float64, 8, 2, "func_800E1F64"};
inline constexpr RomData kState27DistanceLimit{
    "state 27 distance limit", 0x800E9330, Layout::float64, 8, 1, "func_800E2950"};
inline constexpr RomData kAction61TimingFactor{
    "skill factor of the action 61 timing", 0x800E9338, Layout::float64, 8, 1, "func_800E2E80"};
inline constexpr RomData kSituation6TimingFactor{
    "skill factor of the situation 6 timing", 0x800E9340, Layout::float64, 8, 1, "func_800E3608"};
inline constexpr RomData kState33ReachMargin{
    "state 33 margin over the reach", 0x800E9348, Layout::float64, 8, 1, "func_800E36EC"};
inline constexpr RomData kReaction37Factors{
    "state 37 health factors", 0x800E9350, Layout::float32, 4, 2, "func_800E3D18"};
inline constexpr RomData kState40CornerDistance{
    "state 40 corner distance", 0x800E9358, Layout::float64, 8, 1, "func_800E4758"};

// ---- Front-end overlay data ----------------------------------------------------

// 0x800D5340 is read both as the option presets (nine 12-byte rows, the
// first ten bytes the match options) and as the pie order table; no reader
// relies on the two at once.
inline constexpr RomData kOptionPresets{"option presets", 0x800D5340, Layout::record, 12, 9, "func_800A3000"};
// Tally category k covers the pairs bound k .. bound k + 1 - 1.
inline constexpr RomData kCategoryBounds{"tally category bounds", 0x800D5330, Layout::halfword, 2, 7, "func_800B2064"};
// Each the 1-based index of the last counter byte of a group.
inline constexpr RomData kCounterGroups{"counter byte groups", 0x800D532C, Layout::byte, 1, 3, "func_800B4404"};
inline constexpr RomData kPieOrder{
    "pie order table", 0x800D5340, Layout::byte, 1, 7, "the category screen, func_8009CE50"};
// An option descriptor's value count is its halfword +2.
inline constexpr RomData kOptionDescriptors{"option descriptors", 0x800D4A98, Layout::record, 8, 10, "func_800A3000"};
inline constexpr uint32_t kOptionValueCount = 2;
// Rows of the option pages: ten default match options and, at +10, the text
// item of the page's header.
inline constexpr RomData kOptionPageRows{"option page rows", 0x800D4A40, Layout::record, 12, 7, "func_800A9910"};
inline constexpr uint32_t kOptionPageText = 10;
inline constexpr RomData kButtonDefaults{"button assignment defaults", 0x800D4B14, Layout::byte, 1, 7, "func_800A3170"};
// The general options' defaults, option bytes 0x0C..0x12.
inline constexpr RomData kGeneralOptionDefaults{
    "general option defaults", 0x800D4B0C, Layout::byte, 1, 7, "func_800B8B84"};
// The pak save image's items (front_end::PakItemEntry): ranges on the
// 32-byte grid of the note layer.
inline constexpr RomData kPakItems{"pak save items", 0x800D5BA0, Layout::record, 8, 41, "func_800B92C0, func_800B9CE8"};
inline constexpr RomData kPakNoteName{"pak note name", 0x800D5CE8, Layout::byte, 1, 16, "func_800B976C, func_800B999C"};
inline constexpr RomData kPakNoteExtension{"pak note extension",          0x800D5CF8, Layout::byte, 1, 4,
                                           "func_800B976C, func_800B999C"};
// The note list's texts: two bytes of text per pak character code, the two
// bytes between a name and its extension, and the text of an entry past the
// list; the name and extension base of the sixteen test notes.
inline constexpr RomData kPakCharacters{"pak character texts", 0x800D5D24, Layout::record, 2, 256, "func_800B95AC"};
inline constexpr RomData kPakNoteSeparator{"pak note separator", 0x800D5F28, Layout::byte, 1, 2, "func_800B9E9C"};
inline constexpr RomData kPakTestNoteExtension{
    "pak test note extension", 0x800D5F2C, Layout::byte, 1, 4, "func_800BC58C"};
inline constexpr RomData kPakTestNoteName{"pak test note name", 0x800D5D10, Layout::byte, 1, 16, "func_800BC58C"};
inline constexpr RomData kPakNoNoteText{"pak text of no note", 0x800D79A0, Layout::byte, 1, 1, "func_800BA088"};
// The credits: pages of {first line, line count}, ended by a negative first
// line, over the line records {text, kind, closing}.
inline constexpr RomData kCreditPages{
    "credit pages", 0x800D6930, Layout::record, 8, 24, "func_800BEA60, func_800BEE00"};
inline constexpr RomData kCreditLines{
    "credit lines", 0x800D6618, Layout::record, 8, 99, "func_800BEA60, func_800BEAC0"};
inline constexpr RomData kScreenDescriptors{"screen descriptors", 0x800D4884, Layout::record, 12, 36,
                                            "the screen driver"};
inline constexpr RomData kScreenViews{
    "screen views", 0x800D47EC, Layout::record, 16, 4, "the screen driver, func_800A393C"};
// The grid screens' x offsets: screens 23 and 24 beside the slide, then at
// their fixed places.
// The level state's marker offsets beside a level number: x right of the
// centre, y, x left of it.
inline constexpr RomData kMarkerOffsets{
    "participant marker offsets", 0x800D7940, Layout::float64, 8, 3, "func_800AF4A0"};
// The descriptor pages' x steps: screen 6's shift while no group is complete
// (func_800B0A24), screen 7's step after the first of an odd count, and its
// other steps.
inline constexpr RomData kDescriptorSteps{"descriptor steps", 0x800D7958, Layout::float64, 8, 3, "func_800B0B94"};
inline constexpr RomData kGridSlideOffsets{"grid slide offsets", 0x800D7380, Layout::float64, 8, 4, "func_800A393C"};
// The screens' placements (indexed by a byte), the initial slot table up
// to the descriptors, the element nodes' vertex array and display list, and
// the zoom's step per frame.
inline constexpr RomData kElementPlacements{
    "element placements", 0x800D18F0, Layout::record, 16, 256, "func_800968E0, func_800978E8, func_80096D00"};
inline constexpr RomData kInitialSlots{"initial element slots", 0x800D482C, Layout::record, 8, 11, "func_800968E0"};
inline constexpr RomData kElementNodeVertices{"element node vertices",       0x800D4B20, Layout::record, 16, 6,
                                              "func_80098FD8, func_800C1560"};
inline constexpr RomData kElementNodeList{
    "element node display list", 0x800D4B80, Layout::record, 8, 1, "func_800968E0, func_80098FD8, func_800C1560"};
inline constexpr RomData kZoomStep{"screen zoom step", 0x800D7308, Layout::float64, 8, 1, "func_80099238"};
// The element animation's constants: the y correction of every pose, the
// brightness of a fixed pulse, and the scale of a vanished class 11 element.
inline constexpr RomData kPoseYCorrection{
    "element pose y correction", 0x800D72F8, Layout::float64, 8, 1, "func_80097F94"};
inline constexpr RomData kFixedPulse{"element fixed pulse", 0x800D7300, Layout::float32, 4, 1, "func_80097F94"};
inline constexpr RomData kVanishedScale{"vanished element scale", 0x800D7304, Layout::float32, 4, 1, "func_80097F94"};
// The element interpreter's tables: image keys by type (the generic kinds
// index them by the whole type, so a kind no row names reads past them),
// 8-byte picture entries, the two-value gauge's keys and its bases, one
// word every 8 bytes (reaching into the option descriptors).
inline constexpr RomData kImageKeys{"element image keys", 0x800C86F0, Layout::halfword, 2, 36, "func_80096D00"};
inline constexpr RomData kPictureEntries{"element picture entries", 0x800C8738, Layout::record, 8, 46, "func_80096D00"};
inline constexpr RomData kGaugeKeys{"gauge image keys", 0x800C8888, Layout::halfword, 2, 256, "func_80096D00"};
inline constexpr RomData kGaugeBases{"gauge key bases", 0x800D4A94, Layout::record, 8, 1, "func_80096D00"};
// The 2D image services' data: the blit's four screen vertices (the name
// strip loads eight from there, running into the icon vertices), the fixed
// IA16 palette of the element pictures and the nine-part frame's list.
inline constexpr RomData kBlitVertices{
    "blit vertices", 0x800CEAE0, Layout::record, 16, 8, "func_8009184C, func_800935C4, func_80093880"};
inline constexpr RomData kPicturePalette{
    "picture palette", 0x800D5B20, Layout::halfword, 2, 16, "func_800B7848, func_800B7924"};
inline constexpr RomData kFrameList{"nine-part frame display list", 0x800D5B40, Layout::record, 8, 1, "func_800B7824"};
// The text items' data: descriptors 0..216, the lists of items 218..312 (a
// word per item number from 0, each the address of halfword descriptor
// numbers), the message texts (read without a bound) and the empty text.
inline constexpr RomData kStaticTextItems{
    "static text item descriptors", 0x800CBF34, Layout::record, 8, 217, "func_80094254"};
inline constexpr RomData kTextItemLists{"text item lists", 0x800CC598, Layout::word, 4, 313, "func_80094254"};
inline constexpr RomData kMessages{"message texts", 0x800CA4D8, Layout::word, 4, 1, "func_80095790"};
inline constexpr RomData kEmptyText{"empty text", 0x800CEC30, Layout::byte, 1, 1, "func_80093E8C"};
// The 2D drawers' static lists around every vertex-path drawing, and the
// picture records (a file id, width and height each) by picture number.
inline constexpr RomData kVertexDrawingList{
    "vertex drawing set-up list", 0x800CEA90, Layout::record, 8, 1, "func_80091FDC, func_80092490, func_8009262C"};
inline constexpr RomData kVertexDrawingEnd{
    "vertex drawing end list", 0x800CEAC0, Layout::record, 8, 1, "func_80091FDC, func_80092490, func_8009262C"};
inline constexpr RomData kPictureRecords{"picture records", 0x800C7F38, Layout::record, 8, 315, "func_80093B38"};
// The overlay layers' data: the 2D set-up list, the highlight's list and
// the attract sequence's timeline, ended by a record whose first frame is
// negative.
inline constexpr RomData kLayerSetUpList{"2D set-up list", 0x800CE9C0, Layout::record, 8, 1, "func_8009611C"};
// The panels' vertex tables, and the word holding the framed picture's list.
inline constexpr RomData kFrameVertices{"frame vertices", 0x800CEB60, Layout::record, 16, 13, "func_80092AE0"};
inline constexpr RomData kIconVertices{"icon vertices", 0x800CEB20, Layout::record, 16, 4, "func_80092F90"};
inline constexpr RomData kFramedPictureList{
    "framed picture list word", 0x800D1980, Layout::word, 4, 1, "func_800927A4"};
// The set-up panel's frame picture (an entry of the element image keys), the
// name strip's span over widths of 160 texels and more, and the scale from
// a panel position to the screen.
inline constexpr RomData kFramePicture{"set-up frame picture", 0x800C8714, Layout::halfword, 2, 1, "func_800935C4"};
inline constexpr RomData kNameStripSpan{"name strip span", 0x800D72C0, Layout::float64, 8, 1, "func_8009312C"};
inline constexpr RomData kPanelPositionScale{
    "set-up panel position scale", 0x800D72C8, Layout::float64, 8, 1, "func_80093880"};
// The character grid's tables: the codes of the rows that carry a marker,
// in row order, the code of the row that ends every page, the markers, the
// rows (ended by a row whose first byte is 0), the blank cell, the text the
// page's set-up returns and the fixed names (the higher numbers reach into
// the tables that follow).
inline constexpr RomData kGridCodes{"grid marker codes", 0x800CCA7C, Layout::halfword, 2, 44, "func_8009526C"};
inline constexpr RomData kGridEndCode{"grid end code", 0x800CCAD4, Layout::halfword, 2, 1, "func_80095398"};
inline constexpr RomData kGridMarkers{"grid markers", 0x800CCAD8, Layout::record, 4, 44, "func_80095398"};
inline constexpr RomData kGridRows{"grid rows", 0x800CCB90, Layout::record, 30, 1, "func_800951D8"};
inline constexpr RomData kGridBlankCell{"grid blank cell", 0x800CEC8C, Layout::halfword, 2, 1, "func_80095398"};
inline constexpr RomData kGridPageText{"grid page text word", 0x800CEC88, Layout::word, 4, 1, "func_800956F0"};
inline constexpr RomData kFixedNames{"fixed name texts", 0x800CEC90, Layout::word, 4, 128, "func_800956A8"};
// The composed texts' short fixed texts: nine separators 4 bytes apart, the
// 6 bytes between two joined names and the byte that closes them.
inline constexpr RomData kTextSeparators{
    "composed text separators", 0x800D7290, Layout::record, 4, 9, "func_8009489C, func_800949FC, func_80094DF0"};
inline constexpr RomData kNameJoint{"joined names separator", 0x800CEC78, Layout::byte, 1, 6, "func_80094534"};
inline constexpr RomData kNameJointEnd{"joined names end", 0x800CEC80, Layout::byte, 1, 1, "func_80094534"};
// The title scene's four-model script, ended by a step whose command is 0.
inline constexpr RomData kModelScript{"four-model script", 0x800D69F0, Layout::record, 16, 1, "func_800C17BC"};
inline constexpr RomData kCurtainList{"curtain display list", 0x800CEC38, Layout::record, 8, 1, "func_8009104C"};
inline constexpr RomData kHighlightList{"highlight display list", 0x800CED90, Layout::record, 8, 1, "func_80096654"};
inline constexpr RomData kTimeline{
    "attract timeline", 0x800CEC9C, Layout::record, 20, 1, "func_80095A74, func_80095C44"};
// The participant panels' layouts: one per mode class, four {x, y, h}
// halfword entries each, one entry a position.
inline constexpr RomData kPanelLayouts{"participant panel layouts", 0x800D5270, Layout::record, 24, 6, "func_800A36E8"};
// The pair index of entries a != b is byte min(a, b) (signed) + max(a, b).
inline constexpr RomData kPairIndexBases{"league pair index bases", 0x800D5300, Layout::byte, 1, 8, "func_800A5584"};
// Word n points to the n - 1 slot descriptors of a bracket of n entries:
// bits 0..3 winner's destination, 4..7 second, 8..11 first, 12..14 round.
inline constexpr RomData kBracketDescriptors{
    "bracket slot descriptor lists", 0x800D2890, Layout::word, 4, 9, "func_800A351C, func_800A3340, func_800A4A84"};
// Four masks of 64 words, 0 bits marked: face, head, part 3 by body bit 7 clear, set.
inline constexpr RomData kMarkMasks{"entity mark masks", 0x8002DA30, Layout::word, 4, 4 * 64, "func_8000C6A0"};

// Shadow blobs of parts 1..19: mode (0 none, 1..4 reference point), minimum length, length factor.
inline constexpr RomData kShadowModes{"shadow modes of parts 1..19", 0x8002D43D, Layout::byte, 1, 19, "func_8000D23C"};
inline constexpr RomData kShadowMinimumLengths{"shadow minimum lengths", 0x8002D450, Layout::byte, 1, 20,
                                               "func_8000D23C"};
inline constexpr RomData kShadowLengthFactors{"shadow length factors", 0x8002D464, Layout::float32, 4, 20,
                                              "func_8000D23C"};
inline constexpr RomData kRaisedFloorHalfSize{"raised floor half-size", 0x80033FD0, Layout::float64, 8, 1,
                                              "func_8000CCBC"};
inline constexpr RomData kShadowDegreeDivisor{"shadow angle divisor", 0x80033FD8, Layout::float64, 8, 1,
                                              "func_8000D23C"};

// Character tables of the body assembly: head sets by group, member and set;
// part model tables by body type (the size-class scales follow at
// 0x8002E5B0); the part byte of parts 1..19. The first-creation flag is set
// in the image and cleared by the first creation.
inline constexpr RomData kHeadSets{"character head sets", 0x8002F150, Layout::word, 4, 32, "func_8000BB8C"};
inline constexpr RomData kPartModelTables{"part model tables", 0x8002E500, Layout::word, 4, 44, "func_8000BB8C"};
inline constexpr RomData kPartBytes{"part bytes of parts 1..19",   0x8002DE31, Layout::byte, 1, 19,
                                    "func_8000BB8C, func_8000BF70"};
inline constexpr RomData kEntityFirstCreation{
    "entity first-creation flag", 0x80032B70, Layout::word, 4, 1, "func_8000C854"};

// The element drawers' tables: the panel's bar colours and the players'
// colours (RGB triples), the messages of the value, card and message
// elements by parameter, the card's second numbers, the badge pictures by
// parameter, the value's factors by the scene option, the card's caption and
// its background list.
inline constexpr RomData kBarColours{"panel bar colours", 0x800D4CD4, Layout::record, 3, 8, "func_8009BDF8"};
inline constexpr RomData kPlayerColours{"player colours", 0x800D4CEC, Layout::record, 3, 8, "func_8009BDF8"};
inline constexpr RomData kValueMessages{"value messages", 0x800D4BC0, Layout::halfword, 2, 6, "func_8009CB70"};
inline constexpr RomData kCardNumbers{"card second numbers", 0x800D4BCC, Layout::byte, 1, 12, "func_8009E374"};
inline constexpr RomData kCardMessages{"card messages", 0x800D4BD8, Layout::halfword, 2, 28, "func_8009E374"};
inline constexpr RomData kMessagePictures{"message pictures", 0x800D4C10, Layout::halfword, 2, 70, "func_8009D3C4"};
inline constexpr RomData kBadgePictures{"badge pictures", 0x800D4C9C, Layout::halfword, 2, 24, "func_800A2F0C"};
inline constexpr RomData kValueFactors{"value factors", 0x800D4CCC, Layout::halfword, 2, 4, "func_8009CB70"};
inline constexpr RomData kCardCaption{"card caption", 0x800D7310, Layout::byte, 1, 1, "func_8009E374"};
inline constexpr RomData kCardList{"card background list", 0x800CEDF0, Layout::record, 8, 1, "func_8009E374"};
// The HUD's picture ids (s16 texel file ids; a pair's palette is the next
// file down where the HUD loads one), the record words of its clock and
// layer nodes and the panels' layout positions.
inline constexpr RomData kEndBannerOverlayTexels{
    "end banner overlay texels", 0x800E651C, Layout::halfword, 2, 7, "func_800952EC"};
inline constexpr RomData kEndBannerTexels{"end banner texels", 0x800E652C, Layout::halfword, 2, 7, "func_800952EC"};
inline constexpr RomData kTimedBannerTexels{"timed banner texels", 0x800E654C, Layout::halfword, 2, 7, "func_800952EC"};
inline constexpr RomData kPairNoticeTexels{
    "two-participant notice texels", 0x800E65FC, Layout::halfword, 2, 2, "func_800952EC"};
inline constexpr RomData kStartBannerTexels{"start banner texels", 0x800E6600, Layout::halfword, 2, 3, "func_800952EC"};
inline constexpr RomData kBadgeTexels{"controller badge pictures", 0x800E6630, Layout::halfword, 2, 5, "func_800952EC"};
inline constexpr RomData kPanelX{"panel x by layout", 0x800E664C, Layout::halfword, 2, 4, "func_80095F20"};
inline constexpr RomData kPanelY{"panel y by layout", 0x800E6654, Layout::halfword, 2, 4, "func_80095F20"};
inline constexpr RomData kClockNodeWord{"clock node record word", 0x800E6860, Layout::word, 4, 1, "func_800925E0"};
inline constexpr RomData kHudLayerWord{"HUD layer record word", 0x800E6864, Layout::word, 4, 1, "func_800927EC"};

// The flat layers' text styles (a 16-colour palette each), the pause
// panel's texts, label heights, button masks and the layers' record words.
inline constexpr RomData kStylePalettes{"text style palettes", 0x800E64F0, Layout::word, 4, 6, "func_80098B84"};
inline constexpr RomData kPauseLabelTexts{"pause label texts", 0x800E66B0, Layout::word, 4, 13, "func_8009A900"};
inline constexpr RomData kPauseLabelY{"pause label heights", 0x800E66E4, Layout::halfword, 2, 13, "func_8009A900"};
inline constexpr RomData kPausePromptTexts{"pause prompt texts", 0x800E6700, Layout::word, 4, 2, "func_8009A900"};
inline constexpr RomData kPauseMaskIndexes{"pause entry mask indexes", 0x800E6708, Layout::byte, 1, 5, "func_8009A900"};
inline constexpr RomData kPauseMasks{"pause button masks", 0x800E6710, Layout::halfword, 2, 2, "func_8009AE40"};
inline constexpr RomData kPausingPlayerTexts{"pausing player texts", 0x800E6714, Layout::word, 4, 4, "func_8009A900"};
inline constexpr RomData kCalloutX{"callout record x", 0x800E6698, Layout::halfword, 2, 3, "func_800992F0"};
inline constexpr RomData kCalloutY{"callout record y", 0x800E66A0, Layout::halfword, 2, 2, "func_800992F0"};
// The third record's y is the band's top.
inline constexpr RomData kCalloutBandTop{"callout band top", 0x800E66A4, Layout::halfword, 2, 1, "func_800994C0"};
inline constexpr RomData kFurtherTextX{"further text x", 0x800E6670, Layout::halfword, 2, 6, "func_80099734"};
inline constexpr RomData kFurtherTextY{"further text y", 0x800E667C, Layout::halfword, 2, 6, "func_80099734"};
inline constexpr RomData kBannerTexels{"result banner texels", 0x800E6690, Layout::halfword, 2, 2, "func_80099734"};
// The end-of-match line's fixed texts, zero-terminated, one after another.
inline constexpr RomData kEndLineTexts{"end-of-match texts", 0x800E6A00, Layout::byte, 1, 0x94, "func_80099D40"};
inline constexpr RomData kTextLayerRecordWord{"text layer record word", 0x800E6A94, Layout::word, 4, 1,
                                              "func_8009A108"};
inline constexpr RomData kPauseLayerRecordWord{
    "pause layer record word", 0x800E6C20, Layout::word, 4, 1, "func_8009A900"};

// The HUD drawers' per-phase anchors, scales and steps: the zoom-in banner's
// first anchor pair, zoom step and the anchor pairs of its later phases;
// the countdown digit's scale pairs; the sliding banner's anchor pairs; the
// timed banner's scales; the start banner's two zoom steps; the
// two-participant notice's anchors; the sliding banner's shake offsets.
inline constexpr RomData kZoomFirstAnchors{
    "zoom-in banner first anchors", 0x800E6868, Layout::float32, 4, 2, "func_80092D4C"};
inline constexpr RomData kHudZoomStep{"zoom-in banner step", 0x800E6870, Layout::float64, 8, 1, "func_80092D4C"};
inline constexpr RomData kZoomAnchors{"zoom-in banner anchors", 0x800E6878, Layout::float32, 4, 16, "func_80092D4C"};
inline constexpr RomData kCountdownScales{"countdown scales", 0x800E68B8, Layout::float32, 4, 8, "func_800935E8"};
inline constexpr RomData kSlideAnchors{"sliding banner anchors", 0x800E68D8, Layout::float32, 4, 18, "func_80093D18"};
inline constexpr RomData kTimedScales{"timed banner scales", 0x800E6920, Layout::float32, 4, 9, "func_800944F8"};
inline constexpr RomData kStartZoomSteps{"start banner zoom steps", 0x800E6948, Layout::float64, 8, 2, "func_80094CAC"};
inline constexpr RomData kPairNoticeAnchors{
    "two-participant notice anchors", 0x800E69CC, Layout::float32, 4, 10, "func_800984C4"};
inline constexpr RomData kShakeOffsets{"sliding banner shake", 0x800E6660, Layout::byte, 1, 5, "func_80093D18"};

// The HUD hooks' tables: the clock characters' and countdown places' x, the
// end and timed banners' sound ids (negative = none) and, by option 0, the
// addresses of the timed-banner script's byte lists (entry, minute, second).
inline constexpr RomData kClockX{"clock character x", 0x800E6508, Layout::halfword, 2, 5, "func_800970FC"};
inline constexpr RomData kCountdownX{"countdown x", 0x800E6514, Layout::halfword, 2, 3, "func_800976E8"};
inline constexpr RomData kEndBannerSounds{"end banner sounds", 0x800E653C, Layout::halfword, 2, 7, "func_800976E8"};
inline constexpr RomData kTimedBannerSounds{"timed banner sounds",         0x800E655C, Layout::halfword, 2, 7,
                                            "func_800970FC, func_800976E8"};
inline constexpr RomData kScriptEntries{"timed script entries", 0x800E6588, Layout::word, 4, 5, "func_800970FC"};
inline constexpr RomData kScriptMinutes{"timed script minutes", 0x800E65B8, Layout::word, 4, 5, "func_800970FC"};
inline constexpr RomData kScriptSeconds{"timed script seconds", 0x800E65E8, Layout::word, 4, 5, "func_800970FC"};

// The participant panels: badge and icon x by layout, the pulse's two shape
// factors, the glow's anchor x, its scale terms (x factor and base, y factor
// and base) and its blink lengths by the seconds of full time left.
inline constexpr RomData kBadgeX{"badge x by layout", 0x800E6644, Layout::halfword, 2, 4, "func_800960A0"};
inline constexpr RomData kIconX{"status icon x by layout", 0x800E6608, Layout::halfword, 2, 4, "func_800960A0"};
inline constexpr RomData kPulseShape{"panel pulse shape", 0x800E6958, Layout::float64, 8, 2, "func_800960A0"};
inline constexpr RomData kGlowAnchorX{"glow anchor x", 0x800E6968, Layout::float32, 4, 1, "func_800960A0"};
inline constexpr RomData kGlowScale{"glow scale terms", 0x800E6970, Layout::float64, 8, 4, "func_800960A0"};
inline constexpr RomData kGlowBlinks{"glow blink lengths", 0x800E665C, Layout::byte, 1, 3, "func_800960A0"};

// The second set of element drawers' tables. The card tints (RGB triples,
// the seventh the chart's colour when it has no seventh sector) and the
// card captions by parameter lie beside the card messages; the row captions
// of the two-pair tables inside the message pictures. The row backings and
// the card's backing are static lists, the bracket table words by entry
// count, the chart's angle ratio D2 / D1, the command list's row shapes (six
// vertices a row, rows three apart) and page line, and the command list's
// heading and page-line entries of the gauge keys' table.
inline constexpr RomData kCardTints{"card and chart tints",        0x800D4B90, Layout::record, 3, 7,
                                    "func_8009DE4C, func_8009CE50"};
inline constexpr RomData kCardCaptions{"player card captions", 0x800D4BEC, Layout::halfword, 2, 17, "func_8009DE4C"};
inline constexpr RomData kRowCaptions{"table row captions", 0x800D4C18, Layout::halfword, 2, 38, "func_8009E5C8"};
inline constexpr RomData kHeaderRowList{"table header row list", 0x800D4E80, Layout::record, 8, 1, "func_8009E5C8"};
inline constexpr RomData kPairRowList{"two-pair row list", 0x800D4EC8, Layout::record, 8, 1, "func_8009E5C8"};
inline constexpr RomData kRecordRowList{"record row list", 0x800D4F00, Layout::record, 8, 1, "func_8009ED7C"};
inline constexpr RomData kSummaryRowList{"summary row list", 0x800D4F38, Layout::record, 8, 1, "func_8009EF78"};
inline constexpr RomData kRecordCardList{"record card list", 0x800D4F70, Layout::record, 8, 1, "func_800A08AC"};
inline constexpr RomData kBrackets{"bracket table", 0x800D2890, Layout::word, 4, 17, "func_80099E70"};
inline constexpr RomData kChartAngleDivisor{"chart angle D1", 0x800D7318, Layout::float64, 8, 1, "func_8009CE50"};
inline constexpr RomData kChartAngleFactor{"chart angle D2", 0x800D7320, Layout::float64, 8, 1, "func_8009CE50"};
inline constexpr RomData kChartOverlayList{"chart overlay list", 0x800D4E10, Layout::record, 8, 1, "func_8009CE50"};
inline constexpr RomData kCommandRowShapes{"command row shapes", 0x800D4FA0, Layout::record, 16, 27, "func_800A0B60"};
inline constexpr RomData kPageLineShape{"command page line shape", 0x800D5180, Layout::record, 16, 14, "func_800A0B60"};
inline constexpr RomData kCommandHeadings{
    "command heading entries", 0x800D5260, Layout::halfword, 2, 4, "func_800A0B60"};

// The no-participant sequence's falling character: its start height, the
// height below which it starts again from the standing height, and the
// height at which its animation steps on a frame.
inline constexpr RomData kDropStartY{"no-participant drop start y", 0x800E6804, Layout::float32, 4, 1, "func_800903D8"};
inline constexpr RomData kDropLowestY{
    "no-participant drop lowest y", 0x800E6808, Layout::float64, 8, 1, "func_800903D8"};
inline constexpr RomData kDropStepY{"no-participant drop step y", 0x800E6810, Layout::float64, 8, 1, "func_800903D8"};

// Hand-aligned in columns; new entries go at the end.
// clang-format off
inline constexpr RomData kCatalogue[] = {
    kSineCoefficients,      kSineInversePi,        kSinePiHigh,          kSinePiLow,
    kSineHugeResult,        kCosineCoefficients,   kCosineInversePi,     kCosinePiHigh,
    kCosinePiLow,           kCosineHugeResult,     kTrigQuietNan,        kAtanReflectAbove,
    kAtanReflectBelow,      kAtan2NegativeXAxis,   kAtan2QuarterTurnUpper, kAtan2QuarterTurnLower,
    kPerspectiveDegreeFactor, kRotationDegreeFactor, kPositionDegreeFactor, kViModeTable,
    kFrameVideoModes,
    kActionTable,           kCpuRoutineTable,      kCpuBaseSkill,        kCornerPoints,
    kDamageFactors,         kOptionPresets,        kPieOrder,            kOptionDescriptors,
    kScreenDescriptors,     kScreenViews,
    kElementPlacements,     kInitialSlots,         kElementNodeVertices, kElementNodeList,
    kZoomStep,              kImageKeys,            kPictureEntries,      kGaugeKeys,
    kGaugeBases,            kBlitVertices,         kPicturePalette,      kFrameList,
    kMainThreadInhibit,     kFrontEndDescriptor,   kMatchDescriptor,     kSoundPitches,
    kSoundVolumes,          kEventSoundNumbers,    kEventVolumes,        kEventPitches,
    kRumbleOnFrames,        kRumbleOffFrames,      kRumblePulses,        kEventRumbleKinds,
    kEffectSounds,          kSoundSetTables,       kVoiceVolumeCap,      kEventVariantThreshold,
    kGreyGreenWeight,       kGreyBlueWeight,       kGreyGreenWeightCopy, kGreyBlueWeightCopy,
    kSceneDegreeFactor,     kAngleWrapBounds,      kFillDepthBias,
    kCentRatioUp,           kCentRatioDown,        kResamplerLimit,      kResamplerReplacement,
    kEqualPower,            kRateTable,            kRateScale,           kRateFractionScale,
    kSmallCharacters,       kLargeCharacters,      kSmallPairs,          kLargePairs,
    kTextPaletteSetup,      kTextPalette,          kSmallFallbackGlyph,  kLargeFallbackGlyph,
    kDigitCharacters,       kDecimalSeparator,     kTextIcons,           kNumberSuffixes,
    kFrameMicrosecondsPerSecond, kVoiceMicrosecondsPerSecond,
    kDefaultTempo,          kSequenceTicksScale,   kSequenceSecondsScale,
    kEffectList1,           kEffectList2,          kEffectList5,         kEffectList3,
    kEffectList4,           kEffectListOther,      kEffectDepthScale,    kEffectParameterDepthScale,
    kBoneJoints,            kBoneOrder,            kBoneParents,         kEventRopeBytes,
    kContactSideBones,      kTransitionWeights,    kInBetweenWeights,    kSizeClassScales,
    kCharacterVariants,     kTurnFactor,           kLookAtOffset,        kTransitionFlip,
    kRotationUnit,          kHeadingSectorDivisor, kHeadingSectorOffset, kRopeContactBones,
    kRopeCornerY,           kRopeCornerZ,          kRopeCornerT,         kRopeCornerGrey,
    kRopeSetOfSide,         kRopeHeights,          kRopeRebound,         kRopeSideTurn,
    kRopeOutwardDamping,    kRopeRestThreshold,    kRopeDamping,         kMarkMasks,
    kShadowModes,           kShadowMinimumLengths, kShadowLengthFactors, kRaisedFloorHalfSize,
    kShadowDegreeDivisor,
    kSoundLargestDelay,     kSoundPitchFloor,      kSoundPitchReplacement, kMidiTicksScale,
    kMidiSecondsScale,      kMidiDefaultTempo,
    kHeadSets,              kPartModelTables,      kPartBytes,           kEntityFirstCreation,
    kAudioUcodeData,        kNodeMicrocode,        kNodeMicrocodeData,   kRangeMicrocode,
    kRangeMicrocodeData,
    kPoseYCorrection,       kFixedPulse,           kVanishedScale,
    kDrawClassHeight,       kEffectPointX,         kEffectPointZ,        kEffectModelLists,
    kEffectTurnDegrees,     kEffectClassHeight,    kEffectAngleDegrees,  kCameraSnapThreshold,
    kCameraTurn,            kGroupSpanFactor,      kPairSpanFactor,      kPairHeightLimit,
    kPairShotDistance,      kPairCentring,         kPairSwingWrap,       kPairSwingThreshold,
    kCueHeadingFactor,      kCueOrbitStep,         kCueShotFactors,      kCueWrap,
    kCueShotRadii,          kCueShotHeights,       kCameraChoiceStart,   kFreeCameraStart,
    kStaticTextItems,       kTextItemLists,        kMessages,            kEmptyText,
    kVertexDrawingList,     kVertexDrawingEnd,     kPictureRecords,      kLayerSetUpList,
    kHighlightList,         kTimeline,             kCurtainList,         kFrameVertices,
    kIconVertices,          kFramedPictureList,    kButtonDefaults,      kOptionPageRows,
    kOutsideCounts,         kFirstSideMasks,       kWinnerBits,          kLoserBits,
    kSelectionFileBases,    kDrawWords,            kCountSounds,         kTimeLimitMinutes,
    kCpuMasks,              kSinglesStarts,        kTeamStarts,          kSlotCommandBits,
    kFocusCodes,            kEntranceDoneBits,     kEntranceStartBits,   kResultScoreScale,     kFramePicture,        kNameStripSpan,
    kPanelPositionScale,    kGridCodes,            kGridEndCode,         kGridMarkers,
    kGridRows,              kGridBlankCell,        kGridPageText,        kFixedNames,
    kTextSeparators,        kNameJoint,            kNameJointEnd,        kModelScript,
    kMeterFullDamageScale,  kHalfTurnFactor,       kHalfTurnDivisor,     kReachTerms,
    kWaitingSides,          kBodyPointScales,      kPanelLayouts,        kGridSlideOffsets,
    kMarkerOffsets,         kBarColours,           kPlayerColours,       kValueMessages,
    kCardNumbers,           kCardMessages,         kMessagePictures,     kBadgePictures,
    kValueFactors,          kCardCaption,          kCardList,
    kEndBannerOverlayTexels, kEndBannerTexels,   kTimedBannerTexels,
    kPairNoticeTexels,      kStartBannerTexels,    kBadgeTexels,         kPanelX,
    kPanelY,                kClockNodeWord,        kHudLayerWord,        kZoomFirstAnchors,
    kHudZoomStep,           kZoomAnchors,          kCountdownScales,     kSlideAnchors,
    kTimedScales,           kStartZoomSteps,       kPairNoticeAnchors,   kShakeOffsets,
    kClockX,                kCountdownX,           kEndBannerSounds,     kTimedBannerSounds,
    kScriptEntries,         kScriptMinutes,        kScriptSeconds,       kBadgeX,
    kIconX,                 kPulseShape,           kGlowAnchorX,         kGlowScale,
    kGlowBlinks,
    kMoveFirstSteps,       kSituationAnimations, kTrackingTerms,
    kSituationDistances,    kSizeClassThresholds,  kStepRows,            kSideDirectionMasks,
    kSecondSideMasks,       kDirectionHeadings,    kDiagonalStepFactors, kSideHeadings,
    kSideLines,             kEdgeRunLines,         kArenaRegions,        kOpenEdgeMasks,       kContactDistances,
    kDiagonalHeadings,      kCarryDiagonalFactors, kRayRange,            kCornerReach,
    kPathSpeedFactors,      kSlidesA,              kSlidesB,             kDescriptorSteps,
    kPakItems,              kPakNoteName,          kPakNoteExtension,    kPakNoteSeparator,
    kPakTestNoteName,       kPakTestNoteExtension, kPakNoNoteText,       kPakCharacters,
    kCreditPages,           kCreditLines,
    kGeneralOptionDefaults,
    kCardTints, kCardCaptions, kRowCaptions, kHeaderRowList, kPairRowList, kRecordRowList, kSummaryRowList, kRecordCardList, kBrackets, kChartAngleDivisor, kChartAngleFactor, kChartOverlayList, kCommandRowShapes, kPageLineShape, kCommandHeadings,
    kStylePalettes, kPauseLabelTexts, kPauseLabelY, kPausePromptTexts, kPauseMaskIndexes, kPauseMasks, kPausingPlayerTexts, kTextLayerRecordWord, kPauseLayerRecordWord, kCalloutX, kCalloutY, kCalloutBandTop, kFurtherTextX, kFurtherTextY, kBannerTexels, kEndLineTexts,
    kPairIndexBases, kBracketDescriptors,
    kDropStartY, kDropLowestY, kDropStepY,
    kThrowHeadings,         kThrowTurns,           kThrowSideDistances,  kThrowSideTargets,
    kSteeringThresholds,    kEightWayDirectionMasks, kAlongSideLimit, kWaitingPointCoordinates,
    kCarryMasksA,           kCarryMasksB,          kCarryThirdLines,     kCarryRunEnds,
    kWalkingHoldMasks,      kWalkingHoldDiagonalX, kWalkingHoldDiagonalZ,
    kSituationKind0,        kSituationKind1,       kSituationKind2,      kSituationKind3,
    kSituationKind7,        kSituationKind8,       kSituationKind9,      kSituationKind11,
    kSituationLevelChances, kSituationProfileTerms, kSituationKind12Rows, kSituationKind13,
    kSituationKind15,       kSituationFactors,
    kStartSideMasks,        kStartSecondSideMasks, kCornerDirectionMasks, kEdgeCornerMasks,
    kPairReachMargins,      kKneelingPairLimit,
    kParityEdgeMasks,       kParityStopHeadings,   kFloorPoints,         kWalkStrikeLimit,
    kSideWindow,            kSideThreshold,        kSideLineValues,      kCornerCommandWindow,
    kCornerClearance,
    kCategoryBounds,        kCounterGroups,
    kCpuSkillScale,         kCpuRollScale,         kCpuSpreadFractions,
    kSectorDirections,      kCornerDirections,     kSectorAngles,        kSidePoints,
    kHeldDirectionPicks,    kState7Terms,          kState9DistanceLimit, kState11DistanceLimit,
    kReaction16Factors,     kReaction16Multiplier, kReaction17Factors,   kReaction17Multiplier,
    kReaction18Factors,     kState19Distances,     kAction61TimingFactor, kSituation6TimingFactor,
    kReaction37Factors,     kState27DistanceLimit, kState33ReachMargin,  kState40CornerDistance,
    kGroundAnimations,      kFarStrikeDistance,    kHoldDistance,        kWalkOffHeadings,
    kWalkOffSteps,
    kDragFactor,
    kHoldDirectionHeadings, kHoldEdgeWindows,      kHoldOuterThresholds, kHoldOuterTargets,
    kHoldFollowerOffset,
    kLockUpMovesFront,      kLockUpMovesBehind,
    kGuardCountLimits,      kHealthLevelThresholds, kWeightsKind1,       kWeightsKind202,
    kWeightsKind4,          kWeightsOther,         kMovingWeightsKind1,  kMovingWeightsKind202,
    kMovingWeightsKind4,    kMovingWeightsOther,   kWeights2AKind1,      kWeights2AKind202,
    kWeights2AKind4,        kWeights2AOther,       kWeights29Kind1,      kWeights29Kind202,
    kWeights29Kind4,        kWeights29Other,       kWeightsKind40,
    kClimbDistance,
};
// clang-format on

} // namespace brx::rom
