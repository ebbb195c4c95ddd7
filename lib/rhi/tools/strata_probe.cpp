// Lists the GPUs each graphics API offers and what the device it would open
// can do. Usage: strata_probe [--headless] [--device NAME]
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "strata/render_interface.h"

namespace {

// Parses the command line, then puts Vulkan and Direct3D 12 in turn through the same steps. main
// hands each newly created interface to probe, which prints the device names, opens one device and
// passes it here for the detailed report. Nothing is shared between the two passes but the
// requested name, and their 0 or 1 results decide the exit code.
void printDevice(const strata::RenderDevice& device) {
    const strata::RenderDeviceDescription& description = device.getDescription();
    const strata::RenderDeviceCapabilities& caps = device.getCapabilities();
    // The shift turns bytes into whole MiB, rounding down: 8589934592 >> 20 prints 8192.
    std::printf("  opened: %s (type %u, vendor 0x%04X, driver 0x%" PRIX64 ", %" PRIu64 " MiB)\n",
                description.name.c_str(), unsigned(description.type), description.vendorId, description.driverVersion,
                description.dedicatedVideoMemory >> 20);
    std::printf("  geometryShader %d raytracing %d raytracingStateUpdate %d sampleLocations %d regionResolve %d\n",
                caps.geometryShader, caps.raytracing, caps.raytracingStateUpdate, caps.sampleLocations,
                caps.regionResolve);
    std::printf("  descriptorIndexing %d scalarBlockLayout %d bufferDeviceAddress %d samplerMirrorClampToEdge %d\n",
                caps.descriptorIndexing, caps.scalarBlockLayout, caps.bufferDeviceAddress,
                caps.samplerMirrorClampToEdge);
    std::printf("  presentWait %d displayTiming %d maxTextureSize %" PRIu64 " preferHDR %d uma %d gpuUploadHeap %d\n",
                caps.presentWait, caps.displayTiming, caps.maxTextureSize, caps.preferHDR, caps.uma,
                caps.gpuUploadHeap);
    std::printf("  sample counts: colour 0x%X, depth 0x%X\n",
                device.getSampleCountsSupported(strata::RenderFormat::R8G8B8A8_UNORM),
                device.getSampleCountsSupported(strata::RenderFormat::D32_FLOAT));
}

// Owns the interface for the length of the call; the device, being a local, is destroyed before
// it. Returns 0 only when a device opened.
int probe(const char* api, std::unique_ptr<strata::RenderInterface> interfaceObject, const std::string& name) {
    if (!interfaceObject) {
        std::printf("%s: not available\n", api);
        return 1;
    }
    std::printf("%s:\n", api);
    // Listed before opening, so the choices are still shown when the requested name fails.
    for (const std::string& deviceName : interfaceObject->getDeviceNames()) {
        std::printf("  device: %s\n", deviceName.c_str());
    }
    std::unique_ptr<strata::RenderDevice> device = interfaceObject->createDevice(name);
    if (!device) {
        std::printf("  no device could be opened\n");
        return 1;
    }
    printDevice(*device);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    strata::RenderInterfaceOptions options;
    std::string name;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
            // Takes the next argument whatever it is, even "--headless"; a trailing "--device"
            // fails the bounds test and ends in the usage message with exit code 2.
            name = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--headless] [--device NAME]\n", argv[0]);
            return 2;
        }
    }
    // Both results are stored first, because calling probe inside the || would skip Direct3D 12
    // once Vulkan succeeded.
    const int vulkan = probe("Vulkan", strata::createVulkanInterface(options), name);
    const int d3d12 = probe("Direct3D 12", strata::createD3D12Interface(), name);
    return vulkan == 0 || d3d12 == 0 ? 0 : 1;
}
