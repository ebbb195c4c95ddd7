// The TMEM hasher over a filled TMEM: which hashes queue uploads, and the
// digests against xxhsum over the bytes each hash must have read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/xxhsum.h"
#include "textures/tmem_hasher.h"

namespace Glint::test {
namespace {

using xlate::test::xxhsum;

// Stands in for the real upload queue and keeps each request in call order, so a test can count
// the requests and look at their fields afterwards.
struct RecordingQueue : TextureUploadQueue {
    void queueGPUUpload(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t byteCount, uint32_t width,
                        uint32_t height, uint32_t tlut, const TileDescriptor& tile, bool decodeTMEM) override {
        TextureUpload upload;
        upload.hash = hash;
        upload.creationFrame = creationFrame;
        upload.width = width;
        upload.height = height;
        upload.tlut = tlut;
        upload.tile = tile;
        upload.decodeTMEM = decodeTMEM;
        // The bytes are copied because the pointer belongs to the caller. A request without bytes
        // leaves the vector empty, which is how the tests recognize an upload queued by its hash
        // alone.
        if (bytes != nullptr && byteCount > 0) {
            upload.bytes.assign(bytes, bytes + byteCount);
        }
        uploads.push_back(upload);
    }
    std::vector<TextureUpload> uploads;
};

// The TMEM and load records that a hash call works on. contents() hands out pointers into both
// vectors, so the scene has to outlive the call and the vectors must not be resized meanwhile.
struct Scene {
    Scene() : tmem(4096), loads(512) {
        for (size_t i = 0; i < tmem.size(); i++) {
            // The second term makes each 256-byte page differ from the others. Without it a hash
            // that read from the wrong page would still match.
            tmem[i] = uint8_t(i * 7 + (i >> 8));
        }
    }
    TMEMContents contents() const { return {tmem.data(), loads.data(), nullptr, 0}; }

    std::vector<uint8_t> tmem;
    std::vector<LoadOperation> loads;
};

// Does not wrap: offset + length must stay within TMEM. A range that wraps is written as two
// calls, as the RGBA32 case below does.
void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& tmem, uint32_t offset, uint32_t length) {
    out.insert(out.end(), tmem.begin() + offset, tmem.begin() + offset + length);
}

// Lowest byte first, so 2048 in two bytes becomes 0x00, 0x08.
void appendLittle(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// One hasher and one queue serve all the cases. Each range gives a new hash, so each call must add
// exactly one upload.
TEST(TMEMHasherTest, RawRangesHashTheirBytesStartAndLength) {
    Scene scene;
    RecordingQueue queue;
    TMEMHasher hasher;
    struct Case {
        uint16_t start, length;
        uint32_t hashedLength; // past TMEM's end the range is cut
    };
    // The last case starts at 2048 + 1920 = 3968 and asks for 256 bytes, but 128 remain before
    // 4096.
    const Case cases[] = {
        {0, 4096, 4096}, {0, 2048, 2048}, {2048, 2048, 2048}, {2048 + 3 * 128, 256, 256}, {2048 + 15 * 128, 256, 128}};
    std::vector<uint64_t> hashes;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " length " << c.length);
        std::vector<uint8_t> input;
        append(input, scene.tmem, c.start, c.hashedLength);
        appendLittle(input, c.start, 2);
        // The length fed is the one after the cut, so the last case feeds 128 and not 256.
        appendLittle(input, c.hashedLength, 2);
        const uint64_t hash = hasher.hashTMEM(scene.contents(), {}, queue, 7, c.start, c.length, 8, 8, 0);
        EXPECT_EQ(hash, xxhsum(input));
        // Its size doubles as the expected number of uploads, checked before back() is used on the
        // queue.
        hashes.push_back(hash);
        // Whatever range was hashed, the upload carries all of TMEM.
        ASSERT_EQ(queue.uploads.size(), hashes.size());
        EXPECT_EQ(queue.uploads.back().bytes, scene.tmem);
        EXPECT_FALSE(queue.uploads.back().decodeTMEM);
        EXPECT_EQ(queue.uploads.back().creationFrame, 7u);
    }
}

