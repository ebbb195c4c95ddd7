// The texture cache's stream workers ("Glint Stream"): each loads one pack
// file at a time through the pack's file system, decodes it and copies it to
// the GPU on a copy queue of its own, then hands the texture to the upload
// thread. Requests are served newest first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "strata/render_interface.h"

namespace Glint {

class TextureCache;
struct RenderWorker;
struct Texture;

// Files above this size are not loaded: an archive's entry may claim any size.
inline constexpr uint64_t kLargestStreamFile = 256ull << 20;

struct StreamRequest {
    uint32_t packIndex = 0; // the pack's place in the loaded list
    std::string relativePath;
    bool preload = false; // from the pack loader, not the upload thread
};

struct StreamResult {
    std::unique_ptr<Texture> texture; // in the copy-destination layout
    uint32_t packIndex = 0;
    std::string relativePath;
    bool preload = false;
};

struct StreamWorker {
    // Makes the render worker "Glint Stream Worker" on a copy queue of
    // `device` and starts the thread; a thread that cannot start throws.
    StreamWorker(TextureCache* cache, strata::RenderDevice* device);
    // A load in progress finishes and publishes first.
    ~StreamWorker();
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    TextureCache* cache;
    std::unique_ptr<RenderWorker> renderWorker;
    std::atomic<bool> running{true};
    // The latest decode's upload buffer, alive until the next decode.
    std::unique_ptr<strata::RenderBuffer> uploadBuffer;
    std::thread thread;
};

} // namespace Glint
