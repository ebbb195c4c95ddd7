// The display-list checker that every list test walks its lists with: a
// well-formed list that uses segments, a call, a branch, vertices, triangles
// and RDP commands passes with every command seen at its depth; each kind of
// malformed command fails with a message that names it.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using ::testing::HasSubstr;
using xlate::test::DisplayListRules;
using xlate::test::walk_display_list;

// Tests write through 0x80000000-based addresses, while the lists and the walk's results use
// physical ones: this list is reported at 0x00100000. A segmented address has the segment in its
// top byte, so 0x01000000 is segment 1 plus 0, which command 1 maps to 0x00110000.
constexpr uint32_t kTop = 0x80100000;
constexpr uint32_t kCallee = 0x80110000; // segment 1 + 0
constexpr uint32_t kTail = 0x80100100;   // where the top list branches to
constexpr uint32_t kMatrix = 0x80120000;
constexpr uint32_t kVertices = 0x80130000; // three vertices
constexpr uint32_t kColourImage = 0x80300000;

// The top list, command by command.
const std::vector<std::vector<uint32_t>> kTopList = {
    {0xBC000006, 0},          // 0: segment 0 = 0
    {0xBC000406, 0x00110000}, // 1: segment 1
    {0x06000000, 0x01000000}, // 2: call segment 1 + 0
    {0x039E0010, 0x00120000}, // 3..6: a forced matrix
    {0x03980010, 0x00120010},
    {0x039A0010, 0x00120020},
    {0x039C0010, 0x00120030},
    {0x04000C2F, 0x00130000}, // 7: three vertices to slot 0
    {0xBF000000, 0x00000204}, // 8: triangle 0, 1, 2
    {0xB1000402, 0x00040200}, // 9: two triangles
    {0xBA001402, 0x00300000}, // 10: cycle type fill
    {0xFF1001DF, 0x00300000}, // 11: colour image, 480 wide
    {0xF677C03C, 0x00000000}, // 12: fill x 0..479, y 0..15
    {0xFD100000, 0x00140000}, // 13: texture image
    {0xF3000000, 0x07000000}, // 14: load block
    {0xE4100100, 0x00000000}, // 15..17: texture rectangle and its halves
    {0xB4000000, 0x00000000},
    {0xB3000000, 0x04000400},
    {0x06010000, 0x00100100}, // 18: branch to the tail
};
// 19 commands of 8 bytes make 152, the figure in the missing-end message. The tail lies beyond
// this range and is reached by the branch, so it does not count towards the top list's size.
constexpr uint32_t kTopBytes = 19 * 8;

// SetUp writes a complete valid program of three lists, and each test changes at most one command
// of it at a time. An error can then come just from that command or from what it took away.
class Checker : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < kTopList.size(); i++) {
            set(kTop + 8 * static_cast<uint32_t>(i), kTopList[i]);
        }
        set(kCallee, {0xE7000000, 0, 0xB8000000, 0});
        set(kTail, {0xE9000000, 0, 0xB8000000, 0});
        // Three vertices of 16 bytes give 48, so the valid block is 0x130000 up to but not
        // including 0x130030.
        rules.vertex_blocks = {{kVertices, 48}};
        rules.list_bytes = kTopBytes;
        // The limit is what stops a list that branches to itself: a branch adds no depth, so the
        // nesting limit would never end that walk.
        rules.command_limit = 10000;
    }

    void set(uint32_t at, const std::vector<uint32_t>& words) {
        for (std::size_t i = 0; i < words.size(); i++) {
            rdram.set_u32(at + 4 * static_cast<uint32_t>(i), words[i]);
        }
    }

    xlate::test::Rdram rdram;
    DisplayListRules rules;
};

TEST_F(Checker, WellFormedListPassesWithEveryCommandAtItsDepth) {
    const auto walk = walk_display_list(rdram, kTop, rules);
    ASSERT_TRUE(walk.ok()) << walk.error;
    std::vector<uint32_t> top;
    // The expected stream is the top list without the callee's commands, which belong to depth 1.
    // A branch does not return and adds no depth, so the tail's commands simply follow.
    for (const auto& command : kTopList) {
        top.insert(top.end(), command.begin(), command.end());
    }
    top.insert(top.end(), {0xE9000000, 0, 0xB8000000, 0}); // the tail, still at depth 0
    EXPECT_EQ(walk.words_at_depth(0), top);
    EXPECT_EQ(walk.words_at_depth(1), (std::vector<uint32_t>{0xE7000000, 0, 0xB8000000, 0}));
    EXPECT_EQ(walk.commands.front().address, 0x00100000u);
    // Commands are recorded in the order they run: indices 0 to 2 are the top list up to the call,
    // and index 3 is already inside the callee.
    EXPECT_EQ(walk.commands[3].address, 0x00110000u) << "the call's first command";
    EXPECT_EQ(walk.segments[1], 0x00110000u);
    EXPECT_TRUE(walk.ends_with_full_sync);
}

