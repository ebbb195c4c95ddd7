// Tables and constants that come with the game's image and that code reads
// by address: where each lies, its layout and count (the least its readers
// need where the image holds more), and the routine that
// reads it. Their values are never written in the source; tests put their
// own values at these addresses.
#pragma once

#include <cstdint>

#include "game/match/action_records.h"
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
inline constexpr RomData kCornerPoints{"corner points",          0x800E6FF0, Layout::record,
                                       match::CornerPoint::size, 4,          "func_800B5780"};
inline constexpr RomData kDamageFactors{"damage factors by level", 0x800E6D3C, Layout::float32, 4, 9, "the hit damage"};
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
inline constexpr RomData kDrawClassHeight{
    "height threshold of the body nodes' draw class", 0x800E6C30, Layout::float64, 8, 1, "func_8009BBC8"};

// ---- Front-end overlay data ----------------------------------------------------

// 0x800D5340 is read both as the option presets and as the pie order table;
// no reader relies on the two at once.
inline constexpr RomData kOptionPresets{"option presets", 0x800D5340, Layout::byte, 1, 10, "func_800A3000"};
inline constexpr RomData kPieOrder{"pie order table", 0x800D5340, Layout::byte, 1, 6, "the category screen"};
inline constexpr RomData kOptionDescriptors{"option descriptors", 0x800D4A98, Layout::record, 8, 10, "func_800A3000"};
inline constexpr RomData kScreenDescriptors{"screen descriptors", 0x800D4884, Layout::record, 12, 36,
                                            "the screen driver"};
inline constexpr RomData kScreenViews{"screen views", 0x800D47EC, Layout::record, 16, 1, "the screen driver"};
// The screens' placements (indexed by a byte), the initial slot table up
// to the descriptors, the element nodes' vertex array and display list, and
// the zoom's step per frame.
inline constexpr RomData kElementPlacements{
    "element placements", 0x800D18F0, Layout::record, 16, 256, "func_800968E0, func_800978E8, func_80096D00"};
inline constexpr RomData kInitialSlots{"initial element slots", 0x800D482C, Layout::record, 8, 11, "func_800968E0"};
inline constexpr RomData kElementNodeVertices{"element node vertices", 0x800D4B20, Layout::record, 16, 6,
                                              "func_80098FD8"};
inline constexpr RomData kElementNodeList{"element node display list",   0x800D4B80, Layout::record, 8, 1,
                                          "func_800968E0, func_80098FD8"};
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
// The 2D image services' data: the blit's four screen vertices, the fixed
// IA16 palette of the element pictures and the nine-part frame's list.
inline constexpr RomData kBlitVertices{"blit vertices", 0x800CEAE0, Layout::record, 16, 4, "func_8009184C"};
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
inline constexpr RomData kCurtainList{"curtain display list", 0x800CEC38, Layout::record, 8, 1, "func_8009104C"};
inline constexpr RomData kHighlightList{"highlight display list", 0x800CED90, Layout::record, 8, 1, "func_80096654"};
inline constexpr RomData kTimeline{
    "attract timeline", 0x800CEC9C, Layout::record, 20, 1, "func_80095A74, func_80095C44"};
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

// Hand-aligned in columns; new entries go at the end.
// clang-format off
inline constexpr RomData kCatalogue[] = {
    kSineCoefficients,      kSineInversePi,        kSinePiHigh,          kSinePiLow,
    kSineHugeResult,        kCosineCoefficients,   kCosineInversePi,     kCosinePiHigh,
    kCosinePiLow,           kCosineHugeResult,     kTrigQuietNan,        kAtanReflectAbove,
    kAtanReflectBelow,      kAtan2NegativeXAxis,   kAtan2QuarterTurnUpper, kAtan2QuarterTurnLower,
    kPerspectiveDegreeFactor, kRotationDegreeFactor, kPositionDegreeFactor, kViModeTable,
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
    kAudioUcodeData,
    kPoseYCorrection,       kFixedPulse,           kVanishedScale,
    kDrawClassHeight,       kEffectPointX,         kEffectPointZ,        kEffectModelLists,
    kEffectTurnDegrees,     kEffectClassHeight,    kEffectAngleDegrees,  kCameraSnapThreshold,
    kCameraTurn,
    kStaticTextItems,       kTextItemLists,        kMessages,            kEmptyText,
    kVertexDrawingList,     kVertexDrawingEnd,     kPictureRecords,      kLayerSetUpList,
    kHighlightList,         kTimeline,             kCurtainList,         kFrameVertices,
    kIconVertices,          kFramedPictureList,
};
// clang-format on

} // namespace brx::rom
