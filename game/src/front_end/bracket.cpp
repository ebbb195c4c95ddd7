// Kinds 0x33 and 0x23: a knockout bracket's match lines, lit red as far as
// each entrant has come, and the band joining two rows of a pairing chart.
// Both write a fixed number of vertices to the frame's pool; the element's
// placement draws them. Bracket data naming an unknown node, or more nodes
// than a bracket holds, puts the node at y 0.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/series.h"
#include "game/rom_data.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

using engine::GameSetupRecord;

constexpr uint32_t kNotFound = 16;
constexpr int32_t kMostEntrants = 16;
constexpr int32_t kDeepest = 16; // a bracket has at most 16 nodes
constexpr uint32_t kFinalNode = 15;
constexpr uint32_t kMatches = 7; // match i >= 7 is the final
constexpr uint32_t kBracketScreen = 16;
constexpr int16_t kLitAction = 0x42A;
constexpr uint32_t kNoEntrant = 255;
constexpr uint32_t kGrey = 128;
constexpr uint32_t kBright = 255;
constexpr int32_t kFinalEnd = 59;
constexpr int32_t kFinalTo = 256;
constexpr uint32_t kFrame = 0x60;
constexpr uint32_t kFrameColours = 0x18; // two sets of six words
constexpr uint32_t kFramePair = 0x48;    // the pair entry's two words

int32_t entry_count(const uint8_t* rdram) {
    return xlate::read(rdram, engine::kGameSetup.address, GameSetupRecord::entry_count);
}

// The bracket of the entry count's C - 1 match words, 0 for a count no
// bracket has.
uint32_t bracket_of(const uint8_t* rdram, int32_t c) {
    if (c < 2 || c > kMostEntrants) {
        return 0;
    }
    return xlate::rd_u32(rdram, rom::kBrackets.address + 4 * static_cast<uint32_t>(c));
}

int32_t node_y(uint8_t* rdram, xlate_context* ctx, uint32_t n, int32_t depth) {
    if (depth > kDeepest) {
        return 0;
    }
    const uint32_t w = call(func_80099E70, rdram, ctx, n);
    if (w == 0) {
        return 7 * (2 * static_cast<int32_t>(n) - entry_count(rdram)) + 14;
    }
    const int32_t a = node_y(rdram, ctx, (w >> 4) & 15, depth + 1);
    const int32_t b = node_y(rdram, ctx, (w >> 8) & 15, depth + 1);
    return a + (b - a) / 2;
}

// The action code of screen 16's cursor element lights the lines.
bool lines_lit(const uint8_t* rdram) {
    const uint32_t e = menu::current_element(rdram, kScreens.at(kBracketScreen));
    const uint32_t d = xlate::read(rdram, e, ScreenElement::definition);
    return xlate::read(rdram, d, ElementDefinition::action) == kLitAction;
}

} // namespace

// (n) v0 = the match word whose node is n: 0 for an entrant, 16 for none.
extern "C" void func_80099E70(uint8_t* rdram, xlate_context* ctx) {
    const auto n = static_cast<int32_t>(arg(ctx, 0));
    const int32_t c = entry_count(rdram);
    uint32_t found = kNotFound;
    if (n < c) {
        found = 0;
    } else if (const uint32_t b = bracket_of(rdram, c); b != 0) {
        for (int32_t i = 0; i < c - 1; i++) {
            const uint32_t w = xlate::rd_u32(rdram, b + 4 * static_cast<uint32_t>(i));
            if (static_cast<int32_t>(w & 15) == n) {
                found = w;
                break;
            }
        }
    }
    ctx->r2 = xlate::n64_reg(found);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099E70, 0x68, func_80099E70);

// (n) v0 = x of node n: entrants at -21, round r at 10r - 21.
extern "C" void func_80099F80(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t w = call(func_80099E70, rdram, ctx, arg(ctx, 0));
    const int32_t x = w == 0 ? -21 : 10 * static_cast<int32_t>((w >> 12) & 7) - 21;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(x));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099F80, 0x48, func_80099F80);

