/*
 * Records the draw that puts a VI picture on the bound target. The filter mode picks the pipeline,
 * the sampler and the layout of the descriptor set. That set is kept between calls and made again
 * when the layout changes, while its texture is written on each draw. The viewport and scissor
 * come from the VI registers, and the sizes and gamma reach the shader as push constants.
 */
#include "vi/vi_blit.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "shaders/shader_library.h"
#include "shaders/shader_records.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

// Blits counted over the whole process, for the trace every 120th.
xlate::TraceEvery blitTrace(120);

} // namespace

void VIBlit::draw(const VIBlitParameters& parameters) {
    if (parameters.texture == nullptr || parameters.device == nullptr || parameters.commandList == nullptr ||
        parameters.shaderLibrary == nullptr) {
        return;
    }
    const ShaderLibrary& library = *parameters.shaderLibrary;
    // Nearest has a layout of its own; Linear and the pixel-edge filter
    // share the linear one.
    const PipelineEntry* pipeline = &library.videoInterfaceLinear;
    const PipelineEntry* layoutEntry = &library.videoInterfaceLinear;
    const strata::RenderSampler* sampler = library.linearSamplers.borderBorder.get();
    if (parameters.filterMode == uint32_t(VIFilterMode::Nearest)) {
        pipeline = &library.videoInterfaceNearest;
        layoutEntry = &library.videoInterfaceNearest;
        sampler = library.nearestSamplers.borderBorder.get();
    } else if (parameters.filterMode == uint32_t(VIFilterMode::AntiAliasedPixelScaling)) {
        // Changes the pipeline alone. The layout entry and sampler stay the linear ones, so
        // switching between Linear and this mode keeps the set.
        pipeline = &library.videoInterfacePixel;
    }
    // The entry's address stands for the layout: going from Nearest to Linear changes it and makes
    // a new set with the other sampler.
    if (set_ == nullptr || setLayoutEntry_ != layoutEntry) {
        // Made before the old one goes, which the list may still hold bound.
        auto set = std::make_unique<VideoInterfaceDescriptorSet>(sampler, parameters.device);
        set_ = std::move(set);
        setLayoutEntry_ = layoutEntry;
    }
    set_->descriptorSet->setTexture(set_->gInput, parameters.texture, strata::RenderTextureLayout::SHADER_READ);

    const VIOutputViewport output = computeVIOutputViewport(
        parameters.targetWidth, parameters.targetHeight, parameters.vi, parameters.resolutionScale[0],
        parameters.resolutionScale[1], parameters.downsamplingDivisor, parameters.removeBlackBorders);
    strata::RenderCommandList& list = *parameters.commandList;
    list.setViewports(&output.viewport, 1);
    list.setScissors(&output.scissor, 1);

    const VIResolution video = parameters.vi.videoResolution();
    // Zero counts as one, as in computeVIOutputViewport, so the shader's sizes and the viewport
    // use the same divisor.
    const float divisor = float(parameters.downsamplingDivisor == 0 ? 1 : parameters.downsamplingDivisor);
    VideoInterfaceCB constants = {};
    // A 320x240 picture at scale 4 with divisor 2 gives 640x480. The texture's own size is passed
    // separately because the two may differ.
    constants.videoResolution[0] = float(video.width) * parameters.resolutionScale[0] / divisor;
    constants.videoResolution[1] = float(video.height) * parameters.resolutionScale[1] / divisor;
    constants.textureResolution[0] = float(parameters.textureWidth);
    constants.textureResolution[1] = float(parameters.textureHeight);
    constants.gamma = parameters.vi.gamma();

    uint64_t before = 0;
    if (blitTrace.due(before)) {
        std::fprintf(stderr, "[brx][viblit#%d] vi.fbSize=%ux%u videoRes=(%.0f,%.0f) texRes=(%.0f,%.0f) gamma=%d\n",
                     int(before + 1), video.width, video.height, constants.videoResolution[0],
                     constants.videoResolution[1], constants.textureResolution[0], constants.textureResolution[1],
                     int(constants.gamma));
    }

    list.setPipeline(pipeline->pipeline.get());
    // The layout is set before the descriptor set and the push constants, which are bound against
    // it.
    list.setGraphicsPipelineLayout(pipeline->pipelineLayout.get());
    list.setGraphicsDescriptorSet(set_->descriptorSet.get(), 0);
    list.setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
    // Three vertices with no vertex buffer bound here; the scissor set above limits what reaches
    // the target.
    list.drawInstanced(3, 1, 0, 0);
}

} // namespace Glint
