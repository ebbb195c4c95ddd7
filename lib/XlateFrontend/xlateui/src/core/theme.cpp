/*
 * Maps each theme colour to its RGBA value and to its printable name. Both lookups cast the enum
 * value to an index into one of two constant tables, so the two tables and the ThemeColor enum
 * must keep the same order. install() hands the colour lookup to install_theme_colors, which is
 * how it becomes available outside direct calls to this namespace. Nothing here changes at run
 * time, so the lookups depend on their argument alone.
 */
#include "xlateui/theme.h"

namespace xlateui::theme {

namespace {

// Red, green, blue, alpha; the A5 to A80 rows repeat their base colour with
// alpha 13, 51, 77, 128 and 204.
constexpr Color kPalette[kThemeColorCount] = {
    {2, 7, 18, 255},      // Background1
    {7, 15, 34, 255},     // Background2
    {18, 24, 38, 255},    // Background3
    {182, 194, 221, 26},  // BGOverlay
    {2, 7, 18, 229},      // ModalOverlay
    {0, 0, 0, 89},        // BGShadow
    {2, 7, 18, 184},      // BGShadow2
    {242, 242, 242, 255}, // Text
    {245, 245, 245, 255}, // TextActive
    {204, 204, 204, 255}, // TextDim
    {255, 255, 255, 153}, // TextInactive
    {242, 242, 242, 13},  // TextA5
    {242, 242, 242, 51},  // TextA20
    {242, 242, 242, 77},  // TextA30
    {242, 242, 242, 128}, // TextA50
    {242, 242, 242, 204}, // TextA80
    {29, 93, 226, 255},   // Primary
    {167, 191, 241, 255}, // PrimaryL
    {0, 38, 117, 255},    // PrimaryD
    {29, 93, 226, 13},    // PrimaryA5
    {29, 93, 226, 51},    // PrimaryA20
    {29, 93, 226, 77},    // PrimaryA30
    {29, 93, 226, 128},   // PrimaryA50
    {29, 93, 226, 204},   // PrimaryA80
    {247, 158, 8, 255},   // Secondary
    {255, 215, 148, 255}, // SecondaryL
    {224, 141, 0, 255},   // SecondaryD
    {247, 158, 8, 13},    // SecondaryA5
    {247, 158, 8, 51},    // SecondaryA20
    {247, 158, 8, 77},    // SecondaryA30
    {247, 158, 8, 128},   // SecondaryA50
    {247, 158, 8, 204},   // SecondaryA80
    {255, 254, 0, 255},   // Warning
    {255, 254, 143, 255}, // WarningL
    {197, 163, 2, 255},   // WarningD
    {255, 254, 0, 13},    // WarningA5
    {255, 254, 0, 51},    // WarningA20
    {255, 254, 0, 77},    // WarningA30
    {255, 254, 0, 128},   // WarningA50
    {255, 254, 0, 204},   // WarningA80
    {255, 53, 31, 255},   // Danger
    {255, 149, 138, 255}, // DangerL
    {163, 16, 0, 255},    // DangerD
    {255, 53, 31, 13},    // DangerA5
    {255, 53, 31, 51},    // DangerA20
    {255, 53, 31, 77},    // DangerA30
    {255, 53, 31, 128},   // DangerA50
    {255, 53, 31, 204},   // DangerA80
    {40, 238, 32, 255},   // Success
    {155, 247, 151, 255}, // SuccessL
    {18, 157, 12, 255},   // SuccessD
    {40, 238, 32, 13},    // SuccessA5
    {40, 238, 32, 51},    // SuccessA20
    {40, 238, 32, 77},    // SuccessA30
    {40, 238, 32, 128},   // SuccessA50
    {40, 238, 32, 204},   // SuccessA80
    {255, 255, 255, 51},  // Border
    {255, 255, 255, 26},  // BorderSoft
    {255, 255, 255, 77},  // BorderHard
    {255, 255, 255, 153}, // BorderSolid
    {182, 194, 221, 26},  // Elevated
    {182, 194, 221, 13},  // ElevatedSoft
    {182, 194, 221, 204}, // ElevatedBorder
    {182, 194, 221, 255}, // ElevatedBorderHard
    {0, 0, 0, 0},         // Transparent
    {51, 51, 255, 255},   // A
    {178, 178, 255, 255}, // AL
    {32, 32, 172, 255},   // AD
    {51, 51, 255, 13},    // AA5
    {51, 51, 255, 51},    // AA20
    {51, 51, 255, 77},    // AA30
    {51, 51, 255, 128},   // AA50
    {51, 51, 255, 204},   // AA80
    {255, 255, 255, 255}, // White
    {255, 255, 255, 13},  // WhiteA5
    {255, 255, 255, 51},  // WhiteA20
    {255, 255, 255, 77},  // WhiteA30
    {255, 255, 255, 128}, // WhiteA50
    {255, 255, 255, 204}, // WhiteA80
    {13, 13, 13, 255},    // BW05
    {26, 26, 26, 255},    // BW10
    {64, 64, 64, 255},    // BW25
    {128, 128, 128, 255}, // BW50
    {191, 191, 191, 255}, // BW75
    {229, 229, 229, 255}, // BW90
    {0, 185, 253, 255},   // Player1
    {253, 76, 0, 255},    // Player2
    {253, 194, 0, 255},   // Player3
    {147, 253, 0, 255},   // Player4
    {0, 253, 164, 255},   // Player5
    {253, 0, 189, 255},   // Player6
    {140, 74, 255, 255},  // Player7
    {255, 186, 118, 255}, // Player8
};

// Row n names the colour in row n of kPalette. Counting from 0, row 16 is "Primary" here and {29,
// 93, 226, 255} there, and row 21 is "PrimaryA30" and {29, 93, 226, 77}. To add a colour, put it
// at the same position in the enum and in both tables, and keep kThemeColorCount in step. The
// compiler rejects a table with too many rows, but it accepts one with too few: the missing names
// at the end become null pointers and the missing colours become {0, 0, 0, 0}. It does not notice
// two swapped rows either.
constexpr const char* kNames[kThemeColorCount] = {"Background1",
                                                  "Background2",
                                                  "Background3",
                                                  "BGOverlay",
                                                  "ModalOverlay",
                                                  "BGShadow",
                                                  "BGShadow2",
                                                  "Text",
                                                  "TextActive",
                                                  "TextDim",
                                                  "TextInactive",
                                                  "TextA5",
                                                  "TextA20",
                                                  "TextA30",
                                                  "TextA50",
                                                  "TextA80",
                                                  "Primary",
                                                  "PrimaryL",
                                                  "PrimaryD",
                                                  "PrimaryA5",
                                                  "PrimaryA20",
                                                  "PrimaryA30",
                                                  "PrimaryA50",
                                                  "PrimaryA80",
                                                  "Secondary",
                                                  "SecondaryL",
                                                  "SecondaryD",
                                                  "SecondaryA5",
                                                  "SecondaryA20",
                                                  "SecondaryA30",
                                                  "SecondaryA50",
                                                  "SecondaryA80",
                                                  "Warning",
                                                  "WarningL",
                                                  "WarningD",
                                                  "WarningA5",
                                                  "WarningA20",
                                                  "WarningA30",
                                                  "WarningA50",
                                                  "WarningA80",
                                                  "Danger",
                                                  "DangerL",
                                                  "DangerD",
                                                  "DangerA5",
                                                  "DangerA20",
                                                  "DangerA30",
                                                  "DangerA50",
                                                  "DangerA80",
                                                  "Success",
                                                  "SuccessL",
                                                  "SuccessD",
                                                  "SuccessA5",
                                                  "SuccessA20",
                                                  "SuccessA30",
                                                  "SuccessA50",
                                                  "SuccessA80",
                                                  "Border",
                                                  "BorderSoft",
                                                  "BorderHard",
                                                  "BorderSolid",
                                                  "Elevated",
                                                  "ElevatedSoft",
                                                  "ElevatedBorder",
                                                  "ElevatedBorderHard",
                                                  "Transparent",
                                                  "A",
                                                  "AL",
                                                  "AD",
                                                  "AA5",
                                                  "AA20",
                                                  "AA30",
                                                  "AA50",
                                                  "AA80",
                                                  "White",
                                                  "WhiteA5",
                                                  "WhiteA20",
                                                  "WhiteA30",
                                                  "WhiteA50",
                                                  "WhiteA80",
                                                  "BW05",
                                                  "BW10",
                                                  "BW25",
                                                  "BW50",
                                                  "BW75",
                                                  "BW90",
                                                  "Player1",
                                                  "Player2",
                                                  "Player3",
                                                  "Player4",
                                                  "Player5",
                                                  "Player6",
                                                  "Player7",
                                                  "Player8"};

} // namespace

// The enum value is used directly as the row number, which needs enumerators that count up from 0
// without gaps. There is no range check, so the value must be below kThemeColorCount; the count
// itself is already one past the last row. The reference points into the constant table, so it
// stays valid for the whole run and callers may keep it. The alpha is part of the row: PrimaryA50
// gives the same red, green and blue as Primary, with 128 instead of 255.
const Color& get_theme_color(ThemeColor color) {
    return kPalette[static_cast<int>(color)];
}

// Uses the same indexing and has the same range precondition as get_theme_color. The result points
// to a string literal, so it lives for the whole run and the caller must not free it. The text is
// the bare name from the table, without any enum or namespace prefix.
const char* get_theme_color_name(ThemeColor color) {
    return kNames[static_cast<int>(color)];
}

// Colours looked up through the installed function depend on this call having been made, while
// direct calls to get_theme_color work without it. The lambda captures nothing, so there is no
// object whose lifetime must be guarded. It has no explicit return type, so it returns a copy of
// the Color, although get_theme_color itself returns a reference.
void install() {
    install_theme_colors([](ThemeColor color) { return theme::get_theme_color(color); });
}

} // namespace xlateui::theme
