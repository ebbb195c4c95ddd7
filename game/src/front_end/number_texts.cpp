// Texts composed at run time from messages, numbers and names, each part
// written where the one before ended by the game's own string routines; the
// cached forms keep each finished text in a string slot keyed by its
// arguments, so it is composed once.
#include "game/front_end/number_texts.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/number_text_records.h"
#include "game/front_end/text_items.h"
#include "game/rom_data.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
namespace e = brx::engine;

namespace {

using C = front_end::CaptionFrame;
// Builds display strings in emulated memory by appending parts through a Writer, whose cursor
// moves on with each part. The composing routines take a destination address and values, and most
// return the address where the text ended, so one can be nested in another. The cached routines
// take only the values: they look up a string slot by two key words, run the matching composer if
// the slot's text is empty, and return the start of the text. Except for the joined names, keyed
// by two addresses, the second key word is a number from 1 to 7 that keeps the kinds of text
// apart.
constexpr uint32_t kMeasureFlags = 8;
constexpr int32_t kCaptionHalf = 224;
constexpr uint32_t kJointBytes = 6;
constexpr uint32_t kTwoSidedClass = 0x20;

// The separators by their place in the texts.
enum Separator : uint32_t {
    // The values are indexes into rom::kTextSeparators, counted from 0, so the order must match
    // that table; kCaptionJoint, for instance, is its element 8.
    kTimeStart,
    kSummaryOpen,
    kSummaryBoth,
    kResultStart,
    kResultName,
    kResultClass3,
    kResultTime,
    kResultEnd,
    kCaptionJoint,
};

bool two_sided(const uint8_t* rdram) {
    // The whole class field is compared, not one bit: a mode of 0x121 matches, while 0x130 does
    // not, although it has bit 0x20 set.
    return (xlate::read(rdram, e::kGameSetup.address, e::GameSetupRecord::mode) & 0xF0) == kTwoSidedClass;
}

// A text's parts, each written where the one before ended.
struct Writer {
    uint8_t* rdram;
    xlate_context* ctx;
    // Where the next part goes. Each routine called below returns the new end, and dropping that
    // result would make the next part overwrite the last.
    uint32_t p;

    void text(uint32_t source) { p = call(func_8002718C, rdram, ctx, p, source); }
    void message(uint32_t n) { text(call(func_80095790, rdram, ctx, n)); }
    void separator(Separator s) { text(rom::kTextSeparators.address + rom::kTextSeparators.element_size * s); }
    void number(uint32_t value) { p = call(func_8002849C, rdram, ctx, p, value, 0); }
    void advance(int32_t pixels) { p = call(func_80027354, rdram, ctx, p, static_cast<uint32_t>(pixels)); }
    // Setup entry m's name; in the two-sided class entries 2m and 2m + 1 joined.
    void entry_name(int32_t m) {
        if (two_sided(rdram)) {
            const uint32_t first = call(func_800A5B50, rdram, ctx, static_cast<uint32_t>(2 * m));
            const uint32_t second = call(func_800A5B50, rdram, ctx, static_cast<uint32_t>(2 * m + 1));
            // The address returned is that of the closing byte, so whatever is appended next
            // starts on top of it and the text runs on. With m = 3 the names are those of entries
            // 6 and 7.
            p = call(func_80094534, rdram, ctx, p, first, second);
        } else {
            text(call(func_800A5B1C, rdram, ctx, static_cast<uint32_t>(m)));
        }
    }
    void side_name(uint32_t side) { text(call(func_800A5C28, rdram, ctx, side)); }
};

void give_empty_text(xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(rom::kEmptyText.address);
}

// The text in `slot`, composed when the slot was just claimed.
template <typename Format>
void cached(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, Format format) {
    const uint32_t slot = call(func_80027464, rdram, ctx, a, b);
    // Without a slot nothing is composed, and the caller gets the address of the shared empty
    // text, never 0.
    if (slot == 0) {
        give_empty_text(ctx);
        return;
    }
    // An empty first byte marks a slot that still needs its text. A composer that writes an empty
    // text is therefore run again at the next request.
    if (xlate::rd_u8(rdram, slot + e::StringSlot::text) == 0) {
        format(slot + e::StringSlot::text);
    }
    // Set last, because the composer runs on the same context and may leave its own result, the
    // end of the text, in r2.
    ctx->r2 = xlate::n64_reg(slot + e::StringSlot::text);
}

// A value of 0 shows nothing and asks nothing of the cache.
void cached_value(uint8_t* rdram, xlate_context* ctx, uint32_t b, xlate_func_t* formatter) {
    const uint32_t value = arg(ctx, 0);
    if (value == 0) {
        give_empty_text(ctx);
        return;
    }
    cached(rdram, ctx, value, b, [&](uint32_t t) { call(formatter, rdram, ctx, t, value); });
}

uint32_t pair_entry(uint32_t i) {
    return e::GameSetupRecord::pairs.at(e::kGameSetup.address, i);
}
int32_t signed_byte(const uint8_t* rdram, uint32_t at) {
    // The byte is widened with its sign, so 0xFF reads as -1 and not 255.
    return static_cast<int8_t>(xlate::rd_u8(rdram, at));
}

} // namespace

