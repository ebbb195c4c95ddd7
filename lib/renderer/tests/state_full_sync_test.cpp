// The full sync over the real State and a workload ring nobody drains: what
// the handed-over workload holds, the flag word of a call's shader
// description for a table of set-ups, the warnings of developer mode, and
// the settings that last one workload.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "primitive_combine.h"
#include "queues/workload_queue.h"
#include "raster/raster_shader.h"
#include "raster/raster_shader_cache.h"
#include "raster/shader_description.h"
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

using namespace RenderFlag;

// Drives a real State through RDP commands, closes each workload with fullSync and inspects what
// stays in the queue's slots. The fixture owns everything State points to, so a test only has to
// draw, sync and read the slot just written. Settings under test are made before the sync, because
// it hands them over and resets them. The flag table at the end needs no State: it passes
// hand-built calls to drawCallShaderFlags and compares the returned word and warning.
constexpr uint32_t kTextureLOD = 1u << 16;
// Address the tests draw to. The framebuffer tile test also loads its texture from here, which is
// what makes the load hit drawn pixels.
constexpr uint32_t kColorImage = 0x200000;

// Member order matters here: members are destroyed in reverse, so state_ goes before everything it
// was given a pointer to, and the shader cache goes before the mutex, condition and vector its
// build slot uses.
class FullSyncTest : public ::testing::Test {
protected:
    // The context only holds addresses of fixture members. renderToRAM is switched off before
    // setup receives the configuration, and the colour image and scissor are set last, since they
    // need the RDP of a State that is set up.
    void SetUp() override {
        State::ExternalContext context;
        context.workloadQueue = &queue_;
        context.emulatorConfig = &emulator_;
        context.enhancementConfig = &enhancement_;
        context.userConfig = &user_;
        context.rasterShaderCache = &shaders_;
        emulator_.renderToRAM = false;
        state_.setup(context);
        RDP& rdp = *state_.rdp;
        rdp.setColorImage(0, 2, 320, kColorImage);
        // Scissor and rectangle coordinates are in quarter pixels: 320 << 2 is 1280 and 240 << 2
        // is 960, the whole image.
        rdp.setScissor(0, 0, 0, 320 << 2, 240 << 2);
    }

    // Draws in fill mode, where the lower-right corner is inclusive: pass the last covered pixel,
    // so 319 << 2 (1276) reaches the right edge of a 320 pixel line. Leaves the RDP in fill mode.
    void fill(uint32_t color, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
        state_.rdp->setOtherMode(kFill, 0);
        state_.rdp->setFillColor(color);
        state_.rdp->fillRect(ulx, uly, lrx, lry);
    }
    // Draws an untextured rectangle in one-cycle mode, coloured by the primitive colour alone.
    // Unlike fill(), the lower-right corner is kept as given. Mode, combiner and colour must be
    // set before fillRect, which records the call with the current state.
    void primitiveRectangle(uint32_t rgba, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
        state_.rdp->setOtherMode(kOneCycle, 0);
        state_.rdp->setCombine(kPrimitiveCombine);
        state_.rdp->setPrimColor(0, 0, rgba);
        state_.rdp->fillRect(ulx, uly, lrx, lry);
    }
    // Slot 0, so this is the result of a test's first full sync only. Tests that sync repeatedly
    // pick their slot from the write cursor or by index.
    const Workload& handedOver() { return queue_.workloads[0]; }
    // The compile thread hands every submitted description to the build
    // slot, which records it and builds nothing.
    void recordSubmissions() {
        // Runs on the compile thread while the test thread reads built_, hence the lock. Must be
        // installed before the first draw, or earlier submissions would go unrecorded.
        shaders_.build = [this](const RasterShaderBuildInputs& inputs) -> std::unique_ptr<RasterShader> {
            std::lock_guard lock(builtMutex_);
            built_.push_back(inputs.description.hash());
            builtCondition_.notify_all();
            return nullptr;
        };
    }
    // Blocks until the description of `last` has been recorded, then returns a copy taken under
    // the lock. The wait has no timeout, so `last` must be a call that is compiled, which a fill
    // call is not, and recordSubmissions() must have run first.
    std::vector<uint64_t> submissionsAfter(const DrawCall& last) {
        const uint64_t hash = ShaderDescription::of(last.renderParams).hash();
        std::unique_lock lock(builtMutex_);
        // The predicate is checked before sleeping, so a submission recorded before this point is
        // not missed.
        builtCondition_.wait(lock, [&] { return std::count(built_.begin(), built_.end(), hash) != 0; });
        return built_;
    }

