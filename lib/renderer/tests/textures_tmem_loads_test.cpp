// TMEM fills of the three loads against byte tables: which source byte (by
// its offset from the image in the console's byte order) lands at which
// TMEM byte, and which bytes stay untouched.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "testsupport/rdram_fixture.h"
#include "textures/tmem_loads.h"

namespace Glint::test {
namespace {

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kImage = 0x10000;

uint8_t pattern(uint32_t offset) {
    return uint8_t(offset * 37 + (offset >> 8) * 11 + 1);
}

struct Placement {
    uint32_t tmemByte;
    uint32_t sourceOffset;
};

class TMEMLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t i = 0; i < 0x4000; i++) {
            rdram.set_u8(kKseg0 | (kImage + i), pattern(i));
        }
    }

    static TileDescriptor tile(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemWord, uint16_t uls, uint16_t ult,
                               uint16_t lrs, uint16_t lrt) {
        TileDescriptor t;
        t.fmt = fmt;
        t.siz = siz;
        t.line = line;
        t.tmem = tmemWord;
        t.uls = uls;
        t.ult = ult;
        t.lrs = lrs;
        t.lrt = lrt;
        return t;
    }
    static ImageRecord image(uint8_t siz, uint16_t width) { return ImageRecord{kImage, 0, siz, width}; }

    void expectPlacements(const std::vector<Placement>& placements, const char* name) {
        for (const Placement& p : placements) {
            EXPECT_EQ(tmem[p.tmemByte], pattern(p.sourceOffset))
                << name << ": TMEM byte " << p.tmemByte << " from source byte " << p.sourceOffset;
        }
    }
    // Bytes [first, end) written, the rest of TMEM still zero.
    void expectWritten(uint32_t first, uint32_t end, const char* name) {
        uint32_t outside = 0;
        for (uint32_t i = 0; i < tmem.size(); i++) {
            outside += (i < first || i >= end) && tmem[i] != 0;
        }
        EXPECT_EQ(outside, 0u) << name;
    }

    xlate::test::Rdram rdram;
    std::array<uint8_t, 4096> tmem{};
};

TEST_F(TMEMLoadTest, TileRowsSwapWordHalvesOnOddLines) {
    // 32 x 32 16-bit texels at TMEM 0 with a line of 8 words: 64 bytes a row.
    fillTmemTile(tmem.data(), tile(0, 2, 8, 0, 0, 0, 31 << 2, 31 << 2), image(2, 32), rdram.base(),
                 xlate::kRdramWindowSize);
    expectPlacements({{0, 0}, {7, 7}, {63, 63}, {64, 68}, {67, 71}, {68, 64}, {71, 67}, {128, 128}, {2047, 2043}},
                     "32 x 32 16-bit");
    expectWritten(0, 2048, "32 x 32 16-bit");
}

TEST_F(TMEMLoadTest, RGBA32TexelsSplitIntoBothHalves) {
    // 8 texels x 2 rows; the image is 8 texels (32 bytes) wide, the line 2
    // words (16 bytes of each half).
    fillTmemTile(tmem.data(), tile(0, 3, 2, 0, 0, 0, 7 << 2, 1 << 2), image(3, 8), rdram.base(),
                 xlate::kRdramWindowSize);
    expectPlacements({{0, 0},
                      {1, 1},
                      {2, 4},
                      {3, 5},
                      {0x800, 2},
                      {0x801, 3},
                      {0x802, 6},
                      {0x803, 7},
                      {15, 29},
                      {0x80F, 31},
                      // Row 1 at byte 16, halves swapped.
                      {20, 32},
                      {21, 33},
                      {0x814, 34},
                      {0x815, 35},
                      {16, 40}},
                     "RGBA32");
    uint32_t outside = 0;
    for (uint32_t i = 0; i < tmem.size(); i++) {
        outside += (i % 0x800) >= 32 && tmem[i] != 0;
    }
    EXPECT_EQ(outside, 0u);
}

TEST_F(TMEMLoadTest, RowsBeyondWhatFitsKeepOnlyTheLast) {
    // Lines of 2,048 bytes: only two of five rows fit, rows 3 and 4 are kept;
    // row 3 lands where it would have (byte 6,144 & 0xFF8 = 2,048), swapped.
    const uint32_t rowBytes = 16; // 8 texels of 16 bits
    fillTmemTile(tmem.data(), tile(0, 2, 256, 0, 0, 0, 7 << 2, 4 << 2), image(2, 8), rdram.base(),
                 xlate::kRdramWindowSize);
    expectPlacements({{2048, 3 * rowBytes + 4},
                      {2052, 3 * rowBytes},
                      {2056, 3 * rowBytes + 12},
                      {0, 4 * rowBytes},
                      {15, 4 * rowBytes + 15}},
                     "five rows");
    uint32_t written = 0;
    for (uint8_t b : tmem) {
        written += b != 0;
    }
    EXPECT_EQ(written, 32u);
}

