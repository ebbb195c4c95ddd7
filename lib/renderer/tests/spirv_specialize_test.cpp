// The SPIR-V specialiser: constants patched, branches and switches folded,
// phis pruned, side effects kept, its refusals; modules checked by
// spirv-val, and the raster modules against spirv-opt's own folding.
#include <map>
#include <regex>

#include "spirv_fixture.h"

namespace Glint::test {
namespace {

// The head every fragment module here shares: entry point %1 writing the
// float output %2.
constexpr const char* kFragmentHead = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %1 "main" %2
OpExecutionMode %1 OriginUpperLeft
)";

// A fragment stage choosing between two blocks on a condition over SpecId 0
// (%10); the merge's phi takes %24 from %22 and %25 from %23.
std::string selectionModule(const std::string& condition) {
    // The condition text lands in the entry block %20 and must define %21 as a bool; ids such as
    // %40 are free for it. One arm adds and the other multiplies, so OpFAdd or OpFMul in the
    // disassembly tells which arm is left.
    return std::string(kFragmentHead) + R"(OpSource GLSL 450
OpName %1 "main"
OpDecorate %2 Location 0
OpDecorate %10 SpecId 0
%3 = OpTypeVoid
%4 = OpTypeFunction %3
%5 = OpTypeInt 32 0
%6 = OpTypeFloat 32
%7 = OpTypeBool
%8 = OpTypePointer Output %6
%2 = OpVariable %8 Output
%10 = OpSpecConstant %5 1
%11 = OpConstant %5 0
%12 = OpConstant %6 1
%13 = OpConstant %6 2
%14 = OpConstant %5 2147483648
%15 = OpConstant %5 4294967295
%16 = OpConstant %5 33
%17 = OpConstant %5 1
%1 = OpFunction %3 None %4
%20 = OpLabel
)" + condition +
           R"(
OpSelectionMerge %30 None
OpBranchConditional %21 %22 %23
%22 = OpLabel
%24 = OpFAdd %6 %12 %13
OpBranch %30
%23 = OpLabel
%25 = OpFMul %6 %12 %13
OpBranch %30
%30 = OpLabel
%31 = OpPhi %6 %24 %22 %25 %23
OpStore %2 %31
OpReturn
OpFunctionEnd
)";
}

// A switch on SpecId 0 with cases 1 (%21) and 2 (%22) and default %29; %11
// is the first integer constant, the selector the folded switch takes.
const std::string kSwitchModule = std::string(kFragmentHead) + R"(OpDecorate %2 Location 0
OpDecorate %10 SpecId 0
%3 = OpTypeVoid
%4 = OpTypeFunction %3
%5 = OpTypeInt 32 0
%6 = OpTypeFloat 32
%8 = OpTypePointer Output %6
%2 = OpVariable %8 Output
%10 = OpSpecConstant %5 0
%11 = OpConstant %5 7
%12 = OpConstant %6 1
%13 = OpConstant %6 2
%14 = OpConstant %6 3
%1 = OpFunction %3 None %4
%20 = OpLabel
OpSelectionMerge %30 None
OpSwitch %10 %29 1 %21 2 %22
%21 = OpLabel
OpStore %2 %12
OpBranch %30
%22 = OpLabel
OpStore %2 %13
OpBranch %30
%29 = OpLabel
OpStore %2 %14
OpBranch %30
%30 = OpLabel
OpReturn
OpFunctionEnd
)";

// A call whose result only a block the constant removes uses: the call's
// store must stay.
const std::string kCallModule = std::string(kFragmentHead) + R"(OpDecorate %2 Location 0
OpDecorate %10 SpecId 0
%3 = OpTypeVoid
%4 = OpTypeFunction %3
%5 = OpTypeInt 32 0
%6 = OpTypeFloat 32
%7 = OpTypeBool
%8 = OpTypePointer Output %6
%9 = OpTypeFunction %6
%2 = OpVariable %8 Output
%10 = OpSpecConstant %5 1
%11 = OpConstant %5 0
%12 = OpConstant %6 1
%13 = OpConstant %6 2
%50 = OpFunction %6 None %9
%51 = OpLabel
OpStore %2 %12
OpReturnValue %13
OpFunctionEnd
%1 = OpFunction %3 None %4
%20 = OpLabel
%21 = OpINotEqual %7 %10 %11
%26 = OpFunctionCall %6 %50
OpSelectionMerge %30 None
OpBranchConditional %21 %22 %30
%22 = OpLabel
%24 = OpFAdd %6 %26 %13
OpStore %2 %24
OpBranch %30
%30 = OpLabel
OpReturn
OpFunctionEnd
)";

