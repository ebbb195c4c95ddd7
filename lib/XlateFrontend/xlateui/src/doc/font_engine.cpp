// Faces through FreeType (outlines, metrics of the name and OS/2 tables)
// and HarfBuzz (shaping: GPOS kerning, variable advances). One file buffer
// feeds both. A variable face's wght axis is set per (size, weight) on the
// HarfBuzz font and before each FreeType raster.
#include "font_raster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

namespace xlateui {

namespace {

// Loads font files into one process-wide Database and serves font handles, metrics, shaped runs
// and glyph bitmaps from it. LoadFontFace appends a face, GetFontHandle picks one by family,
// weight and slant, ShapeText turns text into positioned glyphs with fallback faces where needed,
// and RasteriseGlyph draws one glyph of a face. Handles, cache keys and glyphs name faces by
// index, so they hold only until ReleaseFontFaces empties the list. The caches, the shaping buffer
// and the FreeType faces are shared without a lock, so calls must come from one thread at a time.
std::string& PrimaryFile() {
    static std::string file;
    return file;
}

std::string& PrimaryFamily() {
    static std::string family;
    return family;
}

} // namespace

// Only records the two names; the file is not opened until LoadPrimaryFontFace, so this must be
// called first.
void register_primary_font(const std::string& font_file, const std::string& family) {
    PrimaryFile() = font_file;
    PrimaryFamily() = family;
}

const std::string& get_primary_font_file() {
    return PrimaryFile();
}

const std::string& get_primary_font_family() {
    return PrimaryFamily();
}

} // namespace xlateui

namespace xlateui::doc {

namespace {

constexpr hb_tag_t kWeightTag = HB_TAG('w', 'g', 'h', 't');
// Sizes past this draw nothing: a style value is outside input.
constexpr float kMaxFontSize = 1024;
// The caches start again when they hold this many runs or sized fonts.
constexpr size_t kMaxCachedRuns = 16384;
constexpr size_t kMaxSizedFonts = 512;
// Font files larger than this are refused.
constexpr std::streamoff kMaxFontFileBytes = 64 << 20;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// One loaded font file. Both ft and hb read straight from data, so its bytes must not change or
// move while they exist. The destructor body runs before the members are destroyed, so both
// libraries let go before the buffer is freed.
struct Face {
    std::vector<uint8_t> data;
    std::string family; // as the name table gives it
    std::string match;  // lower-cased family
    std::string alias;  // lower-cased alias family, or ""
    bool fallback = false;
    bool italic = false;
    int weight = style::kFontWeightNormal; // a static face's weight
    bool variable = false;                 // every weight in [weight_min, weight_max]
    float weight_min = 0;
    float weight_max = 0;
    std::vector<FT_Fixed> default_coords; // FreeType design coordinates
    int weight_axis = -1;
    FT_Face ft = nullptr;
    hb_face_t* hb = nullptr;

    ~Face() {
        if (hb) {
            hb_face_destroy(hb);
        }
        if (ft) {
            FT_Done_Face(ft);
        }
    }

    // The weight this face can really draw. With a range of 100 to 700, a request for 900 gives
    // 700; a static face gives its own weight whatever is asked.
    float ClampWeight(int w) const {
        return variable ? std::clamp(static_cast<float>(w), weight_min, weight_max) : static_cast<float>(weight);
    }
};

struct Database {
    FT_Library library = nullptr;
    uint64_t generation = 0;
    std::vector<std::unique_ptr<Face>> faces;
    // HarfBuzz fonts by (face, size in 1/64 px, weight).
    std::map<std::tuple<int, int, int>, hb_font_t*> fonts;
    std::unordered_map<std::string, ShapedRun> runs;
    hb_buffer_t* buffer = nullptr;

