// Walking display lists: calls, branches and ends with and without stack
// entries, unknown and consuming commands, extended-opcode shadowing, the
// bounds on runaway lists, and the microcode selection that precedes a run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interpreter_fixture.h"
#include "xlate/rdram.h"

namespace Glint::test {

namespace {

// Runs short hand-written display lists through the interpreter and compares the addresses at
// which handlers ran with an expected trace. A test makes a Scene, has it recognise a microcode,
// writes commands to RDRAM and calls run; without the recognition step no command is reached.
// Calls, branches, ends, marks and extended commands each add their address to the trace, while
// unknown opcodes leave none. The later tests skip the walk and call loadUCodeGBI directly,
// watching the current table, the hooks and stderr. Command words are built with the opcode in the
// top byte, and the low part must fit in 24 bits because it is not masked.
constexpr uint32_t w0(uint32_t op, uint32_t low = 0) {
    return op << 24 | low;
}

// Words come in pairs, two to a command, so command n of a list sits at its address + 8 * n. The
// trace holds the expected handler addresses in the order they run, including the end commands.
struct WalkCase {
    const char* name;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> lists; // address, words
    std::vector<uint32_t> trace;
};

TEST(InterpreterWalk, CallsBranchesAndEndsFollowTheStack) {
    // Bit 16 of a call's first word turns it into a branch, which pushes no return address. In the
    // second case the call at 0x1000 runs 0x2000 and 0x2008, and the end there resumes at 0x1008.
    // In the branch case the end at 0x2008 finds an empty stack and ends the run instead.
    const std::vector<WalkCase> cases = {
        {"end with an empty stack ends the run",
         {{0x1000, {w0(kMark), 0, w0(kEnd), 0, w0(kMark), 0}}},
         {0x1000, 0x1008}},
        {"call resumes after itself at the end of the called list",
         {{0x1000, {w0(kCall), 0x2000, w0(kMark), 0, w0(kEnd), 0}}, {0x2000, {w0(kMark), 0, w0(kEnd), 0}}},
         {0x1000, 0x2000, 0x2008, 0x1008, 0x1010}},
        {"nested calls unwind in order",
         {{0x1000, {w0(kCall), 0x2000, w0(kEnd), 0}},
          {0x2000, {w0(kCall), 0x3000, w0(kEnd), 0}},
          {0x3000, {w0(kEnd), 0}}},
         {0x1000, 0x2000, 0x3000, 0x2008, 0x1008}},
        {"a branch lands on its target, not 8 bytes after",
         {{0x1000, {w0(kCall, 1 << 16), 0x2000, w0(kMark), 0}}, {0x2000, {w0(kMark), 0, w0(kEnd), 0}}},
         {0x1000, 0x2000, 0x2008}},
        {"a branch to RDRAM offset 0 runs the command there",
         {{0x1000, {w0(kCall, 1 << 16), 0}}, {0, {w0(kEnd), 0}}},
         {0x1000, 0}},
        {"unknown opcodes are skipped",
         {{0x1000, {w0(0x77), 0xFFFFFFFF, w0(kMark), 0, w0(kEnd), 0}}},
         {0x1008, 0x1010}},
        {"a handler may consume the next command",
         {{0x1000, {w0(kConsumeNext), 0, w0(kMark), 0, w0(kMark), 0, w0(kEnd), 0}}},
         {0x1000, 0x1010, 0x1018}},
    };
    for (const WalkCase& c : cases) {
        // A fresh scene for each case keeps the trace, the stack and the RDRAM contents of one
        // list out of the next.
        Scene scene;
        scene.recogniseF3DEX();
        for (const auto& [address, words] : c.lists) {
            for (std::size_t i = 0; i < words.size(); i++) {
                scene.rdram.set_u32(0x80000000 | (address + 4 * static_cast<uint32_t>(i)), words[i]);
            }
        }
        scene.run(0x1000);
        EXPECT_EQ(scene.trace, c.trace) << c.name;
        // Each taken call must have been popped by an end, and a branch must have left nothing
        // behind.
        EXPECT_EQ(scene.state.displayListStack.depth(), 0u) << c.name;
    }
}

TEST(InterpreterWalk, EachRunCountsTheListAndChecksFramebuffers) {
    Scene scene;
    scene.recogniseF3DEX();
    scene.put(0x1000, {w0(kEnd), 0});
    scene.armFramebufferCheck();
    scene.run(0x1000);
    // The check is armed again because a run clears the request; armed only once, the second run
    // would have nothing to do and the count would stay at 1.
    scene.armFramebufferCheck();
    scene.run(0x1000);
    EXPECT_EQ(scene.state.displayListAddress, 0x1000u);
    EXPECT_EQ(scene.state.displayListCounter, 2u);
    EXPECT_EQ(scene.framebufferChecks(), 2u);
    EXPECT_FALSE(scene.state.checkRAMNeeded);
}

TEST(InterpreterWalk, WithoutARecognisedMicrocodeTheListIsNotWalked) {
    Scene scene;
    scene.put(0x1000, {w0(kMark), 0, w0(kEnd), 0});
    scene.armFramebufferCheck();
    scene.run(0x1000);
    EXPECT_TRUE(scene.trace.empty());
    // The list still counts and the framebuffer check still runs: this bookkeeping does not depend
    // on having a command table.
    EXPECT_EQ(scene.state.displayListCounter, 1u);
    EXPECT_EQ(scene.framebufferChecks(), 1u);
}

TEST(InterpreterWalk, ExtendedOpcodeShadowsTheFamilyHandlerUntilCleared) {
    Scene scene;
    scene.recogniseF3DEX();
    // The low bits of the first word hold an index that matters only while kMark is the extended
    // opcode. The first run therefore reaches the extended handler, which sets kExtendedBit in its
    // trace entry, and the second run sends the same command to the ordinary mark handler.
    scene.put(0x1000, {w0(kMark, kExtendedMarkIndex), 0, w0(kEnd), 0});
    scene.interpreter.setExtendedOpcode(kMark);
    scene.run(0x1000);
    scene.interpreter.clearExtendedOpcode();
    scene.run(0x1000);
    EXPECT_EQ(scene.trace, (std::vector<uint32_t>{0x1000 | kExtendedBit, 0x1008, 0x1000, 0x1008}));

    // Set and cleared by commands of the list, it holds from the next one on.
    scene.trace.clear();
    // A second word of 1 sets the extended opcode and 0 clears it. Of the three identical marks at
    // 0x2000, 0x2010 and 0x2020, only the middle one lies between the two and is shadowed.
    scene.put(0x2000, {w0(kMark, kExtendedMarkIndex), 0, w0(kShadowMarks), 1, w0(kMark, kExtendedMarkIndex), 0,
                       w0(kShadowMarks), 0, w0(kMark, kExtendedMarkIndex), 0, w0(kEnd), 0});
    scene.run(0x2000);
    EXPECT_EQ(scene.trace, (std::vector<uint32_t>{0x2000, 0x2008, 0x2010 | kExtendedBit, 0x2018, 0x2020, 0x2028}));
}

TEST(InterpreterWalk, ExtendedIndexBeyondTheTableDoesNothing) {
    Scene scene;
    scene.recogniseF3DEX();
    // The count itself is the first index past the table. The command must not fall back to the
    // ordinary mark handler either, so the trace starts with the end at 0x1008.
    scene.put(0x1000, {w0(kMark, kExtendedCommandCount), 0, w0(kEnd), 0});
    scene.interpreter.setExtendedOpcode(kMark);
    scene.run(0x1000);
    EXPECT_EQ(scene.trace, (std::vector<uint32_t>{0x1008}));
}

TEST(InterpreterWalk, AListThatBranchesToItselfEndsAtTheCommandLimit) {
    Scene scene;
    scene.recogniseF3DEX();
    scene.put(0x1000, {w0(kCall, 1 << 16), 0x1000});
    testing::internal::CaptureStderr();
    scene.run(0x1000);
    scene.run(0x1000);
    const std::string err = testing::internal::GetCapturedStderr();
    // The limit applies to each run afresh, so two runs trace twice the maximum, but the message
    // appears a single time. The branch pushes nothing, so only the command limit can stop this
    // list.
    EXPECT_EQ(scene.trace.size(), 2 * Interpreter::kMaxCommandsPerList);
    EXPECT_EQ(err, "[brx][dl] display list at 0x1000 ran 1048576 commands without ending; ended\n");
}

TEST(InterpreterWalk, SelfCallsStopAtTheStackDepthAndTheNextTaskStartsEmpty) {
    Scene scene;
    scene.recogniseF3DEX();
    // Calls itself with no end: 64 calls are taken, the 65th is refused and
    // the walk runs on through zeros (skipped) to the command limit.
    scene.put(0x1000, {w0(kCall), 0x1000});
    testing::internal::CaptureStderr();
    scene.run(0x1000);
    const std::string err = testing::internal::GetCapturedStderr();
    // No end is ever reached, so the 64 return addresses are still on the stack when the run
    // stops.
    EXPECT_EQ(scene.state.displayListStack.depth(), DisplayListStack::kMaxDepth);
    EXPECT_NE(err.find("display-list stack full at 64 calls"), std::string::npos) << err;

    scene.trace.clear();
    // Each leftover return would point to 0x1008, after the self-call, and this end would pop it
    // and carry on there. The mark behind the end shows up in the trace if the end fails to stop
    // the walk.
    scene.put(0x5000, {w0(kEnd), 0, w0(kMark), 0});
    scene.run(0x5000);
    // The stale returns of the first task are gone: the end ends the run.
    EXPECT_EQ(scene.trace, (std::vector<uint32_t>{0x5000}));
}

TEST(InterpreterWalk, ListsStopAtTheEdgeOfRDRAM) {
    struct Case {
        const char* name;
        uint32_t start;
        std::vector<uint32_t> words;
        std::vector<uint32_t> trace;
    };
    // Sixteen bytes below the edge leaves room for exactly two commands, so both marks run and the
    // step after the second leaves the window.
    const uint32_t last = static_cast<uint32_t>(xlate::kRdramWindowSize) - 16;
    // In the branch cases the mark after the branch must stay out of the trace: a bad target ends
    // the list and does not resume behind the branch. The target 0xFFFFFFF0 lies so high that
    // adding 16 to it wraps to 0 in 32 bits, so a bounds test done on such a sum would let it
    // through.
    const std::vector<Case> cases = {
        {"running off the end", last, {w0(kMark), 0, w0(kMark), 0}, {last, last + 8}},
        {"a branch past the window", 0x1000, {w0(kCall, 1 << 16), 0x20000000, w0(kMark), 0}, {0x1000}},
        {"a branch far outside", 0x1000, {w0(kCall, 1 << 16), 0xFFFFFFF0u, w0(kMark), 0}, {0x1000}},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.recogniseF3DEX();
        for (std::size_t i = 0; i < c.words.size(); i++) {
            scene.rdram.set_u32(0x80000000 | (c.start + 4 * static_cast<uint32_t>(i)), c.words[i]);
        }
        testing::internal::CaptureStderr();
        scene.run(c.start);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(scene.trace, c.trace) << c.name;
        EXPECT_EQ(err, "[brx][dl] display list left RDRAM; the list ends there\n") << c.name;
    }
}

// The hooks below are lambdas without captures, so their counts have to live in static members.
// These outlast a scene and must be set to zero before use.
struct HookCounts {
    static inline int taskStarts = 0;
    static inline int microcodeLoads = 0;
};

TEST(InterpreterLoadUCode, TheSamePairIsRecognisedOnceButRunsTheHookEveryTime) {
    Scene scene;
    scene.state.rsp->noNearClipping = 0xEE; // replaced by the recognised table's
    scene.recogniseF3DEX();                 // first pair, task start
    GBI* gbi = scene.interpreter.gbiManager().getGBIForUCode(scene.rdram.base(), kText, kData);
    ASSERT_EQ(gbi, scene.interpreter.currentGBI());
    // Bits 8-15 of the table's flags supply the value.
    EXPECT_EQ(scene.state.rsp->noNearClipping, (gbi->flags >> 8) & 0xFF);
    HookCounts::taskStarts = HookCounts::microcodeLoads = 0;
    gbi->taskStartHook = [](State&) { HookCounts::taskStarts++; };
    gbi->microcodeLoadHook = [](State&) { HookCounts::microcodeLoads++; };

    // Every load finds an open call; each flush records it.
    const auto load = [&](uint32_t text, uint32_t data, bool taskStart) {
        // One triangle makes the open draw call non-empty, so a flush has something to record.
        scene.state.drawCall.triangleCount = 1;
        scene.interpreter.loadUCodeGBI(text, data, taskStart);
    };
    testing::internal::CaptureStderr();
    load(kText, kData, true);
    // The low three bits, and in the next call bits 24 and 25, do not count as a change of
    // address. If they did, the pair would be looked up again.
    load(kText | 7, kData | 5, true);
    load(kText | 0x3000000, kData | 0x1000000, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << "recognised again";
    EXPECT_EQ(HookCounts::taskStarts, 2);
    // Of the three loads, the two with taskStart true ran the task-start hook and the one with
    // false ran the other; no load runs both.
    EXPECT_EQ(HookCounts::microcodeLoads, 1);
    // Only the microcode-load call closes the draw call first.
    EXPECT_EQ(scene.state.recordingWorkload().drawCallCount, 1u);
}

TEST(InterpreterLoadUCode, AnUnrecognisedPairIsReportedOncePerChange) {
    Scene scene;
    scene.recogniseF3DEX();
    testing::internal::CaptureStderr();
    scene.interpreter.loadUCodeGBI(0x200000, 0x280000, true);
    // The failed pair is remembered too, so repeating it prints nothing more.
    scene.interpreter.loadUCodeGBI(0x200000, 0x280000, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene.interpreter.currentGBI(), nullptr);
    EXPECT_EQ(err, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
    // Back to the known pair: recognised again, and the table kept its fill.
    scene.interpreter.loadUCodeGBI(kText, kData, true);
    EXPECT_NE(scene.interpreter.currentGBI(), nullptr);
    EXPECT_EQ(scene.interpreter.currentGBI()->handlers[kEnd] != nullptr, true);
}

TEST(InterpreterLoadUCode, TheFirstPairIsIdentifiedEvenAtAddressZero) {
    Scene scene;
    writeSegment(scene.rdram, 0, 0x100, 3);
    writeSegment(scene.rdram, 0x800, 0x80, 4);
    scene.rows.add(true, 0x100, xxhsumOfSegment(scene.rdram, 0, 0x100), {"F3DEX 1.23"});
    scene.rows.add(false, 0x80, xxhsumOfSegment(scene.rdram, 0x800, 0x80), {"F3DEX 1.23"});
    scene.rows.install(scene.interpreter.gbiManager());
    // This first load makes (0, 0x800) the current pair. The next call changes the data address
    // alone, and since the data row added above describes the segment at 0x800, nothing matches at
    // 0.
    scene.interpreter.loadUCodeGBI(0, 0x800, true);
    scene.interpreter.loadUCodeGBI(0, 0, true);
    EXPECT_EQ(scene.interpreter.currentGBI(), nullptr) << "(0, 0) after (0, 0x800) is a change";
    Scene fresh;
    writeSegment(fresh.rdram, 0, 0x100, 3);
    fresh.rows.add(true, 0x100, xxhsumOfSegment(fresh.rdram, 0, 0x100), {"F3DEX 1.23"});
    // One segment is entered as both text and data so that the pair (0, 0) can match. A new
    // interpreter must look it up even though both addresses equal zero-initialised values; taking
    // it as unchanged would leave the table null.
    fresh.rows.add(false, 0x100, xxhsumOfSegment(fresh.rdram, 0, 0x100), {"F3DEX 1.23"});
    fresh.rows.install(fresh.interpreter.gbiManager());
    fresh.interpreter.loadUCodeGBI(0, 0, true);
    EXPECT_NE(fresh.interpreter.currentGBI(), nullptr);
}

} // namespace

} // namespace Glint::test
