// The debugger and its draw-call node over small hand-made workloads in a
// headless ImGui context: the view limits, the statistics and tints of the
// highlight pass, the warnings' selection, the VI and pair texts read from
// ImGui's log, and the call node's texts and key.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "headless_imgui.h"
#include "imgui_items.h"
#include "inspector/debugger.h"
#include "inspector/draw_call_picking.h"
#include "inspector/draw_call_view.h"
#include "presets/color_conversions.h"
#include "presets/presets.h"
#include "raster/raster_shader.h"
#include "raster/shader_description.h"
#include "testsupport/files.h"
#include "vi/vi.h"

namespace Glint::test {

namespace {

// The name is part of the child region's id as well, so the window and debuggerScope must both use
// this constant.
constexpr const char* kWindow = "Debugger test";

// Builds a workload by hand and runs the debugger over it. Tests call pair(), projection() and
// call() in that order, since each appends to the last entry of the level above, then draw with
// frame() or run only the highlight pass with statistics(). The remaining members are the state
// the debugger reads and writes through its frame structure, so a test sets them before a frame
// and checks them after it.
class DebuggerTest : public ::testing::Test {
protected:
    // By the time this body runs the imgui member has created its context, so GetIO is valid. The
    // tall display leaves room for every opened node.
    DebuggerTest() { ImGui::GetIO().DisplaySize = ImVec2(1280, 8000); }

    FramebufferPair& pair() {
        // Growing the vector may move its elements, so a reference from an earlier pair() must not
        // be used after another call.
        w.fbPairs.resize(w.fbPairCount + 1);
        // A test may set fbPairCount back to zero and reuse the slots; the reset clears what the
        // previous round left there.
        w.fbPairs[w.fbPairCount].reset();
        return w.fbPairs[w.fbPairCount++];
    }
    Projection& projection(uint32_t type, uint32_t transform = 0) {
        // Needs a pair: with a count of zero the unsigned index would wrap around.
        FramebufferPair& p = w.fbPairs[w.fbPairCount - 1];
        return p.projections[p.addProjection(transform, type)];
    }
    DrawCall& call(const DrawCall& c = {}) {
        FramebufferPair& p = w.fbPairs[w.fbPairCount - 1];
        Projection& j = p.projections[p.projectionCount - 1];
        // The projection counts its own calls, but the pair's and the workload's totals have to be
        // raised here to agree with it.
        j.addDrawCall(c);
        p.drawCallCount++;
        w.drawCallCount++;
        return j.drawCalls[j.drawCallCount - 1];
    }

    // One frame of the debugger; the text it drew.
    std::string frame() {
        std::string text;
        imgui.frame([&] {
            // Set before Begin, because they apply to the next window. It fills the whole display.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 8000));
            ImGui::Begin(kWindow);
            // The log has to be started and taken between Begin and End, since ImGui closes a
            // window's log when that window ends.
            beginTextLog();
            // Refers to the fixture's own members, so limits and selections changed while drawing
            // are still there for the checks after the frame.
            DebuggerFrame f{debugger, paused,  viewFramebuffer, viewedAddress, view,        vi,
                            w,        nullptr, nullptr,         presetKey,     createPreset};
            drawDebugger(f);
            text = takeLoggedText();
            ImGui::End();
        });
        return text;
    }
    // Runs the highlight pass alone, without an ImGui frame, so the counts and tints can be read
    // directly from the workload.
    FrameStatistics statistics() {
        DebuggerFrame f{debugger, paused,  viewFramebuffer, viewedAddress, view,        vi,
                        w,        nullptr, nullptr,         presetKey,     createPreset};
        return highlightCalls(f);
    }
    // The id scope of the debugger's child region, as ImGui names it.
    static ImGuiID debuggerScope() {
        char title[256];
        // ImGui names a child window after its parent, its label and its id in eight hex digits,
        // and the hash of that full name is the seed for the ids of the items inside it.
        std::snprintf(title, sizeof(title), "%s/%s_%08X", kWindow, "##debugger", itemId({kWindow, "##debugger"}));
        return ImHashStr(title);
    }
    static ImGuiID debuggerItem(const char* label) { return ImHashStr(label, 0, debuggerScope()); }
    // The scope an index pushes, as PushID(int) does.
    static ImGuiID indexScope(int index, ImGuiID scope) { return ImHashData(&index, sizeof(index), scope); }
    std::string press(ImGuiID id) {
        // The activation is queued and takes effect in the next frame, so the text returned is
        // from the frame in which the item was pressed.
        ImGui::ActivateItem(id);
        return frame();
    }
    // Opens the revealed selection's nodes for a frame.
    std::string reveal(uint32_t pairIndex, uint32_t projectionIndex, uint32_t callIndex) {
        debugger.selectedPair = pairIndex;
        debugger.selectedProjection = projectionIndex;
        debugger.selectedCall = callIndex;
        // Asks the debugger to open the nodes down to the selection. Drawing clears the flag
        // again, so each reveal sets it anew.
        debugger.revealSelection = true;
        return frame();
    }

