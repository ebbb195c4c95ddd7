// Words as tests print them in traces and failure texts.
#pragma once

#include <cstdint>
#include <string>

namespace xlate::test {

// "0x" and the word in upper-case hexadecimal, zero-filled to at least
// `digits` digits: hex(0x1F) is "0x0000001F", hex(0x1F, 2) is "0x1F".
std::string hex(uint32_t value, int digits = 8);

} // namespace xlate::test
