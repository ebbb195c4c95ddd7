// The extended commands through the interpreter with the real tables: the
// control command in the no-op slot, the extended opcode shadowing a family
// command, and every extended command's fields reaching the models, written
// with display_list/extended.h as producers write them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display_list/extended.h"
#include "interpreter_tables_fixture.h"
#include "xlate/rdram.h"

namespace Glint::test {
namespace {

namespace dl = display_list;

// These are RDRAM offsets for the tests' own data, kept well apart so that a list, its callee and
// the records do not overwrite each other. Reads through rdram add 0x80000000 to them.
constexpr uint32_t kExtOp = 0x64; // the extended opcode the lists choose
constexpr uint32_t kExtProbeWord = 0x30000;
constexpr uint32_t kExtCallee = 0x40000;
constexpr uint32_t kExtRecords = 0x50000;
constexpr uint32_t kExtColorImageAt = 0x100000;

// Runs lists on one State for the whole test, so whatever a list sets is still set when the next
// one runs. runList takes the words as they are and can test the control commands themselves,
// while runExtended first chooses kExtOp, without which the extended commands would go to the
// family's own table.
class ExtendedCommands : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        start(kText, kData, GBIFamily::F3DEX2);
        // The colour image is 320 pixels wide, which is 1280 in the quarter pixels that rectangles
        // use. The right-edge expectations below all come from that 1280.
        rdp().setColorImage(0, 2, 320, kExtColorImageAt);
    }

    // The builders in extended.h that need several commands return arrays of different lengths, so
    // N is deduced from the argument.
    template <std::size_t N>
    static void append(std::vector<dl::CommandWords>& list, const std::array<dl::CommandWords, N>& commands) {
        list.insert(list.end(), commands.begin(), commands.end());
    }
    // Puts the commands at `address`, then the end of the list.
    void place(uint32_t address, std::vector<dl::CommandWords> list) {
        // The list was taken by value, so the end goes onto a copy and the caller's list can be
        // run again. endList is read at this moment, so a test that changes family must change it
        // first.
        list.push_back({endList, 0});
        for (std::size_t i = 0; i < list.size(); i++) {
            put(address + 8 * static_cast<uint32_t>(i), {list[i].w0, list[i].w1});
        }
    }
    // The interpreter gets the list twice, as an RDRAM offset and as a host pointer, and the two
    // must name the same place.
    void runList(std::vector<dl::CommandWords> list) {
        place(kList, std::move(list));
        interpreter.processDisplayLists(kList, rdram.base() + kList);
    }
    // The commands under the extended opcode kExtOp, chosen first.
    void runExtended(std::vector<dl::CommandWords> commands) {
        // Goes to the front because a command is matched against the extended opcode as it is
        // reached. The control command sits in the family's no-op slot, so it works before any
        // opcode is chosen.
        commands.insert(commands.begin(),
                        dl::extended_control(dl::kExtendedSlotF3dex2, dl::kExtendedSetOpcode, kExtOp));
        runList(std::move(commands));
    }
};

TEST_F(ExtendedCommands, ProbeWritesOneInEitherNumberingAndNotWithoutTheMagic) {
    // Both words start at zero, so a 1 in either can only come from a probe.
    put(kExtProbeWord, {0, 0});
    // A no-op with an address but no magic in w0 comes first, aimed at the second word, and the
    // real probe is aimed at the first. One run thus shows both outcomes.
    runList({{0xE0000000, kExtProbeWord + 4},
             dl::extended_control(dl::kExtendedSlotF3dex2, dl::kExtendedProbe, kExtProbeWord)});
    EXPECT_EQ(rdram.u32(0x80000000 | kExtProbeWord), 1u);
    EXPECT_EQ(rdram.u32(0x80000000 | (kExtProbeWord + 4)), 0u); // no magic: a plain no-op

    start(kSecondText, kSecondData, GBIFamily::F3DEX);
    // The second half runs under F3DEX, where the display list ends with a different opcode, so
    // this has to be set before runList appends it.
    endList = 0xB8000000;
    put(kExtProbeWord, {0});
    // The base is 0x2FF00 and the probe names offset 0x100 in segment 3, which gives 0x30000. The
    // write lands there only if the probe resolves segments.
    rsp().setSegment(3, kExtProbeWord - 0x100);
    runList({dl::extended_control(dl::kExtendedSlotF3d, dl::kExtendedProbe, dl::segmented(3, 0x100))});
    EXPECT_EQ(rdram.u32(0x80000000 | kExtProbeWord), 1u);
}

