// Host calls that the patch image reaches through manual patch symbols.
#include <cstdio>
#include <algorithm>

#include "xlate/calling.h"
#include "xlate/os_wrappers.h"
#include "xlate/runtime.h"

namespace xlate::os {

void print_text(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t start = arg(ctx, 0);
    const uint32_t count = arg(ctx, 1);
    // Text that would run past RDRAM ends where RDRAM ends.
    const uint64_t rdram_end = uint64_t{kRdramWindowStart} + kRdramWindowSize;
    if (start < kRdramWindowStart) {
        return;
    }
    const uint64_t end = std::min<uint64_t>(uint64_t{start} + count, rdram_end);
    char chunk[256];
    std::size_t used = 0;
    for (uint64_t a = start; a < end; a++) {
        chunk[used++] = static_cast<char>(rd_u8(rdram, static_cast<uint32_t>(a)));
        if (used == sizeof(chunk)) {
            std::fwrite(chunk, 1, used, stdout);
            used = 0;
        }
    }
    std::fwrite(chunk, 1, used, stdout);
    std::fflush(stdout);
}

void request_exit(uint8_t*, xlate_context*) {
    quit();
}

} // namespace xlate::os
