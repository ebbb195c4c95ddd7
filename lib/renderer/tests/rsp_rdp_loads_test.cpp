// The recording of TMEM loads: what is recorded and what is refused, the
// warnings of developer mode, the end of a pair whose drawing a load reads,
// and the full sync's replay of the loads into TMEM.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "primitive_combine.h"
#include "rsp_rdp_scene_fixture.h"
#include "state_cycle_types.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"

namespace Glint::test {
namespace {

// 1 MB above kColorImage, far past the ten 640-byte rows these tests draw there, so a load from
// here never reads drawn pixels.
constexpr uint32_t kTexture = 0x00200000;
constexpr uint32_t kColorImage = 0x00100000; // the fixture's, 320 x 16-bit

class LoadTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The state holds pointers to this fixture's own members, so a test switches developerMode
        // or copyWithGPU by writing the member, with no second setup.
        state.external.userConfig = &user;
        state.external.emulatorConfig = &emulator;
    }
    // A 16-bit image at kTexture and a tile for it at TMEM 0.
    void textureImage(uint8_t siz = 2, uint16_t width = 32) {
        // The argument sets only the image's texel size; tile 7 stays 16-bit. Its line of 8 TMEM
        // words is 64 bytes, one row of 32 such texels.
        rdp().setTextureImage(0, siz, width, kTexture);
        rdp().setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    size_t loads() { return data().loadOperations.size(); }

    UserConfiguration user;
    EmulatorConfiguration emulator;
};

TEST_F(LoadTest, OutOfOrderCoordinatesRecordNothing) {
    // Tile and palette corners carry two fraction bits, so 31 << 2 is texel 31, while block
    // coordinates are whole texels and end at 2047. A corner may equal its opposite, as in the
    // palette row from 0 to 0, but not lie below it.
    const struct {
        const char* name;
        std::function<void(RDP&)> load;
        size_t recorded;
    } cases[] = {
        {"tile", [](RDP& r) { r.loadTile(7, 0, 0, 31 << 2, 31 << 2); }, 1},
        {"tile lrs below uls", [](RDP& r) { r.loadTile(7, 8 << 2, 0, 4 << 2, 31 << 2); }, 0},
        {"tile lrt below ult", [](RDP& r) { r.loadTile(7, 0, 8 << 2, 31 << 2, 4 << 2); }, 0},
        {"block", [](RDP& r) { r.loadBlock(7, 0, 0, 2047, 0); }, 1},
        {"block lrs 2048", [](RDP& r) { r.loadBlock(7, 0, 0, 2048, 0); }, 0},
        {"block lrs below uls", [](RDP& r) { r.loadBlock(7, 16, 0, 15, 0); }, 0},
        {"palette", [](RDP& r) { r.loadTLUT(7, 0, 0, 15 << 2, 0); }, 1},
        {"palette lrs below uls", [](RDP& r) { r.loadTLUT(7, 8 << 2, 0, 4 << 2, 0); }, 0},
        {"palette lrt below ult", [](RDP& r) { r.loadTLUT(7, 0, 8 << 2, 15 << 2, 4 << 2); }, 0},
    };
    textureImage();
    for (const auto& c : cases) {
        const size_t before = loads();
        // Cleared before each load so that the Texture bit checked below comes from this load. A
        // refused load must set it too.
        state.drawStatus.clear();
        c.load(rdp());
        EXPECT_EQ(loads() - before, c.recorded) << c.name;
        EXPECT_TRUE(state.drawStatus.isBitSet(uint32_t(DrawAttribute::Texture))) << c.name;
    }
}

TEST_F(LoadTest, SizeWarningsOnlyInDeveloperMode) {
    const struct {
        const char* name;
        uint8_t imageSiz;
        uint8_t tileSiz;
        std::function<void(RDP&)> load;
        std::string text;
    } cases[] = {
        {"tile", 1, 2, [](RDP& r) { r.loadTile(7, 0, 0, 31 << 2, 31 << 2); },
         "Load Operation #0: RDP::loadTile called with texture image siz 1 and tile descriptor #7 with siz 2. Pixel "
         "size mismatch might not work correctly."},
        {"block", 1, 2, [](RDP& r) { r.loadBlock(7, 0, 0, 255, 0); },
         "Load Operation #0: RDP::loadBlock called with texture image siz 1 and tile descriptor #7 with siz 2. Pixel "
         "size mismatch might not work correctly."},
        {"palette image", 1, 0, [](RDP& r) { r.loadTLUT(7, 0, 0, 15 << 2, 0); },
         "Load Operation #0: RDP::loadTLUT called with incorrect texture image siz 1. Loading TLUTs that don't use "
         "16-bit formats might not work correctly."},
        {"palette tile", 2, 1, [](RDP& r) { r.loadTLUT(7, 0, 0, 15 << 2, 0); },
         "Load Operation #0: RDP::loadTLUT called with incorrect tile descriptor #7 with siz 1. Loading TLUTs that "
         "don't use 4-bit formats as their tile size might not work correctly."},
    };
    // The same mismatched loads run in both modes, so the zero count shows that the mode alone
    // silences the warning.
    for (const bool developer : {false, true}) {
        for (const auto& c : cases) {
            Workload& w = state.recordingWorkload();
            // The message numbers the load by its place in the workload, so the list is emptied to
            // make each case #0.
            w.drawData.loadOperations.clear();
            w.warnings.clear();
            user.developerMode = developer;
            rdp().setTextureImage(0, c.imageSiz, 32, kTexture);
            rdp().setTile(7, 0, c.tileSiz, 8, 0, 0, 0, 0, 0, 0, 0, 0);
            c.load(rdp());
            // An assertion rather than an expectation, since warnings[0] is read next.
            ASSERT_EQ(w.warnings.size(), developer ? 1u : 0u) << c.name;
            if (developer) {
                EXPECT_EQ(w.warnings[0].kind, 0u) << c.name;
                EXPECT_EQ(w.warnings[0].message, c.text) << c.name;
            }
        }
    }
}

TEST_F(LoadTest, LoadingWhatThePairDrewEndsThePair) {
    // Rows 0 to 9 of the 320-pixel colour image drawn.
    rsp().setOtherMode(kFill, 0);
    // Fill rectangles include their lower right corner: 319 << 2 and 9 << 2 cover 320 pixels on
    // ten rows, 6400 bytes.
    rdp().fillRect(0, 0, 319 << 2, 9 << 2);
    state.flush();
    const uint32_t row = 640;
    // Each load reads 32 rows of 64 bytes, 2048 in all. The first starts on the byte after the
    // drawn rows and the second stops on the byte before them, so both test the exact edge. The
    // case that ends the pair comes last because the others need the drawn pair still open.
    const struct {
        const char* name;
        uint32_t address;
        bool ends;
    } cases[] = {
        {"below the drawn rows", kColorImage + 10 * row, false},
        {"before the image", kColorImage - 32 * 64, false},
        {"inside the drawn rows", kColorImage + 5 * row, true},
    };
    for (const auto& c : cases) {
        Workload& w = state.recordingWorkload();
        // The counter runs on across the cases, so only its growth is compared.
        const uint32_t ended = w.fbPairsEnded;
        rdp().setTextureImage(0, 2, 32, c.address);
        rdp().setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadTile(7, 0, 0, 31 << 2, 31 << 2);
        EXPECT_EQ(w.fbPairsEnded - ended, c.ends ? 1u : 0u) << c.name;
        if (c.ends) {
            EXPECT_EQ(pair().endReason, uint32_t(EndReason::ColorSampled));
            EXPECT_TRUE(rdp().colorImageChanged);
        }
    }
}

TEST_F(LoadTest, LoadsFromADrawnFramebufferSampleATileCopy) {
    // The second round draws 0x40000 bytes further on, so the rows drawn in the first cannot be
    // mistaken for its own.
    for (const bool copyWithGPU : {true, false}) {
        emulator.copyWithGPU = copyWithGPU;
        state.pendingOperations.clear();
        state.framebufferManager.trackedRanges.clear();
        // Rows 0 to 9 drawn, then 32 x 8 texels of them loaded twice.
        rdp().setColorImage(0, 2, 320, kColorImage + (copyWithGPU ? 0 : 0x40000));
        rsp().setOtherMode(kFill, 0);
        rdp().fillRect(0, 0, 319 << 2, 9 << 2);
        state.flush();
        rdp().setTextureImage(0, 2, 320, kColorImage + (copyWithGPU ? 0 : 0x40000));
        rdp().setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        // Corners are inclusive here, so 31 and 7 give 32 x 8 texels, while the copy's right and
        // bottom checked below are exclusive: 32 and 8.
        rdp().loadTile(7, 0, 0, 31 << 2, 7 << 2);
        rdp().loadTile(7, 0, 0, 31 << 2, 7 << 2);
        // Leaves fill mode, so that the rectangle below is textured through the combiner.
        rsp().setOtherMode(0, 0);
        // Bits 5 to 8 are cleared before the 1 is put in; a plain OR would mix it with the old
        // selector.
        rdp().setCombine((kPrimitiveCombine & ~uint64_t(15u << 5)) | (1u << 5)); // colour A: texel 0
        rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        // Tile 0 reads the same TMEM address that tile 7 loaded, with the same size and line.
        rdp().setTileSize(0, 0, 0, 31 << 2, 7 << 2);
        // A step of 1024 is one texel a pixel, so the rectangle spans the whole 32 x 8 load.
        rdp().texRect(0, 0, 32 << 2, 8 << 2, 0, 0, 0, 1024, 1024, false);
        state.flush();
        const DrawCallTile& tile = data().callTiles.back();
        if (!copyWithGPU) {
            EXPECT_TRUE(state.pendingOperations.empty());
            EXPECT_TRUE(state.framebufferManager.trackedRanges.empty());
            EXPECT_FALSE(tile.fromFramebuffer);
            continue;
        }
        // One tile copy for both loads, made when the next pair ends.
        ASSERT_EQ(state.pendingOperations.size(), 1u);
        const FramebufferOperation& copy = state.pendingOperations[0];
        EXPECT_EQ(copy.type, FramebufferOperationType::CreateTileCopy);
        EXPECT_EQ(copy.tile.address, kColorImage);
        EXPECT_EQ(copy.tile.right, 32u);
        EXPECT_EQ(copy.tile.bottom, 8u);
        EXPECT_TRUE(tile.fromFramebuffer);
        EXPECT_TRUE(tile.drawnSeen);
        // The draw call names its texture by the copy's id, which ties it to the pending
        // operation.
        EXPECT_EQ(tile.textureHash, copy.id);
        EXPECT_EQ(tile.copyWidth, 32);
        EXPECT_EQ(tile.copyHeight, 8);
        // The colour image and the tile share format 0 and size 2, so the copied texels need no
        // conversion.
        EXPECT_FALSE(tile.reinterpret);
    }
}

TEST_F(LoadTest, FullSyncReplaysLoadsFromRDRAMAsItIsThen) {
    textureImage();
    // Texels 0 to 15 are 32 bytes. With a last argument of 0 no row counts as odd, so the words
    // land unswapped and TMEM can be compared byte by byte.
    rdp().loadBlock(7, 0, 0, 15, 0); // four words at TMEM 0
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().texRect(40, 80, 104, 112, 0, 0, 0, 1024, 1024, false);
    // A load after the last draw still reaches TMEM.
    rdp().setTile(7, 0, 2, 8, 64, 0, 0, 0, 0, 0, 0, 0);
    // Four texels make one 8-byte word at TMEM word 64, which is byte 512.
    rdp().loadBlock(7, 0, 0, 3, 0);
    // Written after the commands: the replay reads RDRAM at the full sync.
    for (uint32_t i = 0; i < 32; i++) {
        rdram.set_u8(kKseg0 | (kTexture + i), uint8_t(0xA0 + i));
    }
    // Must follow the RDRAM writes: bytes captured when the loads were recorded would not hold the
    // 0xA0 pattern.
    state.fullSync();
    for (uint32_t i = 0; i < 32; i++) {
        EXPECT_EQ(rdp().tmem[i], uint8_t(0xA0 + i)) << i;
    }
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(rdp().tmem[512 + i], uint8_t(0xA0 + i)) << i;
    }
    EXPECT_EQ(rdp().loadOperationByTmem[0].type, LoadType::Block);
    // Indexed by TMEM word, not byte, so 64 finds the second load, whose last texel is 3.
    EXPECT_EQ(rdp().loadOperationByTmem[64].lrs, 3);
}

} // namespace
} // namespace Glint::test
