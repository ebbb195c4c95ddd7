// The loaded-function map behind xlate::get_function. Written before game
// threads run and afterwards only by the one running game thread (overlay
// mapping), so it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "xlate/xlate_context.h"

namespace xlate {

// The address itself: the map's prime bucket count already spreads
// word-aligned addresses, and measured lookups are a third faster than with
// an FNV-1a hash of the four bytes.
struct AddressHash {
    std::size_t operator()(uint32_t address) const noexcept { return address; }
};

using LoadedFunctionMap = std::unordered_map<uint32_t, xlate_func_t*, AddressHash>;

LoadedFunctionMap& loaded_functions();

} // namespace xlate
