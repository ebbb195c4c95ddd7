// The display-list State driven through the RSP and RDP models: attributes
// copied at a draw, the texture tiles of a call, framebuffer pairs ended
// into the framebuffer manager, and the interrupts.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "queues/workload_queue.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "state_cycle_types.h"
#include "testsupport/rdram_fixture.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workload/workload.h"

namespace Glint::test {
namespace {

// Combiner inputs of one cycle: colour A, B, C, D, then alpha A, B, C, D.
struct Cycle {
    // Each default is the highest code its field can hold: 4 bits for a and b, 5 for c, 3 for the
    // rest. These codes read no texel, so a test sets only the input it is about.
    uint32_t a = 15, b = 15, c = 31, d = 7, aa = 7, ab = 7, ac = 7, ad = 7;
};

// Nothing is masked, so a code too large for its field would spill into the next one. Example: b =
// 2 in c1 puts 2 << 24 into ccH. ccH forms the upper half of the result, as setCombine takes it.
uint64_t combine(const Cycle& c0, const Cycle& c1) {
    const uint32_t ccL = (c0.a << 20) | (c0.c << 15) | (c0.aa << 12) | (c0.ac << 9) | (c1.a << 5) | c1.c;
    const uint32_t ccH = (c0.b << 28) | (c1.b << 24) | (c1.aa << 21) | (c1.ac << 18) | (c0.d << 15) | (c0.ab << 12) |
                         (c0.ad << 9) | (c1.d << 6) | (c1.ab << 3) | c1.ad;
    return uint64_t(ccH) << 32 | ccL;
}

// Gives each test a State over its own RDRAM, queue and settings. Calls on rdp and rsp change
// attributes, draw builds the call in state_.drawCall, and flush stores it in the workload, where
// lastCall finds it.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        interruptChecks = 0;
        State::ExternalContext context;
        context.workloadQueue = &queue_;
        context.emulatorConfig = &emulator_;
        context.userConfig = &user_;
        state_.setup(context);
    }

    // A draw in the models' order: the pair, the changed attributes, the
    // triangles.
    void draw(uint32_t triangles = 1) {
        // The pair comes first, so that the call lands under the images now set. Triangles come
        // last: a flush resets the count for the next call, so triangles added before
        // flushIfChanged could end up in the call it closes.
        state_.rdp->updateFramebufferPair();
        state_.flushIfChanged();
        state_.applyDrawStatus();
        state_.drawCall.triangleCount += triangles;
    }
    Workload& workload() { return *state_.workload(); }
    // Needs a flushed call in the current pair; with a count of 0 the index minus one would be out
    // of range.
    const DrawCall& lastCall() {
        FramebufferPair& pair = workload().currentFramebufferPair();
        const Projection& projection = pair.projections[pair.projectionCount - 1];
        return projection.drawCalls[projection.drawCallCount - 1];
    }

    // Static because the callback given to State captures nothing and so cannot reach a member of
    // the fixture object. SetUp resets it, since it outlives each test.
    static inline int interruptChecks = 0;
    xlate::test::Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    WorkloadQueue queue_;
    EmulatorConfiguration emulator_;
    UserConfiguration user_;
    // Declared last: it takes pointers to rdram_'s memory and to miInterrupt_ as it is built, and
    // it is destroyed before the queue and settings that its context points to.
    State state_{rdram_.base(), &miInterrupt_, [] { interruptChecks++; }};
};