// The marked parts of both names around the joint; the closing byte is
// stored at the end and its address returned.
extern "C" void func_80094534(uint8_t* rdram, xlate_context* ctx) {
    // Taken before the first call, which shares this context and may change the argument
    // registers.
    const uint32_t second = arg(ctx, 2);
    uint32_t p = call(func_800271EC, rdram, ctx, arg(ctx, 0), arg(ctx, 1));
    // Exactly six bytes are copied, whatever they hold; the joint is not read as a terminated
    // string.
    for (uint32_t i = 0; i < kJointBytes; i++) {
        xlate::wr_u8(rdram, p++, xlate::rd_u8(rdram, rom::kNameJoint.address + i));
    }
    p = call(func_800271EC, rdram, ctx, p, second);
    xlate::wr_u8(rdram, p, xlate::rd_u8(rdram, rom::kNameJointEnd.address));
    ctx->r2 = xlate::n64_reg(p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094534, 0x74, func_80094534);

extern "C" void func_80094638(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t value = arg(ctx, 1);
    Writer w{rdram, ctx, arg(ctx, 0)};
    // The value packs three numbers in decimal digits, each followed by its own message: 12345678
    // gives 1234, 56 and 78. The first part keeps four digits at most.
    w.number(value / 10000 % 10000);
    w.message(841);
    w.number(value / 100 % 100);
    w.message(842);
    w.number(value % 100);
    w.message(843);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094638, 0x10C, func_80094638);

extern "C" void func_800947B8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t value = arg(ctx, 1);
    Writer w{rdram, ctx, arg(ctx, 0)};
    // Bits 8 to 11 must be exactly 8; for any other value the text is left empty by a single zero
    // byte.
    if ((value & 0xF00) != 0x800) {
        xlate::wr_u8(rdram, w.p, 0);
        return;
    }
    w.message(796);
    // The low byte picks the message, so 0x805 gives message 796 followed by message 549.
    w.message(544 + (value & 0xFF));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800947B8, 0x70, func_800947B8);

// Minutes when there are any, seconds when there are some or no minutes.
extern "C" void func_8009489C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 1);
    Writer w{rdram, ctx, arg(ctx, 0)};
    w.message(604);
    w.separator(kTimeStart);
    // 125 seconds give 2 and 5, 120 give only the 2, and 45 only the 45.
    if (s >= 60) {
        w.number(s / 60);
        w.message(845);
    }
    // The second test is what makes 0 seconds show as 0 instead of leaving the text with no number
    // at all.
    if (s % 60 != 0 || s < 60) {
        w.number(s % 60);
        w.message(846);
    }
    // The end is returned because func_80094DF0 goes on writing from there.
    ctx->r2 = xlate::n64_reg(w.p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009489C, 0xE8, func_8009489C);

// A value with bit 0x80 names a special case; 0 leaves its part out.
extern "C" void func_800949FC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t x = arg(ctx, 1), y = arg(ctx, 2);
    Writer w{rdram, ctx, arg(ctx, 0)};
    // The opening separator stands in when at least one part is missing. When both are present, a
    // separator goes between messages 318 and 324 instead.
    if (x == 0 || y == 0) {
        w.separator(kSummaryOpen);
    }
    if ((x & 0x80) != 0) {
        // In a special x bit 0 picks the message: 0x81 gives 323 and 0x80 gives 322. A plain x is
        // put as a number between messages 319 and 320, so plain values stay below 0x80.
        w.message((x & 1) != 0 ? 323 : 322);
    } else if (x != 0) {
        w.message(319);
        w.number(x);
        w.message(320);
    }
    if ((y & 0x80) != 0) {
        w.message(325);
    } else if (y != 0) {
        w.number(y);
        w.message(321);
    }
    // Messages 318 and 324 are written in every case. For x = 10 and y = 0 the text is the opening
    // separator, 319, the number 10, 320, 318 and 324.
    w.message(318);
    if (x != 0 && y != 0) {
        w.separator(kSummaryBoth);
    }
    w.message(324);
    ctx->r2 = xlate::n64_reg(w.p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800949FC, 0x198, func_800949FC);

