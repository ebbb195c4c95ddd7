/*
 * Finds text buffers that were written without a terminating zero inside their size: watch() fills
 * each with a marker byte, and overruns() looks for changes later.
 */
#include "testsupport/text_buffers.h"

#include <utility>

#include "testsupport/hex.h"

namespace xlate::test {

void TextBuffers::watch(std::string name, uint32_t address, uint32_t size) {
    rdram_.fill(address, size, kUnwrittenByte);
    buffers_.push_back({std::move(name), address, size});
}

std::vector<std::string> TextBuffers::overruns() const {
    std::vector<std::string> out;
    for (const Buffer& b : buffers_) {
        bool written = false, ended = false;
        for (uint32_t i = 0; i < b.size && !ended; i++) {
            const uint8_t c = rdram_.u8(b.address + i);
            written = written || c != kUnwrittenByte;
            ended = c == 0;
        }
        // Three letters filling a 3-byte buffer are reported; an untouched buffer is not.
        if (written && !ended) {
            out.push_back(b.name + " (" + hex(b.address) + ", " + std::to_string(b.size) + " bytes)");
        }
    }
    return out;
}

} // namespace xlate::test
