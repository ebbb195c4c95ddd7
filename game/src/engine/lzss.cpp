// The decoder writes straight into its destination, which is also its
// window: a reference names a ring position, and the most recent output byte
// at that position is the source.
#include "game/engine/lzss.h"

#include <cstdio>

#include "xlate/rdram.h"

namespace brx::engine {

namespace {

// Turns an LZSS stream in RDRAM into plain bytes at the destination and returns how many it wrote.
// The stream opens with a big-endian output size, then flag bytes that say, low bit first, whether
// the next item is a literal byte or a two-byte reference to earlier output. The output is clipped
// to the end of RDRAM, and a stream that reaches that end stops early with a short count.
constexpr uint32_t kWindowBytes = 0x1000;
constexpr uint32_t kFirstRingPosition = 0xFEE;
constexpr uint32_t kMinimumLength = 3;
constexpr uint64_t kRdramEnd = uint64_t{xlate::kRdramWindowStart} + xlate::kRdramWindowSize;

bool in_rdram(uint32_t address) {
    return address >= xlate::kRdramWindowStart && address < kRdramEnd;
}

uint32_t read_be32(const uint8_t* rdram, uint32_t at) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; i++) {
        v = (v << 8) | xlate::rd_u8(rdram, at + i);
    }
    return v;
}

} // namespace

uint32_t lzss_decode(uint8_t* rdram, uint32_t source, uint32_t destination) {
    if (!in_rdram(source) || source + 4ull > kRdramEnd || !in_rdram(destination)) {
        std::fprintf(stderr, "[brx] LZSS: stream 0x%08X or destination 0x%08X outside RDRAM; nothing decoded\n", source,
                     destination);
        return 0;
    }
    const uint32_t size = read_be32(rdram, source);
    uint32_t end = size;
    // The sum is taken in 64 bits, so a huge size word cannot wrap past the check.
    if (destination + uint64_t{size} > kRdramEnd) {
        end = static_cast<uint32_t>(kRdramEnd - destination);
        std::fprintf(stderr, "[brx] LZSS: %u bytes at 0x%08X leave RDRAM; only %u are decoded\n", size, destination,
                     end);
    }
    const uint32_t window = end < kWindowBytes ? end : kWindowBytes;
    for (uint32_t i = 0; i < window; i++) {
        xlate::wr_u8(rdram, destination + i, 0);
    }

    uint64_t in = uint64_t{source} + 4;
    auto next_byte = [&](uint8_t& b) {
        if (in >= kRdramEnd) {
            return false;
        }
        b = xlate::rd_u8(rdram, static_cast<uint32_t>(in++));
        return true;
    };
    uint32_t n = 0;
    uint32_t flags = 0;
    while (n < end) {
        flags >>= 1;
        uint8_t b0 = 0;
        if ((flags & 0x100) == 0) {
            if (!next_byte(b0)) {
                break;
            }
            // The high byte counts the items left: its ones move down one place per item, keep bit
            // 8 set for seven shifts and clear it on the eighth, which loads the next flag byte.
            flags = b0 | 0xFF00u;
        }
        if ((flags & 1) != 0) {
            if (!next_byte(b0)) {
                break;
            }
            xlate::wr_u8(rdram, destination + n, b0);
            n++;
            continue;
        }
        uint8_t b1 = 0;
        if (!next_byte(b0) || !next_byte(b1)) {
            break;
        }
        // Bytes 0xEE, 0xF2 give p = 0xFEE and length 2 + 3 = 5.
        const uint32_t p = b0 | ((b1 & 0xF0u) << 4);
        const uint32_t length = (b1 & 0x0Fu) + kMinimumLength;
        // Distance back to the latest output index at ring position p.
        int32_t d =
            static_cast<int32_t>((p + kWindowBytes - kFirstRingPosition) & 0xFFF) - static_cast<int32_t>(n & 0xFFF);
        // This keeps d in -4096..-1, so the source is behind n. With p = 0xFEE and n = 5, d is 0 -
        // 5 and output byte 0 is read; with p = 0xFF0 and n = 1, d becomes 1 - 4096 and the source
        // lies before the output, which reads as zero.
        if (d >= 0) {
            d -= static_cast<int32_t>(kWindowBytes);
        }
        // Bytes are copied singly and forwards because the source may overlap the target: d = -1
        // repeats the last byte.
        for (uint32_t k = 0; k < length && n < end; k++, n++) {
            const int64_t from = int64_t{n} + d;
            const uint8_t v = from < 0 ? 0 : xlate::rd_u8(rdram, destination + static_cast<uint32_t>(from));
            xlate::wr_u8(rdram, destination + n, v);
        }
    }
    if (n < end) {
        std::fprintf(stderr, "[brx] LZSS: stream 0x%08X runs out of RDRAM after %u of %u bytes\n", source, n, end);
    }
    return n;
}

} // namespace brx::engine