    // Declared first, so the ImGui context is created before the other members and destroyed after
    // them.
    HeadlessImGui imgui;
    Workload w;
    DebuggerState debugger;
    bool paused = false;
    int32_t viewFramebuffer = -1;
    uint32_t viewedAddress = 0;
    Workload::DebuggerView view;
    VIRegisters vi;
    DrawCallKey presetKey;
    bool createPreset = false;
};

TEST_F(DebuggerTest, AFrameWithoutPairsLimitsTheViewsAndCountsNothing) {
    // With no pairs there is no valid index, so the view falls back to -1, which selects none.
    viewFramebuffer = 3;
    const std::string text = frame();
    EXPECT_EQ(viewFramebuffer, -1);
    for (const char* line : {"Draw calls: 0", "Triangles: 0", "Framebuffer Pairs: 0", "RDRAM Synchronizations: 0"}) {
        EXPECT_TRUE(hasText(text, line)) << line << "\n" << text;
    }
    EXPECT_TRUE(hasText(text, "Pause (F4)"));
}

TEST_F(DebuggerTest, TheViewLimitsStopAtTheFrameCounts) {
    pair();
    projection(Projection::Rectangle);
    call();
    call();
    struct Case {
        int32_t drawCall;
        int32_t expected;
    };
    // The call count itself draws every call, as -1 does.
    const Case cases[] = {{-1, -1}, {0, 0}, {2, 2}, {7, 2}};
    for (const Case& c : cases) {
        view.drawCallLimit = c.drawCall;
        frame();
        EXPECT_EQ(view.drawCallLimit, c.expected) << c.drawCall;
    }
    viewFramebuffer = 4;
    frame();
    // With one pair the last valid index is 0. The framebuffer view is held to an index, unlike
    // the draw call limit above, which may equal the count.
    EXPECT_EQ(viewFramebuffer, 0);
    EXPECT_EQ(view.pairLimit, 0);
}

TEST_F(DebuggerTest, TheLastPairCountsASynchronizationWithoutItsFlag) {
    struct Case {
        bool firstSyncs;
        uint32_t expected;
    };
    // The second pair never gets its flag set, so the expected 1 comes from being last; a flagged
    // first pair makes it 2.
    for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
        // Starts the round over by reusing the slots; pair() resets each one as it is taken.
        w.fbPairCount = 0;
        pair().syncRequired = c.firstSyncs;
        projection(Projection::Perspective);
        DrawCall triangles;
        triangles.triangleCount = 5;
        call(triangles);
        pair();
        const FrameStatistics stats = statistics();
        EXPECT_EQ(stats.synchronizations, c.expected);
        EXPECT_EQ(stats.pairs, 2u);
        EXPECT_EQ(stats.triangles, 5u);
    }
}

TEST_F(DebuggerTest, TheViewSwitchesTintTheCalls) {
    pair();
    projection(Projection::Perspective);
    w.drawData.rdpTiles.resize(3);
    w.drawData.rdpTiles[0].nativeSampler = 1;
    w.drawData.rdpTiles[1].nativeSampler = 0;
    w.drawData.rdpTiles[2].nativeSampler = 1;
    w.drawData.transformGroups = {TransformGroup{}, TransformGroup{}, TransformGroup{}};
    w.drawData.transformGroups[0].groupId = 0;
    w.drawData.transformGroups[1].groupId = 0xFFFFFFFF;
    w.drawData.transformGroups[2].groupId = 77;
    // Maps each matrix to a group entry: matrix 0 uses entry 0, matrices 1 and 2 entry 1, matrices
    // 3 and 4 entry 2. Two calls therefore share the all-bits id, and two share group 77.
    w.drawData.worldTransformGroups = {0, 1, 1, 2, 2};
    const auto tiled = [&](uint32_t start, uint32_t count, uint16_t matrix) {
        DrawCall c;
        c.tileIndex = start;
        c.tileCount = count;
        c.minTransform = matrix;
        return call(c);
    };
    tiled(0, 1, 0); // every tile native, group 0
    tiled(0, 2, 1); // some, all bits
    tiled(1, 1, 2); // none, all bits
    tiled(0, 0, 3); // no tiles, group 77
    tiled(0, 0, 4); // group 77
    // Runs the pass again each time and collects the five colours it wrote, so switches changed in
    // between show their effect.
    const auto tints = [&] {
        statistics();
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < 5; k++) {
            out.push_back(w.fbPairs[0].projections[0].drawCalls[k].highlightColor);
        }
        return out;
    };
    const auto rgba = [](float r, float g, float b) { return float4ToRgba8({r, g, b, 0.5f}); };
    // The frame's first call is tinted too while no popup entry is hovered,
    // though the hovered indices are zero then.
    EXPECT_EQ(tints(), std::vector<uint32_t>(5, 0));
    debugger.viewNativeSamplers = true;
    debugger.viewTransformGroups = true; // native samplers decide
    // Green when all of a call's tiles have a native sampler, blue when only some do, red when
    // none does and grey when the call has no tiles. The second call covers tiles 0 and 1, of
    // which only tile 0 is native.
    EXPECT_EQ(tints(),
              (std::vector<uint32_t>{rgba(0.25f, 0.75f, 0.25f), rgba(0.25f, 0.25f, 0.75f), rgba(0.75f, 0.25f, 0.25f),
                                     rgba(0.25f, 0.25f, 0.25f), rgba(0.25f, 0.25f, 0.25f)}));
    debugger.viewNativeSamplers = false;
    const std::vector<uint32_t> groups = tints();
    // Group id 0 is drawn in the same neutral grey as a call without tiles.
    EXPECT_EQ(groups[0], rgba(0.25f, 0.25f, 0.25f));
    EXPECT_NE(groups[1], groups[2]); // all bits: seeded by each call's matrix
    EXPECT_EQ(groups[1], transformGroupColor(0xFFFFFFFF, 1));
    EXPECT_EQ(groups[3], groups[4]); // one other group, one colour
    // For an ordinary group the matrix takes no part in the colour; the seed is 0 for matrices 3
    // and 4 alike.
    EXPECT_EQ(groups[3], transformGroupColor(77, 0));
    // The hovered call keeps the tint the popup gave it.
    debugger.hoveredCall = 3;
    // The flag is needed besides the index, because an index of zero would otherwise pass for a
    // hovered first call. Pair and projection stay at zero here, which is where the call is.
    debugger.callHovered = true;
    w.fbPairs[0].projections[0].drawCalls[3].highlightColor = hoveredCallColor();
    EXPECT_EQ(tints()[3], hoveredCallColor());
}