TEST_F(StateTest, TheFirstDrawCopiesEveryAttribute) {
    ASSERT_EQ(state_.drawStatus.mask, 0x0FFFFFFFu);
    RDP& rdp = *state_.rdp;
    rdp.setCombine(0xFC121824FF33FFFFull);
    rdp.setOtherMode(0x00382C30, 0x00550078);
    rdp.setPrimColor(0x40, 0x08, 0x11223344);
    rdp.setEnvColor(0x55667788);
    rdp.setFogColor(0x99AABBCC);
    rdp.setBlendColor(0xDDEEFF00);
    rdp.setFillColor(0x12345678);
    rdp.setPrimDepth(0x100, 0x20);
    rdp.setConvert({1, 2, 3, 4, 5, 6});
    rdp.setKeyR(10, 20, 30);
    rdp.setKeyGB(40, 50, 60, 70, 80);
    rdp.setScissor(2, 8, 12, 640, 480);
    rdp.setExtendedFlags12(2);
    state_.rsp->setGeometryMode(0x00000204);
    state_.rsp->setObjRenderMode(0x30);
    // Marks the attributes again, so that this test is about the copying and does not depend on
    // each setter marking its own bit.
    state_.drawStatus.setAll(DrawStatus::kAllAttributes);
    draw(2);
    state_.flush();

    const DrawCall& call = lastCall();
    EXPECT_EQ(call.triangleCount, 2u);
    EXPECT_EQ(uint64_t(call.ccH) << 32 | call.ccL, rdp.combine());
    EXPECT_EQ(call.omH, rdp.otherModeH);
    EXPECT_EQ(call.omL, rdp.otherModeL);
    // Compares with what the RDP holds, not with the numbers above, because a setter may convert
    // them. The component checked varies from line to line, so that swapped or shifted fields can
    // show.
    EXPECT_EQ(call.rdpParams.primColor[1], rdp.primColor().y);
    EXPECT_EQ(call.rdpParams.primLOD[0], rdp.primLOD().x);
    EXPECT_EQ(call.rdpParams.envColor[2], rdp.envColor().z);
    EXPECT_EQ(call.rdpParams.fogColor[3], rdp.fogColor().w);
    EXPECT_EQ(call.rdpParams.blendColor[0], rdp.blendColor().x);
    EXPECT_EQ(call.rdpParams.primDepth[1], rdp.primDepth().y);
    EXPECT_EQ(call.rdpParams.convertK[5], 6);
    EXPECT_EQ(call.rdpParams.keyScale[2], rdp.keyScale.z);
    EXPECT_EQ(call.fillColor, 0x12345678u);
    EXPECT_EQ(call.scissor, rdp.scissor());
    EXPECT_EQ(call.scissorMode, rdp.scissorMode());
    EXPECT_EQ(call.geometryMode, state_.rsp->geometryMode());
    EXPECT_EQ(call.objRenderMode, 0x30u);
    EXPECT_EQ(call.extendedDrawFlags, rdp.extendedDrawFlags);
    EXPECT_EQ(call.changedAttributes & 0x0FFFFFFFu, call.changedAttributes);
    EXPECT_EQ(call.callIndex, 0u);
    EXPECT_EQ(workload().drawCallCount, 1u);
    // The next call inherits the attributes; only per-call counters reset.
    EXPECT_EQ(state_.drawCall.triangleCount, 0u);
    EXPECT_EQ(state_.drawCall.fillColor, 0x12345678u);
    EXPECT_EQ(state_.drawStatus.mask, 0u);
    // The attribute number is taken modulo 32: 33 sets bit 1.
    state_.updateDrawStatus(33u);
    EXPECT_EQ(state_.drawStatus.mask, 1u << 1);
}

TEST(StateUsesTexel, CycleTypesAndInputs) {
    Cycle none;
    Cycle texel0;
    texel0.a = 1;
    Cycle texel1;
    texel1.b = 2;
    Cycle texel1Alpha;
    texel1Alpha.c = 9;
    struct Case {
        const char* name;
        uint64_t combine;
        uint32_t omH;
        uint32_t texel;
        bool oneCycleFull;
        bool uses;
    };
    // One-cycle mode reads the inputs of the second cycle, so texel0 in cycle 0 counts for nothing
    // there. In the second cycle the codes change places: 1 means texel 1 and 2 means texel 0.
    // With oneCycleFull, one-cycle mode counts code 2 as texel 1. Copy reads texel 0 although the
    // combiner names none, and fill reads none although it names one.
    const Case cases[] = {
        {"copy texel 0", combine(none, none), kCopy, 0, false, true},
        {"copy texel 1", combine(none, none), kCopy, 1, false, false},
        {"fill", combine(texel0, texel0), kFill, 0, false, false},
        {"one cycle reads texel 1 as texel 0", combine(none, texel1), kOneCycle, 0, false, true},
        {"one cycle never texel 1", combine(none, texel1), kOneCycle, 1, false, false},
        {"one cycle texel 1 alpha", combine(none, texel1Alpha), kOneCycle, 0, false, true},
        {"one cycle ignores cycle 0", combine(texel0, none), kOneCycle, 0, false, false},
        {"one cycle full texel 1", combine(none, texel1), kOneCycle, 1, true, true},
        {"two cycles texel 1 in cycle 0", combine(texel1, none), kTwoCycle, 1, false, true},
        {"two cycles swap the texels in cycle 1", combine(none, texel0), kTwoCycle, 1, false, true},
        {"two cycles no texel", combine(none, none), kTwoCycle, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usesTexel(uint32_t(c.combine), uint32_t(c.combine >> 32), 0, c.omH, c.texel, c.oneCycleFull), c.uses)
            << c.name;
    }
    // Alpha C of cycle 0 names primitive LOD fraction through code 6.
    Cycle lod;
    lod.ac = 6;
    const uint64_t words = combine(lod, none);
    // The result has a numbering of its own: input 2 holds code 6 and gives 7, while input 4 holds
    // the default code 7 and gives 9.
    EXPECT_EQ(combinerAlphaInput(uint32_t(words), uint32_t(words >> 32), 2, false), 7u);
    EXPECT_EQ(combinerAlphaInput(uint32_t(words), uint32_t(words >> 32), 4, false), 9u);
}

