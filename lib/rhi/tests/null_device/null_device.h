// A device that makes nothing: every create returns null and the ray-tracing
// set-up calls do nothing. Recording devices in tests derive from it and
// override only the calls they watch.
#pragma once

#include <cstdint>
#include <memory>

#include "strata/render_interface.h"

namespace strata::test {

// Stands in for a render device where a test needs the interface but no GPU work. Creation calls
// ignore their arguments and return an empty pointer, and the set-up calls leave their output
// structures untouched. The query calls answer from two public fields or with constants. A derived
// class replaces single calls and inherits the rest, so code run against it must cope with null
// from whatever it does not override.
class NullDevice : public RenderDevice {
public:
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc&) override {
        return nullptr;
    }
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc&) override { return nullptr; }
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType) override { return nullptr; }
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc&) override { return nullptr; }
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc&) override { return nullptr; }
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc&) override { return nullptr; }
    std::unique_ptr<RenderCommandFence> createCommandFence() override { return nullptr; }
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override { return nullptr; }
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc&) override { return nullptr; }
    std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t) override { return nullptr; }
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc&) override {
        return nullptr;
    }
    std::unique_ptr<RenderShader> createShader(const void*, uint64_t, const char*, RenderShaderFormat) override {
        return nullptr;
    }
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc&) override { return nullptr; }
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc&) override {
        return nullptr;
    }
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc&,
                                                             const RenderPipeline*) override {
        return nullptr;
    }
    std::unique_ptr<RenderAccelerationStructure>
    createAccelerationStructure(const RenderAccelerationStructureDesc&) override {
        return nullptr;
    }
    // The build info keeps whatever the caller put in it, so sizes read from it afterwards are the
    // caller's own initial values. The same holds for the two set-up calls below.
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo&, const RenderBottomLevelASMesh*, uint32_t, bool,
                                   bool) override {}
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo&, const RenderTopLevelASInstance*, uint32_t, bool,
                                bool) override {}
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo&, const RenderShaderBindingGroups&,
                                   const RenderPipeline*, const RenderDescriptorSet* const*) override {}
    // Returns a reference to the field, not a copy: a later change to the field shows through a
    // reference taken earlier, and that reference must not outlive the device.
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const RenderDeviceDescription& getDescription() const override { return description; }
    // The same one-bit mask for every format, so code that looks for a higher sample count finds
    // none.
    RenderSampleCounts getSampleCountsSupported(RenderFormat) const override { return 0x1; }
    uint32_t reservedQueryA() const override { return 0; }
    uint32_t reservedQueryB() const override { return 0; }

    // Public and mutable so that a test can fill in what the device claims to support before
    // handing it to the code under test. Until then both fields hold their types' own defaults.
    RenderDeviceCapabilities capabilities;
    RenderDeviceDescription description;
};

} // namespace strata::test
