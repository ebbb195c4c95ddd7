// The save image between RDRAM and the game's note on the Controller Pak of
// port 1: opening the pak (with the ID repair and the Rumble Pak test),
// finding the note, moving ranges and items at the same offsets, the
// verification after a read, and creating and deleting the note. The image
// mirrors the note: a status of 0 means the bytes are on the note.
#include "game/front_end/pak_saves.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/rom_data.h"
#include "game/system_library/controller_pak.h"
#include "game/system_library/rumble_pak.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;

namespace {

constexpr uint32_t kCreateFrame = 0x20; // three stack arguments
// The extra bytes above the argument area hold a scratch handle for the Rumble Pak test in
// func_800B96C4, so that test never writes over kPakHandle.
constexpr uint32_t kProbeFrame = 0x20 + syslib::PakHandle::size;
constexpr uint32_t kProbeRecord = 0x20;
constexpr uint32_t kRead = 0;
constexpr uint32_t kWrite = 1;

int32_t result(const uint8_t* rdram) {
    return xlate::read(rdram, kPakSaveWords.address, PakSaveWords::result);
}
// Returns the status as stored, in signed form, so a caller can store and compare in one
// expression. Later steps, read_range above all, decide from this word whether they may go on.
int32_t set_result(uint8_t* rdram, uint32_t status) {
    const auto s = static_cast<int32_t>(status);
    xlate::write(rdram, kPakSaveWords.address, PakSaveWords::result, s);
    return s;
}
bool pak_open(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuGlobals.address, MenuGlobals::pak_open) != 0;
}
void set_pak_open(uint8_t* rdram, uint8_t open) {
    xlate::write(rdram, kMenuGlobals.address, MenuGlobals::pak_open, open);
}
uint32_t queue(const uint8_t* rdram) {
    return xlate::read(rdram, kPakSaveWords.address, PakSaveWords::queue);
}
uint32_t note_word() {
    return xlate::address_of(kPakSaveWords.address, PakSaveWords::note);
}
uint32_t note(const uint8_t* rdram) {
    return static_cast<uint32_t>(xlate::read(rdram, kPakSaveWords.address, PakSaveWords::note));
}

// The polling lock around a locked routine; the SI queue goes to the open.
void lock(uint8_t* rdram, xlate_context* ctx) {
    // func_800B96C4 takes the queue from this word and not from an argument, so an open uses the
    // queue that the latest lock stored.
    xlate::write(rdram, kPakSaveWords.address, PakSaveWords::queue, call(func_80005884, rdram, ctx));
}
void unlock(uint8_t* rdram, xlate_context* ctx) {
    func_800058C0(rdram, ctx);
}

// A locked routine's body between the lock and the release; v0 its status.
template <typename Body>
void under_lock(uint8_t* rdram, xlate_context* ctx, Body body) {
    lock(rdram, ctx);
    const int32_t r = body();
    unlock(rdram, ctx);
    // The release runs on the same context and may leave its own value in r2, so the status is
    // kept in r and set last.
    ctx->r2 = xlate::n64_reg(r);
}

int32_t open(uint8_t* rdram, xlate_context* ctx) {
    return static_cast<int32_t>(call(func_800B96C4, rdram, ctx));
}
// Hands over the address of the note word, from which transfer later takes the note number. A
// transfer therefore relies on an earlier find or create for the pak that is in the port now.
int32_t find(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    stack.set_argument(rdram, 0, rom::kPakNoteExtension.address);
    stack.set_argument(rdram, 1, note_word());
    return set_result(
        rdram, call(func_80019ED0, rdram, ctx, kPakHandle.address, kCompanyCode, kGameCode, rom::kPakNoteName.address));
}
// Image bytes [offset, offset + length) to or from the note.
int32_t transfer(uint8_t* rdram, xlate_context* ctx, uint32_t direction, uint32_t offset, uint32_t length) {
    // The one offset serves both sides, which keeps image and note aligned: offset 0x100 with
    // length 0x20 moves image bytes 0x100 to 0x11F to or from the same place in the note.
    const StackFrame stack(ctx, kCallFrame);
    stack.set_argument(rdram, 0, length);
    stack.set_argument(rdram, 1, pak::image(rdram) + offset);
    return set_result(rdram, call(func_8001A79C, rdram, ctx, kPakHandle.address, note(rdram), direction, offset));
}

