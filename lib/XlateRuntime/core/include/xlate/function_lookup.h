// The loaded-function map: the one way translated code finds a function by
// its N64 address (indirect calls, overlay entries, thread entries). Written
// before game threads run and afterwards only by the one running game thread
// (overlay mapping), so it has no lock.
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

// The host function registered for this address. Never returns when there is
// none: that is a fault of the translated code.
xlate_func_t* get_function(uint32_t address);

} // namespace xlate
