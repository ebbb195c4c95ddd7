// Text items: a requester asks every frame for an item it wants shown; the
// item's draw request fades in while it is asked for, fades out after, and
// counts five frames at alpha 0 and below before it and the keyed items of
// its descriptor are let go. Keyed items live in a cache of 64 slots.
#include "game/front_end/text_items.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/panels.h"
#include "game/front_end/text_item_records.h"
#include "game/rom_data.h"
#include "pending_routines.h"
#include "text_requests.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;

namespace {

using Q = TextDrawRequest;
using S = TextItemSlot;

constexpr uint32_t kRequestFrame = 0x18;
constexpr uint32_t kLabelFrame = 0x20;
constexpr int32_t kFullAlpha = 255;
constexpr int32_t kReleasedBelow = -4;
constexpr uint32_t kLastStaticItem = 216;
constexpr uint32_t kFirstList = 218;
constexpr uint32_t kLastList = 312;
constexpr int16_t kSlotLabelItem = 215;
constexpr uint32_t kSlotLabelKeys = 299;
constexpr uint32_t kRosterKey = 0x08000000;
constexpr uint32_t kNumberKey = 0xC0000000;

uint32_t request(const uint8_t* rdram, uint32_t i) {
    return xlate::read(rdram, kTextRequestBlock.address, TextRequestBlock::requests) + Q::size * i;
}
uint32_t static_descriptor(int32_t n) {
    return rom::kStaticTextItems.address + TextItemDescriptor::size * static_cast<uint32_t>(n);
}
bool has(uint16_t flags, TextFadeFlags f) {
    return (flags & xlate::bits(f)) != 0;
}
int32_t frame_step(const uint8_t* rdram) {
    return xlate::read(rdram, kFrameTicks.address, FrameTicks::ticks);
}

// The first of bits 0, 1 and 2 that is set decides; none scales by the frame step.
int32_t fade_in_step(const uint8_t* rdram, uint16_t flags) {
    if (has(flags, TextFadeFlags::at_once)) {
        return kFullAlpha;
    }
    if (has(flags, TextFadeFlags::slow)) {
        return 16;
    }
    return has(flags, TextFadeFlags::medium) ? 32 : 32 * frame_step(rdram);
}
int32_t faded_out(const uint8_t* rdram, uint16_t flags, int32_t alpha) {
    if (has(flags, TextFadeFlags::at_once)) {
        return 0;
    }
    int32_t step = 16 * frame_step(rdram);
    if (has(flags, TextFadeFlags::slow)) {
        step = 8;
    } else if (has(flags, TextFadeFlags::medium)) {
        step = 16;
    }
    return alpha - step < 0 ? 0 : alpha - step;
}

bool same_item(const uint8_t* rdram, uint32_t slot, uint32_t key, uint32_t options) {
    return xlate::read(rdram, slot, S::key) == key && xlate::read(rdram, slot, S::options) == options;
}

// One request's frame: drawn and faded while its alpha is above 0, counted
// down below that, released in the pass that finds it at -5.
void pass_request(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t q) {
    const auto alpha = static_cast<int32_t>(xlate::read(rdram, q, Q::alpha));
    if (alpha <= 0) {
        if (alpha < kReleasedBelow) {
            call(func_80094194, rdram, ctx, q);
        }
        xlate::write(rdram, q, Q::alpha, static_cast<int16_t>(xlate::read(rdram, q, Q::alpha) - 1));
    } else {
        const uint16_t flags = xlate::read(rdram, q, Q::flags);
        int32_t shown = alpha;
        if (xlate::read(rdram, q, Q::requested) == 0 && has(flags, TextFadeFlags::vanish)) {
            shown = 0;
        }
        xlate::write(rdram, q, Q::alpha, static_cast<int16_t>(shown));
        call(func_80093B38, rdram, ctx, cell, xlate::read(rdram, q, Q::descriptor), static_cast<uint32_t>(shown),
             flags);
        xlate::write(rdram, q, Q::alpha, static_cast<int16_t>(faded_out(rdram, flags, shown)));
    }
    xlate::write(rdram, q, Q::requested, 0u);
}

} // namespace

