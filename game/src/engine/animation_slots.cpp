// The animation system's set-up and release: the header table of every
// animation (one 4-byte ROM read each), the info table, the four slots with
// their stream buffers and queues, the bones' pre-translations, and the
// look-ups of a header or info entry by animation id.
#include <cstdio>

#include "animation_tables.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/boot.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

// Prepares the state that animation streaming and playback read, and answers questions about an
// animation from two heap tables whose addresses are kept in shared table words. func_8000992C has
// to run first: it publishes the header table, has both tables filled and then readies each slot,
// and func_80009B14 gives the blocks back. Look-ups by id go through animation_header or
// animation_info_byte, which turn the id into an index and check the table before they read. A bad
// id or an absent table comes back as zeros, so no error reaches the caller.
constexpr uint32_t kHeaderTableBytes = 4 * kAnimationCount; // 10,392
constexpr uint16_t kInfoFile = 618;
constexpr uint32_t kHeaderBytes = 4;
constexpr int16_t kNone = -1;

uint32_t allocate(uint8_t* rdram, xlate_context* ctx, uint32_t size, const char* routine) {
    return block_or_exit(call(func_800007F4, rdram, ctx, size), routine, size);
}

template <typename F>
uint32_t table_word(const uint8_t* rdram, F field) {
    return xlate::read(rdram, kAnimationTableWords.address, field);
}

} // namespace

// An id outside the 2,598 animations would index past both tables; it reads
// as an animation of zeros instead.
bool brx::engine::animation_index(int32_t id, uint32_t& index) {
    // The difference is signed, so an id below the first animation file turns negative and is
    // refused here and does not become a huge index. The last index accepted is 2,597. On failure
    // `index` stays unwritten, so callers must test the result before they use it.
    const int32_t i = id - kFirstAnimationFile;
    if (i < 0 || i >= static_cast<int32_t>(kAnimationCount)) {
        std::fprintf(stderr, "[brx] animation id %d is outside the animation files; read as empty\n", id);
        return false;
    }
    index = static_cast<uint32_t>(i);
    return true;
}

namespace {

// A table word of 0 (the tables not set up yet) or one whose table would not
// lie inside RDRAM reads as no table: every animation then reads as zeros.
bool table_in_rdram(uint32_t table, uint32_t bytes, const char* name) {
    if (xlate::inside_console_rdram(table, bytes)) {
        return true;
    }
    // One flag serves both tables: the first failure prints, and later ones stay silent even when
    // they concern the other table.
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "[brx] animation %s table at 0x%08X is not in RDRAM; animations read as empty\n", name,
                     table);
    }
    return false;
}

} // namespace

// Index 5 reads the word at table + 20. A result of 0 can mean a bad id, no table or a header that
// really is 0; the caller cannot tell these apart.
uint32_t brx::engine::animation_header(const uint8_t* rdram, int32_t id) {
    uint32_t index = 0;
    if (!animation_index(id, index)) {
        return 0;
    }
    const uint32_t table = table_word(rdram, AnimationTableWords::headers);
    if (!table_in_rdram(table, kHeaderTableBytes, "header")) {
        return 0;
    }
    return xlate::rd_u32(rdram, table + kHeaderBytes * index);
}

// Entries lie back to back, so the byte sits at table + AnimInfo::size * index + offset. Only the
// id and the table are checked: `offset` must stay below AnimInfo::size, or the read lands in a
// later entry.
uint8_t brx::engine::animation_info_byte(const uint8_t* rdram, int32_t id, uint32_t offset) {
    uint32_t index = 0;
    if (!animation_index(id, index)) {
        return 0;
    }
    const uint32_t table = table_word(rdram, AnimationTableWords::infos);
    if (!table_in_rdram(table, AnimInfo::size * kAnimationCount, "info")) {
        return 0;
    }
    return xlate::rd_u8(rdram, table + AnimInfo::size * index + offset);
}

// Fills a header table that must already be allocated and published, since each round takes its
// destination from the table word. Each header goes from ROM into a scratch block and is then
// copied as one word, so the scratch block can be released once the loop ends.
extern "C" void func_800095C0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t info = stack.at(0x18);
    const uint32_t scratch = allocate(rdram, ctx, kHeaderBytes, "func_800095C0");
    for (uint32_t i = 0; i < kAnimationCount; i++) {
        call(func_80004D24, rdram, ctx, info, static_cast<uint32_t>(kFirstAnimationFile) + i);
        call(func_80000650, rdram, ctx, xlate::read(rdram, info, FileInfo::rom_start), scratch, kHeaderBytes);
        xlate::wr_u32(rdram, table_word(rdram, AnimationTableWords::headers) + kHeaderBytes * i,
                      xlate::rd_u32(rdram, scratch));
    }
    call(func_800008FC, rdram, ctx, scratch);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800095C0, 0xB8, func_800095C0);

