// What an instruction's relocation means to the translator: the section and
// offset its immediate names, and the reference symbol a call or address
// goes through when it names a game symbol, an import or an event.
#include "xlate/xlator/translator.h"

namespace Xlator {
namespace {

bool is_half_reloc(uint8_t type) {
    return type == kRelocMipsHi16 || type == kRelocMipsLo16;
}

// A section index past the lists counts as fixed: nothing is relocated into it.
bool mod_section_relocatable(const Context& context, uint16_t section) {
    return section < context.sections.size() && context.sections[section].relocatable;
}

bool base_section_relocatable(const Context& context, uint16_t section) {
    return section < context.base_sections.size() && context.base_sections[section].relocatable;
}

void map_bss(const Context& context, RelocationView& view) {
    const auto found = context.bss_to_section.find(view.section);
    if (found != context.bss_to_section.end()) {
        view.section = found->second;
    }
}

} // namespace

RelocationView relocation_view(const Context& context, const Section& section, std::size_t reloc_index, uint32_t vram) {
    RelocationView view;
    if (reloc_index >= section.relocs.size() || section.relocs[reloc_index].address != vram) {
        return view;
    }
    const Reloc& reloc = section.relocs[reloc_index];
    view.has_relocation = true;
    view.section = reloc.target_section;
    if (!reloc.via_symbol) {
        if (reloc.target_section == kSectionAbsolute || !mod_section_relocatable(context, reloc.target_section)) {
            return view;
        }
        view.type = reloc.type;
        view.target_offset = reloc.target_offset;
        map_bss(context, view);
        return view;
    }
    view.type = reloc.type;
    view.target_offset = reloc.target_offset;
    if (reloc.type == kRelocMips26 || is_half_reloc(reloc.type)) {
        view.reference_symbol = reloc.symbol_index;
    }
    const bool linked_symbol = reloc.target_section == kSectionImport || reloc.target_section == kSectionEvent;
    const bool fixed_target =
        reloc.target_section == kSectionAbsolute || !base_section_relocatable(context, reloc.target_section);
    // A fixed game address is already in the immediate.
    if (!linked_symbol && !context.all_base_sections_relocatable && fixed_target && is_half_reloc(reloc.type)) {
        view.reference_symbol.reset();
        view.type = 0;
    }
    map_bss(context, view);
    return view;
}

InstructionFields instruction_fields(const Instruction& instruction, const RelocationView& view,
                                     bool tag_reference_relocs) {
    InstructionFields fields = instruction_fields(instruction);
    fields.reloc_is_reference = view.reference_symbol.has_value() && tag_reference_relocs;
    fields.reloc_type = view.type;
    fields.reloc_section_index = view.section;
    fields.reloc_section_offset = view.target_offset;
    return fields;
}

} // namespace Xlator