// Sides are numbered from 1 in the code's nibbles.
extern "C" void func_80094BFC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t h = arg(ctx, 1) & 0xFFFF;
    Writer w{rdram, ctx, arg(ctx, 0)};
    // Bit 0x8000 selects the form that names one side. The other form takes a second side from
    // bits 4 to 7, and in both bit 0x1000 chooses the last message.
    if ((h & 0x8000) != 0) {
        w.message(733);
        w.side_name((h & 0xF) - 1);
        w.message((h & 0x1000) != 0 ? 737 : 739);
    } else {
        w.message(732);
        // The nibble is lowered by one to index the sides from 0, so it must be at least 1. Code
        // 0x4021 gives message 732, side 0, message 734, side 1 and message 738.
        w.side_name((h & 0xF) - 1);
        w.message((h & 0x4000) != 0 ? 734 : 735);
        w.side_name(((h >> 4) & 0xF) - 1);
        w.message((h & 0x1000) != 0 ? 736 : 738);
    }
    ctx->r2 = xlate::n64_reg(w.p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094BFC, 0x198, func_80094BFC);

// Class 3 leads with its result; the others name the winner (the first
// entry for class 1, the second otherwise) and end with the result.
extern "C" void func_80094DF0(uint8_t* rdram, xlate_context* ctx) {
    using P = e::SetupPairEntry;
    const uint32_t entry = pair_entry(arg(ctx, 1));
    const uint32_t result = xlate::read(rdram, entry, P::result);
    // The signed result kind is added to 804 in unsigned arithmetic, where wrapping gives the
    // right sum: a kind of -1 yields message 803.
    const auto code = static_cast<uint32_t>(signed_byte(rdram, entry + P::result_kind.offset));
    Writer w{rdram, ctx, arg(ctx, 0)};
    if (result == 3) {
        w.message(804 + code);
        w.separator(kResultClass3);
    } else {
        w.message(698);
        w.separator(kResultStart);
        // The winner field holds an entry number, which entry_name() turns into one name or, in
        // the two-sided class, into two joined ones.
        const uint32_t winner = result == 1 ? P::first.offset : P::second.offset;
        w.entry_name(signed_byte(rdram, entry + winner));
        w.separator(kResultName);
    }
    const int32_t seconds = xlate::read(rdram, entry, P::minutes) * 60 + xlate::read(rdram, entry, P::seconds);
    // The time is composed in place by the time routine, lead-in message included, and the cursor
    // takes up the end it returns.
    w.p = call(func_8009489C, rdram, ctx, w.p, static_cast<uint32_t>(seconds));
    w.separator(kResultTime);
    if (result != 3) {
        w.message(804 + code);
        w.separator(kResultEnd);
    }
    ctx->r2 = xlate::n64_reg(w.p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094DF0, 0x198, func_80094DF0);

namespace {

// A side's name in a buffer of the caption's frame.
void caption_name(Writer& w, const StackFrame& frame, uint32_t buffer, int32_t m) {
    // A second Writer is used, so the caption's own cursor does not move while the names are
    // prepared.
    Writer name{w.rdram, w.ctx, frame.at(buffer)};
    name.entry_name(m);
}
// The width the measure leaves in a record keyed by the name.
int32_t caption_width(Writer& w, const StackFrame& frame, uint32_t buffer, uint32_t record) {
    // The record must point to the name before the measuring call, and the width is read from the
    // same record after it.
    xlate::write(w.rdram, frame.at(record), e::TextBox::key, frame.at(buffer));
    call(func_8002779C, w.rdram, w.ctx, frame.at(record), kMeasureFlags);
    return xlate::read(w.rdram, frame.at(record), e::TextBox::text_width);
}

} // namespace

// Each name centred in 224 pixels by the advance before it.
extern "C" void func_80094FE8(uint8_t* rdram, xlate_context* ctx) {
    using P = e::SetupPairEntry;
    const uint32_t entry = pair_entry(arg(ctx, 1));
    Writer w{rdram, ctx, arg(ctx, 0)};
    const StackFrame frame(ctx, C::size);
    // Both names are built in the frame and measured before anything goes into the caption,
    // because each advance has to precede its name and depends on that name's width.
    caption_name(w, frame, C::name_a, signed_byte(rdram, entry + P::first.offset));
    caption_name(w, frame, C::name_b, signed_byte(rdram, entry + P::second.offset));
    const int32_t wa = caption_width(w, frame, C::name_a, C::measure_a);
    const int32_t wb = caption_width(w, frame, C::name_b, C::measure_b);
    // Half of what the name leaves of 224: a width of 100 gives an advance of 62. A name wider
    // than that gives a negative one, 240 giving -8.
    w.advance((kCaptionHalf - wa) / 2);
    w.text(frame.at(C::name_a));
    w.separator(kCaptionJoint);
    w.advance((kCaptionHalf - wb) / 2);
    w.text(frame.at(C::name_b));
    ctx->r2 = xlate::n64_reg(w.p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094FE8, 0x190, func_80094FE8);

// ---- Cached forms ----

extern "C" void func_800945A8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t first = arg(ctx, 0), second = arg(ctx, 1);
    // If either name is empty there is nothing to join, and no slot is claimed.
    if (xlate::rd_u8(rdram, first) == 0 || xlate::rd_u8(rdram, second) == 0) {
        give_empty_text(ctx);
        return;
    }
    // The key is the two addresses, not the letters, so the same names held elsewhere count as
    // another text.
    cached(rdram, ctx, first, second, [&](uint32_t t) { call(func_80094534, rdram, ctx, t, first, second); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800945A8, 0x90, func_800945A8);

extern "C" void func_80094744(uint8_t* rdram, xlate_context* ctx) {
    // Kind 1, with the value itself as the other key word.
    cached_value(rdram, ctx, 1, func_80094638);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094744, 0x74, func_80094744);

extern "C" void func_80094828(uint8_t* rdram, xlate_context* ctx) {
    cached_value(rdram, ctx, 2, func_800947B8);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094828, 0x74, func_80094828);

extern "C" void func_80094984(uint8_t* rdram, xlate_context* ctx) {
    // Minutes and seconds are merged before the lookup, so 1 and 30 share a slot with 0 and 90.
    // The high bit added to the key keeps it from being 0 when the time is.
    const uint32_t seconds = arg(ctx, 0) * 60 + arg(ctx, 1);
    cached(rdram, ctx, 0x10000000 | seconds, 3, [&](uint32_t t) { call(func_8009489C, rdram, ctx, t, seconds); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094984, 0x78, func_80094984);

extern "C" void func_80094B94(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t x = arg(ctx, 0), y = arg(ctx, 1);
    // Both values share one key word, x in the low half and y in the high half, so x must fit in
    // 16 bits to stay clear of y.
    cached(rdram, ctx, x | y << 16, 4, [&](uint32_t t) { call(func_800949FC, rdram, ctx, t, x, y); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094B94, 0x68, func_80094B94);

extern "C" void func_80094D94(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t code = arg(ctx, 0);
    // The key keeps the same 16 bits that the composer reads, so codes that differ only above them
    // share one text.
    cached(rdram, ctx, code & 0xFFFF, 5, [&](uint32_t t) { call(func_80094BFC, rdram, ctx, t, code); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094D94, 0x5C, func_80094D94);

extern "C" void func_80094F88(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = arg(ctx, 0);
    // Bit 0x100 makes the key nonzero for pair 0 too. The key holds the pair's index and not its
    // result, so a slot that is still held keeps its text when the entry changes.
    cached(rdram, ctx, 0x100 | i, 6, [&](uint32_t t) { call(func_80094DF0, rdram, ctx, t, i); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094F88, 0x60, func_80094F88);

extern "C" void func_80095178(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = arg(ctx, 0);
    // The same key word as for the result text of pair i; only the kind, 7 instead of 6, tells the
    // two apart.
    cached(rdram, ctx, 0x100 | i, 7, [&](uint32_t t) { call(func_80094FE8, rdram, ctx, t, i); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095178, 0x60, func_80095178);
