// Element drawers of labels, gauges and markers over a darker backing, and
// the pairing grid of the set-up entries: every cell a quad of its own in
// the frame's pool, greyed by its value, with the relation strip of the two
// entries over it.
#include <algorithm>

#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/images.h"
#include "game/front_end/pairing_grid_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/series.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;
using engine::GameSetupRecord;
using engine::kGameSetup;

namespace {

constexpr uint32_t kFrame = 0x20;
constexpr uint32_t kLabelFlags = 24;
constexpr int32_t kWidestUnstretched = 144;
constexpr uint32_t kLabelRows = 14;
constexpr uint32_t kFirstLabel = 618;
constexpr uint32_t kBadgePicture = 212;
constexpr uint32_t kStripPicture = 172;
constexpr uint32_t kBadgeRows = 16;
constexpr uint32_t kStripRows = 32;
constexpr uint32_t kMarkerPictures = 38;
constexpr uint32_t kGridScreen = 15;
constexpr uint32_t kHideElement = 34;

uint32_t alpha_of(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, e, ScreenElement::alpha);
}

// Quad q in the backing colour.
void put_backing(uint8_t* rdram, uint32_t cell, uint32_t e, uint32_t q = 0) {
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_quad(rdram, cell, q);
}

// Texture coordinates (w, 0) and (w, 14) of two slots.
void put_stretched(uint8_t* rdram, uint32_t cell, uint32_t top, uint32_t bottom, int32_t w) {
    put_command(rdram, cell, dl::modify_vertex(top, dl::kVertexTexture, dl::half_words(kTexel * w, 0)));
    put_command(rdram, cell,
                dl::modify_vertex(bottom, dl::kVertexTexture, dl::half_words(kTexel * w, kTexel * kLabelRows)));
}

} // namespace

// Text elements: the backing under the text the interpreter loaded.
extern "C" void func_800A1B0C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    put_backing(rdram, cell, e);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A1B0C, 0xE8, func_800A1B0C);

// Message m2 on slots 4..7; m1 is left loaded for the placement's quad.
extern "C" void func_800A1624(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1), m1 = arg(ctx, 2), m2 = arg(ctx, 3);
    constexpr dl::CommandWords kSecondQuad = dl::triangles({7, 5, 4}, {7, 4, 6});
    put_backing(rdram, cell, e);
    put_command(rdram, cell, kSecondQuad);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    put_command(rdram, cell, kTexturedCombine);
    call(func_80095718, rdram, ctx, cell, m2, kTextBoxFlag);
    put_command(rdram, cell, kSecondQuad);
    call(func_80095718, rdram, ctx, cell, m1, kTextBoxFlag);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A1624, 0x1DC, func_800A1624);

// A text wider than 144 texels is shown whole on the left (d < 0) or right
// (d > 0) edge's slots; d = 0 draws it as a centred quad of its own.
extern "C" void func_800A1800(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const auto d = static_cast<int32_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kFrame);
    const uint32_t n = xlate::rd_u16(rdram, rom::kGaugeKeys.address + 2 * parameter_of(rdram, e));
    put_backing_then_texture(rdram, cell, e, false);
    if (d == 0) {
        stack.set_argument(rdram, 0, 0);
        call(func_80099C80, rdram, ctx, cell, n, 42, 0);
        return;
    }
    const uint32_t t = call(func_80095718, rdram, ctx, cell, n, d < 0 ? kLabelFlags : kTextBoxFlag);
    if (t != 0) {
        const int32_t w = text_box_image(rdram, t).width;
        if (w > kWidestUnstretched) {
            put_stretched(rdram, cell, d < 0 ? 0 : 1, d < 0 ? 2 : 3, w);
        }
    }
    put_quad(rdram, cell, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A1800, 0x30C, func_800A1800);

// Labels 1 and 4 show 64 texels of their text.
extern "C" void func_800A1BF4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t p = parameter_of(rdram, e);
    if (p != 0) {
        call(func_80095718, rdram, ctx, cell, kFirstLabel + p, kLabelFlags);
        if (p == 1 || p == 4) {
            put_stretched(rdram, cell, 4 * p, 4 * p + 2, 64);
        }
    } else {
        call(func_80095718, rdram, ctx, cell, kFirstLabel, kTextBoxFlag);
    }
    put_backing(rdram, cell, e, p);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    put_command(rdram, cell, kTexturedCombine);
    put_quad(rdram, cell, p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A1BF4, 0x26C, func_800A1BF4);

namespace {

void put_badge_rows(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t row) {
    call(func_800B74F0, rdram, ctx, cell, row, kBadgeRows, kBadgePicture);
}

} // namespace

