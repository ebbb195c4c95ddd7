// Font faces, shaping and text measurement. Faces are loaded from files
// and known under the family of their name table; fallback faces give the
// glyphs a chosen face lacks. Process-wide, single-threaded like the rest
// of the layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/doc/property.h"

namespace xlateui {

// The font the UI loads first: a file relative to the asset folder and the
// family documents name it by, which may differ from its name table's.
void register_primary_font(const std::string& font_file, const std::string& family);
const std::string& get_primary_font_file();
const std::string& get_primary_font_family();

} // namespace xlateui

namespace xlateui::doc {

enum class FontError { None, OpenFailed, NotAFont, NoFamily, NoPrimaryFont };
std::string_view GetFontErrorText(FontError error);

// A face's weight: automatic takes every weight a variable face has (its
// wght axis), else the weight of its OS/2 table.
constexpr int kFontWeightAuto = 0;

// Loads a face file; the face answers to its name table's family and, when
// given, to `alias_family` as well.
FontError LoadFontFace(const std::string& file_path, bool fallback_face = false, int weight = kFontWeightAuto,
                       const std::string& alias_family = {});
// Loads the registered primary font from the folder, under its family.
FontError LoadPrimaryFontFace(const std::string& asset_folder);
// Forgets every face, shaped run and family.
void ReleaseFontFaces();
// Grows with every face loaded and every release: contexts lay their
// documents out again and start a new atlas when it changed.
uint64_t GetFontGeneration();

// Code points of UTF-8 text; every byte that does not start a valid
// sequence (overlong forms, surrogates, values past U+10FFFF, truncated
// sequences) becomes one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

// A face chosen for a family, style and weight; -1 when no face is loaded.
struct FontHandle {
    int face = -1;
    float size = 0; // pixels
    int weight = style::kFontWeightNormal;
    bool italic = false;
};
FontHandle GetFontHandle(std::string_view family, float size, int weight, bool italic);

struct FontMetrics {
    float ascent = 0;  // above the baseline, positive
    float descent = 0; // below the baseline, positive
};
FontMetrics GetFontMetrics(const FontHandle& font);

struct ShapedGlyph {
    int face = 0;         // the face that draws it: the chosen one or a fallback
    uint32_t glyph = 0;   // glyph index in that face; 0 is .notdef
    uint32_t cluster = 0; // index of its first code point in the text
    float advance = 0;    // pixels, letter spacing not included
    float x_offset = 0;
    float y_offset = 0; // up
};

struct ShapedRun {
    std::vector<ShapedGlyph> glyphs;
    float width = 0; // sum of the advances
};

// The run of the text in the font, from the cache of (face, size, weight,
// text). Code points the face lacks come from the first fallback face
// that has them, else stay .notdef of the chosen face.
const ShapedRun& ShapeText(const FontHandle& font, std::u32string_view text);
// The width of the text with `letter_spacing` after every glyph.
float MeasureText(const FontHandle& font, std::string_view utf8, float letter_spacing = 0);

// The family of a loaded face's name table and whether it has the code
// point (through its character map, no fallback).
std::string GetFaceFamily(int face);
bool FaceHasCodePoint(int face, char32_t code_point);
// Faces loaded so far, fallback or not.
int GetNumFontFaces();
// Shaped runs held by the cache.
size_t GetShapedRunCacheSize();

} // namespace xlateui::doc