TEST_F(DebuggerTest, ATileWarningInTwoCallsSelectsTheLaterOne) {
    pair();
    projection(Projection::Rectangle);
    // The calls cover tiles 0 and 1, 2 and 3, and 1 and 2, so tile 1 belongs to the first and the
    // third.
    for (const uint32_t start : {0u, 2u, 1u}) {
        DrawCall c;
        c.tileIndex = start;
        c.tileCount = 2;
        call(c);
    }
    // The first warning names tile 1 and leaves the call to be searched for. The second names pair
    // 0, projection 0 and call 1 directly.
    w.warnings.push_back({1, "Tile 1 clamps", {1, 0, 0}});
    w.warnings.push_back({2, "TMEM overflow", {0, 0, 1}});
    frame();
    // The warnings have to be unfolded first, since an item that is not drawn cannot be activated.
    press(debuggerItem("Warnings"));
    // The pairs drawn after the warning reveal the selection in that frame.
    const std::string text = press(ImHashStr("Tile 1 clamps", 0, indexScope(0, debuggerScope())));
    EXPECT_EQ(debugger.selectedCall, 2u);
    EXPECT_EQ(debugger.selectedTileIndex, 1);
    // The reveal request is used up by the same frame that drew the pressed warning.
    EXPECT_FALSE(debugger.revealSelection);
    EXPECT_TRUE(hasText(text, "Display List Address")) << text;
    press(ImHashStr("TMEM overflow", 0, indexScope(1, debuggerScope())));
    EXPECT_EQ(debugger.selectedCall, 1u);
    // A warning about a call, not a tile, clears the tile selected by the previous press.
    EXPECT_EQ(debugger.selectedTileIndex, -1);
}