// The hasher remembers the hashes it has queued, whichever of its calls queued them. The upload
// count runs through the whole test: 1, still 1, 2 after forgetting, then 3 and 4 for the two
// other ways of queueing.
TEST(TMEMHasherTest, AHashQueuesOneUploadUntilItIsForgotten) {
    Scene scene;
    RecordingQueue queue;
    TMEMHasher hasher;
    const uint64_t first = hasher.hashTMEM(scene.contents(), {}, queue, 1, 0, 4096, 16, 16, 0);
    // A later frame with unchanged TMEM returns the same hash and queues nothing new.
    EXPECT_EQ(hasher.hashTMEM(scene.contents(), {}, queue, 2, 0, 4096, 16, 16, 0), first);
    EXPECT_EQ(queue.uploads.size(), 1u);
    // 0x1234 was never queued; forgetting an unknown hash must do no harm to the known one beside
    // it.
    hasher.forgetHashes({first, 0x1234});
    hasher.hashTMEM(scene.contents(), {}, queue, 3, 0, 4096, 16, 16, 0);
    EXPECT_EQ(queue.uploads.size(), 2u);

    // A tile that carries its hash queues an upload without bytes, once.
    hasher.queueUploadForHash(queue, 4, 32, 16, 0xFEED);
    // The repeat in the next frame is absorbed, so the count rises by one for the two calls.
    hasher.queueUploadForHash(queue, 5, 32, 16, 0xFEED);
    ASSERT_EQ(queue.uploads.size(), 3u);
    EXPECT_TRUE(queue.uploads[2].bytes.empty());
    EXPECT_EQ(queue.uploads[2].width, 32u);

    // The tile's hash queues TMEM for decoding with its tile and TLUT.
    TileDescriptor tile;
    tile.siz = 1;
    tile.line = 2;
    const uint64_t decoded = hasher.hashAndQueue(scene.contents(), tile, queue, 6, 16, 4, 0x8000);
    // The returned hash identifies the upload, and this second call must not queue it again.
    hasher.hashAndQueue(scene.contents(), tile, queue, 7, 16, 4, 0x8000);
    ASSERT_EQ(queue.uploads.size(), 4u);
    EXPECT_EQ(queue.uploads[3].hash, decoded);
    EXPECT_TRUE(queue.uploads[3].decodeTMEM);
    EXPECT_EQ(queue.uploads[3].tlut, 0x8000u);
    EXPECT_EQ(queue.uploads[3].tile.line, 2u);
}

