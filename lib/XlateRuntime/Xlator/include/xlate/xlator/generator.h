// The code generator the function translator describes each function to.
// Its dispatch table holds exactly these 32 operations in this order and no
// destructor: a generator is always destroyed through its concrete type.
#pragma once

#include <cstdint>
#include <string>

#include "xlate/xlator/analysis.h"
#include "xlate/xlator/context.h"
#include "xlate/xlator/decoder.h"
#include "xlate/xlator/operations.h"

namespace Xlator {

// Label names the translator passes: "L_{:08X}" for guest addresses,
// "skip_{}" and "after_{}" for its own points; opaque and unique within one
// function to a generator.
class Generator {
public:
    virtual void process_binary_op(const BinaryOperation& operation, const InstructionFields& fields) = 0;
    virtual void process_unary_op(const UnaryOperation& operation, const InstructionFields& fields) = 0;
    virtual void process_store_op(const StoreOperation& operation, const InstructionFields& fields) = 0;
    virtual void emit_function_start(const std::string& function_name, std::size_t function_index) = 0;
    virtual void emit_function_end() = 0;
    virtual void emit_function_call_lookup(uint32_t vram) = 0;
    virtual void emit_function_call_by_register(int reg) = 0;
    virtual void emit_function_call_reference_symbol(const Context& context, uint16_t section_index,
                                                     std::size_t symbol_index, uint32_t target_section_offset) = 0;
    virtual void emit_function_call(const Context& context, std::size_t function_index) = 0;
    virtual void emit_named_function_call(const std::string& function_name) = 0;
    virtual void emit_goto(const std::string& label) = 0;
    virtual void emit_label(const std::string& label) = 0;
    virtual void emit_jump_table_addend(const JumpTable& table, int reg) = 0;
    virtual void emit_branch_condition(const ConditionalBranch& branch, const InstructionFields& fields) = 0;
    virtual void emit_branch_close() = 0;
    virtual void emit_switch(const Context& context, const JumpTable& table, int reg) = 0;
    virtual void emit_switch_case(int case_index, const std::string& label) = 0;
    virtual void emit_switch_out_of_range(uint32_t jr_vram, uint32_t table_vram) = 0;
    virtual void emit_switch_end() = 0;
    virtual void emit_return(const Context& context, std::size_t function_index) = 0;
    virtual void emit_fr_check(int fpr) = 0;
    virtual void emit_nan_check(int fpr, bool is_double) = 0;
    virtual void emit_cop0_status_read(int reg) = 0;
    virtual void emit_cop0_status_write(int reg) = 0;
    virtual void emit_cop1_cs_read(int reg) = 0;
    virtual void emit_cop1_cs_write(int reg) = 0;
    virtual void emit_muldiv(InstrId id, int reg_rs, int reg_rt) = 0;
    virtual void emit_syscall(uint32_t instruction_vram) = 0;
    virtual void emit_do_break(uint32_t instruction_vram) = 0;
    virtual void emit_pause_self() = 0;
    virtual void emit_trigger_event(uint32_t event_index) = 0;
    // "0x{:08X}: {}" of the instruction's vram and its decoded text.
    virtual void emit_note(const std::string& text) = 0;

protected:
    Generator() = default;
    Generator(const Generator&) = default;
    Generator& operator=(const Generator&) = default;
    ~Generator() = default;
};

} // namespace Xlator
