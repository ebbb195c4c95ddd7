/*
 * Reads pack files, decodes them and copies them to the GPU on background threads.
 * queueStreamRequest puts a request in a queue the workers share; streamThreadLoop takes one,
 * loads it and hands the finished texture to the upload thread's result list. The stream mutex
 * guards the requests and a count of busy workers, from which waitForStreamIdle tells when nothing
 * is left to do. A failed load publishes nothing.
 */
#include "textures/stream_workers.h"

#include <chrono>
#include <new>

#include "platform/platform.h"
#include "textures/texture_cache.h"
#include "utilities/thread_utilities.h"
#include "workers/render_worker.h"

namespace Glint {

namespace {

constexpr uint32_t kStreamThreadPriority = 2; // below normal

} // namespace

StreamWorker::StreamWorker(TextureCache* cache, strata::RenderDevice* device)
    : cache(cache),
      renderWorker(std::make_unique<RenderWorker>(device, "Glint Stream Worker", strata::RenderCommandListType::COPY)) {
    thread = platform::start_thread([this] { this->cache->streamThreadLoop(*this); });
}

// The flag changes under the stream mutex, so a worker about to wait sees it.
StreamWorker::~StreamWorker() {
    {
        std::lock_guard lock(cache->streamMutex);
        running = false;
    }
    cache->streamCondition.notify_all();
    thread.join();
    uploadBuffer.reset();
    renderWorker.reset();
}

void TextureCache::stopStreamWorkers() {
    waitForStreamIdle(true);
    streamWorkerList.clear();
}

void TextureCache::replacePackFileSystems(std::vector<std::unique_ptr<FileSystem>> fileSystems) {
    std::unique_lock lock(packFileSystemsMutex);
    // The swap leaves the old file systems in the parameter, which outlives the lock, so they are
    // destroyed after the mutex is free again.
    packFileSystems.swap(fileSystems);
}

void TextureCache::queueStreamRequest(StreamRequest request) {
    {
        std::lock_guard lock(streamMutex);
        streamRequests.push_back(std::move(request));
    }
    streamCondition.notify_all();
}

// Idle means no request left either: a request queued just before the call
// has not woken a worker yet.
void TextureCache::waitForStreamIdle(bool clearQueue) {
    if (clearQueue) {
        std::lock_guard lock(streamMutex);
        streamRequests.clear();
    }
    while (true) {
        {
            std::lock_guard lock(streamMutex);
            // Without workers nobody takes a request, so a queue that still holds some must not
            // keep the caller waiting.
            if (streamBusyCount <= 0 && (streamRequests.empty() || streamWorkerList.empty())) {
                return;
            }
        }
        sleepMilliseconds(1);
    }
}

size_t TextureCache::queuedStreamRequests() {
    std::lock_guard lock(streamMutex);
    return streamRequests.size();
}

TextureCache::StreamStatistics TextureCache::streamStatistics() {
    std::lock_guard lock(statisticsMutex);
    return streamLoads;
}

uint64_t TextureCache::getStreamStats() {
    const StreamStatistics loads = streamStatistics();
    // Both numbers grow under one lock, so a total above 0 means at least one load and the
    // division is defined; 2500 microseconds over 2 loads give 1250.
    return loads.totalMicroseconds == 0 ? 0 : loads.totalMicroseconds / loads.loads;
}

void TextureCache::streamThreadLoop(StreamWorker& worker) {
    platform::set_current_thread_name("Glint Stream");
    setCurrentThreadPriority(kStreamThreadPriority);
    std::vector<uint8_t> bytes;
    StreamRequest request;
    while (worker.running) {
        if (!takeStreamRequest(worker, request) || request.relativePath.empty()) {
            continue;
        }
        std::unique_ptr<Texture> texture = loadStreamRequest(worker, request, bytes);
        if (texture != nullptr) {
            publishStreamResult(std::move(texture), request);
        }
    }
}

// The newest request first. A stopping worker takes none.
bool TextureCache::takeStreamRequest(StreamWorker& worker, StreamRequest& request) {
    std::unique_lock lock(streamMutex);
    // Workers start out counted as busy and leave the count only while they wait here. The mutex
    // is held from the wake-up until the request is taken, so waitForStreamIdle cannot find the
    // queue empty with this worker still counted idle. With two workers the count falls from 2 to
    // 0 as both wait, then rises to 1 when one takes a request.
    streamBusyCount--;
    streamCondition.wait(lock, [&] { return !worker.running || !streamRequests.empty(); });
    streamBusyCount++;
    if (!worker.running || streamRequests.empty()) {
        return false;
    }
    request = std::move(streamRequests.back());
    streamRequests.pop_back();
    return true;
}

std::unique_ptr<Texture> TextureCache::loadStreamRequest(StreamWorker& worker, const StreamRequest& request,
                                                         std::vector<uint8_t>& bytes) {
    // The time covers the read, including the wait for the file systems' lock, but neither the
    // decoding nor the GPU copy.
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = readPackFile(request, bytes);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(statisticsMutex);
        streamLoads.totalMicroseconds +=
            uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
        streamLoads.loads++;
    }
    if (!loaded) {
        return nullptr;
    }
    RenderWorker& render = *worker.renderWorker;
    render.commandList->begin();
    std::unique_ptr<Texture> texture = decodeTexture(render.device, render.commandList.get(), bytes.data(),
                                                     bytes.size(), worker.uploadBuffer, nullptr, nullptr);
    render.commandList->end();
    if (texture != nullptr) {
        render.execute();
        // The copies must be done before the next decode replaces the upload buffer they read, so
        // the worker waits; a failed wait discards the texture.
        if (!render.wait()) {
            texture.reset();
        }
    }
    return texture;
}

// A file too large, or one the buffer cannot grow to hold, is a failed load.
bool TextureCache::readPackFile(const StreamRequest& request, std::vector<uint8_t>& bytes) {
    // Held until the read is done, so the packs cannot be replaced underneath it, while other
    // workers may read at the same time.
    std::shared_lock lock(packFileSystemsMutex);
    if (request.packIndex >= packFileSystems.size() || packFileSystems[request.packIndex] == nullptr) {
        return false;
    }
    FileSystem& fileSystem = *packFileSystems[request.packIndex];
    const uint64_t size = fileSystem.getSize(request.relativePath);
    if (size == 0 || size > kLargestStreamFile) {
        return false;
    }
    try {
        // The exact size matters: the decoder is given bytes.size() as the file's length, also
        // when the previous file was longer.
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return false;
    }
    return fileSystem.load(request.relativePath, bytes.data(), size);
}

void TextureCache::publishStreamResult(std::unique_ptr<Texture> texture, const StreamRequest& request) {
    {
        std::lock_guard lock(uploadMutex);
        streamResults.push_back({std::move(texture), request.packIndex, request.relativePath, request.preload});
    }
    uploadCondition.notify_all();
}

} // namespace Glint