    xlate::test::Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    WorkloadQueue queue_;
    EmulatorConfiguration emulator_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    std::mutex builtMutex_;
    std::condition_variable builtCondition_;
    std::vector<uint64_t> built_;
    // Declared after builtMutex_, builtCondition_ and built_ so that it is destroyed before them;
    // the build slot captures the fixture and touches all three.
    RasterShaderCache shaders_{1, 1};
    // Last member: it is constructed from rdram_ and miInterrupt_, and later holds pointers to the
    // queue, configurations and cache above.
    State state_{rdram_.base(), &miInterrupt_, nullptr};
};

// Two rectangles to one colour image must end up as two calls in a single projection of a single
// pair. The draws differ in cycle type, which shows that a change of mode alone splits nothing.
TEST_F(FullSyncTest, TheHandedOverWorkloadHoldsOnePairWithItsCallsAndStreams) {
    recordSubmissions();
    fill(0xF801F801, 0, 0, 1276, 956);
    primitiveRectangle(0x00FF00FF, 40 << 2, 40 << 2, 80 << 2, 80 << 2);
    // Set after the draws and still part of this workload: the override is taken at the sync, not
    // per call.
    state_.setGameFramerateOverride(25);
    state_.fullSync();

    ASSERT_EQ(queue_.writeCursor.load(), 1u);
    const Workload& w = handedOver();
    EXPECT_EQ(w.fullSyncId, 1u);
    EXPECT_EQ(w.id, 1u); // what present entries wait for
    EXPECT_EQ(w.gameFrameRate, 25u);
    ASSERT_EQ(w.fbPairCount, 1u);
    const FramebufferPair& pair = w.fbPairs[0];
    EXPECT_EQ(pair.colorAddress, kColorImage);
    EXPECT_EQ(pair.endReason, uint32_t(EndReason::ListsProcessed));
    ASSERT_EQ(pair.projectionCount, 1u);
    const Projection& projection = pair.projections[0];
    EXPECT_EQ(projection.type, uint32_t(Projection::Rectangle));
    ASSERT_EQ(projection.drawCallCount, 2u);

    const DrawCall& fillCall = projection.drawCalls[0];
    const DrawCall& primCall = projection.drawCalls[1];
    EXPECT_EQ(fillCall.rect, FixedPointRect(0, 0, 1280, 960)); // fill mode covers the lower-right pixel
    // Outside fill mode nothing is added to the corner, so the stored rectangle equals the
    // arguments.
    EXPECT_EQ(primCall.rect, FixedPointRect(40 << 2, 40 << 2, 80 << 2, 80 << 2));
    EXPECT_EQ(fillCall.fillColor, 0xF801F801u);
    // 0x00FF00FF is red 0, green 255, blue 0, alpha 255, so component 1 becomes 255 / 255 = 1.0
    // and component 0 stays 0.
    EXPECT_EQ(primCall.rdpParams.primColor[1], 1.0f);
    EXPECT_EQ(primCall.rdpParams.primColor[0], 0.0f);
    // Neither call samples, blends or filters, so both get the same word even though only one of
    // them is a fill.
    const uint32_t rectangle = kRect | kNoDepthClip | kSmoothShade | kUpscale2D;
    EXPECT_EQ(fillCall.renderParams.flags, rectangle);
    EXPECT_EQ(primCall.renderParams.flags, rectangle);
    EXPECT_EQ(primCall.renderParams.ccL, primCall.ccL);
    EXPECT_EQ(primCall.triangleIndexStart, 6u); // after the fill's two triangles
    EXPECT_TRUE(primCall.interpolationEnabled);

    // One entry per call in every per-call stream, in call order.
    ASSERT_EQ(w.drawData.rdpParams.size(), 2u);
    ASSERT_EQ(w.drawData.renderParams.size(), 2u);
    EXPECT_EQ(w.drawData.callMaterials.size(), 2u);
    EXPECT_EQ(w.drawData.renderParams[1].flags, rectangle);
    // The counted streams keep their own tally beside the vector, and both must agree on two
    // calls.
    EXPECT_EQ(w.drawData.count(CountedStream::RenderParams).current, 2u);
    EXPECT_EQ(w.drawData.count(CountedStream::CallMaterials).current, 2u);

    // A fill call is described but never compiled.
    const std::vector<uint64_t> built = submissionsAfter(primCall);
    EXPECT_EQ(built.size(), 1u);
    EXPECT_EQ(std::count(built.begin(), built.end(), ShaderDescription::of(fillCall.renderParams).hash()), 0);

    // The next workload records the same images with fresh settings.
    EXPECT_EQ(state_.workload(), &queue_.workloads[1]);
    EXPECT_EQ(queue_.workloads[1].fbPairCount, 1u);
    EXPECT_EQ(queue_.workloads[1].fbPairs[0].colorAddress, kColorImage);
    EXPECT_EQ(state_.gameFramerateOverride, 0xFFFF);
    EXPECT_EQ(state_.frameCounter, 1u);
}