TEST_F(DebuggerTest, TheVIRegistersAreDecodedByField) {
    // Type 3 is 32-bit. Bits 2, 6 and 16 turn on gamma dither, serrate and the dither filter,
    // while bit 3 stays clear so that gamma correction reads 0. Bits 8 and 9 hold anti-aliasing
    // mode 1, and bits 12 to 15 the pixel advance of 10.
    vi.status = 0x3 | 1u << 2 | 1u << 6 | 1u << 8 | 0xAu << 12 | 1u << 16;
    vi.origin = 0x100;
    // From the low end the fields are 8, 8, 4 and 10 bits wide: 0x39 is 57, 0x22 is 34, 5 is the V
    // sync width and 0x3E is 62.
    vi.burst = 0x03E52239;
    // The low 12 bits, 0xC69, are the 3177 of H Sync; 0x15 above them is the leap pattern, 21.
    vi.hSync = 0x00150C69;
    // Two values packed in one register, as in the two start registers below: 0x0C6F in the upper
    // half is 3183 and 0x0C6E in the lower half is 3182.
    vi.leap = 0x0C6F0C6E;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    frame();
    const std::string text = press(debuggerItem("VI"));
    for (const char* line : {"Type: TYPE_32_BIT",
                             "Gamma Dither Enable: 1",
                             "Gamma Correction Enable: 0",
                             "Serrate: 1",
                             "Anti-Aliasing Mode: RESAMP_FETCH_IF_NEEDED",
                             "Pixel Advance: 10",
                             "Dither Filter: 1",
                             "Origin: 256 / 0x100",
                             "H Sync Width: 57",
                             "Color Width: 34",
                             "V Sync Width: 5",
                             "Color Start: 62",
                             "H Sync: 3177",
                             "Leap: 21",
                             "Leap A: 3183",
                             "Leap B: 3182",
                             "H Start: 108",
                             "H End: 748",
                             "V Start: 37",
                             "V End: 511"}) {
        EXPECT_TRUE(hasText(text, line)) << line << "\n" << text;
    }
}