    Database() {
        FT_Init_FreeType(&library);
        buffer = hb_buffer_create();
    }
    ~Database() {
        // Faces must be closed before the library: FT_Done_FreeType destroys those still open, and
        // ~Face would then release them a second time.
        Clear();
        hb_buffer_destroy(buffer);
        FT_Done_FreeType(library);
    }
    void ClearFonts() {
        for (auto& [key, font] : fonts) {
            hb_font_destroy(font);
        }
        fonts.clear();
    }
    void Clear() {
        ClearFonts();
        runs.clear();
        faces.clear();
    }
    // Sizes that keep changing would grow the sized fonts without end; they
    // are dropped only here, where no caller holds one.
    void TrimFonts() {
        // One ShapeText call can pass the limit while it tries fallback faces. The next
        // GetFontMetrics, or ShapeText that misses the run cache, brings the count down.
        if (fonts.size() > kMaxSizedFonts) {
            ClearFonts();
        }
    }
};

Database& Db() {
    static Database db;
    return db;
}

// The size in 1/64 px: 13.5 becomes 864, and the largest key is 65536. Sizes that round to the
// same key share one sized font.
int SizeKey(float size) {
    return static_cast<int>(std::lround(std::clamp(size, 0.0f, kMaxFontSize) * 64));
}

// Finds or creates a sized font. The map owns it, so callers must not destroy it or keep it across
// a TrimFonts call. The weight is clamped before it enters the key, so requests beyond a face's
// range share an entry.
hb_font_t* HbFont(int face_index, float size, int weight) {
    Database& db = Db();
    const Face& face = *db.faces[face_index];
    const int w = static_cast<int>(face.ClampWeight(weight));
    const auto key = std::make_tuple(face_index, SizeKey(size), w);
    auto it = db.fonts.find(key);
    if (it != db.fonts.end()) {
        return it->second;
    }
    hb_font_t* font = hb_font_create(face.hb);
    // With the scale equal to the size in 1/64 px, HarfBuzz returns positions in that unit, which
    // is why its results are divided by 64.
    hb_font_set_scale(font, std::get<1>(key), std::get<1>(key));
    if (face.variable) {
        const hb_variation_t variation{kWeightTag, static_cast<float>(w)};
        hb_font_set_variations(font, &variation, 1);
    }
    db.fonts.emplace(key, font);
    return font;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    // The stream was opened at its end, so the position is the file's size. An empty file and a
    // failed tellg (-1) are both refused.
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFontFileBytes) {
        return false;
    }
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Settles the weight from three sources, each overriding the one before: the OS/2 table, the
// default of a wght axis, and the weight given at registration. The axis range is read first
// because pinning a weight clamps to it.
void ReadWeights(Face& face, int weight) {
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.ft, FT_SFNT_OS2))) {
        face.weight = os2->usWeightClass;
    }
    FT_MM_Var* mm = nullptr;
    if (FT_HAS_MULTIPLE_MASTERS(face.ft) && FT_Get_MM_Var(face.ft, &mm) == 0) {
        for (FT_UInt i = 0; i < mm->num_axis; i++) {
            face.default_coords.push_back(mm->axis[i].def);
            if (mm->axis[i].tag == kWeightTag) {
                face.weight_axis = static_cast<int>(i);
                // Axis values are 16.16 fixed point: 26214400 / 65536 = 400.
                face.weight_min = static_cast<float>(mm->axis[i].minimum) / 65536.0f;
                face.weight_max = static_cast<float>(mm->axis[i].maximum) / 65536.0f;
                face.weight = static_cast<int>(mm->axis[i].def / 65536);
            }
        }
        FT_Done_MM_Var(Db().library, mm);
    }
    face.variable = face.weight_axis >= 0 && weight == kFontWeightAuto;
    if (weight != kFontWeightAuto) {
        // A face registered for one weight draws that weight only.
        face.weight = weight;
        // The range shrinks to one value, so ClampWeight returns it for each request: 700 on an
        // axis of 100 to 600 pins the face at 600. The variable flag must be set, or HbFont would
        // leave the axis at its default and shape with other advances than the pinned weight's.
        if (face.weight_axis >= 0) {
            face.variable = true;
            face.weight_min = face.weight_max =
                std::clamp(static_cast<float>(weight), face.weight_min, face.weight_max);
        }
    }
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0;
}

bool HasGlyph(hb_font_t* font, char32_t c) {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the missing-glyph box, so it does not count as having the character.
    return hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
}

