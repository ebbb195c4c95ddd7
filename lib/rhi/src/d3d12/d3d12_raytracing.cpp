/*
 * Builds raytracing state objects and works out the sizes and bytes that acceleration structures
 * and shader binding tables need. A pipeline turns its description into portable values, then into
 * API records that point at one another, creates or extends a state object from them, and looks up
 * the identifier of each program. The shader binding table later combines those identifiers with
 * local root arguments taken from descriptor sets. The build info functions fill CPU-side records
 * and query sizes; they neither record a build nor upload anything.
 */
#include "d3d12/d3d12_raytracing.h"

#include <cstdio>
#include <cstring>

#include "common/failure_report.h"
#include "common/raytracing_layout.h"
#include "d3d12/d3d12_descriptor_heap.h"
#include "d3d12/d3d12_descriptor_set.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_resources.h"

namespace strata {

namespace {

// The numbers of the portable records against the real headers, where they
// declare them.
static_assert(uint32_t(D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE) == 0x40, "resource state differs");
// Root arguments are written into shader records as plain 64-bit copies, which is right only while
// the API's handles and addresses have that size.
static_assert(sizeof(D3D12_GPU_DESCRIPTOR_HANDLE) == sizeof(uint64_t), "descriptor handles are 8 bytes");
static_assert(sizeof(D3D12_GPU_VIRTUAL_ADDRESS) == sizeof(uint64_t), "GPU addresses are 8 bytes");

// A null reference gives 0 and its offset is ignored, so a null ref with offset 256 yields 0 and
// not 256.
uint64_t addressOf(RenderBufferReference reference) {
    return reference.ref != nullptr ? reference.ref->getDeviceAddress() + reference.offset : 0;
}

} // namespace

// Without both of the device's root signatures create is not called. The object still exists, but
// its state object is null and getProgram finds no names.
D3D12RaytracingPipeline::D3D12RaytracingPipeline(D3D12Device* device, const RenderRaytracingPipelineDesc& desc,
                                                 const RenderPipeline* previous)
    : D3D12Pipeline(device, RenderPipelineType::RAYTRACING),
      pipelineLayout_(static_cast<const D3D12PipelineLayout*>(desc.pipelineLayout)) {
    const D3D12PipelineLayout* global = device_->raytracingGlobalLayout();
    const D3D12PipelineLayout* local = device_->raytracingLocalLayout();
    if (global == nullptr || local == nullptr) {
        std::fprintf(stderr, "createRaytracingPipeline: the device has no raytracing.\n");
        return;
    }
    // A layout that could not be made has said so.
    if (global->rootSignature() != nullptr && local->rootSignature() != nullptr) {
        create(desc, previous, global->rootSignature(), local->rootSignature());
    }
}

// Works in three stages: portable values, API records, then the state object and its identifiers.
// The records hold raw pointers into the local vectors and structs of this function, so those must
// neither move nor go out of scope before the create or add call returns.
void D3D12RaytracingPipeline::create(const RenderRaytracingPipelineDesc& desc, const RenderPipeline* previous,
                                     ID3D12RootSignature* emptyGlobal, ID3D12RootSignature* emptyLocal) {
    // One instance per thread, so pipelines created on different threads at the same time do not
    // share it.
    thread_local D3D12StateObjectValues values;
    d3d12StateObjectOf(desc, values);

    // Every string is converted into storage sized before the first one, so
    // the pointers into it stay where they are.
    std::vector<std::wstring> strings;
    // An upper bound: two strings per symbol, four per hit group and one per program name, so 3
    // symbols, 1 hit group and 2 programs reserve 6 + 4 + 2 = 12. Empty texts use no slot. It
    // relies on symbolNames having an entry for each library symbol. A further use of wide must be
    // counted here, because a short string keeps its characters inside the object and would move
    // with a reallocation.
    size_t stringCount = values.symbolNames.size() * 2 + values.hitGroups.size() * 4 + values.programNames.size();
    strings.reserve(stringCount);
    const auto wide = [&strings](const std::string& text) -> LPCWSTR {
        if (text.empty()) {
            return nullptr;
        }
        // With -1 the length includes the terminator, so "main" measures 5. A failed conversion
        // measures 0 and produces an empty string, not the null that an empty input gives.
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
        std::wstring& out = strings.emplace_back(size_t(length > 0 ? length : 1), L'\0');
        if (length > 0) {
            MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), length);
        }
        return out.c_str();
    };

    // The outer vector has its final size from the start, and a library takes the pointer to its
    // inner vector only after the last push_back, which could have moved the elements.
    std::vector<std::vector<D3D12ExportDesc>> exports(values.libraries.size());
    std::vector<D3D12DxilLibraryDesc> libraries(values.libraries.size());
    std::vector<LPCWSTR> symbolNames;
    for (size_t l = 0; l < values.libraries.size(); l++) {
        for (const D3D12ExportValues& symbol : values.libraries[l]) {
            const LPCWSTR name = wide(symbol.name);
            // The library is searched for the import name and the symbol is exported under name.
            // An empty import name becomes null, which tells the API that both are the same.
            exports[l].push_back({name, wide(symbol.importName), 0});
            symbolNames.push_back(name);
        }
        const auto* shader = static_cast<const D3D12Shader*>(desc.libraries[l].shader);
        // The values keep the order of desc.libraries, so l indexes both. A null shader gives
        // empty bytecode.
        libraries[l].library = shader != nullptr ? shader->bytecode() : D3D12_SHADER_BYTECODE{};
        libraries[l].numExports = UINT(exports[l].size());
        libraries[l].exports = exports[l].empty() ? nullptr : exports[l].data();
    }
    // Filled completely before the subobjects take the addresses of its elements. A shader stage
    // the group lacks has an empty name and so becomes null.
    std::vector<D3D12HitGroupDesc> hitGroups;
    for (const D3D12HitGroupValues& group : values.hitGroups) {
        hitGroups.push_back({wide(group.name), kD3D12HitGroupTriangles, wide(group.anyHit), wide(group.closestHit),
                             wide(group.intersection)});
    }
    std::vector<LPCWSTR> programNames;
    for (const std::string& name : values.programNames) {
        programNames.push_back(wide(name));
    }

    // Associations point at subobjects: the list never grows past its reserve.
    std::vector<D3D12StateSubobject> subobjects;
    // The 8 is the number of pushes after the two loops: the shader config and its association,
    // the layout's local signature and its association, the two empty signatures, the state object
    // config and the pipeline config. Another subobject must raise it, or a reallocation would
    // leave the associations pointing at freed memory.
    subobjects.reserve(libraries.size() + hitGroups.size() + 8);
    for (const D3D12DxilLibraryDesc& library : libraries) {
        subobjects.push_back({D3D12SubobjectType::DXIL_LIBRARY, &library});
    }
    for (const D3D12HitGroupDesc& group : hitGroups) {
        subobjects.push_back({D3D12SubobjectType::HIT_GROUP, &group});
    }
    const D3D12ShaderConfig shaderConfig = {values.maxPayloadSize, values.maxAttributeSize};
    subobjects.push_back({D3D12SubobjectType::RAYTRACING_SHADER_CONFIG, &shaderConfig});
    // back() has to be the shader config, so the association is built before anything else is
    // pushed. It covers the program names.
    const D3D12ExportsAssociation shaderConfigExports = {&subobjects.back(), UINT(programNames.size()),
                                                         programNames.data()};
    subobjects.push_back({D3D12SubobjectType::SUBOBJECT_TO_EXPORTS_ASSOCIATION, &shaderConfigExports});
    const D3D12RootSignatureSubobject localSignature = {pipelineLayout_ != nullptr ? pipelineLayout_->rootSignature()
                                                                                   : nullptr};
    // Declared outside the block below because the subobject pushed there keeps its address until
    // the state object is made.
    D3D12ExportsAssociation localSignatureExports = {};
    if (localSignature.rootSignature != nullptr) {
        subobjects.push_back({D3D12SubobjectType::LOCAL_ROOT_SIGNATURE, &localSignature});
        // This association lists the symbols the libraries export, not the program names used for
        // the shader config.
        localSignatureExports = {&subobjects.back(), UINT(symbolNames.size()), symbolNames.data()};
        subobjects.push_back({D3D12SubobjectType::SUBOBJECT_TO_EXPORTS_ASSOCIATION, &localSignatureExports});
    }
    // The two empty signatures are pushed without an association, unlike the layout's signature,
    // which is tied to symbols by name.
    const D3D12RootSignatureSubobject globalEmpty = {emptyGlobal};
    subobjects.push_back({D3D12SubobjectType::GLOBAL_ROOT_SIGNATURE, &globalEmpty});
    const D3D12RootSignatureSubobject localEmpty = {emptyLocal};
    subobjects.push_back({D3D12SubobjectType::LOCAL_ROOT_SIGNATURE, &localEmpty});
    const D3D12StateObjectConfig stateConfig = {values.flags};
    subobjects.push_back({D3D12SubobjectType::STATE_OBJECT_CONFIG, &stateConfig});
    const D3D12PipelineConfig pipelineConfig = {values.maxRecursionDepth};
    subobjects.push_back({D3D12SubobjectType::RAYTRACING_PIPELINE_CONFIG, &pipelineConfig});
    const D3D12StateObjectDesc stateDesc = {kD3D12StateObjectRaytracingPipeline, UINT(subobjects.size()),
                                            subobjects.data()};

    ID3D12Device8* device = device_->device();
    const auto* grown = static_cast<const D3D12RaytracingPipeline*>(previous);
    // An earlier pipeline is extended only if the new description also enables state updates;
    // otherwise previous is ignored and a whole new object is created.
    if (grown == nullptr || !desc.stateUpdateEnabled) {
        const HRESULT result =
            device->CreateStateObject(&stateDesc, kIID_ID3D12StateObject, reinterpret_cast<void**>(&stateObject_));
        if (FAILED(result)) {
            reportFailure("CreateStateObject", uint32_t(result));
            stateObject_ = nullptr;
            return;
        }
    } else {
        const HRESULT result = device->AddToStateObject(&stateDesc, grown->stateObject(), kIID_ID3D12StateObject,
                                                        reinterpret_cast<void**>(&stateObject_));
        if (FAILED(result)) {
            reportFailure("AddToStateObject", uint32_t(result));
            stateObject_ = nullptr;
            return;
        }
    }
    // This takes a second reference, released separately in the destructor. On failure the state
    // object is kept, but the pipeline has no programs.
    const HRESULT result = stateObject_->QueryInterface(kIID_ID3D12StateObjectProperties,
                                                        reinterpret_cast<void**>(&stateObjectProperties_));
    if (FAILED(result)) {
        reportFailure("QueryInterface", uint32_t(result));
        stateObjectProperties_ = nullptr;
        return;
    }
    // Index i means the same program in both containers: getProgram returns it, and the shader
    // binding table uses it to look up the identifier. A null identifier is stored as well, since
    // skipping it would shift the later indices. If a name occurs twice, the map keeps the later
    // index.
    for (size_t i = 0; i < values.programNames.size(); i++) {
        programShaderIds_.push_back(stateObjectProperties_->GetShaderIdentifier(programNames[i]));
        programs_[values.programNames[i]] = uint32_t(i);
    }
}