TEST_F(DebuggerTest, APairShowsItsFlushReasonAndOnlyTheOperationListsItHas) {
    struct Case {
        uint32_t reason;
        const char* text;
    };
    // Reasons 1 to 5 have a text each; 9 has none and must fall back to the last line instead of
    // reading past the known reasons.
    const Case cases[] = {{1, "The next framebuffer pair samples from this color image."},
                          {2, "The next framebuffer pair samples from this depth image."},
                          {3, "The color image was changed."},
                          {4, "The depth image was changed."},
                          {5, "All display lists were processed."},
                          {9, "No valid reason provided."}};
    // The reference stays usable because no further pair is added in this test.
    FramebufferPair& p = pair();
    // One start operation and no end operation, so just the first of the two lists may appear.
    p.startOperations.push_back(FramebufferOperation{});
    projection(Projection::Rectangle);
    call();
    for (const Case& c : cases) {
        w.fbPairs[0].endReason = c.reason;
        // Reveals again in each round, because the previous frame cleared the request.
        const std::string text = reveal(0, 0, 0);
        EXPECT_TRUE(hasText(text, std::string("Flush Reason: ") + c.text)) << text;
        EXPECT_TRUE(hasText(text, "Framebuffer Operations(Start)"));
        EXPECT_FALSE(hasText(text, "Framebuffer Operations(End)"));
        EXPECT_TRUE(hasText(text, "Rectangle #0"));
        EXPECT_TRUE(hasText(text, "Call #0"));
    }
}

TEST_F(DebuggerTest, RectangleStepsShowTheirUnsignedFormAndTheSignedStep) {
    // The pair's colour size decides how the fill colour below is decoded.
    pair().colorSiz = 2;
    projection(Projection::Rectangle);
    DrawCall c;
    // Rectangle coordinates have two fraction bits, so 4, 8, 12 and 16 read as 1 to 4 pixels.
    c.rect = FixedPointRect(4, 8, 12, 16);
    // Steps have ten fraction bits: -1024 is -1.0 and 512 is 0.5. The first number shown is the
    // raw 32-bit value, 2^32 - 1024 = 4294966272.
    c.dsdx = -1024;
    c.dtdy = 512;
    // The low half 0xF801 has all five red bits and the alpha bit set, with green and blue zero.
    c.fillColor = 0xFFFFF801; // a 16-bit image: red with alpha, from the low half
    call(c);
    const std::string text = reveal(0, 0, 0);
    EXPECT_TRUE(hasText(text, "Rect: 4 8 12 16 (1.00 2.00 3.00 4.00)")) << text;
    EXPECT_TRUE(hasText(text, "Dsdx: 4294966272 (-1.000000)"));
    EXPECT_TRUE(hasText(text, "Dtdy: 512 (0.500000)"));
    EXPECT_TRUE(hasText(text, "Fill color: 1.000000 0.000000 0.000000 1.000000")) << text;
}

TEST_F(DebuggerTest, TexcoordsShowOnlyWhenBothMaximaReachTheirMinima) {
    pair();
    projection(Projection::Rectangle);
    w.drawData.callTiles.resize(1);
    DrawCall c;
    c.tileCount = 1;
    call(c);
    struct Case {
        int32_t minS, minT, maxS, maxT;
        bool shown;
    };
    // Equal bounds count as reached, so 4 to 4 is shown. The last two cases each fail on one axis
    // only, -1 below 0 in S and 4 below 5 in T, and that is enough to hide both lines.
    const Case cases[] = {{0, 0, 16, 8, true}, {4, 4, 4, 4, true}, {0, 0, -1, 8, false}, {0, 5, 16, 4, false}};
    for (const Case& k : cases) {
        DrawCallTile& tile = w.drawData.callTiles[0];
        tile.minTexcoord[0] = k.minS;
        tile.minTexcoord[1] = k.minT;
        tile.maxTexcoord[0] = k.maxS;
        tile.maxTexcoord[1] = k.maxT;
        debugger.selectedTileIndex = 0;
        const std::string text = reveal(0, 0, 0);
        EXPECT_TRUE(hasText(text, "Texture tile #0:")) << text;
        EXPECT_EQ(hasText(text, "Min Texcoord:"), k.shown) << k.maxS << " " << k.maxT;
    }
}

