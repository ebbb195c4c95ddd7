// The text layer's name callout: a dark band that opens across the screen
// in ten frames with one participant's name, when a move routine asks for
// that participant, and closes by 24 a frame when it asks for none.
#include "game/match/match_text.h"
#include "game/match/match_loop_records.h"
#include <cstdio>

#include "../engine/text_printer_walk.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_binding.h"
#include "game/engine/roster.h"
#include "game/engine/sound_effects.h"
#include "game/engine/text.h"
#include "game/engine/textures.h"
#include "game/match/layer_records.h"
#include "game/match/layers.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;

namespace {

constexpr int16_t kBandStep = 24;
// One step short of fully open: 239 - 24 = 215. A half width above this gets its last, shorter
// step and brings up the name.
constexpr int16_t kBandNameWidth = 215;
constexpr int16_t kBandOpen = 239;
constexpr int16_t kCountedFrames = 64;
constexpr int16_t kNameSound = 0x412;
constexpr uint32_t kNameTextFlags = 0x108;
constexpr uint32_t kCalloutFrame = 0x20;

// Records are grouped by participant, kCalloutRecordsEach in a row. The remainder keeps a
// participant number that is too large inside the table; k is not checked.
uint32_t callout_record(uint32_t i, uint32_t k) {
    return kCalloutRecords.at(kCalloutRecordsEach * (i % kCalloutParticipants) + k);
}

int16_t shown(const uint8_t* rdram) {
    return xlate::read(rdram, kCallout.address, CalloutState::shown);
}

// w is the half width, measured from the middle: 24 covers x from 215 to 264, and 239 covers 0 to
// 479. The fifth argument has no register of its own, so it is put on the stack before the call.
void band(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cursor_word, int16_t w) {
    const int32_t top = xlate::rd_s16(rdram, rom::kCalloutBandTop.address);
    stack.set_argument(rdram, 0, widened(top + 26));
    call(func_80098E40, rdram, ctx, cursor_word, widened(239 - w), widened(top - 2), widened(240 + w));
}

// Width and frame count of a participant's band one frame on.
int16_t open_band(uint8_t* rdram, xlate_context* ctx, uint32_t i, int16_t w) {
    const int16_t frames = xlate::read(rdram, kCallout.address, CalloutState::frames);
    // A count of 0 means func_800996CC has just switched participants. The band then starts from
    // nothing, even if the previous one was still open or closing.
    if (frames == 0) {
        w = 0;
    }
    // Traced from 0, the width is 24 after the first frame and 216 after the ninth. On the tenth
    // 216 exceeds 215, so the name is unhidden, the width becomes 239 and the sound is played.
    // From then on this test fails, which keeps the sound from repeating each frame.
    if (w <= kBandOpen - 1) {
        if (w > kBandNameWidth) {
            xlate::write(rdram, callout_record(i, kCalloutNameRecord), TextRecord::style, int16_t{0});
            w = kBandOpen;
            call(func_8000D978, rdram, ctx, widened(kNameSound));
        } else {
            w = static_cast<int16_t>(w + kBandStep);
        }
    }
    // The count must leave 0 after the first frame, or the width would be reset on every frame. It
    // stops at 64, so it cannot overflow however long the name stays up.
    if (frames < kCountedFrames) {
        xlate::write(rdram, kCallout.address, CalloutState::frames, static_cast<int16_t>(frames + 1));
    }
    return w;
}

} // namespace

