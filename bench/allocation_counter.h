// The benchmarks' one replacement of the global operator new: it counts
// every allocation of the process, and a benchmark reads the count around
// the work it measures.
#pragma once

#include <cstdint>

uint64_t benchAllocationCount();
