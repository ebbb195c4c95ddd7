// Bucket of a 64-bit key hash in the renderer's hash maps: 64-bit FNV-1a over
// its eight bytes, lowest first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Glint {

struct KeyHashBucket {
    size_t operator()(uint64_t hash) const {
        uint64_t h = 0xCBF29CE484222325ull;
        for (int i = 0; i < 8; i++) {
            h = (h ^ ((hash >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
        return static_cast<size_t>(h);
    }
};

} // namespace Glint