// (n) v0 = y of node n: entrants 14 apart about y 7, a match halfway
// between its feeders.
extern "C" void func_80099ED8(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(node_y(rdram, ctx, arg(ctx, 0), 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099ED8, 0xA8, func_80099ED8);

namespace {

struct LineColours {
    uint32_t word[6] = {kGrey, kGrey, kGrey, kGrey, 0, 0};
};

LineColours line_colours(uint8_t* rdram, uint32_t e, int32_t from, int32_t to) {
    LineColours c;
    if (e == kNoEntrant || !lines_lit(rdram)) {
        return c;
    }
    const int32_t p = xlate::read(rdram, engine::kGameSetup.address, GameSetupRecord::progress[e]);
    if (p < from) {
        return c;
    }
    const auto s = static_cast<int32_t>(e);
    const bool picked = s == xlate::read(rdram, engine::kGameSetup.address, GameSetupRecord::first_participant) ||
                        s == xlate::read(rdram, engine::kGameSetup.address, GameSetupRecord::second_participant);
    const uint32_t h = picked ? kBright : kGrey;
    const int32_t d = to - p;
    if (d < 1) {
        return {{h, h, 0, 0, 0, 0}};
    }
    const int32_t divisor = to - from - 32;
    const int32_t len = d < 32 ? 64 - d : divisor == 0 ? 0 : 32 * (p - from) / divisor;
    c.word[4] = static_cast<uint32_t>(len);
    c.word[5] = h;
    if ((len & 32) != 0) {
        c.word[0] = h;
        c.word[1] = kGrey;
        c.word[2] = 0;
        c.word[3] = kGrey;
    }
    return c;
}

} // namespace

// (entrant, colours, -, from, to): the six colour words of the entrant's
// line from column position `from` to `to`.
extern "C" void func_80099FC8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t at = arg(ctx, 1);
    const LineColours c = line_colours(rdram, arg(ctx, 0), static_cast<int32_t>(arg(ctx, 3)),
                                       static_cast<int32_t>(stack_word(rdram, ctx, 0)));
    for (uint32_t k = 0; k < 6; k++) {
        xlate::wr_u32(rdram, at + 4 * k, c.word[k]);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099FC8, 0x180, func_80099FC8);

namespace {

struct Node {
    int32_t x, y;
};
struct Line {
    uint32_t colours; // the six words' address
    Node start;
};

Node node(uint8_t* rdram, xlate_context* ctx, uint32_t n) {
    return {static_cast<int32_t>(call(func_80099F80, rdram, ctx, n)),
            static_cast<int32_t>(call(func_80099ED8, rdram, ctx, n))};
}
int32_t position(int32_t x) {
    return (32 * x + 672) / 10;
}

void fill_colours(uint8_t* rdram, xlate_context* ctx, const StackFrame& frame, uint32_t e, uint32_t at, uint32_t key,
                  int32_t from, int32_t to) {
    frame.set_argument(rdram, 0, static_cast<uint32_t>(to));
    call(func_80099FC8, rdram, ctx, e, at, key, static_cast<uint32_t>(from));
}

uint32_t colour_word(const uint8_t* rdram, uint32_t at, uint32_t k) {
    return xlate::rd_u32(rdram, at + 4 * k);
}
uint32_t colour_a(const uint8_t* rdram, uint32_t at) {
    const uint32_t gb = colour_word(rdram, at, 2);
    return dl::rgba(colour_word(rdram, at, 0), gb, gb, 0xFF);
}
uint32_t colour_b(const uint8_t* rdram, uint32_t at) {
    const uint32_t gb = colour_word(rdram, at, 3);
    return dl::rgba(colour_word(rdram, at, 1), gb, gb, 0xFF);
}

void put_vertices(uint8_t* rdram, std::initializer_list<Node> nodes, uint32_t colour) {
    for (const Node& n : nodes) {
        put_pool_vertex(rdram, {.x = n.x, .y = n.y, .colour = colour});
    }
}
void put_no_piece(uint8_t* rdram) {
    put_vertices(rdram, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, kBlack);
}

// The partly lit piece of side B (`first`) or, when B has none, of side A,
// ending at the match node n.
void put_piece(uint8_t* rdram, const Line& b, const Line& a, Node n) {
    const uint32_t lb = colour_word(rdram, b.colours, 4);
    const bool side_b = (lb & 31) != 0;
    const Line& l = side_b ? b : a;
    const uint32_t word = colour_word(rdram, l.colours, 4);
    const int32_t len = static_cast<int32_t>(word & 31);
    if (len == 0) {
        return put_no_piece(rdram);
    }
    const uint32_t colour = dl::rgba(colour_word(rdram, l.colours, 5), 0, 0, 0xFF);
    const Node s = l.start;
    const bool vertical = (word & 32) != 0;
    if (side_b && !vertical) {
        return put_vertices(rdram,
                            {{s.x + 1, s.y + 1},
                             {s.x + 1, s.y - 1},
                             {s.x + 1 + len * (n.x - s.x - 2) / 32, s.y + 1},
                             {s.x + 1 + len * (n.x - s.x) / 32, s.y - 1}},
                            colour);
    }
    if (side_b) {
        return put_vertices(rdram,
                            {{n.x - 1, s.y + 1},
                             {n.x + 1, s.y - 1},
                             {n.x - 1, s.y + 1 + len * (n.y - s.y - 1) / 32},
                             {n.x + 1, s.y - 1 + len * (n.y - s.y) / 32}},
                            colour);
    }
    if (!vertical) {
        return put_vertices(rdram,
                            {{s.x + 1, s.y + 1},
                             {s.x + 1, s.y - 1},
                             {s.x + 1 + len * (n.x - s.x) / 32, s.y + 1},
                             {s.x + 1 + len * (n.x - s.x - 2) / 32, s.y - 1}},
                            colour);
    }
    put_vertices(rdram,
                 {{n.x + 1, s.y + 1},
                  {n.x - 1, s.y - 1},
                  {n.x + 1, s.y + 1 + len * (n.y - s.y - 1) / 32},
                  {n.x - 1, s.y - 1 + len * (n.y - s.y) / 32}},
                 colour);
}

void put_final(uint8_t* rdram, xlate_context* ctx, uint32_t cell, const StackFrame& frame, uint32_t e1) {
    const uint32_t at = frame.at(kFrameColours);
    const Node f = node(rdram, ctx, kFinalNode);
    fill_colours(rdram, ctx, frame, e1, at, 0x4FFF, position(f.x), kFinalTo);
    put_pool_load(rdram, ctx, cell, 0, 9);
    put_vertices(rdram, {{f.x - 1, f.y}, {f.x + 1, f.y - 1}, {f.x + 1, f.y + 1}, {kFinalEnd, f.y + 1}},
                 colour_a(rdram, at));
    put_vertices(rdram, {{kFinalEnd, f.y - 1}}, colour_a(rdram, at));
    const uint32_t word = colour_word(rdram, at, 4);
    const int32_t len = static_cast<int32_t>(word & 31);
    if (len == 0 || (word & 32) != 0) {
        return put_no_piece(rdram);
    }
    put_vertices(rdram,
                 {{f.x + 1, f.y + 1},
                  {f.x + 1, f.y - 1},
                  {f.x + 1 + len * (kFinalEnd - 2 - f.x) / 32, f.y + 1},
                  {f.x + 1 + len * (kFinalEnd - f.x) / 32, f.y - 1}},
                 dl::rgba(colour_word(rdram, at, 5), 0, 0, 0xFF));
}

// The two lines of a match: from the side's node along to the match node's
// column (colour A), then up or down to the match node (colour B).
void put_match(uint8_t* rdram, xlate_context* ctx, uint32_t cell, const StackFrame& frame, uint32_t i, uint32_t e1,
               uint32_t e2) {
    const uint32_t b = bracket_of(rdram, entry_count(rdram));
    const uint32_t w = b == 0 ? kNotFound : xlate::rd_u32(rdram, b + 4 * i);
    const Line lb{frame.at(kFrameColours), node(rdram, ctx, (w >> 8) & 15)};
    const Line la{frame.at(kFrameColours + 24), node(rdram, ctx, (w >> 4) & 15)};
    const Node n = node(rdram, ctx, w & 15);
    const int32_t to = position(n.x);
    fill_colours(rdram, ctx, frame, e1, lb.colours, w & 0xFFFF, position(lb.start.x), to);
    fill_colours(rdram, ctx, frame, e2, la.colours, w & 0xFFFF, position(la.start.x), to);
    put_pool_load(rdram, ctx, cell, 0, 22);
    const Node sb = lb.start, sa = la.start;
    put_vertices(
        rdram, {{sb.x - 1, sb.y}, {sb.x + 1, sb.y - 1}, {sb.x + 1, sb.y + 1}, {n.x - 1, sb.y + 1}, {n.x + 1, sb.y - 1}},
        colour_a(rdram, lb.colours));
    put_vertices(rdram, {{n.x - 1, sb.y + 1}, {n.x + 1, sb.y - 1}, {n.x - 1, n.y}, {n.x + 1, n.y - 1}},
                 colour_b(rdram, lb.colours));
    put_vertices(
        rdram, {{sa.x - 1, sa.y}, {sa.x + 1, sa.y - 1}, {sa.x + 1, sa.y + 1}, {n.x - 1, sa.y - 1}, {n.x + 1, sa.y + 1}},
        colour_a(rdram, la.colours));
    put_vertices(rdram, {{n.x - 1, sa.y - 1}, {n.x + 1, sa.y + 1}, {n.x - 1, n.y}, {n.x + 1, n.y + 1}},
                 colour_b(rdram, la.colours));
    put_piece(rdram, lb, la, n);
}

// The pair entry's two entrants through the pair lookup.
std::pair<uint32_t, uint32_t> pair_entrants(uint8_t* rdram, xlate_context* ctx, const StackFrame& frame, uint32_t i) {
    const uint32_t at = frame.at(kFramePair);
    call(func_800A551C, rdram, ctx, i, at, at + 4);
    return {xlate::rd_u32(rdram, at), xlate::rd_u32(rdram, at + 4)};
}

} // namespace

// Kind 0x33, match i of the bracket (7 and up: the final): 22 vertices, or 9.
extern "C" void func_8009A148(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), i = arg(ctx, 1);
    const StackFrame frame(ctx, kFrame);
    const auto [e1, e2] = pair_entrants(rdram, ctx, frame, i);
    if (i >= kMatches) {
        put_final(rdram, ctx, cell, frame, e1 & 0xFF);
    } else {
        put_match(rdram, ctx, cell, frame, i, e1 & 0xFF, e2 & 0xFF);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009A148, 0x11C8, func_8009A148);

// Kind 0x23: the white band from row e1 of the left column to row e2 of the
// right one.
extern "C" void func_80099CD4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), i = arg(ctx, 1);
    const StackFrame frame(ctx, kFrame);
    const auto [first, second] = pair_entrants(rdram, ctx, frame, i);
    const auto e1 = static_cast<int32_t>(first), e2 = static_cast<int32_t>(second);
    put_pool_load(rdram, ctx, cell, 0, 4);
    put_vertices(rdram, {{-28, 14 * e1 - 15}, {28, 14 * e2 - 85}, {-28, 14 * e1 - 13}, {28, 14 * e2 - 83}}, kWhite);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099CD4, 0x19C, func_80099CD4);
