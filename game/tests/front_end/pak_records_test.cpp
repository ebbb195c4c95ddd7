// The saved records between the image and the work area, the accessors the
// screens read them through, and the image's set-up at each entry into the
// front end (allocated and built once a run) and the note list's release at
// the exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "overlay_fixture.h"
#include "pak_items_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using engine::WinLossRecord;
using W = RecordWorkArea;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kImage = 0x80300000;
constexpr uint32_t kList = 0x80310000;
// Entry points that the fixture intercepts: the allocator, the release and the pak item write.
// Calls to them land in the trace, where the tests read their arguments.
constexpr uint32_t kAllocate = 0x800007F4;
constexpr uint32_t kFree = 0x800008FC;
constexpr uint32_t kWriteItem = 0x800B9D74;

// Runs the record routines with memory and pak access replaced by hooks. The allocator hands out
// kImage, the release is just recorded, and the item write answers with write_status. A test calls
// set_up() first to get a built image, then moves records between it and the work area at its
// fixed address.
class PakRecords : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        brx::test::plant_pak_items([this](uint32_t at, uint32_t word) { plant_word(at, word); });
        map();
        record_only({kFree});
        // The hook returns through r2, the result register. The address is sign-extended, as a
        // 32-bit address is held in a 64-bit register.
        on_call(kAllocate, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kImage); });
        // The hook reads write_status when it is called, so a test can change the status after
        // SetUp.
        on_call(kWriteItem,
                [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(static_cast<uint32_t>(write_status)); });
    }
    // The set-up and exit are the frame loop's traced routines: reached
    // through the lookup.
    void set_up() { call(xlate::get_function(0x800BC4F8), ram, regs()); }
    void leave() { call(xlate::get_function(0x800BC564), ram, regs()); }
    uint32_t work() const { return kRecordWorkArea.address; }
    uint32_t work_win_loss() const { return W::win_loss.at(work()); }
    uint32_t count(uint32_t record, uint32_t c) const { return read(ram, record, WinLossRecord::counts, c); }
    void set_count(uint32_t c, uint32_t v) { write(ram, work_win_loss(), WinLossRecord::counts, c, v); }
    // Copies a fixed number of bytes without stopping at a zero, so the literal passed must be at
    // least that long. The tests use this to plant bytes behind a terminator.
    void set_text(uint32_t at, const char* text) {
        for (uint32_t i = 0; i < PakRecord::text_size; i++) {
            ram.set_u8(at + i, static_cast<uint8_t>(text[i]));
        }
    }
    // Reads up to a zero or 16 characters. A 17th byte, which can belong to the neighbouring
    // field, is left out.
    std::string text(uint32_t at) const {
        std::string s;
        for (uint32_t i = 0; i < 16 && ram.u8(at + i) != 0; i++) {
            s += static_cast<char>(ram.u8(at + i));
        }
        return s;
    }
    uint32_t record(uint32_t i) const { return PakSaveImage::records.at(kImage, i); }
    int32_t write_status = 0;
};

TEST_F(PakRecords, TheFirstEntryBuildsTheImageAndEveryLaterOneKeepsIt) {
    // Leftovers that the entry has to clear: a note number, an open pak and a note list pointer.
    write(ram, kPakSaveWords.address, PakSaveWords::note, 7);
    write(ram, kMenuGlobals.address, MenuGlobals::pak_open, uint8_t{1});
    xlate::write(ram, kNoteListBuffer, kList);
    set_up();
    // Allocation is the one traced call. The old list pointer is zeroed below without being passed
    // to the release, unlike at the exit.
    EXPECT_EQ(traced_names(), std::vector<std::string>{"func_800007F4"});
    EXPECT_EQ(trace()[0].a0, PakSaveImage::size);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::pak_image), kImage);
    EXPECT_EQ(read(ram, kPakSaveWords.address, PakSaveWords::image), kImage);
    EXPECT_EQ(call(func_800B93A8, ram, regs()).v0_s32(), 0) << "a fresh image";
    EXPECT_EQ(read(ram, kPakSaveWords.address, PakSaveWords::note), 0);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::pak_open), 0);
    EXPECT_EQ(xlate::read(ram, kNoteListBuffer), 0u);

    // The second visit: the overlay word comes from the main word alone.
    write(ram, PakSaveImage::block_2.at(kImage), PakSeriesBlock::head, 0x23u);
    write(ram, record(4), PakRecord::kind, uint8_t{2});
    // The image word in MenuGlobals stays set. Because it does, the entry allocates nothing and
    // copies the address back into this cleared word.
    write(ram, kPakSaveWords.address, PakSaveWords::image, 0u);
    write(ram, kMenuGlobals.address, MenuGlobals::pak_open, uint8_t{1});
    reset_trace();
    set_up();
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(read(ram, kPakSaveWords.address, PakSaveWords::image), kImage);
    EXPECT_EQ(read(ram, PakSaveImage::block_2.at(kImage), PakSeriesBlock::head), 0x23u);
    EXPECT_EQ(read(ram, record(4), PakRecord::kind), 2);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::pak_open), 0);
}

