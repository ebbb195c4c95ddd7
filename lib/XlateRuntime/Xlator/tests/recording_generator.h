// A generator that writes down what the translator asks of it, one line per
// operation with its arguments, and a checker of the control flow it was
// given: the translator's tests run without an emitter.
#pragma once

#include <string>
#include <vector>

#include "xlate/xlator/generator.h"

namespace Xlator::test {

// Lines are "<operation> <arguments>": "emit_goto after_0",
// "emit_function_call 2", "process_binary_op 0 rd=2 rs=4 rt=5 ...".
class RecordingGenerator final : public Generator {
public:
    std::vector<std::string> lines;

    void process_binary_op(const BinaryOperation& operation, const InstructionFields& fields) override;
    void process_unary_op(const UnaryOperation& operation, const InstructionFields& fields) override;
    void process_store_op(const StoreOperation& operation, const InstructionFields& fields) override;
    void emit_function_start(const std::string& function_name, std::size_t function_index) override;
    void emit_function_end() override;
    void emit_function_call_lookup(uint32_t vram) override;
    void emit_function_call_by_register(int reg) override;
    void emit_function_call_reference_symbol(const Context& context, uint16_t section_index, std::size_t symbol_index,
                                             uint32_t target_section_offset) override;
    void emit_function_call(const Context& context, std::size_t function_index) override;
    void emit_named_function_call(const std::string& function_name) override;
    void emit_goto(const std::string& label) override;
    void emit_label(const std::string& label) override;
    void emit_jump_table_addend(const JumpTable& table, int reg) override;
    void emit_branch_condition(const ConditionalBranch& branch, const InstructionFields& fields) override;
    void emit_branch_close() override;
    void emit_switch(const Context& context, const JumpTable& table, int reg) override;
    void emit_switch_case(int case_index, const std::string& label) override;
    void emit_switch_out_of_range(uint32_t jr_vram, uint32_t table_vram) override;
    void emit_switch_end() override;
    void emit_return(const Context& context, std::size_t function_index) override;
    void emit_fr_check(int fpr) override;
    void emit_nan_check(int fpr, bool is_double) override;
    void emit_cop0_status_read(int reg) override;
    void emit_cop0_status_write(int reg) override;
    void emit_cop1_cs_read(int reg) override;
    void emit_cop1_cs_write(int reg) override;
    void emit_muldiv(InstrId id, int reg_rs, int reg_rt) override;
    void emit_syscall(uint32_t instruction_vram) override;
    void emit_do_break(uint32_t instruction_vram) override;
    void emit_pause_self() override;
    void emit_trigger_event(uint32_t event_index) override;
    void emit_note(const std::string& text) override;
};

// The fields as the recorder writes them: "rd=.. rs=.. rt=.. sa=.. imm=0x..",
// then " reloc=<type>:<section>:0x<offset>" for a relocation and " ref".
std::string fields_text(const InstructionFields& fields);

// What is wrong with the control flow of the recorded functions, one text per
// fault, empty when nothing is: every goto and switch case names a label
// placed in the same function, no label is placed twice, and at most one
// conditional block is open, none at the function's end. A function that
// never reaches its end was refused and is not checked.
std::vector<std::string> check_control_flow(const std::vector<std::string>& lines);

} // namespace Xlator::test
