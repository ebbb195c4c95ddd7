// Direct3D 12 interfaces and values the back end uses that the cross
// compiler's headers do not declare, written from the documented interface.
// The vtables list every method in the documented order; methods the back end
// does not call yet keep untyped pointer arguments where their structures are
// not declared either, which leaves each slot where the runtime has it.
#pragma once

#include <d3d12.h>

namespace strata {

// ---- Values --------------------------------------------------------------------

// Device-local memory that the CPU can write (resizable BAR).
inline constexpr D3D12_HEAP_TYPE kD3D12HeapTypeGpuUpload = D3D12_HEAP_TYPE(5);
// Heap memory the runtime need not clear before handing it out.
inline constexpr D3D12_HEAP_FLAGS kD3D12HeapFlagCreateNotZeroed = D3D12_HEAP_FLAGS(0x1000);
// A root signature of raytracing shader records.
inline constexpr D3D12_ROOT_SIGNATURE_FLAGS kD3D12RootSignatureFlagLocal = D3D12_ROOT_SIGNATURE_FLAGS(0x80);

// ---- Interfaces ----------------------------------------------------------------

struct ID3D12ProtectedResourceSession;
// These types are passed only by pointer, so they can stay incomplete; calling a method on one
// would need its full vtable declared first.
struct ID3D12LifetimeOwner;
struct ID3D12StateObject;
struct ID3D12MetaCommand;

// {9218E6BB-F944-4F7E-A75C-B1B2C7B701F3}
inline constexpr GUID kIID_ID3D12Device8 = {
    0x9218e6bb, 0xf944, 0x4f7e, {0xa7, 0x5c, 0xb1, 0xb2, 0xc7, 0xb7, 0x01, 0xf3}};

// ID3D12Device2 to ID3D12Device8 in one: each group below is what one
// version adds to the one before.
struct ID3D12Device8 : public ID3D12Device1 {
    // ID3D12Device2
    virtual HRESULT STDMETHODCALLTYPE CreatePipelineState(const void* desc, REFIID riid, void** pipelineState) = 0;
    // ID3D12Device3
    virtual HRESULT STDMETHODCALLTYPE OpenExistingHeapFromAddress(const void* address, REFIID riid, void** heap) = 0;
    // The second of two ways to make a heap over memory that already exists: the method above
    // takes an address, this one a file mapping handle.
    virtual HRESULT STDMETHODCALLTYPE OpenExistingHeapFromFileMapping(HANDLE fileMapping, REFIID riid, void** heap) = 0;
    // Unlike MakeResident, this can return before the objects are resident. The runtime signals
    // fence with fenceValue once they are, and GPU work that uses them has to wait for that value.
    virtual HRESULT STDMETHODCALLTYPE EnqueueMakeResident(UINT flags, UINT objectCount, ID3D12Pageable* const* objects,
                                                          ID3D12Fence* fence, UINT64 fenceValue) = 0;
    // ID3D12Device4
    virtual HRESULT STDMETHODCALLTYPE CreateCommandList1(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, UINT flags,
                                                         REFIID riid, void** commandList) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateProtectedResourceSession(const void* desc, REFIID riid, void** session) = 0;
    // The first version of this call plus a session argument; a null session gives an ordinary,
    // unprotected resource.
    virtual HRESULT STDMETHODCALLTYPE CreateCommittedResource1(
        const D3D12_HEAP_PROPERTIES* heapProperties, D3D12_HEAP_FLAGS heapFlags, const D3D12_RESOURCE_DESC* desc,
        D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* clearValue,
        ID3D12ProtectedResourceSession* session, REFIID riid, void** resource) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateHeap1(const D3D12_HEAP_DESC* desc, ID3D12ProtectedResourceSession* session,
                                                  REFIID riid, void** heap) = 0;
    // A reserved resource has address space but no memory until tiles of a heap are mapped to it.
    virtual HRESULT STDMETHODCALLTYPE CreateReservedResource1(const D3D12_RESOURCE_DESC* desc,
                                                              D3D12_RESOURCE_STATES initialState,
                                                              const D3D12_CLEAR_VALUE* clearValue,
                                                              ID3D12ProtectedResourceSession* session, REFIID riid,
                                                              void** resource) = 0;
    // The interface returns this structure by value. Microsoft's calling convention does that for
    // a member function through a hidden pointer passed right after the object, which is spelled
    // out here so that a compiler with another convention passes the same arguments. The caller
    // supplies the storage and gets its address back.
    virtual D3D12_RESOURCE_ALLOCATION_INFO* STDMETHODCALLTYPE
    GetResourceAllocationInfo1(D3D12_RESOURCE_ALLOCATION_INFO* result, UINT visibleMask, UINT descCount,
                               const D3D12_RESOURCE_DESC* descs, void* allocationInfo1) = 0;
    // ID3D12Device5
    virtual HRESULT STDMETHODCALLTYPE CreateLifetimeTracker(ID3D12LifetimeOwner* owner, REFIID riid,
                                                            void** tracker) = 0;
    // Puts the device in the removed state on purpose, which is useful for testing recovery; the
    // device and its objects cannot be used for further work.
    virtual void STDMETHODCALLTYPE RemoveDevice() = 0;
    // Meant to be called twice: with null descs it only writes the number of entries to count,
    // which then sizes the array for the second call.
    virtual HRESULT STDMETHODCALLTYPE EnumerateMetaCommands(UINT* count, void* descs) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumerateMetaCommandParameters(REFGUID commandId, UINT stage,
                                                                     UINT* totalStructureSize, UINT* parameterCount,
                                                                     void* parameterDescs) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateMetaCommand(REFGUID commandId, UINT nodeMask, const void* parameters,
                                                        SIZE_T parametersSize, REFIID riid, void** metaCommand) = 0;
    // Ray tracing pipelines are made here as state objects, not through CreatePipelineState, and
    // are bound with SetPipelineState1.
    virtual HRESULT STDMETHODCALLTYPE CreateStateObject(const void* desc, REFIID riid, void** stateObject) = 0;
    // Gives the result and scratch sizes that must be allocated before
    // BuildRaytracingAccelerationStructure is recorded. It returns nothing, so a failure has no
    // HRESULT to check.
    virtual void STDMETHODCALLTYPE GetRaytracingAccelerationStructurePrebuildInfo(const void* inputs,
                                                                                  void* prebuildInfo) = 0;
    // The UINT stands for an enumeration of the same width. The check tells whether serialized
    // data, such as an acceleration structure saved earlier, still suits the current driver.
    virtual UINT STDMETHODCALLTYPE CheckDriverMatchingIdentifier(UINT serializedDataType, const void* identifier) = 0;
    // ID3D12Device6
    virtual HRESULT STDMETHODCALLTYPE SetBackgroundProcessingMode(UINT mode, UINT measurementsAction,
                                                                  HANDLE eventToSignal,
                                                                  WINBOOL* furtherMeasurementsDesired) = 0;
    // ID3D12Device7
    virtual HRESULT STDMETHODCALLTYPE AddToStateObject(const void* addition, ID3D12StateObject* growFrom, REFIID riid,
                                                       void** newStateObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateProtectedResourceSession1(const void* desc, REFIID riid,
                                                                      void** session) = 0;
    // ID3D12Device8
    virtual D3D12_RESOURCE_ALLOCATION_INFO* STDMETHODCALLTYPE
    GetResourceAllocationInfo2(D3D12_RESOURCE_ALLOCATION_INFO* result, UINT visibleMask, UINT descCount,
                               const void* descs1, void* allocationInfo1) = 0;
    // desc1 points to D3D12_RESOURCE_DESC1, which is longer than D3D12_RESOURCE_DESC. The untyped
    // pointer lets either compile, but with the shorter one the runtime would read past its end.
    virtual HRESULT STDMETHODCALLTYPE CreateCommittedResource2(const D3D12_HEAP_PROPERTIES* heapProperties,
                                                               D3D12_HEAP_FLAGS heapFlags, const void* desc1,
                                                               D3D12_RESOURCE_STATES initialState,
                                                               const D3D12_CLEAR_VALUE* clearValue,
                                                               ID3D12ProtectedResourceSession* session, REFIID riid,
                                                               void** resource) = 0;
    // heapOffset has to be a multiple of the resource's alignment. With the usual 64 KB, 65536 is
    // a valid offset and 70000 is not.
    virtual HRESULT STDMETHODCALLTYPE CreatePlacedResource1(ID3D12Heap* heap, UINT64 heapOffset, const void* desc1,
                                                            D3D12_RESOURCE_STATES initialState,
                                                            const D3D12_CLEAR_VALUE* clearValue, REFIID riid,
                                                            void** resource) = 0;
    virtual void STDMETHODCALLTYPE CreateSamplerFeedbackUnorderedAccessView(ID3D12Resource* targeted,
                                                                            ID3D12Resource* feedback,
                                                                            D3D12_CPU_DESCRIPTOR_HANDLE dest) = 0;
    // Rows are padded to 256 bytes in the layouts but not in rowSizes. A 100 by 100 texture of
    // 4-byte texels has a row size of 400 and a row pitch of 512; its last row is not padded, so
    // totalBytes is 99 * 512 + 400 = 51088.
    virtual void STDMETHODCALLTYPE GetCopyableFootprints1(const void* desc1, UINT firstSubresource,
                                                          UINT subresourceCount, UINT64 baseOffset,
                                                          D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts,
                                                          UINT64* rowSizes, UINT64* totalBytes) = 0;
};

// {8754318E-D3A9-4541-98CF-645B50DC4874}
inline constexpr GUID kIID_ID3D12GraphicsCommandList4 = {
    0x8754318e, 0xd3a9, 0x4541, {0x98, 0xcf, 0x64, 0x5b, 0x50, 0xdc, 0x48, 0x74}};

// ID3D12GraphicsCommandList3 and ID3D12GraphicsCommandList4 in one.
struct ID3D12GraphicsCommandList4 : public ID3D12GraphicsCommandList2 {
    // ID3D12GraphicsCommandList3
    virtual void STDMETHODCALLTYPE SetProtectedResourceSession(ID3D12ProtectedResourceSession* session) = 0;
    // ID3D12GraphicsCommandList4
    virtual void STDMETHODCALLTYPE BeginRenderPass(UINT renderTargetCount, const void* renderTargets,
                                                   const void* depthStencil, UINT flags) = 0;
    // Closes the pass opened by BeginRenderPass; the two have to be paired, and passes do not
    // nest.
    virtual void STDMETHODCALLTYPE EndRenderPass() = 0;
    // Has to be recorded before the first ExecuteMetaCommand of the same meta command.
    virtual void STDMETHODCALLTYPE InitializeMetaCommand(ID3D12MetaCommand* metaCommand, const void* parameters,
                                                         SIZE_T parametersSize) = 0;
    virtual void STDMETHODCALLTYPE ExecuteMetaCommand(ID3D12MetaCommand* metaCommand, const void* parameters,
                                                      SIZE_T parametersSize) = 0;
    // desc carries the destination, the inputs and the scratch memory as GPU addresses, so the
    // runtime takes no references and the buffers must stay alive until the build has run. A count
    // of zero asks for no postbuild information.
    virtual void STDMETHODCALLTYPE BuildRaytracingAccelerationStructure(const void* desc, UINT postbuildInfoCount,
                                                                        const void* postbuildInfoDescs) = 0;
    // Reads structures that are already built, so a barrier has to separate it from their builds.
    // The compacted size, for example, is known only then.
    virtual void STDMETHODCALLTYPE EmitRaytracingAccelerationStructurePostbuildInfo(
        const void* desc, UINT sourceCount, const D3D12_GPU_VIRTUAL_ADDRESS* sources) = 0;
    // mode selects a plain clone, a compaction or another conversion. A structure may hold data
    // tied to its own location, so an ordinary buffer copy cannot replace this call.
    virtual void STDMETHODCALLTYPE CopyRaytracingAccelerationStructure(D3D12_GPU_VIRTUAL_ADDRESS dest,
                                                                       D3D12_GPU_VIRTUAL_ADDRESS source, UINT mode) = 0;
    // A list has one current pipeline: this replaces what SetPipelineState bound, and the reverse.
    virtual void STDMETHODCALLTYPE SetPipelineState1(ID3D12StateObject* stateObject) = 0;
    // Needs a state object from SetPipelineState1. desc gives the shader tables as address ranges
    // with strides that are multiples of 32: a 32-byte identifier with 8 bytes of root arguments
    // takes 40 bytes, so its stride is 64.
    virtual void STDMETHODCALLTYPE DispatchRays(const void* desc) = 0;
};

} // namespace strata
