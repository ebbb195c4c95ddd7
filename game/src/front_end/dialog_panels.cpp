// The dialog's small panels: the subject's entry bits, an entry's name, the
// result panel of one pairing, the credit pages and the music a dialog
// state asks for.
#include "game/front_end/dialogs.h"

#include "dialog_step.h"
#include "game/code_sections.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/number_texts.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::dialogs;
using G = brx::engine::GameSetupRecord;
using P = brx::engine::SetupPairEntry;

namespace {

constexpr uint32_t kMessageWinner = 698;
constexpr uint32_t kMessageFinish = 804;
constexpr uint32_t kPanelFlags = 34;
// Frames between one plain credit line and the next. reveal_length and func_800BEAC0 both build on
// it, so the time stored for a page and the drawing of its lines stay in step.
constexpr int32_t kRevealStep = 8;

// The subject's bits among the first entry-count bits; the shift wraps at
// 32 as the console's does.
template <typename Visit>
void entry_bits(const uint8_t* rdram, Visit visit) {
    // Clear bits are passed over without a call, and a visitor that returns false ends the walk.
    // With a count of 4 and subject bits 1010 the visitor gets 1, then 3.
    const int32_t count = menu::setup_field(rdram, G::entry_count);
    const auto subject = static_cast<uint32_t>(menu::dialog(rdram, DialogControl::subject));
    for (int32_t i = 0; i < count; i++) {
        if ((subject & (1u << (i & 31))) != 0 && !visit(i)) {
            return;
        }
    }
}

// The lines of page p, bounded by the page and line tables.
template <typename Visit>
void page_lines(const uint8_t* rdram, int32_t p, Visit visit) {
    // A page number without a table entry visits nothing, so a sum made over its lines stays zero.
    const std::optional<uint32_t> page = credit_page_entry(p);
    if (!page) {
        return;
    }
    const int32_t first = xlate::read(rdram, *page, CreditPage::first_line);
    const int32_t count = xlate::read(rdram, *page, CreditPage::line_count);
    // The sum is made on unsigned values, so a huge first line or count wraps instead of
    // overflowing a signed integer.
    const auto end = static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(count));
    const auto last = static_cast<int32_t>(rom::kCreditLines.count);
    // A negative first line, which credits_end in the sequences takes as the end mark, fails this
    // test at once, and the line table is not indexed below its start.
    for (int32_t i = first; i < end && i >= 0 && i < last; i++) {
        visit(rom::kCreditLines.address + CreditLine::size * static_cast<uint32_t>(i));
    }
}

bool plain(const uint8_t* rdram, uint32_t line) {
    return xlate::read(rdram, line, CreditLine::closing) == 0;
}

// func_800BEAC0 uses this height both to centre a page and to step down it; a second rule for
// either would push the lines off centre.
int32_t line_height(const uint8_t* rdram, uint32_t line) {
    const int16_t kind = xlate::read(rdram, line, CreditLine::kind);
    return kind == 1 || kind == 2 ? 20 : 30;
}

// Frames until the closing lines may appear. They are not counted themselves, so five plain lines
// and two closing ones give 40.
int32_t reveal_length(const uint8_t* rdram, int32_t p) {
    int32_t plain_lines = 0;
    page_lines(rdram, p, [&](uint32_t line) { plain_lines += plain(rdram, line) ? 1 : 0; });
    return kRevealStep * plain_lines;
}

uint32_t entry_name(uint8_t* rdram, xlate_context* ctx, int32_t e) {
    return call(func_800A5B1C, rdram, ctx, static_cast<uint32_t>(e));
}

// The state decides alone except in two ranges that also read the subject: states 1 to 3 ask
// whether it is zero, states 5 to 15 count its entry bits. A state without a case gives 0.
int32_t music_of(const Dialog& d) {
    const int32_t s = d.state();
    switch (s) {
        case 1:
        case 2:
        case 3:
            return d.subject() != 0 ? 10 : 14;
        case 16:
        case 19:
            return 13;
        case 17:
        case 18:
        case 22:
        case 23:
        case 24:
        case 55:
        case 56:
        case 59:
        case 60:
            return 10;
        case 20:
        case 25:
            return 14;
        case 33:
        case 34:
        case 35:
        case 50:
        case 51:
        case 52:
        case 53:
            return 7;
        case 101:
        case 102:
        case 103:
            return 12;
        case 106:
            // This state makes its own call and then answers -1 in place of a number.
            call(func_8000E218, d.rdram, d.ctx, 0u, 16u);
            return -1;
        default:
            if (s >= 5 && s <= 15) {
                return call(func_800BD0EC, d.rdram, d.ctx) == 1 ? 10 : 13;
            }
            return 0;
    }
}

} // namespace

extern "C" void func_800BD0EC(uint8_t* rdram, xlate_context* ctx) {
    int32_t n = 0;
    entry_bits(rdram, [&](int32_t) {
        n++;
        return true;
    });
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(n));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD0EC, 0x48, func_800BD0EC);

// The visitor stops the walk at the first set bit. An empty subject leaves 0, the same answer as
// entry 0 alone, so the league states ask for it only once func_800BD0EC has counted exactly one
// entry.
extern "C" void func_800BD134(uint8_t* rdram, xlate_context* ctx) {
    int32_t lowest = 0;
    entry_bits(rdram, [&](int32_t i) {
        lowest = i;
        return false;
    });
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(lowest));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD134, 0x54, func_800BD134);

