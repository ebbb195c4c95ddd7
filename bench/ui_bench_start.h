// The start every UI benchmark over real text shares: the program's name, the
// theme, and the UI's primary font loaded afresh from the build's font folder.
#pragma once

#include <benchmark/benchmark.h>

// False, with the benchmark skipped with an error, when the font is missing.
bool start_ui_with_font(benchmark::State& state, const char* program_name);
