// The raster pipelines that draw the game's triangles and rectangles: the
// description every one of them is built from (the ubershader's eight and
// each specialised shader's), their fixed vertex input, and the specialised
// raster shader the cache keeps per shader description.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/shader_description.h"
#include "shaders/multisampling.h"
#include "strata/render_interface.h"

namespace Glint {

class ShaderCompiler;
class SpirvShader;

// Position float4, texture coordinate float2, colour float4, one slot each.
inline constexpr strata::RenderInputSlot kRasterInputSlots[3] = {
    {0, 16, strata::RenderInputSlotClassification::PER_VERTEX_DATA},
    {1, 8, strata::RenderInputSlotClassification::PER_VERTEX_DATA},
    {2, 16, strata::RenderInputSlotClassification::PER_VERTEX_DATA},
};
inline constexpr strata::RenderInputElement kRasterInputElements[3] = {
    {"POSITION", 0, 0, strata::RenderFormat::R32G32B32A32_FLOAT, 0, 0},
    {"TEXCOORD", 0, 1, strata::RenderFormat::R32G32_FLOAT, 1, 0},
    {"COLOR", 0, 2, strata::RenderFormat::R32G32B32A32_FLOAT, 2, 0},
};

struct RasterPipelineDesc {
    strata::RenderDevice* device = nullptr;
    const strata::RenderPipelineLayout* layout = nullptr;
    const strata::RenderShader* vertexShader = nullptr;
    const strata::RenderShader* pixelShader = nullptr;
    bool alphaBlend = false; // dual-source blending of colour
    bool cullFront = false;
    bool noDepthClip = false;
    bool depthTest = false; // LESS instead of ALWAYS
    bool depthWrite = false;
    bool coverageAdd = false; // alpha accumulates
    bool hdrTarget = false;
    std::vector<strata::RenderSpecConstant> specConstants;
    Multisampling multisampling;
};

// The ten parsed SPIR-V modules the specialised build reads: slots 0 and 1
// the vertex stage with smooth and flat shading, 2 and 3 the smooth pixel
// stage below and at two samples or more, 8 and 9 the flat one; 4 to 7 empty.
using SpirvModules = std::array<const SpirvShader*, 10>;

// The HLSL texts of the DXIL build; the inspector shows them.
struct RasterShaderText {
    std::string vertexShaderText;
    std::string pixelShaderText;
};

// What a compile thread hands the specialised build of one description.
struct RasterShaderBuildInputs {
    strata::RenderDevice* device = nullptr;
    ShaderDescription description;
    const strata::RenderPipelineLayout* pipelineLayout = nullptr;
    strata::RenderShaderFormat shaderFormat = strata::RenderShaderFormat::NONE;
    Multisampling multisampling;
    ShaderCompiler* shaderCompiler = nullptr;
    const SpirvModules* spirvModules = nullptr;
};

class RasterShader;
// Builds the specialised shader of a description; throws on a compile error.
using RasterShaderBuild = std::function<std::unique_ptr<RasterShader>(const RasterShaderBuildInputs& inputs)>;

class RasterShader {
public:
    // The graphics pipeline description of a raster pipeline, without a device.
    static strata::RenderGraphicsPipelineDesc pipelineDescription(const RasterPipelineDesc& desc);
    // The switches a description's draws take (depth, culling, blending,
    // coverage, clipping, target format); device, layout and shaders unset.
    // The renderer picks the ubershader's pipeline by the same switches.
    static RasterPipelineDesc pipelineSwitches(const ShaderDescription& description);
    // Null when the device could not make it (the device has printed why).
    static std::unique_ptr<strata::RenderPipeline> createPipeline(const RasterPipelineDesc& desc);
    // The body of the HLSL path's getRenderParams.
    static std::string writeRenderParams(const ShaderDescription& description);
    // The DXIL build's entry points around the prebuilt raster libraries.
    static RasterShaderText generateShaderSource(const ShaderDescription& description);
    // Parses the six embedded specialisable modules (once a process) into
    // slots 0, 1, 2, 3, 8 and 9; false, with the parser's message, when one fails.
    static bool parseSpirvModules(SpirvModules& slots);
    // The specialised build the cache's compile threads run; throws when the
    // shaders cannot be made, so the draws keep the ubershader.
    static std::unique_ptr<RasterShader> build(const RasterShaderBuildInputs& inputs);

    ShaderDescription description;
    // The pipeline's shaders, null for shaders not built here.
    std::unique_ptr<strata::RenderShader> vertexShader;
    std::unique_ptr<strata::RenderShader> pixelShader;
    std::unique_ptr<strata::RenderPipeline> pipeline; // may be null
};

} // namespace Glint
