// The entities' accessors (the character code and alternate-face flag of an
// entity, the number of variants a character code has in the game's
// character tables), the release of an entity's parts and its destruction.
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_binding.h"
#include "game/engine/sound_effects.h"
#include "game/engine/textures.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

uint32_t entity(const xlate_context* ctx) {
    return static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & (kEntities - 1);
}

bool in_rdram(uint32_t a) {
    return a - xlate::kRdramWindowStart <= xlate::kConsoleRdramSize - 4;
}

} // namespace

extern "C" void func_8000B930(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(widened(xlate::read(rdram, kEntityCodes.address, EntityCodes::code, entity(ctx))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B930, 0x20, func_8000B930);

// The lists come with the game's data; a list the tables do not lead to
// inside RDRAM, or one that runs out of it, ends there.
extern "C" void func_8000B950(uint8_t* rdram, xlate_context* ctx) {
    const int32_t code = static_cast<int16_t>(arg(ctx, 0));
    const uint32_t members =
        xlate::rd_u32(rdram, rom::kCharacterVariants.address + 4 * (static_cast<uint32_t>(code >> 8) & 31));
    const uint32_t list =
        in_rdram(members) ? xlate::rd_u32(rdram, members + 4 * (static_cast<uint32_t>(code - 1) & 31)) : 0;
    uint32_t count = 0;
    while (in_rdram(list + 4 * count) && in_rdram(list) && xlate::rd_u32(rdram, list + 4 * count) != 0) {
        count++;
    }
    ctx->r2 = xlate::n64_reg(count);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B950, 0x80, func_8000B950);

extern "C" void func_8000BA04(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(xlate::read(rdram, kEntityCodes.address, EntityCodes::alternate_face, entity(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BA04, 0x1C, func_8000BA04);

// ---- Release and destruction ---------------------------------------------------------

namespace {

constexpr uint8_t kHoldsAlternateFace = 1;

void free_owned_blocks(uint8_t* rdram, xlate_context* ctx, uint32_t n) {
    const uint32_t words = kEntityBlocks.at(n);
    for (uint32_t i = 0; i < kEntityParts; i++) {
        const uint32_t block = xlate::read(rdram, words, EntityBlocks::block, i);
        if (block != 0) {
            call(func_800008FC, rdram, ctx, block);
            xlate::write(rdram, words, EntityBlocks::block, i, 0u);
        }
    }
}

} // namespace

extern "C" void func_8000C770(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    for (uint32_t i = 0; i < kEntityParts; i++) {
        call(func_80006788, rdram, ctx, EntityNodes::nodes.at(kBodyNodes.at(n), i),
             EntityRecord::parts.at(kEntityRecords.at(n), i));
    }
    if (xlate::read(rdram, kEntityCodes.address, EntityCodes::alternate_face, n) == kHoldsAlternateFace) {
        call(func_800083D0, rdram, ctx, kAlternateFaces.at(n));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000C770, 0xE4, func_8000C770);

extern "C" void func_8000CB8C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    xlate::write(rdram, kEntityCodes.address, EntityCodes::code, n, int16_t{-1});
    xlate::write(rdram, kEntityCodes.address, EntityCodes::variant, n, int16_t{-1});
    xlate::write(rdram, kEntityCodes.address, EntityCodes::second_index, n, int16_t{-1});
    free_owned_blocks(rdram, ctx, n);
    call(func_8000C770, rdram, ctx, n);
    call(func_8000DDAC, rdram, ctx, n);
    call(func_8000D1DC, rdram, ctx, kShadowNodes.at(n), kShadowModels.at(n));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000CB8C, 0x130, func_8000CB8C);
