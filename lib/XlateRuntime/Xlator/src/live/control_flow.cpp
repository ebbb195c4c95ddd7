// Whole functions and their control flow in the live generator: entry and
// end, named labels and gotos, the one open conditional block of a branch,
// switches through native jump tables and returns, with their hooks.
#include <fmt/format.h>

#include "emit/assembler.h"
#include "live/generator_state.h"
#include "live/locations.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator {

using namespace emit;
using live::gpr_slot;
using B = BinaryKind;
using U = UnaryKind;

namespace {

// The jump over a block is taken when the branch's comparison fails.
std::optional<Cond> negated_condition(BinaryKind kind, bool is_signed) {
    // Each comparison maps to its exact opposite: a signed Less runs the block for -1 < 1 and
    // jumps over it on GreaterEqual. Unsigned forms take the Above and Below conditions instead. A
    // kind that is not one of these six gives nullopt, which makes emit_branch_condition refuse
    // the branch.
    switch (kind) {
        case B::Equal:
            return Cond::NotEqual;
        case B::NotEqual:
            return Cond::Equal;
        case B::Less:
            return is_signed ? Cond::GreaterEqual : Cond::AboveEqual;
        case B::LessEqual:
            return is_signed ? Cond::Greater : Cond::Above;
        case B::Greater:
            return is_signed ? Cond::LessEqual : Cond::BelowEqual;
        case B::GreaterEqual:
            return is_signed ? Cond::Less : Cond::Below;
        default:
            return std::nullopt;
    }
}

// The branch compares at 64 bits, so an operand that stands for one word of a slot has no place in
// it.
bool branch_operand_allowed(OperandKind kind) {
    return !live::is_word_view(kind) && !live::is_high_word(kind);
}

} // namespace

// S0 is biased so that adding a sign-extended guest address lands in host memory: S0 +
// 0xFFFFFFFF80001000 is byte 0x1000 of RDRAM. Adding -0x80000000 therefore gives byte 0, the plain
// base that callees expect.
void LiveGenerator::emit_rdram_base(Reg into) {
    assembler_->op2(Op2::Add, Width::W64, reg(into), reg(Reg::S0), imm(-0x80000000ll));
}

// Passes the RDRAM base, the context from S1 and the slot. S0 and S1 must hold this function's
// values, so a hook goes after enter and before leave.
void LiveGenerator::emit_hook(std::size_t hook_slot) {
    if (inputs_.run_hook == nullptr) {
        return fail();
    }
    Assembler& a = *assembler_;
    emit_rdram_base(Reg::R0);
    a.mov(Width::W64, reg(Reg::R1), reg(Reg::S1));
    a.mov(Width::W64, reg(Reg::R2), imm(static_cast<int64_t>(hook_slot)));
    a.call(reinterpret_cast<const void*>(inputs_.run_hook), 3);
}

// Calls land on the start label, before the prologue biases S0.
void LiveGenerator::emit_function_start(const std::string& function_name, std::size_t function_index) {
    LiveGeneratorState& s = *state_;
    // function_starts must be sized beforehand. An index past its end, or one that already has a
    // start, is refused before anything is bound.
    if (function_index >= s.function_starts.size() || s.function_starts[function_index]) {
        return fail();
    }
    Assembler& a = *assembler_;
    s.function_name = function_name;
    const Label start = a.new_label();
    a.bind(start);
    s.function_starts[function_index] = start;
    a.enter();
    if (const auto hook = inputs_.entry_hooks.find(function_index); hook != inputs_.entry_hooks.end()) {
        emit_hook(hook->second);
    }
}

// Label names last for one function. Switch targets are resolved only here because a case may
// stand after its switch, and a goto whose label never came fails the function.
void LiveGenerator::emit_function_end() {
    LiveGeneratorState& s = *state_;
    if (!s.pending_gotos.empty()) {
        fail();
    }
    for (std::size_t i = 0; i < s.switch_label_names.size(); ++i) {
        // switch_tables[i] belongs to switch_label_names[i]. Moving the unique_ptr leaves the
        // array where it is, so the address already written into the code stays right.
        LiveGeneratorState::JumpTableFill fill{{}, std::move(s.switch_tables[i])};
        for (const std::string& name : s.switch_label_names[i]) {
            const auto it = s.labels.find(name);
            if (it == s.labels.end()) {
                fail();
                fill.labels.clear();
                break;
            }
            fill.labels.push_back(it->second);
        }
        s.jump_tables_to_fill.push_back(std::move(fill));
    }
    s.switch_label_names.clear();
    s.switch_tables.clear();
    s.labels.clear();
}

void LiveGenerator::emit_goto(const std::string& label) {
    LiveGeneratorState& s = *state_;
    if (const auto it = s.labels.find(label); it != s.labels.end()) {
        return assembler_->jump(it->second);
    }
    // The first forward goto to a name makes its label; later ones share it until emit_label binds
    // it.
    const auto [pending, fresh] = s.pending_gotos.try_emplace(label);
    if (fresh) {
        pending->second = assembler_->new_label();
    }
    assembler_->jump(pending->second);
}

// A name defined twice keeps its first place.
void LiveGenerator::emit_label(const std::string& label) {
    LiveGeneratorState& s = *state_;
    if (s.labels.contains(label)) {
        return;
    }
    Label here;
    // Taking over the pending label makes the jumps already emitted arrive here. Erasing it tells
    // emit_function_end that the name was found.
    if (const auto pending = s.pending_gotos.find(label); pending != s.pending_gotos.end()) {
        here = pending->second;
        s.pending_gotos.erase(pending);
    } else {
        here = assembler_->new_label();
    }
    assembler_->bind(here);
    s.labels.emplace(label, here);
}