extern "C" void func_800996CC(uint8_t* rdram, xlate_context* ctx) {
    const auto i = static_cast<int16_t>(arg(ctx, 0));
    const int16_t before = shown(rdram);
    // A repeated request for the same participant changes nothing, so a caller may ask on every
    // frame without restarting the band.
    if (i == before) {
        return;
    }
    // The old name is hidden at once while the half width is left as it is. After a request for
    // none, the band therefore closes empty.
    if (before >= 0) {
        for (uint32_t k = 0; k < kCalloutRecordsEach; k++) {
            xlate::write(rdram, callout_record(static_cast<uint32_t>(before), k), TextRecord::style, kHiddenStyle);
        }
    }
    // A negative number stands for no participant. The zeroed count is what makes open_band start
    // afresh for a new one.
    xlate::write(rdram, kCallout.address, CalloutState::shown, i);
    xlate::write(rdram, kCallout.address, CalloutState::frames, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800996CC, 0x68, func_800996CC);

// Advances and draws the callout by one frame, keeping the half width in kCalloutHalfWidth between
// calls. Calling it twice in a frame would open or close the band at double speed.
extern "C" void func_800994C0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cursor_word = arg(ctx, 0);
    const StackFrame stack(ctx, kCalloutFrame);
    int16_t w = xlate::read(rdram, kCalloutHalfWidth);
    const int16_t i = shown(rdram);
    if (i < 0) {
        if (w > 0) {
            // Closing draws first and narrows afterwards, so a full band is seen at 239, 215 and
            // so on down to 23; the next step would give -1 and is held at 0, after which nothing
            // is drawn.
            band(rdram, ctx, stack, cursor_word, w);
            w = static_cast<int16_t>(w - kBandStep < 0 ? 0 : w - kBandStep);
        }
    } else {
        // Opening widens first, so the band already shows on the frame after the request. It is
        // drawn ahead of the records, and open_band may have unhidden the name just before the
        // loop checks its style.
        w = open_band(rdram, ctx, static_cast<uint32_t>(i), w);
        band(rdram, ctx, stack, cursor_word, w);
        for (uint32_t k = 0; k < kCalloutRecordsEach; k++) {
            const uint32_t record = callout_record(static_cast<uint32_t>(i), k);
            if (xlate::read(rdram, record, TextRecord::style) != kHiddenStyle) {
                call(func_80098B84, rdram, ctx, cursor_word, record);
            }
        }
    }
    xlate::write(rdram, kCalloutHalfWidth, w);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800994C0, 0x20C, func_800994C0);

// Prepares the records with every one hidden. The box words are overwritten without being freed,
// so func_8009943C has to come before a second set-up or the earlier boxes are lost.
extern "C" void func_800992F0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t i = 0; i < kCalloutParticipants; i++) {
        for (uint32_t k = 0; k < kCalloutRecordsEach; k++) {
            const uint32_t record = callout_record(i, k);
            xlate::write(rdram, record, TextRecord::style, kHiddenStyle);
            xlate::write(rdram, record, TextRecord::anchor, int16_t{1});
            xlate::write(rdram, record, TextRecord::x, xlate::rd_s16(rdram, rom::kCalloutX.address + 2 * k));
            xlate::write(rdram, record, TextRecord::y, xlate::rd_s16(rdram, rom::kCalloutY.address + 2 * k));
            xlate::write(rdram, record, TextRecord::box, 0u);
        }
        const int32_t id = xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::record[i]);
        // Slots without a positive id get no name and keep box 0, which func_8009943C later skips.
        if (id > 0) {
            const uint32_t name = call(func_80029544, rdram, ctx, static_cast<uint32_t>(id));
            xlate::write(rdram, callout_record(i, kCalloutNameRecord), TextRecord::box,
                         call(func_80028E90, rdram, ctx, name, kNameTextFlags));
        }
    }
    xlate::write(rdram, kCallout.address, CalloutState::shown, int16_t{-1});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800992F0, 0x14C, func_800992F0);

// Each box freed once: its word is cleared.
extern "C" void func_8009943C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t r = 0; r < kCalloutRecords.count; r++) {
        const uint32_t box = xlate::read(rdram, kCalloutRecords.at(r), TextRecord::box);
        if (box != 0) {
            call(func_80028FCC, rdram, ctx, box);
            xlate::write(rdram, kCalloutRecords.at(r), TextRecord::box, 0u);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009943C, 0x84, func_8009943C);

// ---- End-of-match line --------------------------------------------------------------

namespace {

constexpr uint32_t kBannerPalette = 1003;
constexpr int16_t kWinnerBanner = 0;
constexpr uint32_t kSidesOfTwoDrop = 30;
constexpr uint32_t kPairedResult = 0x400;

// Offsets of the fixed texts in their block.
enum EndText : uint32_t {
    kOpenPaired = 0x00,
    kJoin = 0x18,
    kJoinPaired = 0x1C,
    kCloseSide = 0x20,
    kCloseSingleOfSides = 0x28,
    kCloseNoneOfSides = 0x30,
    kClosePairedOfSides = 0x38,
    kOpenWinnerPaired = 0x3C,
    kOpenLoserPaired = 0x54,
    kCloseWinner = 0x70,
    kCloseLoser = 0x78,
    kCloseNone = 0x84,
    kClosePaired = 0x8C,
};

int32_t record_id(const uint8_t* rdram, uint32_t slot) {
    return xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::record[slot % engine::kPositions]);
}
int32_t controller(const uint8_t* rdram, uint32_t slot) {
    return xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::controller[slot % engine::kPositions]);
}

