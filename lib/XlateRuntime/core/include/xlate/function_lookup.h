// The loaded-function table: the one way translated code finds a function by
// its N64 address (indirect calls, overlay entries, thread entries). Written
// before game threads run and afterwards only by the one running game thread
// (overlay mapping), so it has no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "xlate/xlate_context.h"

namespace xlate {

// Flat slots, one per word, for each 64 KiB span of the address space that
// holds a function: a lookup is two loads, where a hash map took a hash, a
// bucket walk and a compare. Code sections fill their spans at the game start
// and an overlay rewrites the overlay area's spans when it is mapped.
class LoadedFunctionTable {
public:
    // Constant-initialised, so the process-wide table needs no guard on each lookup.
    constexpr LoadedFunctionTable() = default;

    static constexpr unsigned kSpanBits = 16;
    static constexpr std::size_t kSlotsPerSpan = (std::size_t{1} << kSpanBits) / 4;

    // Null when nothing is registered at the address.
    xlate_func_t* find(uint32_t address) const {
        const Span* span = spans_[address >> kSpanBits].get();
        if (span == nullptr || (address & 3) != 0) [[unlikely]] {
            return find_unaligned(address);
        }
        return span->slots[(address & 0xFFFF) >> 2];
    }
    // Inserts or replaces one entry.
    void set(uint32_t address, xlate_func_t* func);
    void erase(uint32_t address);
    void clear();

private:
    struct Span {
        std::array<xlate_func_t*, kSlotsPerSpan> slots{};
    };
    xlate_func_t* find_unaligned(uint32_t address) const;

    std::array<std::unique_ptr<Span>, std::size_t{1} << (32 - kSpanBits)> spans_;
    std::vector<uint32_t> used_spans_;
    // Translated code only names word addresses; the odd ones a caller may
    // still register live here, searched in order.
    std::vector<std::pair<uint32_t, xlate_func_t*>> unaligned_;
};

LoadedFunctionTable& loaded_functions();

// The host function registered for this address. Never returns when there is
// none: that is a fault of the translated code.
xlate_func_t* get_function(uint32_t address);

} // namespace xlate