D3D12RaytracingPipeline::~D3D12RaytracingPipeline() {
    if (stateObjectProperties_ != nullptr) {
        stateObjectProperties_->Release();
    }
    if (stateObject_ != nullptr) {
        stateObject_->Release();
    }
}

void D3D12RaytracingPipeline::setName(const std::string& name) {
    if (stateObject_ != nullptr) {
        setD3D12ObjectName(stateObject_, name.c_str());
    }
}

RenderPipelineProgram D3D12RaytracingPipeline::getProgram(const std::string& name) const {
    const auto found = programs_.find(name);
    return {found != programs_.end() ? found->second : kRenderNoProgram};
}

uint64_t D3D12AccelerationStructure::address() const {
    return buffer_ != nullptr ? buffer_->getDeviceAddress() + offset_ : 0;
}

// ---- The device's raytracing operations ------------------------------------------

std::unique_ptr<RenderPipeline> D3D12Device::createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                      const RenderPipeline* previous) {
    return std::make_unique<D3D12RaytracingPipeline>(this, desc, previous);
}

// Allocates no GPU memory. The structure keeps a raw pointer to the buffer in desc, so that buffer
// must outlive any use of its address.
std::unique_ptr<RenderAccelerationStructure>
D3D12Device::createAccelerationStructure(const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<D3D12AccelerationStructure>(this, desc);
}