TEST_F(TMEMLoadTest, BlockParityFollowsDxt) {
    const struct {
        const char* name;
        uint16_t dxt;
        std::vector<Placement> placements;
    } cases[] = {
        // Four 64-bit words of 16-bit texels (16 texels), all even lines.
        {"dxt 0", 0, {{0, 0}, {4, 4}, {16, 16}, {20, 20}, {31, 31}}},
        // 2,048 / two words per line: the second line swaps its halves.
        {"dxt 1024", 1024, {{0, 0}, {8, 8}, {16, 20}, {20, 16}, {24, 28}, {31, 27}}},
    };
    for (const auto& c : cases) {
        tmem.fill(0);
        fillTmemBlock(tmem.data(), tile(0, 2, 0, 0, 0, 0, 15, c.dxt), image(2, 16), rdram.base(),
                      xlate::kRdramWindowSize);
        expectPlacements(c.placements, c.name);
        expectWritten(0, 32, c.name);
    }
}

TEST_F(TMEMLoadTest, PaletteEntriesAreWrittenFourTimes) {
    // 16 entries into TMEM word 256: 16 words, each entry four times.
    fillTmemTLUT(tmem.data(), tile(0, 0, 0, 256, 0, 0, 15 << 2, 0), image(2, 16), rdram.base(),
                 xlate::kRdramWindowSize);
    std::vector<Placement> placements;
    for (uint32_t entry = 0; entry < 16; entry++) {
        for (uint32_t b = 0; b < 8; b++) {
            placements.push_back({0x800 + entry * 8 + b, entry * 2 + (b & 1)});
        }
    }
    expectPlacements(placements, "16 entries");
    expectWritten(0x800, 0x880, "16 entries");
}

TEST_F(TMEMLoadTest, ReversedOrEmptyCoordinatesWriteNothing) {
    const struct {
        const char* name;
        void (*fill)(uint8_t*, const TileDescriptor&, const ImageRecord&, const uint8_t*, uint32_t);
        TileDescriptor tile;
    } cases[] = {
        {"tile lrt above ult", &fillTmemTile, tile(0, 2, 8, 0, 0, 8 << 2, 31 << 2, 2 << 2)},
        {"tile lrs above uls", &fillTmemTile, tile(0, 2, 8, 0, 8 << 2, 0, 2 << 2, 31 << 2)},
        {"block lrs 2048", &fillTmemBlock, tile(0, 2, 0, 0, 0, 0, 2048, 0)},
        {"palette lrs above uls", &fillTmemTLUT, tile(0, 0, 0, 256, 8 << 2, 0, 2 << 2, 0)},
        {"palette lrt above ult", &fillTmemTLUT, tile(0, 0, 0, 256, 0, 8 << 2, 15 << 2, 2 << 2)},
    };
    for (const auto& c : cases) {
        tmem.fill(0);
        c.fill(tmem.data(), c.tile, image(2, 32), rdram.base(), xlate::kRdramWindowSize);
        expectWritten(0, 0, c.name);
    }
}

TEST_F(TMEMLoadTest, CountsAreHeldWhateverTheCoordinates) {
    const LoadGeometry palette = paletteLoadGeometry(tile(0, 0, 0, 256, 0, 0, 0xFFF, 0), image(2, 16));
    EXPECT_EQ(palette.words, kMaxPaletteEntries);
    const LoadGeometry rows = tileLoadGeometry(tile(0, 2, 8, 0, 0, 0, 0, 0xFFFF), image(2, 16));
    EXPECT_EQ(rows.rows, kMaxLoadRows);
    // Source bytes past the RDRAM size read as zero: row 1 starts past it.
    rdram.set_u8(kKseg0 | 0x7FF000, 0xAB);
    rdram.set_u8(kKseg0 | 0x801000, 0xCD);
    fillTmemTile(tmem.data(), tile(0, 2, 8, 0, 0, 0, 31 << 2, 31 << 2), ImageRecord{0x7FF000, 0, 2, 4096}, rdram.base(),
                 0x800000);
    EXPECT_EQ(tmem[0], 0xAB);
    EXPECT_EQ(tmem[68], 0);
}

} // namespace
} // namespace Glint::test
