// Character-grid pages over a synthetic row table: markers, the end row and
// the blank lines after it, the suffixes by row, a page kept while its row
// is asked for again; the row of a code; fixed names; message images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/front_end/grid_page_records.h"
#include "game/front_end/grid_pages.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kRows = 10;
// The grid ends at row 7 although rows 8 and 9 follow it in the table. A page starting at row 2
// shows rows 2..6 and then a blank line where row 7 would stand, so row 7's own marker M2 is on no
// page.
constexpr uint32_t kEndRow = 7;
const uint32_t kMarked[] = {1, 4, kEndRow}; // the code table, in row order

// Row r: the code "c<r>", then fourteen cells of one letter; then a row
// whose first byte is 0 ends the table. Blank cells are "..".
class GridPages : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        map();
        reset_trace();
        for (uint32_t r = 0; r < kRows; r++) {
            set_row(r, static_cast<char>('a' + r));
        }
        // The zero first byte ends the table, while the second gives this row the code 0x007A, so
        // that a search which compared before checking for the end would find it.
        ram.set_u8(row(kRows), 0);
        ram.set_u8(row(kRows) + 1, 'z');
        for (uint32_t k = 0; k < std::size(kMarked); k++) {
            ram.set_u16(rom::kGridCodes.address + 2 * k, code(kMarked[k]));
            // Marker k goes with code entry k, at four bytes apiece against the codes' two: row 1
            // gets M0 and row 4 gets M1.
            ram.set_u16(rom::kGridMarkers.address + 4 * k, static_cast<uint16_t>('M' << 8 | ('0' + k)));
        }
        ram.set_u16(rom::kGridCodes.address + 2 * std::size(kMarked), 0x7A7A); // no row bears it
        ram.set_u16(rom::kGridEndCode.address, code(kEndRow));
        ram.set_u16(rom::kGridBlankCell.address, 0x2E2E);
        // No test asks for row -1, so the first request composes its page instead of returning a
        // kept one.
        xlate::write(ram, kGridPageRow.address, GridPageRow::row, -1);
    }
    static uint32_t row(uint32_t r) { return rom::kGridRows.address + GridRow::size * r; }
    static uint16_t code(uint32_t r) { return static_cast<uint16_t>('c' << 8 | ('0' + r)); }
    void set_row(uint32_t r, char letter) {
        ram.set_u16(row(r), code(r));
        for (uint32_t i = 2; i < GridRow::size; i++) {
            ram.set_u8(row(r) + i, static_cast<uint8_t>(letter));
        }
    }
    uint32_t run(uint32_t address, const xlate::test::CallArgs& args) {
        return xlate::test::call(xlate::get_function(address), ram, args).v0_u32();
    }
    std::string page() const {
        std::string s;
        for (uint32_t at = kGridPage.address; ram.u8(at) != 0 && at < kGridPage.address + GridPage::size; at++) {
            s += static_cast<char>(ram.u8(at));
        }
        return s;
    }
};

// A line of row r behind its marker; a blank line.
std::string line(const std::string& marker, uint32_t r) {
    // Two marker characters, two of code and 28 letters make 32, and the newline makes 33; the
    // blank line has to keep the same width.
    return marker + "c" + std::to_string(r) + std::string(28, static_cast<char>('a' + r)) + "\n";
}
const std::string kBlankLine = std::string(32, '.') + "\n";

