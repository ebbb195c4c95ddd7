// One instruction: its note, the instructions that need the translator's own
// handling, then the four operation tables.
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "xlate/xlator/translator.h"

namespace Xlator {
namespace {

// Translates one instruction, writing its note first and then its operation. process_instruction
// resolves the relocation, bundles everything in a Step and passes it to dispatch, which has the
// special forms, and then to table_operations. Both can act on the same instruction, as with an
// add that belongs to a jump table. Transfers come back into process_instruction for their delay
// slot, so a slot is translated inside the transfer and again in line by the function's walk. An
// id that neither step handles fails the translation.
std::string note_text(const Instruction& instruction) {
    if (is_branch(instruction.id) || instruction.id == InstrId::j) {
        return fmt::format("0x{:08X}: {}", instruction.vram,
                           instruction.text(fmt::format("L_{:08X}", instruction.target())));
    }
    if (instruction.id == InstrId::jal) {
        return fmt::format("0x{:08X}: {}", instruction.vram,
                           instruction.text(fmt::format("0x{:08X}", instruction.target())));
    }
    return fmt::format("0x{:08X}: {}", instruction.vram, instruction.text());
}

// These eight leave their result in HI and LO rather than in a general register, which is why
// emit_muldiv gets no destination.
bool is_muldiv(InstrId id) {
    switch (id) {
        case InstrId::mult:
        case InstrId::multu:
        case InstrId::dmult:
        case InstrId::dmultu:
        case InstrId::div:
        case InstrId::divu:
        case InstrId::ddiv:
        case InstrId::ddivu:
            return true;
        default:
            return false;
    }
}

// The register an FPU operand names, none for any other kind.
std::optional<int> fpr_of(OperandKind kind, const InstructionFields& fields) {
    switch (kind) {
        case OperandKind::FprFdFloat:
        case OperandKind::FprFdDouble:
        case OperandKind::FprFdWord:
        case OperandKind::FprFdWordHigh:
        case OperandKind::FprFdDword:
            return static_cast<int>(fields.fd);
        case OperandKind::FprFsFloat:
        case OperandKind::FprFsDouble:
        case OperandKind::FprFsWord:
        case OperandKind::FprFsWordHigh:
        case OperandKind::FprFsDword:
            return static_cast<int>(fields.fs);
        case OperandKind::FprFtFloat:
        case OperandKind::FprFtDouble:
        case OperandKind::FprFtWord:
        case OperandKind::FprFtWordHigh:
        case OperandKind::FprFtDword:
            return static_cast<int>(fields.ft);
        default:
            return std::nullopt;
    }
}

// Writes nothing for an operand that is not an FPU register, so callers can pass their operands
// without sorting them first.
void fr_check(Generator& generator, OperandKind kind, const InstructionFields& fields) {
    if (const std::optional<int> fpr = fpr_of(kind, fields)) {
        generator.emit_fr_check(*fpr);
    }
}

// Only float and double operands can hold a NaN; the word and dword kinds are integers and are
// passed over. Each kind tested here is also listed in fpr_of, so the dereference has a value.
void nan_check(Generator& generator, OperandKind kind, const InstructionFields& fields) {
    const bool single =
        kind == OperandKind::FprFdFloat || kind == OperandKind::FprFsFloat || kind == OperandKind::FprFtFloat;
    const bool dual =
        kind == OperandKind::FprFdDouble || kind == OperandKind::FprFsDouble || kind == OperandKind::FprFtDouble;
    if (single || dual) {
        generator.emit_nan_check(*fpr_of(kind, fields), dual);
    }
}

const JumpTable* table_with_add(const FunctionAnalysis& analysis, uint32_t vram) {
    for (const JumpTable& table : analysis.jump_tables) {
        if (table.add_address == vram) {
            return &table;
        }
    }
    return nullptr;
}

// A store whose relocated address lies inside one of the mod's functions
// would change code that is already translated; the change would never run.
bool stores_into_code(const Context& context, const RelocationView& view) {
    if (!view.has_relocation || view.type != kRelocMipsLo16 || view.section >= context.sections.size()) {
        return false;
    }
    const uint32_t address = context.sections[view.section].vram + view.target_offset;
    for (const Function& function : context.functions) {
        // The unsigned difference tests both ends at once. For a function of 4 words at
        // 0x80001000, address 0x8000100C gives 12, below 16 and inside, while 0x80000FFC wraps to
        // 0xFFFFFFFC and is outside. The section is compared too, since the address alone could
        // match a function of another section.
        if (function.section_index == view.section && address - function.vram < function.words.size() * 4) {
            return true;
        }
    }
    return false;
}

struct Step {
    const FunctionTranslation& translation;
    const Instruction& instruction;
    // Can differ from instruction.id: a jump table load is carried out as addiu. Choose the
    // operation by this one.
    InstrId id;
    const InstructionFields& fields;
    const InstructionStep& bound;
};

// Always returns false, so that a case can report and fail in one statement. The text is a
// run-time format string and must have one placeholder, for reg.
bool unhandled_register(const char* text, uint32_t reg) {
    fmt::print(stderr, fmt::runtime(text), reg);
    return false;
}

// The translator's own forms; `handled` is left false for every other id.
bool dispatch(const Step& s, bool& handled) {
    Generator& generator = s.translation.generator;
    const Instruction& instruction = s.instruction;
    const int rs = static_cast<int>(instruction.rs());
    const int rt = static_cast<int>(instruction.rt());
    // Assumed true and taken back only in the default case. A true return with handled false means
    // that the tables should try; a false return means that the translation has failed.
    handled = true;
    switch (s.id) {
        case InstrId::nop:
            s.translation.text << "\n";
            return true;
        case InstrId::mfc0:
            if (instruction.cop0_register() != 12) {
                return unhandled_register("Unhandled cop0 register in mfc0: {}\n", instruction.cop0_register());
            }
            generator.emit_cop0_status_read(rt);
            return true;
        case InstrId::mtc0:
            if (instruction.cop0_register() != 12) {
                return unhandled_register("Unhandled cop0 register in mtc0: {}\n", instruction.cop0_register());
            }
            generator.emit_cop0_status_write(rt);
            return true;
        case InstrId::cfc1:
            if (instruction.fp_control_register() != 31) {
                return unhandled_register("Invalid FP control register for cfc1: {}\n",
                                          instruction.fp_control_register());
            }
            generator.emit_cop1_cs_read(rt);
            return true;
        case InstrId::ctc1:
            if (instruction.fp_control_register() != 31) {
                return unhandled_register("Invalid FP control register for ctc1: {}\n",
                                          instruction.fp_control_register());
            }
            generator.emit_cop1_cs_write(rt);
            return true;
        case InstrId::syscall:
            generator.emit_syscall(instruction.vram);
            generator.emit_return(s.translation.context, s.translation.function_index);
            return true;
        case InstrId::break_:
            generator.emit_do_break(instruction.vram);
            return true;
        case InstrId::add:
        case InstrId::addu:
            // The addition itself is left to the tables, which run after dispatch. The addend is
            // therefore emitted first, while its register still holds the value from before the
            // add, even if the add writes to that register.
            if (const JumpTable* table = table_with_add(s.translation.analysis, instruction.vram)) {
                generator.emit_jump_table_addend(*table, table->addend_register);
            }
            return true;
        case InstrId::j:
        case InstrId::b:
            return translate_jump(s.bound, instruction.target());
        case InstrId::jr:
            return translate_jr(s.bound, rs);
        case InstrId::jal:
            return resolve_jal_target(s.bound, instruction.target(), false, false);
        case InstrId::jalr:
            if (instruction.rd() != 31) {
                return unhandled_register("Invalid return address reg for jalr: f{}\n", instruction.rd());
            }
            // Set here and not in translate_register_call, because translate_jr uses that method
            // too, for tail calls that return at once and need no link.
            s.bound.needs_link = true;
            return translate_register_call(s.bound, rs);
        default:
            if (is_muldiv(s.id)) {
                generator.emit_muldiv(s.id, rs, rt);
                return true;
            }
            handled = false;
            return true;
    }
}

void binary_operation(const Step& s, const BinaryOperation& operation) {
    Generator& generator = s.translation.generator;
    s.translation.text << "    ";
    if (operation.needs_fr_check) {
        fr_check(generator, operation.output, s.fields);
        fr_check(generator, operation.operands[0], s.fields);
        fr_check(generator, operation.operands[1], s.fields);
    }
    // The operands are checked for NaN but the output is not, as it has no result yet. The line
    // break then puts the operation on a line of its own.
    if (operation.needs_nan_check) {
        nan_check(generator, operation.operands[0], s.fields);
        nan_check(generator, operation.operands[1], s.fields);
        s.translation.text << "\n    ";
    }
    generator.process_binary_op(operation, s.fields);
}

void unary_operation(const Step& s, const UnaryOperation& operation) {
    Generator& generator = s.translation.generator;
    s.translation.text << "    ";
    if (operation.needs_fr_check) {
        fr_check(generator, operation.output, s.fields);
        fr_check(generator, operation.input, s.fields);
    }
    if (operation.needs_nan_check) {
        nan_check(generator, operation.input, s.fields);
        s.translation.text << "\n    ";
    }
    generator.process_unary_op(operation, s.fields);
}

// The delay slot and the transfer are written between the condition and its close, so this copy of
// the slot runs only when the branch is taken. Otherwise control falls through to the in-line copy
// that the walk writes next. The slot thus runs once on either path, unless the branch is likely
// and the walk skips the in-line copy.
bool conditional_branch(const Step& s, const ConditionalBranch& branch, bool& likely) {
    Generator& generator = s.translation.generator;
    generator.emit_branch_condition(branch, s.fields);
    const uint32_t target = s.instruction.target();
    const bool ok =
        branch.and_link ? resolve_jal_target(s.bound, target, false, false) : process_branch(s.bound, target);
    if (!ok) {
        return false;
    }
    generator.emit_branch_close();
    likely = branch.likely;
    return true;
}

bool store_operation(const Step& s, const StoreOperation& operation) {
    // Checked before anything is emitted for the store. The test rests on the relocation, so a
    // store through a computed address is not caught by it.
    if (stores_into_code(s.translation.context, s.bound.view)) {
        fmt::print(stderr, "Self-modifying store in {} at 0x{:08X}\n", s.translation.function.name, s.instruction.vram);
        return false;
    }
    if (operation.kind == StoreKind::StoreFprDword) {
        fr_check(s.translation.generator, operation.value, s.fields);
    }
    s.translation.generator.process_store_op(operation, s.fields);
    return true;
}

// The four tables, each looked up for every instruction.
bool table_operations(const Step& s, bool& handled, bool& likely) {
    // Looked up by s.id, so a jump table load finds the entry for addiu. A hit does not end the
    // search: an id present in several tables would be written once for each, in this order.
    if (const auto found = binary_operations().find(s.id); found != binary_operations().end()) {
        binary_operation(s, found->second);
        handled = true;
    }
    if (const auto found = unary_operations().find(s.id); found != unary_operations().end()) {
        unary_operation(s, found->second);
        handled = true;
    }
    if (const auto found = conditional_branches().find(s.id); found != conditional_branches().end()) {
        if (!conditional_branch(s, found->second, likely)) {
            return false;
        }
        handled = true;
    }
    if (const auto found = store_operations().find(s.id); found != store_operations().end()) {
        if (!store_operation(s, found->second)) {
            return false;
        }
        handled = true;
    }
    return true;
}

} // namespace

// Here emit_link_label asks for the after_ label of the preceding call, while needs_link and
// likely report what this instruction asks of the next one. A delay slot translated inside its
// transfer passes emit_link_label as false, since the label belongs to the in-line copy. A false
// return can leave part of the instruction already written.
bool process_instruction(const FunctionTranslation& translation, std::size_t index, bool indent, bool emit_link_label,
                         int link_label, std::size_t reloc_index, bool& needs_link, bool& likely) {
    // The walk passes the same flag as emit_link_label and as needs_link. The first is a copy, so
    // this reset does not lose the request for a label.
    needs_link = false;
    likely = false;
    const Instruction& instruction = translation.instructions[index];
    std::ostream& text = translation.text;
    // Hooks are keyed by instruction index, not address. One on a delay slot is written with both
    // copies of the slot.
    if (const auto hook = translation.function.text_hooks.find(index); hook != translation.function.text_hooks.end()) {
        text << "    " << hook->second << "\n" << (indent ? "    " : "");
    }
    text << "    ";
    translation.generator.emit_note(note_text(instruction));
    InstrId id = instruction.id;
    if (translation.jump_table_loads.contains(instruction.vram)) {
        id = InstrId::addiu; // the entry's address stays in rt for the switch
    }
    const Section& section = translation.context.sections[translation.function.section_index];
    // The last member refers to the caller's needs_link, so the transfer code can set it although
    // it gets the step as const.
    const InstructionStep bound{translation,
                                index,
                                link_label,
                                reloc_index,
                                relocation_view(translation.context, section, reloc_index, instruction.vram),
                                needs_link};
    if (indent) {
        text << "    ";
    }
    const InstructionFields fields = instruction_fields(instruction, bound.view, translation.tag_reference_relocs);
    const Step step{translation, instruction, id, fields, bound};
    bool handled = false;
    // A failure in dispatch skips the tables, so nothing more is written for that instruction.
    if (!dispatch(step, handled) || !table_operations(step, handled, likely)) {
        return false;
    }
    if (!handled) {
        fmt::print(stderr, "Unhandled instruction: {}\n", mnemonic(instruction.id));
        return false;
    }
    // Placed behind the instruction because this is the in-line delay slot of a call that already
    // ran its own copy. That call ends in a goto to after_0, say, and lands here past the second
    // copy.
    if (emit_link_label) {
        text << "    ";
        translation.generator.emit_label(fmt::format("after_{}", link_label));
    }
    return true;
}

} // namespace Xlator
