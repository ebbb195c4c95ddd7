/*
 * Builds the pipelines that can draw any description, one for each combination of depth test,
 * depth write and coverage add, plus three post-blend pipelines. The constructor makes the shaders
 * and the layout, deals the combinations out to builder threads and creates the post pipelines
 * itself meanwhile. The builders hold back until the pipeline at index 0 has been attempted, then
 * fill their own slots without a lock. joinThreads has to run before the other slots are read, and
 * it also frees the shaders, which only pipeline creation needs.
 */
#include "raster/raster_shader_uber.h"

#include <algorithm>
#include <span>

#include "framebuffers/render_target_sizing.h"
#include "platform/platform.h"
#include "shaders/descriptor_sets.h"
#include "shaders/shader_library.h"

// The embedded raster programs (shaders.cmake).
std::span<const uint8_t> rasterVSSpirv();
std::span<const uint8_t> rasterVSDxil();
std::span<const uint8_t> rasterPSSpirv();
std::span<const uint8_t> rasterPSDxil();
std::span<const uint8_t> rasterMSPSSpirv();
std::span<const uint8_t> rasterMSPSDxil();
std::span<const uint8_t> rasterPostAddPSSpirv();
std::span<const uint8_t> rasterPostAddPSDxil();
std::span<const uint8_t> rasterPostSubtractPSSpirv();
std::span<const uint8_t> rasterPostSubtractPSDxil();
std::span<const uint8_t> rasterPostSubtractFullPSSpirv();
std::span<const uint8_t> rasterPostSubtractFullPSDxil();

