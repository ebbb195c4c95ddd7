// XXH3-64 as the xxhash package's own tool computes it, for checking a hash
// against bytes written out by hand.
#pragma once

#include <cstdint>
#include <span>

namespace xlate::test {

// xxhsum -H3 over the bytes as given; a failure of the tool fails the test
// (the xxhash package provides it).
uint64_t xxhsum(std::span<const uint8_t> bytes);

} // namespace xlate::test