// Makes sure of pak and note; `changed` tells that another pak was found
// and the image was read from its note.
int32_t make_sure(uint8_t* rdram, xlate_context* ctx, bool& changed) {
    changed = false;
    if (!pak_open(rdram)) {
        const int32_t r = open(rdram, ctx);
        if (r != kPakDone) {
            return r;
        }
        // Set only after a good open. A failed one leaves the flag at 0, so the next call tries to
        // open again.
        set_pak_open(rdram, 1);
    }
    // Any other status ends here as it is, a missing note included, and the image stays untouched.
    if (find(rdram, ctx) != kPakChanged) {
        return result(rdram);
    }
    // If this open has to repair the ID, func_800B96C4 clears the open flag and nothing on this
    // path sets it again, so the next call opens the pak once more.
    const int32_t r = open(rdram, ctx);
    if (r != kPakDone) {
        return set_result(rdram, static_cast<uint32_t>(r));
    }
    set_result(rdram, kPakDone);
    if (find(rdram, ctx) == kPakDone) {
        // Set before the read, so it stays true even when the read fails; the returned status is
        // then that of the read. A new pak without the note leaves both the flag false and the
        // image as it was.
        changed = true;
        transfer(rdram, ctx, kRead, 0, PakSaveImage::size);
    }
    return result(rdram);
}

int32_t write_range(uint8_t* rdram, xlate_context* ctx, uint32_t offset, uint32_t length) {
    // With saving off the caller gets kPakDone, but neither the pak nor the result word is
    // touched. Callers that need the word to agree store the returned value themselves.
    if (xlate::read(rdram, kMenuGlobals.address, MenuGlobals::save_off) != 0) {
        return kPakDone;
    }
    func_800B931C(rdram, ctx);
    // make_sure would open the pak too, but its failures are tried a second time below. Opening
    // here first lets a failed open return at once.
    if (!pak_open(rdram)) {
        const int32_t r = open(rdram, ctx);
        if (r != kPakDone) {
            return r;
        }
        set_pak_open(rdram, 1);
    }
    bool changed = false;
    int32_t r = make_sure(rdram, ctx, changed);
    if (r != kPakDone) {
        // A first failure, whether in finding the note or in reading an exchanged pak, gets one
        // more try. A second failure goes back to the caller with nothing written.
        r = make_sure(rdram, ctx, changed);
        if (r != kPakDone) {
            return r;
        }
    }
    // The image now holds the other pak's note: writing would put edits
    // made for one pak on another.
    if (changed) {
        return set_result(rdram, kPakChanged);
    }
    return transfer(rdram, ctx, kWrite, offset, length);
}

// Does not look for the note itself: make_sure or another step must have left kPakDone in the
// result word. An earlier failure is returned unchanged and no byte is read.
int32_t read_range(uint8_t* rdram, xlate_context* ctx, uint32_t offset, uint32_t length) {
    if (result(rdram) != kPakDone || transfer(rdram, ctx, kRead, offset, length) != kPakDone) {
        return result(rdram);
    }
    // The check covers just the range that was read. A nonzero answer sends that range back to the
    // note, so that note and image hold the same bytes again, and the status of this write becomes
    // the status of the read.
    if (pak::verify_regions(rdram, ctx, offset, offset + length) != 0) {
        set_result(rdram, static_cast<uint32_t>(write_range(rdram, ctx, offset, length)));
    }
    return result(rdram);
}

