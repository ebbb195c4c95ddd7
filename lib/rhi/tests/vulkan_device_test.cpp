// The Vulkan interface and device on this machine's driver, checked against
// what vulkaninfo reports about the same driver at test time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <map>
#include <sstream>

#include "vulkan/vulkan_interface.h"
#include "vulkan/vulkan_translation.h"
#include "vulkan_fixture.h"

namespace strata::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Checks the hook for validation messages, opening devices by name, the reported capabilities and
// the format translation. For the capabilities, runVulkaninfo cuts the tool's text into one
// VulkaninfoDevice per GPU, and the test picks the section with the device's name, so the expected
// values follow the machine and are not constants. Tests that replace the fixture's objects must
// release device_ before interface_, and must not use vulkan_ afterwards, since it is a plain
// pointer to the released device.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The number that follows `prefix` in `text`, if any.
std::optional<uint64_t> numberAfter(const std::string& text, const std::string& prefix) {
    // Only the first occurrence of the prefix is tried.
    const size_t at = text.find(prefix);
    // Asking for a digit right after the prefix keeps std::stoull from throwing on other text, and
    // from accepting a sign or leading spaces.
    if (at == std::string::npos || at + prefix.size() >= text.size() ||
        !std::isdigit(static_cast<unsigned char>(text[at + prefix.size()]))) {
        return std::nullopt;
    }
    // The conversion stops at the first character that is no digit, so "SAMPLE_COUNT_4_BIT" with
    // the prefix "SAMPLE_COUNT_" gives 4.
    return std::stoull(text.substr(at + prefix.size()));
}

// One GPU's part of vulkaninfo's text report.
struct VulkaninfoDevice {
    // First value of every "name = value" line.
    std::map<std::string, std::string> values;
    std::vector<std::string> extensions;
    // Kept untrimmed and in report order, because lists and heaps are understood from the lines
    // around them.
    std::vector<std::string> lines;

    // A name that the report lacks counts as false, the same as a feature that is switched off.
    bool flag(const std::string& name) const {
        auto it = values.find(name);
        return it != values.end() && it->second == "true";
    }
    bool hasExtension(const std::string& name) const {
        return std::find(extensions.begin(), extensions.end(), name) != extensions.end();
    }
    // The bits listed under "name: count = N".
    VkSampleCountFlags sampleCounts(const std::string& name) const {
        VkSampleCountFlags counts = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            if (lines[i].find(name + ": count = ") == std::string::npos) {
                continue;
            }
            // The number after "= " tells how many of the following lines belong to the list:
            // "count = 3" means that the next three are read. The loop also stops at the end of
            // the section.
            const int n = std::stoi(lines[i].substr(lines[i].find("= ") + 2));
            for (int k = 1; k <= n && i + k < lines.size(); k++) {
                if (auto count = numberAfter(lines[i + k], "SAMPLE_COUNT_")) {
                    // The number in a bit's name is also its value, 8 for SAMPLE_COUNT_8_BIT, so
                    // it can be added to the mask directly.
                    counts |= VkSampleCountFlags(*count);
                }
            }
            // The first list with this name decides. If there is none, the result is 0.
            break;
        }
        return counts;
    }
    // Largest heap listed with MEMORY_HEAP_DEVICE_LOCAL_BIT.
    uint64_t largestDeviceLocalHeap() const {
        uint64_t largest = 0;
        // A heap's size is printed before its flags, so the last size seen is kept until a flag
        // line shows whether the heap is local to the device.
        uint64_t size = 0;
        for (const std::string& line : lines) {
            const std::string text = trimmed(line);
            if (text.rfind("size", 0) == 0 && numberAfter(text, "= ")) {
                size = *numberAfter(text, "= ");
            } else if (line.find("MEMORY_HEAP_DEVICE_LOCAL_BIT") != std::string::npos) {
                largest = std::max(largest, size);
            } else if (line.find("memoryTypes:") != std::string::npos) {
                // The heap list ends here. Clearing the size keeps a later mention of the flag
                // from counting the last heap again.
                size = 0;
            }
        }
        return largest;
    }
};