TEST_F(ExtendedCommands, ProbePastTheRDRAMWindowIsNotWritten) {
    state.setExtendedRDRAM(true);
    // Segment 1 begins at the window's size, so offset 0 is the first byte past the end. The
    // message shows the address without its top bit.
    rsp().setSegment(1, 0x80000000u | static_cast<uint32_t>(xlate::kRdramWindowSize));
    ::testing::internal::CaptureStderr();
    runList({dl::extended_control(dl::kExtendedSlotF3dex2, dl::kExtendedProbe, dl::segmented(1, 0))});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("extended probe at 0x20000000 lies outside RDRAM"), std::string::npos) << said;
}

TEST_F(ExtendedCommands, OpcodeShadowsTheFamilyCommandUntilClearedOrTheFullSync) {
    // The low half, 0x14, is a byte offset into the segment table: 0x14 / 4 = 5.
    const dl::CommandWords segmentFive{0xDB060014, 0x00345600}; // F3DEX2 move word: segment 5
    // With 0xDB as the extended opcode, the segment command is read as extended index 0x060014.
    // That is far past the last command, so it runs nothing and segment 5 keeps its zero.
    runList({dl::extended_control(dl::kExtendedSlotF3dex2, dl::kExtendedSetOpcode, 0xDB),
             {0xDB000000 | dl::kExtGameFramerate, 30},
             segmentFive});
    EXPECT_EQ(interpreter.extendedOpcode(), 0xDB);
    EXPECT_EQ(state.gameFramerateOverride, 30);
    EXPECT_EQ(rsp().segments[5], 0u);

    // The same word follows the clear within one list, so the family's command must be back at the
    // very next command, not only in the next run.
    runList({dl::extended_control(dl::kExtendedSlotF3dex2, dl::kExtendedClearOpcode), segmentFive});
    EXPECT_EQ(interpreter.extendedOpcode(), 0);
    EXPECT_EQ(rsp().segments[5], 0x00345600u);

    // The strength is given in 1024ths, so 2048 becomes 2.0.
    runExtended({dl::extended(kExtOp, dl::kExtDitherNoise, 2048)});
    EXPECT_EQ(interpreter.extendedOpcode(), kExtOp);
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 2.0f);
    // Uses runList on purpose: runExtended would choose the opcode again at the head of the list.
    // The sync must drop the opcode together with the dither strength and the frame rate set by
    // the earlier lists.
    runList({dl::full_sync()});
    EXPECT_EQ(interpreter.extendedOpcode(), 0);
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 1.0f);
    EXPECT_EQ(state.gameFramerateOverride, 0xFFFF);
}

TEST_F(ExtendedCommands, RDPListsCompareTheOpcodeWithItsLowSixBits) {
    // RDP lists number their commands with six bits, and 0xE4 & 0x3F is 0x24. The word below
    // therefore matches although its top byte is 0xE4.
    interpreter.setExtendedOpcode(0x24);
    const uint32_t words[] = {0xE4000000 | dl::kExtGameFramerate, 25};
    put(kList, {words[0], words[1]});
    // An RDP list stops at the end pointer and not at an end command, so 8 bytes past the start
    // means exactly one command.
    interpreter.processRDPLists(kList, rdram.base() + kList, rdram.base() + kList + 8);
    EXPECT_EQ(state.gameFramerateOverride, 25);
    EXPECT_EQ(state.recordingWorkload().drawData.rawPositions.size(), 0u); // no texture rectangle
}

TEST_F(ExtendedCommands, CallReturnsAtTheMatchingEndAndBranchDoesNot) {
    // place adds an end to the callee as well, and that end is what the call and the branch treat
    // differently.
    place(kExtCallee, {dl::extended(kExtOp, dl::kExtDitherNoise, 512)});
    // The callee's end returns to the command after the call, so both values arrive: 512 / 1024 =
    // 0.5 from the callee and 40 from the caller.
    runExtended({dl::extended_control(dl::kExtendedSlotF3dex2, dl::kExtendedCall, kExtCallee),
                 dl::extended(kExtOp, dl::kExtGameFramerate, 40)});
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 0.5f);
    EXPECT_EQ(state.gameFramerateOverride, 40);

    // Both values are put back first, since the call has already left 0.5 and 40 and the checks on
    // the branch would otherwise prove nothing.
    state.setGameFramerateOverride(0xFFFF);
    state.setDitherNoiseStrength(1024);
    // A branch stores no return address, so the callee's end finishes the whole run and the frame
    // rate command after the branch is not reached.
    runExtended({dl::extended_control(dl::kExtendedSlotF3dex2, dl::kExtendedBranch, kExtCallee),
                 dl::extended(kExtOp, dl::kExtGameFramerate, 40)});
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 0.5f);
    EXPECT_EQ(state.gameFramerateOverride, 0xFFFF);
}

