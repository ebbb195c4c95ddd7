// The ubershader: one embedded vertex and pixel shader that read each draw's
// render parameters at run time, so every draw can be drawn before its
// specialised shader exists. Owns the pipeline layout all raster pipelines
// share (32-byte push constants; sets 0 raster, 1 and 2 texture arrays, 3
// framebuffer), the eight raster pipelines (one per depth test, depth write
// and coverage switch) and the three dither-noise post pipelines.
//
// The eight pipelines are built on builder threads started by the
// constructor; pipeline 0 is built alone first (a driver compiles the rest
// faster once one exists). Locks: pipelineMutex guards `firstAttempted` and
// pairs with pipelineCondition; every other slot has one writer and is read
// only after joinThreads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "raster/raster_shader.h"

namespace Glint {

class ShaderLibrary;

class RasterShaderUber {
public:
    static constexpr uint32_t kPipelineCount = 8;
    static constexpr uint32_t kMaxBuilderThreads = 8;
    static constexpr uint32_t kPushConstantsSize = 32;

    // Formats other than DXIL and SPIR-V leave the object empty: no shaders,
    // layout or pipelines. threadCount is at least 1.
    RasterShaderUber(strata::RenderDevice* device, strata::RenderShaderFormat shaderFormat,
                     const Multisampling& multisampling, const ShaderLibrary& library, uint32_t threadCount);
    // Joins the threads, then releases the shaders, the layout, the post
    // pipelines and the raster pipelines, last first.
    ~RasterShaderUber();
    RasterShaderUber(const RasterShaderUber&) = delete;
    RasterShaderUber& operator=(const RasterShaderUber&) = delete;

    static uint32_t pipelineIndex(bool depthTest, bool depthWrite, bool coverageAdd) {
        return uint32_t(depthTest) + 2 * uint32_t(depthWrite) + 4 * uint32_t(coverageAdd);
    }
    // Pipeline indices per builder thread: min(threadCount, 8) lists, job i
    // to list i mod that count.
    static std::vector<std::vector<uint32_t>> jobIndices(uint32_t threadCount);
    // Starts count threads; when one cannot start, joins those that did and
    // rethrows, so no joinable thread is left behind.
    static void startThreads(std::vector<std::thread>& threads, uint32_t count,
                             const std::function<std::thread(uint32_t)>& start);

    // Complete once joinThreads has returned; null when the device could not
    // make it.
    strata::RenderPipeline* getPipeline(bool depthTest, bool depthWrite, bool coverageAdd) const {
        return pipelines[pipelineIndex(depthTest, depthWrite, coverageAdd)].get();
    }
    // Waits for every builder; idempotent.
    void joinThreads();
    bool isJoined() const { return joined; }

    std::unique_ptr<strata::RenderPipeline> pipelines[kPipelineCount];
    std::unique_ptr<strata::RenderPipeline> postBlendAdd;
    std::unique_ptr<strata::RenderPipeline> postBlendSubtract;
    std::unique_ptr<strata::RenderPipeline> postBlendSubtractFull;
    std::unique_ptr<strata::RenderPipelineLayout> pipelineLayout;
    std::unique_ptr<strata::RenderShader> vertexShader; // until joinThreads
    std::unique_ptr<strata::RenderShader> pixelShader;  // until joinThreads

private:
    void buildPipelines(uint32_t list);

    std::mutex pipelineMutex;
    std::condition_variable pipelineCondition;
    // Pipeline 0 was built or failed: the other builders may start. Waiting
    // for the pipeline itself would hang them when the device refused it.
    bool firstAttempted = false;
    bool joined = false;
    std::vector<std::vector<RasterPipelineDesc>> jobLists;
    std::vector<std::thread> threads;
};

} // namespace Glint
