// Low-mip cache files written word by word for the pack tests: records
// whose fields and mip bytes the tests choose, padded as the format places
// each mip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textures/low_mip_cache.h"

namespace Glint::test {

constexpr uint32_t kDXGIRGBA8 = 28;
constexpr uint32_t kDXGIBC1 = 71;

struct MipSpec {
    uint32_t size = 0;
    uint32_t pitch = 0;
};

struct RecordSpec {
    uint32_t width = 16, height = 16, dxgi = kDXGIBC1;
    std::string path = "tex/a.dds";
    std::vector<MipSpec> mips = {{1024, 256}, {512, 256}, {256, 256}, {256, 256}, {256, 256}};
    uint32_t version = 3;
    uint32_t magic = kLowMipMagic;
    uint8_t seed = 1;
};

inline void putWord(std::vector<uint8_t>& file, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    file.insert(file.end(), bytes, bytes + 4);
}

// Mip j's byte i is seed + j * 16 + i.
inline void appendRecord(std::vector<uint8_t>& file, const RecordSpec& r) {
    for (uint32_t word :
         {r.magic, r.version, r.width, r.height, r.dxgi, uint32_t(r.mips.size()), uint32_t(r.path.size())}) {
        putWord(file, word);
    }
    for (const MipSpec& mip : r.mips) {
        putWord(file, mip.size);
    }
    for (const MipSpec& mip : r.mips) {
        putWord(file, mip.pitch);
    }
    file.insert(file.end(), r.path.begin(), r.path.end());
    for (size_t j = 0; j < r.mips.size(); j++) {
        file.resize((file.size() + 511) / 512 * 512);
        for (uint32_t i = 0; i < r.mips[j].size; i++) {
            file.push_back(uint8_t(r.seed + j * 16 + i));
        }
    }
}

inline std::vector<uint8_t> fileOf(const std::vector<RecordSpec>& records) {
    std::vector<uint8_t> file;
    for (const RecordSpec& record : records) {
        appendRecord(file, record);
    }
    return file;
}

} // namespace Glint::test