// Writes one native geometry record per mesh into info.buildData and then queries the sizes. The
// query reads those records through inputs.geometryDescs, so they must be complete before it runs.
void D3D12Device::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                            uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
    constexpr size_t kRecordSize = sizeof(D3D12GeometryValues);
    info.meshCount = meshCount;
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;
    // Resizes and clears in one go, so an info object used before keeps no records from the
    // earlier call.
    info.buildData.assign(kRecordSize * meshCount, 0);
    for (uint32_t i = 0; i < meshCount; i++) {
        const D3D12GeometryValues geometry =
            d3d12TriangleGeometryOf(meshes[i], addressOf(meshes[i].vertexBuffer), addressOf(meshes[i].indexBuffer));
        std::memcpy(info.buildData.data() + kRecordSize * i, &geometry, kRecordSize);
    }
    D3D12BuildInputsValues inputs;
    inputs.type = kD3D12AccelerationStructureBottomLevel;
    inputs.flags = d3d12BuildFlagsOf(preferFastBuild, preferFastTrace);
    inputs.numDescs = meshCount;
    inputs.descsLayout = kD3D12ElementsLayoutArray;
    inputs.geometryDescs = reinterpret_cast<const D3D12GeometryValues*>(info.buildData.data());
    D3D12PrebuildInfoValues prebuild;
    device_->GetRaytracingAccelerationStructurePrebuildInfo(&inputs, &prebuild);
    // The result size is the API's upper bound for a build with these inputs, so a buffer of this
    // size is large enough for it.
    info.scratchSize = alignedUp(prebuild.scratchDataSizeInBytes, kRaytracingSizeAlignment);
    info.accelerationStructureSize = alignedUp(prebuild.resultDataMaxSizeInBytes, kRaytracingSizeAlignment);
}