namespace Glint {

using strata::RenderShaderFormat;

namespace {

using Blob = std::span<const uint8_t> (*)();

// Whatever is not DXIL takes the SPIR-V bytes; the constructor has turned other formats away
// before it calls this.
std::unique_ptr<strata::RenderShader> makeShader(strata::RenderDevice* device, RenderShaderFormat format, Blob spirv,
                                                 Blob dxil, const char* entryPoint) {
    const std::span<const uint8_t> code = format == RenderShaderFormat::DXIL ? dxil() : spirv();
    return device->createShader(code.data(), code.size(), entryPoint, format);
}

// A post pass: no depth, no culling, colour added (or subtracted) onto the
// target with its alpha kept.
std::unique_ptr<strata::RenderPipeline> makePostPipeline(strata::RenderDevice* device,
                                                         const strata::RenderPipelineLayout* layout,
                                                         const strata::RenderShader* vertexShader,
                                                         const strata::RenderShader* pixelShader, bool usesHDR,
                                                         strata::RenderBlendOperation colorOperation) {
    // Depth test, depth write and multisampling keep the defaults of RasterPipelineDesc; only the
    // blend state is replaced afterwards.
    RasterPipelineDesc raster;
    raster.layout = layout;
    raster.vertexShader = vertexShader;
    raster.pixelShader = pixelShader;
    raster.noDepthClip = true;
    raster.hdrTarget = usesHDR;
    strata::RenderGraphicsPipelineDesc desc = RasterShader::pipelineDescription(raster);
    strata::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend.blendEnabled = true;
    // With both factors ONE, ADD gives target + source and REV_SUBTRACT gives target - source:
    // 0.25 drawn onto 0.75 leaves 1.0 or 0.5. The alpha factors ZERO and ONE keep the target's
    // alpha.
    blend.srcBlend = strata::RenderBlend::ONE;
    blend.dstBlend = strata::RenderBlend::ONE;
    blend.blendOp = colorOperation;
    blend.srcBlendAlpha = strata::RenderBlend::ZERO;
    blend.dstBlendAlpha = strata::RenderBlend::ONE;
    blend.blendOpAlpha = strata::RenderBlendOperation::ADD;
    return device->createGraphicsPipeline(desc);
}

} // namespace

// Deals the indices out in turn: with three lists, 0 and 3 go to list 0, 1 and 4 to list 1. A
// count of 0 still gives one list. Index 0 is always first in list 0, and buildPipelines depends
// on that, since the other lists wait for it.
std::vector<std::vector<uint32_t>> RasterShaderUber::jobIndices(uint32_t threadCount) {
    const uint32_t lists = std::clamp<uint32_t>(threadCount, 1, kMaxBuilderThreads);
    std::vector<std::vector<uint32_t>> jobs(lists);
    for (uint32_t i = 0; i < kPipelineCount; i++) {
        jobs[i % lists].push_back(i);
    }
    return jobs;
}

void RasterShaderUber::startThreads(std::vector<std::thread>& threads, uint32_t count,
                                    const std::function<std::thread(uint32_t)>& start) {
    try {
        for (uint32_t k = 0; k < count; k++) {
            threads.push_back(start(k));
        }
    } catch (...) {
        // Destroying a joinable std::thread would end the program, so the started ones are joined
        // before the exception goes on. The joins can finish because list 0, which releases the
        // waiting lists, was started first.
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
        throw;
    }
}

RasterShaderUber::RasterShaderUber(strata::RenderDevice* device, RenderShaderFormat shaderFormat,
                                   const Multisampling& multisampling, const ShaderLibrary& library,
                                   uint32_t threadCount) {
    if (device == nullptr || (shaderFormat != RenderShaderFormat::DXIL && shaderFormat != RenderShaderFormat::SPIRV)) {
        // Nothing was started, so joinThreads becomes a no-op; the layout and all pipelines stay
        // null.
        joined = true;
        return;
    }
    vertexShader = makeShader(device, shaderFormat, rasterVSSpirv, rasterVSDxil, "VSMain");
    pixelShader = multisampling.sampleCount >= 2
                      ? makeShader(device, shaderFormat, rasterMSPSSpirv, rasterMSPSDxil, "PSMain")
                      : makeShader(device, shaderFormat, rasterPSSpirv, rasterPSDxil, "PSMain");

    {
        const RasterDescriptorSet rasterSet(library.linearSamplers, library.nearestSamplers,
                                            device->getCapabilities().raytracing);
        const TextureArrayDescriptorSet textureSet;
        const FramebufferDescriptorSet framebufferSet;
        strata::PipelineLayoutBuilder builder;
        builder.begin();
        builder.addPushConstant(0, 0, kPushConstantsSize,
                                strata::RenderShaderStageFlags::VERTEX | strata::RenderShaderStageFlags::PIXEL);
        builder.addDescriptorSet(rasterSet.getDescription());
        // The texture array description is added twice, so three descriptions give a layout of
        // four sets. Their order has to agree with the set numbers in the shaders.
        builder.addDescriptorSet(textureSet.getDescription());
        builder.addDescriptorSet(textureSet.getDescription());
        builder.addDescriptorSet(framebufferSet.getDescription());
        builder.end();
        pipelineLayout = device->createPipelineLayout(builder.getDesc());
    }

    const std::vector<std::vector<uint32_t>> jobs = jobIndices(threadCount);
    // Filled completely before the first thread starts and left alone until the join, so the
    // builders read it without a lock.
    jobLists.resize(jobs.size());
    for (size_t k = 0; k < jobs.size(); k++) {
        for (uint32_t i : jobs[k]) {
            RasterPipelineDesc desc;
            desc.device = device;
            desc.layout = pipelineLayout.get();
            desc.vertexShader = vertexShader.get();
            desc.pixelShader = pixelShader.get();
            desc.alphaBlend = true;
            desc.noDepthClip = true;
            // The bits of i are the three switches: i = 5 is depth test and coverage add without
            // depth write. The index itself is not stored, so pipelineIndex has to turn the
            // switches back into the same number.
            desc.depthTest = (i & 1) != 0;
            desc.depthWrite = (i & 2) != 0;
            desc.coverageAdd = (i & 4) != 0;
            desc.hdrTarget = library.usesHDR;
            desc.multisampling = multisampling;
            jobLists[k].push_back(std::move(desc));
        }
    }
    startThreads(threads, uint32_t(jobLists.size()),
                 [this](uint32_t k) { return platform::start_thread([this, k] { buildPipelines(k); }); });

    // Built here while the builders run.
    const Blob post[3][2] = {{rasterPostAddPSSpirv, rasterPostAddPSDxil},
                             {rasterPostSubtractPSSpirv, rasterPostSubtractPSDxil},
                             {rasterPostSubtractFullPSSpirv, rasterPostSubtractFullPSDxil}};
    std::unique_ptr<strata::RenderPipeline>* const postSlots[3] = {&postBlendAdd, &postBlendSubtract,
                                                                   &postBlendSubtractFull};
    for (int p = 0; p < 3; p++) {
        // The pixel shader lives for one pass of the loop, as it is needed only while its pipeline
        // is created.
        const std::unique_ptr<strata::RenderShader> shader =
            makeShader(device, shaderFormat, post[p][0], post[p][1], "PSMain");
        *postSlots[p] =
            makePostPipeline(device, pipelineLayout.get(), vertexShader.get(), shader.get(), library.usesHDR,
                             p == 0 ? strata::RenderBlendOperation::ADD : strata::RenderBlendOperation::REV_SUBTRACT);
    }
}

RasterShaderUber::~RasterShaderUber() {
    // First, because running builders still read the shaders and the layout and write into
    // `pipelines`.
    joinThreads();
    pixelShader.reset();
    vertexShader.reset();
    pipelineLayout.reset();
    postBlendSubtractFull.reset();
    postBlendSubtract.reset();
    postBlendAdd.reset();
    for (uint32_t i = kPipelineCount; i > 0; i--) {
        pipelines[i - 1].reset();
    }
}

void RasterShaderUber::buildPipelines(uint32_t list) {
    if (list != 0) {
        std::unique_lock lock(pipelineMutex);
        // The predicate also covers a builder that gets here after the notification. The flag
        // means attempted, not built, so a null first pipeline releases the others as well.
        pipelineCondition.wait(lock, [this] { return firstAttempted; });
    }
    for (const RasterPipelineDesc& desc : jobLists[list]) {
        const uint32_t index = pipelineIndex(desc.depthTest, desc.depthWrite, desc.coverageAdd);
        std::unique_ptr<strata::RenderPipeline> pipeline = RasterShader::createPipeline(desc);
        if (index == 0) {
            {
                // The slot and the flag change under one lock, so whoever sees the flag set also
                // sees the finished slot.
                std::lock_guard lock(pipelineMutex);
                pipelines[0] = std::move(pipeline);
                firstAttempted = true;
            }
            pipelineCondition.notify_all();
        } else {
            // No lock is needed: each index is in exactly one list, so a slot has a single writer,
            // and the join makes the result visible to the joining thread.
            pipelines[index] = std::move(pipeline);
        }
    }
}

void RasterShaderUber::joinThreads() {
    if (joined) {
        return;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    threads.clear();
    // The job descriptions hold raw pointers to the two shaders freed next, so they go too. The
    // layout stays, because the specialised builds borrow it.
    jobLists.clear();
    pixelShader.reset();
    vertexShader.reset();
    joined = true;
}

} // namespace Glint