// A pair's entry stands for the two set-up entries 2i and 2i + 1.
extern "C" void func_800BD2AC(uint8_t* rdram, xlate_context* ctx) {
    // The fifth argument does not fit the four registers and comes from the caller's stack, where
    // Step::name in the dialog states puts it.
    const uint32_t flags = stack_word(rdram, ctx, 0);
    const auto i = static_cast<int32_t>(arg(ctx, 0));
    const auto x = static_cast<int32_t>(arg(ctx, 1));
    const auto y = static_cast<int32_t>(arg(ctx, 2));
    const uint32_t style = arg(ctx, 3);
    const Dialog d{rdram, ctx};
    uint32_t text = 0;
    if (menu::has_class(d.mode(), engine::ModeClass::one_on_one)) {
        text = entry_name(rdram, ctx, i);
    } else {
        // Pair 3 takes the names of set-up entries 6 and 7, and func_800945A8 turns the two into
        // the one text drawn.
        const uint32_t first = entry_name(rdram, ctx, 2 * i);
        const uint32_t second = entry_name(rdram, ctx, 2 * i + 1);
        text = call(func_800945A8, rdram, ctx, first, second);
    }
    d.keyed(text, x, y, style, flags);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD2AC, 0xB0, func_800BD2AC);

// The subject is the index of the pairing to show. The winner's lines may be left out, but the
// time and the finish line are drawn on each call.
extern "C" void func_800BD35C(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    const uint32_t e = menu::pair_entry(static_cast<uint32_t>(d.subject()));
    const uint8_t result = xlate::read(rdram, e, P::result);
    const bool won = result == 1 || result == 2;
    // Result 1 takes the first entry and result 2 the second. Other results read the second as
    // well, but the won flag keeps that from being drawn. The signed cast turns a stored 0xFF into
    // -1, which also means no winner.
    const int32_t w =
        static_cast<int8_t>(result == 1 ? xlate::read(rdram, e, P::first) : xlate::read(rdram, e, P::second));
    if (won && w >= 0) {
        d.text(kMessageWinner, 240, 50, kStyleCentred, kPanelFlags);
        if (menu::has_class(d.mode(), engine::ModeClass::one_on_one)) {
            d.keyed(entry_name(rdram, ctx, w), 240, 95, kStyleCentred, kPanelFlags);
        } else {
            d.keyed(entry_name(rdram, ctx, 2 * w), 240, 80, kStyleCentred, kPanelFlags);
            d.keyed(entry_name(rdram, ctx, 2 * w + 1), 240, 110, kStyleCentred, kPanelFlags);
        }
    }
    const auto minutes = static_cast<uint32_t>(static_cast<int32_t>(xlate::read(rdram, e, P::minutes)));
    const auto seconds = static_cast<uint32_t>(static_cast<int32_t>(xlate::read(rdram, e, P::seconds)));
    d.keyed(call(func_80094984, rdram, ctx, minutes, seconds), 240, 150, kStyleCentred, kPanelFlags);
    // The result kind is an offset into consecutive messages: kind 2 draws message 806.
    d.text(kMessageFinish + xlate::read(rdram, e, P::result_kind), 240, 200, kStyleCentred, kPanelFlags);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD35C, 0x178, func_800BD35C);

extern "C" void func_800BEA60(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(reveal_length(rdram, static_cast<int32_t>(arg(ctx, 0)))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BEA60, 0x60, func_800BEA60);

// Plain lines one every 8 frames, the closing lines together after them;
// a line not shown yet keeps its place.
extern "C" void func_800BEAC0(uint8_t* rdram, xlate_context* ctx) {
    const auto p = static_cast<int32_t>(arg(ctx, 0));
    const Dialog d{rdram, ctx};
    int32_t height = 0;
    int32_t plain_lines = 0;
    // The whole page is measured before anything is drawn, because the top line's place needs the
    // full height and the closing lines need the number of plain ones.
    page_lines(rdram, p, [&](uint32_t line) {
        height += line_height(rdram, line);
        plain_lines += plain(rdram, line) ? 1 : 0;
    });
    // Centres the page in a band 200 high that starts at 20. Three lines of height 20 give (200 -
    // 60) / 2 + 20 = 90; a page higher than 200 starts above 20.
    int32_t y = (200 - height) / 2 + 20;
    int32_t passed = 0;
    page_lines(rdram, p, [&](uint32_t line) {
        const int32_t t = d.timer();
        const uint32_t text = xlate::read(rdram, line, CreditLine::text);
        if (plain(rdram, line)) {
            // The first plain line shows from frame 0, the third from frame 16.
            if (t >= kRevealStep * passed) {
                d.keyed(text, 240, y, kStyleCentred, 0);
            }
            passed++;
        } else if (t >= kRevealStep * plain_lines) {
            d.keyed(text, 240, y, 0x10008, kFlagsQuestion);
        }
        y += line_height(rdram, line);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BEAC0, 0x1E4, func_800BEAC0);

extern "C" void func_800BECA4(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(music_of(Dialog{rdram, ctx})));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BECA4, 0x15C, func_800BECA4);