// Stops counting at most + 1, which is enough to tell a text that fits from one that does not
// without walking a long one to its end. With most 5, a text of 5 gives 5 and a text of 9 gives 6.
uint32_t text_length(const uint8_t* rdram, uint32_t text, uint32_t most) {
    uint32_t n = 0;
    while (n <= most && xlate::rd_u8(rdram, text + n) != 0) {
        n++;
    }
    return n;
}

// The line composed into its 64-byte buffer, never past its 63 characters
// and terminator: a piece that does not fit is cut there, and the rest left.
class Composer {
public:
    // end_ is the buffer's last byte, set aside for the terminator, so a new line has 63
    // characters of room. at_ is where the next piece goes and must not pass end_, since room() is
    // an unsigned difference and would wrap to a huge number.
    Composer(uint8_t* rdram, xlate_context* ctx, uint32_t buffer)
        : rdram_(rdram), ctx_(ctx), at_(buffer), end_(buffer + kLineBytes - 1) {
        xlate::wr_u8(rdram_, at_, 0);
    }
    void text(EndText t) {
        const uint32_t source = rom::kEndLineTexts.address + t;
        // Measured before copying, because func_8002718C is not told how much room is left. Its
        // result becomes the next writing position.
        if (text_length(rdram_, source, room()) <= room()) {
            at_ = call(func_8002718C, rdram_, ctx_, at_, source);
            return;
        }
        // Fills the buffer up to end_ exactly. Room is then 0, so later pieces add nothing: any
        // text that is not empty measures 1, which is more than 0, and copies no characters.
        const uint32_t n = room();
        for (uint32_t k = 0; k < n; k++) {
            xlate::wr_u8(rdram_, at_ + k, xlate::rd_u8(rdram_, source + k));
        }
        at_ += n;
        cut_ = true;
        close();
    }
    // Finds the same text that func_80099A50 will look up again, since its length has to be known
    // before that routine copies it without a limit. The slot must be below engine::kPositions:
    // record_id wraps it, but the variant index here does not.
    void name(uint32_t slot) {
        const uint32_t source =
            call(func_80029568, rdram_, ctx_, widened(record_id(rdram_, slot)),
                 widened(xlate::read(rdram_, engine::kPlayerSetup.address, engine::PlayerSetup::variant[slot])));
        if (text_length(rdram_, source, room()) <= room()) {
            at_ = call(func_80099A50, rdram_, ctx_, at_, slot);
        } else {
            at_ = engine::marked_text_copy(rdram_, at_, source, true, room());
            // A name too long in its source form may still end short of end_ once copied, so the
            // line counts as cut only when the copy reaches end_. An earlier cut is kept.
            cut_ = cut_ || at_ == end_;
        }
        close();
    }
    bool cut() const { return cut_; }

private:
    uint32_t room() const { return end_ - at_; }
    void close() { xlate::wr_u8(rdram_, at_, 0); }

    uint8_t* rdram_;
    xlate_context* ctx_;
    uint32_t at_;
    uint32_t end_;
    bool cut_ = false;
};

// A slot of -1 means there is none. With several winners or losers the highest slot is the one
// kept, as give_banners goes upwards and overwrites.
struct Roles {
    int32_t winner = -1;
    int32_t loser = -1;
    int32_t human_losers = 0;
};

Roles give_banners(uint8_t* rdram, xlate_context* ctx, uint32_t flags) {
    Roles r;
    for (uint32_t i = 0; i < kCalloutParticipants; i++) {
        // Bit i of the flags marks slot i as a winner and bit i + 4 as a loser; a slot with both
        // is treated as a winner. For 0x21, slot 0 wins and slot 1 loses.
        if ((flags & (1u << i)) != 0) {
            r.winner = static_cast<int32_t>(i);
            call(func_80099018, rdram, ctx, kBannerObjectRecords.at(i), kBannerImages.at(kWinnerBanner));
        } else if ((flags & (0x10u << i)) != 0) {
            r.loser = static_cast<int32_t>(i);
            // Controller 0 is the computer, so just the losers with another value are counted;
            // compose_singles uses the count to decide whose name to show.
            if (controller(rdram, i) != 0) {
                r.human_losers++;
            }
            call(func_80099018, rdram, ctx, kBannerObjectRecords.at(i), kBannerImages.at(1));
        }
    }
    return r;
}