// A page for row n covers rows n..n+5. In these cases the suffix goes with the low two bits of n:
// bit 0 adds "()" and bit 1 adds "<>", so row 7 gets both and row 4 neither.
TEST_F(GridPages, APageShowsSixRowsWithTheirMarkersUpToTheEndRowAndTheRowsSuffix) {
    struct Case {
        uint32_t n;
        std::string text;
    };
    const std::string blank = "..";
    const Case cases[] = {
        {0, line(blank, 0) + line("M0", 1) + line(blank, 2) + line(blank, 3) + line("M1", 4) + line(blank, 5)},
        {1, line("M0", 1) + line(blank, 2) + line(blank, 3) + line("M1", 4) + line(blank, 5) + line(blank, 6) + "()"},
        {2, line(blank, 2) + line(blank, 3) + line("M1", 4) + line(blank, 5) + line(blank, 6) + kBlankLine + "<>"},
        {3, line(blank, 3) + line("M1", 4) + line(blank, 5) + line(blank, 6) + kBlankLine + kBlankLine + "()<>"},
        {4, line("M1", 4) + line(blank, 5) + line(blank, 6) + kBlankLine + kBlankLine + kBlankLine},
        {kEndRow, kBlankLine + kBlankLine + kBlankLine + kBlankLine + kBlankLine + kBlankLine + "()<>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The row is the second argument, and the same buffer address comes back whatever the row.
        EXPECT_EQ(run(0x80095398, regs(0, c.n)), kGridPage.address);
        EXPECT_EQ(page(), c.text);
    }
}

TEST_F(GridPages, APageAskedForAgainIsKeptEvenWhenTheTablesChanged) {
    run(0x80095398, regs(0, 1));
    const std::string first = page();
    // Row 2 lies on the page for row 1 and has no marker, so a recomposed page would differ in
    // both its letters and its blank cell.
    set_row(2, 'x');
    ram.set_u16(rom::kGridBlankCell.address, 0x2D2D);
    EXPECT_EQ(run(0x80095398, regs(0, 1)), kGridPage.address);
    EXPECT_EQ(page(), first);
    // Asking for row 2 replaces the kept page, so the next request for row 1 has to compose again
    // and picks up both table changes.
    run(0x80095398, regs(0, 2));
    run(0x80095398, regs(0, 1));
    EXPECT_NE(page(), first);
    // Characters 33..65 are the second line of the page, which is row 2.
    EXPECT_EQ(page().substr(33, 33), "--c2" + std::string(28, 'x') + "\n");
}

TEST_F(GridPages, CodesFindTheirRowsAndUnknownCodesRowZero) {
    // Code entries 0..2 name rows 1, 4, 7; entry 3 no row.
    const uint32_t rows[] = {1, 4, kEndRow, 0};
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(run(0x80095228, regs(k)), rows[k]) << k;
    }
    // The row ending the table is not compared, though its bytes match.
    ram.set_u16(rom::kGridCodes.address, 0x007A);
    // This routine takes the address of a code and returns the address of a row; a code it can't
    // find gives the first row, which is the same fallback as row number 0 above.
    EXPECT_EQ(run(0x800951D8, regs(rom::kGridCodes.address)), rom::kGridRows.address);
    // Entry 0 must name row 1 again before the counts below, which expect the marked rows 1, 4 and
    // 7.
    ram.set_u16(rom::kGridCodes.address, code(1));

    struct Count {
        int32_t m;
        uint32_t entries;
    };
    // The result is how many marked rows lie at or before row m: 3 gives one (row 1), 4 gives two,
    // 9 gives three. The entry that no row bears adds nothing, and -1 must be taken as signed,
    // since as an unsigned number it would lie past all the rows.
    for (const Count& c : {Count{-1, 0}, Count{0, 0}, Count{1, 1}, Count{3, 1}, Count{4, 2}, Count{9, 3}}) {
        EXPECT_EQ(run(0x8009526C, regs(sx(static_cast<uint32_t>(c.m)))), c.entries) << c.m;
    }
}

TEST_F(GridPages, ACodeWithItsTopBitNamesAPageAndOtherwiseAFixedName) {
    ram.set_u32(rom::kFixedNames.address + 4 * 5, 0x80123450);
    ram.set_u32(rom::kGridPageText.address, 0x80123460);
    // With the top bit clear, 5 indexes the names and the second argument has no effect. Below,
    // 0x85 differs in that bit alone, and the second argument becomes the page's row.
    EXPECT_EQ(run(0x800956A8, regs(0x05, 4)), 0x80123450u);
    EXPECT_EQ(xlate::read(ram, kGridPageRow.address, GridPageRow::row), -1) << "no page composed";
    EXPECT_EQ(run(0x800956A8, regs(0x85, 4)), kGridPage.address);
    EXPECT_EQ(page().substr(0, 4), "M1c4");
    // This call returns the pointer stored at kGridPageText rather than the buffer's address, but
    // it still composes the page, as the kept row 2 shows.
    EXPECT_EQ(run(0x800956F0, regs(2)), 0x80123460u);
    EXPECT_EQ(xlate::read(ram, kGridPageRow.address, GridPageRow::row), 2);
}

TEST_F(GridPages, MessageImagesAreLoadedThroughTheListPointerAndFetchedByTheirText) {
    constexpr uint32_t kCell = 0x80130000, kList = 0x80140000, kMessage = 0x80150000, kBox = 0x80160000;
    ram.set_u32(rom::kMessages.address + 4 * 400, kMessage);
    ram.set_u32(kCell, kList);
    on_call(0x800B7A24, [](uint8_t* rdram, xlate_context* ctx) {
        const auto local = static_cast<uint32_t>(ctx->r4);
        xlate::wr_u32(rdram, local, xlate::rd_u32(rdram, local) + 56);
        ctx->r2 = sx(kBox);
    });
    EXPECT_EQ(run(0x80095718, regs(kCell, 400, 8)), kBox);
    EXPECT_EQ(ram.u32(kCell), kList + 56);
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_NE(trace()[0].a0, kCell) << "a copy of the pointer";
    EXPECT_EQ(trace()[0].a1, kMessage);
    EXPECT_EQ(trace()[0].a2, 8u);

    // Cleared so that the single call expected below is the fetch alone.
    reset_trace();
    record_only({0x800B65E4});
    run(0x80095764, regs(400, 0x108));
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].a0, kMessage);
    EXPECT_EQ(trace()[0].a1, 0x108u);
}

} // namespace
} // namespace brx::front_end::test
