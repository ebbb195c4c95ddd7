// Which function a call by address reaches: one of the caller's own section,
// the only one of a fixed section, or none that can be chosen here.
#include "xlate/xlator/translator.h"

namespace Xlator {
namespace {

// The candidates of the current lookup; one list per thread, kept for its
// lifetime so that a lookup allocates only when the list grows.
std::vector<std::size_t>& candidate_list() {
    thread_local std::vector<std::size_t> candidates;
    return candidates;
}

bool in_section(const Context& context, uint16_t section_index, uint32_t target) {
    if (section_index >= context.sections.size()) {
        return false;
    }
    const Section& section = context.sections[section_index];
    return target - section.vram < section.size;
}

bool fixed_section(const Context& context, uint16_t section_index) {
    return section_index < context.sections.size() && !context.sections[section_index].relocatable;
}

} // namespace

FunctionLookup find_functions_by_vram(const Context& context, uint16_t section_index, uint32_t target) {
    if (context.lookup_all_calls) {
        return {LookupStatus::UseLookup};
    }
    const bool inside = in_section(context, section_index, target);
    std::vector<std::size_t>& candidates = candidate_list();
    candidates.clear();
    bool own_section = false;
    if (const auto found = context.functions_by_vram.find(target); found != context.functions_by_vram.end()) {
        for (const std::size_t index : found->second) {
            const Function& function = context.functions[index];
            // A function without code words is no call target, except in the 0x8F000000 region.
            if (function.words.empty() && (target >> 24) != 0x8F) {
                continue;
            }
            if (function.section_index == section_index) {
                candidates.assign(1, index);
                own_section = true;
                break;
            }
            if (fixed_section(context, function.section_index)) {
                candidates.push_back(index);
            }
        }
    }
    if (inside) {
        return own_section ? FunctionLookup{LookupStatus::Found, candidates.front()}
                           : FunctionLookup{LookupStatus::MakeStatic};
    }
    if (candidates.empty()) {
        return {LookupStatus::NotFound};
    }
    if (candidates.size() == 1) {
        return {LookupStatus::Found, candidates.front()};
    }
    return {LookupStatus::UseLookup};
}

} // namespace Xlator