TEST_F(ExtendedCommands, AlignedRectanglesTakeTheirOriginsAndFlipSetsBitFourOfTheLeftOne) {
    rdp().setOtherMode(0, 0);
    std::vector<dl::CommandWords> list;
    append(list, dl::extended_texture_rectangle(kExtOp, {.corners = {0, 0, 64, 64},
                                                         .tile = 3,
                                                         .origin_left = 0,
                                                         .origin_right = 256,
                                                         .s = 32,
                                                         .t = 64,
                                                         .dsdx = 0x800,
                                                         .dtdy = 0x200,
                                                         .flip = true}));
    runExtended(list);
    // The left origin was given as 0, so the 16 is the flip flag alone (1 << 4). The right origin
    // stays 256, without the flag.
    EXPECT_EQ(state.drawCall.rectLeftOrigin, 16);
    EXPECT_EQ(state.drawCall.rectRightOrigin, 256);
    EXPECT_EQ(state.drawCall.dsdx, 0x800);
    EXPECT_EQ(state.drawCall.dtdy, 0x200);
    EXPECT_EQ(state.drawCall.textureTile, 3);
    // Origin 256 moves the right edge by a quarter of 320 pixels (320 quarters).
    EXPECT_EQ(state.drawCall.rect.right, 64 + 320);

    list.clear();
    // The right-edge origin adds the full 1280 to both horizontal edges: -40 becomes 1240 and 0
    // becomes 1280. Top and bottom have no origin and stay 8 and 48.
    append(list, dl::extended_fill_rectangle(kExtOp, dl::kOriginRightEdge, dl::kOriginRightEdge, {-40, 8, 0, 48}));
    runExtended(list);
    EXPECT_EQ(state.drawCall.rect, FixedPointRect(1280 - 40, 8, 1280, 48));
}

// One command (or a few) and the model field it must reach.
struct FieldRow {
    const char* what;
    std::vector<dl::CommandWords> commands;
    // Called after the row's commands have run. It gets the State alone and reaches the RSP and
    // RDP models through it. An ASSERT that fails inside leaves only this function, so the later
    // rows still run.
    std::function<void(State&)> check;
};

// Turns a builder's array into the vector that a row or runExtended takes.
template <std::size_t N>
std::vector<dl::CommandWords> words(const std::array<dl::CommandWords, N>& commands) {
    return {commands.begin(), commands.end()};
}