// The bytes version 5 must read for each tile, written out by hand.
TEST(TMEMHasherTest, TextureHashesReadTheRowsAndThePaletteEntriesTheTexelsUse) {
    Scene scene;
    // `input` holds the texel bytes, then any palette entries, then the parameters: the exact
    // sequence the hash must consume.
    struct Case {
        const char* name;
        TileDescriptor tile;
        uint16_t width, height;
        uint32_t tlut;
        std::vector<uint8_t> input;
    };
    std::vector<Case> cases;
    // Appends the 12 closing bytes of the hash input. It has to run after the texel and palette
    // bytes of a case are in place, as the digest depends on the order.
    const auto params = [](std::vector<uint8_t>& in, const TileDescriptor& t, uint16_t w, uint16_t h, uint32_t tlut) {
        appendLittle(in, w, 2);
        appendLittle(in, h, 2);
        appendLittle(in, tlut, 4);
        appendLittle(in, t.line, 2);
        in.push_back(t.siz);
        in.push_back(t.fmt);
    };
    {
        // 16 x 16 I8 at byte 2048, stride 32: sixteen rows of 16 bytes.
        Case c{"I8 rows", {}, 16, 16, 0, {}};
        c.tile.fmt = 4;
        c.tile.siz = 1;
        c.tile.line = 4;
        c.tile.tmem = 0x100;
        for (uint32_t i = 0; i < 16; i++) {
            append(c.input, scene.tmem, 2048 + 32 * i, 16);
        }
        params(c.input, c.tile, 16, 16, 0);
        cases.push_back(c);
    }
    {
        // 12 bytes a row: the odd row's last half word is read from its
        // other half.
        Case c{"odd row", {}, 12, 2, 0, {}};
        c.tile.fmt = 4;
        c.tile.siz = 1;
        c.tile.line = 2;
        c.tile.tmem = 0x10;
        append(c.input, scene.tmem, 0x80, 12);
        append(c.input, scene.tmem, 0x90, 8);
        append(c.input, scene.tmem, 0x9C, 4);
        params(c.input, c.tile, 12, 2, 0);
        cases.push_back(c);
    }
    {
        // RGBA32 from byte 2040: the range wraps at the half, then the same
        // from the upper half.
        Case c{"RGBA32 wrap", {}, 16, 2, 0, {}};
        c.tile.siz = 3;
        c.tile.line = 4;
        c.tile.tmem = 255;
        // Each half of TMEM holds 2 bytes of a texel, so a row is 32 bytes and two rows are 64.
        // From 2040 that is 8 bytes up to the half and 56 from its start; the upper half repeats
        // this 2048 bytes higher.
        append(c.input, scene.tmem, 2040, 8);
        append(c.input, scene.tmem, 0, 56);
        append(c.input, scene.tmem, 4088, 8);
        append(c.input, scene.tmem, 2048, 56);
        params(c.input, c.tile, 16, 2, 0);
        cases.push_back(c);
    }
    {
        // CI4 whose texels are only indices 0 and 5: entries 0 and 5 of
        // palette 2.
        Case c{"CI4 palette", {}, 4, 1, 0x8000, {}};
        c.tile.fmt = 2;
        c.tile.siz = 0;
        c.tile.line = 1;
        c.tile.tmem = 0x20;
        c.tile.palette = 2;
        // Changes TMEM after the inputs of the earlier cases were built. That works because none
        // of them reads bytes 0x100 and 0x101, and the hashes are taken only after all the cases
        // are ready.
        scene.tmem[0x100] = 0x05;
        scene.tmem[0x101] = 0x50;
        append(c.input, scene.tmem, 0x100, 2);
        // An entry takes 8 bytes, so entry 5 starts 40 bytes into the palette. Entries 1 to 4 are
        // left out because no texel uses them.
        append(c.input, scene.tmem, 2048 + 2 * 128, 8);
        append(c.input, scene.tmem, 2048 + 2 * 128 + 40, 8);
        params(c.input, c.tile, 4, 1, 0x8000);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TMEMHasher::hashTexture(scene.tmem.data(), c.tile, c.width, c.height, c.tlut), xxhsum(c.input));
    }
}

// A dump folder is set, so the folder staying empty shows that palettes are skipped and not that
// dumping was off.
TEST(TMEMHasherTest, APaletteOnlyHashQueuesButIsNeverDumped) {
    Scene scene;
    RecordingQueue queue;
    TMEMHasher hasher;
    hasher.dumpFolder = xlate::test::fresh_dir("palette-dump");
    TileDescriptor tile;
    tile.siz = 0;
    tile.palette = 15;
    hasher.hashPalette(scene.contents(), tile, queue, 1);
    // The same tile as an 8-bit one must hash differently from palette 15 alone; equal hashes
    // would have queued one upload instead of two.
    tile.siz = 1;
    hasher.hashPalette(scene.contents(), tile, queue, 1);
    EXPECT_EQ(queue.uploads.size(), 2u);
    EXPECT_EQ(queue.uploads[0].width, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(hasher.dumpFolder));
    EXPECT_TRUE(hasher.dumpedHashes.empty());
}

} // namespace
} // namespace Glint::test