TEST_F(StateTest, TileCountFollowsTheCombiner) {
    Cycle none;
    Cycle texel1;
    texel1.a = 2;
    struct Case {
        const char* name;
        uint64_t combine;
        uint32_t omH;
        uint8_t levels;
        uint32_t tiles;
    };
    // Tiles are counted up to the highest one needed: texel 1 in cycle 0 of two takes two tiles
    // although texel 0 is not named, while in one-cycle mode the same code means texel 0 and takes
    // one. With bit 16 of the high word set, the count is textureLevels, here 3, even if the
    // combiner names no texel.
    const Case cases[] = {
        {"no texel", combine(none, none), kOneCycle, 0, 0},
        {"one cycle texel 1 alone", combine(none, texel1), kOneCycle, 0, 1},
        {"two cycles texel 1", combine(texel1, none), kTwoCycle, 0, 2},
        {"texture LOD", combine(none, none), kTwoCycle | (1u << 16), 3, 3},
    };
    state_.rdp->setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Case& c : cases) {
        state_.rdp->setCombine(c.combine);
        state_.rdp->setOtherMode(c.omH, 0);
        state_.drawCall.textureLevels = c.levels;
        draw();
        EXPECT_EQ(state_.drawCall.tileCount, c.tiles) << c.name;
        if (c.tiles > 0) {
            // The draw appends its tiles at the end, so index plus count reaches the size.
            // callTiles and rdpTiles grow together, and one index serves both.
            EXPECT_EQ(state_.drawCall.tileIndex + c.tiles, workload().drawData.rdpTiles.size()) << c.name;
            EXPECT_EQ(workload().drawData.callTiles.size(), workload().drawData.rdpTiles.size()) << c.name;
        }
    }
}