void D3D12Device::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                         uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
    info.instanceCount = instanceCount;
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;
    info.instancesBufferData.assign(d3d12InstanceDataSizeOf(instanceCount), 0);
    for (uint32_t i = 0; i < instanceCount; i++) {
        // bottomLevelAS is a buffer reference, so this is the same sum of buffer address and
        // offset that D3D12AccelerationStructure::address returns. A null reference writes address
        // 0.
        writeInstanceRecord(instances[i], addressOf(instances[i].bottomLevelAS),
                            info.instancesBufferData.data() + size_t(kRenderInstanceRecordSize) * i);
    }
    D3D12BuildInputsValues inputs;
    inputs.type = kD3D12AccelerationStructureTopLevel;
    inputs.flags = d3d12BuildFlagsOf(preferFastBuild, preferFastTrace);
    inputs.numDescs = instanceCount;
    inputs.descsLayout = kD3D12ElementsLayoutArray;
    // The records are still in CPU memory and have no GPU address. The size query works from the
    // count and flags and does not read the instances, so 0 is enough.
    inputs.instanceDescs = 0;
    D3D12PrebuildInfoValues prebuild;
    device_->GetRaytracingAccelerationStructurePrebuildInfo(&inputs, &prebuild);
    info.scratchSize = alignedUp(prebuild.scratchDataSizeInBytes, kRaytracingSizeAlignment);
    info.accelerationStructureSize = alignedUp(prebuild.resultDataMaxSizeInBytes, kRaytracingSizeAlignment);
}

