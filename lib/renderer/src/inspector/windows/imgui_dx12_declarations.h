// What Dear ImGui's Direct3D 12 back end names that the cross compiler's
// d3d12.h lacks, declared as the API documents it. The Windows check puts
// this ahead of the back end's source; the Windows SDK declares it itself.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <d3d12.h>

typedef HRESULT(WINAPI* PFN_D3D12_SERIALIZE_ROOT_SIGNATURE)(const D3D12_ROOT_SIGNATURE_DESC* rootSignature,
                                                            D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                                            ID3DBlob** errorBlob);
