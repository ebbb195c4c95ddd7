// The list of every note on the Controller Pak that the pak dialogs show,
// with the pak's free bytes, the delete of a listed note, and the reset of
// the game's saved data.
#include <cstdio>

#include "game/front_end/pak_saves.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/engine/pads.h"
#include "game/engine/roster.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/rom_data.h"
#include "game/system_library/controller_pak.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using N = brx::front_end::PakNoteEntry;

namespace {

// Returned by func_800BA168 for an index outside the list; it is not stored in the result word.
constexpr int32_t kOutsideList = -1;
constexpr uint32_t kTestNotes = 16;
constexpr uint32_t kTestNoteBytes = 256;
constexpr uint8_t kTestNoteFirstCode = 32;
constexpr uint32_t kCreateFrame = 0x30;
// The copy of the extension has the 8 bytes from here up to kNumber at 0x28; a longer one would
// run into the note number.
constexpr uint32_t kExtension = 0x20;
constexpr uint32_t kNumber = 0x28;

uint32_t words() {
    return kPakSaveWords.address;
}
int32_t word(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, words(), field);
}
int32_t set_result(uint8_t* rdram, uint32_t status) {
    xlate::write(rdram, words(), PakSaveWords::result, static_cast<int32_t>(status));
    return static_cast<int32_t>(status);
}
uint32_t list(const uint8_t* rdram) {
    return xlate::read(rdram, kNoteListBuffer);
}
// With used at 3, the indices 0 to 2 pass while -1 and 3 fail. Setting used to 0 is therefore
// enough to shut off the whole list.
bool listed(const uint8_t* rdram, int32_t i) {
    return i >= 0 && i < word(rdram, PakSaveWords::used);
}
uint32_t entry(const uint8_t* rdram, int32_t i) {
    return list(rdram) + N::size * static_cast<uint32_t>(i);
}

void lock(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, words(), PakSaveWords::queue, call(func_80005884, rdram, ctx));
}

// The name and, when it has one, the extension as display text.
void write_text(uint8_t* rdram, xlate_context* ctx, uint32_t e) {
    pak::clear_bytes(rdram, e + N::text, N::text_size);
    // The returned address lies just past the name, which is where the separator goes, with the
    // extension following it.
    const uint32_t end = call(func_800B95AC, rdram, ctx, e + N::name, e + N::text, N::name_codes);
    // A first code of 0 counts as no extension, and the text then ends with the name.
    if (xlate::rd_u8(rdram, e + N::extension) != 0) {
        pak::copy_bytes(rdram, rom::kPakNoteSeparator.address, end, rom::kPakNoteSeparator.count);
        call(func_800B95AC, rdram, ctx, e + N::extension, end + rom::kPakNoteSeparator.count, N::extension_codes);
    }
}

void fill_list(uint8_t* rdram, xlate_context* ctx) {
    const int32_t used = word(rdram, PakSaveWords::used);
    const int32_t most = word(rdram, PakSaveWords::maximum);
    // A count of 0 or less asks for 0 bytes; a negative one would otherwise turn into a huge
    // unsigned size.
    const uint32_t bytes = used > 0 ? N::size * static_cast<uint32_t>(used) : 0;
    // The old pointer is overwritten and not freed, so func_800BA050 has to release an earlier
    // list before a new one is built.
    xlate::write(rdram, kNoteListBuffer,
                 engine::block_or_exit(call(func_800007F4, rdram, ctx, bytes), "func_800B9E9C", bytes));
    int32_t filled = 0;
    // Slots may have gaps, but the entries are packed, as filled moves on only after a good read.
    // With two notes in slots 0 and 3, slot 0 fills entry 0, slots 1 and 2 fail, slot 3 fills
    // entry 1, and the loop stops.
    for (int32_t m = 0; m < most && filled < used; m++) {
        const uint32_t e = entry(rdram, filled);
        if (call(func_800182B0, rdram, ctx, kPakHandle.address, static_cast<uint32_t>(m), e) == 0) {
            write_text(rdram, ctx, e);
            filled++;
        }
    }
}

} // namespace

// Turns n character codes into display text by copying one table element per code, and returns the
// address after the last one so that the caller can append. A code of 5 copies the element at 5
// times element_size. A code of 0 does not stop it, and an n of 0 or less writes nothing and
// returns the target unchanged.
extern "C" void func_800B95AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t from = arg(ctx, 0);
    uint32_t to = arg(ctx, 1);
    const auto n = static_cast<int32_t>(arg(ctx, 2));
    for (int32_t i = 0; i < n; i++) {
        const uint32_t c = xlate::rd_u8(rdram, from + static_cast<uint32_t>(i));
        pak::copy_bytes(rdram, rom::kPakCharacters.address + rom::kPakCharacters.element_size * c, to,
                        rom::kPakCharacters.element_size);
        to += rom::kPakCharacters.element_size;
    }
    ctx->r2 = xlate::n64_reg(to);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B95AC, 0x118, func_800B95AC);

