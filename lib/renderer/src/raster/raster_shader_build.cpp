// The specialised raster shader of one description: the SPIR-V modules with
// the description's words as constants and folded, or (DXIL) generated entry
// points linked against the prebuilt raster libraries; then the pipeline.
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "raster/raster_shader.h"
#include "spirv/spirv_shader.h"

std::span<const uint8_t> rasterSpecVSSpirv();
std::span<const uint8_t> rasterSpecFlatVSSpirv();
std::span<const uint8_t> rasterSpecPSSpirv();
std::span<const uint8_t> rasterSpecMSPSSpirv();
std::span<const uint8_t> rasterSpecFlatPSSpirv();
std::span<const uint8_t> rasterSpecFlatMSPSSpirv();

namespace Glint {

namespace {

struct EmbeddedModule {
    uint32_t slot;
    std::span<const uint8_t> (*bytes)();
};
constexpr EmbeddedModule kEmbeddedModules[] = {
    {0, rasterSpecVSSpirv},   {1, rasterSpecFlatVSSpirv}, {2, rasterSpecPSSpirv},
    {3, rasterSpecMSPSSpirv}, {8, rasterSpecFlatPSSpirv}, {9, rasterSpecFlatMSPSSpirv},
};

// The parsed modules live as long as the program: the embedded words never
// change, so they are parsed once however often the cache is set up.
struct ParsedModules {
    std::vector<uint32_t> words[10]; // the bytes as aligned words
    SpirvShader shaders[10];
    bool ok = true;
};

const ParsedModules& parsedModules() {
    static const ParsedModules parsed = [] {
        ParsedModules p;
        for (const EmbeddedModule& m : kEmbeddedModules) {
            const std::span<const uint8_t> bytes = m.bytes();
            p.words[m.slot].assign(bytes.size() / 4, 0);
            std::memcpy(p.words[m.slot].data(), bytes.data(), p.words[m.slot].size() * 4);
            p.ok = p.shaders[m.slot].parse(p.words[m.slot].data(), bytes.size()) && p.ok;
        }
        return p;
    }();
    return parsed;
}

// Per compile thread, reused by each build on it.
struct SpirvBuildScratch {
    std::vector<SpecConstant> constants = {{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}, {4, {0}}};
    std::vector<uint32_t> vertexWords;
    std::vector<uint32_t> pixelWords;
};
thread_local SpirvBuildScratch tSpirvScratch;

} // namespace

void buildDxilShaders(const RasterShaderBuildInputs& in, RasterShader& shader);

namespace {

const SpirvShader& moduleAt(const SpirvModules* slots, uint32_t slot) {
    if (slots == nullptr || (*slots)[slot] == nullptr) {
        throw std::runtime_error("SPIR-V module slot " + std::to_string(slot) + " is not parsed");
    }
    return *(*slots)[slot];
}

void buildSpirvShaders(const RasterShaderBuildInputs& in, RasterShader& shader) {
    const ShaderDescription& d = in.description;
    const bool smooth = (d.flags & RenderFlag::kSmoothShade) != 0;
    const bool multisampled = in.multisampling.sampleCount >= 2;
    const SpirvShader& vertex = moduleAt(in.spirvModules, smooth ? 0 : 1);
    const SpirvShader& pixel = moduleAt(in.spirvModules, smooth ? (multisampled ? 3 : 2) : (multisampled ? 9 : 8));
    SpirvBuildScratch& s = tSpirvScratch;
    const uint32_t values[5] = {d.omL, d.omH, d.ccL, d.ccH, d.flags};
    for (uint32_t id = 0; id < 5; id++) {
        s.constants[id].values[0] = values[id];
    }
    // A false result leaves half-written words: nothing goes to the driver.
    if (!vertex.specialize(s.constants.data(), 5, s.vertexWords, true) ||
        !pixel.specialize(s.constants.data(), 5, s.pixelWords, true)) {
        throw std::runtime_error("specialising the raster modules failed");
    }
    shader.vertexShader = in.device->createShader(s.vertexWords.data(), s.vertexWords.size() * 4, "VSMain",
                                                  strata::RenderShaderFormat::SPIRV);
    shader.pixelShader = in.device->createShader(s.pixelWords.data(), s.pixelWords.size() * 4, "PSMain",
                                                 strata::RenderShaderFormat::SPIRV);
}

} // namespace

bool RasterShader::parseSpirvModules(SpirvModules& slots) {
    const ParsedModules& parsed = parsedModules();
    slots = {};
    if (!parsed.ok) {
        return false;
    }
    for (const EmbeddedModule& m : kEmbeddedModules) {
        slots[m.slot] = &parsed.shaders[m.slot];
    }
    return true;
}

std::unique_ptr<RasterShader> RasterShader::build(const RasterShaderBuildInputs& in) {
    auto shader = std::make_unique<RasterShader>();
    shader->description = in.description;
    switch (in.shaderFormat) {
        case strata::RenderShaderFormat::SPIRV:
            buildSpirvShaders(in, *shader);
            break;
        case strata::RenderShaderFormat::DXIL:
            buildDxilShaders(in, *shader);
            break;
        default:
            throw std::runtime_error("no raster shader build for this shader format");
    }
    if (shader->vertexShader == nullptr || shader->pixelShader == nullptr) {
        return shader; // the device printed why; the draws keep the ubershader
    }
    RasterPipelineDesc desc = pipelineSwitches(in.description);
    desc.device = in.device;
    desc.layout = in.pipelineLayout;
    desc.vertexShader = shader->vertexShader.get();
    desc.pixelShader = shader->pixelShader.get();
    desc.multisampling = in.multisampling;
    shader->pipeline = createPipeline(desc);
    return shader;
}

} // namespace Glint
