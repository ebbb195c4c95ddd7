/*
 * Maps N64 addresses to translated functions through one process-wide table. Word-aligned
 * addresses index spans allocated on first use; other addresses go to a linearly searched list.
 * get_function counts a found routine when tracing is on and ends the process on a miss.
 */
#include "xlate/function_lookup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "xlate/end_process.h"
#include "xlate/routine_trace.h"

namespace xlate {

void LoadedFunctionTable::set(uint32_t address, xlate_func_t* func) {
    if ((address & 3) != 0) {
        const auto it =
            std::find_if(unaligned_.begin(), unaligned_.end(), [address](const auto& e) { return e.first == address; });
        if (it == unaligned_.end()) {
            unaligned_.emplace_back(address, func);
        } else {
            it->second = func;
        }
        return;
    }
    std::unique_ptr<Span>& span = spans_[address >> kSpanBits];
    if (span == nullptr) {
        span = std::make_unique<Span>();
        used_spans_.push_back(address >> kSpanBits);
    }
    // The low two bits are zero here, so 0x800A7EE4 lands in slot 0x7EE4 >> 2 = 0x1FB9.
    span->slots[(address & 0xFFFF) >> 2] = func;
}

void LoadedFunctionTable::erase(uint32_t address) {
    if ((address & 3) != 0) {
        std::erase_if(unaligned_, [address](const auto& e) { return e.first == address; });
        return;
    }
    // The span stays allocated and listed in used_spans_ even when emptied, so a later set does
    // not list it twice.
    if (Span* span = spans_[address >> kSpanBits].get()) {
        span->slots[(address & 0xFFFF) >> 2] = nullptr;
    }
}

void LoadedFunctionTable::clear() {
    // Resets just the spans that set created instead of scanning the whole table.
    for (uint32_t index : used_spans_) {
        spans_[index].reset();
    }
    used_spans_.clear();
    unaligned_.clear();
}

xlate_func_t* LoadedFunctionTable::find_unaligned(uint32_t address) const {
    if ((address & 3) == 0) {
        return nullptr;
    }
    const auto it =
        std::find_if(unaligned_.begin(), unaligned_.end(), [address](const auto& e) { return e.first == address; });
    return it == unaligned_.end() ? nullptr : it->second;
}

namespace {
// Constant initialization makes the table usable from other files' static initializers.
constinit LoadedFunctionTable g_loaded_functions;
} // namespace

LoadedFunctionTable& loaded_functions() {
    return g_loaded_functions;
}

xlate_func_t* get_function(uint32_t address) {
    if (xlate_func_t* func = g_loaded_functions.find(address)) {
        if (routine_trace_on()) [[unlikely]] {
            note_routine_entry(address);
        }
        return func;
    }
    std::fprintf(stderr, "Failed to find function at 0x%08X\n", address);
    end_process(EXIT_FAILURE);
}

} // namespace xlate
