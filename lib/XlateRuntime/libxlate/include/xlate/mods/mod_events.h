// Events: one global index space (the base events, then each code mod's in
// load order) with a list of callbacks per event, called in load order by
// xlate_trigger_event. Written on the loading thread only; game threads read
// it without a lock, one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "xlate/mods/mod_hooks.h"

namespace xlate::mods {

// Each code mod's base event index in load order: the base events first,
// then the events of the mods before it; `total` gets the table's size.
std::vector<uint32_t> base_event_indices(std::size_t base_event_count, const std::vector<std::size_t>& event_counts,
                                         std::size_t& total);

// Load sequence: size once every symbol file is read, add while linking,
// sort after; clear on unload. An index past the table, or no function,
// changes nothing and gives false.
void resize_event_table(std::size_t count);
bool add_event_callback(std::size_t event_index, std::size_t mod_index, xlate_func_t* func);
// By each mod's load-order position, ascending. Not stable.
void sort_event_callbacks(const ModContext& context);
void clear_event_table();
const std::vector<std::vector<HookEntry>>& event_table();

// Called by mod code directly, not by name: every callback starts from the
// trigger's registers and the trigger continues with them unchanged. An
// index past the table ends the process (status 1).
void xlate_trigger_event(uint8_t* rdram, xlate_context* ctx, uint32_t event_index);

} // namespace xlate::mods