// One command's two words are replaced at the given address, and the error is a fragment that must
// appear in the message, not the whole text.
struct MalformedCase {
    const char* what;
    uint32_t at;
    std::vector<uint32_t> words;
    const char* error;
};

TEST_F(Checker, MalformedCommandsFailWithAMessageNamingThem) {
    const auto top = [](uint32_t i) { return kTop + 8 * i; };
    // Triangles name a slot by twice its number: 0x0204 ends in slot 2, 0x0206 in slot 3, which
    // was never loaded. A vertex load holds its byte length less one, so 0x2F fits three vertices
    // and 0x30 does not. From slot 127 three vertices would reach 129, past the last slot, 127.
    // Rectangle edges are in quarter pixels: 0x77C is x 479, 0x780 is 480. Zero words and
    // 0xE7000000 take a command's place without moving the others.
    const MalformedCase cases[] = {
        {"unknown command", top(8), {0x02000000, 0}, "not a command of this microcode"},
        {"vertices past the end of their block", top(7), {0x04000C2F, 0x00130008}, "outside every vertex block"},
        {"vertices before their block", top(7), {0x04000C2F, 0x0012FFF8}, "outside every vertex block"},
        {"vertex length not 16 per vertex", top(7), {0x04000C30, 0x00130000}, "does not match its 3 vertices"},
        {"vertex slots past the buffer", top(7), {0x04FE0C2F, 0x00130000}, "past the 128"},
        {"vertices before a whole matrix", top(5), {0, 0}, "before a whole matrix"},
        {"triangle on a slot never loaded", top(8), {0xBF000000, 0x00000206}, "slot 3 that no G_VTX has loaded"},
        {"second triangle of a pair on a slot never loaded", top(9), {0xB1000402, 0x00080200}, "slot 4"},
        {"vertex change on a slot never loaded", top(9), {0xB2180006, 0x01900020}, "slot 3 that no G_VTX has loaded"},
        {"vertex change of an unknown place", top(9), {0xB2200000, 0}, "unknown place 0x20"},
        {"call outside RDRAM", top(2), {0x06000000, 0x00900000}, "outside RDRAM"},
        {"call to an unaligned list", top(2), {0x06000000, 0x01000004}, "not 8-aligned"},
        {"list call neither call nor branch", top(2), {0x06020000, 0x01000000}, "neither a call nor a branch"},
        {"segment number past the table", top(1), {0xBC004006, 0x00110000}, "names no segment"},
        {"other mode value outside its field", top(10), {0xBA001402, 0x00400000}, "outside its field"},
        {"fill rectangle past the colour image", top(12), {0xF678003C, 0}, "in an image 480 wide"},
        {"fill rectangle before any colour image", top(11), {0xE7000000, 0}, "before any colour image"},
        {"texture load before any texture image", top(13), {0xE7000000, 0}, "before any G_SETTIMG"},
        {"texture rectangle without its halves", top(16), {0xE7000000, 0}, "without its RDP halves"},
        {"an RDP half on its own", top(10), {0xB4000000, 0}, "without its texture rectangle"},
        {"top list without an end", top(18), {0, 0}, "runs past its 152 bytes"},
        {"a list that calls itself", kCallee, {0x06000000, 0x01000000}, "nested deeper than 10"},
        {"a list that branches to itself", kCallee, {0x06010000, 0x01000000}, "no end after 10000 commands"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites all three lists, which undoes the previous case's damage. Without it the first
        // broken command in the walk would hide the later cases.
        SetUp();
        set(c.at, c.words);
        const auto walk = walk_display_list(rdram, kTop, rules);
        // A walk that wrongly succeeds fails here as well, since its error text would lack the
        // fragment.
        EXPECT_THAT(walk.error, HasSubstr(c.error));
    }
}

// The counterpart of the malformed vertex changes: the same place 0x18, but the low half holds 4,
// twice slot 2, which command 7 has loaded. The rule is therefore about loaded slots and not about
// the command itself.
TEST_F(Checker, VertexChangeOnALoadedSlotPasses) {
    set(kTop + 8 * 9, {0xB2180004, 0x01900020}); // slot 2's screen position
    const auto walk = walk_display_list(rdram, kTop, rules);
    EXPECT_TRUE(walk.ok()) << walk.error;
}

TEST_F(Checker, ErrorNamesTheCommandAndWhereItIs) {
    set(kTop + 8 * 7, {0x04000C2F, 0x00130010});
    const auto walk = walk_display_list(rdram, kTop, rules);
    // Command 7 sits at 0x100000 + 7 * 8 = 0x100038. Its load of 48 bytes from 0x130010 would end
    // at 0x130040, 16 bytes past the block.
    EXPECT_EQ(walk.error, "command 0x04000C2F 0x00130010 at 0x100038 (depth 0): vertex load of 3 vertices at "
                          "0x130010 lies outside every vertex block");
    // Three top commands, two in the callee and top commands 3 to 7 make ten. The faulty command
    // is recorded before the walk stops.
    EXPECT_EQ(walk.commands.size(), 10u) << "commands up to the faulty one";
}

} // namespace

} // namespace brx::test
