// The decisions of Direct3D 12 interface and device construction, as plain
// functions over what DXGI and the device reported, so they can be checked
// against made-up adapter tables on any host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "strata/render_interface.h"

namespace strata {

// Remote and software adapters are neither listed nor opened.
bool isUsableD3D12Adapter(uint32_t adapterFlags);

// What probing one adapter found: its description and the answers of the
// device created on it.
struct D3D12AdapterProbe {
    std::string name;
    uint32_t flags = 0;
    uint32_t vendorId = 0;
    uint64_t dedicatedVideoMemory = 0;
    bool deviceCreated = false;
    // HRESULT of the shader-model query and the model it reported.
    int32_t shaderModelResult = 0;
    uint32_t shaderModel = 0;
    bool options2Succeeded = false;
    uint32_t programmableSamplePositionsTier = 0;
    bool options5Succeeded = false;
    uint32_t raytracingTier = 0;
    bool architectureSucceeded = false;
    bool uma = false;
    // Unset when the driver-version query failed.
    std::optional<uint64_t> driverVersion;
};

enum class D3D12AdapterVerdict : uint32_t {
    // Remote or software adapter, or no device on it, or a failed shader-model
    // query: released and skipped.
    UNUSABLE,
    // Usable but not better than the adapter already held.
    KEPT_HELD,
    // Replaces the held adapter; the scan goes on.
    TAKEN,
    // Its name is the preferred one: taken, and the scan ends.
    TAKEN_BY_NAME,
};

// `held` is the adapter taken so far, or null. An adapter is taken when none
// is held, when it has strictly more dedicated video memory, or when its name
// is the preferred one.
D3D12AdapterVerdict judgeD3D12Adapter(const D3D12AdapterProbe& probe, const D3D12AdapterProbe* held,
                                      std::string_view preferredName);

// The whole scan over a table of probes: the index of the adapter opened.
std::optional<size_t> chooseD3D12Adapter(std::span<const D3D12AdapterProbe> probes, std::string_view preferredName);

RenderDeviceCapabilities d3d12CapabilitiesOf(const D3D12AdapterProbe& probe);
// Description of the opened adapter; the type is always OTHER.
RenderDeviceDescription d3d12DescriptionOf(const D3D12AdapterProbe& probe);

// The sample counts 1 to 64 whose quality-level query succeeded with at least
// one level; `qualityLevels` answers nothing when the query failed.
RenderSampleCounts d3d12SampleCountsFrom(const std::function<std::optional<uint32_t>(uint32_t)>& qualityLevels);

// UTF-8 of an adapter description; unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

} // namespace strata
