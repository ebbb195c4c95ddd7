/*
 * Picks a graphics adapter, builds the Direct3D 12 device on it and makes the other rendering
 * objects from that device. Construction probes the adapters one by one, keeps the best so far,
 * then sets up the allocator, raytracing layouts, descriptor heaps and upload pool in turn. If no
 * device or allocator results, device_ ends up null, and this is how a failed construction is
 * recognised. The create methods pass `this` on to the new object and rely on that setup being
 * complete.
 */
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_pipelines.h"

#include <cstdio>

#include "common/failure_report.h"
#include "d3d12/d3d12_descriptor_set.h"
#include "d3d12/d3d12_framebuffer.h"
#include "d3d12/d3d12_interface.h"
#include "d3d12/d3d12_pool.h"
#include "d3d12/d3d12_queue.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/portable/d3d12_choice.h"
#include "d3d12/portable/d3d12_raytracing_values.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// Goes through 32 bits first so that a negative result is not sign-extended where long has 64
// bits: 0x80004005 prints as just that.
unsigned long code(HRESULT result) {
    return static_cast<unsigned long>(static_cast<uint32_t>(result));
}

// Counted in descriptors, not sets, and shared by the whole device: sets of 10 views each fit at
// most 6553 times.
constexpr uint32_t kViewHeapCapacity = 65536;
// Samplers can run out well before views: with 4 in each set, 256 sets fill the heap.
constexpr uint32_t kSamplerHeapCapacity = 1024;
// Used twice, once for render targets and once for depth-stencil views.
constexpr uint32_t kTargetHeapCapacity = 16384;

// T must be the structure that belongs to `feature`, since its size is passed along. The data goes
// both ways: fields set by the caller are inputs to the query.
template <typename T> bool queryFeature(ID3D12Device* device, D3D12_FEATURE feature, T& data) {
    return SUCCEEDED(device->CheckFeatureSupport(feature, &data, sizeof(data)));
}

} // namespace

// Does not throw on failure; callers can tell from a null device().
D3D12Device::D3D12Device(D3D12Interface* owner, std::string_view preferredDeviceName) : owner_(owner) {
    construct(preferredDeviceName);
    if (!device_) {
        release();
    }
}

D3D12Device::~D3D12Device() {
    release();
}

// May run twice, from a failed constructor and again from the destructor, so the raw pointers are
// nulled after their release.
void D3D12Device::release() {
    viewHeap_.reset();
    samplerHeap_.reset();
    raytracingGlobalLayout_.reset();
    raytracingLocalLayout_.reset();
    renderTargetViewHeap_.reset();
    depthStencilViewHeap_.reset();
    if (device_) {
        device_->Release();
        device_ = nullptr;
    }
    if (adapter_) {
        adapter_->Release();
        adapter_ = nullptr;
    }
    gpuUploadPool_.reset();
    allocator_.reset();
}

