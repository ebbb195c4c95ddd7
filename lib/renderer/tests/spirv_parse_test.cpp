// The SPIR-V parser: its refusals with their messages, the graph, the
// SpecIds, the switch constant and the order; the embedded raster modules.
#include "spirv_fixture.h"

namespace Glint::test {
namespace {

// Opcodes the hand-built modules use.
enum : uint32_t {
    // The values are the opcode numbers of the SPIR-V standard. WordModule::op puts one in the low
    // half of an instruction's first word and the word count in the high half.
    kOpTypeVoid = 19,
    kOpTypeBool = 20,
    kOpTypeInt = 21,
    kOpTypeFloat = 22,
    kOpTypeFunction = 33,
    kOpConstant = 43,
    kOpSpecConstant = 50,
    kOpSpecConstantOp = 52,
    kOpFunction = 54,
    kOpDecorate = 71,
    kOpIAdd = 128,
    kOpPhi = 245,
    kOpLabel = 248,
    kOpBranch = 249,
    kOpBranchConditional = 250,
    kOpSwitch = 251,
    kOpReturn = 253,
};

// One broken module with the exact text the parser must print for it. The name in what only labels
// a failure.
struct Refusal {
    const char* what;
    std::vector<uint32_t> words;
    size_t bytes; // 0: all of them
    const char* message;
};

// The list is taken by value, so the caller's copy stays as it was and one header can serve
// several cases. The index must lie inside the list: 0 is the magic number, 1 the version, 3 the
// bound and 5 the first word after the header.
std::vector<uint32_t> withWord(std::vector<uint32_t> words, size_t index, uint32_t value) {
    words[index] = value;
    return words;
}

// Every id used here is defined and below the bound of 10, so the id checks have nothing to
// refuse. %7 and %9 each wait for the other, neither can be placed first, and the fault only shows
// when the instructions are sorted.
std::vector<uint32_t> loopPhi() {
    // %7 takes %9 from its own back edge, and %9 adds to %7.
    return WordModule(10)
        .op(kOpTypeInt, {1, 32, 0})
        .op(kOpConstant, {1, 2, 0})
        .op(kOpTypeVoid, {3})
        .op(kOpTypeFunction, {4, 3})
        .op(kOpFunction, {3, 5, 0, 4})
        .op(kOpLabel, {6})
        .op(kOpPhi, {1, 7, 2, 6, 9, 6})
        .op(kOpIAdd, {1, 9, 7, 2})
        .op(kOpBranch, {6})
        .words;
}

TEST(SpirvParse, RefusesEachFaultWithItsMessage) {
    // A bare header is five words, 20 bytes, so the first case, with 16 bytes, cuts off its last
    // word. The version defaults to 0x10000.
    const std::vector<uint32_t> header = WordModule(4).words;
    // Word positions in the messages count from the start of the module, header included. An
    // OpTypeVoid takes words 5 and 6, so a claimed count of 9 runs past the seven words present.
    // In the conditional branch case OpTypeBool fills words 5 and 6, which puts the faulty
    // instruction at word 7.
    const std::vector<Refusal> cases = {
        {"16 bytes", header, 16, "Not enough words in SPIR-V.\n"},
        {"magic", withWord(header, 0, 0x03022307u), 0, "Invalid SPIR-V Magic Number on header.\n"},
        {"version 1.6 and one", withWord(header, 1, 0x10601), 0,
         "SPIR-V Version is too new for the library. Max version for the library is 0x10600.\n"},
        {"result id at the bound", WordModule(4).op(kOpTypeInt, {4, 32, 0}).words, 0,
         "SPIR-V Parsing error. Invalid Result ID: 4.\n"},
        {"bound past the words", withWord(header, 3, 0xFFFFFFFFu), 0,
         "SPIR-V Parsing error. Bound 4294967295 is larger than the module allows.\n"},
        {"word count 0", withWord(WordModule(4).op(kOpTypeVoid, {1}).words, 5, kOpTypeVoid), 0,
         "SPIR-V Parsing error. Instruction at word 5 has an invalid word count 0.\n"},
        {"past the end", withWord(WordModule(4).op(kOpTypeVoid, {1}).words, 5, (9u << 16) | kOpTypeVoid), 0,
         "SPIR-V Parsing error. Instruction at word 5 has an invalid word count 9.\n"},
        {"result word missing", withWord(WordModule(4).op(kOpTypeVoid, {1}).words, 5, (1u << 16) | kOpTypeVoid), 0,
         "SPIR-V Parsing error. Instruction at word 5 has an invalid word count 1.\n"},
        // Operands read by position would come from the next instruction.
        {"decoration without its target", WordModule(4).op(kOpDecorate, {}).op(kOpTypeVoid, {1}).words, 0,
         "SPIR-V Parsing error. Instruction at word 5 has an invalid word count 1.\n"},
        {"conditional branch without its labels",
         WordModule(4).op(kOpTypeBool, {1}).op(kOpBranchConditional, {1}).op(kOpLabel, {2}).words, 0,
         "SPIR-V Parsing error. Instruction at word 7 has an invalid word count 2.\n"},
        {"spec constant op", WordModule(4).op(kOpTypeInt, {1, 32, 0}).op(kOpSpecConstantOp, {1, 2, 128, 3, 3}).words, 0,
         "OpSpecConstantOp is not supported yet.\n"},
        {"unnamed opcode", WordModule(4).op(9999, {}).words, 0, "Unknown is not supported yet.\n"},
        {"type past the bound", WordModule(4).op(kOpConstant, {7, 1, 0}).words, 0,
         "SPIR-V Parsing error. Invalid Type ID: 7.\n"},
        {"type undefined", WordModule(4).op(kOpConstant, {2, 1, 0}).words, 0,
         "SPIR-V Parsing error. Result 2 is not valid.\n"},
        {"operand past the bound", WordModule(4).op(kOpTypeInt, {1, 32, 0}).op(kOpIAdd, {1, 2, 1, 8}).words, 0,
         "SPIR-V Parsing error. Invalid Operand ID: 8.\n"},
        {"operand undefined", WordModule(4).op(kOpTypeInt, {1, 32, 0}).op(kOpIAdd, {1, 2, 1, 3}).words, 0,
         "SPIR-V Parsing error. Result 3 is not valid.\n"},
        {"phi parent undefined",
         WordModule(6).op(kOpTypeInt, {1, 32, 0}).op(kOpConstant, {1, 2, 0}).op(kOpPhi, {1, 3, 2, 5}).words, 0,
         "SPIR-V Parsing error. Invalid Parent ID: 5.\n"},
        {"branch label undefined", WordModule(4).op(kOpBranch, {3}).words, 0,
         "SPIR-V Parsing error. Invalid Operand ID: 3.\n"},
        {"switch without an integer constant",
         WordModule(6)
             .op(kOpTypeInt, {1, 32, 0})
             .op(kOpTypeFloat, {2, 32})
             .op(kOpConstant, {2, 3, 0})
             .op(kOpSpecConstant, {1, 4, 0})
             .op(kOpLabel, {5})
             .op(kOpSwitch, {4, 5})
             .words,
         0,
         "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction automatically "
         "is not supported yet.\n"},
        {"phi on a back edge", loopPhi(), 0,
         "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly from loop "
         "operations).\n"},
    };
    for (const Refusal& c : cases) {
        // Each case gets a new shader, so nothing left by one refused module can affect the next.
        SpirvShader shader;
        bool ok = true;
        // Only the first case gives a byte count of its own; a 0 stands for the full length of the
        // list, four bytes a word.
        const std::string message = parseMessage(shader, c.words, c.bytes ? c.bytes : c.words.size() * 4, ok);
        EXPECT_FALSE(ok) << c.what;
        // The whole captured text is compared, line end included, so a second message or a changed
        // word fails as well.
        EXPECT_EQ(message, c.message) << c.what;
    }
}

// Version 0x10600 is the highest one accepted; the table of refusals covers 0x10601. A bound of 1
// leaves no id to define, and an empty module still has to parse without printing anything.
TEST(SpirvParse, HeaderOnlyModuleOfTheNewestVersionGivesEmptyLists) {
    SpirvShader shader;
    const std::vector<uint32_t> words = WordModule(1, 0x10600).words;
    bool ok = false;
    EXPECT_EQ(parseMessage(shader, words, words.size() * 4, ok), "");
    // The lists say something only after a successful parse, so the test stops here if it failed.
    ASSERT_TRUE(ok);
    EXPECT_TRUE(shader.instructions.empty());
    EXPECT_TRUE(shader.instructionOrder.empty());
    EXPECT_TRUE(shader.specConstants.empty());
    EXPECT_TRUE(shader.decorations.empty());
    EXPECT_EQ(shader.defaultSwitchConstantId, SpirvShader::kNone);
}

// The refused switch case has the same types and float constant. Here the block ends in OpReturn,
// which shows that a missing integer constant is an error only when a switch needs one.
TEST(SpirvParse, SwitchWithoutAnIntegerConstantParsesOnlyWithoutTheSwitch) {
    SpirvShader shader;
    const std::vector<uint32_t> words = WordModule(6)
                                            .op(kOpTypeInt, {1, 32, 0})
                                            .op(kOpTypeFloat, {2, 32})
                                            .op(kOpConstant, {2, 3, 0})
                                            .op(kOpLabel, {5})
                                            .op(kOpReturn, {})
                                            .words;
    bool ok = false;
    parseMessage(shader, words, words.size() * 4, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(shader.defaultSwitchConstantId, SpirvShader::kNone); // a float constant does not count
}

// The trailing comments give each instruction's index and its level, which is 0 for one that uses
// no other result and otherwise one more than the highest level it depends on.
TEST(SpirvParse, GraphDegreesOrderSpecIdsAndSwitchConstant) {
    SpirvShader shader;
    const std::vector<uint32_t> words = WordModule(8)
                                            .op(kOpTypeInt, {1, 32, 0})     // 0, level 0
                                            .op(kOpTypeBool, {2})           // 1, level 0
                                            .op(kOpConstant, {1, 3, 5})     // 2, level 1
                                            .op(kOpIAdd, {1, 4, 3, 3})      // 3, level 2
                                            .op(kOpConstant, {1, 5, 7})     // 4, level 1
                                            .op(kOpSpecConstant, {1, 6, 1}) // 5, level 1
                                            .op(kOpDecorate, {6, 1, 3})     // 6, level 2
                                            .op(kOpDecorate, {5, 1, 3})     // 7, level 2: SpecId 3 again
                                            .words;
    bool ok = false;
    EXPECT_EQ(parseMessage(shader, words, words.size() * 4, ok), "");
    ASSERT_TRUE(ok);
    // Instructions are ordered by level and, within a level, by index. The add at index 3
    // therefore moves behind the constants at 4 and 5, although it uses neither of them.
    EXPECT_EQ(shader.instructionOrder, (std::vector<uint32_t>{0, 1, 2, 4, 5, 3, 6, 7}));
    // Edges are counted per use, not per distinct instruction: the add names %3 twice, which gives
    // index 2 an out degree of 2. Its own in degree is 3, the type and both operands. Both lists
    // sum to 8.
    EXPECT_EQ(shader.outDegrees, (std::vector<uint32_t>{4, 0, 2, 0, 1, 1, 0, 0}));
    EXPECT_EQ(shader.inDegrees, (std::vector<uint32_t>{0, 0, 1, 3, 1, 1, 1, 1}));
    // The list goes from result id to instruction index, so %4 leads to index 3. Id 7 is below the
    // bound but nothing defines it, and its slot stays kNone.
    EXPECT_EQ(shader.results[4], 3u);
    EXPECT_EQ(shader.results[7], SpirvShader::kNone);
    // This is a result id, not an index: %3 sits at index 2. %5 is an integer constant too, but
    // the earlier one is chosen.
    EXPECT_EQ(shader.defaultSwitchConstantId, 3u);
    EXPECT_EQ(shader.decorations, (std::vector<uint32_t>{6, 7}));
    // The list is indexed by SpecId, so a highest SpecId of 3 makes four slots, and those no
    // decoration names, such as slot 0, hold kNone. The assertion also guards the indexing below.
    ASSERT_EQ(shader.specConstants.size(), 4u);
    EXPECT_EQ(shader.specConstants[0].constantInstructionIndex, SpirvShader::kNone);
    // The later decoration wins.
    EXPECT_EQ(shader.specConstants[3].constantInstructionIndex, 4u);
    // Indices 6 and 7 both give SpecId 3, to %6 and %5 in turn. Slot 3 ends with the pair from
    // index 7: the decoration itself and index 4, which defines %5.
    EXPECT_EQ(shader.specConstants[3].decorationInstructionIndex, 7u);
}

TEST(SpirvParse, EntryPointNameIsSkippedAndItsInterfaceIdsAreEdges) {
    // OpEntryPoint Fragment %3 "main" %2: the name's words are no ids.
    const uint32_t main = 'm' | 'a' << 8 | 'i' << 16 | uint32_t('n') << 24;
    SpirvShader shader;
    // The four letters fill one word, so the closing zero byte needs a word of its own, the 0
    // before the last id. Read as an id, the name would be far above the bound of 5. The entry
    // point also comes before the instructions that define %2 and %3, so its ids have to be
    // resolved ahead of their definitions.
    const std::vector<uint32_t> words = WordModule(5)
                                            .op(15, {4, 3, main, 0, 2})
                                            .op(kOpTypeVoid, {1})
                                            .op(kOpTypeInt, {2, 32, 0})
                                            .op(kOpTypeFunction, {3, 1})
                                            .words;
    bool ok = false;
    EXPECT_EQ(parseMessage(shader, words, words.size() * 4, ok), "");
    ASSERT_TRUE(ok);
    // The two edges come from %3 and %2. The execution model, 4, and the name add none.
    EXPECT_EQ(shader.inDegrees[0], 2u);
}

TEST(SpirvParse, EmbeddedRasterModulesParse) {
    for (const Module& m : kModules) {
        const std::span<const uint8_t> bytes = m.spirv();
        // The bytes are copied into a word list, so the parser reads properly aligned words. The
        // module length has to be a multiple of four, since the division rounds down while parse
        // gets the full byte count.
        std::vector<uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        SpirvShader shader;
        bool ok = false;
        const std::string message = parseMessage(shader, words, bytes.size(), ok);
        EXPECT_TRUE(ok) << m.name << ": " << message;
        // Equal sizes mean that the sort placed as many instructions as the module has, with none
        // left waiting on a cycle.
        EXPECT_EQ(shader.instructionOrder.size(), shader.instructions.size()) << m.name;
        if (m.specialisable) {
            // These are lower bounds. As the list reaches up to the highest SpecId, a size of 5
            // means that an id of 4 or more is declared, not that five constants exist.
            EXPECT_GE(shader.specConstants.size(), m.vertex ? 1u : 5u) << m.name;
        }
    }
}

} // namespace
} // namespace Glint::test