// Shapes text[start, start + length) with one font and appends to the run, so segments must be
// passed in text order. The shared buffer is emptied first, which also lets the script be guessed
// afresh for each segment.
void ShapeSegment(int face, hb_font_t* font, std::u32string_view text, size_t start, size_t length, ShapedRun& run) {
    hb_buffer_t* buffer = Db().buffer;
    hb_buffer_clear_contents(buffer);
    // The whole text is passed with a range, not a substring: HarfBuzz then sees the neighbouring
    // characters as context, and cluster values index the full text.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(start), static_cast<int>(length));
    // Set before the guess, which fills in only what is unset, so text runs left to right whatever
    // its script.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; i++) {
        ShapedGlyph g;
        g.face = face;
        g.glyph = info[i].codepoint;
        g.cluster = info[i].cluster;
        g.advance = static_cast<float>(pos[i].x_advance) / 64.0f;
        g.x_offset = static_cast<float>(pos[i].x_offset) / 64.0f;
        g.y_offset = static_cast<float>(pos[i].y_offset) / 64.0f;
        run.glyphs.push_back(g);
        run.width += g.advance;
    }
}

} // namespace

std::string_view GetFontErrorText(FontError error) {
    switch (error) {
        case FontError::None:
            return "no error";
        case FontError::OpenFailed:
            return "the font file could not be read";
        case FontError::NotAFont:
            return "the file is not a font FreeType can load";
        case FontError::NoFamily:
            return "the font has no family name";
        case FontError::NoPrimaryFont:
            return "No primary font was registered with xlateui::register_primary_font";
    }
    return "unknown font error";
}

// The face joins the list only once nothing can fail. On an earlier return the unique_ptr destroys
// the Face, which closes whatever was opened, and the list and generation stay as they were.
FontError LoadFontFace(const std::string& file_path, bool fallback_face, int weight, const std::string& alias_family) {
    Database& db = Db();
    auto face = std::make_unique<Face>();
    if (!ReadFile(file_path, face->data)) {
        return FontError::OpenFailed;
    }
    if (!db.library ||
        FT_New_Memory_Face(db.library, face->data.data(), static_cast<FT_Long>(face->data.size()), 0, &face->ft) != 0) {
        return FontError::NotAFont;
    }
    if (!face->ft->family_name || !*face->ft->family_name) {
        return FontError::NoFamily;
    }
    // The blob points into face->data without copying. Moving the unique_ptr into the list later
    // leaves the Face and its bytes where they are. The HarfBuzz face holds its own reference to
    // the blob, so this one can be dropped at once.
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(face->data.data()), static_cast<unsigned>(face->data.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->hb = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    face->family = face->ft->family_name;
    face->match = Lower(face->family);
    face->alias = Lower(alias_family);
    face->fallback = fallback_face;
    face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    ReadWeights(*face, weight);
    db.faces.push_back(std::move(face));
    db.generation++;
    return FontError::None;
}

FontError LoadPrimaryFontFace(const std::string& asset_folder) {
    if (get_primary_font_file().empty()) {
        return FontError::NoPrimaryFont;
    }
    // The registered family becomes an alias, so styles can use that name even when the font's
    // name table has another.
    return LoadFontFace(asset_folder + "/" + get_primary_font_file(), false, kFontWeightAuto,
                        get_primary_font_family());
}

void ReleaseFontFaces() {
    Db().Clear();
    // Counted up and not reset, so a release followed by a load cannot bring back a number seen
    // before.
    Db().generation++;
}

uint64_t GetFontGeneration() {
    return Db().generation;
}

// Decodes strictly, with U+FFFD for each byte that does not start a valid sequence. Since a bad
// byte advances by one, the loop always ends: a cut-off E2 82 gives two replacement characters.
// For C3 A9, c starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (b < 0x80) {
            out += b;
            i++;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2, c = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, c = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, c = b & 0x07, minimum = 0x10000;
        }
        // The length is still 0 for a stray continuation byte or a lead byte from F8 up. The
        // bounds test comes before the loop reads further bytes.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; k++) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte
        // sequence must reach. Surrogates and values past 0x10FFFF are refused too.
        valid = valid && c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (valid) {
            out += c;
            i += length;
        } else {
            out += U'\uFFFD';
            i++;
        }
    }
    return out;
}

