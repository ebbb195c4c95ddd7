// The specialised raster shaders, one per shader description, compiled on
// low-priority "Glint Shader" threads so that drawing never waits: until a
// description's shader is stored, its draws take the ubershader.
//
// Locks (never two at once): submittedMutex guards `submittedHashes`;
// queueMutex guards `descriptionQueue` and `activeThreadCount` and pairs with
// queueCondition; compiledMutex guards `compiledShaders`. The device, format,
// multisampling, ubershader, build slot and modules are read by the threads
// without a lock: setup and the destructor run only while no thread builds
// (before the first submit, or after clearQueue), and nothing is submitted
// between clearQueue and the next setup.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framebuffers/render_target_sizing.h"
#include "raster/raster_shader.h"
#include "raster/raster_shader_uber.h"

namespace Glint {

class ShaderLibrary;

class RasterShaderCache {
public:
    struct CompileThread {
        RasterShaderCache* cache = nullptr;
        std::thread thread;
        std::atomic<bool> running{true};

        void loop();
    };

    // Half the hardware threads, at least one.
    static uint32_t compileThreadCountFor(uint32_t hardwareThreads);
    // The hardware threads less two; one when there are fewer than four.
    static uint32_t uberThreadCountFor(uint32_t hardwareThreads);

    // Starts threadCount compile threads, which wait for descriptions.
    RasterShaderCache(uint32_t threadCount, uint32_t uberThreadCount);
    // Stops and joins the threads in start order, then releases the
    // compiled shaders, the records and the ubershader.
    ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache&) = delete;
    RasterShaderCache& operator=(const RasterShaderCache&) = delete;

    // Stores device, format and multisampling and builds a new ubershader in
    // place of the previous one.
    void setup(strata::RenderDevice* device, strata::RenderShaderFormat shaderFormat, const ShaderLibrary* library,
               const Multisampling& multisampling);
    // Queues a description whose hash was not submitted before.
    void submit(const ShaderDescription& description);
    // Null while the description is not compiled; valid until destroyAll.
    RasterShader* getRasterShader(const ShaderDescription& description) const;
    RasterShaderUber* getUber() const { return ubershader.get(); }
    uint32_t shaderCount() const;
    // Drops the waiting descriptions (they stay submitted) and returns once
    // no thread builds; a build under way is stored first.
    void clearQueue();
    // Every compiled shader and submitted hash.
    void destroyAll();

    strata::RenderDevice* device = nullptr;
    std::unique_ptr<RasterShaderUber> ubershader;
    SpirvModules spirvModules = {};
    // The specialised build (RasterShader::build in the program). While it is
    // empty nothing is compiled and every draw takes the ubershader. Set
    // before the first submit.
    RasterShaderBuild build;
    uint32_t threadCount = 0;
    uint32_t uberThreadCount = 0;
    strata::RenderShaderFormat shaderFormat = strata::RenderShaderFormat::NONE;
    ShaderCompiler* shaderCompiler = nullptr; // the DXIL build's, not owned
    Multisampling multisampling;

private:
    void stopThreads();

    mutable std::mutex submittedMutex;
    std::deque<ShaderDescription> descriptionQueue;
    mutable std::mutex queueMutex;
    int32_t activeThreadCount = 0;
    std::condition_variable queueCondition;
    std::unordered_map<uint64_t, bool, KeyHashBucket> submittedHashes;
    std::unordered_map<uint64_t, std::unique_ptr<RasterShader>, KeyHashBucket> compiledShaders;
    mutable std::mutex compiledMutex;
    std::vector<std::unique_ptr<CompileThread>> compileThreads;
};

} // namespace Glint
