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
inline constexpr RomData kSineHugeResult{"sine huge-argument result", 0x800343F0, Layout::float32, 4, 1,
                                         "func_8001C970"};
inline constexpr RomData kCosineCoefficients{"cosine coefficients", 0x80034408, Layout::float64, 8, 4,
                                             "func_8001CB30"};
inline constexpr RomData kCosineInversePi{"cosine 1/pi", 0x80034428, Layout::float64, 8, 1, "func_8001CB30"};
inline constexpr RomData kCosinePiHigh{"cosine pi, high part", 0x80034430, Layout::float64, 8, 1, "func_8001CB30"};
inline constexpr RomData kCosinePiLow{"cosine pi, low part", 0x80034438, Layout::float64, 8, 1, "func_8001CB30"};
inline constexpr RomData kCosineHugeResult{"cosine huge-argument result", 0x80034440, Layout::float32, 4, 1,
                                           "func_8001CB30"};
inline constexpr RomData kTrigQuietNan{"trigonometry quiet NaN", 0x800347D0, Layout::float32, 4, 1,
                                       "func_8001C970, func_8001CB30"};
inline constexpr RomData kAtanReflectAbove{"arctangent reflection above 1", 0x80033F20, Layout::float64, 8, 1,
                                           "func_80005080"};
inline constexpr RomData kAtanReflectBelow{"arctangent reflection below -1", 0x80033F28, Layout::float64, 8, 1,
                                           "func_80005080"};
inline constexpr RomData kAtan2NegativeXAxis{"two-argument arctangent on the negative x axis", 0x80033F30,
                                             Layout::float32, 4, 1, "func_80005208"};
inline constexpr RomData kAtan2QuarterTurnUpper{"two-argument arctangent quarter turn, y >= 0", 0x80033F38,
                                                Layout::float64, 8, 1, "func_80005208"};
inline constexpr RomData kAtan2QuarterTurnLower{"two-argument arctangent quarter turn, y < 0", 0x80033F40,
                                                Layout::float64, 8, 1, "func_80005208"};

// ---- Main segment data: matrix kit and video modes ------------------------------

inline constexpr RomData kPerspectiveDegreeFactor{"perspective degrees-to-radians", 0x80034380, Layout::float64, 8,
                                                  1, "func_8001BD90"};
inline constexpr RomData kRotationDegreeFactor{"rotation degrees-to-radians", 0x80034390, Layout::float32, 4, 1,
                                               "func_8001C350"};
inline constexpr RomData kPositionDegreeFactor{"position degrees-to-radians", 0x800343A0, Layout::float32, 4, 1,
                                               "func_8001C4F0"};
// The boot passes mode 2 (NTSC) or 30 (any other television type).
inline constexpr RomData kViModeTable{"video modes", 0x80032C70, Layout::record, 80, 31, "func_80000AB0"};

// ---- Match overlay data --------------------------------------------------------

inline constexpr RomData kActionTable{"action table", match::kActionTable.address, Layout::word, 4,
                                      match::kActionCount, "func_800A7C80"};
inline constexpr RomData kCpuRoutineTable{"CPU routine table", match::kCpuRoutineTable.address, Layout::word, 4,
                                          match::kCpuStateCount, "func_800B5780"};
inline constexpr RomData kCpuBaseSkill{"CPU base skill by level", 0x800E7560, Layout::halfword, 2, 3,
                                       "func_800B5590"};
inline constexpr RomData kCornerPoints{"corner points", 0x800E6FF0, Layout::record, match::CornerPoint::size, 4,
                                       "func_800B5780"};
inline constexpr RomData kDamageFactors{"damage factors by level", 0x800E6D3C, Layout::float32, 4, 9,
                                        "the hit damage"};

// ---- Front-end overlay data ----------------------------------------------------

// 0x800D5340 is read both as the option presets and as the pie order table;
// no reader relies on the two at once.
inline constexpr RomData kOptionPresets{"option presets", 0x800D5340, Layout::byte, 1, 10, "func_800A3000"};
inline constexpr RomData kPieOrder{"pie order table", 0x800D5340, Layout::byte, 1, 6, "the category screen"};
inline constexpr RomData kOptionDescriptors{"option descriptors", 0x800D4A98, Layout::record, 8, 10,
                                            "func_800A3000"};
inline constexpr RomData kScreenDescriptors{"screen descriptors", 0x800D4884, Layout::record, 12, 36,
                                            "the screen driver"};
inline constexpr RomData kScreenViews{"screen views", 0x800D47EC, Layout::record, 16, 1, "the screen driver"};

inline constexpr RomData kCatalogue[] = {
    kSineCoefficients,      kSineInversePi,        kSinePiHigh,          kSinePiLow,
    kSineHugeResult,        kCosineCoefficients,   kCosineInversePi,     kCosinePiHigh,
    kCosinePiLow,           kCosineHugeResult,     kTrigQuietNan,        kAtanReflectAbove,
    kAtanReflectBelow,      kAtan2NegativeXAxis,   kAtan2QuarterTurnUpper, kAtan2QuarterTurnLower,
    kPerspectiveDegreeFactor, kRotationDegreeFactor, kPositionDegreeFactor, kViModeTable,
    kActionTable,           kCpuRoutineTable,      kCpuBaseSkill,        kCornerPoints,
    kDamageFactors,         kOptionPresets,        kPieOrder,            kOptionDescriptors,
    kScreenDescriptors,     kScreenViews,
};

} // namespace brx::rom
