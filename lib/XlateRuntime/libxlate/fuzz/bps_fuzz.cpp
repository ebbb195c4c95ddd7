// The BPS applier over arbitrary patches. The input is a 2-byte source
// length, the source and the patch; the harness writes the source's and the
// patch's own CRC32 into the trailer, so inputs reach the actions instead of
// stopping at the checksums.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <zlib.h>

#include "xlate/mods/bps_patch.h"

namespace {

void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t crc(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t rest = size - 2;
    std::size_t source_size = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
    if (source_size > rest) {
        source_size = rest;
    }
    const std::span<const uint8_t> source(data + 2, source_size);
    std::vector<uint8_t> patch(data + 2 + source_size, data + size);
    if (patch.size() >= 12) {
        put32(patch.data() + patch.size() - 12, crc(source));
        put32(patch.data() + patch.size() - 4, crc(std::span(patch).first(patch.size() - 4)));
    }
    std::vector<uint8_t> output;
    xlate::mods::BpsRefusal refusal = xlate::mods::BpsRefusal::None;
    const int result = xlate::mods::apply_bps_patch(source, patch, output, &refusal);
    if ((result == xlate::mods::kBpsApplied) != (refusal == xlate::mods::BpsRefusal::None)) {
        __builtin_trap();
    }
    if (result != xlate::mods::kBpsApplied && !output.empty()) {
        __builtin_trap();
    }
    return 0;
}