// Surrogates and values out of range are written as U+FFFD, so the output is valid UTF-8. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Picks the regular face closest in slant and weight among those whose family or alias matches.
// Fallback faces are passed over here; ShapeText brings them in for single characters.
FontHandle GetFontHandle(std::string_view family, float size, int weight, bool italic) {
    const Database& db = Db();
    FontHandle handle;
    // A NaN fails the comparison and becomes 0 as well.
    handle.size = size > 0 && size <= kMaxFontSize ? size : 0; // 0 draws nothing
    handle.weight = std::clamp(weight, 1, 1000);
    handle.italic = italic;
    const std::string wanted = Lower(family);
    // An unknown family takes the first regular face's.
    std::string match = wanted;
    bool known = false;
    for (const auto& f : db.faces) {
        known = known || (!f->fallback && (f->match == wanted || (!f->alias.empty() && f->alias == wanted)));
    }
    if (!known) {
        for (const auto& f : db.faces) {
            if (!f->fallback) {
                match = f->match;
                break;
            }
        }
    }
    float best = 0;
    for (size_t i = 0; i < db.faces.size(); i++) {
        const Face& f = *db.faces[i];
        if (f.fallback || (f.match != match && f.alias != match)) {
            continue;
        }
        // The slant penalty outweighs a weight difference within 1 to 1000, so an italic request
        // takes an italic face of the wrong weight before an upright one of the right weight.
        // Asked for 600, faces at 400 and 700 score 200 and 100, so 700 wins; on a tie the face
        // loaded first stays.
        const float distance = std::fabs(f.ClampWeight(handle.weight) - static_cast<float>(handle.weight)) +
                               (f.italic == italic ? 0 : 10000);
        if (handle.face < 0 || distance < best) {
            handle.face = static_cast<int>(i);
            best = distance;
        }
    }
    return handle;
}

FontMetrics GetFontMetrics(const FontHandle& font) {
    if (font.face < 0 || font.face >= static_cast<int>(Db().faces.size())) {
        return {};
    }
    Db().TrimFonts();
    hb_font_extents_t extents{};
    hb_font_get_h_extents(HbFont(font.face, font.size, font.weight), &extents);
    // HarfBuzz gives the descender as negative below the baseline; it is negated so that both
    // metrics are normally positive.
    return {static_cast<float>(extents.ascender) / 64.0f, static_cast<float>(-extents.descender) / 64.0f};
}

// Returns a run from the cache, shaping it on a miss. The reference survives later insertions, but
// not a clearing of the cache by ReleaseFontFaces or by a later call that finds it full, so
// callers should not keep it.
const ShapedRun& ShapeText(const FontHandle& font, std::u32string_view text) {
    static const ShapedRun kEmpty;
    Database& db = Db();
    if (font.face < 0 || font.face >= static_cast<int>(db.faces.size()) || text.empty() || font.size <= 0) {
        return kEmpty;
    }
    std::string key;
    key.reserve(12 + text.size() * 4);
    // The face, size and weight form a prefix of fixed length, so the text after it cannot be
    // mistaken for part of them. Slant is left out because the face index already settles it.
    const int parts[3] = {font.face, SizeKey(font.size), font.weight};
    key.append(reinterpret_cast<const char*>(parts), sizeof parts);
    key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char32_t));
    if (auto it = db.runs.find(key); it != db.runs.end()) {
        return it->second;
    }
    if (db.runs.size() >= kMaxCachedRuns) {
        db.runs.clear();
    }
    db.TrimFonts();
    // Fetched after TrimFonts, and nothing below trims again, so this pointer stays good while
    // fallback fonts are added.
    hb_font_t* chosen = HbFont(font.face, font.size, font.weight);
    // Each code point goes to the chosen face when it has it, else to the
    // first fallback face that does; spaces stay with the segment they are in.
    std::vector<int> owner(text.size(), font.face);
    // If face 0 has Latin only and fallback face 2 has the Han character in "A", space, Han,
    // space, "B", the owners are 0 0 2 2 0, which makes three segments. A character that no face
    // has stays with the chosen face and shows its missing glyph.
    for (size_t i = 0; i < text.size(); i++) {
        if (IsSpace(text[i]) && i > 0) {
            owner[i] = owner[i - 1];
            continue;
        }
        if (HasGlyph(chosen, text[i])) {
            continue;
        }
        for (size_t f = 0; f < db.faces.size(); f++) {
            if (db.faces[f]->fallback && HasGlyph(HbFont(static_cast<int>(f), font.size, font.weight), text[i])) {
                owner[i] = static_cast<int>(f);
                break;
            }
        }
    }
    ShapedRun run;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start + 1;
        while (end < text.size() && owner[end] == owner[start]) {
            end++;
        }
        ShapeSegment(owner[start], HbFont(owner[start], font.size, font.weight), text, start, end - start, run);
        start = end;
    }
    return db.runs.emplace(std::move(key), std::move(run)).first->second;
}