extern "C" void func_800B9E9C(uint8_t* rdram, xlate_context* ctx) {
    // func_800B9CA4 takes and releases the lock itself, so it is called before the lock below.
    const auto r = static_cast<int32_t>(call(func_800B9CA4, rdram, ctx));
    // The list covers the notes of other games too, so a pak without this game's note is still
    // listed. On other failures used becomes 0, and no index reaches an old entry.
    if (r != kPakDone && r != kPakNoNote) {
        xlate::write(rdram, words(), PakSaveWords::used, 0);
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    lock(rdram, ctx);
    set_result(rdram,
               call(func_8001B0D0, rdram, ctx, kPakHandle.address, xlate::address_of(words(), PakSaveWords::free)));
    set_result(rdram,
               call(func_8001B220, rdram, ctx, kPakHandle.address, xlate::address_of(words(), PakSaveWords::maximum),
                    xlate::address_of(words(), PakSaveWords::used)));
    fill_list(rdram, ctx);
    func_800058C0(rdram, ctx);
    // This is the status of the count query just before the fill; a slot that can't be read in
    // fill_list does not change it.
    ctx->r2 = xlate::n64_reg(word(rdram, PakSaveWords::result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9E9C, 0x1B4, func_800B9E9C);

extern "C" void func_800BA050(uint8_t* rdram, xlate_context* ctx) {
    if (list(rdram) != 0) {
        call(func_800008FC, rdram, ctx, list(rdram));
    }
    // The zero makes a second call harmless, since there is then nothing to free.
    xlate::write(rdram, kNoteListBuffer, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA050, 0x38, func_800BA050);

// For a listed note the address points into the list block, so it is good only until func_800BA050
// frees that block.
extern "C" void func_800BA088(uint8_t* rdram, xlate_context* ctx) {
    const auto i = static_cast<int32_t>(arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(listed(rdram, i) ? entry(rdram, i) + N::text : rom::kPakNoNoteText.address);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA088, 0x40, func_800BA088);

extern "C" void func_800BA0C8(uint8_t* rdram, xlate_context* ctx) {
    const auto i = static_cast<int32_t>(arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(listed(rdram, i) ? xlate::read(rdram, entry(rdram, i), N::bytes) : 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA0C8, 0x40, func_800BA0C8);

extern "C" void func_800BA108(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(word(rdram, PakSaveWords::used));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA108, 0xC, func_800BA108);

extern "C" void func_800BA114(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(word(rdram, PakSaveWords::free));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA114, 0xC, func_800BA114);

// Deletes by the entry's own company and game codes, so it also works on notes of other games. It
// takes no lock; func_800BA168 does that around it.
extern "C" void func_800BA120(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    stack.set_argument(rdram, 0, e + N::extension);
    ctx->r2 = xlate::n64_reg(set_result(rdram, call(func_8001A090, rdram, ctx, kPakHandle.address,
                                                    uint32_t{xlate::read(rdram, e, N::company)},
                                                    xlate::read(rdram, e, N::game), e + N::name)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA120, 0x48, func_800BA120);

// The list itself is not updated: the deleted note keeps its entry, and used and the free bytes
// keep their values, until func_800B9E9C builds the list anew.
extern "C" void func_800BA168(uint8_t* rdram, xlate_context* ctx) {
    const auto i = static_cast<int32_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    lock(rdram, ctx);
    const int32_t r =
        listed(rdram, i) ? static_cast<int32_t>(call(func_800BA120, rdram, ctx, entry(rdram, i))) : kOutsideList;
    func_800058C0(rdram, ctx);
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA168, 0x78, func_800BA168);

extern "C" void func_800BC490(uint8_t* rdram, xlate_context* ctx) {
    // The save memory is the Controller Pak itself: the reset leaves it and
    // starts the image and the variants afresh.
    func_80029A34(rdram, ctx);
    func_800B925C(rdram, ctx);
    std::fprintf(stderr, "[brx] save data reset: a fresh save image, the Controller Pak left as it is\n");
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC490, 0x68, func_800BC490);

extern "C" void func_800BC58C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCreateFrame);
    lock(rdram, ctx);
    const uint32_t extension = stack.at(kExtension);
    for (uint32_t k = 0; k < kTestNotes; k++) {
        // Copied afresh on each round before its first code is replaced. The codes run from 32 for
        // k = 0 to 47 for k = 15, which keeps the 16 notes apart although they share one name.
        pak::copy_bytes(rdram, rom::kPakTestNoteExtension.address, extension, rom::kPakTestNoteExtension.count);
        xlate::wr_u8(rdram, extension, static_cast<uint8_t>(kTestNoteFirstCode + k));
        stack.set_argument(rdram, 0, extension);
        stack.set_argument(rdram, 1, kTestNoteBytes);
        // The number goes to this frame, so the game's own note word keeps its value.
        stack.set_argument(rdram, 2, stack.at(kNumber));
        // A failed create does not end the loop, and the result word keeps only the status of the
        // last one.
        set_result(rdram, call(func_80019720, rdram, ctx, kPakHandle.address, kCompanyCode, kGameCode,
                               rom::kPakTestNoteName.address));
    }
    func_800058C0(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC58C, 0xD8, func_800BC58C);