// A test calls run first, which puts the result in out; valid, text and has then look at out. The
// counter n gives each file its own name, so a loop of runs does not reuse one.
struct Specialiser : ::testing::Test {
    void SetUp() override {
        RASTER_REQUIRE_TOOL("spirv-as");
        RASTER_REQUIRE_TOOL("spirv-val");
        RASTER_REQUIRE_TOOL("spirv-dis");
    }
    // Assembles, parses and specialises with SpecId 0 = value; "" on success,
    // else the specialiser's message.
    std::string run(const std::string& text, uint32_t value, bool optimize = true) {
        input = assemble(text, dir, "in" + std::to_string(n++));
        EXPECT_TRUE(shader.parse(input.data(), input.size() * 4));
        const SpecConstant constant{0, {value}};
        // The capture spans the call to specialize alone, so the message holds nothing that
        // assembling or parsing may print. It has to be closed before the next one starts, as
        // googletest allows one at a time.
        testing::internal::CaptureStderr();
        const bool ok = shader.specialize(&constant, 1, out, optimize);
        const std::string message = testing::internal::GetCapturedStderr();
        // Success has to be silent and a refusal has to print something. This lets callers judge a
        // run by the returned string alone.
        EXPECT_EQ(ok, message.empty()) << message;
        return message;
    }
    std::string valid() { return validate(out, dir + "/out" + std::to_string(n++) + ".spv"); }
    std::string text() { return disassemble(out, dir + "/dis" + std::to_string(n++) + ".spv"); }
    bool has(const std::string& line) { return text().find(line) != std::string::npos; }

    ScratchFolder scratch;
    // Initialised from scratch, so scratch must stay declared above it: members are built in the
    // order of their declaration.
    std::string dir = scratch.path.string();
    int n = 0;
    SpirvShader shader;
    std::vector<uint32_t> input;
    std::vector<uint32_t> out;
};

// keepsTrue speaks for %22 with its OpFAdd, keepsFalse for %23 with its OpFMul. Both true means
// that the condition must not be folded and the whole selection has to survive.
struct SelectionCase {
    const char* what;
    std::string condition; // defines %21
    uint32_t value;
    bool keepsTrue;
    bool keepsFalse;
};

TEST_F(Specialiser, SelectionsFoldOnlyOnIntegerConstantsAndPrunePhis) {
    // All integers here have the type %5, so the opcode decides the sign: 0xFFFFFFFF is -1 for
    // OpSLessThan. The shift count 33 is taken modulo 32: 2 >> 1 is 1, and 1 & 1 equals %17.
    // Division by 0 and 0x80000000 / -1, whose quotient does not fit 32 bits, stay unfolded, as
    // does the float comparison, although 1 < 2 is plain from its constants.
    const std::vector<SelectionCase> cases = {
        {"not equal, 0", "%21 = OpINotEqual %7 %10 %11", 0, false, true},
        {"not equal, 1", "%21 = OpINotEqual %7 %10 %11", 1, true, false},
        {"shift by 33 is by 1, then and",
         "%40 = OpShiftRightLogical %5 %10 %16\n%41 = OpBitwiseAnd %5 %40 %17\n%21 = OpIEqual %7 %41 %17", 2, true,
         false},
        {"signed less than", "%21 = OpSLessThan %7 %10 %11", 0xFFFFFFFFu, true, false},
        {"logical not of equal", "%40 = OpIEqual %7 %10 %11\n%21 = OpLogicalNot %7 %40", 0, false, true},
        {"float condition", "%21 = OpFOrdLessThan %7 %12 %13", 0, true, true},
        {"unsigned division by 0", "%40 = OpUDiv %5 %17 %10\n%21 = OpINotEqual %7 %40 %11", 0, true, true},
        {"most negative by -1", "%40 = OpSDiv %5 %10 %15\n%21 = OpINotEqual %7 %40 %11", 0x80000000u, true, true},
        {"signed division", "%40 = OpSDiv %5 %10 %15\n%21 = OpSLessThan %7 %40 %11", 5, true, false},
    };
    for (const SelectionCase& c : cases) {
        ASSERT_EQ(run(selectionModule(c.condition), c.value), "") << c.what;
        EXPECT_EQ(valid(), "") << c.what;
        const std::string t = text();
        EXPECT_EQ(t.find("OpFAdd") != std::string::npos, c.keepsTrue) << c.what << "\n" << t;
        EXPECT_EQ(t.find("OpFMul") != std::string::npos, c.keepsFalse) << c.what << "\n" << t;
        // The merge has to go together with the conditional branch: SPIR-V allows OpSelectionMerge
        // only directly before a conditional branch or a switch, not before the plain OpBranch
        // that a fold leaves.
        EXPECT_EQ(t.find("OpBranchConditional") != std::string::npos, c.keepsTrue && c.keepsFalse) << c.what;
        EXPECT_EQ(t.find("OpSelectionMerge") != std::string::npos, c.keepsTrue && c.keepsFalse) << c.what;
        if (!c.keepsTrue) {
            EXPECT_NE(t.find("OpBranch %23"), std::string::npos) << c.what << "\n" << t;
            EXPECT_NE(t.find("OpPhi %6 %25 %23\n"), std::string::npos) << c.what << "\n" << t;
        } else if (!c.keepsFalse) {
            // The line break ends the match: a phi that still listed both blocks would go on with
            // %25 %23 after %22 and would pass without it.
            EXPECT_NE(t.find("OpPhi %6 %24 %22\n"), std::string::npos) << c.what << "\n" << t;
        }
        // The source names %1 and gives %10 a SpecId; an optimised result has neither, even when
        // no branch was folded.
        EXPECT_EQ(t.find("OpName"), std::string::npos) << c.what;
        EXPECT_EQ(t.find("SpecId"), std::string::npos) << c.what;
    }
}

