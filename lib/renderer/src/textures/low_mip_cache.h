// A pack's low-mip cache ("glint-low-mip-cache.bin"): small mip chains of the
// pack's images laid out for a GPU copy straight out of one upload buffer, so
// a streamed replacement has something to show from its first frame. The file
// is a run of records; every record is checked against the file before any
// texture is made.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "strata/render_interface.h"

namespace Glint {

inline constexpr uint32_t kLowMipMagic = 0x434D4F4C; // "LOMC"
inline constexpr uint32_t kLowMipNewestVersion = 3;
// A record's fixed words before its mip sizes.
inline constexpr uint64_t kLowMipHeaderBytes = 28;

enum class LowMipRefusal : uint8_t {
    None = 0,
    ShortRecord, // the header, sizes or path run past the end of the file
    BadMagic,
    NewerVersion,
    NoRenderFormat,
    BadSize,  // no texels, a side or a mip count no texture can have
    BadPitch, // a row pitch the copy cannot use or too short for a row
    ShortMip, // a mip smaller than its rows, or past the end of the file
};
std::string_view lowMipRefusalText(LowMipRefusal refusal);

struct LowMipCopy {
    uint64_t offset = 0; // in the file, a multiple of 512
    uint32_t width = 0;  // the mip's extent in texels
    uint32_t height = 0;
    uint32_t rowLength = 0; // in texels
    uint64_t size = 0;
};

struct LowMipRecord {
    std::string path; // '/' between names
    strata::RenderFormat format = strata::RenderFormat::NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<LowMipCopy> mips;
    uint64_t memory = 0; // the mips' bytes
};

// Every record of the file in file order; any refusal refuses the file, with
// `records` emptied and `failedOffset` at the refused record.
LowMipRefusal readLowMipCache(std::span<const uint8_t> file, std::vector<LowMipRecord>& records,
                              uint64_t* failedOffset = nullptr);

} // namespace Glint
