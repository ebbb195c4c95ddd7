// The name diagnostic for a microcode the database does not know: builds
// carry their name ("RSP ... F3DEX ... 1.23") in the data segment.
#include <cstdio>
#include <string_view>

#include "interpreter/gbi_manager.h"
#include "xlate/rdram.h"

namespace Glint {

namespace {

constexpr uint32_t kNameSearchBytes = 2048;

// The offset is OR-ed onto the window start, which equals adding only while the two share no set
// bits.
uint32_t consoleWord(const uint8_t* rdram, uint32_t address) {
    return xlate::rd_u32(rdram, xlate::kRdramWindowStart | address);
}
uint32_t consoleHalf(const uint8_t* rdram, uint32_t address) {
    return xlate::rd_u16(rdram, xlate::kRdramWindowStart | address);
}

} // namespace

void GBIManager::detectUCodeName(const uint8_t* rdram, uint32_t dataAddress) {
    // Subtracting on the constant side keeps a large address from wrapping the sum. The check also
    // covers the size reads below, whose last byte is at offset 0x415.
    if (rdram == nullptr || dataAddress > xlate::kRdramWindowSize - kNameSearchBytes) {
        return;
    }
    char buffer[kNameSearchBytes];
    for (uint32_t k = 0; k < kNameSearchBytes; k++) {
        buffer[k] = static_cast<char>(xlate::rd_u8(rdram, xlate::kRdramWindowStart | (dataAddress + k)));
    }
    // The buffer has no terminating zero, so the length travels with it, here and in the %.*s
    // below.
    const std::string_view all(buffer, kNameSearchBytes);
    const std::size_t start = all.find("RSP");
    if (start == std::string_view::npos) {
        return;
    }
    std::size_t end = start;
    // A zero byte or a line feed ends the name. Without the unsigned cast, bytes from 0x80 up
    // would be negative where char is signed and would end it too.
    while (end < all.size() && static_cast<uint8_t>(all[end]) > 10) {
        end++;
    }
    const std::string_view name = all.substr(start, end - start);
    std::fprintf(stderr, "Detected name in data: %.*s\n", static_cast<int>(name.size()), name.data());
    if (name.size() <= 4) {
        return;
    }
    const bool version2 = name.find("2.") != std::string_view::npos;
    if (version2 && name.find("F3DEX") != std::string_view::npos) {
        // A word of 0x1000 and a halfword of 0xFFF print 0x2000. The offsets differ per family, so
        // the name has to be matched first.
        std::fprintf(stderr, "Detected text size is 0x%X\n",
                     consoleWord(rdram, dataAddress + 0x410) + consoleHalf(rdram, dataAddress + 0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", consoleHalf(rdram, dataAddress + 0x380));
    }
    if (version2 && name.find("S2DEX") != std::string_view::npos) {
        std::fprintf(stderr, "Detected text size is 0x%X\n",
                     consoleWord(rdram, dataAddress + 0x31C) + consoleHalf(rdram, dataAddress + 0x320) + 1);
    }
}

} // namespace Glint
