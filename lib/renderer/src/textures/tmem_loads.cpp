/*
 * Rebuilds TMEM by replaying texture loads from RDRAM. Each fill reduces its tile and image to a
 * LoadGeometry, stops if that is empty, and then copies rows of words or palette entries, or one
 * run of words for a block. Source bounds the reads, while masks wrap the writes inside TMEM or,
 * for split loads, inside each half. Later loads overwrite earlier ones, so the caller has to
 * replay them in the order they were recorded.
 */
#include "textures/tmem_loads.h"

#include <algorithm>
#include <cstdio>

#include "xlate/trace_counter.h"

namespace Glint {

namespace {

// RDRAM in the console's byte order; nothing past the window.
struct Source {
    const uint8_t* rdram;
    uint32_t size;

    // The bound is checked before the XOR, which moves the address only within its group of four
    // bytes, so size must be a multiple of 4. Address 0 reads host byte 3.
    uint8_t at(uint64_t address) const { return address < size ? rdram[address ^ 3] : 0; }
};

// One trace per fill path: tile, block and palette, each split or not.
enum class FillPath { Tile, TileSplit, Block, BlockSplit, TLUT, TLUTSplit };

void traceFill(FillPath path, const Source& source, const LoadGeometry& g) {
    // Indexed by FillPath, so a new path needs its own counter here.
    static xlate::TraceEvery traces[6] = {xlate::TraceEvery(500), xlate::TraceEvery(500), xlate::TraceEvery(500),
                                          xlate::TraceEvery(500), xlate::TraceEvery(500), xlate::TraceEvery(500)};
    uint64_t index = 0;
    if (!traces[static_cast<int>(path)].due(index)) {
        return;
    }
    uint32_t sum = 0;
    for (uint64_t i = 0; i < 256; i++) {
        sum += source.at(g.start + i);
    }
    std::fprintf(stderr, "[brx][tmemload#%d] src=0x%X words=%u rows=%u first256sum=0x%X\n", int(index + 1),
                 uint32_t(g.start), uint32_t(g.words), uint32_t(g.rows), sum);
}

// Clamps while still 64-bit, so that narrowing cannot turn a large count into a negative one.
int32_t heldCount(int64_t count, int32_t limit) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, limit));
}

bool isSplit(const TileDescriptor& tile) {
    return tile.fmt == 0 && (tile.siz & 3) == 3;
}

uint32_t textureRowBytes(const ImageRecord& image) {
    // A texel is half a byte shifted left by siz: 320 texels of siz 2 give 320 << 2 >> 1 = 640
    // bytes. An odd width at siz 0 rounds down.
    return (uint32_t(image.width) << (image.siz & 3)) >> 1;
}

uint64_t imageStart(const ImageRecord& image, uint32_t s, uint32_t t) {
    const uint32_t siz = image.siz & 3;
    return uint64_t(image.address) + ((uint64_t(s) << siz) >> 1) + uint64_t(textureRowBytes(image)) * t;
}

// TMEM masks of a load: bytes, and row starts (multiples of 8).
struct Layout {
    uint32_t bytes;
    uint32_t rows;

    // A split load addresses only the low 2 KiB; the writers reach the high half by setting bit
    // 0x800.
    static Layout of(bool split) { return split ? Layout{0x7FF, 0x7F8} : Layout{0xFFF, 0xFF8}; }
};

// One 8-byte source word, two RGBA32 texels split into the halves or eight
// bytes in a row, at TMEM byte d.
void writeWord(uint8_t* tmem, const Source& s, uint64_t src, uint32_t d, bool odd, bool split) {
    const uint32_t swap = odd ? 4 : 0;
    if (split) {
        // Four bytes go to each half. With d = 8 on an odd row, a is 12: source bytes 0, 1, 4, 5
        // land at 12 to 15 and bytes 2, 3, 6, 7 at 0x80C to 0x80F.
        const uint32_t a = (d ^ swap) & 0x7FC;
        const uint8_t low[4] = {s.at(src), s.at(src + 1), s.at(src + 4), s.at(src + 5)};
        const uint8_t high[4] = {s.at(src + 2), s.at(src + 3), s.at(src + 6), s.at(src + 7)};
        for (uint32_t i = 0; i < 4; i++) {
            tmem[a + i] = low[i];
            tmem[(a + i) | 0x800] = high[i];
        }
        return;
    }
    for (uint32_t b = 0; b < 8; b++) {
        // The mask is applied to each byte, so a word near the end wraps to the start of TMEM.
        tmem[((d + b) ^ swap) & 0xFFF] = s.at(src + b);
    }
}