// Returns the low 16 bits of the header with their sign: 0x0030 gives 48 and 0xFFFF gives -1.
// func_8000A2E0 takes the result as the highest frame it may seek to.
extern "C" void func_80009678(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t header = animation_header(rdram, static_cast<int16_t>(arg(ctx, 0)));
    ctx->r2 = xlate::n64_reg(widened(static_cast<int16_t>(header & 0xFFFF)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009678, 0x24, func_80009678);

extern "C" void func_8000969C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t header = animation_header(rdram, static_cast<int16_t>(arg(ctx, 0)));
    // The products are formed in double and rounded to float once, at the end; rounding in between
    // could change the last bit of the result.
    const double turn = static_cast<double>(header_turn(header)) * kTurnUnit;
    ctx->f0.fl = static_cast<float>(xlate::rd_f64(rdram, rom::kTurnFactor.address) * turn);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000969C, 0x58, func_8000969C);

extern "C" void func_800096F4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t header = animation_header(rdram, static_cast<int16_t>(arg(ctx, 0)));
    ctx->r2 = xlate::n64_reg(header_kind(header));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800096F4, 0x34, func_800096F4);

extern "C" void func_80009728(uint8_t* rdram, xlate_context* ctx) {
    // The mask keeps the slot number within 0 to 3: 5 picks slot 1 and -1 picks slot 3.
    const uint32_t slot = kCharacterSlots.at(static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & 3);
    const int16_t id = xlate::read(rdram, slot, CharacterSlot::streaming);
    // The id is that of the stream started last. The byte packs two values: 0x3A gives class 3
    // here, and its low half, 10, is what func_800097EC stores as info_low.
    const uint8_t first = animation_info_byte(rdram, id, AnimInfo::class_and_low.offset);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(first >> 4));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009728, 0x54, func_80009728);

extern "C" void func_8000977C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t info = stack.at(0x18);
    call(func_80004D24, rdram, ctx, info, kInfoFile);
    const uint32_t size = xlate::read(rdram, info, FileInfo::unpacked_size);
    const uint32_t table = allocate(rdram, ctx, size, "func_8000977C");
    call(func_80004DDC, rdram, ctx, info, kInfoFile, table);
    // The address is published after the load call, the reverse of the header table, whose filling
    // routine finds its destination through the word.
    xlate::write(rdram, kAnimationTableWords.address, AnimationTableWords::infos, table);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000977C, 0x48, func_8000977C);

extern "C" void func_800097C4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_800008FC, rdram, ctx, table_word(rdram, AnimationTableWords::infos));
    // With the word at 0, later look-ups find no table; the old address would lead them into a
    // released block.
    xlate::write(rdram, kAnimationTableWords.address, AnimationTableWords::infos, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800097C4, 0x28, func_800097C4);

// Spreads an animation's header and info entry over the fields of a play record. The values come
// through the checked look-ups, so an id past the last animation is written from a zero header and
// zero info bytes.
extern "C" void func_800097EC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const int16_t id = static_cast<int16_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kCallFrame);
    // An id below the first animation file leaves the record untouched: nothing is cleared, and
    // the values already there stay in force.
    if (id <= kFirstAnimationFile - 1) {
        return;
    }
    using P = AnimPlayRecord;
    using I = AnimInfo;
    const uint32_t header = animation_header(rdram, id);
    xlate::write(rdram, record, P::turn, header_turn(header) << 2);
    xlate::write(rdram, record, P::frame_count, static_cast<uint8_t>(header & 0xFF));
    xlate::write(rdram, record, P::kind, static_cast<uint8_t>(call(func_800096F4, rdram, ctx, widened(id))));
    const auto info = [rdram, id](uint32_t offset) { return animation_info_byte(rdram, id, offset); };
    xlate::write(rdram, record, P::info_byte_2, info(I::byte_2.offset));
    // Only the top bit counts: 0x80 gives 1 and 0x7F gives 0.
    xlate::write(rdram, record, P::info_flag, static_cast<uint8_t>(info(I::flag_byte.offset) >> 7));
    xlate::write(rdram, record, P::info_low, static_cast<uint8_t>(info(I::class_and_low.offset) & 0xF));
    for (uint32_t i = 0; i < P::timing.count; i++) {
        xlate::write(rdram, record, P::timing, i, info(I::timing[i].offset));
    }
    xlate::write(rdram, record, P::animation_class, static_cast<uint8_t>(info(I::class_and_low.offset) >> 4));
    for (uint32_t i = 0; i < P::info_tail.count; i++) {
        xlate::write(rdram, record, P::info_tail, i, info(I::tail[i].offset));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800097EC, 0x140, func_800097EC);