namespace brx::front_end {

// Entries in index order, so a later entry is drawn over an earlier one.
void draw_text_requests(uint8_t* rdram, xlate_context* ctx, uint32_t cell) {
    for (uint32_t i = 0; i < kTextDrawRequests; i++) {
        const uint32_t q = request(rdram, i);
        if (xlate::read(rdram, q, Q::descriptor) != 0) {
            pass_request(rdram, ctx, cell, q);
        }
    }
}

} // namespace brx::front_end

// A failed allocation is not caught, as in the game.
extern "C" void func_80093E8C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t block = call(func_800007F4, rdram, ctx, Q::size * kTextDrawRequests);
    xlate::write(rdram, kTextRequestBlock.address, TextRequestBlock::requests, block);
    for (uint32_t i = 0; i < kTextDrawRequests; i++) {
        xlate::write(rdram, request(rdram, i), Q::descriptor, 0u);
    }
    for (uint32_t i = 0; i < kTextItemSlots; i++) {
        const uint32_t slot = kTextItemCache.at(i);
        xlate::write(rdram, slot, S::items, slot + S::item);
        xlate::write(rdram, slot, S::count, 1u);
        xlate::write(rdram, slot, S::key, 0u);
        xlate::write(rdram, slot, S::options, 0u);
    }
    const uint32_t layers = kOverlayLayers.address;
    xlate::write(rdram, layers, OverlayLayers::panel_alpha, 0);
    xlate::write(rdram, layers, OverlayLayers::caption, rom::kEmptyText.address);
    xlate::write(rdram, layers, OverlayLayers::caption_alpha, 0);
    xlate::write(rdram, layers, OverlayLayers::picture_fade_1, 0);
    xlate::write(rdram, layers, OverlayLayers::picture_fade_2, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80093E8C, 0x100, func_80093E8C);

extern "C" void func_80093F8C(uint8_t* rdram, xlate_context* ctx) {
    call(func_800008FC, rdram, ctx, xlate::read(rdram, kTextRequestBlock.address, TextRequestBlock::requests));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80093F8C, 0x2C, func_80093F8C);

// The descriptor's entry gains its own flags' step, held at 255; a new
// entry starts at one step. With all 96 in use the request is dropped.
extern "C" void func_80093FB8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t descriptor = arg(ctx, 0);
    const auto flags = static_cast<uint16_t>(arg(ctx, 1));
    uint32_t free = 0;
    for (uint32_t i = 0; i < kTextDrawRequests; i++) {
        const uint32_t q = request(rdram, i);
        const uint32_t d = xlate::read(rdram, q, Q::descriptor);
        if (d == descriptor) {
            const int32_t sum = xlate::read(rdram, q, Q::alpha) + fade_in_step(rdram, xlate::read(rdram, q, Q::flags));
            xlate::write(rdram, q, Q::alpha, static_cast<int16_t>(sum >= kFullAlpha ? kFullAlpha : sum));
            xlate::write(rdram, q, Q::requested, 1u);
            return;
        }
        if (d == 0 && free == 0) {
            free = q;
        }
    }
    if (free != 0) {
        xlate::write(rdram, free, Q::descriptor, descriptor);
        xlate::write(rdram, free, Q::flags, flags);
        xlate::write(rdram, free, Q::requested, 1u);
        xlate::write(rdram, free, Q::alpha, static_cast<int16_t>(fade_in_step(rdram, flags)));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80093FB8, 0x1DC, func_80093FB8);

// The items of every kind but 0 go, which frees a cache slot.
extern "C" void func_80094194(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t q = arg(ctx, 0);
    const uint32_t d = xlate::read(rdram, q, Q::descriptor);
    const uint32_t items = xlate::read(rdram, d, TextItemDescriptor::items);
    for (uint32_t k = 0; k < xlate::read(rdram, d, TextItemDescriptor::count); k++) {
        const uint32_t item = items + TextItem::size * k;
        if ((xlate::read(rdram, item, TextItem::key) & kKindMask) != 0) {
            xlate::write(rdram, item, TextItem::options, 0u);
            xlate::write(rdram, item, TextItem::key, 0u);
        }
    }
    xlate::write(rdram, q, Q::descriptor, 0u);
    xlate::write(rdram, q, Q::alpha, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094194, 0x60, func_80094194);

// The slot label's picture key at the descriptor's first item.
extern "C" void func_800941F4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t item = xlate::read(rdram, arg(ctx, 0), TextItemDescriptor::items);
    const StackFrame stack(ctx, kLabelFrame);
    const auto m = static_cast<int32_t>(call(func_800A5FCC, rdram, ctx, widened(-1), widened(-1)));
    stack.set_argument(rdram, 0, 0);
    call(func_80094440, rdram, ctx, kSlotLabelKeys + static_cast<uint32_t>(m < 0 ? -m : m),
         xlate::read(rdram, item, TextItem::x), xlate::read(rdram, item, TextItem::y),
         xlate::read(rdram, item, TextItem::options));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800941F4, 0x60, func_800941F4);