TEST_F(StateTest, TileRebuild) {
    Cycle texel0;
    texel0.a = 1;
    state_.rdp->setCombine(combine(Cycle{}, texel0));
    state_.rdp->setOtherMode(kOneCycle, 0);
    // The fields up to textureOn are input, the rest what the draw should derive. line counts
    // 64-bit words, so 8 is 64 bytes: 32 texels of 16 bits or 64 of 8 bits; RGBA32 also counts 2
    // bytes a texel here. Mask 5 gives 32 samples. lrs is in quarter texels: with clamping, 60
    // gives 60 / 4 + 1 = 16, short of the mask.
    struct Case {
        const char* name;
        uint8_t fmt, siz;
        uint16_t line;
        uint8_t cms, masks, cmt, maskt;
        uint16_t lrs, lrt; // uls = ult = 0
        bool textureOn;
        uint16_t lineWidth, sampleWidth, sampleHeight;
        bool rawTMEM;
        uint32_t nativeSampler;
    };
    // rawTMEM follows from the bytes of a line times the rows. For RGBA32 the limit is 2048: 8 * 8
    // * 32 is 2048 and fits, 9 * 8 * 32 is 2304 and does not. For RGBA16 it is 4096: 2304 fits, 17
    // * 8 * 32 is 4352 and does not.
    const Case cases[] = {
        {"RGBA32 fits 2048", 0, 3, 8, 0, 5, 0, 5, 124, 124, true, 32, 32, 32, false, 1},
        {"RGBA32 past 2048", 0, 3, 9, 0, 5, 0, 5, 124, 124, true, 36, 32, 32, true, 1},
        {"RGBA16 allows 4096", 0, 2, 9, 0, 5, 0, 5, 124, 124, true, 36, 32, 32, false, 1},
        {"RGBA16 past 4096", 0, 2, 17, 0, 5, 0, 5, 124, 124, true, 68, 32, 32, true, 1},
        {"CI8 line", 2, 1, 8, 0, 5, 0, 5, 124, 124, true, 64, 32, 32, false, 1},
        {"clamp S mirror T", 0, 2, 8, 2, 5, 1, 5, 124, 124, true, 32, 32, 32, false, 8},
        {"clamp span short of the mask", 0, 2, 8, 2, 5, 0, 5, 60, 124, true, 32, 16, 32, false, 0},
        {"no masks clamp both", 0, 2, 8, 0, 0, 0, 0, 60, 28, true, 32, 16, 8, false, 9},
        {"texturing off", 0, 2, 8, 0, 5, 0, 5, 124, 124, false, 32, 32, 32, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setTile takes the T settings before the S settings, the reverse of the struct's order.
        state_.rdp->setTile(0, c.fmt, c.siz, c.line, 0, 0, c.cmt, c.maskt, 0, c.cms, c.masks, 0);
        state_.rdp->setTileSize(0, 0, 0, c.lrs, c.lrt);
        // Written straight into the call being built, so the Texture attribute has to be marked by
        // hand for draw to rebuild the tile.
        state_.drawCall.textureOn = c.textureOn ? 1 : 0;
        state_.drawCall.textureTile = 0;
        state_.updateDrawStatus(DrawAttribute::Texture);
        draw();
        ASSERT_EQ(state_.drawCall.tileCount, 1u);
        const DrawCallTile& tile = workload().drawData.callTiles[state_.drawCall.tileIndex];
        const RDPTile& gpu = workload().drawData.rdpTiles[state_.drawCall.tileIndex];
        EXPECT_TRUE(tile.valid);
        EXPECT_EQ(tile.lineWidth, c.lineWidth);
        EXPECT_EQ(tile.sampleWidth, c.sampleWidth);
        EXPECT_EQ(tile.sampleHeight, c.sampleHeight);
        EXPECT_EQ(tile.rawTMEM, c.rawTMEM);
        EXPECT_EQ(gpu.nativeSampler, c.nativeSampler);
        EXPECT_EQ(gpu.stride, c.line * 8);
        // masks holds a size in texels here, not the exponent: 5 becomes 32, and 0 stays 0 instead
        // of becoming 1.
        EXPECT_EQ(gpu.masks, c.masks == 0 ? 0 : 1 << c.masks);
        if (c.textureOn) {
            EXPECT_EQ(gpu.lrs, float(c.lrs));
            // The bit with value 2 is the clamp; a mask of 0 switches it on whatever the tile
            // asked for.
            EXPECT_EQ(gpu.cms & 2, (c.cms | (c.masks == 0 ? 2 : 0)) & 2);
        } else {
            // With texturing off the tile shrinks to its first texel and clamps on both axes, so
            // any coordinate reads that texel. The sample sizes above keep their usual values.
            EXPECT_EQ(gpu.lrs, gpu.uls);
            EXPECT_EQ(gpu.lrt, gpu.ult);
            EXPECT_EQ(gpu.cms & 2, 2);
            EXPECT_EQ(gpu.cmt & 2, 2);
        }
    }
    // A tile without a line stays in the call, not valid.
    state_.rdp->setTile(1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    state_.drawCall.textureTile = 1;
    state_.updateDrawStatus(DrawAttribute::Texture);
    draw();
    EXPECT_FALSE(workload().drawData.callTiles[state_.drawCall.tileIndex].valid);
}

TEST_F(StateTest, ANewWorkloadRebuildsTilesAndCountsOnlyItsLoads) {
    Cycle texel0;
    texel0.a = 1;
    state_.rdp->setCombine(combine(Cycle{}, texel0));
    state_.rdp->setTile(0, 0, 2, 8, 0, 0, 0, 5, 0, 0, 5, 0);
    for (int i = 0; i < 3; i++) {
        workload().drawData.loadOperations.push_back({});
    }
    draw();
    EXPECT_EQ(state_.drawCall.loadCount, 3u);
    state_.flush();

    // What the full sync does between workloads.
    queue_.writeCursor = 1;
    // No setter is called after this, so the second draw gets fresh tiles only if beginWorkload
    // itself has them rebuilt. A tile index kept from the old workload could point past the end of
    // the new arrays, and a kept load count would make loadIndex start above 0.
    state_.beginWorkload(workload());
    workload().drawData.loadOperations.push_back({});
    draw();
    const uint32_t tiles = static_cast<uint32_t>(workload().drawData.rdpTiles.size());
    ASSERT_EQ(state_.drawCall.tileCount, 1u);
    EXPECT_LE(state_.drawCall.tileIndex + state_.drawCall.tileCount, tiles);
    EXPECT_EQ(state_.drawCall.loadIndex, 0u);
    EXPECT_EQ(state_.drawCall.loadCount, 1u);
}

TEST_F(StateTest, ImageChangesEndThePairWithTheirReason) {
    RDP& rdp = *state_.rdp;
    rdp.setColorImage(0, 2, 320, 0x00100000);
    rdp.setDepthImage(0x00200000);
    draw();
    ASSERT_EQ(workload().fbPairCount, 1u); // the empty first pair is taken
    // Setting an image does not end the pair; the next draw does, through updateFramebufferPair,
    // with the reason taken from the image that changed. Pair 1 thus has the second colour image
    // and still the first depth image.
    rdp.setColorImage(0, 2, 320, 0x00140000);
    draw();
    rdp.setDepthImage(0x00240000);
    draw();
    state_.flush();
    ASSERT_EQ(workload().fbPairCount, 3u);
    EXPECT_EQ(workload().fbPairs[0].endReason, uint32_t(EndReason::ColorChanged));
    EXPECT_EQ(workload().fbPairs[1].endReason, uint32_t(EndReason::DepthChanged));
    EXPECT_EQ(workload().fbPairs[1].colorAddress, 0x00140000u);
    EXPECT_EQ(workload().fbPairs[2].depthAddress, 0x00240000u);
    // The third pair is still open: flush stores its call but does not end it.
    EXPECT_EQ(workload().fbPairsEnded, 2u);
    EXPECT_EQ(workload().fbPairs[0].drawCallCount, 1u);
    state_.drawStatus.clear();
    rdp.setColorImage(0, 2, 320, 0x00180000);
    rdp.updateFramebufferPair();
    EXPECT_TRUE(state_.drawStatus.isBitSet(uint32_t(DrawAttribute::NewFramebufferPair)));
    EXPECT_FALSE(rdp.colorImageChanged);
    EXPECT_STREQ(endReasonText(3), "The color image was changed.");
    EXPECT_STREQ(endReasonText(4), "The depth image was changed.");
}

TEST_F(StateTest, EndingAPairRegistersWhatItWrote) {
    FramebufferManager& manager = state_.framebufferManager;
    // Lies inside the colour image's rows: its next pair must read RDRAM.
    Framebuffer& under = manager.get(0x00100000 + 640 * 10, 2, 64, 4);
    under.clearChangeFlags();
    // These wait for a pair to end: endFramebufferPair hands the operations, the discards and the
    // display list counter to the pair and empties the operations.
    state_.pendingOperations.resize(2);
    state_.pendingDiscards = {0x00300000};
    state_.displayListCounter = 9;

    Workload& w = workload();
    // Filled in by hand in place of a draw. 320 pixels of 2 bytes make 640 bytes a row; the
    // rectangles are in quarter pixels, so 240 * 4 means 240 rows, and 640 * 240 bytes are
    // written.
    FramebufferPair& pair = w.currentFramebufferPair();
    pair.colorAddress = 0x00100000;
    pair.colorSiz = 2;
    pair.colorFormat = 0;
    pair.colorWidth = 320;
    pair.depthAddress = 0x00200000;
    pair.depthWrite = true;
    pair.ditherCounts = {0, 3, 0, 0};
    pair.drawColorRect = FixedPointRect(0, 0, 320 * 4, 240 * 4);
    pair.drawDepthRect = FixedPointRect(0, 0, 320 * 4, 240 * 4);
    state_.endFramebufferPair(EndReason::ListsProcessed);

    Framebuffer* color = manager.find(0x00100000);
    Framebuffer* depth = manager.find(0x00200000);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(color->ramSize, 640u * 240);
    EXPECT_EQ(color->addressEnd, 0x00100000u + 640 * 240);
    EXPECT_EQ(color->ditherCounts[1], 3u);
    EXPECT_EQ(depth->ramSize, 640u * 240);
    EXPECT_EQ(depth->lastWriteFormat, 5u);
    // Colour and depth of one pair share a timestamp: the counter moves on once for the pair, not
    // once for each image.
    EXPECT_EQ(color->lastWriteTimestamp, 1u);
    EXPECT_EQ(depth->lastWriteTimestamp, 1u);
    EXPECT_TRUE(pair.colorSync); // a new framebuffer
    EXPECT_TRUE(pair.syncRequired);
    EXPECT_TRUE(under.overwritten);
    EXPECT_EQ(pair.startOperations.size(), 2u);
    EXPECT_EQ(pair.discards, std::vector<uint32_t>{0x00300000});
    EXPECT_TRUE(state_.pendingOperations.empty());
    EXPECT_EQ(pair.displayListCounter, 9u);
    EXPECT_EQ(pair.endReason, uint32_t(EndReason::ListsProcessed));
    EXPECT_EQ(w.fbPairsEnded, 1u);
    // Raised at the end of a pair, so that the next updateFramebufferPair opens a new one even
    // when no image is set in between, as happens below.
    EXPECT_TRUE(state_.rdp->colorImageChanged && state_.rdp->depthImageChanged);

    // Every pair has ended: nothing more happens.
    state_.endFramebufferPair(EndReason::ColorChanged);
    EXPECT_EQ(pair.endReason, uint32_t(EndReason::ListsProcessed));
    EXPECT_EQ(manager.writeTimestamp, 1u);

    // In the next frame the overwritten framebuffer syncs when its own pair
    // ends, and a one-row area writes only its drawn width.
    manager.resetTracking();
    state_.rdp->updateFramebufferPair();
    FramebufferPair& next = w.currentFramebufferPair();
    next.colorAddress = under.addressStart;
    next.colorSiz = 2;
    next.colorWidth = 64;
    // 20 pixels of 2 bytes in one row make 40 bytes, not the 128 of a full 64-pixel row.
    next.drawColorRect = FixedPointRect(0, 0, 20 * 4, 1 * 4);
    state_.endFramebufferPair(EndReason::ListsProcessed);
    // The sync comes from the mark that the first pair left on under, and uses it up.
    EXPECT_TRUE(next.colorSync);
    EXPECT_FALSE(under.overwritten);
    EXPECT_EQ(under.ramSize, 40u);
    EXPECT_EQ(under.lastWriteTimestamp, 2u);
}

TEST_F(StateTest, InterruptsReachTheMIWord) {
    state_.dpInterrupt();
    EXPECT_EQ(miInterrupt_, 0x20u);
    EXPECT_EQ(interruptChecks, 1);
    miInterrupt_ = 0;
    state_.spInterrupt();
    EXPECT_EQ(miInterrupt_, 0x01u);
    EXPECT_EQ(interruptChecks, 2);
}

TEST(StateConfiguration, LabelsAndInitialValues) {
    xlate::test::Rdram rdram;
    uint32_t mi = 0;
    // No callback and no setup call: what is checked here must work without the external context.
    State state(rdram.base(), &mi, nullptr);
    EXPECT_STREQ(emulatorConfigurationLabel(3), "Copy with GPU");
    EXPECT_STREQ(enhancementConfigurationLabel(0), "Reinterpretation Fix ULS");
    EXPECT_STREQ(enhancementConfigurationLabel(7), "Scale LOD");
    EXPECT_STREQ(presentationModeLabel(2), "Present Early");
    EXPECT_EQ(state.extendedCoordinates[0], 8092.0f);
    EXPECT_EQ(state.gameFramerateOverride, 0xFFFF);
    EXPECT_EQ(state.renderToRAMOverride, -1);
    EXPECT_TRUE(state.checkRAMNeeded);
    EXPECT_EQ(state.drawCall.rectLeftOrigin, 0x800);
    EXPECT_TRUE(state.drawCall.scissor.isNull());
    state.setExtendedCoordinates(-6, 10);
    // Coordinates come in quarter units: -6 / 4 is -1.5.
    EXPECT_EQ(state.extendedCoordinates[0], -1.5f);
    state.setDitherNoiseStrength(512);
    // The strength is out of 1024: 512 gives 0.5.
    EXPECT_EQ(state.ditherNoiseStrength, 0.5f);
    // A call stack popped empty ends the list.
    EXPECT_EQ(state.popReturnAddress(), nullptr);
}

} // namespace
} // namespace Glint::test
