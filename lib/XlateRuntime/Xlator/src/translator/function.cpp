// The walk over one function: decode, analyse, then each instruction in
// address order with its label, its relocation and the link and likely points
// that the delay slots need.
#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "xlate/xlator/translator.h"

namespace Xlator {
namespace {

// Translates one function's words into text with labels and gotos. translate_function decodes the
// words, gathers label addresses from branches and jump tables, and then starts walk_instructions.
// The walk keeps its state in Walk: two cursors, over labels and relocations, that only move
// forward, and flags that one instruction leaves for the next. The label set must be complete
// before its cursor is set. A failed analysis or instruction makes translate_function return
// false.
constexpr std::size_t kEntryHook = static_cast<std::size_t>(-1);

std::vector<Instruction> decode_function(const Function& function) {
    std::vector<Instruction> instructions;
    instructions.reserve(function.words.size());
    for (std::size_t i = 0; i < function.words.size(); ++i) {
        // The words are held in the opposite byte order from the one decode takes, so each is
        // swapped first. Word 3 of a function at 0x80001000 gets the address 0x8000100C.
        instructions.push_back(
            decode(__builtin_bswap32(function.words[i]), function.vram + static_cast<uint32_t>(i) * 4));
    }
    return instructions;
}

// A set keeps the targets sorted and without duplicates, which the forward scan in place_label
// needs. Targets of jal are left out, because calls do not use these labels.
std::set<uint32_t> branch_labels(std::span<const Instruction> instructions) {
    std::set<uint32_t> labels;
    for (const Instruction& instruction : instructions) {
        if (is_branch(instruction.id) || instruction.id == InstrId::j) {
            labels.insert(instruction.target());
        }
    }
    return labels;
}

// Loop state of one function.
struct Walk {
    std::set<uint32_t> labels;
    // Must be set after the last insert into labels: a smaller address added later would lie
    // before it and never get its label.
    std::set<uint32_t>::const_iterator next_label;
    std::size_t reloc_index = 0;
    bool needs_link = false;
    int link_labels = 0;
    bool likely_slot = false;
    int likely_labels = 0;
};

// Labels go before the instruction at their address; one below the function
// or between instructions is never placed, so nothing jumps to it unbound
// except a goto that the translation refuses anyway.
void place_label(Generator& generator, Walk& walk, uint32_t vram) {
    while (walk.next_label != walk.labels.end() && *walk.next_label < vram) {
        ++walk.next_label;
    }
    if (walk.next_label != walk.labels.end() && *walk.next_label == vram) {
        generator.emit_label(fmt::format("L_{:08X}", vram));
        ++walk.next_label;
    }
}

// Needs relocs sorted by address. It stops at the last entry even if that lies below vram;
// relocation_view then rejects the entry by comparing its address.
void advance_relocs(const std::vector<Reloc>& relocs, std::size_t& index, uint32_t vram) {
    while (index + 1 < relocs.size() && relocs[index].address < vram) {
        ++index;
    }
}

bool walk_instructions(const FunctionTranslation& translation, Walk& walk) {
    Generator& generator = translation.generator;
    const std::vector<Reloc>& relocs = translation.context.sections[translation.function.section_index].relocs;
    for (std::size_t i = 0; i < translation.instructions.size(); ++i) {
        const uint32_t vram = translation.instructions[i].vram;
        // process_instruction overwrites needs_link, so the old value is kept to tell whether
        // after_N was just placed and the number has to move on.
        const bool had_link = walk.needs_link;
        bool likely = false;
        if (walk.likely_slot) {
            // Reached by falling through a likely branch that was not taken, whose delay slot must
            // not run. It comes before the slot's own label, so a jump straight to the slot still
            // runs it.
            generator.emit_goto(fmt::format("skip_{}", walk.likely_labels));
        }
        place_label(generator, walk, vram);
        advance_relocs(relocs, walk.reloc_index, vram);
        if (!process_instruction(translation, i, false, walk.needs_link, walk.link_labels, walk.reloc_index,
                                 walk.needs_link, likely)) {
            return false;
        }
        if (had_link) {
            ++walk.link_labels;
        }
        if (walk.likely_slot) {
            translation.text << "    ";
            generator.emit_label(fmt::format("skip_{}", walk.likely_labels));
            ++walk.likely_labels;
        }
        walk.likely_slot = likely;
    }
    return true;
}

} // namespace

bool translate_function(Generator& generator, const Context& context, std::size_t function_index, std::ostream& text,
                        StaticFunctionLists* static_functions, bool tag_reference_relocs) {
    const Function& function = context.functions[function_index];
    generator.emit_function_start(function.name, function_index);
    if (context.trace) {
        text << "    TRACE_ENTRY()\n";
    }
    if (function.stubbed) {
        generator.emit_function_end();
        return true;
    }
    // The key is the largest size_t, so it cannot clash with the instruction indices that key the
    // other hooks.
    if (const auto hook = function.text_hooks.find(kEntryHook); hook != function.text_hooks.end()) {
        text << "    " << hook->second << "\n";
    }
    const std::vector<Instruction> instructions = decode_function(function);
    Walk walk;
    walk.labels = branch_labels(instructions);
    FunctionAnalysis analysis;
    if (!analyze_function(context, function, instructions, analysis)) {
        fmt::print(stderr, "Failed to analyze {}\n", function.name);
        text.clear();
        return false;
    }
    std::unordered_set<uint32_t> jump_table_loads;
    for (const JumpTable& table : analysis.jump_tables) {
        jump_table_loads.insert(table.load_address);
        // The switch cases jump to these entries, so they need labels just as branch targets do.
        walk.labels.insert(table.entries.begin(), table.entries.end());
    }
    walk.next_label = walk.labels.begin();
    const FunctionTranslation translation{
        generator,        context,      function, function_index,   analysis,
        jump_table_loads, instructions, text,     static_functions, tag_reference_relocs};
    if (!walk_instructions(translation, walk)) {
        fmt::print(stderr, "Error in transcoding {}, clearing output file\n", function.name);
        text.clear();
        return false;
    }
    generator.emit_function_end();
    return true;
}

} // namespace Xlator