// Selects the adapter in a loop, then builds everything that depends on it. Returning early leaves
// device_ null, which the constructor takes as failure.
void D3D12Device::construct(std::string_view preferredDeviceName) {
    std::fprintf(stderr, "[d3d12dev] ctor start; enumerating adapters\n");
    D3D12AdapterProbe held;
    bool holding = false;
    for (UINT index = 0;; index++) {
        IDXGIAdapter1* adapter = nullptr;
        if (owner_->factory()->EnumAdapters1(index, &adapter) == DXGI_ERROR_NOT_FOUND) {
            break;
        }
        DXGI_ADAPTER_DESC1 desc = {};
        adapter->GetDesc1(&desc);
        std::fprintf(stderr, "[d3d12dev] adapter %u: '%ls' flags=0x%X\n", index, desc.Description,
                     static_cast<unsigned>(desc.Flags));

        D3D12AdapterProbe probe;
        probe.name = adapterName(desc);
        probe.flags = desc.Flags;
        probe.vendorId = desc.VendorId;
        probe.dedicatedVideoMemory = desc.DedicatedVideoMemory;
        // Tested on the flags alone, before the cost of creating a device. No device exists yet,
        // so only the adapter is released.
        if (!isUsableD3D12Adapter(desc.Flags)) {
            adapter->Release();
            continue;
        }

        ID3D12Device8* device = nullptr;
        HRESULT result =
            D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, kIID_ID3D12Device8, reinterpret_cast<void**>(&device));
        std::fprintf(stderr, "[d3d12dev]   D3D12CreateDevice(Device8) res=0x%lX dev=%p\n", code(result),
                     static_cast<void*>(device));
        probe.deviceCreated = SUCCEEDED(result) && device;
        if (probe.deviceCreated) {
            // An input as well as an output: it names the highest model to ask about, and the
            // runtime lowers it to what the device supports.
            D3D12_FEATURE_DATA_SHADER_MODEL shaderModel = {D3D_SHADER_MODEL_6_0};
            // The result is kept beside the model because a failed query leaves the 6.0 request in
            // place, which must not pass for an answer.
            probe.shaderModelResult =
                device->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &shaderModel, sizeof(shaderModel));
            probe.shaderModel = shaderModel.HighestShaderModel;

            D3D12_FEATURE_DATA_D3D12_OPTIONS2 options2 = {};
            // The structure starts zeroed, so a failed query records tier 0 along with the failure
            // flag.
            probe.options2Succeeded = queryFeature(device, D3D12_FEATURE_D3D12_OPTIONS2, options2);
            probe.programmableSamplePositionsTier = options2.ProgrammableSamplePositionsTier;

            D3D12_FEATURE_DATA_D3D12_OPTIONS5 options5 = {};
            probe.options5Succeeded = queryFeature(device, D3D12_FEATURE_D3D12_OPTIONS5, options5);
            probe.raytracingTier = options5.RaytracingTier;

            D3D12_FEATURE_DATA_ARCHITECTURE1 architecture = {};
            probe.architectureSucceeded = queryFeature(device, D3D12_FEATURE_ARCHITECTURE1, architecture);
            probe.uma = architecture.UMA;

            LARGE_INTEGER version = {};
            // For this interface the call reports the version of the user-mode driver, packed into
            // 64 bits.
            if (SUCCEEDED(adapter->CheckInterfaceSupport(IID_IDXGIDevice, &version))) {
                probe.driverVersion = uint64_t(version.QuadPart);
            }
        }

        // The probe is compared with the one held so far, or with null while nothing is held, so
        // enumeration order can matter to the outcome.
        const D3D12AdapterVerdict verdict = judgeD3D12Adapter(probe, holding ? &held : nullptr, preferredDeviceName);
        if (verdict == D3D12AdapterVerdict::TAKEN || verdict == D3D12AdapterVerdict::TAKEN_BY_NAME) {
            // A better adapter replaces the held pair, whose references have to be dropped before
            // the pointers are overwritten.
            if (device_) {
                device_->Release();
            }
            if (adapter_) {
                adapter_->Release();
            }
            // The references from creation and enumeration pass to the members, so this path skips
            // the releases at the end of the loop.
            device_ = device;
            adapter_ = adapter;
            held = probe;
            holding = true;
            // A match by name ends the search, while an ordinary win can still be beaten by a
            // later adapter.
            if (verdict == D3D12AdapterVerdict::TAKEN_BY_NAME) {
                break;
            }
            continue;
        }
        // A rejected adapter may have no device, if creation failed.
        if (device) {
            device->Release();
        }
        adapter->Release();
    }
    if (!device_) {
        std::fprintf(stderr, "Unable to create a D3D12 device with the required features.\n");
        return;
    }
    // Read from the held probe, not the last one examined, which may belong to a rejected adapter.
    shaderModel_ = held.shaderModel;
    capabilities_ = d3d12CapabilitiesOf(held);
    description_ = d3d12DescriptionOf(held);
    gpuUploadHeap_ = capabilities_.gpuUploadHeap;

    D3D12AllocatorDesc allocatorDesc;
    allocatorDesc.device = device_;
    allocatorDesc.adapter = adapter_;
    allocatorDesc.flags = D3D12AllocatorFlags::DEFAULT_POOLS_NOT_ZEROED |
                          D3D12AllocatorFlags::MSAA_TEXTURES_ALWAYS_COMMITTED |
                          D3D12AllocatorFlags::DONT_PREFER_SMALL_BUFFERS_COMMITTED;
    HRESULT result = D3D12MemoryAllocator::create(allocatorDesc, &allocator_);
    if (FAILED(result)) {
        reportFailure("D3D12MA::CreateAllocator", uint32_t(result));
        // Clearing device_ here is what marks the construction as failed, although an adapter was
        // found.
        device_->Release();
        device_ = nullptr;
        adapter_->Release();
        adapter_ = nullptr;
        return;
    }

    if (capabilities_.raytracing) {
        // The flag selects the variant: false for the global layout, true for the local one.
        // createPipelineLayout passes `this`, so device_ has to be set by now.
        raytracingGlobalLayout_ = createPipelineLayout(d3d12RaytracingEmptyLayoutOf(false));
        raytracingLocalLayout_ = createPipelineLayout(d3d12RaytracingEmptyLayoutOf(true));
    }

    // Heap creation is not checked here. A missing heap has capacity 0 and shows up later as
    // failed allocations.
    viewHeap_ = std::make_unique<D3D12DescriptorHeapAllocator>(device_, kViewHeapCapacity,
                                                               D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    samplerHeap_ =
        std::make_unique<D3D12DescriptorHeapAllocator>(device_, kSamplerHeapCapacity, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    renderTargetViewHeap_ =
        std::make_unique<D3D12DescriptorHeapAllocator>(device_, kTargetHeapCapacity, D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    depthStencilViewHeap_ =
        std::make_unique<D3D12DescriptorHeapAllocator>(device_, kTargetHeapCapacity, D3D12_DESCRIPTOR_HEAP_TYPE_DSV);

    if (gpuUploadHeap_) {
        // Buffers of the GPU-upload heap type live in CPU-writable video memory.
        RenderPoolDesc poolDesc;
        poolDesc.heapType = RenderHeapType::GPU_UPLOAD;
        gpuUploadPool_ = std::make_unique<D3D12Pool>(this, poolDesc, true);
    }

    // The timestamp frequency, from a queue made only to ask it.
    {
        // Declared in its own scope so that the queue is destroyed as soon as the frequency is
        // known. The value therefore describes a direct queue.
        D3D12CommandQueue probeQueue(this, RenderCommandListType::DIRECT);
        if (probeQueue.queue()) {
            UINT64 frequency = 0;
            result = probeQueue.queue()->GetTimestampFrequency(&frequency);
            // Not fatal: the frequency keeps its initial 1 and construction still succeeds.
            if (FAILED(result)) {
                reportFailure("GetTimestampFrequency", uint32_t(result), "Timestamps will be inaccurate.");
            } else {
                timestampFrequency_ = frequency;
            }
        }
    }
}

// The cast holds because the stored object came from createPipelineLayout, which makes this type.
// A null pointer stays null.
const D3D12PipelineLayout* D3D12Device::raytracingGlobalLayout() const {
    return static_cast<const D3D12PipelineLayout*>(raytracingGlobalLayout_.get());
}

const D3D12PipelineLayout* D3D12Device::raytracingLocalLayout() const {
    return static_cast<const D3D12PipelineLayout*>(raytracingLocalLayout_.get());
}

// Never returns null. If a heap is full, the set still exists and reports kNoBlock for the missing
// block. It keeps a raw pointer to this device and frees its blocks through it, so it must be
// destroyed first.
std::unique_ptr<RenderDescriptorSet> D3D12Device::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<D3D12DescriptorSet>(this, desc);
}

std::unique_ptr<RenderSampler> D3D12Device::createSampler(const RenderSamplerDesc& desc) {
    return std::make_unique<D3D12Sampler>(this, desc);
}

// Uses the upload pool only if the heap type, the capability and a working pool all agree.
// Otherwise the buffer is made with no pool, even when it asks for the GPU-upload type.
std::unique_ptr<RenderBuffer> D3D12Device::createBuffer(const RenderBufferDesc& desc) {
    // CPU-writable video memory lives in its own pool.
    if (desc.heapType == RenderHeapType::GPU_UPLOAD && gpuUploadHeap_ && gpuUploadPool_ &&
        gpuUploadPool_->memoryPool()) {
        return std::make_unique<D3D12Buffer>(this, gpuUploadPool_.get(), desc);
    }
    return std::make_unique<D3D12Buffer>(this, nullptr, desc);
}

std::unique_ptr<RenderTexture> D3D12Device::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<D3D12Texture>(this, nullptr, desc);
}