// Both directions take offset and length from the same two lookups, so an item is read from
// exactly where it was written.
int32_t item_range(uint8_t* rdram, xlate_context* ctx, uint32_t n, bool to_note) {
    const uint32_t offset = pak::item_offset(rdram, n);
    const uint32_t length = pak::item_length(rdram, n);
    return to_note ? write_range(rdram, ctx, offset, length) : read_range(rdram, ctx, offset, length);
}

int32_t create(uint8_t* rdram, xlate_context* ctx) {
    {
        // The inner block ends this larger frame before the image is written, because transfer
        // sets up a frame of its own.
        const StackFrame stack(ctx, kCreateFrame);
        stack.set_argument(rdram, 0, rom::kPakNoteExtension.address);
        stack.set_argument(rdram, 1, PakSaveImage::size);
        stack.set_argument(rdram, 2, note_word());
        const uint32_t s =
            call(func_80019720, rdram, ctx, kPakHandle.address, kCompanyCode, kGameCode, rom::kPakNoteName.address);
        // When the note can't be created, the function ends before the transfer, since the note
        // word names no new note to write to.
        if (set_result(rdram, s) != kPakDone) {
            return result(rdram);
        }
    }
    // The new note holds the whole image before anything else is written.
    func_800B931C(rdram, ctx);
    // The note was created with exactly PakSaveImage::size bytes, so the whole image fits from
    // offset 0. A kPakDone from create thus means both created and filled.
    return transfer(rdram, ctx, kWrite, 0, PakSaveImage::size);
}

// Touches neither the open flag nor the image. func_800B9E58 calls func_800B925C afterwards for
// what has to follow a delete.
int32_t remove(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    stack.set_argument(rdram, 0, rom::kPakNoteExtension.address);
    return set_result(
        rdram, call(func_8001A090, rdram, ctx, kPakHandle.address, kCompanyCode, kGameCode, rom::kPakNoteName.address));
}

} // namespace

// Does nothing and leaves r2 alone, but stays registered so that a call to its address still finds
// a function.
extern "C" void func_800B9488(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9488, 0x8, func_800B9488);

extern "C" void func_800B9C9C(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9C9C, 0x8, func_800B9C9C);

// Reports the last stored status without the lock and without asking the pak.
extern "C" void func_800B9554(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(result(rdram));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9554, 0x58, func_800B9554);

// Opens the pak, and on a damaged ID first rules out a Rumble Pak before it tries the repair. For
// example, a damaged ID, a nonzero probe and a good repair lead to a second open, whose status is
// the one returned.
extern "C" void func_800B96C4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kProbeFrame);
    int32_t r = set_result(rdram, call(func_80018040, rdram, ctx, queue(rdram), kPakHandle.address, kPakChannel));
    if (r == kPakDamagedId) {
        // The probe must come before the repair: an answer of 0 means a Rumble Pak is plugged in,
        // and there is then no ID to repair. Its record lives in this frame.
        if (call(func_80017B60, rdram, ctx, queue(rdram), stack.at(kProbeRecord), kPakChannel) == 0) {
            r = set_result(rdram, kPakIsRumble);
        } else if (set_result(rdram, call(func_800185A0, rdram, ctx, kPakHandle.address)) == kPakDone) {
            // The repair leaves the handle closed: open the repaired pak.
            r = set_result(rdram, call(func_80018040, rdram, ctx, queue(rdram), kPakHandle.address, kPakChannel));
        } else {
            r = result(rdram);
        }
        // Cleared after any damaged ID, even when the second open succeeded. make_sure and
        // write_range set the flag again once they see kPakDone.
        set_pak_open(rdram, 0);
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B96C4, 0xA8, func_800B96C4);

// The changed flag is dropped here, so an exchanged pak whose note was read well looks like a
// plain kPakDone to the caller.
extern "C" void func_800B976C(uint8_t* rdram, xlate_context* ctx) {
    bool changed = false;
    ctx->r2 = xlate::n64_reg(make_sure(rdram, ctx, changed));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B976C, 0x154, func_800B976C);