// Only SetUp's colour image and scissor precede the sync. The pair must still be closed with a
// reason, while the per-call streams stay empty.
TEST_F(FullSyncTest, AWorkloadWithoutDrawsStillEndsItsPairAndIsSubmitted) {
    state_.fullSync();
    ASSERT_EQ(queue_.writeCursor.load(), 1u);
    EXPECT_EQ(handedOver().fbPairCount, 1u);
    EXPECT_EQ(handedOver().fbPairs[0].endReason, uint32_t(EndReason::ListsProcessed));
    EXPECT_EQ(handedOver().drawData.renderParams.size(), 0u);
}

// The fill lands in the first pair and the rectangles that sample it in the second. That pair must
// start by copying the drawn pixels and then reinterpreting the copy, and the second, identical
// rectangle must add no further operations.
TEST_F(FullSyncTest, AFramebufferTileReadAsEightBitTexelsIsReinterpretedOnce) {
    // 16-bit rows 0 to 15 drawn, 32 x 16 texels of them loaded and sampled
    // as 8-bit intensity at twice the line width, two texels per pixel.
    const struct {
        const char* name;
        // In quarter texels: 12 is three texels, 8 is two. Two 8-bit texels share a 16-bit pixel,
        // so three texels in starts in the middle of a pixel (3 & 1 = 1) and two texels in starts
        // on a boundary (2 & 1 = 0). The expected shift and scaleULS follow that low bit.
        uint16_t uls;
        uint32_t texelShift;
        uint8_t scaleULS;
    } cases[] = {{"three texels in", 12, 1, 1}, {"two texels in", 8, 0, 0}};
    for (const auto& c : cases) {
        fill(0xF801F801, 0, 0, 319 << 2, 15 << 2);
        RDP& rdp = *state_.rdp;
        rdp.setTextureImage(0, 2, 320, kColorImage);
        // A line of 8 words of 64 bits is 64 bytes: 32 texels of 16 bits when loading, and 64
        // texels of 8 bits for tile 0 below, which reads the same TMEM.
        rdp.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadTile(7, 0, 0, 31 << 2, 15 << 2);
        rdp.setOtherMode(kOneCycle, 0);
        // Clears the four-bit field at bit 5 and writes 1 there, so the combiner reads texel 0
        // where it would otherwise not sample at all.
        rdp.setCombine((kPrimitiveCombine & ~uint64_t(15u << 5)) | (1u << 5)); // colour A: texel 0
        rdp.setTile(0, 4, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.setTileSize(0, c.uls, 0, 63 << 2, 15 << 2);
        for (int i = 0; i < 2; i++) {
            // The start coordinate has five fraction bits: 12 << 3 is 96, or 3 * 32, matching the
            // tile's own offset. Steps have ten, so 2048 advances two texels per pixel and 1024
            // one row per line; 28 pixels cover 56 texels and stay inside the 64 of the tile.
            rdp.texRect(0, 0, 28 << 2, 16 << 2, 0, int16_t(c.uls << 3), 0, 2048, 1024, false);
        }
        state_.fullSync();

        // Adding 3 modulo 4 steps back one slot without going below zero: a cursor of 1 gives slot
        // 0, a cursor of 2 gives slot 1.
        const Workload& w = queue_.workloads[(queue_.writeCursor.load() + 3) % 4];
        ASSERT_EQ(w.fbPairCount, 2u) << c.name;
        const std::vector<FramebufferOperation>& operations = w.fbPairs[1].startOperations;
        ASSERT_EQ(operations.size(), 2u) << c.name;
        EXPECT_EQ(operations[0].type, FramebufferOperationType::CreateTileCopy) << c.name;
        const FramebufferOperation& reinterpret = operations[1];
        EXPECT_EQ(reinterpret.type, FramebufferOperationType::ReinterpretTile) << c.name;
        // The shared id ties the reinterpretation to the copy it reads from.
        EXPECT_EQ(reinterpret.id, operations[0].id) << c.name;
        EXPECT_EQ(reinterpret.sourceSiz, 2) << c.name;
        EXPECT_EQ(reinterpret.destinationSiz, 1) << c.name;
        EXPECT_EQ(reinterpret.destinationFmt, 4) << c.name;
        // Clears the lowest texel bit, so both 8-bit texels of a pair address the same 16-bit
        // pixel.
        EXPECT_EQ(reinterpret.texelMask[0], 0xFFFFFFFEu) << c.name;
        EXPECT_EQ(reinterpret.texelShift[0], c.texelShift) << c.name;
        EXPECT_EQ(reinterpret.scaleULS, c.scaleULS) << c.name;
        // Both rectangles sample the one reinterpretation.
        const Projection& projection = w.fbPairs[1].projections[0];
        for (uint32_t i = 0; i < 2; i++) {
            const DrawCall& call = projection.drawCalls[i];
            ASSERT_EQ(call.tileCount, 1u) << c.name;
            // tileIndex counts through the whole workload's callTiles, not through the tiles of
            // one call or pair.
            const DrawCallTile& tile = w.drawData.callTiles[call.tileIndex];
            EXPECT_TRUE(tile.fromFramebuffer) << c.name;
            // A tile taken from a framebuffer carries the id of the operation's result in
            // textureHash, so equal values here mean both calls share one result.
            EXPECT_EQ(tile.textureHash, reinterpret.destinationId) << c.name;
        }
    }
}

// The texture pass hashes each call's tiles once the loads before the call
// reached TMEM: a call names its tiles in recording order, also a call
// without tiles that opens the next workload after textured ones.
TEST_F(FullSyncTest, CallsNameTheirTilesInRecordingOrderAcrossWorkloads) {
    RDP& rdp = *state_.rdp;
    // Loads 256 texels of 16 bits, exactly the 32 x 8 the tile describes, and draws them one to
    // one at `x`. The source at 0x300000 lies beyond the colour image, which ends at 0x225800, so
    // these tiles come from RAM and not from a framebuffer.
    const auto texturedRectangle = [&](int32_t x) {
        rdp.setTextureImage(0, 2, 32, 0x300000);
        rdp.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadBlock(7, 0, 0, 255, 0);
        rdp.setOtherMode(kOneCycle, 0);
        rdp.setCombine((kPrimitiveCombine & ~uint64_t(15u << 5)) | (1u << 5)); // colour A: texel 0
        rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.setTileSize(0, 0, 0, 31 << 2, 7 << 2);
        rdp.texRect(x << 2, 0, (x + 32) << 2, 8 << 2, 0, 0, 0, 1024, 1024, false);
    };
    texturedRectangle(0);
    texturedRectangle(40);
    state_.fullSync();
    // Opens the second workload with a call that has no tiles, right after a workload that had
    // some.
    fill(0xF801F801, 0, 0, 319 << 2, 239 << 2);
    texturedRectangle(80);
    state_.fullSync();

    const Workload& w = queue_.workloads[1];
    ASSERT_EQ(w.fbPairCount, 1u);
    const Projection& projection = w.fbPairs[0].projections[0];
    ASSERT_EQ(projection.drawCallCount, 2u);
    // Holds the end of the previous call's tile range. It is 64 bits wide so that index plus count
    // cannot wrap and slip past the checks.
    uint64_t end = 0;
    for (uint32_t i = 0; i < projection.drawCallCount; i++) {
        const DrawCall& call = projection.drawCalls[i];
        // Ranges must ascend without overlapping and stay within callTiles. This binds the fill
        // too: its count is 0, but an index carried over from the earlier workload could point
        // past the end.
        EXPECT_LE(end, call.tileIndex) << "call " << i;
        end = uint64_t(call.tileIndex) + call.tileCount;
        EXPECT_LE(end, w.drawData.callTiles.size()) << "call " << i;
    }
    EXPECT_EQ(projection.drawCalls[1].tileCount, 1u);
}

// Draws the same faulty set-up twice on one State and only flips developerMode in between, so the
// mode alone decides whether the two warnings are stored.
TEST_F(FullSyncTest, WarningsAreRecordedOnlyInDeveloperMode) {
    for (const bool developer : {false, true}) {
        user_.developerMode = developer;
        RDP& rdp = *state_.rdp;
        // A one-cycle blender reading memory with a factor no fast path has.
        rdp.setOtherMode(kOneCycle, (1u << 30) | (1u << 18) | OtherMode::kForceBlend);
        rdp.setCombine((kPrimitiveCombine & ~uint64_t(15u << 5)) | (1u << 5)); // second-cycle colour A: texel 0
        rdp.setTile(0, 0, 2, 8, 0, 0, /*cmt*/ 2, 0, 0, /*cms*/ 2, 0, 0);
        // The left edge 64 is texel 16 and the right edge 16 is texel 4, so the horizontal range
        // is inverted. Vertically 0 to 28 is rows 0 to 7, which is why only the horizontal warning
        // is expected.
        rdp.setTileSize(0, 64, 0, 16, 28); // lrs below uls under clamp
        rdp.texRect(0, 0, 16 << 2, 8 << 2, 0, 0, 0, 1 << 10, 1 << 10, false);
        state_.fullSync();
        const Workload& w = queue_.workloads[(queue_.writeCursor.load() + 3) % 4];
        if (!developer) {
            EXPECT_TRUE(w.warnings.empty());
            continue;
        }
        ASSERT_EQ(w.warnings.size(), 2u);
        EXPECT_EQ(w.warnings[0].kind, 1u);
        EXPECT_EQ(w.warnings[0].message, tileWarningText(kWarningHorizontalClamp, 0));
        EXPECT_EQ(w.warnings[1].kind, 2u);
        EXPECT_EQ(w.warnings[1].message, kBlenderWarningText);
        EXPECT_EQ(w.warnings[1].indices[2], 0u);
    }
}

// The preset and the light inside it are both enabled, and the group bits serve as a marker to
// recognise the light in the workload. The second half checks that the values were handed over and
// that State then fell back to its defaults.
TEST_F(FullSyncTest, PresetLightsJoinTheWorkloadAndExtendedSettingsLastOneWorkload) {
    PresetLights lights;
    lights.enabled = true;
    PresetLightEntry light;
    light.enabled = true;
    light.light.groupBits = 7;
    lights.lights["key"] = light;
    state_.lightPresets["sun"] = lights;
    state_.setRenderToRAMOverride(1);
    state_.setDitherNoiseStrength(512);
    primitiveRectangle(0xFFFFFFFF, 0, 0, 8, 8);
    state_.fullSync();
    ASSERT_EQ(handedOver().presetLights.size(), 1u);
    EXPECT_EQ(handedOver().presetLights[0].groupBits, 7u);
    // The strength is given in 1024ths: 512 / 1024 = 0.5. Afterwards State returns to 1.0, and the
    // RAM override to -1.
    EXPECT_EQ(handedOver().ditherNoiseStrength, 0.5f);
    EXPECT_EQ(state_.renderToRAMOverride, -1);
    EXPECT_EQ(state_.ditherNoiseStrength, 1.0f);
}

// One row of the flag table: a call with its inputs and tiles, and the word and blender warning
// expected from them.
struct FlagCase {
    const char* name;
    DrawCall call;
    // Overwrites inputs.projectionType in the loop, so this is the value that counts.
    uint32_t projection;
    ShaderFlagInputs inputs;
    // Its size is passed as the tile count, so `tiles` must hold at least as many entries.
    std::vector<RDPTile> rdpTiles;
    std::vector<DrawCallTile> tiles;
    uint32_t expected;
    bool warning;
};

// Splits the 64-bit combiner into its low word (ccL) and high word (ccH); fields not named here
// keep the DrawCall defaults.
DrawCall callWith(uint32_t omL, uint32_t omH, uint64_t combine = 0) {
    DrawCall call;
    call.omL = omL;
    call.omH = omH;
    call.ccL = uint32_t(combine);
    call.ccH = uint32_t(combine >> 32);
    return call;
}

// Value-initialised, so fields not set here are zero. The size is the same for all tiles, leaving
// format, the two wrap modes and the sampler as what can differ between them.
RDPTile tile(uint8_t fmt, uint8_t cms, uint8_t cmt, uint8_t sampler) {
    RDPTile t{};
    t.fmt = fmt;
    t.siz = 2;
    t.cms = cms;
    t.cmt = cmt;
    t.nativeSampler = sampler;
    return t;
}

// Each row varies little from a plain call, so a mismatch points at one rule. The whole word is
// compared, which also catches bits that should have stayed clear.
TEST(FullSyncShaderFlags, FlagWordsOfCallSetUps) {
    const uint32_t screen = kNoDepthClip | kSmoothShade | kUpscale2D;
    const auto perspective = [](ShaderFlagInputs in = {}) {
        in.projectionType = Projection::Perspective;
        return in;
    };
    const auto rect = [](uint32_t upscale, bool threePoint = true) {
        ShaderFlagInputs in;
        in.projectionType = Projection::Rectangle;
        in.upscale2D = upscale;
        in.threePointFiltering = threePoint;
        return in;
    };
    // Has both culling bits set and the smooth shading bit clear. In perspective that gives
    // kCulling without kSmoothShade; under the triangle projection the same call gets the fixed
    // screen bits instead.
    DrawCall culled = callWith(0, 0);
    culled.geometryMode = 0x3000;
    culled.cullBothMask = 0x3000;
    culled.smoothShadingMask = 0x200000;
    DrawCall smooth = culled;
    smooth.geometryMode = 0x200000;
    smooth.noNearClipping = 1;
    DrawCall unitRect = callWith(0, kOneCycle);
    // 0x400 is a step of 1.0 with ten fraction bits, and 0xFC00 as a signed value is -1024, or
    // -1.0. A mirrored axis therefore still counts as unit steps, and the rectangle is not
    // upscaled in mode 1.
    unitRect.dsdx = 0x400;
    unitRect.dtdy = int16_t(0xFC00);
    DrawCall extendedRect = unitRect;
    extendedRect.extendedDrawFlags = 1;
    // The filtering field starts at bit 1 of extendedDrawFlags. Value 1 gives linear filtering
    // only if the call's own mode is bilinear (0x2000, not 0x3000); value 2 gives it whatever the
    // mode says.
    DrawCall bilinearField = callWith(0, kOneCycle | 0x2000);
    bilinearField.extendedDrawFlags = 1u << 1;
    DrawCall pointField = callWith(0, kOneCycle | 0x3000);
    pointField.extendedDrawFlags = 1u << 1;
    DrawCall forcedLinear = callWith(0, kOneCycle);
    forcedLinear.extendedDrawFlags = 2u << 1;
    DrawCall lodFlag = callWith(0, kOneCycle | kTextureLOD);
    lodFlag.extendedDrawFlags = 8;
    const uint32_t pathA = (1u << 22) | (1u << 20) | OtherMode::kForceBlend;
    const uint32_t pathB = (2u << 30) | pathA;
    // Matches neither fast path. It warns whenever the blender runs: in one cycle only with force
    // blend, in two cycles even without it, because the first cycle still blends.
    const uint32_t oddBlender = (1u << 30) | (1u << 18);
    ShaderFlagInputs hdr = perspective();
    hdr.usesHDR = true;
    // A shift, not a count: 1 << 2 is four samples, and the 2 itself lands at bit 30 of the flag
    // word.
    hdr.sampleCountShift = 2;
    ShaderFlagInputs scaleLOD = perspective();
    scaleLOD.scaleLOD = true;
    // Only the second tile reads raw TMEM; one such tile is enough to set kTMEMOverflow for the
    // call.
    std::vector<DrawCallTile> twoTiles(2);
    twoTiles[1].rawTMEM = true;

    // In the tile rows, tile 0 puts cms at bit 9 and cmt at bit 11, tile 1 at bits 13 and 15, and
    // the samplers go to bits 19 and 23. So cms 1, cmt 2, sampler 5 gives (1 << 9) | (2 << 11) |
    // (5 << 19). With texture LOD, agreeing tiles repeat the first, sampler included: 5 appears
    // twice and 9 is dropped. If the formats differ (0 and 4), kDynamicTiles replaces all of these
    // fields.
    const std::vector<FlagCase> cases = {
        {"rectangle, scaled", callWith(0, kOneCycle), Projection::Rectangle, rect(1), {}, {}, kRect | screen, false},
        {"rectangle, unit steps",
         unitRect,
         Projection::Rectangle,
         rect(1),
         {},
         {},
         kRect | (screen & ~kUpscale2D),
         false},
        {"rectangle, all upscaled", unitRect, Projection::Rectangle, rect(2), {}, {}, kRect | screen, false},
        {"rectangle, original",
         callWith(0, kOneCycle),
         Projection::Rectangle,
         rect(0),
         {},
         {},
         kRect | (screen & ~kUpscale2D),
         false},
        {"rectangle, original with the extended flag",
         extendedRect,
         Projection::Rectangle,
         rect(0),
         {},
         {},
         kRect | screen,
         false},
        {"triangle projection", culled, Projection::Triangle, {Projection::Triangle}, {}, {}, screen, false},
        {"perspective, culled and flat",
         culled,
         Projection::Perspective,
         perspective(),
         {},
         {},
         kCulling | kUpscale2D,
         false},
        {"perspective, smooth without near clipping",
         smooth,
         Projection::Perspective,
         perspective(),
         {},
         {},
         kNoDepthClip | kSmoothShade | kUpscale2D,
         false},
        {"filtering field 1 with bilinear",
         bilinearField,
         Projection::Perspective,
         perspective(),
         {},
         {},
         kLinearFiltering | kUpscale2D,
         false},
        {"filtering field 1 without bilinear",
         pointField,
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUpscale2D,
         false},
        {"filtering field 2",
         forcedLinear,
         Projection::Perspective,
         perspective(),
         {},
         {},
         kLinearFiltering | kUpscale2D,
         false},
        {"three-point filtering off",
         callWith(0, kOneCycle),
         Projection::Rectangle,
         rect(1, false),
         {},
         {},
         kRect | screen | kLinearFiltering,
         false},
        {"blender path A",
         callWith(pathA, kTwoCycle),
         Projection::Perspective,
         perspective(),
         {},
         {},
         (1u << 5) | kUpscale2D,
         false},
        {"blender path B",
         callWith(pathB, kTwoCycle),
         Projection::Perspective,
         perspective(),
         {},
         {},
         (2u << 5) | kUpscale2D,
         false},
        {"blender warning, one cycle",
         callWith(oddBlender | OtherMode::kForceBlend, kOneCycle),
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUpscale2D,
         true},
        {"two cycles without force blend use the first",
         callWith(oddBlender, kTwoCycle),
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUpscale2D,
         true},
        {"one cycle without force blend blends nothing",
         callWith(oddBlender, kOneCycle),
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUpscale2D,
         false},
        {"texel 0",
         callWith(0, kOneCycle, 1u << 5),
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUsesTexture0 | kUpscale2D,
         false},
        {"texel 1",
         callWith(0, kOneCycle, 2u << 5),
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUsesTexture1 | kUpscale2D,
         false},
        {"scale LOD from the configuration",
         callWith(0, kOneCycle | kTextureLOD),
         Projection::Perspective,
         scaleLOD,
         {},
         {},
         kUsesLod | kUpscale2D,
         false},
        {"scale LOD from the extended flag",
         lodFlag,
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUsesLod | kUpscale2D,
         false},
        {"texture LOD alone",
         callWith(0, kOneCycle | kTextureLOD),
         Projection::Perspective,
         perspective(),
         {},
         {},
         kUpscale2D,
         false},
        {"HDR and four samples",
         callWith(0, kOneCycle),
         Projection::Perspective,
         hdr,
         {},
         {},
         kUsesHDR | (2u << 30) | kUpscale2D,
         false},
        {"two tiles",
         callWith(0, kOneCycle),
         Projection::Perspective,
         perspective(),
         {tile(0, 1, 2, 5), tile(0, 2, 1, 9)},
         twoTiles,
         kTMEMOverflow | (1u << 9) | (2u << 11) | (2u << 13) | (1u << 15) | (5u << 19) | (9u << 23) | kUpscale2D,
         false},
        {"LOD tiles that agree repeat the first",
         callWith(0, kOneCycle | kTextureLOD),
         Projection::Perspective,
         perspective(),
         {tile(0, 1, 2, 5), tile(0, 1, 2, 9)},
         std::vector<DrawCallTile>(2),
         (1u << 9) | (2u << 11) | (1u << 13) | (2u << 15) | (5u << 19) | (5u << 23) | kUpscale2D,
         false},
        {"LOD tiles that differ",
         callWith(0, kOneCycle | kTextureLOD),
         Projection::Perspective,
         perspective(),
         {tile(0, 1, 2, 5), tile(4, 1, 2, 9)},
         std::vector<DrawCallTile>(2),
         kDynamicTiles | kUpscale2D,
         false},
    };
    for (const FlagCase& c : cases) {
        ShaderFlagInputs in = c.inputs;
        in.projectionType = c.projection;
        bool warning = false;
        // For rows without tiles data() may be null, which is fine because the count passed with
        // it is 0.
        const uint32_t flags =
            drawCallShaderFlags(c.call, c.tiles.data(), c.rdpTiles.data(), uint32_t(c.rdpTiles.size()), in, warning);
        EXPECT_EQ(flags, c.expected) << c.name << std::hex << " got 0x" << flags << " want 0x" << c.expected;
        EXPECT_EQ(warning, c.warning) << c.name;
    }
}

} // namespace
} // namespace Glint::test