// Hands the upload capability to the pool together with the description, since the requested heap
// type alone does not say whether the adapter supports it.
std::unique_ptr<RenderPool> D3D12Device::createPool(const RenderPoolDesc& desc) {
    return std::make_unique<D3D12Pool>(this, desc, gpuUploadHeap_);
}

std::unique_ptr<RenderFramebuffer> D3D12Device::createFramebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<D3D12Framebuffer>(this, desc);
}

std::unique_ptr<RenderQueryPool> D3D12Device::createQueryPool(uint32_t queryCount) {
    return std::make_unique<D3D12QueryPool>(this, queryCount);
}

std::unique_ptr<RenderPipelineLayout> D3D12Device::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<D3D12PipelineLayout>(this, desc);
}

std::unique_ptr<RenderShader> D3D12Device::createShader(const void* data, uint64_t size, const char* entryPointName,
                                                        RenderShaderFormat format) {
    return std::make_unique<D3D12Shader>(this, data, size, entryPointName, format);
}

std::unique_ptr<RenderPipeline> D3D12Device::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<D3D12ComputePipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> D3D12Device::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<D3D12GraphicsPipeline>(this, desc);
}

std::unique_ptr<RenderCommandQueue> D3D12Device::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<D3D12CommandQueue>(this, type);
}

std::unique_ptr<RenderCommandFence> D3D12Device::createCommandFence() {
    return std::make_unique<D3D12CommandFence>(this);
}

std::unique_ptr<RenderCommandSemaphore> D3D12Device::createCommandSemaphore() {
    return std::make_unique<D3D12CommandSemaphore>(this);
}

// Supplies a query for one sample count at a time, and d3d12SampleCountsFrom assembles the mask
// from the answers.
RenderSampleCounts D3D12Device::getSampleCountsSupported(RenderFormat format) const {
    const DXGI_FORMAT dxgi = DXGI_FORMAT(dxgiFormatOf(format));
    return d3d12SampleCountsFrom([&](uint32_t count) -> std::optional<uint32_t> {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels = {};
        levels.Format = dxgi;
        levels.SampleCount = count;
        levels.Flags = D3D12_MULTISAMPLE_QUALITY_LEVELS_FLAG_NONE;
        // An empty result means that the query itself failed, which differs from a successful
        // answer of 0 quality levels, the API's way of saying the count is unsupported.
        if (!queryFeature(device_, D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, levels)) {
            return std::nullopt;
        }
        return levels.NumQualityLevels;
    });
}

} // namespace strata
