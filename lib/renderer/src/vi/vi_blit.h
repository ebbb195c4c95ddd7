// The last draw of every presented frame: the VI picture of a texture drawn
// into the bound swap-chain target, fitted and cropped as
// computeVIOutputViewport says, with the filter the user chose.
#pragma once

#include <cstdint>
#include <memory>

#include "shaders/descriptor_sets.h"
#include "strata/render_interface.h"
#include "vi/vi.h"

namespace Glint {

class ShaderLibrary;
struct PipelineEntry;

enum class VIFilterMode : uint32_t {
    Nearest = 0,
    Linear = 1,
    AntiAliasedPixelScaling = 2,
};

struct VIBlitParameters {
    strata::RenderDevice* device = nullptr;
    strata::RenderCommandList* commandList = nullptr;
    const strata::RenderTexture* texture = nullptr;
    // The size of the target the caller has bound: the swap chain's.
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    const ShaderLibrary* shaderLibrary = nullptr;
    float resolutionScale[2] = {1.0f, 1.0f};
    uint32_t downsamplingDivisor = 1; // at least 1
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    // The user configuration's filtering; other values draw as Linear.
    uint32_t filterMode = 1;
    VIRegisters vi;
    bool removeBlackBorders = false;
};

class VIBlit {
public:
    VIBlit() = default;
    VIBlit(const VIBlit&) = delete;
    VIBlit& operator=(const VIBlit&) = delete;

    // Records the draw of the texture; the caller has put the texture into
    // the shader-read layout and the target into the colour-write layout.
    // The set is written on every call, so one blit a recording: a second
    // would rewrite the set the first bound. Without a texture, device, list
    // or library nothing is recorded.
    void draw(const VIBlitParameters& parameters);

    // The set drawn with and the pipeline entry whose layout it was made
    // from; both null until the first draw.
    const VideoInterfaceDescriptorSet* descriptorSet() const { return set_.get(); }
    const PipelineEntry* setLayoutEntry() const { return setLayoutEntry_; }

private:
    std::unique_ptr<VideoInterfaceDescriptorSet> set_;
    const PipelineEntry* setLayoutEntry_ = nullptr;
};

} // namespace Glint
