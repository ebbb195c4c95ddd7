// What the live generator keeps between operations: some of it for the
// function being emitted, the rest for the whole mod until `finish` links it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emit/assembler.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator {

struct LiveGeneratorState {
    struct ModCall {
        std::size_t function_index;
        emit::Label call; // bound to the function's start by the link
    };
    struct JumpTableFill {
        std::vector<emit::Label> labels;
        std::unique_ptr<uint64_t[]> table;
    };
    struct SwitchError {
        std::string function_name;
        uint32_t jr_vram;
        uint32_t table_vram;
        emit::Label jump; // bound to the stub
    };

    explicit LiveGeneratorState(std::size_t function_count) : function_starts(function_count) {}

    // The current function's.
    std::string function_name;
    std::map<std::string, emit::Label> labels;
    std::map<std::string, emit::Label> pending_gotos; // every goto before the label jumps to it
    std::vector<std::vector<std::string>> switch_label_names;
    std::vector<std::unique_ptr<uint64_t[]>> switch_tables;
    std::optional<emit::Label> open_branch;

    // The whole mod's.
    std::vector<std::optional<emit::Label>> function_starts;
    std::vector<ModCall> pending_mod_calls;
    std::vector<JumpTableFill> jump_tables_to_fill;
    std::vector<ReferenceSymbolSite> reference_calls;
    std::multimap<std::size_t, std::size_t> import_calls; // import index to patch offset
    std::vector<SwitchError> switch_errors;
};

} // namespace Xlator