TEST_F(ExtendedCommands, EveryCommandsFieldsReachTheModels) {
    // A viewport and an identity float matrix for the rows that read RDRAM.
    put(kExtRecords, {0x02800000 | 0x01E0, 0x01FF0000, 0x02800000 | 0x01E0, 0x01FF0000});
    // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix. They hold 3 and not 1, so a
    // matrix that was loaded can be told from one left at identity.
    for (uint32_t i = 0; i < 16; i++) {
        rdram.set_f32(0x80000000 | (kExtRecords + 0x100 + 4 * i), i % 5 == 0 ? 3.0f : 0.0f);
    }
    // A vertex record starts with x in the high half of its first word, so x is 10 now. The
    // previous position follows 16 bytes later with x = 4, which makes the velocity 6.
    put(kExtRecords + 0x200, {0x000A0000});
    put(kExtRecords + 0x210, {0x00040000});
    // The vertices come before the vertex-override row, which rewrites their streams.
    const std::vector<FieldRow> rows = {
        {"vertices with previous positions", words(dl::vertices_with_previous(kExtOp, 4, 2, kExtRecords + 0x200)),
         [](State& t) {
             const std::vector<float>& v = t.recordingWorkload().drawData.velocities;
             // Two vertices give three floats each. The second vertex's x is v[3], and it is zero
             // because its records were left empty.
             ASSERT_EQ(v.size(), 6u);
             EXPECT_FLOAT_EQ(v[0], 10.0f - 4.0f); // x now less x before
             EXPECT_FLOAT_EQ(v[3], 0.0f);
         }},
        {"viewport aligned to the right edge", words(dl::extended_viewport(kExtOp, dl::kOriginRightEdge, kExtRecords)),
         [](State& t) {
             // The record's x translation is 0x280 = 640 quarter pixels. The right edge adds 1280,
             // and 1920 / 4 is 480 pixels.
             EXPECT_FLOAT_EQ((*t.rsp).viewport().translateX, (0x280 + 1280) / 4.0f);
             EXPECT_EQ((*t.rsp).viewportOriginStack[0], dl::kOriginRightEdge);
         }},
        {"scissor aligned", words(dl::extended_scissor(kExtOp, 2, 512, dl::kOriginRightEdge, {4, 8, -4, 200})),
         [](State& t) {
             // Each edge has its own origin: 512 is half of 1024, so the left one moves by 640 to
             // 644, while the right one counts back from 1280 to 1276.
             EXPECT_EQ((*t.rdp).scissor(), FixedPointRect(4 + 640, 8, 1280 - 4, 200));
             EXPECT_EQ((*t.rdp).scissorMode(), 2);
         }},
        {"rectangle alignment", words(dl::rectangle_align(kExtOp, 7, 9, {-1, -2, 3, 4})),
         [](State& t) {
             const AlignRecord& a = (*t.rdp).rectAlign;
             EXPECT_EQ(a.originLeft, 7);
             EXPECT_EQ(a.originRight, 9);
             EXPECT_EQ(a.offsetLeft, -1);
             EXPECT_EQ(a.offsetTop, -2);
             EXPECT_EQ(a.offsetRight, 3);
             EXPECT_EQ(a.offsetBottom, 4);
             // This command carries no bounds, so the minimum stays at the lowest value and limits
             // nothing. The scissor row below does give bounds.
             EXPECT_EQ(a.minX, INT32_MIN);
         }},
        {"viewport alignment", words(dl::viewport_align(kExtOp, 300, -12, 20)),
         [](State& t) {
             EXPECT_EQ((*t.rsp).viewportOrigin, 300);
             EXPECT_EQ((*t.rsp).viewportOffsetX, -12);
             EXPECT_EQ((*t.rsp).viewportOffsetY, 20);
         }},
        {"scissor alignment", words(dl::scissor_align(kExtOp, 1, 2, {5, 6, 7, 8}, {-100, -50, 900, 700})),
         [](State& t) {
             const AlignRecord& a = (*t.rdp).scissorAlign;
             EXPECT_EQ(a.originLeft, 1);
             EXPECT_EQ(a.originRight, 2);
             EXPECT_EQ(a.offsetBottom, 8);
             EXPECT_EQ(a.minX, -100);
             EXPECT_EQ(a.minY, -50);
             EXPECT_EQ(a.maxX, 900);
             EXPECT_EQ(a.maxY, 700);
         }},
        {"game frame rate",
         {dl::extended(kExtOp, dl::kExtGameFramerate, 0x1003C)},
         [](State& t) { EXPECT_EQ(t.gameFramerateOverride, 60); }},
        {"draw flags",
         {dl::extended(kExtOp, dl::kExtDrawFlag0, 1), dl::extended(kExtOp, dl::kExtDrawFlags12, 3),
          dl::extended(kExtOp, dl::kExtDrawFlag3, 1)},
         [](State& t) { EXPECT_EQ((*t.rdp).extendedDrawFlags, 0xFu); }},
        {"force branch",
         {dl::extended(kExtOp, dl::kExtForceBranch, 1)},
         [](State& t) { EXPECT_TRUE((*t.rsp).forceBranch); }},
        {"render to RAM",
         {dl::extended(kExtOp, dl::kExtRenderToRam, 1)},
         [](State& t) { EXPECT_EQ(t.renderToRAMOverride, 1); }},
        {"dither noise",
         {dl::extended(kExtOp, dl::kExtDitherNoise, 0x600)},
         [](State& t) { EXPECT_FLOAT_EQ(t.ditherNoiseStrength, 1.5f); }},
        {"extended addressing",
         {dl::extended(kExtOp, dl::kExtExtendedRdram, 1)},
         [](State& t) { EXPECT_TRUE(t.extendedRDRAM); }},
        {"projection and view adjustment",
         {dl::extended(kExtOp, dl::kExtProjectionAdjustment, kExtRecords + 0x100),
          dl::extended(kExtOp, dl::kExtViewAdjustment, kExtRecords + 0x100)},
         [](State& t) {
             EXPECT_FLOAT_EQ((*t.rsp).projectionAdjustment[0][0], 3.0f);
             EXPECT_FLOAT_EQ((*t.rsp).viewAdjustment[3][3], 3.0f);
         }},
        {"near clipping off",
         {dl::extended(kExtOp, dl::kExtNearClipping, 0)},
         [](State& t) { EXPECT_EQ((*t.rsp).noNearClipping, 1); }},
        {"float matrix loads the modelview (push bit inverted)",
         words(dl::float_matrix(kExtOp, 0x02 | 0x01, kExtRecords + 0x100)),
         [](State& t) {
             // Bit 0x01 set means no push, so the index stays at its base of 1 and the matrix
             // replaces the one on top.
             EXPECT_EQ((*t.rsp).modelViewIndex, 1);
             EXPECT_FLOAT_EQ((*t.rsp).modelView()[1][1], 3.0f);
         }},
        {"vertex override", words(dl::vertex_override(kExtOp, 1, true, 0x1234, 0x5678)),
         [](State& t) {
             const VertexOverride& o = (*t.rsp).vertexOverrides[1];
             EXPECT_TRUE(o.enabled);
             EXPECT_EQ(o.sourceAddress, 0x1234u);
             EXPECT_EQ(o.baseAddress, 0x5678u);
         }},
        {"extended coordinates",
         {dl::extended_coordinates(kExtOp, -8, 1202)},
         [](State& t) {
             // Coordinates come in quarter pixels: -8 / 4 = -2 and 1202 / 4 = 300.5.
             EXPECT_FLOAT_EQ(t.extendedCoordinates[0], -2.0f);
             EXPECT_FLOAT_EQ(t.extendedCoordinates[1], 300.5f);
         }},
        {"rectangle flag",
         {dl::extended(kExtOp, dl::kExtRectangleFlag, 0x6)},
         [](State& t) { EXPECT_EQ((*t.rdp).rectFlag, 2); }},
    };
    // Rows run in order on one State, so a row may rely on, or be disturbed by, those before it.
    // Some pass more bits than the field keeps: 0x1003C arrives as frame rate 60 (0x3C), and
    // rectangle flag 0x6 arrives as 2.
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.what);
        runExtended(row.commands);
        row.check(state);
    }
    // The vertex depth test keeps the slot's vertex for its end.
    rsp().vertexGlobalIndex[3] = 42;
    // The low byte of 0x103 names slot 3, so the stored index is the 42 put there above.
    runExtended({dl::extended(kExtOp, dl::kExtVertexTestZ, 0x103)});
    EXPECT_EQ(rsp().vertexTestZIndex, 42u);
    runExtended({dl::extended(kExtOp, dl::kExtEndVertexTestZ)});
    EXPECT_EQ(rsp().vertexTestZMode, 0);
}

