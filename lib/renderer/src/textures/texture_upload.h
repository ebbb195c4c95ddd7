// One texture the TMEM hasher asks the texture cache for, and the queue it
// asks through: the cache is one, the hasher's tests record into another.
#pragma once

#include <cstdint>
#include <vector>

#include "workload/draw_records.h"

namespace Glint {

struct TextureUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0; // also the texture's first use
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    TileDescriptor tile{};
    std::vector<uint8_t> bytes; // the TMEM bytes (4,096 from the hasher), or none
    // False: the texture is the raw TMEM only; true: it is also decoded into
    // an RGBA32 image.
    bool decodeTMEM = false;
};

class TextureUploadQueue {
public:
    virtual ~TextureUploadQueue() = default;
    // The bytes are copied when `bytes` is not null and `byteCount` above 0.
    virtual void queueGPUUpload(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t byteCount,
                                uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& tile,
                                bool decodeTMEM) = 0;
};

} // namespace Glint