// One palette entry four times: twice in each half when split.
void writeEntry(uint8_t* tmem, const Source& s, uint64_t src, uint32_t d, bool odd, bool split) {
    // The swap shows only when split, where it exchanges neighbouring entries. Unsplit, both
    // 32-bit halves of the word hold the same entry.
    const uint32_t swap = odd ? 4 : 0;
    const uint8_t entry[2] = {s.at(src), s.at(src + 1)};
    if (split) {
        const uint32_t a = (d ^ swap) & 0x7FC;
        for (uint32_t i = 0; i < 4; i++) {
            tmem[a + i] = entry[i & 1];
            tmem[(a + i) | 0x800] = entry[i & 1];
        }
        return;
    }
    for (uint32_t b = 0; b < 8; b++) {
        tmem[((d + b) ^ swap) & 0xFFF] = entry[b & 1];
    }
}

// Rows of a tile or palette load. Rows that later rows of the same load
// would overwrite are not copied: only the last `fit` are, each at the TMEM
// row and with the parity it would have had.
struct RowWalk {
    uint64_t source;
    uint32_t destination;
    bool odd = false;
    int32_t rows;
};

RowWalk rowWalk(const TileDescriptor& tile, const LoadGeometry& g, uint32_t stride, uint32_t rowSize) {
    const Layout layout = Layout::of(g.split);
    RowWalk walk{g.start, (uint32_t(tile.tmem) * 8) & layout.rows, false, g.rows};
    // A zero stride would divide by zero below, and rows wider than the stride run into the next
    // one, so in both cases all rows are walked.
    if (stride == 0 || rowSize > stride) {
        return walk;
    }
    // Rounds up the number of strides that fill the layout. Unsplit with stride 64, fit is (64 +
    // 4095) / 64 = 64; of 100 rows, 36 are skipped, the source moves on by 36 image rows and the
    // destination by 2304 bytes.
    const int32_t fit = int32_t((stride + layout.bytes) / stride);
    if (fit < g.rows) {
        const int32_t skip = g.rows - fit;
        walk.source += uint64_t(skip) * g.rowBytes;
        walk.destination = (uint32_t(tile.tmem) * 8 + uint32_t(skip) * stride) & layout.rows;
        // Row 0 is even, so the first row kept is odd exactly when an odd number was skipped.
        walk.odd = (skip & 1) != 0;
        walk.rows = fit;
    }
    return walk;
}

} // namespace

uint64_t LoadGeometry::span() const {
    if (words <= 0 || rows <= 0) {
        return 0;
    }
    // The last row counts only the words read, not the full image row: 3 rows of 4 words with
    // rowBytes 640 span 1280 + 32 = 1312 bytes.
    return uint64_t(rowBytes) * uint64_t(rows - 1) + uint64_t(words) * 8;
}

LoadGeometry tileLoadGeometry(const TileDescriptor& tile, const ImageRecord& image) {
    // Tile coordinates are in quarter texels; the shift drops the fraction.
    const int32_t s0 = tile.uls >> 2;
    const int32_t t0 = tile.ult >> 2;
    LoadGeometry g;
    g.start = imageStart(image, uint32_t(s0), uint32_t(t0));
    g.rowBytes = textureRowBytes(image);
    g.split = isSplit(tile);
    const int32_t texels = (tile.lrs >> 2) - s0;
    // The shift turns texels into 64-bit words, 16 texels each at siz 0 and 2 at siz 3. Both ends
    // are inclusive, hence the + 1: uls 0 and lrs 124 at siz 2 give 31 >> 2 = 7, so 8 words.
    g.words = texels < 0 ? 0 : heldCount((texels >> (4 - (tile.siz & 3))) + 1, INT32_MAX);
    g.rows = heldCount(int64_t(tile.lrt >> 2) - t0 + 1, kMaxLoadRows);
    return g;
}

LoadGeometry blockLoadGeometry(const TileDescriptor& tile, const ImageRecord& image) {
    LoadGeometry g;
    // Unlike a tile load, a block has its coordinates in whole texels, so nothing is shifted off.
    g.start = imageStart(image, tile.uls, tile.ult);
    g.rowBytes = textureRowBytes(image);
    g.split = isSplit(tile);
    // Otherwise words and rows keep their default 0 and the fill writes nothing. lrt is no row
    // here but the dxt that fillTmemBlock reads.
    if (tile.lrs >= tile.uls && tile.lrs < 2048) {
        g.words = ((tile.lrs - tile.uls) >> (4 - (tile.siz & 3))) + 1;
        g.rows = 1;
    }
    return g;
}

LoadGeometry paletteLoadGeometry(const TileDescriptor& tile, const ImageRecord& image) {
    LoadGeometry g = tileLoadGeometry(tile, image);
    // Start, row bytes and rows are those of a tile load, but words now counts entries, one per
    // texel: uls 0 and lrs 60 give 16.
    g.words = heldCount(int64_t(tile.lrs >> 2) - (tile.uls >> 2) + 1, kMaxPaletteEntries);
    return g;
}