extern "C" void func_8000992C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t headers = allocate(rdram, ctx, kHeaderTableBytes, "func_8000992C");
    // The word must be set before func_800095C0 runs, because that routine writes through it.
    xlate::write(rdram, kAnimationTableWords.address, AnimationTableWords::headers, headers);
    func_800095C0(rdram, ctx);
    func_8000977C(rdram, ctx);

    for (uint32_t n = 0; n < kCharacters; n++) {
        const uint32_t buffer = allocate(rdram, ctx, kStreamBufferBytes, "func_8000992C");
        xlate::write(rdram, kStreamBuffers.address, StreamBufferWords::buffer, n, buffer);
        const uint32_t slot = kCharacterSlots.at(n);
        xlate::write(rdram, slot, CharacterSlot::first_update, 1);
        xlate::write(rdram, slot, CharacterSlot::restart, 0);
        // With -1 in both id fields, the first func_8000A2E0 for a real animation sees a change
        // and starts a stream before it seeks.
        xlate::write(rdram, slot, CharacterSlot::streaming, kNone);
        xlate::write(rdram, slot, CharacterSlot::playing, kNone);
        xlate::write(rdram, slot, CharacterSlot::last_decoded, kNone);
        // The queue has room for one message, kept in the slot itself. It must exist before the
        // slot's first transfer, because each request names it as the reply queue.
        call(xlate::os::osCreateMesgQueue, rdram, ctx, CharacterSlot::queue.at(slot),
             xlate::address_of(slot, CharacterSlot::message), 1);
        // Entry 0 of each row is left as it is.
        for (uint32_t k = 1; k < kContactCodes; k++) {
            xlate::write(rdram, kContactRopes.at(n), ContactRow::entry, k, int8_t{-1});
            xlate::write(rdram, kContactSides.at(n), ContactRow::entry, k, int8_t{0});
        }
    }

    for (uint32_t b = 1; b <= kAnimatedBones; b++) {
        const int32_t jx = xlate::rd_s8(rdram, rom::kBoneJoints.address + 2 * b);
        const int32_t jy = xlate::rd_s8(rdram, rom::kBoneJoints.address + 2 * b + 1);
        // The translation is the joint negated, with z 0. Bone 3 reads bytes 6 and 7 as signed x
        // and y, and a joint of (5, -12) gives (-5, 12, 0). The floats go as bit patterns because
        // the MIPS convention passes them in integer registers after a pointer argument.
        call(func_80013170, rdram, ctx, kBonePreTranslations.address + syslib::kMatrixBytes * b,
             float_word(static_cast<float>(-jx)), float_word(static_cast<float>(-jy)), float_word(0.0f));
    }

    // Stream requests hand this handle to osEPiStartDma, so it must be stored before the first one
    // is made.
    xlate::wr_u32(rdram, kStreamCartHandle, call(xlate::os::osCartRomInit, rdram, ctx));
    xlate::write(rdram, kAnimationGlobals.address, AnimationGlobals::sound_events, uint16_t{1});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000992C, 0x1E8, func_8000992C);

// Gives back both tables and the stream buffers. No transfer may still be running when this is
// called, since it would go on writing into a released buffer.
extern "C" void func_80009B14(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    func_800097C4(rdram, ctx);
    for (uint32_t n = 0; n < kCharacters; n++) {
        call(func_800008FC, rdram, ctx, xlate::read(rdram, kStreamBuffers.address, StreamBufferWords::buffer, n));
    }
    // The address is read before the word is cleared; in the other order the release routine would
    // get 0 and the block would be lost.
    call(func_800008FC, rdram, ctx, table_word(rdram, AnimationTableWords::headers));
    xlate::write(rdram, kAnimationTableWords.address, AnimationTableWords::headers, 0u);
    xlate::write(rdram, kAnimationTableWords.address, AnimationTableWords::infos, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009B14, 0x64, func_80009B14);
