// The global event table and the trigger mod code calls.
#include "xlate/mods/mod_events.h"

#include <cstdio>

#include "kestrel/kestrel.h"
#include "mod_order.h"

namespace xlate::mods {

namespace {

// Holds the callbacks of each event in one table indexed by event number. base_event_indices lays
// out the numbers, resize_event_table creates the slots, add_event_callback fills them and
// sort_event_callbacks puts them in mod order, after which xlate_trigger_event runs them. The
// slots must exist before callbacks are added.
std::vector<std::vector<HookEntry>> events;

} // namespace

// Gives each mod the number of its first event as a running sum: a base count of 10 with counts
// {3, 0, 2} gives 10, 13, 13 and a total of 15.
std::vector<uint32_t> base_event_indices(std::size_t base_event_count, const std::vector<std::size_t>& event_counts,
                                         std::size_t& total) {
    std::vector<uint32_t> bases;
    bases.reserve(event_counts.size());
    total = base_event_count;
    for (std::size_t count : event_counts) {
        bases.push_back(static_cast<uint32_t>(total));
        total += count;
    }
    return bases;
}

void resize_event_table(std::size_t count) {
    events.resize(count);
}

bool add_event_callback(std::size_t event_index, std::size_t mod_index, xlate_func_t* func) {
    if (event_index >= events.size() || func == nullptr) {
        return false;
    }
    events[event_index].push_back({mod_index, func});
    return true;
}

void sort_event_callbacks(const ModContext& context) {
    const std::vector<std::size_t> positions = mod_order_positions(context);
    for (std::vector<HookEntry>& callbacks : events) {
        sort_by_position(callbacks, positions, false);
    }
}

void clear_event_table() {
    events.clear();
}

const std::vector<std::vector<HookEntry>>& event_table() {
    return events;
}

void xlate_trigger_event(uint8_t* rdram, xlate_context* ctx, uint32_t event_index) {
    if (event_index >= events.size()) {
        std::printf("Event %u triggered, but only %zu events have been registered!\n", event_index, events.size());
        std::fflush(stdout);
        kestrel::show_error_message("Encountered an error with loaded mods: event index out of bounds");
        kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/mods/mod_events.cpp", __LINE__, "xlate_trigger_event", 1);
    }
    // Restoring the context after each callback gives the next one the same arguments and leaves
    // the caller's registers unchanged; changes to rdram remain.
    const xlate_context saved = *ctx;
    for (const HookEntry& callback : events[event_index]) {
        callback.func(rdram, ctx);
        *ctx = saved;
    }
}

} // namespace xlate::mods
