// Every pipeline of the renderer that is not a raster shader of the game's
// combiner and blender settings, and the two sampler sets every other
// descriptor set takes its immutable samplers from. All shaders ship inside
// the program, as SPIR-V and as DXIL; nothing compiles at run time.
#pragma once

#include <memory>

#include "shaders/multisampling.h"
#include "shaders/sampler_set.h"
#include "strata/render_interface.h"

namespace Glint {

struct PipelineEntry {
    std::unique_ptr<strata::RenderPipeline> pipeline;
    std::unique_ptr<strata::RenderPipelineLayout> pipelineLayout;

    // The layout, then the pipeline.
    void release() {
        pipelineLayout.reset();
        pipeline.reset();
    }
};

class ShaderLibrary {
public:
    ShaderLibrary(bool usesHDR, bool usesHardwareResolve);
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;
    // Releases the entries from the last to the first, then the samplers.
    ~ShaderLibrary();

    // The sampler sets and every pass that does not depend on the sample
    // count; objects held before are released as their replacements land.
    void setupCommonShaders(strata::RenderInterface& renderInterface, strata::RenderDevice& device);
    // The passes that depend on the sample count. At a count other than 2, 4
    // or 8 the multisample-only entries keep what they held.
    void setupMultisamplingShaders(strata::RenderInterface& renderInterface, strata::RenderDevice& device,
                                   const Multisampling& multisampling);

    SamplerSet linearSamplers;
    SamplerSet nearestSamplers;
    bool usesHDR = false;
    // Read by the render-target code: resolve with the device rather than a shader.
    bool usesHardwareResolve = false;
    PipelineEntry bicubic;
    PipelineEntry boxFilter;
    PipelineEntry compose;
    PipelineEntry visualization;
    PipelineEntry fbChangesClear;
    PipelineEntry fbChangesDrawColor;
    PipelineEntry fbChangesDrawDepth;
    PipelineEntry fbChangesUploadCompare;
    PipelineEntry fbChangesUploadAll;
    PipelineEntry fbReinterpret;
    PipelineEntry fbWriteColor;
    PipelineEntry fbWriteDepth;
    PipelineEntry fbWriteDepthMS;
    PipelineEntry textureFilter;
    PipelineEntry histogramAverage;
    PipelineEntry histogramClear;
    PipelineEntry histogramSet;
    PipelineEntry idle;
    PipelineEntry luminanceHistogram;
    PipelineEntry postProcess;
    PipelineEntry rspModify;
    PipelineEntry rspProcess;
    PipelineEntry rspSmoothNormal;
    PipelineEntry rspVertexTestZ;
    PipelineEntry rspVertexTestZMS;
    PipelineEntry rspWorld;
    PipelineEntry renderTargetCopyColorToDepth;
    PipelineEntry renderTargetCopyDepthToColor;
    PipelineEntry renderTargetCopyColorToDepthMS;
    PipelineEntry renderTargetCopyDepthToColorMS;
    PipelineEntry textureDecode;
    PipelineEntry textureCopy;
    PipelineEntry textureCopyFromMS;
    PipelineEntry videoInterfaceLinear;
    PipelineEntry videoInterfaceNearest;
    PipelineEntry videoInterfacePixel;
};

// The entries in field order, for code that walks all of them.
using PipelineEntryMember = PipelineEntry ShaderLibrary::*;
inline constexpr PipelineEntryMember kPipelineEntries[] = {
    &ShaderLibrary::bicubic,
    &ShaderLibrary::boxFilter,
    &ShaderLibrary::compose,
    &ShaderLibrary::visualization,
    &ShaderLibrary::fbChangesClear,
    &ShaderLibrary::fbChangesDrawColor,
    &ShaderLibrary::fbChangesDrawDepth,
    &ShaderLibrary::fbChangesUploadCompare,
    &ShaderLibrary::fbChangesUploadAll,
    &ShaderLibrary::fbReinterpret,
    &ShaderLibrary::fbWriteColor,
    &ShaderLibrary::fbWriteDepth,
    &ShaderLibrary::fbWriteDepthMS,
    &ShaderLibrary::textureFilter,
    &ShaderLibrary::histogramAverage,
    &ShaderLibrary::histogramClear,
    &ShaderLibrary::histogramSet,
    &ShaderLibrary::idle,
    &ShaderLibrary::luminanceHistogram,
    &ShaderLibrary::postProcess,
    &ShaderLibrary::rspModify,
    &ShaderLibrary::rspProcess,
    &ShaderLibrary::rspSmoothNormal,
    &ShaderLibrary::rspVertexTestZ,
    &ShaderLibrary::rspVertexTestZMS,
    &ShaderLibrary::rspWorld,
    &ShaderLibrary::renderTargetCopyColorToDepth,
    &ShaderLibrary::renderTargetCopyDepthToColor,
    &ShaderLibrary::renderTargetCopyColorToDepthMS,
    &ShaderLibrary::renderTargetCopyDepthToColorMS,
    &ShaderLibrary::textureDecode,
    &ShaderLibrary::textureCopy,
    &ShaderLibrary::textureCopyFromMS,
    &ShaderLibrary::videoInterfaceLinear,
    &ShaderLibrary::videoInterfaceNearest,
    &ShaderLibrary::videoInterfacePixel,
};

} // namespace Glint