TEST_F(PakRecords, TheExitFreesANoteListOnlyWhenOneIsHeld) {
    leave();
    EXPECT_TRUE(trace().empty());
    xlate::write(ram, kNoteListBuffer, kList);
    leave();
    ASSERT_EQ(traced_names(), std::vector<std::string>{"func_800008FC"});
    EXPECT_EQ(trace()[0].a0, kList);
    // The pointer is cleared after the release, so another exit would not free the same list
    // again.
    EXPECT_EQ(xlate::read(ram, kNoteListBuffer), 0u);
}

TEST_F(PakRecords, AStoredRecordLoadsBackWithItsCountsLimitedAndItsShareComputed) {
    set_up();
    // The order matters. The second text begins 16 bytes before the third, so its 17th byte falls
    // on the third's first character, and the first text's 17th byte falls on the kind. Writing
    // the third text after the second, and the kind after the first, leaves the intended values in
    // place.
    set_text(work() + W::first_text, "Ringo\0..........X");
    set_text(work() + W::second_text, "Second\0.........Y");
    set_text(work() + W::third_text, "Third\0..........Z");
    write(ram, work(), W::kind, uint16_t{0x0103});
    // Above the limit of 9999999, and even the limited value needs more than the 20 bits that the
    // packed form keeps.
    set_count(0, 12000000);
    set_count(1, 100);
    set_count(2, 900);
    for (uint32_t k = 0; k < 116; k++) {
        write(ram, work(), W::tally_1, k, static_cast<uint16_t>(0x9000 + k));
        write(ram, work(), W::tally_2, k, static_cast<uint16_t>(0x0100 * k + 3));
    }
    // The first entry past the 116 that a record stores; it must not come back after the load.
    write(ram, work(), W::tally_1, 116, uint16_t{0x4444});
    // Stream values are merged in by setting bits, so these ones would survive if the store did
    // not clear the stream before packing.
    ram.fill(record(6) + PakRecord::stream_1, PakRecord::stream_size, 0xFF);
    write_status = 4;

    // The set-up has already traced its allocation, so the store's calls are counted from here.
    const std::size_t before = trace().size();
    EXPECT_EQ(call(xlate::get_function(0x800BC0BC), ram, regs(6)).v0_s32(), 4) << "the write's status";
    ASSERT_EQ(trace().size(), before + 1);
    EXPECT_EQ(trace().back().address, kWriteItem);
    // The items of the records start at 22, so record 6 is written as item 28.
    EXPECT_EQ(trace().back().a0, 28u);
    EXPECT_EQ(count(work_win_loss(), 0), 9999999u) << "limited in the work area itself";
    // A record's kind is one byte and takes the low half of 0x0103. The high byte travels
    // separately with the first text.
    EXPECT_EQ(read(ram, record(6), PakRecord::kind), 3);
    EXPECT_EQ(text(record(6)), "Ringo");
    EXPECT_EQ(ram.u8(record(6) + 16), 0x01) << "the 17th byte copied is the kind's high byte";
    EXPECT_EQ(ram.u8(record(6) + PakRecord::second_text + 16), 'T') << "and the third text's first";

    // With the work area zeroed, whatever the load leaves there must come from the record.
    ram.fill(work(), W::size, 0);
    EXPECT_EQ(call(xlate::get_function(0x800BBF58), ram, regs(6)).v0_s32(), 0);
    EXPECT_EQ(read(ram, work(), W::kind), 0x0103) << "the first text's copy brings the high byte back";
    // 9999999 was packed into 20 bits: 9999999 - 9 * 1048576 = 562815.
    EXPECT_EQ(count(work_win_loss(), 0), 562815u);
    EXPECT_EQ(count(work_win_loss(), 1), 100u);
    EXPECT_EQ(count(work_win_loss(), 2), 900u);
    // Total and share are worked out again on loading: 562815 + 100 + 900 = 563815, and the share
    // is the first count in thousandths of it, rounded down to 998.
    EXPECT_EQ(read(ram, work_win_loss(), WinLossRecord::total), 563815u);
    EXPECT_EQ(read(ram, work_win_loss(), WinLossRecord::share), 1000u * 562815u / 563815u);
    for (uint32_t k = 0; k < 116; k++) {
        ASSERT_EQ(read(ram, work(), W::tally_1, k), 0x9000 + k) << k;
        ASSERT_EQ(read(ram, work(), W::tally_2, k), (0x0100 * k + 3) & 0xFFFF) << k;
    }
    EXPECT_EQ(read(ram, work(), W::tally_1, 116), 0) << "the tallies' second halves are not stored";
    EXPECT_EQ(text(work() + W::first_text), "Ringo");
    EXPECT_EQ(text(work() + W::second_text), "Second");
    EXPECT_EQ(text(work() + W::third_text), "Third");
}