float MeasureText(const FontHandle& font, std::string_view utf8, float letter_spacing) {
    const ShapedRun& run = ShapeText(font, DecodeUtf8(utf8));
    // Spacing is added per glyph, the last one included. A ligature counts once, so the number can
    // differ from the number of characters.
    return run.width + letter_spacing * static_cast<float>(run.glyphs.size());
}

std::string GetFaceFamily(int face) {
    const Database& db = Db();
    return face >= 0 && face < static_cast<int>(db.faces.size()) ? db.faces[face]->family : std::string();
}

// Asks this face alone, without fallback; FreeType returns index 0 for a character it lacks.
bool FaceHasCodePoint(int face, char32_t code_point) {
    const Database& db = Db();
    return face >= 0 && face < static_cast<int>(db.faces.size()) && FT_Get_Char_Index(db.faces[face]->ft, code_point);
}

int GetNumFontFaces() {
    return static_cast<int>(Db().faces.size());
}

size_t GetShapedRunCacheSize() {
    return Db().runs.size();
}

// Draws one glyph into a tightly packed coverage bitmap. The output is reset first and filled only
// after the last check, so a false return leaves it empty.
bool RasteriseGlyph(int face_index, uint32_t glyph, float size, int weight, GlyphBitmap& out) {
    Database& db = Db();
    out = {};
    if (face_index < 0 || face_index >= static_cast<int>(db.faces.size()) || size <= 0 || size > kMaxFontSize) {
        return false;
    }
    Face& face = *db.faces[face_index];
    // At 72 dpi a point equals a pixel, so the 1/64 px key can be passed as the character size;
    // the width of 0 means the same as the height.
    if (FT_Set_Char_Size(face.ft, 0, SizeKey(size), 72, 72) != 0) {
        return false;
    }
    // The FreeType face keeps the coordinates of the previous raster, so the weight is set each
    // time. The other axes go back to their defaults.
    if (face.weight_axis >= 0) {
        std::vector<FT_Fixed> coords = face.default_coords;
        coords[face.weight_axis] = static_cast<FT_Fixed>(std::lround(face.ClampWeight(weight) * 65536.0f));
        FT_Set_Var_Design_Coordinates(face.ft, static_cast<FT_UInt>(coords.size()), coords.data());
    }
    // Without hinting, outlines keep the scaled shape that the shaped advances expect. Embedded
    // bitmaps are skipped so that the outline is what gets rendered.
    if (FT_Load_Glyph(face.ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(face.ft->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return false;
    }
    const FT_Bitmap& bitmap = face.ft->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return false;
    }
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = face.ft->glyph->bitmap_left;
    out.top = face.ft->glyph->bitmap_top;
    out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; y++) {
        // Rows are copied one by one because FreeType's pitch can be larger than the width.
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + static_cast<ptrdiff_t>(y) * out.width);
    }
    return true;
}

} // namespace xlateui::doc
