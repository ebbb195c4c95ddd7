/*
 * Builds one shader per distinct description on background threads and keeps the results for
 * lookup by hash. A description passes from submit, which filters repeats, through the queue to
 * CompileThread::loop, which runs `build` with no lock held and stores what comes back for
 * getRasterShader. The queue and the count of active threads change under one mutex, and
 * clearQueue relies on that to know when nothing is being built. A later setup needs that wait
 * first, because the threads read the fields it replaces.
 */
#include "raster/raster_shader_cache.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "shaders/shader_library.h"
#include "utilities/thread_utilities.h"

namespace Glint {

// The inner maximum covers a reported count of 0 and the outer one a halved 1: 0 and 1 both give
// 1, 3 gives 1, 16 gives 8.
uint32_t RasterShaderCache::compileThreadCountFor(uint32_t hardwareThreads) {
    return std::max<uint32_t>(std::max<uint32_t>(hardwareThreads, 1) / 2, 1);
}

// The comparison comes before the subtraction because the count is unsigned and 0 or 1 less two
// would wrap. 3 gives 1, 4 gives 2.
uint32_t RasterShaderCache::uberThreadCountFor(uint32_t hardwareThreads) {
    return hardwareThreads < 4 ? 1 : hardwareThreads - 2;
}

RasterShaderCache::RasterShaderCache(uint32_t threadCount, uint32_t uberThreadCount)
    : threadCount(threadCount), uberThreadCount(uberThreadCount) {
    // Set before a thread starts, since each one counts itself out when it first reaches its wait
    // in loop.
    activeThreadCount = int32_t(threadCount);
    try {
        for (uint32_t i = 0; i < threadCount; i++) {
            auto record = std::make_unique<CompileThread>();
            record->cache = this;
            record->thread = platform::start_thread([thread = record.get()] { thread->loop(); });
            compileThreads.push_back(std::move(record));
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, and destroying a std::thread
        // that is still joinable ends the program, so the threads already started are joined here.
        stopThreads();
        throw;
    }
}

RasterShaderCache::~RasterShaderCache() {
    stopThreads();
    compiledShaders.clear();
    submittedHashes.clear();
    descriptionQueue.clear();
    spirvModules = {};
    ubershader.reset();
}

void RasterShaderCache::stopThreads() {
    for (const std::unique_ptr<CompileThread>& record : compileThreads) {
        {
            // Under the lock, so a thread between its check and its wait
            // cannot miss the wake-up.
            std::lock_guard lock(queueMutex);
            record->running = false;
        }
        // All threads share one condition, so waking just one could pick a thread whose own
        // `running` is still true; it would go back to sleep and the join would hang.
        queueCondition.notify_all();
        record->thread.join();
    }
    compileThreads.clear();
}

void RasterShaderCache::setup(strata::RenderDevice* newDevice, strata::RenderShaderFormat format,
                              const ShaderLibrary* library, const Multisampling& newMultisampling) {
    device = newDevice;
    shaderFormat = format;
    multisampling = newMultisampling;
    // The old ubershader stays alive until its replacement is built. Without a library the cache
    // is left with none.
    std::unique_ptr<RasterShaderUber> previous = std::move(ubershader);
    if (library != nullptr) {
        ubershader = std::make_unique<RasterShaderUber>(device, format, multisampling, *library,
                                                        std::max<uint32_t>(uberThreadCount, 1));
    }
    previous.reset();
}

void RasterShaderCache::submit(const ShaderDescription& description) {
    {
        std::lock_guard lock(submittedMutex);
        bool& submitted = submittedHashes[description.hash()];
        if (submitted) {
            return;
        }
        // Marked before queueing, so a second submit of the same hash returns early even while the
        // first still waits. A failed build keeps its mark and is not tried again until
        // destroyAll.
        submitted = true;
    }
    {
        std::lock_guard lock(queueMutex);
        descriptionQueue.push_back(description);
    }
    queueCondition.notify_all();
}

RasterShader* RasterShaderCache::getRasterShader(const ShaderDescription& description) const {
    const uint64_t hash = description.hash();
    std::lock_guard lock(compiledMutex);
    const auto found = compiledShaders.find(hash);
    return found == compiledShaders.end() ? nullptr : found->second.get();
}

uint32_t RasterShaderCache::shaderCount() const {
    std::lock_guard lock(compiledMutex);
    return uint32_t(compiledShaders.size());
}

void RasterShaderCache::clearQueue() {
    {
        std::lock_guard lock(queueMutex);
        descriptionQueue.clear();
    }
    for (;;) {
        {
            std::lock_guard lock(queueMutex);
            if (activeThreadCount <= 0) {
                return;
            }
        }
        std::this_thread::yield();
    }
}

void RasterShaderCache::destroyAll() {
    {
        std::lock_guard lock(compiledMutex);
        // A build still running would store its shader after this clear, so clearQueue has to come
        // first.
        compiledShaders.clear();
    }
    std::lock_guard lock(submittedMutex);
    submittedHashes.clear();
}

void RasterShaderCache::CompileThread::loop() {
    platform::set_current_thread_name("Glint Shader");
    setCurrentThreadPriority(0);
    RasterShaderCache& c = *cache;
    while (running) {
        ShaderDescription description;
        {
            std::unique_lock lock(c.queueMutex);
            // If work is already queued, the wait returns without releasing the lock, so
            // clearQueue cannot see the count dip between two builds.
            c.activeThreadCount--;
            c.queueCondition.wait(lock, [&] { return !running || !c.descriptionQueue.empty(); });
            c.activeThreadCount++;
            // Woken with an empty queue means this thread was told to stop; `continue` leads to
            // the loop test, which ends it.
            if (c.descriptionQueue.empty()) {
                continue;
            }
            description = c.descriptionQueue.front();
            c.descriptionQueue.pop_front();
        }
        std::unique_ptr<RasterShader> shader;
        if (c.build) {
            RasterShaderBuildInputs inputs;
            inputs.device = c.device;
            inputs.description = description;
            // Borrowed from the ubershader, which therefore has to outlive the build.
            inputs.pipelineLayout = c.ubershader != nullptr ? c.ubershader->pipelineLayout.get() : nullptr;
            inputs.shaderFormat = c.shaderFormat;
            inputs.multisampling = c.multisampling;
            inputs.shaderCompiler = c.shaderCompiler;
            inputs.spirvModules = &c.spirvModules;
            try {
                shader = c.build(inputs);
            } catch (const std::exception& e) {
                // The draws keep the ubershader; the thread goes on.
                std::fprintf(stderr, "Raster shader %016llx failed to build: %s\n",
                             static_cast<unsigned long long>(description.hash()), e.what());
            } catch (...) {
                std::fprintf(stderr, "Raster shader %016llx failed to build\n",
                             static_cast<unsigned long long>(description.hash()));
            }
        }
        // RasterShader::build can return an object without a pipeline when the device gave no
        // shader. It is stored too, so a found entry does not prove that there is a pipeline.
        if (shader != nullptr) {
            std::lock_guard lock(c.compiledMutex);
            c.compiledShaders[description.hash()] = std::move(shader);
        }
    }
}

} // namespace Glint
