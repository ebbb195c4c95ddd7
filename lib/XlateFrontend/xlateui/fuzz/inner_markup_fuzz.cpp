// Any bytes must parse without a crash, and the canonical form must be a
// fixed point: parsing what the serialiser wrote gives the same nodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xlateui/doc/markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto nodes = xlateui::doc::ParseInnerMarkup(text);
    const std::string canonical = xlateui::doc::SerialiseMarkup(nodes);
    const auto again = xlateui::doc::ParseInnerMarkup(canonical);
    if (again != nodes) {
        std::abort();
    }
    return 0;
}