// Items 0..216 are descriptors, 218..312 lists of descriptor numbers ended
// by the first negative one; the others name nothing.
extern "C" void func_80094254(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = arg(ctx, 0);
    const uint32_t flags = arg(ctx, 1);
    if (n <= kLastStaticItem) {
        call(func_80093FB8, rdram, ctx, static_descriptor(static_cast<int32_t>(n)), flags);
        return;
    }
    if (n < kFirstList || n > kLastList) {
        return;
    }
    for (uint32_t at = xlate::rd_u32(rdram, rom::kTextItemLists.address + 4 * n);; at += 2) {
        const auto e = static_cast<int16_t>(xlate::rd_u16(rdram, at));
        if (e < 0) {
            return;
        }
        if (e == kSlotLabelItem) {
            call(func_800941F4, rdram, ctx, static_descriptor(e));
        } else {
            call(func_80093FB8, rdram, ctx, static_descriptor(e), flags);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094254, 0xE4, func_80094254);

// The slot holding key and options, else the first free one; the latest
// request places it. A full cache gives 0.
extern "C" void func_80094338(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t key = arg(ctx, 0), options = arg(ctx, 3);
    uint32_t slot = 0;
    for (uint32_t i = 0; i < kTextItemSlots && slot == 0; i++) {
        if (same_item(rdram, kTextItemCache.at(i), key, options)) {
            slot = kTextItemCache.at(i);
        }
    }
    for (uint32_t i = 0; i < kTextItemSlots && slot == 0; i++) {
        if (xlate::read(rdram, kTextItemCache.at(i), S::key) == 0) {
            slot = kTextItemCache.at(i);
            xlate::write(rdram, slot, S::key, key);
            xlate::write(rdram, slot, S::options, options);
        }
    }
    if (slot != 0) {
        xlate::write(rdram, slot, S::x, static_cast<uint16_t>(arg(ctx, 1)));
        xlate::write(rdram, slot, S::y, static_cast<uint16_t>(arg(ctx, 2)));
    }
    ctx->r2 = xlate::n64_reg(slot);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094338, 0x108, func_80094338);

// A kind-0 key becomes kind 1, so a cached key is never 0.
extern "C" void func_80094440(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t flags = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kRequestFrame);
    uint32_t key = arg(ctx, 0);
    if (key < kKeyedKind) {
        key += kKeyedKind;
    }
    const uint32_t slot = call(func_80094338, rdram, ctx, key);
    if (slot != 0) {
        call(func_80093FB8, rdram, ctx, slot, flags);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094440, 0x4C, func_80094440);

namespace {

// The requests that hand their five arguments on with another key.
void request_keyed(uint8_t* rdram, xlate_context* ctx, uint32_t key) {
    const uint32_t flags = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kRequestFrame);
    stack.set_argument(rdram, 0, flags);
    call(func_80094440, rdram, ctx, key);
}

} // namespace

extern "C" void func_8009448C(uint8_t* rdram, xlate_context* ctx) {
    request_keyed(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009448C, 0x24, func_8009448C);

extern "C" void func_800944B0(uint8_t* rdram, xlate_context* ctx) {
    request_keyed(rdram, ctx, kRosterKey + (arg(ctx, 0) & 0xFFF));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800944B0, 0x34, func_800944B0);

extern "C" void func_800944E4(uint8_t* rdram, xlate_context* ctx) {
    request_keyed(rdram, ctx, kNumberKey + (arg(ctx, 0) & 0x0FFFFFFF));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800944E4, 0x3C, func_800944E4);

// Without a bound, as in the game.
extern "C" void func_80095790(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(xlate::rd_u32(rdram, rom::kMessages.address + 4 * arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095790, 0x14, func_80095790);

extern "C" void func_80094520(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 3);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80094520, 0x14, func_80094520);