// The box in the side colour of s & 3 at a quarter alpha, the badges of
// bits 0x400 and 0x800 for a slot whose port is connected, and the slot's
// picture on quad 0.
extern "C" void func_800A1318(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kSideColours[] = {0x808080FF, 0x0000FFFF, 0xFF0000FF};
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint16_t s = xlate::read(rdram, e, ScreenElement::value);
    const uint32_t p = parameter_of(rdram, e), a = alpha_of(rdram, e);
    const int32_t ports = xlate::read(rdram, kInputWords.address, InputWords::connected);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    if ((s & 3) != 3) {
        put_command(rdram, cell, dl::environment_colour(kSideColours[s & 3]));
    }
    put_command(rdram, cell, dl::primitive_colour(dl::rgba(0xFF, 0xFF, 0xFF, a >> 2)));
    put_quad(rdram, cell, 1);
    put_quad(rdram, cell, 2);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    if (static_cast<int32_t>(p & 0xF) < ports) {
        put_command(rdram, cell, dl::primitive_colour(a));
        if ((s & 0x400) != 0) {
            put_badge_rows(rdram, ctx, cell, 0);
            put_quad(rdram, cell, 3);
        }
        if ((s & 0x800) != 0) {
            put_badge_rows(rdram, ctx, cell, kBadgeRows);
            put_quad(rdram, cell, 4);
        }
    } else {
        put_badge_rows(rdram, ctx, cell, 0);
        put_command(rdram, cell, dl::primitive_colour(a >> 1));
    }
    call(func_800B7848, rdram, ctx, cell, rom::kPictureEntries.address + 8 * ((p + kMarkerPictures) & 0xFF));
    put_quad(rdram, cell, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A1318, 0x30C, func_800A1318);

namespace {

struct Pair {
    int32_t n, e, f;
};
// The entry count (at most the grid's side) and the selected pair.
Pair selected_pair(const uint8_t* rdram) {
    const int32_t n = xlate::read(rdram, kGameSetup.address, GameSetupRecord::entry_count);
    return {std::min(n, static_cast<int32_t>(kGridSide)),
            xlate::read(rdram, kGameSetup.address, GameSetupRecord::first_participant),
            xlate::read(rdram, kGameSetup.address, GameSetupRecord::second_participant)};
}
uint32_t cell_index(int32_t i, int32_t j) {
    return static_cast<uint32_t>(static_cast<int32_t>(kGridSide) * i + j);
}
uint16_t cell_value(const uint8_t* rdram, int32_t i, int32_t j) {
    return xlate::read(rdram, kPairingGrid.address, PairingGrid::value, cell_index(i, j));
}

} // namespace

// The selected cell, or the selected row when f is negative, becomes v;
// every other cell of the entries 255.
extern "C" void func_800A1E60(uint8_t* rdram, xlate_context* ctx) {
    const auto v = static_cast<uint16_t>(arg(ctx, 0));
    const Pair s = selected_pair(rdram);
    for (int32_t i = 0; i < s.n; i++) {
        for (int32_t j = 0; j < s.n; j++) {
            const bool chosen = s.f >= 0 ? i == s.e && j == s.f : i == s.e;
            xlate::write(rdram, kPairingGrid.address, PairingGrid::value, cell_index(i, j), chosen ? v : uint16_t{255});
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A1E60, 0xAC, func_800A1E60);

namespace {

// Below 256: grey 255 - v on a black environment; above: v & 0xFF on white.
void put_cell_colours(uint8_t* rdram, uint32_t cell, uint32_t v, uint32_t alpha) {
    const uint32_t g = v > 255 ? v & 0xFF : 255 - v;
    put_command(rdram, cell, dl::environment_colour(v > 255 ? kWhite : kBlack));
    put_command(rdram, cell, dl::primitive_colour(dl::rgba(g, g, g, alpha)));
}

struct GridDraw {
    uint8_t* rdram;
    xlate_context* ctx;
    uint32_t cell;
    uint32_t alpha;
    Pair pair;
    bool hide_selected;
    bool skipped(int32_t i, int32_t j) const {
        const bool selected = (i == pair.e && j == pair.f) || (i == pair.f && j == pair.e);
        return hide_selected && selected;
    }
};

// The cell's quad around (14j, 14i), its corners in a checkerboard of greys.
uint32_t put_cell_vertices(uint8_t* rdram, int32_t i, int32_t j) {
    const uint32_t at = pool_pointer(rdram);
    const bool odd = ((i + j) & 1) != 0;
    const uint32_t outer = odd ? dl::rgba(64, 64, 64, 255) : dl::rgba(0, 0, 0, 255);
    const uint32_t inner = odd ? kWhite : dl::rgba(128, 128, 128, 255);
    const int32_t x = 14 * j, y = 14 * i, edge = 31 * kTexel;
    put_pool_vertex(rdram, {.x = x - 7, .y = y - 7, .s = 0, .t = 0, .colour = outer});
    put_pool_vertex(rdram, {.x = x + 7, .y = y - 7, .s = edge, .t = 0, .colour = inner});
    put_pool_vertex(rdram, {.x = x - 7, .y = y + 7, .s = 0, .t = edge, .colour = inner});
    put_pool_vertex(rdram, {.x = x + 7, .y = y + 7, .s = edge, .t = edge, .colour = outer});
    return at;
}

// The cells greyed by value, neighbours of one value sharing their colour
// commands; the selected cell always at full alpha, the others at half.
void first_pass(const GridDraw& g) {
    int32_t last = -1;
    for (int32_t i = 0; i < g.pair.n; i++) {
        for (int32_t j = 0; j < g.pair.n; j++) {
            if (g.skipped(i, j)) {
                continue;
            }
            const uint16_t v = cell_value(g.rdram, i, j);
            if (i == g.pair.e && j == g.pair.f) {
                put_cell_colours(g.rdram, g.cell, v, g.alpha);
                last = -1;
            } else if (v != last) {
                put_cell_colours(g.rdram, g.cell, v, g.alpha >> 1);
                last = v;
            }
            const uint32_t at = put_cell_vertices(g.rdram, i, j);
            xlate::write(g.rdram, kPairingGrid.address, PairingGrid::vertices, cell_index(i, j), at);
            put_vertex_load(g.rdram, g.ctx, g.cell, 0, 4, at);
            put_quad(g.rdram, g.cell, 0);
        }
    }
}

// The relation strip of each related pair over its cell, at full alpha.
void second_pass(const GridDraw& g) {
    int32_t last = -1;
    uint32_t strip = 0;
    for (int32_t i = 0; i < g.pair.n; i++) {
        for (int32_t j = 0; j < g.pair.n; j++) {
            if (g.skipped(i, j)) {
                continue;
            }
            const uint32_t r = call(func_800A5660, g.rdram, g.ctx, j, i);
            if (r == 0) {
                continue;
            }
            if (r != strip) {
                call(func_800B74F0, g.rdram, g.ctx, g.cell, kStripRows * r, kStripRows, kStripPicture);
                strip = r;
            }
            const uint16_t v = cell_value(g.rdram, i, j);
            if (v != last) {
                put_cell_colours(g.rdram, g.cell, v, g.alpha);
                last = v;
            }
            const uint32_t at = xlate::read(g.rdram, kPairingGrid.address, PairingGrid::vertices, cell_index(i, j));
            put_vertex_load(g.rdram, g.ctx, g.cell, 0, 4, at);
            put_quad(g.rdram, g.cell, 0);
        }
    }
}

// One cell of the selected pair on quads 0 and 1 with its strips.
void draw_one_cell(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t e, uint32_t p) {
    const Pair s = selected_pair(rdram);
    const uint16_t k = p == 1 ? cell_value(rdram, s.e, s.f) : cell_value(rdram, s.f, s.e);
    const uint16_t v = xlate::read(rdram, e, ScreenElement::value);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_cell_colours(rdram, cell, k, alpha_of(rdram, e));
    put_quad(rdram, cell, 0);
    put_quad(rdram, cell, 1);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    call(func_800B74F0, rdram, ctx, cell, kStripRows * (v & 3u), kStripRows, kStripPicture);
    put_quad(rdram, cell, 0);
    call(func_800B74F0, rdram, ctx, cell, kStripRows * ((v >> 4) & 3u), kStripRows, kStripPicture);
    put_quad(rdram, cell, 1);
}

} // namespace

// Parameter 0: the whole grid, the selected pair's cells left out while
// element 34 of screen 15 is not held invisible; otherwise one cell.
extern "C" void func_800A1F0C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t p = parameter_of(rdram, e);
    if (p != 0) {
        draw_one_cell(rdram, ctx, cell, e, p);
        return;
    }
    const uint32_t flag_element = xlate::read(rdram, kScreens.at(kGridScreen), FrontEndScreen::first_element) +
                                  ScreenElement::size * kHideElement;
    const uint16_t flags = xlate::read(rdram, flag_element, ScreenElement::flags);
    const GridDraw g{rdram,
                     ctx,
                     cell,
                     alpha_of(rdram, e),
                     selected_pair(rdram),
                     (flags & xlate::bits(ElementFlags::invisible)) == 0};
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    first_pass(g);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    second_pass(g);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A1F0C, 0xA34, func_800A1F0C);
