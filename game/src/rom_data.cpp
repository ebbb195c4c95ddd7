/*
 * Maps each of six data layouts to a constant plural noun, and gives "unknown layout" for a value
 * that matches none of them.
 */
#include "game/rom_data.h"

namespace brx::rom {

const char* layout_text(Layout layout) {
    switch (layout) {
        case Layout::byte:
            return "bytes";
        case Layout::halfword:
            return "halfwords";
        case Layout::word:
            return "words";
        case Layout::float32:
            return "floats";
        case Layout::float64:
            return "doubles";
        case Layout::record:
            return "records";
    }
    return "unknown layout";
}

} // namespace brx::rom
