/*
 * Bounds the nesting of display-list calls and works out how many words each RDP command takes,
 * which tells the span walk when a command is cut off.
 */
#include "interpreter/interpreter_state.h"

#include <cstdio>

namespace Glint {

bool DisplayListStack::push(const uint8_t* command) {
    if (depth_ == kMaxDepth) {
        if (overflowReport_.first()) {
            std::fprintf(stderr, "[brx][dl] display-list stack full at %zu calls; deeper calls are not taken\n",
                         kMaxDepth);
        }
        return false;
    }
    entries_[depth_++] = command;
    return true;
}

const uint8_t* DisplayListStack::pop() {
    return depth_ == 0 ? nullptr : entries_[--depth_];
}

RDPListState::RDPListState() {
    for (std::size_t i = 0; i < commandLength.size(); i++) {
        uint8_t words = 1;
        if ((i & 0xFE) == 0x24) {
            words = 2; // texture rectangle, flipped or not
        } else if ((i & 0xF8) == 0x08) {
            // Triangles: edges, then shade, texture and depth coefficients.
            words = 4 + ((i & 4) ? 8 : 0) + ((i & 2) ? 8 : 0) + ((i & 1) ? 2 : 0);
        }
        commandLength[i] = words;
    }
}

} // namespace Glint
