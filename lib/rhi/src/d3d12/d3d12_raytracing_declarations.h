// The Direct3D 12 raytracing interfaces and state-object records the cross
// compiler's headers do not declare, written from the documented interface.
// The plain records of builds and dispatches are in d3d12_raytracing_values.h.
#pragma once

#include <d3d12.h>

#include "d3d12/d3d12_declarations.h"
#include "d3d12/portable/d3d12_raytracing_values.h"

namespace strata {

// {47016943-FCA8-4594-93EA-AF258B55346D}
inline constexpr GUID kIID_ID3D12StateObject = {
    0x47016943, 0xfca8, 0x4594, {0x93, 0xea, 0xaf, 0x25, 0x8b, 0x55, 0x34, 0x6d}};
// {DE5FA827-9BF9-4F26-89FF-D7F56FDE3860}
inline constexpr GUID kIID_ID3D12StateObjectProperties = {
    0xde5fa827, 0x9bf9, 0x4f26, {0x89, 0xff, 0xd7, 0xf5, 0x6f, 0xde, 0x38, 0x60}};

// A raytracing pipeline as the runtime holds it; it adds no methods.
struct ID3D12StateObject : public ID3D12Pageable {};

struct ID3D12StateObjectProperties : public IUnknown {
    // The 32-byte identifier of an export, or null when it has none.
    virtual void* STDMETHODCALLTYPE GetShaderIdentifier(LPCWSTR exportName) = 0;
    virtual UINT64 STDMETHODCALLTYPE GetShaderStackSize(LPCWSTR exportName) = 0;
    virtual UINT64 STDMETHODCALLTYPE GetPipelineStackSize() = 0;
    virtual void STDMETHODCALLTYPE SetPipelineStackSize(UINT64 pipelineStackSizeInBytes) = 0;
};

// D3D12_STATE_SUBOBJECT and D3D12_STATE_OBJECT_DESC.
struct D3D12StateSubobject {
    D3D12SubobjectType type;
    const void* desc;
};

struct D3D12StateObjectDesc {
    UINT type;
    UINT numSubobjects;
    const D3D12StateSubobject* subobjects;
};

// D3D12_EXPORT_DESC and D3D12_DXIL_LIBRARY_DESC.
struct D3D12ExportDesc {
    LPCWSTR name;
    LPCWSTR exportToRename;
    UINT flags;
};

struct D3D12DxilLibraryDesc {
    D3D12_SHADER_BYTECODE library;
    UINT numExports;
    D3D12ExportDesc* exports;
};

// D3D12_HIT_GROUP_DESC.
struct D3D12HitGroupDesc {
    LPCWSTR hitGroupExport;
    UINT type;
    LPCWSTR anyHitShaderImport;
    LPCWSTR closestHitShaderImport;
    LPCWSTR intersectionShaderImport;
};

// D3D12_RAYTRACING_SHADER_CONFIG, D3D12_RAYTRACING_PIPELINE_CONFIG and
// D3D12_STATE_OBJECT_CONFIG.
struct D3D12ShaderConfig {
    UINT maxPayloadSizeInBytes;
    UINT maxAttributeSizeInBytes;
};

struct D3D12PipelineConfig {
    UINT maxTraceRecursionDepth;
};

struct D3D12StateObjectConfig {
    UINT flags;
};

// D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION.
struct D3D12ExportsAssociation {
    const D3D12StateSubobject* subobjectToAssociate;
    UINT numExports;
    LPCWSTR* exports;
};

// D3D12_GLOBAL_ROOT_SIGNATURE and D3D12_LOCAL_ROOT_SIGNATURE.
struct D3D12RootSignatureSubobject {
    ID3D12RootSignature* rootSignature;
};

static_assert(sizeof(D3D12ExportDesc) == 3 * sizeof(void*), "D3D12_EXPORT_DESC layout");
static_assert(sizeof(D3D12HitGroupDesc) == 5 * sizeof(void*), "D3D12_HIT_GROUP_DESC layout");
static_assert(sizeof(D3D12StateSubobject) == 2 * sizeof(void*), "D3D12_STATE_SUBOBJECT layout");

} // namespace strata
