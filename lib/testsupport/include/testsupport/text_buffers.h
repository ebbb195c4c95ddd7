// Texts that translated code writes into fixed buffers without bounding them
// (cache slots, buffers of a stack frame). Each buffer watched is filled
// with kUnwrittenByte; after the call, a buffer the call wrote holds its
// text's terminating zero, or the text ran past it: a text and its zero are
// written in one run from the buffer's start, so one that ran on left no
// zero inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/rdram_fixture.h"

namespace xlate::test {

inline constexpr uint8_t kUnwrittenByte = 0xEE;

class TextBuffers {
public:
    explicit TextBuffers(Rdram& rdram) : rdram_(rdram) {}

    // Fills the buffer; watch every buffer before the call.
    void watch(std::string name, uint32_t address, uint32_t size);
    // The buffers written past, as "name (0x..., N bytes)", in the order
    // watched; a buffer the call left alone is never one of them.
    std::vector<std::string> overruns() const;

private:
    struct Buffer {
        std::string name;
        uint32_t address, size;
    };
    Rdram& rdram_;
    std::vector<Buffer> buffers_;
};

} // namespace xlate::test