TEST_F(ExtendedCommands, TransformGroupsPushPopAndTakeEveryField) {
    // Neighbouring fields hold different values, so a field decoded from the bits beside it would
    // fail its check.
    const dl::TransformGroupFields fields{.id = 0x77,
                                          .push = true,
                                          .group_flag = 0,
                                          .position = 1,
                                          .rotation = 0,
                                          .scale = 3,
                                          .skew = 1,
                                          .perspective = 0,
                                          .vertex = 2,
                                          .texcoord = 1,
                                          .tile = 0,
                                          .look_at = 1,
                                          .order = 2,
                                          .aspect = 3,
                                          .editable = 1};
    runExtended(words(dl::transform_group(kExtOp, fields)));
    // The index counts the levels in use and starts at 1, so the pushed group is entry 1. The
    // assertion stops the test before that entry is read if nothing was pushed.
    ASSERT_EQ(rsp().modelViewGroupIndex, 2);
    const TransformGroup& g = rsp().modelViewGroups[1];
    EXPECT_EQ(g.groupId, 0x77u);
    EXPECT_EQ(g.groupFlag, 0);
    EXPECT_EQ(g.position, 1);
    EXPECT_EQ(g.rotation, 0);
    EXPECT_EQ(g.scale, 3);
    EXPECT_EQ(g.skew, 1);
    EXPECT_EQ(g.perspective, 0);
    EXPECT_EQ(g.vertex, 2);
    EXPECT_EQ(g.texcoord, 1);
    EXPECT_EQ(g.tile, 0);
    EXPECT_EQ(g.lookAt, 1);
    EXPECT_EQ(g.order, 2);
    EXPECT_EQ(g.aspect, 3);
    EXPECT_EQ(g.editable, 1);

    runExtended(words(dl::transform_group(kExtOp, {.id = 5, .push = true, .projection = true})));
    EXPECT_EQ(rsp().projectionGroupIndex, 2);
    // The pop's projection flag is w1 bit 8.
    runExtended({dl::pop_transform_groups(kExtOp, 1, false)});
    EXPECT_EQ(rsp().modelViewGroupIndex, 1);
    EXPECT_EQ(rsp().projectionGroupIndex, 2);
    // Asks for three pops where only one group was pushed. The stack stops at its base level of 1.
    runExtended({dl::pop_transform_groups(kExtOp, 3, true)});
    EXPECT_EQ(rsp().projectionGroupIndex, 1);
}

