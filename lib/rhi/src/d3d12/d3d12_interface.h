// The Direct3D 12 render interface: the DXGI factory and the adapters it lists.
#pragma once

#include <string>
#include <vector>

#include "d3d12/d3d12_api.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Interface : public RenderInterface {
public:
    D3D12Interface();
    ~D3D12Interface() override;

    std::unique_ptr<RenderDevice> createDevice(std::string_view preferredDeviceName) override;
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames_; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

    IDXGIFactory4* factory() const { return factory_; }
    // Present-allow-tearing, read by swap chains.
    bool tearingSupported() const { return tearing_; }

private:
    IDXGIFactory4* factory_ = nullptr;
    RenderInterfaceCapabilities capabilities_;
    std::vector<std::string> deviceNames_;
    bool tearing_ = false;
};

// An adapter description's name as UTF-8.
std::string adapterName(const DXGI_ADAPTER_DESC1& desc);

} // namespace strata
