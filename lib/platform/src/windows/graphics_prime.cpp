#include "platform/platform.h"
#include "windows_text.h"

#include <d3dcommon.h>
#include <dxgi1_4.h>

namespace platform {

namespace {
// Both libraries are loaded at run time so that a system without Direct3D 12
// still starts. They stay loaded: priming is there to bring the runtime and
// the driver in on the main thread, before the renderer's threads need them.
using CreateDxgiFactory2Fn = HRESULT(WINAPI*)(UINT flags, REFIID iid, void** factory);
using D3d12CreateDeviceFn = HRESULT(WINAPI*)(IUnknown* adapter, D3D_FEATURE_LEVEL minimum_level, REFIID iid,
                                            void** device);

// ID3D12Device8 is newer than the mingw-w64 headers; only its interface id is
// needed, since the device is released without being used.
constexpr GUID kIidD3d12Device8 = {0x9218e6bb, 0xf944, 0x4f7e, {0xa7, 0x5c, 0xb1, 0xb2, 0xc7, 0xb7, 0x01, 0xf3}};

template <typename Fn>
Fn library_function(HMODULE library, const char* name) {
    // void (*)() converts to any function type without a cast warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}
} // namespace

bool prime_d3d12(void (*report)(unsigned adapter, bool device_created)) {
    const HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
    const HMODULE d3d12 = LoadLibraryW(L"d3d12.dll");
    if (dxgi == nullptr || d3d12 == nullptr) {
        return false;
    }
    const auto create_factory = library_function<CreateDxgiFactory2Fn>(dxgi, "CreateDXGIFactory2");
    const auto create_device = library_function<D3d12CreateDeviceFn>(d3d12, "D3D12CreateDevice");
    if (create_factory == nullptr || create_device == nullptr) {
        return false;
    }
    IDXGIFactory4* factory = nullptr;
    if (FAILED(create_factory(0, __uuidof(IDXGIFactory4), reinterpret_cast<void**>(&factory))) ||
        factory == nullptr) {
        return true;
    }
    // Enumeration ends with DXGI_ERROR_NOT_FOUND; any other failure ends it too.
    for (UINT index = 0;; index++) {
        IDXGIAdapter1* adapter = nullptr;
        if (FAILED(factory->EnumAdapters1(index, &adapter)) || adapter == nullptr) {
            break;
        }
        IUnknown* device = nullptr;
        const HRESULT result =
            create_device(adapter, D3D_FEATURE_LEVEL_11_0, kIidD3d12Device8, reinterpret_cast<void**>(&device));
        const bool created = SUCCEEDED(result) && device != nullptr;
        if (report != nullptr) {
            report(index, created);
        }
        if (device != nullptr) {
            device->Release();
        }
        adapter->Release();
        if (created) {
            break;
        }
    }
    factory->Release();
    return true;
}

} // namespace platform