TEST_F(Specialiser, SwitchesKeepOnlyTheMatchingCaseOrTheirDefault) {
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {{5, 29}, {2, 22}, {1, 21}};
    for (const auto& [value, target] : cases) {
        ASSERT_EQ(run(kSwitchModule, value), "");
        EXPECT_EQ(valid(), "") << value;
        const std::string t = text();
        // The folded switch keeps its opcode and its merge but has no cases, which the line break
        // after the target proves. Value 2 gives OpSwitch %11 %22; value 5 matches no case and
        // gives %29. Without cases the selector's value no longer matters.
        EXPECT_NE(t.find("OpSwitch %11 %" + std::to_string(target) + "\n"), std::string::npos) << value << "\n" << t;
        EXPECT_NE(t.find("OpSelectionMerge %30"), std::string::npos) << value;
        for (uint32_t label : {21u, 22u, 29u}) {
            EXPECT_EQ(t.find("%" + std::to_string(label) + " = OpLabel") != std::string::npos, label == target)
                << value << " label " << label;
        }
    }
}

// Malformed modules whose folded switch or branch drops a way back to its own
// block: that block goes, the switch or branch with it, and the fold must not
// read the words it has just cleared.
TEST_F(Specialiser, AFoldThatDropsItsOwnBlockRemovesItWithoutReadingItsClearedWords) {
    // Changes the first match only and needs it to exist: otherwise find gives npos and replace
    // throws.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // With 5 the switch takes its default, and with 1 the condition is true, so in both the edge
    // back to %20 is dropped and nothing else branches there. SPIR-V forbids a branch to a
    // function's entry block, so these results are not validated.
    const std::vector<std::tuple<const char*, std::string, uint32_t>> cases = {
        {"switch", replaced(kSwitchModule, "1 %21", "1 %20"), 5},
        {"branch",
         replaced(selectionModule("%21 = OpINotEqual %7 %10 %11"), "OpBranchConditional %21 %22 %23",
                  "OpBranchConditional %21 %22 %20"),
         1},
    };
    for (const auto& [what, module, value] : cases) {
        ASSERT_EQ(run(module, value), "") << what;
        EXPECT_FALSE(has("%20 = OpLabel")) << what << "\n" << text();
    }
}

TEST_F(Specialiser, CallsStayWhenTheOnlyUseOfTheirResultGoes) {
    // With 0, %21 is false, so the branch goes straight to %30 and %22 disappears with the OpFAdd
    // that read %26. The store inside %50 is then the only write left to the output %2; dropping
    // the call as unused would lose it.
    ASSERT_EQ(run(kCallModule, 0), "");
    EXPECT_EQ(valid(), "");
    EXPECT_TRUE(has("%26 = OpFunctionCall %6 %50"));
    EXPECT_FALSE(has("OpFAdd"));
}

