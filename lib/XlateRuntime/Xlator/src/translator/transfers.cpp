// Jumps, returns, switches, calls and branch bodies. Each translates its delay
// slot first and then the transfer; calls choose how they reach their target.
#include <cstdio>
#include <variant>

#include <fmt/format.h>

#include "xlate/xlator/translator.h"

namespace Xlator {
namespace {

// Sections at and above this index are the symbol file's special ones.
constexpr uint16_t kFirstSpecialSection = 0xFFDC;

// The unsigned difference covers both bounds. For 8 words at 0x80002000, target 0x8000201C gives
// 28, below 32 and inside; 0x80002020 gives 32 and is outside; 0x80001FFC wraps to a huge value
// and is outside as well. A function without words contains nothing.
bool inside(const Function& function, uint32_t target) {
    return target - function.vram < function.words.size() * 4;
}

// Must give the same spelling as place_label in the function walk, or the gotos and switch cases
// would name labels that do not exist.
std::string code_label(uint32_t vram) {
    return fmt::format("L_{:08X}", vram);
}

struct ReferenceCall {};
// Carries no data: emit_call passes the target address on, and the function is found when the
// translated code runs.
struct LookupCall {};
struct NamedCall {
    std::string name;
};
struct DirectCall {
    std::size_t function_index;
};
using CallKind = std::variant<ReferenceCall, LookupCall, NamedCall, DirectCall>;

// The offset the referenced symbol has; none for an index past its list.
std::optional<uint32_t> symbol_offset(const Context& context, uint16_t section, uint32_t symbol) {
    // Generic because the three symbol lists may differ in element type. An index past the list
    // gives no value, which never equals the relocation's offset, so the call is refused.
    const auto offset_in = [symbol](const auto& list) -> std::optional<uint32_t> {
        if (symbol >= list.size()) {
            return std::nullopt;
        }
        return list[symbol].section_offset;
    };
    if (section == kSectionImport) {
        return offset_in(context.imports);
    }
    if (section == kSectionEvent) {
        return offset_in(context.events);
    }
    return offset_in(context.base_symbols);
}

bool reference_call_allowed(const InstructionStep& step) {
    const RelocationView& view = step.view;
    const FunctionTranslation& f = step.function;
    if (view.type != kRelocMips26) {
        fmt::print(stderr, "Unsupported reloc type {} on jal instruction in {}\n", view.type, f.function.name);
        return false;
    }
    // The relocation must point exactly at its symbol. With a symbol at offset 0x120 and a target
    // offset of 0x128, the 8 bytes between them are an addend and the call is refused. The caller
    // must have checked that reference_symbol is set.
    if (!f.context.skip_symbol_validation &&
        symbol_offset(f.context, view.section, *view.reference_symbol) != view.target_offset) {
        fmt::print(stderr, "Function {} uses a MIPS_R_26 addend, which is not supported yet\n", f.function.name);
        return false;
    }
    return true;
}

// The call's kind when no reference symbol names the target; none on failure.
std::optional<CallKind> call_by_address(const InstructionStep& step, uint32_t target) {
    const FunctionTranslation& f = step.function;
    const uint16_t own_section = f.function.section_index;
    // A relocation to an ordinary section says where the target lies. Indexes from 0xFFDC up do
    // not select a section for the lookup, so those calls, like calls without a relocation, search
    // the caller's own section.
    const uint16_t section =
        step.view.has_relocation && step.view.section < kFirstSpecialSection ? step.view.section : own_section;
    const FunctionLookup lookup = find_functions_by_vram(f.context, section, target);
    switch (lookup.status) {
        case LookupStatus::NotFound:
            fmt::print(stderr, "No function found for jal target: 0x{:08X}\n", target);
            return std::nullopt;
        case LookupStatus::Found:
            return DirectCall{lookup.function_index};
        case LookupStatus::MakeStatic:
            // The target is in the section, but no function is known there. It is recorded under
            // the caller's section if a list was given; repeated calls record it again. The name
            // is built either way, such as static_3_80001234.
            if (f.static_functions && own_section < f.static_functions->size()) {
                (*f.static_functions)[own_section].push_back(target);
            }
            return NamedCall{fmt::format("static_{}_{:08X}", own_section, target)};
        case LookupStatus::UseLookup:
            if (!f.context.lookup_all_calls) {
                fmt::print(stderr,
                           "[Info] Ambiguous jal target 0x{:08X} in function {}, falling back to function lookup\n",
                           target, f.function.name);
            }
            return LookupCall{};
    }
    return std::nullopt;
}

// A reference call reads its symbol from the step's view, so kind must come from the same step.
// The target address matters only for the lookup form.
void emit_call(const InstructionStep& step, const CallKind& kind, uint32_t target) {
    const FunctionTranslation& f = step.function;
    Generator& generator = f.generator;
    if (std::holds_alternative<ReferenceCall>(kind)) {
        generator.emit_function_call_reference_symbol(f.context, step.view.section, *step.view.reference_symbol,
                                                      step.view.target_offset);
    } else if (std::holds_alternative<LookupCall>(kind)) {
        generator.emit_function_call_lookup(target);
    } else if (const auto* named = std::get_if<NamedCall>(&kind)) {
        generator.emit_named_function_call(named->name);
    } else {
        generator.emit_function_call(f.context, std::get<DirectCall>(kind).function_index);
    }
}

bool trigger_event(const InstructionStep& step, bool tail_call, bool indent) {
    step.needs_link = !tail_call;
    if (indent) {
        step.function.text << "    ";
    }
    if (!translate_delay_slot(step, false)) {
        return false;
    }
    step.function.generator.emit_trigger_event(static_cast<uint32_t>(step.view.reference_symbol.value_or(0)));
    emit_after_link_goto(step);
    return true;
}

bool unhandled_branch(const InstructionStep& step, uint32_t target) {
    const FunctionTranslation& f = step.function;
    fmt::print(stderr, "Unhandled branch in {} at 0x{:08X} to 0x{:08X}\n", f.function.name,
               f.instructions[step.index].vram, target);
    return false;
}

} // namespace

// Writes the following instruction ahead of the transfer, as the hardware runs it before control
// moves. A transfer that is the last instruction has no slot, which counts as success. The slot
// gets its own flags, later dropped, so that it cannot change whether the transfer itself needs a
// link.
bool translate_delay_slot(const InstructionStep& step, bool indent) {
    const FunctionTranslation& f = step.function;
    if (step.index + 1 >= f.instructions.size()) {
        return true;
    }
    const std::vector<Reloc>& relocs = f.context.sections[f.function.section_index].relocs;
    const uint32_t slot_vram = f.instructions[step.index].vram + 4;
    // The walk's index still stands at the transfer, so a copy moves on by at most one entry. With
    // relocations at 0x80001000 and 0x80001004, a jal at the first address gives its slot the
    // second.
    std::size_t reloc_index = step.reloc_index;
    if (reloc_index + 1 < relocs.size() && relocs[reloc_index].address < slot_vram) {
        ++reloc_index;
    }
    bool slot_link = false;
    bool slot_likely = false;
    return process_instruction(f, step.index + 1, indent, false, step.link_label, reloc_index, slot_link, slot_likely);
}

void emit_after_link_goto(const InstructionStep& step) {
    if (step.needs_link) {
        step.function.text << "    ";
        step.function.generator.emit_goto(fmt::format("after_{}", step.link_label));
    }
}

// Leaves needs_link as the caller set it: true for jalr, which then jumps past the in-line slot,
// and still false for a tail call from translate_jr.
bool translate_register_call(const InstructionStep& step, int reg) {
    if (!translate_delay_slot(step, false)) {
        return false;
    }
    step.function.generator.emit_function_call_by_register(reg);
    emit_after_link_goto(step);
    return true;
}

bool resolve_jal_target(const InstructionStep& step, uint32_t target, bool tail_call, bool indent) {
    // Tested before the reference symbol, because an event's relocation can carry one too and
    // would otherwise be emitted as an ordinary reference call.
    if (step.view.section == kSectionEvent) {
        return trigger_event(step, tail_call, indent);
    }
    // The kind is settled before the delay slot is written, so a target that cannot be resolved
    // fails with no call text begun.
    std::optional<CallKind> kind;
    if (step.view.reference_symbol) {
        if (!reference_call_allowed(step)) {
            return false;
        }
        kind = ReferenceCall{};
    } else {
        kind = call_by_address(step, target);
        if (!kind) {
            return false;
        }
    }
    // Must be set before emit_after_link_goto reads it. A tail call leaves it false, since its
    // caller writes a return straight after.
    step.needs_link = !tail_call;
    if (indent) {
        step.function.text << "    ";
    }
    if (!translate_delay_slot(step, false)) {
        return false;
    }
    emit_call(step, *kind, target);
    emit_after_link_goto(step);
    return true;
}

// A jump that a relocation names an import or an event for goes there: the
// address it was linked with may be anywhere, even inside this function.
bool relocated_tail_call(const InstructionStep& step) {
    return step.view.has_relocation && (step.view.section == kSectionImport || step.view.section == kSectionEvent);
}

bool translate_jump(const InstructionStep& step, uint32_t target) {
    const FunctionTranslation& f = step.function;
    if (relocated_tail_call(step)) {
        fmt::print(stdout, "[Info] Tail call in {} to 0x{:08X}\n", f.function.name, target);
        if (!resolve_jal_target(step, target, true, false)) {
            return false;
        }
        f.generator.emit_return(f.context, f.function_index);
        return true;
    }
    // Tested before inside(), which this target also satisfies; a plain goto to itself would spin
    // without ever pausing.
    if (target == f.instructions[step.index].vram) {
        f.generator.emit_pause_self(); // the idle loop
        return true;
    }
    if (inside(f.function, target)) {
        if (!translate_delay_slot(step, false)) {
            return false;
        }
        f.generator.emit_goto(code_label(target));
        return true;
    }
    // Outside the function there is no label to go to, so the target must be the start of a known
    // function. It is then called and followed by a return.
    if (!f.context.functions_by_vram.contains(target)) {
        return unhandled_branch(step, target);
    }
    fmt::print(stdout, "[Info] Tail call in {} to 0x{:08X}\n", f.function.name, target);
    if (!resolve_jal_target(step, target, true, false)) {
        return false;
    }
    f.generator.emit_return(f.context, f.function_index);
    return true;
}

bool translate_jr(const InstructionStep& step, int reg) {
    const FunctionTranslation& f = step.function;
    const uint32_t vram = f.instructions[step.index].vram;
    if (reg == 31) {
        if (!translate_delay_slot(step, false)) {
            return false;
        }
        f.generator.emit_return(f.context, f.function_index);
        return true;
    }
    // Tables are matched by the address of their jr, so a jr through another register that has no
    // table falls through to the indirect tail call below.
    for (const JumpTable& table : f.analysis.jump_tables) {
        if (table.jump_address != vram) {
            continue;
        }
        if (!translate_delay_slot(step, false)) {
            return false;
        }
        f.generator.emit_switch(f.context, table, reg);
        // Case k goes to entry k: with entries 0x80001040 and 0x80001058, case 0 jumps to
        // L_80001040 and case 1 to L_80001058. translate_function has already added these
        // addresses to the label set.
        for (std::size_t k = 0; k < table.entries.size(); ++k) {
            f.generator.emit_switch_case(static_cast<int>(k), code_label(table.entries[k]));
        }
        f.generator.emit_switch_out_of_range(vram, table.address);
        f.generator.emit_switch_end();
        return true;
    }
    fmt::print(stdout, "[Info] Indirect tail call in {}\n", f.function.name);
    if (!translate_register_call(step, reg)) {
        return false;
    }
    f.generator.emit_return(f.context, f.function_index);
    return true;
}

// Writes the body of a condition that conditional_branch has opened and will close, hence the
// extra indent. For a target outside the function the return stands inside that body too, so a
// branch not taken carries on with the next instruction.
bool process_branch(const InstructionStep& step, uint32_t target) {
    const FunctionTranslation& f = step.function;
    if (!inside(f.function, target)) {
        // Out of the function, only the start of another one is reachable.
        if (!f.context.functions_by_vram.contains(target)) {
            return unhandled_branch(step, target);
        }
        fmt::print(stdout, "Tail call in {} to 0x{:08X}\n", f.function.name, target);
        if (!resolve_jal_target(step, target, true, true)) {
            return false;
        }
        f.generator.emit_return(f.context, f.function_index);
        return true;
    }
    if (!translate_delay_slot(step, true)) {
        return false;
    }
    f.generator.emit_goto(code_label(target));
    return true;
}

} // namespace Xlator
