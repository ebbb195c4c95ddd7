/*
 * Counts table loads through a wrapper that bumps a process-wide count, never reset here, before
 * it runs the real routine, so an unfinished load counts too.
 */
#include "file_table_load_count.h"

#include <atomic>

#include "game/engine/file_table.h"
#include "xlate/overlays.h"

namespace brx::test {

namespace {

std::atomic<int> g_calls{0};

void counted_file_table_load(uint8_t* rdram, xlate_context* ctx) {
    g_calls++;
    func_80004C10(rdram, ctx);
}

} // namespace

void map_counted_file_table_load() {
    xlate::overlays::add_loaded_function(kFileTableLoad, counted_file_table_load);
}

int file_table_load_calls() {
    return g_calls.load();
}

} // namespace brx::test
