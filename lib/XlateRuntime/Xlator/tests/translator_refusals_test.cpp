// Code the translator refuses: each small function fails with its message on
// standard error and the function is never closed, whatever it emitted before.
#include <algorithm>

#include "translation_scene.h"

namespace Xlator::test {
namespace {

// A table pairs short assembly bodies with the exact message each must produce. All bodies go
// through one assembler run, then each becomes its own Context and is translated separately, with
// results matched to the table by index. A second test looks at what a failure does to the
// caller's text stream.
struct Refusal {
    const char* name;
    std::string body;
    std::string message;
};

TEST_F(TranslatorTest, RefusedCodeFailsWithItsMessageAndIsNeverClosed) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    // Addresses in the messages follow from f starting at 0x80400000. The j comes after one
    // instruction, hence 0x80400004. The b's function is two words long, so fend is 0x80400008,
    // the first address outside it. In 0x1480FFBF the offset 0xFFBF is -65 words, counted from the
    // delay slot: 0x80400004 - 0x104 = 0x803FFF00.
    const std::vector<Refusal> refusals = {
        {"an unknown opcode", ".word 0x7C000000\njr $31\nnop", "Unhandled instruction: invalid\n"},
        {"a COP2 move", "mfc2 $2,$3\njr $31\nnop", "Unhandled instruction: mfc2\n"},
        {"a COP2 load", "lwc2 $2,0($4)\njr $31\nnop", "Unhandled instruction: lwc2\n"},
        {"mtc0 of register 9", "mtc0 $4,$9\njr $31\nnop", "Unhandled cop0 register in mtc0: 9\n"},
        {"ctc1 of register 0", "ctc1 $4,$0\njr $31\nnop", "Invalid FP control register for ctc1: 0\n"},
        {"ll", "ll $2,0($4)\njr $31\nnop", "Unhandled instruction: ll\n"},
        {"sc", "sc $2,0($4)\njr $31\nnop", "Unhandled instruction: sc\n"},
        {"sync", "sync\njr $31\nnop", "Unhandled instruction: sync\n"},
        {"a trap", "teq $4,$5\njr $31\nnop", "Unhandled instruction: teq\n"},
        {"eret", "eret\nnop", "Unhandled instruction: eret\n"},
        {"a rounding to a doubleword", "round.l.s $f0,$f2\njr $31\nnop", "Unhandled instruction: round.l.s\n"},
        {"a refused instruction in a call's delay slot", "jal callee\nll $2,0($4)\njr $31\nnop",
         "Unhandled instruction: ll\n"},
        {"j out of the function where no function starts", "addiu $4,$4,1\nj 0x80500000\nnop",
         "Unhandled branch in f at 0x80400004 to 0x80500000\n"},
        {"b past the function's end", "b fend\nnop\nfend:\njr $31\nnop",
         "Unhandled branch in f at 0x80400000 to 0x80400008\n"},
        {"a conditional branch out of the function where no function starts", ".word 0x1480FFBF\nnop\njr $31\nnop",
         "Unhandled branch in f at 0x80400000 to 0x803FFF00\n"},
        {"jalr with link register 2", "jalr $2,$25\nnop\njr $31\nnop", "Invalid return address reg for jalr: f2\n"},
    };
    std::vector<std::string> bodies;
    for (const Refusal& r : refusals) {
        bodies.push_back(r.body);
    }
    const std::vector<Assembled> assembled = assemble_all(bodies);
    for (std::size_t n = 0; n < refusals.size(); ++n) {
        SCOPED_TRACE(refusals[n].name);
        const Context context = scene(assembled[n]);
        const Translation t = translate(context);
        EXPECT_FALSE(t.ok);
        // Compared whole, so a second message or a different order fails too.
        EXPECT_EQ(t.err, refusals[n].message + "Error in transcoding f, clearing output file\n");
        EXPECT_EQ(t.out, "");
        EXPECT_EQ(std::count(t.lines.begin(), t.lines.end(), "emit_function_end"), 0);
        // The lines recorded before the refusal must still be consistent among themselves.
        EXPECT_TRUE(check_control_flow(t.lines).empty());
    }
}

// A failed function leaves the text stream usable for the next one.
TEST_F(TranslatorTest, AFailedFunctionResetsTheTextStream) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    const Context context = scene(assemble("ll $2,0($4)\njr $31\nnop"));
    RecordingGenerator generator;
    std::ostringstream text;
    // Set beforehand so that the final check means something: a fresh stream would be good()
    // anyway, whereas this one can only become so if the failing translation clears its state.
    text.setstate(std::ios::failbit);
    ::testing::internal::CaptureStderr();
    // Standard error is captured just to keep the expected message out of the test's output; its
    // text is checked in the test above.
    EXPECT_FALSE(translate_function(generator, context, 0, text, nullptr, true));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(text.good());
}

} // namespace
} // namespace Xlator::test
