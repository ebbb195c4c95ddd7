// The LZSS decoder under libFuzzer: random streams decode into a destination
// of exactly their size word's bytes, followed by guard bytes that must stay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/engine/lzss.h"
#include "xlate/rdram.h"

namespace {

constexpr uint32_t kBase = xlate::kRdramWindowStart;
constexpr uint32_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xEE;
constexpr uint32_t kLargestSize = 20000;

uint32_t rounded(uint32_t n) {
    return (n + 3) & ~3u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint32_t unpacked = (data[0] | (uint32_t{data[1]} << 8)) % kLargestSize;
    const uint32_t items = static_cast<uint32_t>(size - 2);
    // The decoder reads at most a flag byte and two item bytes per output
    // byte; the source region holds that much, zeros past the input.
    const uint32_t destination = kBase;
    const uint32_t source = kBase + rounded(unpacked + kGuardBytes);
    const uint32_t source_bytes = rounded(4 + 3 * unpacked + items + 16);
    std::vector<uint8_t> memory(source - kBase + source_bytes, 0);
    uint8_t* rdram = memory.data();
    for (uint32_t i = 0; i < unpacked + kGuardBytes; i++) {
        xlate::wr_u8(rdram, destination + i, kGuard);
    }
    for (uint32_t i = 0; i < 4; i++) {
        xlate::wr_u8(rdram, source + i, static_cast<uint8_t>(unpacked >> (24 - 8 * i)));
    }
    for (uint32_t i = 0; i < items; i++) {
        xlate::wr_u8(rdram, source + 4 + i, data[2 + i]);
    }
    const uint32_t written = brx::engine::lzss_decode(rdram, source, destination);
    if (written != unpacked) {
        std::abort();
    }
    for (uint32_t i = 0; i < kGuardBytes; i++) {
        if (xlate::rd_u8(rdram, destination + unpacked + i) != kGuard) {
            std::abort(); // a write past the unpacked size
        }
    }
    return 0;
}
