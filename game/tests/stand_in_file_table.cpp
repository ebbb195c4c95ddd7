#include "stand_in_file_table.h"

#include <atomic>

#include "xlate/function_lookup.h"
#include "xlate/overlays.h"

namespace brx::test {

namespace {

std::atomic<int> g_calls{0};

void stand_in_file_table_load(uint8_t*, xlate_context*) {
    g_calls++;
}

} // namespace

void map_stand_in_file_table() {
    if (xlate::loaded_functions().count(kFileTableLoad) == 0) {
        xlate::overlays::add_loaded_function(kFileTableLoad, stand_in_file_table_load);
    }
}

int stand_in_file_table_calls() {
    return g_calls.load();
}

} // namespace brx::test