TEST_F(ExtendedCommands, StacksHoldSixteenLevelsAndAnEmptyPopChangesNothing) {
    struct Stack {
        // The matching pop has the next index, which is why the loop below runs s.push + 1.
        uint32_t push;
        std::function<int(State&)> index;
    };
    const Stack stacks[] = {
        {dl::kExtPushViewport, [](State& t) { return (*t.rsp).viewportIndex; }},
        {dl::kExtPushScissor, [](State& t) { return (*t.rdp).scissorIndex; }},
        {dl::kExtPushOtherMode, [](State& t) { return (*t.rsp).otherModeIndex; }},
        {dl::kExtPushCombine, [](State& t) { return (*t.rdp).combineIndex; }},
        {dl::kExtPushProjection, [](State& t) { return (*t.rsp).projectionIndex; }},
        {dl::kExtPushEnvColour, [](State& t) { return (*t.rdp).envColorIndex; }},
        {dl::kExtPushBlendColour, [](State& t) { return (*t.rdp).blendColorIndex; }},
        {dl::kExtPushFogColour, [](State& t) { return (*t.rdp).fogColorIndex; }},
        {dl::kExtPushFillColour, [](State& t) { return (*t.rdp).fillColorIndex; }},
        {dl::kExtPushPrimColour, [](State& t) { return (*t.rdp).primColorIndex; }},
        {dl::kExtPushGeometryMode, [](State& t) { return (*t.rsp).geometryModeIndex; }},
    };
    for (const Stack& s : stacks) {
        SCOPED_TRACE(s.push);
        // The base level counts as one, so 15 of the 20 pushes fit and the last 5 are refused at
        // 16. Of the 20 pops, 15 then take effect and 5 meet the base level.
        runExtended(std::vector<dl::CommandWords>(20, dl::extended(kExtOp, s.push)));
        EXPECT_EQ(s.index(state), 16);
        runExtended(std::vector<dl::CommandWords>(20, dl::extended(kExtOp, s.push + 1)));
        EXPECT_EQ(s.index(state), 1);
    }
    // An empty pop leaves the colour and its draw status alone.
    rdp().setEnvColor(0x11223344);
    // Cleared after the colour is set, so an EnvColor bit found later can only come from the pop.
    state.drawStatus.clear();
    runExtended({dl::extended(kExtOp, dl::kExtPopEnvColour)});
    EXPECT_FLOAT_EQ(rdp().envColor().y, 0x22 / 255.0f);
    EXPECT_FALSE(state.drawStatus.isBitSet(static_cast<uint32_t>(DrawAttribute::EnvColor)));
}

TEST_F(ExtendedCommands, IndicesFromFiftyTwoRunNothing) {
    // Tries the first index past the table, one in the middle and the largest that fits the 24
    // bits below the opcode.
    for (uint32_t index : {52u, 0x100u, 0xFFFFFFu}) {
        put(kList, {(kExtOp << 24) | index, 7, 0, 0});
        const uint8_t* c = rdram.base() + kList;
        // Getting the same pointer back means that no further command was consumed.
        EXPECT_EQ(Interpreter::defaultExtendedCallback(state, c), c) << index;
    }
    // Index 0 has no handler either, and 51 is the last that has one.
    EXPECT_EQ(extendedCommandTable[0], nullptr);
    EXPECT_NE(extendedCommandTable[51], nullptr);
}

} // namespace
} // namespace Glint::test