TEST_F(DebuggerTest, TheOtherModesAndTheGeometryModeAreNamedByField) {
    pair();
    projection(Projection::Rectangle);
    DrawCall c;
    // Threshold compare, full coverage, primitive Z source and decal Z mode add up to 1 + 512 + 4
    // + 3072 = 3589, the number in the node's title.
    c.omL = 1u << 0 | 2u << 8 | 1u << 2 | 3u << 10;
    // Bit 16 is left clear, so the LOD field must show its zero name, G_TL_TILE, between
    // neighbours that are set.
    c.omH = 2u << 20 | 2u << 12 | 3u << 17 | 3u << 14 | 1u << 8 | 1u << 19;
    // Bit 17 is lighting, bit 2 is shading, and 0x3000 sets both cull bits, shown as 12288.
    c.geometryMode = 1u << 17 | 1u << 2 | 0x3000;
    // The cull and smooth shading bits are found through the call's own masks. 0x200 is not set in
    // the geometry mode, so smooth shading reads 0.
    c.cullBothMask = 0x3000;
    c.smoothShadingMask = 0x200;
    call(c);
    const std::string text = reveal(0, 0, 0);
    ASSERT_TRUE(hasText(text, "Other mode low: 3589")) << text;
    // The three nodes open one after the other.
    const ImGuiID scope = indexScope(0, indexScope(0, indexScope(0, debuggerScope())));
    for (const char* node : {"Other mode low", "Other mode high", "Geometry mode"}) {
        press(ImHashStr(node, 0, scope));
    }
    // Opened nodes stay open from one frame to the next, so this frame shows the contents of all
    // three at once.
    const std::string open = frame();
    for (const char* line :
         {"Alpha compare: G_AC_THRESHOLD", "Coverage destination: CVG_DST_FULL", "Z source: G_ZS_PRIM",
          "Z mode: ZMODE_DEC", "Cycle type: G_CYC_COPY", "Texture filtering: G_TF_BILERP",
          "Texture detail: G_TD_SHARPEN | G_TD_DETAIL", "Texture LUT: G_TT_IA16", "Combiner key: G_CK_KEY",
          "Texture LOD: G_TL_TILE", "Texture perspective: G_TP_PERSP", "Lighting: 1", "Cull flags: 12288", "Shading: 1",
          "Shading smooth: 0"}) {
        EXPECT_TRUE(hasText(open, line)) << line << "\n" << open;
    }
}

// The save dialog a zenity stand-in answers: a path, or a cancel.
class AnsweredSaveDialog {
public:
    explicit AnsweredSaveDialog(const std::filesystem::path& folder, const std::string& answer) {
        const char* path = std::getenv("PATH");
        // Copied because the setenv below may invalidate the pointer getenv returned.
        savedPath_ = path != nullptr ? path : "";
        std::filesystem::create_directories(folder / "bin");
        const std::filesystem::path script = folder / "bin" / "zenity";
        // An empty answer plays a cancel: status 1 and no output. Otherwise the path is printed
        // the way zenity does; it stands in single quotes, so it must not contain one itself.
        xlate::test::write_text(script, answer.empty() ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\necho '" + answer + "'\n");
        chmod(script.c_str(), 0755);
        setenv("PATH", ((folder / "bin").string() + ":" + savedPath_).c_str(), 1);
    }
    ~AnsweredSaveDialog() { setenv("PATH", savedPath_.c_str(), 1); }
    AnsweredSaveDialog(const AnsweredSaveDialog&) = delete;
    AnsweredSaveDialog& operator=(const AnsweredSaveDialog&) = delete;

private:
    std::string savedPath_;
};

TEST_F(DebuggerTest, TheShaderDumpsWriteTheGeneratedTextsAndACancelWritesNothing) {
    pair();
    projection(Projection::Rectangle);
    DrawCall c;
    c.renderParams.ccL = 0x00FFFFFF; // a description of its own
    call(c);
    // Generated from the same parameters as the call, so the comparison tests what is dumped and
    // not the wording of the shader.
    const RasterShaderText expected = RasterShader::generateShaderSource(ShaderDescription::of(c.renderParams));
    // An empty folder, so the file of the cancelled case cannot be left over from an earlier run.
    const std::filesystem::path folder = xlate::test::fresh_dir("shader_dump");
    const ImGuiID scope = indexScope(0, indexScope(0, indexScope(0, debuggerScope())));
    struct Case {
        const char* button;
        const char* file; // empty: the dialog is cancelled
        const std::string* text;
    };
    const Case cases[] = {{"Dump Pixel Shader", "pixel.hlsl", &expected.pixelShaderText},
                          {"Dump Vertex Shader", "vertex.hlsl", &expected.vertexShaderText},
                          {"Dump Pixel Shader", "", nullptr}};
    for (const Case& k : cases) {
        const std::filesystem::path target = folder / (k.file[0] != 0 ? k.file : "cancelled.hlsl");
        // Lives for one round only; its destructor puts PATH back before the next round saves it.
        AnsweredSaveDialog dialog(folder, k.file[0] != 0 ? target.string() : "");
        // Opens the call node first, as the dump buttons sit inside it.
        reveal(0, 0, 0);
        debugger.revealSelection = false;
        press(ImHashStr(k.button, 0, scope));
        if (k.text == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(target));
        } else {
            // Read right after the press, so the dialog and the write must both be done before the
            // frame returns.
            EXPECT_EQ(xlate::test::read_text(target), *k.text) << k.button;
        }
    }
}