void LiveGenerator::emit_branch_condition(const ConditionalBranch& branch, const InstructionFields& fields) {
    LiveGeneratorState& s = *state_;
    const UnaryKind first = branch.operand_transforms[0];
    const auto cond = negated_condition(branch.comparison, first == U::AsSigned64);
    // Only one conditional block may be open, so a second branch before emit_branch_close is
    // refused. The first operand's transform alone decides whether the comparison is signed.
    if (s.open_branch || !cond || (first != U::Copy && first != U::AsSigned64) ||
        branch.operand_transforms[1] != U::Copy || !branch_operand_allowed(branch.operands[0]) ||
        !branch_operand_allowed(branch.operands[1]) || fields.reloc_type != 0) {
        return fail();
    }
    Assembler& a = *assembler_;
    const Operand lhs = live::location(a, branch.operands[0], fields, Reg::R1);
    const Operand rhs = live::location(a, branch.operands[1], fields, Reg::R1);
    const Label over = a.new_label();
    a.compare_jump(*cond, Width::W64, lhs, rhs, over);
    s.open_branch = over;
}

void LiveGenerator::emit_branch_close() {
    LiveGeneratorState& s = *state_;
    if (!s.open_branch) {
        return fail();
    }
    assembler_->bind(*s.open_branch);
    s.open_branch.reset();
}

// R1 = where the table's section stands at run time, plus the table's offset in it.
void LiveGenerator::emit_switch_base(const Context& context, const JumpTable& table) {
    Assembler& a = *assembler_;
    const Section& section = context.sections[table.section_index];
    if (!section.relocatable) {
        // Sign extension matches the form the register holds: 0x80012340 becomes
        // 0xFFFFFFFF80012340.
        a.mov(Width::W64, reg(Reg::R1), imm(static_cast<int32_t>(table.address)));
        return;
    }
    const std::size_t index =
        inputs_.section_remap.empty() ? table.section_index : inputs_.section_remap[table.section_index];
    // The code holds the address of the array element, not its value, so the array must stay in
    // place for as long as the code can run.
    a.mov(Width::W64, reg(Reg::R1),
          imm(static_cast<int64_t>(reinterpret_cast<uintptr_t>(inputs_.local_section_addresses + index))));
    a.load(Access::S32, Reg::R1, mem(Reg::R1));
    if (table.address != section.vram) {
        a.op2(Op2::Add, Width::W64, reg(Reg::R1), reg(Reg::R1),
              imm(static_cast<int64_t>(table.address) - static_cast<int64_t>(section.vram)));
    }
}

// The register holds the guest address of the entry selected. An offset past
// the table, below it or between two entries takes the switch-error stub.
void LiveGenerator::emit_switch(const Context& context, const JumpTable& table, int r) {
    LiveGeneratorState& s = *state_;
    const bool known_section = table.section_index < context.sections.size();
    const bool relocatable = known_section && context.sections[table.section_index].relocatable;
    // These checks come before either list grows, so a refused switch leaves names and tables
    // paired.
    if (!known_section || table.entries.empty() || inputs_.switch_error == nullptr ||
        (relocatable && inputs_.local_section_addresses == nullptr) ||
        (relocatable && !inputs_.section_remap.empty() && table.section_index >= inputs_.section_remap.size())) {
        return fail();
    }
    std::vector<std::string>& names = s.switch_label_names.emplace_back();
    for (const uint32_t target : table.entries) {
        // The spelling must match the names given to emit_label: target 0x80001234 looks for
        // L_80001234.
        names.push_back(fmt::format("L_{:08X}", target));
    }
    // The table is allocated now because its address goes into the code below. Its native
    // addresses are filled in later, from the labels emit_function_end collects.
    s.switch_tables.push_back(std::make_unique<uint64_t[]>(table.entries.size()));
    Assembler& a = *assembler_;
    const auto r0 = reg(Reg::R0), r1 = reg(Reg::R1);
    a.mov(Width::W64, r0, gpr_slot(static_cast<uint32_t>(r)));
    emit_switch_base(context, table);
    a.op2(Op2::Sub, Width::W64, r0, r0, r1);
    const Label error = a.new_label();
    // One unsigned comparison covers both ends. With 5 entries the limit is 20: offset 20 fails,
    // and -4 wraps to a huge value and fails too.
    a.compare_jump(Cond::AboveEqual, Width::W64, r0, imm(static_cast<int64_t>(4 * table.entries.size())), error);
    a.op2(Op2::And, Width::W64, r1, r0, imm(3));
    a.compare_jump(Cond::NotEqual, Width::W64, r1, imm(0), error);
    s.switch_errors.push_back({s.function_name, table.jump_address, table.address, error});
    // Guest entries take 4 bytes and native ones 8, so the offset doubles: 8, the third entry,
    // becomes 16.
    a.op2(Op2::Add, Width::W64, r0, r0, r0);
    a.mov(Width::W64, r1, imm(static_cast<int64_t>(reinterpret_cast<uintptr_t>(s.switch_tables.back().get()))));
    a.load(Access::B64, Reg::R0, mem_indexed(Reg::R1, Reg::R0));
    a.jump_reg(Reg::R0);
}

void LiveGenerator::emit_return(const Context&, std::size_t function_index) {
    if (const auto hook = inputs_.return_hooks.find(function_index); hook != inputs_.return_hooks.end()) {
        emit_hook(hook->second);
    }
    assembler_->leave();
}

} // namespace Xlator
