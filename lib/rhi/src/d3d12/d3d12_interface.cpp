/*
 * Opens DXGI and records whether tearing presents are allowed and the names of the usable
 * adapters. The constructor cannot return an error, so a null factory marks failure, and
 * createD3D12Interface turns that into a null result. createDevice applies the same pattern to a
 * device whose underlying object is null.
 */
#include "d3d12/d3d12_interface.h"

#include <cstdio>

#include "common/failure_report.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/portable/d3d12_choice.h"

namespace strata {

std::string adapterName(const DXGI_ADAPTER_DESC1& desc) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");
    const auto* text = reinterpret_cast<const char16_t*>(desc.Description);
    size_t length = 0;
    // The bound matters when the name fills the array without a terminator; reading then stops at
    // the array's end.
    while (length < std::size(desc.Description) && text[length] != 0) {
        length++;
    }
    return utf8FromUtf16(std::u16string_view(text, length));
}

D3D12Interface::D3D12Interface() {
    std::fprintf(stderr, "[stratad3d12] ctor start\n");
    std::fprintf(stderr, "[stratad3d12] calling CreateDXGIFactory1 (workaround)\n");
    HRESULT result = CreateDXGIFactory1(IID_IDXGIFactory4, reinterpret_cast<void**>(&factory_));
    std::fprintf(stderr, "[stratad3d12] CreateDXGIFactory1 res=0x%lX factory=%p\n", static_cast<unsigned long>(result),
                 static_cast<void*>(factory_));
    if (FAILED(result)) {
        reportFailure("CreateDXGIFactory2", uint32_t(result));
        factory_ = nullptr;
        return;
    }

    // tearing_ stays false when IDXGIFactory5 is unavailable or the query fails. The extra
    // reference is released at once, since factory_ is the one kept.
    IDXGIFactory5* factory5 = nullptr;
    if (SUCCEEDED(factory_->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory5)))) {
        BOOL allowTearing = FALSE;
        tearing_ = SUCCEEDED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowTearing,
                                                           sizeof(allowTearing))) &&
                   allowTearing;
        factory5->Release();
    }

    capabilities_.shaderFormat = RenderShaderFormat::DXIL;

    // Rejected adapters leave no gap in deviceNames_: if only adapter 1 is refused, adapter 2
    // takes position 1, so a position in the list is not a DXGI index.
    for (UINT index = 0;; index++) {
        IDXGIAdapter1* adapter = nullptr;
        if (factory_->EnumAdapters1(index, &adapter) == DXGI_ERROR_NOT_FOUND) {
            break;
        }
        DXGI_ADAPTER_DESC1 desc = {};
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && isUsableD3D12Adapter(desc.Flags)) {
            deviceNames_.push_back(adapterName(desc));
        }
        adapter->Release();
    }
    std::fprintf(stderr, "[stratad3d12] ctor done, %zu adapters\n", deviceNames_.size());
}

D3D12Interface::~D3D12Interface() {
    if (factory_) {
        factory_->Release();
    }
}

std::unique_ptr<RenderDevice> D3D12Interface::createDevice(std::string_view preferredDeviceName) {
    auto device = std::make_unique<D3D12Device>(this, preferredDeviceName);
    if (!device->device()) {
        return nullptr;
    }
    return device;
}

std::unique_ptr<RenderInterface> createD3D12Interface() {
    auto created = std::make_unique<D3D12Interface>();
    if (!created->factory()) {
        return nullptr;
    }
    return created;
}

} // namespace strata