TEST(DrawCallKeyFill, TheKeyTakesEightTileHashesAndTheCallsModes) {
    Workload w;
    // One tile more than the key has room for, so the ninth hash, 108, must be left out and not
    // written past the array.
    w.drawData.callTiles.resize(9);
    for (uint32_t n = 0; n < 9; n++) {
        w.drawData.callTiles[n].textureHash = n == 1 ? 0 : 100 + n;
    }
    w.drawData.callTiles[3].fromFramebuffer = true; // a tile copy's id counts as well
    DrawCall call;
    call.tileCount = 9;
    call.ccL = 1;
    call.ccH = 2;
    call.omL = 3;
    call.omH = 4;
    call.geometryMode = 5;
    DrawCallKey key;
    // A stale value in the slot of tile 1, whose hash is 0: the fill must overwrite it with 0 and
    // not skip the slot.
    key.tmemHashes[1] = 999;
    fillDrawCallKey(w, call, key);
    const uint64_t expected[8] = {100, 0, 102, 103, 104, 105, 106, 107};
    for (uint32_t n = 0; n < 8; n++) {
        EXPECT_EQ(key.tmemHashes[n], expected[n]) << n;
    }
    EXPECT_EQ(key.combineL, 1u);
    EXPECT_EQ(key.combineH, 2u);
    EXPECT_EQ(key.otherModeL, 3u);
    EXPECT_EQ(key.otherModeH, 4u);
    EXPECT_EQ(key.geometryMode, 5u);
}

TEST(DrawCallNames, ValuesWithoutANameShowThemselves) {
    EXPECT_EQ(textureFormatName(2), "G_IM_FMT_CI");
    // Format 1 has no name although 2 has one, so checking for an upper bound alone would not be
    // enough.
    EXPECT_EQ(textureFormatName(1), "Unknown (1)");
    EXPECT_EQ(textureFormatName(7), "Unknown (7)");
    EXPECT_EQ(pixelSizeName(3), "G_IM_SIZ_32b");
    EXPECT_EQ(pixelSizeName(4), "Unknown (4)");
    // Mirror and clamp are separate bits, so 3 names both; 5 has a bit beyond them and is shown as
    // a number.
    EXPECT_EQ(addressingName(3), "G_TX_MIRROR | G_TX_CLAMP");
    EXPECT_EQ(addressingName(5), "Unknown (5)");
}

} // namespace

} // namespace Glint::test