void compose_sides(uint8_t* rdram, Composer& line, uint32_t flags, const Roles& r) {
    const bool paired = (flags & kPairedResult) != 0;
    if (paired) {
        line.text(kOpenPaired);
        const uint32_t y = xlate::address_of(kLines.at(0), TextRecord::y);
        // Changes the stored position, taking the line's y from 140 to 110. The shift would add up
        // if repeated; the marker test in func_80099D40 keeps it to once per set-up.
        xlate::wr_u16(rdram, y, static_cast<uint16_t>(xlate::rd_s16(rdram, y) - kSidesOfTwoDrop));
    }
    bool partner = false;
    if (r.winner >= 0) {
        const auto w = static_cast<uint32_t>(r.winner);
        // The winner may be either member of a pair, so both are worked out from it: w & ~1 is the
        // even slot and w | 1 the odd one. Winner 1 gives slots 0 and 1. If the odd slot has no
        // positive id, the winner is named alone.
        partner = record_id(rdram, w | 1) > 0;
        if (partner) {
            line.name(w & ~1u);
            line.text(kJoin);
            if (paired) {
                line.text(kJoinPaired);
            }
            line.name(w | 1);
        } else {
            line.name(w);
        }
    }
    // The order of the tests matters: a paired result has one closing text whether or not there is
    // a winner, and partner means something only once a winner is known.
    line.text(paired         ? kClosePairedOfSides
              : r.winner < 0 ? kCloseNoneOfSides
              : partner      ? kCloseSide
                             : kCloseSingleOfSides);
}

void compose_singles(const uint8_t* rdram, Composer& line, uint32_t flags, const Roles& r) {
    const bool paired = (flags & kPairedResult) != 0;
    // A computer's win over one human names the human.
    const bool loser_named =
        r.winner >= 0 && controller(rdram, static_cast<uint32_t>(r.winner)) == 0 && r.human_losers == 1;
    // Without a winner no name is written, and the closing text makes up the whole line, in a
    // paired result too.
    if (r.winner >= 0) {
        if (paired) {
            line.text(loser_named ? kOpenLoserPaired : kOpenWinnerPaired);
        }
        line.name(static_cast<uint32_t>(loser_named ? r.loser : r.winner));
    }
    line.text(paired ? kClosePaired : r.winner < 0 ? kCloseNone : loser_named ? kCloseLoser : kCloseWinner);
}

// Sets box to 0 without freeing it, so it is meant for records that own no box. The record stays
// hidden until its text is ready.
void set_line_record(uint8_t* rdram, uint32_t record, int16_t x, int16_t y) {
    xlate::write(rdram, record, TextRecord::style, kHiddenStyle);
    xlate::write(rdram, record, TextRecord::anchor, int16_t{1});
    xlate::write(rdram, record, TextRecord::x, x);
    xlate::write(rdram, record, TextRecord::y, y);
    xlate::write(rdram, record, TextRecord::box, 0u);
}

uint32_t line_buffer(uint8_t* rdram, xlate_context* ctx) {
    return engine::block_or_exit(call(func_800007F4, rdram, ctx, kLineBytes), "func_80099734", kLineBytes);
}

// A record may never have been given a box, so that is tested; the buffer is handed on regardless
// and must come from line_buffer. Only its address is passed in, so the caller has to clear the
// word that held it.
void free_text(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t buffer) {
    const uint32_t box = xlate::read(rdram, record, TextRecord::box);
    if (box != 0) {
        call(func_80028FCC, rdram, ctx, box);
        xlate::write(rdram, record, TextRecord::box, 0u);
    }
    call(func_800008FC, rdram, ctx, buffer);
}

} // namespace

extern "C" void func_80099A50(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t dst = arg(ctx, 0);
    // Wrapped once here, so the id and the variant are read from the same valid slot.
    const uint32_t slot = arg(ctx, 1) % engine::kPositions;
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t text =
        call(func_80029568, rdram, ctx, widened(record_id(rdram, slot)),
             widened(xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::variant[slot])));
    // The result of func_800271EC is passed back in r2, the return register, and Composer::name
    // takes it as the next writing position.
    ctx->r2 = xlate::n64_reg(call(func_800271EC, rdram, ctx, dst, text));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80099A50, 0x54, func_80099A50);