// vulkaninfo's report split by GPU; empty when the tool is missing.
std::vector<VulkaninfoDevice> runVulkaninfo() {
    std::vector<VulkaninfoDevice> devices;
    // popen starts a shell, so it succeeds even if the tool is missing. The output is then empty
    // and no section is found, which gives the same empty result as a failed popen.
    FILE* pipe = popen("vulkaninfo 2>/dev/null", "r");
    if (!pipe) {
        return devices;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    pclose(pipe);

    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        const std::string item = trimmed(line);
        // A section starts with a line such as "GPU0:" at the left margin; the untrimmed line is
        // tested so that indented text does not match. The length check demands at least one
        // digit, since all_of is true for the empty range in "GPU:".
        if (line.rfind("GPU", 0) == 0 && item.size() > 4 && item.back() == ':' &&
            std::all_of(item.begin() + 3, item.end() - 1, [](char c) { return std::isdigit((unsigned char)c); })) {
            devices.emplace_back();
            continue;
        }
        // Text before the first GPU heading belongs to no device and is dropped.
        if (devices.empty()) {
            continue;
        }
        VulkaninfoDevice& device = devices.back();
        device.lines.push_back(line);
        const size_t equals = item.find('=');
        const size_t colon = item.find(": extension revision");
        if (item.rfind("VK_", 0) == 0 && colon != std::string::npos) {
            device.extensions.push_back(trimmed(item.substr(0, colon)));
        } else if (equals != std::string::npos) {
            const std::string key = trimmed(item.substr(0, equals));
            // Keys with spaces, brackets or other signs are not simple "name = value" lines and
            // are left out of the map.
            const bool plainKey = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
                return std::isalnum((unsigned char)c) || c == '_';
            });
            if (plainKey) {
                // emplace leaves an existing entry alone, so a name that is repeated further down
                // keeps its first value.
                device.values.emplace(key, trimmed(item.substr(equals + 1)));
            }
        }
    }
    return devices;
}

RenderDeviceType typeFromVulkaninfo(const std::string& text) {
    static const std::map<std::string, RenderDeviceType> types = {
        {"PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU", RenderDeviceType::INTEGRATED},
        {"PHYSICAL_DEVICE_TYPE_DISCRETE_GPU", RenderDeviceType::DISCRETE},
        {"PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU", RenderDeviceType::VIRTUAL},
        {"PHYSICAL_DEVICE_TYPE_CPU", RenderDeviceType::CPU},
    };
    auto it = types.find(text);
    // A type outside the table, including text that is not recognised, becomes OTHER.
    return it == types.end() ? RenderDeviceType::OTHER : it->second;
}

TEST_F(VulkanTest, ValidationLayerReportsInvalidCallsToTheHook) {
    // The environment enables the layer; without it none of these tests
    // would notice invalid use of the API.
    VkFenceCreateInfo info = vulkanStruct<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    info.flags = 0x80;
    VkFence fence = VK_NULL_HANDLE;
    const VkResult result = vkCreateFence(vulkan_->device(), &info, nullptr, &fence);
    // The driver may create the fence in spite of the bad flags. It has to be destroyed, or it
    // would outlive its device and cause a further message.
    if (result == VK_SUCCESS && fence != VK_NULL_HANDLE) {
        vkDestroyFence(vulkan_->device(), fence, nullptr);
    }
    // Taking the messages also empties the list. Otherwise TearDown would report the expected one
    // as a failure.
    const std::vector<std::string> messages = takeMessages();
    ASSERT_FALSE(messages.empty()) << "the validation layer is not active: run through ctest, whose environment "
                                      "sets VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation";
    EXPECT_THAT(messages[0], HasSubstr("VUID-VkFenceCreateInfo-flags-parameter"));
}

TEST_F(VulkanTest, InterfaceListsItsDevicesAndOpensEachByName) {
    const std::vector<std::string>& names = interface_->getDeviceNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(interface_->getCapabilities().shaderFormat, RenderShaderFormat::SPIRV);
    EXPECT_THAT(names, Contains(device_->getDescription().name));
    // The fixture's device is released before others are opened; its name was compared above while
    // it still existed.
    device_.reset();
    for (const std::string& name : names) {
        // Each device is destroyed at the end of its round, so only one is open at a time.
        std::unique_ptr<RenderDevice> named = interface_->createDevice(name);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->getDescription().name, name);
    }
    // An unknown name falls back to the choice by priority.
    std::unique_ptr<RenderDevice> fallback = interface_->createDevice("no GPU is called this");
    ASSERT_NE(fallback, nullptr);
    EXPECT_THAT(names, Contains(fallback->getDescription().name));
}