extern "C" void func_800B999C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(create(rdram, ctx));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B999C, 0x60, func_800B999C);

extern "C" void func_800B99FC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(remove(rdram, ctx));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B99FC, 0x4C, func_800B99FC);

// Takes no lock; func_800B9DCC is the locked form, which also stores the returned status.
extern "C" void func_800B9A48(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(write_range(rdram, ctx, arg(ctx, 0), arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9A48, 0x10C, func_800B9A48);

extern "C" void func_800B9B54(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(read_range(rdram, ctx, arg(ctx, 0), arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9B54, 0xD0, func_800B9B54);

extern "C" void func_800B9C24(uint8_t* rdram, xlate_context* ctx) {
    // Everything after items 0..4, which the menus' own load keeps.
    const uint32_t start = PakSaveImage::reserved_end;
    ctx->r2 = xlate::n64_reg(result(rdram) != kPakDone ? result(rdram)
                                                       : read_range(rdram, ctx, start, PakSaveImage::size - start));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9C24, 0x78, func_800B9C24);

extern "C" void func_800B9CA4(uint8_t* rdram, xlate_context* ctx) {
    under_lock(rdram, ctx, [&] {
        bool changed = false;
        return make_sure(rdram, ctx, changed);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9CA4, 0x44, func_800B9CA4);

extern "C" void func_800B9CE8(uint8_t* rdram, xlate_context* ctx) {
    // Read before the lock, whose call runs on the same context and may overwrite the argument
    // registers. The other locked routines with arguments do the same.
    const uint32_t n = arg(ctx, 0);
    under_lock(rdram, ctx, [&] {
        bool changed = false;
        if (make_sure(rdram, ctx, changed) == kPakDone) {
            if (n == kWholeImageItem) {
                func_800B9C24(rdram, ctx);
            } else {
                item_range(rdram, ctx, n, false);
            }
        }
        // Both kinds of read leave their status in the result word, as does a failed make_sure, so
        // their return values need not be carried along.
        return result(rdram);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9CE8, 0x8C, func_800B9CE8);

extern "C" void func_800B9D74(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = arg(ctx, 0);
    // write_range can return without storing anything, as it does with saving off. Storing its
    // value here replaces an older failure that would otherwise make the next read_range refuse.
    under_lock(rdram, ctx, [&] { return set_result(rdram, static_cast<uint32_t>(item_range(rdram, ctx, n, true))); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9D74, 0x58, func_800B9D74);

extern "C" void func_800B9DCC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t offset = arg(ctx, 0);
    const uint32_t length = arg(ctx, 1);
    under_lock(rdram, ctx,
               [&] { return set_result(rdram, static_cast<uint32_t>(write_range(rdram, ctx, offset, length))); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9DCC, 0x48, func_800B9DCC);

// Goes straight to the create, without make_sure, so it works with the handle as the last open
// left it.
extern "C" void func_800B9E14(uint8_t* rdram, xlate_context* ctx) {
    under_lock(rdram, ctx, [&] { return create(rdram, ctx); });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9E14, 0x44, func_800B9E14);

extern "C" void func_800B9E58(uint8_t* rdram, xlate_context* ctx) {
    under_lock(rdram, ctx, [&] { return remove(rdram, ctx); });
    // func_800B925C runs after the release, whether or not the delete succeeded, and may change
    // r2; the caller still has to get the status of the delete.
    const gpr status = ctx->r2;
    func_800B925C(rdram, ctx);
    ctx->r2 = status;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9E58, 0x44, func_800B9E58);

extern "C" void func_800BA1E0(uint8_t* rdram, xlate_context* ctx) {
    under_lock(rdram, ctx, [&] {
        const int32_t r = set_result(rdram, call(func_800185A0, rdram, ctx, kPakHandle.address));
        // Cleared whatever the repair returned, because the repair leaves the handle closed. The
        // next make_sure opens the pak again.
        set_pak_open(rdram, 0);
        return r;
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA1E0, 0x4C, func_800BA1E0);