void fillTmemTile(uint8_t* tmem, const TileDescriptor& tile, const ImageRecord& image, const uint8_t* rdram,
                  uint32_t rdramSize) {
    const LoadGeometry g = tileLoadGeometry(tile, image);
    if (g.words <= 0 || g.rows <= 0) {
        return;
    }
    const Source source{rdram, rdramSize};
    traceFill(g.split ? FillPath::TileSplit : FillPath::Tile, source, g);
    const Layout layout = Layout::of(g.split);
    const uint32_t lineBytes = uint32_t(tile.line) * 8;
    // A split source word of 8 bytes puts 4 in each half, so the destination moves on by 4.
    const uint32_t step = g.split ? 4 : 8;
    RowWalk walk = rowWalk(tile, g, lineBytes, uint32_t(g.words) * step);
    for (int32_t r = 0; r < walk.rows; r++) {
        uint32_t d = walk.destination;
        for (int32_t w = 0; w < g.words; w++) {
            writeWord(tmem, source, walk.source + uint64_t(w) * 8, d, walk.odd, g.split);
            d = (d + step) & layout.bytes;
        }
        walk.destination = (walk.destination + lineBytes) & layout.bytes;
        // Steps by the whole image row, which may be longer than the words copied from it.
        walk.source += g.rowBytes;
        walk.odd = !walk.odd;
    }
}

void fillTmemBlock(uint8_t* tmem, const TileDescriptor& tile, const ImageRecord& image, const uint8_t* rdram,
                   uint32_t rdramSize) {
    const LoadGeometry g = blockLoadGeometry(tile, image);
    if (g.words <= 0) {
        return;
    }
    const Source source{rdram, rdramSize};
    traceFill(g.split ? FillPath::BlockSplit : FillPath::Block, source, g);
    const Layout layout = Layout::of(g.split);
    const uint32_t lineBytes = uint32_t(tile.line) * 8;
    const uint32_t step = g.split ? 4 : 8;
    // tmem counts 64-bit words; a split load keeps only the index within the low half's 256 words.
    uint32_t d = g.split ? (tile.tmem & 0xFFu) * 8 : (tile.tmem & 0x1FFu) * 8;
    bool odd = false;
    uint32_t accumulator = 0;
    const uint32_t dxt = tile.lrt;
    for (int32_t w = 0; w < g.words; w++) {
        writeWord(tmem, source, g.start + uint64_t(w) * 8, d, odd, g.split);
        // dxt is the part of a row each word covers, in 1/2048ths. With 512, words 0 to 3 are
        // even, 4 to 7 odd, and so on; with 0 the parity never changes. Adding it after the write
        // keeps the word that completes a row in that row.
        accumulator += dxt;
        // A loop, as a dxt above 2048 can complete more than one row in a single word.
        while (accumulator >= 2048) {
            accumulator -= 2048;
            odd = !odd;
            d = (d + lineBytes) & layout.bytes;
        }
        d = (d + step) & layout.bytes;
    }
}

void fillTmemTLUT(uint8_t* tmem, const TileDescriptor& tile, const ImageRecord& image, const uint8_t* rdram,
                  uint32_t rdramSize) {
    const LoadGeometry g = paletteLoadGeometry(tile, image);
    if (g.words <= 0 || g.rows <= 0) {
        return;
    }
    const Source source{rdram, rdramSize};
    traceFill(g.split ? FillPath::TLUTSplit : FillPath::TLUT, source, g);
    const Layout layout = Layout::of(g.split);
    // A line word holds four 2-byte entries, and each takes 8 bytes once written four times, so
    // one line word becomes 32 bytes of TMEM.
    const uint32_t stride = uint32_t(tile.line) * 32;
    const uint32_t step = g.split ? 4 : 8;
    RowWalk walk = rowWalk(tile, g, stride, uint32_t(g.words) * step);
    for (int32_t r = 0; r < walk.rows; r++) {
        uint32_t d = walk.destination;
        for (int32_t e = 0; e < g.words; e++) {
            // Entries are 2 bytes apart in RDRAM but a whole step apart in TMEM.
            writeEntry(tmem, source, walk.source + uint64_t(e) * 2, d, walk.odd, g.split);
            d = (d + step) & layout.bytes;
        }
        walk.destination = (walk.destination + stride) & layout.bytes;
        walk.source += g.rowBytes;
        walk.odd = !walk.odd;
    }
}

void replayLoad(uint8_t* tmem, const LoadOperation& load, const uint8_t* rdram, uint32_t rdramSize) {
    switch (load.type) {
        case LoadType::Tile:
            fillTmemTile(tmem, load.tile, load.texture, rdram, rdramSize);
            break;
        case LoadType::Block:
            fillTmemBlock(tmem, load.tile, load.texture, rdram, rdramSize);
            break;
        case LoadType::TLUT:
            fillTmemTLUT(tmem, load.tile, load.texture, rdram, rdramSize);
            break;
    }
}

} // namespace Glint
