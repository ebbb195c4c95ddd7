// Prints the game's fixed RDRAM blocks and any overlap the map does not
// declare; exits with 1 when there is one.
#include <cstdio>

#include "game/memory_map.h"

int main() {
    namespace mm = brx::memory_map;
    std::fputs(mm::describe(mm::blocks()).c_str(), stdout);
    const auto overlaps = mm::undeclared_overlaps(mm::blocks(), mm::declared_overlaps());
    for (const mm::Overlap& o : overlaps) {
        std::fprintf(stderr, "undeclared overlap: %s\n", mm::overlap_text(o).c_str());
    }
    return overlaps.empty() ? 0 : 1;
}
