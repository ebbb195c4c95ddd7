/*
 * Turns the calls a translator makes on a Generator into lines of text, and checks the control
 * flow those lines describe. Each override appends one line to the shared lines vector, the
 * operation's name followed by its arguments, so the order of the lines is the order of the calls.
 * check_control_flow then reads such a list back, splitting each line at its first space and
 * following one function at a time. The two halves agree through the text alone: renaming an
 * operation or moving its label argument in a recorded line means changing the checker too.
 */
#include "recording_generator.h"

#include <set>
#include <sstream>

#include <fmt/format.h>

namespace Xlator::test {
namespace {

// Prints the kind enums by value, so recorded lines change when the enumerators are renumbered.
uint32_t number(auto value) {
    return static_cast<uint32_t>(value);
}

// One recorded function, from its start to its end or the next start.
struct FunctionFlow {
    // Holds all the text after emit_function_start, the index included, so a fault reads like
    // "name 3: ...".
    std::string name;
    // Labels seen so far. Being a set, it also reveals a label that is placed a second time.
    std::set<std::string> placed;
    // Labels jumped to by gotos and switch cases, with repeats kept: a missing label used twice is
    // reported twice.
    std::vector<std::string> targets;
    // A flag is enough here and no depth is kept, because conditional blocks may not nest.
    bool block_open = false;
};

// Makes the checks that have to wait for the end of a function. A goto may jump forward, so
// whether its label is missing is known once the last line has been read.
void close_function(FunctionFlow& flow, std::vector<std::string>& faults) {
    for (const std::string& target : flow.targets) {
        if (!flow.placed.contains(target)) {
            faults.push_back(flow.name + ": " + target + " is never placed");
        }
    }
    if (flow.block_open) {
        faults.push_back(flow.name + ": a conditional block is left open");
    }
    // Clears the labels and the flag, so that nothing carries over into the next function.
    flow = {};
}

// Updates the flow for one line inside a function and reports what is already wrong at that point.
// Operations that don't touch labels or conditional blocks pass through without effect.
void check_line(const std::string& operation, const std::string& argument, FunctionFlow& flow,
                std::vector<std::string>& faults) {
    // insert reports false in second when the label was already there. The first placement is
    // recorded by this same call, inside the condition.
    if (operation == "emit_label" && !flow.placed.insert(argument).second) {
        faults.push_back(flow.name + ": " + argument + " is placed twice");
    } else if (operation == "emit_goto") {
        flow.targets.push_back(argument);
    } else if (operation == "emit_switch_case") {
        // A case is recorded as its index, a space and the label, so the label starts after the
        // first space: "3 L_A" gives "L_A".
        flow.targets.push_back(argument.substr(argument.find(' ') + 1));
    } else if (operation == "emit_branch_condition") {
        // After a nested opening the flag stays set, so the first close clears it and the second
        // is reported too.
        if (flow.block_open) {
            faults.push_back(flow.name + ": a conditional block opens inside another");
        }
        flow.block_open = true;
    } else if (operation == "emit_branch_close") {
        if (!flow.block_open) {
            faults.push_back(flow.name + ": a conditional block closes that is not open");
        }
        flow.block_open = false;
    }
}

} // namespace

// Writes the fields in a fixed order, with the immediate as four hex digits: 28 becomes 0x001C.
// The relocation and reference parts appear when present, which keeps ordinary lines short.
std::string fields_text(const InstructionFields& f) {
    std::string text = fmt::format("rd={} rs={} rt={} sa={} imm=0x{:04X}", f.rd, f.rs, f.rt, f.sa, f.immediate);
    if (f.reloc_type != 0) {
        text += fmt::format(" reloc={}:{}:0x{:X}", f.reloc_type, f.reloc_section_index, f.reloc_section_offset);
    }
    if (f.reloc_is_reference) {
        text += " ref";
    }
    return text;
}

// Records the kind and the instruction's fields. The row's operands, transforms and flags are left
// out, so a test that compares lines doesn't see a change in those.
void RecordingGenerator::process_binary_op(const BinaryOperation& operation, const InstructionFields& fields) {
    lines.push_back(fmt::format("process_binary_op {} {}", number(operation.kind), fields_text(fields)));
}
void RecordingGenerator::process_unary_op(const UnaryOperation& operation, const InstructionFields& fields) {
    lines.push_back(fmt::format("process_unary_op {} {}", number(operation.kind), fields_text(fields)));
}
void RecordingGenerator::process_store_op(const StoreOperation& operation, const InstructionFields& fields) {
    lines.push_back(fmt::format("process_store_op {} {}", number(operation.kind), fields_text(fields)));
}
void RecordingGenerator::emit_function_start(const std::string& function_name, std::size_t function_index) {
    lines.push_back(fmt::format("emit_function_start {} {}", function_name, function_index));
}
void RecordingGenerator::emit_function_end() {
    lines.push_back("emit_function_end");
}
void RecordingGenerator::emit_function_call_lookup(uint32_t vram) {
    lines.push_back(fmt::format("emit_function_call_lookup 0x{:08X}", vram));
}
void RecordingGenerator::emit_function_call_by_register(int reg) {
    lines.push_back(fmt::format("emit_function_call_by_register {}", reg));
}
// The context is left unnamed and out of the line; the section, symbol and offset identify the
// target.
void RecordingGenerator::emit_function_call_reference_symbol(const Context&, uint16_t section_index,
                                                             std::size_t symbol_index, uint32_t target_section_offset) {
    lines.push_back(fmt::format("emit_function_call_reference_symbol 0x{:04X} {} 0x{:X}", section_index, symbol_index,
                                target_section_offset));
}
void RecordingGenerator::emit_function_call(const Context&, std::size_t function_index) {
    lines.push_back(fmt::format("emit_function_call {}", function_index));
}
void RecordingGenerator::emit_named_function_call(const std::string& function_name) {
    lines.push_back("emit_named_function_call " + function_name);
}
void RecordingGenerator::emit_goto(const std::string& label) {
    lines.push_back("emit_goto " + label);
}
void RecordingGenerator::emit_label(const std::string& label) {
    lines.push_back("emit_label " + label);
}
// The table's address stands for the whole table here and in emit_switch; its entries show up as
// the emit_switch_case lines.
void RecordingGenerator::emit_jump_table_addend(const JumpTable& table, int reg) {
    lines.push_back(fmt::format("emit_jump_table_addend 0x{:08X} {}", table.address, reg));
}
// The words link and likely bring their own leading space, so a plain branch has a single space
// between its comparison number and its fields.
void RecordingGenerator::emit_branch_condition(const ConditionalBranch& branch, const InstructionFields& fields) {
    lines.push_back(fmt::format("emit_branch_condition {}{}{} {}", number(branch.comparison),
                                branch.and_link ? " link" : "", branch.likely ? " likely" : "", fields_text(fields)));
}
void RecordingGenerator::emit_branch_close() {
    lines.push_back("emit_branch_close");
}
void RecordingGenerator::emit_switch(const Context&, const JumpTable& table, int reg) {
    lines.push_back(fmt::format("emit_switch 0x{:08X} {}", table.address, reg));
}
// The label has to stay last, after a single number, because check_line takes everything behind
// the first space as the label.
void RecordingGenerator::emit_switch_case(int case_index, const std::string& label) {
    lines.push_back(fmt::format("emit_switch_case {} {}", case_index, label));
}
void RecordingGenerator::emit_switch_out_of_range(uint32_t jr_vram, uint32_t table_vram) {
    lines.push_back(fmt::format("emit_switch_out_of_range 0x{:08X} 0x{:08X}", jr_vram, table_vram));
}
void RecordingGenerator::emit_switch_end() {
    lines.push_back("emit_switch_end");
}
void RecordingGenerator::emit_return(const Context&, std::size_t function_index) {
    lines.push_back(fmt::format("emit_return {}", function_index));
}
void RecordingGenerator::emit_fr_check(int fpr) {
    lines.push_back(fmt::format("emit_fr_check {}", fpr));
}
void RecordingGenerator::emit_nan_check(int fpr, bool is_double) {
    lines.push_back(fmt::format("emit_nan_check {} {}", fpr, is_double ? "double" : "float"));
}
void RecordingGenerator::emit_cop0_status_read(int reg) {
    lines.push_back(fmt::format("emit_cop0_status_read {}", reg));
}
void RecordingGenerator::emit_cop0_status_write(int reg) {
    lines.push_back(fmt::format("emit_cop0_status_write {}", reg));
}
void RecordingGenerator::emit_cop1_cs_read(int reg) {
    lines.push_back(fmt::format("emit_cop1_cs_read {}", reg));
}
void RecordingGenerator::emit_cop1_cs_write(int reg) {
    lines.push_back(fmt::format("emit_cop1_cs_write {}", reg));
}
// Written by mnemonic, unlike the kinds above, so the line doesn't depend on the numeric value of
// the id.
void RecordingGenerator::emit_muldiv(InstrId id, int reg_rs, int reg_rt) {
    lines.push_back(fmt::format("emit_muldiv {} {} {}", mnemonic(id), reg_rs, reg_rt));
}
void RecordingGenerator::emit_syscall(uint32_t instruction_vram) {
    lines.push_back(fmt::format("emit_syscall 0x{:08X}", instruction_vram));
}
void RecordingGenerator::emit_do_break(uint32_t instruction_vram) {
    lines.push_back(fmt::format("emit_do_break 0x{:08X}", instruction_vram));
}
void RecordingGenerator::emit_pause_self() {
    lines.push_back("emit_pause_self");
}
void RecordingGenerator::emit_trigger_event(uint32_t event_index) {
    lines.push_back(fmt::format("emit_trigger_event {}", event_index));
}
void RecordingGenerator::emit_note(const std::string& text) {
    lines.push_back("emit_note " + text);
}

// Returns one text per fault, and an empty vector when none was found. End-of-function checks run
// at emit_function_end, so a function without one gets no report of missing labels or an open
// block. Faults found line by line, such as a label placed twice, are still reported for it.
std::vector<std::string> check_control_flow(const std::vector<std::string>& lines) {
    std::vector<std::string> faults;
    FunctionFlow flow;
    for (const std::string& line : lines) {
        const std::size_t space = line.find(' ');
        // For an operation without arguments find returns npos, and substr then yields the whole
        // line.
        const std::string operation = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        if (operation == "emit_function_start") {
            flow = {}; // a function without an end was refused: nothing of it runs
            flow.name = argument;
        } else if (operation == "emit_function_end") {
            close_function(flow, faults);
        } else {
            check_line(operation, argument, flow, faults);
        }
    }
    return faults;
}

} // namespace Xlator::test
