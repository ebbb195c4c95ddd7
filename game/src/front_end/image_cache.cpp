// The image cache: drawers ask for an image by key every frame they draw
// it; files load from the ROM file table in the render step, texts render
// into text boxes at once, and what nobody asked for in five frames goes.
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/engine/text.h"
#include "game/front_end/image_cache_records.h"
#include "game/front_end/images.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using engine::FileInfo;

namespace {

using E = ImageCacheEntry;

constexpr uint32_t kPending = xlate::bits(ImageCacheFlags::load_pending);
constexpr uint32_t kText = xlate::bits(ImageCacheFlags::text);

uint32_t find(const uint8_t* rdram, int32_t key) {
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        if (xlate::read(rdram, kImageCache.at(i), E::key) == key) {
            return kImageCache.at(i);
        }
    }
    return 0;
}

void add_flags(uint8_t* rdram, uint32_t e, uint32_t flags) {
    xlate::write(rdram, e, E::flags, xlate::read(rdram, e, E::flags) | flags);
}

uint32_t file_entry(uint8_t* rdram, uint32_t id) {
    if (id == 0 || id > kLastFileId) {
        return 0;
    }
    if (const uint32_t e = find(rdram, static_cast<int32_t>(id)); e != 0) {
        return e;
    }
    const uint32_t e = find(rdram, kFreeKey);
    if (e == 0) {
        return 0;
    }
    xlate::write(rdram, e, E::key, static_cast<int32_t>(id));
    xlate::write(rdram, e, E::frames_left, kFreshFrames);
    add_flags(rdram, e, kPending);
    return e;
}

// The text's box comes first; a full cache gives it back.
uint32_t text_entry(uint8_t* rdram, xlate_context* ctx, uint32_t key, uint32_t flags) {
    const uint32_t box = call(func_80028E90, rdram, ctx, key, flags & 0xFFFF);
    if (box == 0) {
        return 0;
    }
    if (const uint32_t e = find(rdram, static_cast<int32_t>(box)); e != 0) {
        return e;
    }
    const uint32_t e = find(rdram, kFreeKey);
    if (e == 0) {
        call(func_80028FCC, rdram, ctx, box);
        return 0;
    }
    xlate::write(rdram, e, E::key, static_cast<int32_t>(box));
    xlate::write(rdram, e, E::data, box);
    xlate::write(rdram, e, E::frames_left, kFreshFrames);
    add_flags(rdram, e, kText);
    return e;
}

// A loaded file gives its block back, a text its box; a pending file holds
// nothing.
void release(uint8_t* rdram, xlate_context* ctx, uint32_t e) {
    const int32_t key = xlate::read(rdram, e, E::key);
    if (key >= 0) {
        if ((xlate::read(rdram, e, E::flags) & kPending) == 0) {
            call(func_800008FC, rdram, ctx, xlate::read(rdram, e, E::data));
        }
    } else {
        call(func_80028FCC, rdram, ctx, xlate::read(rdram, e, E::data));
    }
    xlate::write(rdram, e, E::key, kFreeKey);
    xlate::write(rdram, e, E::flags, 0u);
    xlate::write(rdram, e, E::data, 0u);
}

} // namespace

// Front-end set-up: every entry free (the counters stay as they are).
extern "C" void func_800B6420(uint8_t* rdram, xlate_context*) {
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        xlate::write(rdram, kImageCache.at(i), E::key, kFreeKey);
        xlate::write(rdram, kImageCache.at(i), E::data, 0u);
        xlate::write(rdram, kImageCache.at(i), E::flags, 0u);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6420, 0x58, func_800B6420);

extern "C" void func_800B6478(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(find(rdram, static_cast<int32_t>(arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6478, 0x44, func_800B6478);

extern "C" void func_800B64BC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(file_entry(rdram, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B64BC, 0x94, func_800B64BC);

extern "C" void func_800B6550(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(text_entry(rdram, ctx, arg(ctx, 0), arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6550, 0x94, func_800B6550);

// Acquire: a file still loading gives 0 and is not counted.
extern "C" void func_800B65E4(uint8_t* rdram, xlate_context* ctx) {
    const auto key = static_cast<int32_t>(arg(ctx, 0));
    uint32_t image = 0;
    if (key != kFreeKey) {
        const uint32_t e = key < 0 ? text_entry(rdram, ctx, static_cast<uint32_t>(key), arg(ctx, 1) & 0xFFFF)
                                   : file_entry(rdram, static_cast<uint32_t>(key));
        if (e != 0 && (xlate::read(rdram, e, E::flags) & kPending) == 0) {
            xlate::write(rdram, e, E::frames_left, xlate::read(rdram, e, E::frames_left) + 1);
            image = xlate::read(rdram, e, E::data);
        }
    }
    ctx->r2 = xlate::n64_reg(image);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B65E4, 0x6C, func_800B65E4);

extern "C" void func_800B6670(uint8_t* rdram, xlate_context* ctx) {
    release(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6670, 0x70, func_800B6670);

extern "C" void func_800B66E0(uint8_t* rdram, xlate_context* ctx) {
    if (const uint32_t e = find(rdram, static_cast<int32_t>(arg(ctx, 0))); e != 0) {
        release(rdram, ctx, e);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B66E0, 0x30, func_800B66E0);

// Front-end teardown.
extern "C" void func_800B6710(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        if (xlate::read(rdram, kImageCache.at(i), E::key) != kFreeKey) {
            release(rdram, ctx, kImageCache.at(i));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6710, 0x68, func_800B6710);

// Once a frame: an entry acquired since the last pass keeps 4, one left
// alone counts down and goes below 0.
extern "C" void func_800B6778(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        const uint32_t e = kImageCache.at(i);
        if (xlate::read(rdram, e, E::key) == kFreeKey) {
            continue;
        }
        const int32_t n = xlate::read(rdram, e, E::frames_left) - 1;
        xlate::write(rdram, e, E::frames_left, n >= kFreshFrames + 1 ? kFreshFrames : n);
        if (n < 0) {
            release(rdram, ctx, e);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6778, 0x98, func_800B6778);

// Once a frame from the render step: each pending file into a heap block of
// its unpacked size; without one it stays pending for the next frame.
extern "C" void func_800B6810(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x48);
    const uint32_t info = stack.at(0x10);
    const uint32_t loaded = stack.at(0x20);
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        const uint32_t e = kImageCache.at(i);
        const int32_t key = xlate::read(rdram, e, E::key);
        if (key == kFreeKey || (xlate::read(rdram, e, E::flags) & kPending) == 0) {
            continue;
        }
        const uint32_t id = static_cast<uint32_t>(key) & 0xFFFF;
        call(func_80004D24, rdram, ctx, info, id);
        const uint32_t block = call(func_800007F4, rdram, ctx, xlate::read(rdram, info, FileInfo::unpacked_size));
        xlate::write(rdram, e, E::data, block);
        if (block != 0) {
            call(func_80004DDC, rdram, ctx, loaded, id, block);
            xlate::write(rdram, e, E::flags, xlate::read(rdram, e, E::flags) & ~kPending);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6810, 0xCC, func_800B6810);
