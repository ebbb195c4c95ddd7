// The built-in microcode database, generated from data/ucode_database.txt:
// the known builds and both hash tables, each sorted by prefix size.
#pragma once

#include <cstdint>
#include <span>

#include "interpreter/gbi.h"

namespace Glint {

// The prefix sizes a family's rows use, least and most, per segment.
struct UCodePrefixSizes {
    GBIFamily family;
    uint32_t textLeast;
    uint32_t textMost;
    uint32_t dataLeast;
    uint32_t dataMost;
};

std::span<const GBIDescriptor> ucodeDescriptors();
std::span<const UCodeHashRow> ucodeTextRows();
std::span<const UCodeHashRow> ucodeDataRows();
std::span<const UCodePrefixSizes> ucodePrefixSizes();

} // namespace Glint
