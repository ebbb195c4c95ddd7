/*
 * Puts a counting entry in the function lookup at kFileTableLoad, which adds one to a shared
 * atomic count and passes the call on.
 */
#include "stand_in_file_table.h"

#include <atomic>

#include "xlate/function_lookup.h"
#include "xlate/overlays.h"

namespace brx::test {

namespace {

std::atomic<int> g_calls{0};
xlate_func_t* g_load = nullptr;

void stand_in_file_table_load(uint8_t*, xlate_context*) {}

// Counts the loads made through the lookup, stand-in or real.
void counted_file_table_load(uint8_t* rdram, xlate_context* ctx) {
    g_calls++;
    g_load(rdram, ctx);
}

} // namespace

void map_stand_in_file_table() {
    const auto found = xlate::loaded_functions().find(kFileTableLoad);
    // A repeated mapping can find the counter itself here; kept as g_load it would call itself
    // without end.
    const bool real = found != xlate::loaded_functions().end() && found->second != counted_file_table_load;
    g_load = real ? found->second : stand_in_file_table_load;
    xlate::overlays::add_loaded_function(kFileTableLoad, counted_file_table_load);
}

int stand_in_file_table_calls() {
    return g_calls.load();
}

} // namespace brx::test
