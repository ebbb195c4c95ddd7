/*
 * Turns the recorded answers of adapter probes into decisions without calling Direct3D. The scan
 * judges each probe against the one held so far and yields an index, and the chosen probe is then
 * translated into capabilities and a description. Sample counts come from a callback and adapter
 * names from a UTF-16 conversion. No state is kept between calls.
 */
#include "d3d12/portable/d3d12_choice.h"

#include "d3d12/portable/dxgi_values.h"

namespace strata {

namespace {

constexpr uint64_t kPreferHDRVideoMemory = 512ull * 1024 * 1024;
constexpr uint64_t kD3D12MaxTextureSize = 16384;

// Writes one code point as one to four bytes, the lead byte carrying the top bits and each later
// byte six more. U+20AC becomes E2 82 AC. Surrogates must be resolved by the caller.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

bool isUsableD3D12Adapter(uint32_t adapterFlags) {
    return (adapterFlags & (kDxgiAdapterFlagRemote | kDxgiAdapterFlagSoftware)) == 0;
}

D3D12AdapterVerdict judgeD3D12Adapter(const D3D12AdapterProbe& probe, const D3D12AdapterProbe* held,
                                      std::string_view preferredName) {
    // Tested before the name, so a preferred name cannot select a software adapter or one without
    // a device.
    if (!isUsableD3D12Adapter(probe.flags) || !probe.deviceCreated) {
        return D3D12AdapterVerdict::UNUSABLE;
    }
    // An unknown model (invalid argument) keeps the adapter at the model asked for.
    if (probe.shaderModelResult < 0 && probe.shaderModelResult != kHresultInvalidArg) {
        return D3D12AdapterVerdict::UNUSABLE;
    }
    if (probe.name == preferredName) {
        return D3D12AdapterVerdict::TAKEN_BY_NAME;
    }
    // Strictly more memory is needed, so of two adapters with 8 GiB each the earlier one stays
    // held.
    if (!held || probe.dedicatedVideoMemory > held->dedicatedVideoMemory) {
        return D3D12AdapterVerdict::TAKEN;
    }
    return D3D12AdapterVerdict::KEPT_HELD;
}

std::optional<size_t> chooseD3D12Adapter(std::span<const D3D12AdapterProbe> probes, std::string_view preferredName) {
    std::optional<size_t> held;
    // With memory of 4, 8 and 6 GiB the held index goes 0, 1, 1. If the third has the preferred
    // name, it is taken despite its smaller memory. With no usable probe the result stays empty.
    for (size_t i = 0; i < probes.size(); i++) {
        const D3D12AdapterVerdict verdict =
            judgeD3D12Adapter(probes[i], held ? &probes[*held] : nullptr, preferredName);
        if (verdict == D3D12AdapterVerdict::TAKEN || verdict == D3D12AdapterVerdict::TAKEN_BY_NAME) {
            held = i;
        }
        if (verdict == D3D12AdapterVerdict::TAKEN_BY_NAME) {
            break;
        }
    }
    return held;
}

RenderDeviceCapabilities d3d12CapabilitiesOf(const D3D12AdapterProbe& probe) {
    RenderDeviceCapabilities caps;
    caps.geometryShader = true;
    // A tier or flag counts only if its query succeeded. Tier 1.0 is enough for ray tracing, while
    // the state update below needs a higher one.
    caps.raytracing = probe.options5Succeeded && probe.raytracingTier >= kRaytracingTier10;
    caps.raytracingStateUpdate = probe.options5Succeeded && probe.raytracingTier > kRaytracingTier10;
    caps.sampleLocations = probe.options2Succeeded && probe.programmableSamplePositionsTier > 0;
    caps.programmableSamplePositions = caps.sampleLocations;
    caps.regionResolve = probe.options2Succeeded;
    caps.uma = probe.architectureSucceeded && probe.uma;
    caps.gpuUploadHeap = caps.uma;
    caps.descriptorIndexing = true;
    caps.scalarBlockLayout = true;
    caps.bufferDeviceAddress = true;
    caps.samplerMirrorClampToEdge = true;
    caps.presentWait = true;
    caps.displayTiming = false;
    caps.maxTextureSize = kD3D12MaxTextureSize;
    // Exactly 512 MiB is not enough, since the comparison is strict.
    caps.preferHDR = probe.dedicatedVideoMemory > kPreferHDRVideoMemory;
    return caps;
}

RenderDeviceDescription d3d12DescriptionOf(const D3D12AdapterProbe& probe) {
    RenderDeviceDescription description;
    description.name = probe.name;
    description.type = RenderDeviceType::OTHER;
    description.vendorId = probe.vendorId;
    // A failed driver-version query shows up as 0 in the description.
    description.driverVersion = probe.driverVersion.value_or(0);
    description.dedicatedVideoMemory = probe.dedicatedVideoMemory;
    return description;
}

RenderSampleCounts d3d12SampleCountsFrom(const std::function<std::optional<uint32_t>(uint32_t)>& qualityLevels) {
    RenderSampleCounts counts = 0;
    for (uint32_t count = 1; count <= 64; count *= 2) {
        const std::optional<uint32_t> levels = qualityLevels(count);
        if (levels && *levels > 0) {
            // Each count is a power of two and serves as its own bit, so support for 1 and 4
            // samples gives 5.
            counts |= count;
        }
    }
    return counts;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        const char16_t unit = text[i];
        // The length is checked before the next unit is read. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and the extra step skips the low half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            i++;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Reached by a high half with no low half after it, or a low half on its own. Only
            // this unit is replaced, and the next is decoded normally.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace strata
