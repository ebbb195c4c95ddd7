/*
 * Formats a value as 0x and zero-padded uppercase digits: hex(0x1F, 4) gives 0x001F.
 */
#include "testsupport/hex.h"

#include <cstdio>

namespace xlate::test {

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%0*X", digits, value);
    return text;
}

} // namespace xlate::test