// Gathers one block of local root arguments from the descriptor sets and copies it behind each
// program's identifier, so the records written share the same descriptors. The pipeline must be a
// non-null raytracing pipeline, and descriptorSets, when given, needs an entry for each set of the
// layout, though an entry may be null.
void D3D12Device::setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                            const RenderPipeline* pipeline,
                                            const RenderDescriptorSet* const* descriptorSets) {
    const auto* raytracing = static_cast<const D3D12RaytracingPipeline*>(pipeline);
    const D3D12PipelineLayout* layout = raytracing->pipelineLayout();
    thread_local D3D12LocalRootArguments arguments;
    thread_local std::vector<uint8_t> argumentBytes;
    static const std::vector<D3D12RootParameterValues> kNoParameters;
    // Yields the byte offset of each root parameter and the size of the whole block. A pipeline
    // without a layout goes through the same path with an empty parameter list.
    d3d12LocalRootArgumentsOf(layout != nullptr ? layout->rootParameters() : kNoParameters, arguments);
    argumentBytes.assign(arguments.size, 0);
    // Copies one 8-byte handle to its parameter's offset and ignores a root index beyond the known
    // offsets. The lambda can use both variables without a capture because they are thread_local.
    const auto put = [](uint32_t root, uint64_t value) {
        if (root < arguments.offsets.size()) {
            std::memcpy(argumentBytes.data() + arguments.offsets[root], &value, sizeof(value));
        }
    };
    for (uint32_t set = 0; layout != nullptr && descriptorSets != nullptr && set < layout->setCount(); set++) {
        const auto* d3d12Set = static_cast<const D3D12DescriptorSet*>(descriptorSets[set]);
        if (d3d12Set == nullptr) {
            continue;
        }
        // Views and samplers live in separate heaps, so each block offset is resolved by its own
        // heap. A set without one of the blocks leaves those argument bytes zero.
        if (d3d12Set->viewBlockOffset() != D3D12DescriptorSet::kNoBlock) {
            put(layout->setViewRootIndices()[set], viewHeap_->getGPUHandleAt(d3d12Set->viewBlockOffset()).ptr);
        }
        if (d3d12Set->samplerBlockOffset() != D3D12DescriptorSet::kNoBlock) {
            put(layout->setSamplerRootIndices()[set], samplerHeap_->getGPUHandleAt(d3d12Set->samplerBlockOffset()).ptr);
        }
    }

    const uint32_t stride = d3d12ShaderRecordStrideOf(arguments.size);
    // The layout call places the four groups in info.groups and returns the table size, so it must
    // come before the writes that read the offsets. The zero fill is what makes a skipped record
    // empty.
    info.tableBufferData.assign(layoutShaderBindingGroups(groups, stride, info.groups), 0);
    const std::vector<const void*>& identifiers = raytracing->programShaderIds();
    const auto write = [&](const RenderShaderBindingGroup& group, const RenderShaderBindingGroupInfo& placed) {
        for (uint32_t j = 0; j < group.pipelineProgramsCount; j++) {
            const uint32_t program = group.pipelineProgramIndices[j];
            // A program the pipeline lacks keeps an empty record.
            if (program >= identifiers.size() || identifiers[program] == nullptr) {
                continue;
            }
            // Records in a group are one stride apart: with a group offset of 128 and a stride of
            // 64, record 2 starts at 128 + 2 * 64 = 256.
            uint8_t* record = info.tableBufferData.data() + placed.offset + uint64_t(stride) * j;
            std::memcpy(record, identifiers[program], kD3D12ShaderIdentifierSize);
            if (!argumentBytes.empty()) {
                std::memcpy(record + kD3D12ShaderIdentifierSize, argumentBytes.data(), argumentBytes.size());
            }
        }
    };
    write(groups.rayGen, info.groups.rayGen);
    write(groups.miss, info.groups.miss);
    write(groups.hitGroup, info.groups.hitGroup);
    write(groups.callable, info.groups.callable);
}

} // namespace strata