TEST_F(Specialiser, WithoutOptimisationOnlyConstantsAndSpecIdsChange) {
    const std::string source = selectionModule("%21 = OpINotEqual %7 %10 %11");
    ASSERT_EQ(run(source, 0, false), "");
    EXPECT_EQ(valid(), "");
    // The expected text is the input's own disassembly with two edits: the SpecId line removed,
    // and the default 1 of %10 turned into an OpConstant of 0. Any other difference, such as a
    // lost name or a folded arm, fails the test.
    std::string expected = disassemble(input, dir + "/input.spv");
    expected = std::regex_replace(expected, std::regex("[^\n]*OpDecorate %10 SpecId 0\n"), "");
    expected = std::regex_replace(expected, std::regex("OpSpecConstant %5 1"), "OpConstant %5 0");
    EXPECT_EQ(text(), expected);

    // A SpecId the module lacks changes nothing.
    const SpecConstant other{9, {1}};
    // Uses the module that run parsed, so one parse must serve several calls. SpecId 0 is not
    // named here, so %10 keeps its decoration and its default.
    ASSERT_TRUE(shader.specialize(&other, 1, out, false));
    EXPECT_EQ(out, input);
}

TEST_F(Specialiser, RefusesWhatItCannotPatch) {
    std::string message = run(selectionModule("%21 = OpINotEqual %7 %10 %11"), 0);
    ASSERT_EQ(message, "");
    // %10 is a 32-bit integer with one value word, so two values cannot fit.
    const SpecConstant twoValues{0, {1, 2}};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shader.specialize(&twoValues, 1, out, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Optimization error. Value count for specialization constant 0 differs from the expected size.\n");

    // A SpecId on an ordinary constant, and an OpSpecConstant without its value.
    const std::vector<std::pair<WordModule, std::string>> cases = {
        {WordModule(4).op(21, {1, 32, 0}).op(43, {1, 2, 0}).op(71, {2, 1, 0}),
         "Optimization error. Can't patch opCode 43.\n"},
        {WordModule(4).op(21, {1, 32, 0}).op(50, {1, 2}).op(71, {2, 1, 0}),
         "Optimization error. Specialization constant has less words than expected.\n"},
    };
    // These modules are raw words: 43 is OpConstant, 50 is OpSpecConstant, and 71 puts SpecId 0 on
    // %2. The second gives 50 only its type and result ids, so there is no value word to patch.
    // parse accepts both; the refusal must come from specialize.
    for (const auto& [module, expected] : cases) {
        SpirvShader s;
        ASSERT_TRUE(s.parse(module.words.data(), module.bytes()));
        const SpecConstant constant{0, {1}};
        testing::internal::CaptureStderr();
        EXPECT_FALSE(s.specialize(&constant, 1, out, true));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
}

std::vector<uint32_t> moduleWords(const Module& m) {
    const std::span<const uint8_t> bytes = m.spirv();
    // Copied rather than cast, since a span of bytes promises no alignment for 32-bit reads.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Lines of the disassembly that name one of the instructions the draw's
// result depends on most: texture reads, kills and branches.
std::map<std::string, int> shapeOf(const std::string& text) {
    // The search matches the beginnings of names, so OpImageSample also counts
    // OpImageSampleImplicitLod. An opcode that does not occur gets no entry, so maps are equal
    // only with the same opcodes and the same counts.
    std::map<std::string, int> counts;
    for (const char* op : {"OpImageSample", "OpImageFetch", "OpKill", "OpBranchConditional", "OpSwitch"}) {
        for (size_t at = text.find(op); at != std::string::npos; at = text.find(op, at + 1)) {
            counts[op]++;
        }
    }
    return counts;
}

// Leaves the optimised module at out and returns its disassembly. options is pasted into a command
// line, so a value with spaces must bring its own quotes.
std::string optimised(const std::string& in, const std::string& out, const std::string& options) {
    int status = 0;
    const std::string log = runCapture("spirv-opt " + options + " --target-env=vulkan1.2 --scalar-block-layout " + in +
                                           " -o " + out + " 2>&1",
                                       status);
    EXPECT_EQ(status, 0) << log;
    return runCapture("spirv-dis " + out + " 2>&1", status);
}

// Goes two ways to the same end: our specialiser followed by spirv-opt -O, and spirv-opt alone,
// which sets the values, freezes them and then runs -O. Ids and order may differ between the
// results, so the counts from shapeOf are compared, not the text.
TEST(SpirvSpecialize, RasterModulesFoldAsTheOptimiserDoes) {
    RASTER_REQUIRE_TOOL("spirv-opt");
    RASTER_REQUIRE_TOOL("spirv-val");
    RASTER_REQUIRE_TOOL("spirv-dis");
    using namespace RenderFlag;
    const ShaderDescription descriptions[] = {
        {},
        {0xFC121824u, 0xFF33FFFFu, 0, 0, kSmoothShade | kUsesTexture0},
        {0xFCFFFFFFu, 0xFFFE793Cu, OtherMode::kForceBlend | 0x0C184240u | 1u, 1u << OtherMode::kCycleTypeShift,
         kCulling},
        {0xFC121824u, 0xFF33FFFFu, OtherMode::kDepthCompare, OtherMode::kCycleCopy << OtherMode::kCycleTypeShift,
         kUsesTexture0 | kSmoothShade | kLinearFiltering},
        {0xFC26A004u, 0x1F1093FFu, 0x0C184240u | 3u, (1u << OtherMode::kCycleTypeShift) | (2u << 6),
         kUsesTexture0 | kUsesTexture1 | kUsesLod | kUsesHDR},
    };
    const ScratchFolder scratch;
    const std::string dir = scratch.path.string();
    int n = 0;
    for (const ShaderDescription& d : descriptions) {
        const bool smooth = (d.flags & kSmoothShade) != 0;
        const std::vector<SpecConstant> constants = {
            {0, {d.omL}}, {1, {d.omH}}, {2, {d.ccL}}, {3, {d.ccH}}, {4, {d.flags}}};
        // The numbers are positions in kModules and depend on the order of that table. The
        // descriptions include both smooth and flat ones, so each of the six modules is tried.
        for (const Module& m : {kModules[smooth ? 3 : 4], kModules[smooth ? 5 : 7], kModules[smooth ? 6 : 8]}) {
            const std::string what = std::string(m.name) + " " + std::to_string(d.omL) + "/" + std::to_string(d.flags);
            const std::vector<uint32_t> words = moduleWords(m);
            SpirvShader shader;
            ASSERT_TRUE(shader.parse(words.data(), words.size() * 4)) << what;
            std::vector<uint32_t> out;
            ASSERT_TRUE(shader.specialize(constants.data(), uint32_t(constants.size()), out, true)) << what;
            const std::string base = dir + "/" + std::to_string(n++);
            // Must come before the runs of spirv-opt: validate also writes the module to
            // _ours.spv, which the second of them reads.
            EXPECT_EQ(validate(out, base + "_ours.spv"), "") << what;
            writeWords(base + "_in.spv", words);
            // The values that specialize received, in the tool's id:value form. For a vertex
            // module the combiner words, ids 2 and 3, are left out, while specialize is handed all
            // five and passes over a SpecId that the module lacks.
            const std::string values = "0:" + std::to_string(d.omL) + " 1:" + std::to_string(d.omH) +
                                       " 4:" + std::to_string(d.flags) +
                                       (m.vertex ? "" : " 2:" + std::to_string(d.ccL) + " 3:" + std::to_string(d.ccH));
            const std::string oracle =
                optimised(base + "_in.spv", base + "_oracle.spv",
                          "--set-spec-const-default-value \"" + values + "\" --freeze-spec-const -O");
            const std::string ours = optimised(base + "_ours.spv", base + "_ours_opt.spv", "-O");
            EXPECT_EQ(shapeOf(ours), shapeOf(oracle)) << what;
            EXPECT_LT(out.size(), words.size()) << what;
        }
    }
}

TEST(SpirvSpecialize, HeaderOnlyModuleGivesTheHeader) {
    const std::vector<uint32_t> words = WordModule(1).words;
    SpirvShader shader;
    ASSERT_TRUE(shader.parse(words.data(), words.size() * 4));
    // Starts with three stale words, so specialize must replace the contents and not append to
    // them. A null list is accepted with a count of 0.
    std::vector<uint32_t> out(3, 7);
    ASSERT_TRUE(shader.specialize(nullptr, 0, out, true));
    EXPECT_EQ(out, words);
}

} // namespace
} // namespace Glint::test