TEST_F(VulkanTest, CapabilitiesMatchWhatVulkaninfoReports) {
    // The windowed set of extensions, so the presentation capabilities are
    // read as the renderer will see them.
    device_.reset();
    // The device was released first because Vulkan requires devices to be gone before their
    // instance.
    interface_.reset();
    interface_ = createVulkanInterface(hookedOptions(false));
    if (!interface_) {
        GTEST_SKIP() << "the driver offers no window-system surface extensions";
    }
    device_ = interface_->createDevice("");
    ASSERT_NE(device_, nullptr);

    const std::vector<VulkaninfoDevice> report = runVulkaninfo();
    if (report.empty()) {
        GTEST_SKIP() << "vulkaninfo is not installed";
    }
    const RenderDeviceDescription& description = device_->getDescription();
    // Matched by name, so of two GPUs with the same name the first section is used.
    auto reported = std::find_if(report.begin(), report.end(), [&](const VulkaninfoDevice& d) {
        auto it = d.values.find("deviceName");
        return it != d.values.end() && it->second == description.name;
    });
    ASSERT_NE(reported, report.end()) << description.name << " is not in vulkaninfo's report";
    const VulkaninfoDevice& info = *reported;

    EXPECT_EQ(description.type, typeFromVulkaninfo(info.values.at("deviceType")));
    // The ID is read as hexadecimal, and base 16 also accepts a leading "0x". A key missing from
    // the report makes at() throw, which fails the test.
    EXPECT_EQ(description.vendorId, std::stoul(info.values.at("vendorID"), nullptr, 16));
    // Printed as "major.minor.patch (raw)".
    const std::optional<uint64_t> rawDriver = numberAfter(info.values.at("driverVersion"), "(");
    ASSERT_TRUE(rawDriver);
    EXPECT_EQ(description.driverVersion, *rawDriver);
    EXPECT_EQ(description.dedicatedVideoMemory, info.largestDeviceLocalHeap());

    const RenderDeviceCapabilities& caps = device_->getCapabilities();
    EXPECT_EQ(caps.geometryShader, info.flag("geometryShader"));
    EXPECT_EQ(caps.maxTextureSize, std::stoull(info.values.at("maxImageDimension2D")));
    // An extension alone is not enough: the driver may list it and still report its feature as
    // false, so both are required here and in the similar checks below.
    EXPECT_EQ(caps.raytracing, info.hasExtension("VK_KHR_ray_tracing_pipeline") &&
                                   info.hasExtension("VK_KHR_acceleration_structure") &&
                                   info.flag("rayTracingPipeline") && info.flag("accelerationStructure"));
    EXPECT_FALSE(caps.raytracingStateUpdate);
    EXPECT_EQ(caps.sampleLocations,
              info.hasExtension("VK_EXT_sample_locations") && info.sampleCounts("sampleLocationSampleCounts") != 0);
    EXPECT_TRUE(caps.regionResolve);
    EXPECT_EQ(caps.descriptorIndexing,
              info.hasExtension("VK_EXT_descriptor_indexing") && info.flag("descriptorBindingPartiallyBound") &&
                  info.flag("descriptorBindingVariableDescriptorCount") && info.flag("runtimeDescriptorArray"));
    EXPECT_EQ(caps.scalarBlockLayout,
              info.hasExtension("VK_EXT_scalar_block_layout") && info.flag("scalarBlockLayout"));
    EXPECT_EQ(caps.bufferDeviceAddress,
              info.hasExtension("VK_KHR_buffer_device_address") && info.flag("bufferDeviceAddress"));
    EXPECT_EQ(caps.samplerMirrorClampToEdge, info.hasExtension("VK_KHR_sampler_mirror_clamp_to_edge"));
    EXPECT_EQ(caps.presentWait, info.hasExtension("VK_KHR_present_id") && info.hasExtension("VK_KHR_present_wait") &&
                                    info.flag("presentId") && info.flag("presentWait"));
    EXPECT_EQ(caps.displayTiming, info.hasExtension("VK_GOOGLE_display_timing"));
    // The limit is exclusive: a largest heap of exactly 512 MiB gives false.
    EXPECT_EQ(caps.preferHDR, info.largestDeviceLocalHeap() > 512ull * 1024 * 1024);
    // Checked in one direction only: other types must not report unified memory, while an
    // integrated GPU may report either value.
    if (description.type != RenderDeviceType::INTEGRATED) {
        EXPECT_FALSE(caps.uma);
    }
    EXPECT_EQ(caps.gpuUploadHeap, caps.uma);

    EXPECT_EQ(device_->getSampleCountsSupported(RenderFormat::B8G8R8A8_UNORM),
              info.sampleCounts("framebufferColorSampleCounts"));
    EXPECT_EQ(device_->getSampleCountsSupported(RenderFormat::D32_FLOAT),
              info.sampleCounts("framebufferDepthSampleCounts"));
    EXPECT_EQ(device_->reservedQueryA(), 0u);
    EXPECT_EQ(device_->reservedQueryB(), 0u);
}

TEST_F(VulkanTest, EveryFormatTranslatesToOneTheDriverKnows) {
    // Value 0 is skipped. The loop relies on the format values being consecutive up to
    // kRenderFormatCount.
    for (uint32_t value = 1; value < kRenderFormatCount; value++) {
        const VkFormat format = vulkanFormatOf(RenderFormat(value));
        VkFormatProperties properties = {};
        vkGetPhysicalDeviceFormatProperties(vulkan_->physicalDevice(), format, &properties);
        // The three masks are combined because a format may be usable in only one way, such as in
        // buffers. All of them being zero means that the driver supports no use of the format.
        EXPECT_NE(properties.linearTilingFeatures | properties.optimalTilingFeatures | properties.bufferFeatures, 0u)
            << "format " << value << " becomes VkFormat " << format;
    }
}

} // namespace
} // namespace strata::test
