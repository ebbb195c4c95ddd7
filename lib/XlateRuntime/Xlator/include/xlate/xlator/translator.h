// The function translator: one function of a context becomes calls of a
// generator. Delay slots are translated again in front of each transfer;
// labels, gotos and the "after_{}" and "skip_{}" points keep the normal copy
// from running twice. Messages go to standard error, the tail-call notes to
// standard output; the text stream only receives the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <unordered_set>
#include <vector>

#include "xlate/xlator/analysis.h"
#include "xlate/xlator/context.h"
#include "xlate/xlator/decoder.h"
#include "xlate/xlator/generator.h"
#include "xlate/xlator/operations.h"

namespace Xlator {

// One list of addresses per section of the context: the targets that became
// named calls to static functions.
using StaticFunctionLists = std::vector<std::vector<uint32_t>>;

// False, after its message, when an instruction cannot be translated or the
// analysis fails; `emit_function_end` is then not called. `static_functions`
// may be null; `tag_reference_relocs` marks fields that name a reference symbol.
bool translate_function(Generator& generator, const Context& context, std::size_t function_index, std::ostream& text,
                        StaticFunctionLists* static_functions, bool tag_reference_relocs);

// What one instruction's relocation says, with the symbol the translator
// treats as a reference (a game symbol, an import or an event).
struct RelocationView {
    uint16_t section = 0;
    uint8_t type = 0;
    uint32_t target_offset = 0;
    std::optional<uint32_t> reference_symbol;
    bool has_relocation = false;
};

// The view at `vram` from the relocation at `reloc_index` of `section`'s list.
RelocationView relocation_view(const Context& context, const Section& section, std::size_t reloc_index, uint32_t vram);

// The instruction's fields with the view's relocation.
InstructionFields instruction_fields(const Instruction& instruction, const RelocationView& view,
                                     bool tag_reference_relocs);

// What every instruction of one function is translated against.
struct FunctionTranslation {
    Generator& generator;
    const Context& context;
    const Function& function;
    std::size_t function_index;
    const FunctionAnalysis& analysis;
    const std::unordered_set<uint32_t>& jump_table_loads;
    std::span<const Instruction> instructions;
    std::ostream& text;
    StaticFunctionLists* static_functions;
    bool tag_reference_relocs;
};

// One instruction being translated, as the control transfers see it.
struct InstructionStep {
    const FunctionTranslation& function;
    std::size_t index;
    int link_label;          // the "after_{}" number of this instruction
    std::size_t reloc_index; // where the relocation scan stands
    RelocationView view;
    bool& needs_link;
};

// Translates instruction `index`; sets `needs_link` for a call that returns
// and `likely` for a likely branch.
bool process_instruction(const FunctionTranslation& function, std::size_t index, bool indent, bool emit_link_label,
                         int link_label, std::size_t reloc_index, bool& needs_link, bool& likely);

// The control transfers, bound to the instruction being translated.
bool translate_delay_slot(const InstructionStep& step, bool indent);
void emit_after_link_goto(const InstructionStep& step);
bool translate_register_call(const InstructionStep& step, int reg);
bool resolve_jal_target(const InstructionStep& step, uint32_t target, bool tail_call, bool indent);
bool process_branch(const InstructionStep& step, uint32_t target);
bool translate_jump(const InstructionStep& step, uint32_t target);
bool translate_jr(const InstructionStep& step, int reg);

enum class LookupStatus : uint8_t {
    NotFound = 0,
    Found = 1,
    MakeStatic = 2,
    UseLookup = 3,
};

struct FunctionLookup {
    LookupStatus status = LookupStatus::NotFound;
    std::size_t function_index = 0; // for Found
};

// How a call from section `section_index` reaches `target`. The candidates
// are kept in a list of the calling thread, reused from call to call.
FunctionLookup find_functions_by_vram(const Context& context, uint16_t section_index, uint32_t target);

} // namespace Xlator
