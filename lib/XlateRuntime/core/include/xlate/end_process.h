// The one way the program ends on a fatal path, from any thread.
#pragma once

namespace xlate {

// Prints the routine trace's final counts (xlate/routine_trace.h), flushes
// standard output and standard error (the log) and ends the process at once
// with `status`. Static destructors do not run: the other game threads
// and the renderer are still running under them, and tearing their state down
// beneath them hangs the exit. at_quick_exit handlers run.
[[noreturn]] void end_process(int status);

} // namespace xlate
