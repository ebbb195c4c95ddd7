// The control-flow checker that the translator's tests lean on finds each
// fault it names, and only in the function where it happens.
#include <gtest/gtest.h>

#include "recording_generator.h"

namespace Xlator::test {
namespace {

// Each row pairs recorder lines with the exact fault texts, in order, that check_control_flow must
// return; an empty list means the lines are accepted. A fault starts with the name and number from
// its emit_function_start line, so the row with f and g shows that a label placed in one function
// does not serve a goto in another.
TEST(ControlFlowChecker, FindsEachFaultInItsFunction) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> faults;
    };
    // In the nested row the second open is a fault and does not count as open, so the first close
    // ends the outer block and the second close finds none: two faults. In the last row f has no
    // emit_function_end before g starts, so neither its open block nor L_9 is reported.
    const std::vector<Case> cases = {
        {"a goto to a label placed later",
         {"emit_function_start f 0", "emit_goto L_1", "emit_label L_1", "emit_function_end"},
         {}},
        {"a goto to a label of another function",
         {"emit_function_start f 0", "emit_label L_1", "emit_function_end", "emit_function_start g 1", "emit_goto L_1",
          "emit_function_end"},
         {"g 1: L_1 is never placed"}},
        {"a switch case without its label",
         {"emit_function_start f 0", "emit_switch 0x80400100 2", "emit_switch_case 0 L_2", "emit_switch_end",
          "emit_function_end"},
         {"f 0: L_2 is never placed"}},
        {"a label placed twice",
         {"emit_function_start f 0", "emit_label after_0", "emit_label after_0", "emit_function_end"},
         {"f 0: after_0 is placed twice"}},
        {"a block inside a block",
         {"emit_function_start f 0", "emit_branch_condition 22 rd=0", "emit_branch_condition 23 rd=0",
          "emit_branch_close", "emit_branch_close", "emit_function_end"},
         {"f 0: a conditional block opens inside another", "f 0: a conditional block closes that is not open"}},
        {"a block left open",
         {"emit_function_start f 0", "emit_branch_condition 22 rd=0", "emit_function_end"},
         {"f 0: a conditional block is left open"}},
        {"a refused function is not checked",
         {"emit_function_start f 0", "emit_branch_condition 22 rd=0", "emit_goto L_9", "emit_function_start g 1",
          "emit_function_end"},
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_control_flow(c.lines), c.faults) << c.name;
    }
}

} // namespace
} // namespace Xlator::test
