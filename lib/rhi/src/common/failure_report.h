// The one line a failed API call prints to standard error: the call's name,
// " failed with error code 0x", the API's result as an unsigned 32-bit
// hexadecimal number and a full stop; then what follows from it, if anything.
#pragma once

#include <cstdint>

namespace strata {

// Vulkan results and HRESULTs alike, as their 32 bits.
void reportFailure(const char* call, uint32_t code, const char* consequence = nullptr);

} // namespace strata
