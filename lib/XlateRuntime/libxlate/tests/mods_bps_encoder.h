// A BPS patch writer and a greedy encoder for the applier's tests, written
// from the published format.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace xlate::test {

enum class BpsAction : uint8_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// Hand-built patches: the header, then actions, then the trailer.
struct BpsWriter {
    std::vector<uint8_t> bytes{'B', 'P', 'S', '1'};

    BpsWriter& number(uint64_t value);
    BpsWriter& header(uint64_t source_size, uint64_t target_size, std::span<const uint8_t> metadata = {});
    BpsWriter& action(BpsAction kind, uint64_t length);
    BpsWriter& offset(int64_t change);
    BpsWriter& raw(std::span<const uint8_t> data);
    // The three checksums: the source's, the target's and the patch's own.
    std::vector<uint8_t> finish(std::span<const uint8_t> source, std::span<const uint8_t> target);
};

uint32_t bps_crc32(std::span<const uint8_t> bytes);

// What the encoder chose, so tests can see that a case took the path it
// means to cover.
struct BpsEncoding {
    std::vector<uint8_t> patch;
    std::vector<BpsAction> actions;
};

// A patch that turns `source` into `target`, preferring the longest of a
// SourceRead, a SourceCopy and a TargetCopy (which may overlap the bytes it
// writes), else literal bytes.
BpsEncoding bps_encode(std::span<const uint8_t> source, std::span<const uint8_t> target);

} // namespace xlate::test
