// The render hardware interface: one abstract interface per object kind, with a
// Vulkan and a Direct3D 12 implementation behind each. Every object is made by
// its parent (interface, device, queue) and owned by the caller, who destroys
// children before parents. Failures print one line to standard error and leave
// the object with null handles; only the interface factories and createDevice
// return no object. Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "strata/render_commands.h"
#include "strata/render_descriptors.h"
#include "strata/render_pipelines.h"
#include "strata/render_raytracing.h"
#include "strata/render_records.h"
#include "strata/render_resources.h"
#include "strata/render_swap_chain.h"

namespace strata {

// ---- Records of the interface and the device -------------------------------

struct RenderInterfaceCapabilities {
    RenderShaderFormat shaderFormat = RenderShaderFormat::NONE;
};

// Vulkan's physical-device types 1 to 4 keep their numbers; everything else,
// and every Direct3D 12 device, is OTHER.
enum class RenderDeviceType : uint32_t {
    OTHER = 0,
    INTEGRATED = 1,
    DISCRETE = 2,
    VIRTUAL = 3,
    CPU = 4,
};

struct RenderDeviceDescription {
    std::string name = "Unknown";
    RenderDeviceType type = RenderDeviceType::OTHER;
    uint32_t vendorId = 0;
    uint64_t driverVersion = 0;
    uint64_t dedicatedVideoMemory = 0;
};

// Fixed when the device is constructed.
struct RenderDeviceCapabilities {
    bool geometryShader = false;
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool regionResolve = false;
    bool programmableSamplePositions = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool samplerMirrorClampToEdge = false;
    bool presentWait = false;
    bool displayTiming = false;
    uint64_t maxTextureSize = 0;
    bool preferHDR = false;
    bool uma = false;
    bool gpuUploadHeap = false;
};

// Bit values equal the sample counts: 0x1 one sample, 0x4 four, ... 0x40 sixty-four.
using RenderSampleCounts = uint32_t;

// ---- Queues, fences and semaphores -----------------------------------------

// Lets a CPU thread wait until a submission has finished. Each submission that
// signals a fence is followed by exactly one waitForCommandFence on it.
class RenderCommandFence {
public:
    virtual ~RenderCommandFence() = default;
};

// Orders one submission after another on the GPU.
class RenderCommandSemaphore {
public:
    virtual ~RenderCommandSemaphore() = default;
};

class RenderCommandQueue {
public:
    virtual ~RenderCommandQueue() = default;
    // A list of the queue's own type.
    virtual std::unique_ptr<RenderCommandList> createCommandList() = 0;
    // A swap chain presenting on this queue; it is destroyed before the queue.
    virtual std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) = 0;
    // Every list has been ended and was created by a queue of the same type.
    // The fence may be null.
    virtual void executeCommandLists(RenderCommandList* const* commandLists, uint32_t commandListCount,
                                     RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                     RenderCommandSemaphore* const* signalSemaphores, uint32_t signalSemaphoreCount,
                                     RenderCommandFence* signalFence) = 0;
    // Returns when the fence's last submission has completed, with the fence
    // ready for reuse. False, at once, when that submission never reached the
    // GPU (the failure is printed), or when the wait itself failed.
    virtual bool waitForCommandFence(RenderCommandFence* fence) = 0;
};

// ---- Device and interface --------------------------------------------------

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) = 0;
    virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) = 0;
    virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
    virtual std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) = 0;
    virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
    virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) = 0;
    // Timestamp queries.
    virtual std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) = 0;
    virtual std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) = 0;
    // The bytes in the interface's shader format. A null entry point is "main".
    virtual std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size, const char* entryPointName,
                                                       RenderShaderFormat format) = 0;
    virtual std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) = 0;
    // Vulkan ignores previous; on Direct3D 12 a description with
    // stateUpdateEnabled extends it.
    virtual std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                     const RenderPipeline* previous = nullptr) = 0;
    virtual std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
        const RenderAccelerationStructureDesc& desc) = 0;
    // Fill the build info (records and sizes) for a later build.
    virtual void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                           uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) = 0;
    virtual void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                        uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) = 0;
    // Lays out a table of the pipeline's programs. `descriptorSets` has one
    // entry (or null) per set of the pipeline's layout and becomes the local
    // root arguments on Direct3D 12; Vulkan ignores it.
    virtual void setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                           const RenderPipeline* pipeline,
                                           const RenderDescriptorSet* const* descriptorSets) = 0;
    virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
    virtual const RenderDeviceDescription& getDescription() const = 0;
    virtual RenderSampleCounts getSampleCountsSupported(RenderFormat format) const = 0;
    // Kept for interface compatibility; nothing reads them and they answer 0.
    virtual uint32_t reservedQueryA() const = 0;
    virtual uint32_t reservedQueryB() const = 0;
};

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    // An empty preferred name picks by device priority. Null when no device
    // could be opened; the reason has been printed.
    virtual std::unique_ptr<RenderDevice> createDevice(std::string_view preferredDeviceName) = 0;
    // One UTF-8 name per usable GPU, in the order the API enumerates them.
    virtual const std::vector<std::string>& getDeviceNames() const = 0;
    virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
};

struct RenderInterfaceOptions {
    // No window-system surface extensions and no swap-chain extensions: for
    // tests and tools that never present.
    bool headless = false;
    // Receives every validation and performance warning and error of the
    // API's debug messenger (Vulkan debug utils), when the instance offers
    // one. Layers themselves are only ever enabled from outside the program.
    std::function<void(const char* message)> debugMessageHook;
};

// Each returns null after printing why when the API cannot be used.
std::unique_ptr<RenderInterface> createVulkanInterface(const RenderInterfaceOptions& options = {});
std::unique_ptr<RenderInterface> createD3D12Interface();

} // namespace strata