extern "C" void func_80099A04(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cursor_word = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    // The marker is -1 from set-up until func_80099D40 has composed the line, so before that there
    // is nothing to draw.
    if (xlate::read(rdram, kLineState.address, LineState::marker) >= 0) {
        call(func_80098B84, rdram, ctx, cursor_word, kLines.at(0));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80099A04, 0x4C, func_80099A04);

extern "C" void func_80099D40(uint8_t* rdram, xlate_context* ctx) {
    const auto v = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    // Lets the line be composed once: the first call stores v, and later calls return here. This
    // relies on v being 0 or more, since a negative v would leave the marker open and the next
    // call would replace the box without freeing it.
    if (xlate::read(rdram, kLineState.address, LineState::marker) >= 0) {
        return;
    }
    xlate::write(rdram, kLineState.address, LineState::marker, v);
    xlate::write(rdram, kHudFlags.address, HudFlags::panels_on, int16_t{0});
    const uint32_t flags = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags);
    const uint16_t type = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::type_a);
    const Roles roles = give_banners(rdram, ctx, flags);
    // The buffer was allocated by func_80099734, which therefore has to run first.
    const uint32_t buffer = xlate::read(rdram, kLines.at(0), LineText::buffer);
    Composer line(rdram, ctx, buffer);
    if ((type & static_cast<uint16_t>(engine::MatchTypeA::teams)) != 0) {
        compose_sides(rdram, line, flags, roles);
    } else {
        compose_singles(rdram, line, flags, roles);
    }
    // A cut line is reported but still shown, as it is properly terminated.
    if (line.cut()) {
        std::fprintf(stderr, "[brx][match] end-of-match line cut at %u characters\n", kLineBytes - 1);
    }
    // The box is made from the finished text, and the style is changed last, so the record becomes
    // visible only with its box in place.
    xlate::write(rdram, kLines.at(0), TextRecord::box, call(func_80028E90, rdram, ctx, buffer, kNameTextFlags));
    xlate::write(rdram, kLines.at(0), TextRecord::style, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80099D40, 0x3C8, func_80099D40);

// Allocates what func_800998EC later gives back: one buffer for each line and further text. Each
// record is reset before its buffer is stored, and the marker is set to -1 so that func_80099D40
// can run again.
extern "C" void func_80099734(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    set_line_record(rdram, kLines.at(0), 240, 140);
    xlate::write(rdram, kLines.at(0), LineText::buffer, line_buffer(rdram, ctx));
    set_line_record(rdram, kLines.at(1), 240, 45);
    xlate::write(rdram, kLines.at(1), LineText::buffer, line_buffer(rdram, ctx));
    for (uint32_t k = 0; k < kFurtherRecords; k++) {
        set_line_record(rdram, kFurtherTexts.at(k), xlate::rd_s16(rdram, rom::kFurtherTextX.address + 2 * k),
                        xlate::rd_s16(rdram, rom::kFurtherTextY.address + 2 * k));
        xlate::write(rdram, kFurtherBuffers.address, FurtherBuffers::buffer[k], line_buffer(rdram, ctx));
    }
    xlate::write(rdram, kLineState.address, LineState::marker, int16_t{-1});
    xlate::write(rdram, kLineState.address, LineState::set_up, int16_t{1});
    for (uint32_t o = 0; o < kBannerObjects; o++) {
        call(func_80098F04, rdram, ctx, kBannerObjectRecords.at(o));
    }
    // Image 0 goes to winners and image 1 to losers in give_banners, so the order of the table
    // matters.
    for (uint32_t b = 0; b < 2; b++) {
        call(func_80007AC0, rdram, ctx, kBannerImages.at(b),
             widened(xlate::rd_s16(rdram, rom::kBannerTexels.address + 2 * b)), kBannerPalette);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80099734, 0x1B8, func_80099734);

extern "C" void func_800998EC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t l = 0; l < kLines.count; l++) {
        free_text(rdram, ctx, kLines.at(l), xlate::read(rdram, kLines.at(l), LineText::buffer));
        // Cleared here because free_text does not know which word held the address; a freed buffer
        // is then no longer reachable through the record.
        xlate::write(rdram, kLines.at(l), LineText::buffer, 0u);
    }
    for (uint32_t k = 0; k < kFurtherRecords; k++) {
        free_text(rdram, ctx, kFurtherTexts.at(k),
                  xlate::read(rdram, kFurtherBuffers.address, FurtherBuffers::buffer[k]));
        xlate::write(rdram, kFurtherBuffers.address, FurtherBuffers::buffer[k], 0u);
    }
    for (uint32_t o = 0; o < kBannerObjects; o++) {
        call(func_80008324, rdram, ctx, kBannerObjectRecords.at(o));
    }
    for (uint32_t b = 0; b < 2; b++) {
        call(func_800083D0, rdram, ctx, kBannerImages.at(b));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800998EC, 0x118, func_800998EC);
