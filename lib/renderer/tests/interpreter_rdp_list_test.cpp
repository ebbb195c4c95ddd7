// RDP-list mode: command lengths, spans that end inside a command and the
// carry that completes it from the next span.
#include <vector>

#include <gtest/gtest.h>

#include "interpreter_fixture.h"
#include "xlate/rdram.h"

namespace Glint::test {

namespace {

// Writes hand-made RDP commands into emulated memory, runs them through processRDPLists as one or
// more spans, and compares the scene's trace with the entries expected. Every 32-bit word of a
// command takes part in its trace entry, so a lost or misplaced word shows as a wrong sum. The
// bytes of an unfinished command live in the scene's state, so the spans of one case must follow
// each other without a gap on the same scene.
constexpr uint32_t kSpan = 0x4000;

// A command of `words` 8-byte words with opcode op; its words are i + 1.
std::vector<uint32_t> command(uint32_t op, uint32_t words) {
    std::vector<uint32_t> out(2 * words);
    for (uint32_t i = 0; i < out.size(); i++) {
        out[i] = i + 1;
    }
    // Replaces the 1 the loop stored, so a one-word sync is 0x29000000 followed by 2.
    out[0] = op << 24;
    return out;
}

// The trace entry rdpRecord makes for such a command.
uint32_t recorded(uint32_t op, uint32_t words) {
    uint32_t sum = 0;
    for (uint32_t word : command(op, words)) {
        sum += word;
    }
    // The mask drops the opcode that the first word brought into the sum. For opcode 0x24 with two
    // words the rest is 2 + 3 + 4, giving 0x24000009.
    return op << 24 | (sum & 0xFFFFFF);
}

struct RdpScene : Scene {
    // Writes the commands one after another from kSpan; returns the end.
    uint32_t write(const std::vector<std::vector<uint32_t>>& commands) {
        uint32_t at = kSpan;
        for (const auto& c : commands) {
            for (uint32_t word : c) {
                rdram.set_u32(0x80000000 | at, word);
                at += 4;
            }
        }
        return at;
    }
    // The start goes in twice, as an RDRAM offset and as a host pointer; the end is exclusive.
    void span(uint32_t from, uint32_t to) { interpreter.processRDPLists(from, rdram.base() + from, rdram.base() + to); }
};

TEST(InterpreterRDPList, CommandLengths) {
    const RDPListState rdp;
    // Lengths in 8-byte words: 4 for the edges, plus 8 for shade (bit 2), 8 for texture (bit 1)
    // and 2 for depth (bit 0).
    const uint8_t triangles[8] = {4, 6, 12, 14, 12, 14, 20, 22};
    for (uint32_t op = 0; op < 64; op++) {
        uint8_t expected = 1;
        if (op >= 0x08 && op <= 0x0F) {
            expected = triangles[op - 8];
        } else if (op == 0x24 || op == 0x25) {
            expected = 2;
        }
        EXPECT_EQ(rdp.commandLength[op], expected) << "op " << op;
    }
}

TEST(InterpreterRDPList, SpansRunCarryAndComplete) {
    struct Case {
        const char* name;
        std::vector<uint32_t> cuts; // span boundaries after kSpan, in bytes
        std::vector<std::vector<uint32_t>> commands;
        std::vector<uint32_t> trace;
        uint32_t carryLength;
    };
    const auto tri = command(0x0F, 22);
    const auto sync = command(0x29, 1);
    const auto texRect = command(0x24, 2);
    const auto flipRect = command(0x25, 2);
    // The triangle takes 176 bytes and the sync 8, hence 184. In the three-span case 136 bytes are
    // missing after the first cut, and the middle span brings only 40.
    const std::vector<Case> cases = {
        {"an empty span runs nothing", {0, 0}, {sync}, {}, 0},
        {"whole commands in one span", {0, 24}, {texRect, sync}, {recorded(0x24, 2), recorded(0x29, 1)}, 0},
        {"a 22-word triangle over two spans", {0, 80, 184}, {tri, sync}, {recorded(0x0F, 22), recorded(0x29, 1)}, 0},
        {"over three spans, the middle shorter than the missing bytes",
         {0, 40, 80, 184},
         {tri, sync},
         {recorded(0x0F, 22), recorded(0x29, 1)},
         0},
        {"a cut flipped texture rectangle waits for its second word", {0, 8}, {flipRect}, {}, 8},
        {"a command ending exactly at the end is complete", {0, 176}, {tri}, {recorded(0x0F, 22)}, 0},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, since a carry left by one would be completed by the next.
        RdpScene scene;
        scene.write(c.commands);
        for (std::size_t i = 0; i + 1 < c.cuts.size(); i++) {
            scene.span(kSpan + c.cuts[i], kSpan + c.cuts[i + 1]);
        }
        EXPECT_EQ(scene.trace, c.trace) << c.name;
        EXPECT_EQ(scene.state.rdp->rdpList.carryLength, c.carryLength) << c.name;
    }
}

TEST(InterpreterRDPList, ANullEndRunsNothingButCountsTheList) {
    RdpScene scene;
    scene.write({command(0x29, 1)});
    scene.armFramebufferCheck();
    // A valid command lies at the start, so only the null end can explain the empty trace.
    scene.interpreter.processRDPLists(kSpan, scene.rdram.base() + kSpan, nullptr);
    EXPECT_TRUE(scene.trace.empty());
    EXPECT_EQ(scene.state.displayListCounter, 1u);
    EXPECT_EQ(scene.framebufferChecks(), 1u);
}

TEST(InterpreterRDPList, TheExtendedOpcodeCountsOneWord) {
    RdpScene scene;
    // 0x24 is two words in the table, but as the extended opcode it is one.
    scene.write({{0x24000000 | kExtendedMarkIndex, 0}, command(0x29, 1)});
    // With the table's two words the sync would be swallowed as the second word and leave no entry
    // of its own.
    scene.interpreter.setExtendedOpcode(0x24);
    scene.span(kSpan, kSpan + 16);
    EXPECT_EQ(scene.trace, (std::vector<uint32_t>{kSpan | kExtendedBit, recorded(0x29, 1)}));
}

TEST(InterpreterRDPList, ASpanReachingPastRDRAMIsCut) {
    RdpScene scene;
    const uint32_t last = static_cast<uint32_t>(xlate::kRdramWindowSize) - 8;
    scene.rdram.set_u32(0x80000000 | last, 0x29000000);
    // The end lies far beyond the window, yet only the command in its last 8 bytes may run.
    scene.interpreter.processRDPLists(last, scene.rdram.base() + last, scene.rdram.base() + last + 0x10000);
    EXPECT_EQ(scene.trace, (std::vector<uint32_t>{0x29000000}));
}

} // namespace

} // namespace Glint::test
