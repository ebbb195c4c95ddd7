/*
 * Prints the final trace counts and flushes output before quick_exit, which skips static
 * destructors.
 */
#include "xlate/end_process.h"

#include <cstdio>
#include <cstdlib>

#include "xlate/routine_trace.h"

namespace xlate {

void end_process(int status) {
    write_final_routine_trace_summary();
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(status);
}

} // namespace xlate