TEST_F(PakRecords, AnEmptyOrUnknownKindLoadsAsRefusedWithOnlyTheKindTaken) {
    set_up();
    set_count(0, 77);
    // The kinds on either side of the stored range, 0 and 4. The 77 planted in the work area shows
    // that a refused load returns before it copies the counts.
    for (const uint8_t kind : {uint8_t{0}, uint8_t{4}}) {
        write(ram, record(2), PakRecord::kind, kind);
        EXPECT_EQ(call(xlate::get_function(0x800BBF58), ram, regs(2)).v0_s32(), -1);
        EXPECT_EQ(read(ram, work(), W::kind), kind);
        EXPECT_EQ(count(work_win_loss(), 0), 77u);
    }
}

TEST_F(PakRecords, AClearedRecordIsWrittenAndItsStatusKept) {
    set_up();
    write(ram, record(14), PakRecord::kind, uint8_t{1});
    // Old data in the second stream, whose last byte must read zero after the clear.
    ram.fill(record(14) + PakRecord::stream_2, PakRecord::stream_size, 0x5A);
    write_status = 2;
    EXPECT_EQ(call(xlate::get_function(0x800B9930), ram, regs(14)).v0_s32(), 2);
    // The write's status is returned and also kept in the result word.
    EXPECT_EQ(read(ram, kPakSaveWords.address, PakSaveWords::result), 2);
    // Record 14 is item 14 + 22 = 36.
    EXPECT_EQ(trace().back().a0, 36u);
    EXPECT_EQ(read(ram, record(14), PakRecord::kind), 0);
    EXPECT_EQ(ram.u8(record(14) + PakRecord::stream_2 + 289), 0);
}

TEST_F(PakRecords, AccessorsReachARecordOrTheWorkAreaWithItsTextsSwappedFor17) {
    set_up();
    write(ram, record(9), PakRecord::kind, uint8_t{2});
    write(ram, work(), W::kind, uint16_t{0x0103});
    const uint32_t r = record(9);
    struct Case {
        uint32_t i;
        uint32_t first, second, third, kind;
    };
    // A record spaces its texts 0x11 bytes apart. Indices 16 and 17 both name the work area, with
    // second and third text exchanged for 17, and there the kind comes back as the full 16-bit
    // value and not as a byte.
    const Case cases[] = {
        {9, r, r + 0x11, r + 0x22, 2},
        {16, 0x80061040, 0x80061068, 0x80061078, 0x0103},
        {17, 0x80061040, 0x80061078, 0x80061068, 0x0103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(call(func_800BC254, ram, regs(c.i)).v0_u32(), c.first);
        EXPECT_EQ(call(func_800BC294, ram, regs(c.i)).v0_u32(), c.second);
        EXPECT_EQ(call(func_800BC2EC, ram, regs(c.i)).v0_u32(), c.third);
        EXPECT_EQ(call(func_800BC344, ram, regs(c.i)).v0_u32(), c.kind);
    }
    EXPECT_EQ(call(func_800BBB68, ram, regs()).v0_u32(), kImage + 0x27B8);
    set_text(0x80320000, "Owner name here!");
    // One call stores the owner name in the image and the next copies it out to a different
    // address. The name fills all 16 characters, so a copy that dropped the last one would show.
    EXPECT_EQ(call(func_800BBB38, ram, regs(0x80320000)).v0_s32(), 0);
    EXPECT_EQ(call(func_800BBB04, ram, regs(0x80320100)).v0_s32(), 0);
    EXPECT_EQ(text(0x80320100), "Owner name here!");
    EXPECT_EQ(call(func_800BC584, ram, regs()).v0_s32(), -1);
}

} // namespace
} // namespace brx::front_end::test
