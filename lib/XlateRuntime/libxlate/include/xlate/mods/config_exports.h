// The mod API's exports for a mod's settings, version, save file, paths and
// dependencies. Each takes its arguments as an o32 function does (a0 to a2),
// returns in v0 (sign-extended) or f0 (whole); a mod-aware one also gets the
// calling mod's index, bound by the shim its import is resolved to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "xlate/xlate_context.h"

namespace xlate::mods {

// Guest strings are read inside RDRAM's read-write part only, terminator
// included within this many bytes.
inline constexpr uint32_t kGuestStringLimit = 4096;

// The NUL-terminated string at the guest address in argument `n`, read
// through the byte lanes; none for an address outside, a longer string or
// one that runs into the end.
std::optional<std::string> read_arg_string(const uint8_t* rdram, const xlate_context* ctx, unsigned n);
// A mod-heap block of (length rounded down to 16) + 16 bytes holding the
// string and its terminator; v0 its guest address, or 0 when the heap has none.
void return_string(uint8_t* rdram, xlate_context* ctx, const std::string& text);

void xlate_get_config_u32(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);
void xlate_get_config_double(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);
void xlate_get_config_string(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);
void xlate_free_config_string(uint8_t* rdram, xlate_context* ctx);
void xlate_get_mod_version(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);
void xlate_change_save_file(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);
void xlate_get_save_file_path(uint8_t* rdram, xlate_context* ctx);
void xlate_get_mod_folder_path(uint8_t* rdram, xlate_context* ctx);
void xlate_get_mod_file_path(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);
void xlate_is_dependency_met(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);

// Under the names above, in that order.
void register_config_exports();

} // namespace xlate::mods
