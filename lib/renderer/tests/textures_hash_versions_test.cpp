// Texture hashes in every version: the TMEM ranges each version feeds, as
// digests of xxhsum over those bytes written out by hand.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "testsupport/xxhsum.h"
#include "textures/tmem_hasher.h"

namespace Glint::test {
namespace {

using xlate::test::xxhsum;
using Ranges = std::vector<std::pair<uint32_t, uint32_t>>; // offset, length

// One tile drawn at one size, with the versions that must all produce the same digest for it. When
// two groups of versions read different bytes, the table holds the same tile twice with different
// ranges.
struct VersionCase {
    const char* name;
    TileDescriptor tile;
    uint16_t width, height;
    uint32_t tlut;
    std::vector<uint32_t> versions;
    Ranges ranges; // texels, then palette
};

// Tiles are written with their fields named.
using Tile = TileDescriptor;

// One range for each row, so the bytes between the end of a row and the next stride stay out.
// rows(2048, 32, 16, 16) gives {2048, 16}, {2080, 16} and so on up to {2528, 16}.
Ranges rows(uint32_t first, uint32_t stride, uint32_t length, uint32_t count) {
    Ranges ranges;
    for (uint32_t i = 0; i < count; i++) {
        ranges.push_back({first + i * stride, length});
    }
    return ranges;
}

// Keeps the order of the parts and of the ranges within each part, because the digest depends on
// the order in which bytes are fed.
Ranges join(std::initializer_list<Ranges> parts) {
    Ranges all;
    for (const Ranges& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Rebuilds the hash input: the bytes of the ranges in their listed order, then 12 bytes of
// parameters. Offsets are not wrapped here, so a case that wraps has to list two ranges, each
// ending within TMEM.
std::vector<uint8_t> fedBytes(const std::vector<uint8_t>& tmem, const VersionCase& c) {
    std::vector<uint8_t> bytes;
    for (const auto& [offset, length] : c.ranges) {
        bytes.insert(bytes.end(), tmem.begin() + offset, tmem.begin() + offset + length);
    }
    // Each pair is a value and its size in bytes, in the order they are fed. The tile's address
    // and palette number are not among them, so they change the digest only through the bytes they
    // select.
    const uint64_t parameters[][2] = {{c.width, 2},     {c.height, 2},   {c.tlut, 4},
                                      {c.tile.line, 2}, {c.tile.siz, 1}, {c.tile.fmt, 1}};
    for (const auto& [value, size] : parameters) {
        // Lowest byte first: a width of 32 in two bytes becomes 0x20, 0x00.
        for (uint64_t i = 0; i < size; i++) {
            bytes.push_back(uint8_t(value >> (8 * i)));
        }
    }
    return bytes;
}

TEST(TextureHashVersionsTest, EachVersionFeedsItsRangesOfTMEM) {
    // Byte i holds i * 7 + (i >> 8): the low nibbles of any 16 bytes in a row
    // use every index.
    std::vector<uint8_t> tmem(kTMEMSize);
    // i * 7 alone repeats every 256 bytes. The i >> 8 term sets the pages apart, so a read from
    // the wrong half shows up: byte 0 is 0 while byte 2048 is 8.
    for (size_t i = 0; i < tmem.size(); i++) {
        tmem[i] = uint8_t(i * 7 + (i >> 8));
    }
    // Texels using only indices 0 and 5 for the 4-bit palette subset; 0 to 63
    // and 70 for the 8-bit one.
    const uint8_t subset4[] = {0x05, 0x50, 0x00, 0x55, 0x05, 0x00, 0x50, 0x00};
    // 0x300 is where tiles with tmem 0x60 start, since tmem counts units of 8 bytes. The 8 bytes
    // are the 16 texels of one 4-bit row.
    std::copy(std::begin(subset4), std::end(subset4), tmem.begin() + 0x300);
    // The 65 texels of the row at 0x400 (tmem 0x80): 64 consecutive indices, and index 70 set
    // below.
    for (uint32_t i = 0; i < 64; i++) {
        tmem[0x400 + i] = uint8_t(i);
    }
    tmem[0x440] = 70;

    // Palettes lie in the upper half of TMEM, 128 bytes for each 4-bit palette: 16 entries of 8
    // bytes.
    const Ranges palette3 = {{2048 + 3 * 128, 128}};
    const std::vector<VersionCase> cases = {
        {"CI4 32x32 line 2: a row fills the stride",
         Tile{.fmt = 2, .siz = 0, .line = 2, .tmem = 0, .palette = 3},
         32,
         32,
         0x8000,
         {0, 1, 2, 3, 4, 5},
         join({{{0, 512}}, palette3})},
        {"I8 at 0x100, whole stride",
         Tile{.fmt = 4, .siz = 1, .line = 4, .tmem = 0x100},
         16,
         16,
         0,
         {0, 1},
         {{2048, 32 * 15 + 16}}},
        {"I8 at 0x100, rows",
         Tile{.fmt = 4, .siz = 1, .line = 4, .tmem = 0x100},
         16,
         16,
         0,
         {2, 3, 4, 5},
         rows(2048, 32, 16, 16)},
        {"CI8 at 2040 inside 4 KB",
         Tile{.fmt = 2, .siz = 1, .line = 8, .tmem = 255},
         64,
         1,
         1,
         {2},
         {{2040, 64}, {2048, 2048}}},
        {"CI8 at 2040 wraps at 2 KB",
         Tile{.fmt = 2, .siz = 1, .line = 8, .tmem = 255},
         64,
         1,
         1,
         {3, 4},
         {{2040, 8}, {0, 56}, {2048, 2048}}},
        {"IA16 odd row as stored", Tile{.fmt = 3, .siz = 2, .line = 1, .tmem = 0}, 3, 2, 0, {2, 3}, {{0, 6}, {8, 6}}},
        {"IA16 odd row halves swapped",
         Tile{.fmt = 3, .siz = 2, .line = 1, .tmem = 0},
         3,
         2,
         0,
         {4, 5},
         {{0, 6}, {8, 2}, {12, 4}}},
        {"IA16 odd row of one half word",
         Tile{.fmt = 3, .siz = 2, .line = 1, .tmem = 0},
         2,
         2,
         0,
         {4, 5},
         {{0, 4}, {12, 4}}},
        {"CI4 whole palette",
         Tile{.fmt = 2, .siz = 0, .line = 1, .tmem = 0x60, .palette = 2},
         16,
         1,
         0x8000,
         {0, 3, 4},
         {{0x300, 8}, {2048 + 256, 128}}},
        {"CI4 palette subset",
         Tile{.fmt = 2, .siz = 0, .line = 1, .tmem = 0x60, .palette = 2},
         16,
         1,
         0x8000,
         {5},
         {{0x300, 8}, {2048 + 256, 8}, {2048 + 256 + 40, 8}}},
        {"CI8 palette blocks",
         Tile{.fmt = 2, .siz = 1, .line = 9, .tmem = 0x80},
         65,
         1,
         1,
         {5},
         {{0x400, 65}, {2048, 512}, {2048 + 512 + 48, 8}}},
        {"CI8 whole palette",
         Tile{.fmt = 2, .siz = 1, .line = 9, .tmem = 0x80},
         65,
         1,
         1,
         {4},
         {{0x400, 65}, {2048, 2048}}},
        {"RGBA32 halves, rows",
         Tile{.fmt = 0, .siz = 3, .line = 2, .tmem = 254},
         4,
         2,
         0,
         {2, 5},
         {{2032, 8}, {0, 8}, {4080, 8}, {2048, 8}}},
        {"RGBA32 halves, whole stride",
         Tile{.fmt = 0, .siz = 3, .line = 2, .tmem = 254},
         4,
         2,
         0,
         {0, 1},
         {{2032, 16}, {0, 8}, {4080, 16}, {2048, 8}}},
    };
    for (const VersionCase& c : cases) {
        // Computed once for each case, since the versions listed with it must read the same bytes.
        const uint64_t expected = xxhsum(fedBytes(tmem, c));
        for (const uint32_t version : c.versions) {
            SCOPED_TRACE(testing::Message() << c.name << ", version " << version);
            EXPECT_EQ(TMEMHasher::hashVersioned(tmem.data(), c.tile, c.width, c.height, c.tlut, version), expected);
        }
    }
}

// Compares versions with each other instead of with written-out bytes, so the tiles can be awkward
// ones: 23 texels leave a 4-bit row ending in half a byte, and nine rows include odd ones.
TEST(TextureHashVersionsTest, VersionsZeroAndOneAgreeAndVersionFiveIsTheCachesHash) {
    std::vector<uint8_t> tmem(kTMEMSize);
    for (size_t i = 0; i < tmem.size(); i++) {
        tmem[i] = uint8_t(i * 13 + 5);
    }
    const TileDescriptor tiles[] = {
        Tile{.fmt = 2, .siz = 0, .line = 3, .tmem = 7, .palette = 9}, Tile{.fmt = 0, .siz = 3, .line = 5, .tmem = 200},
        Tile{.fmt = 3, .siz = 2, .line = 2, .tmem = 400}, Tile{.fmt = 2, .siz = 1, .line = 1, .tmem = 300}};
    for (const TileDescriptor& tile : tiles) {
        // Zero hashes the texels without a palette, and the other value brings the palette in for
        // the color-indexed tiles.
        for (const uint32_t tlut : {0u, 0x8000u}) {
            SCOPED_TRACE(testing::Message() << "fmt " << int(tile.fmt) << " siz " << int(tile.siz) << " tlut " << tlut);
            EXPECT_EQ(TMEMHasher::hashVersioned(tmem.data(), tile, 23, 9, tlut, 0),
                      TMEMHasher::hashVersioned(tmem.data(), tile, 23, 9, tlut, 1));
            EXPECT_EQ(TMEMHasher::hashVersioned(tmem.data(), tile, 23, 9, tlut, 5),
                      TMEMHasher::hashTexture(tmem.data(), tile, 23, 9, tlut));
        }
    }
}

} // namespace
} // namespace Glint::test
