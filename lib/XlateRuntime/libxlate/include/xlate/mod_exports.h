// The functions mods may import by name and the game events they may hook.
// Filled at start-up (the program's base exports and events, then the mod
// API's), read without a lock once game threads run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "xlate/xlate_context.h"

namespace xlate {

// An export that also receives the index of the mod calling it.
using xlate_indexed_func_t = void(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index);

// The first registration of a name wins in each table.
void register_mod_export(const std::string& name, xlate_func_t* func);
void register_mod_indexed_export(const std::string& name, xlate_indexed_func_t* func);
// Null for an unknown name.
xlate_func_t* find_mod_export(const std::string& name);
xlate_indexed_func_t* find_mod_indexed_export(const std::string& name);

inline constexpr std::size_t kNoBaseEvent = std::numeric_limits<std::size_t>::max();
// kNoBaseEvent for an unknown name.
std::size_t find_base_event(const std::string& name);
std::size_t get_base_event_count();

namespace overlays {

// A patch-image function exported under a name; a null name ends a list.
struct BaseExport {
    const char* name;
    uint32_t address;
};

// Exports each row's patch function; a row naming no patch function is a
// fault of the program's table and is fatal.
void register_base_exports(const BaseExport* rows);
// Names up to a null pointer; name i gets index i, a repeated name keeps its first.
void register_base_events(const char* const* names);

} // namespace overlays

} // namespace xlate
