// Translations and rules of buffers, views, samplers, descriptors and
// timestamps for both back ends, and the create-info of Vulkan buffers and
// images, checked without a device.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/argument_checks.h"
#include "common/resource_rules.h"
#include "d3d12/portable/d3d12_resource_values.h"
#include "strata/render_resources.h"
#include "vulkan/vulkan_resource_translation.h"

namespace strata::test {
namespace {

using F = RenderBufferFlags;

// A view asks for a number of mips or layers starting at some index, and gets the smaller of that
// number and what is left. With 5 in total, starting at 2 and asking for all remaining, the answer
// is 5 - 2 = 3.
TEST(ViewRules, CountsClampToWhatTheTextureHasLeft) {
    struct Case {
        uint32_t total, first, requested, expected;
    };
    // The last two cases start at and beyond the end and must give 0. The values are unsigned, so
    // a bare 5 - 9 would wrap to 4294967292 and the clamp would let a huge count through.
    const Case cases[] = {
        {5, 2, kRenderAllRemaining, 3}, {5, 2, 2, 2},  {5, 0, kRenderAllRemaining, 5},
        {6, 0, kRenderAllRemaining, 6}, {12, 6, 1, 1}, {5, 5, 1, 0},
        {5, 9, kRenderAllRemaining, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clampedViewCount(c.total, c.first, c.requested), c.expected)
            << c.total << " from " << c.first << " asking " << c.requested;
    }
}

// Vulkan has separate view types for single and arrayed images, so the type depends on the layer
// count after clamping and not only on the requested dimension.
TEST(ViewRules, VulkanViewTypesFollowTheLayersSeen) {
    using D = RenderTextureViewDimension;
    // All remaining layers of 6 clamp to 6, which is one cube. The raw kRenderAllRemaining must
    // not reach the type choice, where it would count as many layers.
    EXPECT_EQ(vulkanViewTypeOf(D::TEXTURE_CUBE, clampedViewCount(6, 0, kRenderAllRemaining)), VK_IMAGE_VIEW_TYPE_CUBE);
    EXPECT_EQ(vulkanViewTypeOf(D::TEXTURE_CUBE, 12), VK_IMAGE_VIEW_TYPE_CUBE_ARRAY);
    EXPECT_EQ(vulkanViewTypeOf(D::TEXTURE_2D, 1), VK_IMAGE_VIEW_TYPE_2D);
    EXPECT_EQ(vulkanViewTypeOf(D::TEXTURE_2D, 2), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    // More than one layer turns a 1D view into an array as well, just as for 2D.
    EXPECT_EQ(vulkanViewTypeOf(D::TEXTURE_1D, 3), VK_IMAGE_VIEW_TYPE_1D_ARRAY);
    // Vulkan has no arrayed 3D view type, so a 3D view keeps its plain type.
    EXPECT_EQ(vulkanViewTypeOf(D::TEXTURE_3D, 1), VK_IMAGE_VIEW_TYPE_3D);
    // A cube texture's own view is a 2D array of its six faces.
    EXPECT_EQ(vulkanDefaultViewTypeOf(RenderTextureDimension::TEXTURE_2D, 6), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
}

// D3D12 packs the mapping into one integer with 3 bits per channel, red lowest. Values 0 to 3
// select a source component, 4 forces zero, 5 forces one, and bit 12 is set to mark the mapping as
// valid. Vulkan takes four separate enum values instead.
TEST(ViewRules, ComponentMappingsOnBothBackEnds) {
    using S = RenderSwizzle;
    // A default-constructed mapping leaves each channel as it is, and must equal D3D12's own
    // default constant.
    const RenderComponentMapping identity;
    EXPECT_EQ(d3d12ComponentMappingOf(identity), kD3D12DefaultComponentMapping);
    // IDENTITY depends on its position: in the blue slot it means component 2 and in the alpha
    // slot component 3. The packed result is 5 + 0 + 128 + 1536 + 4096 = 5765.
    const RenderComponentMapping mapped{S::ONE, S::R, S::IDENTITY, S::IDENTITY};
    // Red forced to 1 (5), green from component 0, blue and alpha their own.
    EXPECT_EQ(d3d12ComponentMappingOf(mapped), 5u | (0u << 3) | (2u << 6) | (3u << 9) | (1u << 12));
    // The value 7 in the green slot names no swizzle and is treated as identity, so green reads
    // component 1. Blue and alpha are swapped, which would reveal fields packed in the wrong
    // order.
    const RenderComponentMapping zeroAndOutOfRange{S::ZERO, S(7), S::A, S::B};
    EXPECT_EQ(d3d12ComponentMappingOf(zeroAndOutOfRange), 4u | (1u << 3) | (3u << 6) | (2u << 9) | (1u << 12));

    // The same input goes through the Vulkan path, so both back ends must agree that an unknown
    // swizzle means identity.
    const VkComponentMapping vulkan = vulkanComponentMappingOf(zeroAndOutOfRange);
    EXPECT_EQ(vulkan.r, VK_COMPONENT_SWIZZLE_ZERO);
    EXPECT_EQ(vulkan.g, VK_COMPONENT_SWIZZLE_IDENTITY);
    EXPECT_EQ(vulkan.b, VK_COMPONENT_SWIZZLE_A);
    EXPECT_EQ(vulkan.a, VK_COMPONENT_SWIZZLE_B);
}

// Usage bits come from two sources that are combined: the buffer's flags and the transfer
// directions its heap implies. Heap NONE adds no transfer bits, so the cases that use it show the
// effect of the flags alone.
TEST(BufferRules, VulkanUsageFromFlagsAndHeap) {
    struct Case {
        const char* what;
        RenderBufferDesc desc;
        // Whether device addresses are available. It is a permission and not a demand: a constant
        // buffer gains the address bit when it is true, but a vertex buffer does not.
        bool address;
        VkBufferUsageFlags expected;
    };
    constexpr VkBufferUsageFlags SRC = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    constexpr VkBufferUsageFlags DST = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    constexpr VkBufferUsageFlags ADDRESS = VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    // FORMATTED adds texel-buffer usage, and the storage texel bit comes with STORAGE but not with
    // scratch memory. UNORDERED_ACCESS adds nothing beyond STORAGE. An upload heap is only a copy
    // source and a readback heap only a destination, while DEFAULT and GPU_UPLOAD are both.
    const Case cases[] = {
        {"storage formatted",
         {64, RenderHeapType::NONE, F::STORAGE | F::FORMATTED},
         false,
         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT |
             VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT},
        {"scratch formatted",
         {64, RenderHeapType::NONE, F::ACCELERATION_STRUCTURE_SCRATCH | F::FORMATTED},
         false,
         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT},
        {"storage unordered",
         {64, RenderHeapType::NONE, F::STORAGE | F::UNORDERED_ACCESS},
         false,
         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
        {"vertex never addressed", {64, RenderHeapType::NONE, F::VERTEX}, true, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
        {"constant addressed",
         {64, RenderHeapType::NONE, F::CONSTANT},
         true,
         VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | ADDRESS},
        {"constant without the feature",
         {64, RenderHeapType::NONE, F::CONSTANT},
         false,
         VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
        {"default", {64, RenderHeapType::DEFAULT, F::INDEX}, false, VK_BUFFER_USAGE_INDEX_BUFFER_BIT | SRC | DST},
        {"upload", {64, RenderHeapType::UPLOAD, F::NONE}, false, SRC},
        {"readback", {64, RenderHeapType::READBACK, F::NONE}, false, DST},
        {"gpu upload", {64, RenderHeapType::GPU_UPLOAD, F::NONE}, false, SRC | DST},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vulkanBufferUsageOf(c.desc, c.address), c.expected) << c.what;
    }
}

// What buffers and images are created with: exclusive on one family,
// concurrent over every distinct family the queues were given otherwise.
TEST(ResourceCreateInfo, BuffersAndImagesTakeTheDevicesSharing) {
    struct Case {
        const char* what;
        VulkanQueueFamilyChoice choice;
        VkSharingMode mode;
        // The distinct family indices in ascending order, so {2, 0, 1} becomes {0, 1, 2} and {1,
        // 1, 3} becomes {1, 3}. It stays empty for exclusive sharing, where Vulkan ignores the
        // list.
        std::vector<uint32_t> families;
    };
    const Case cases[] = {
        {"one family", {0, 0, 0}, VK_SHARING_MODE_EXCLUSIVE, {}},
        {"three families", {2, 0, 1}, VK_SHARING_MODE_CONCURRENT, {0, 1, 2}},
        {"copy beside graphics and compute", {1, 1, 3}, VK_SHARING_MODE_CONCURRENT, {1, 3}},
    };
    RenderTextureDesc texture;
    texture.dimension = RenderTextureDimension::TEXTURE_2D;
    texture.width = 64;
    texture.height = 32;
    texture.format = RenderFormat::R8G8B8A8_UNORM;
    texture.flags = RenderTextureFlags::RENDER_TARGET;
    for (const Case& c : cases) {
        // Kept in a named variable because the create-infos carry raw pointers to family indices,
        // which are read further down.
        const VulkanSharing sharing = vulkanSharingOf(c.choice);
        const VkBufferCreateInfo buffer =
            vulkanBufferCreateInfoOf({256, RenderHeapType::DEFAULT, F::STORAGE}, sharing, false);
        const VkImageCreateInfo image = vulkanImageCreateInfoOf(texture, sharing);
        EXPECT_EQ(buffer.size, 256u) << c.what;
        // Compared with the usage function itself, so the create-info cannot drift from the rules
        // tested above.
        EXPECT_EQ(buffer.usage, vulkanBufferUsageOf({256, RenderHeapType::DEFAULT, F::STORAGE}, false)) << c.what;
        EXPECT_EQ(image.extent.width, 64u) << c.what;
        EXPECT_EQ(image.initialLayout, VK_IMAGE_LAYOUT_UNDEFINED) << c.what;
        EXPECT_EQ(buffer.sharingMode, c.mode) << c.what;
        EXPECT_EQ(image.sharingMode, c.mode) << c.what;
        // Turns count and pointer into a list that can be compared. A null pointer with count 0
        // gives an empty list; with any other count it gives entries of ~0u that match no expected
        // family, so the check fails instead of reading through null.
        const auto families = [](uint32_t count, const uint32_t* indices) {
            return indices == nullptr ? std::vector<uint32_t>(count, ~0u)
                                      : std::vector<uint32_t>(indices, indices + count);
        };
        EXPECT_EQ(families(buffer.queueFamilyIndexCount, buffer.pQueueFamilyIndices), c.families) << c.what;
        EXPECT_EQ(families(image.queueFamilyIndexCount, image.pQueueFamilyIndices), c.families) << c.what;
    }
    // A depth target with sample locations is made compatible with them.
    texture.flags = RenderTextureFlags::DEPTH_TARGET;
    // The format must change along with the flag, since an R8G8B8A8 colour format cannot serve as
    // a depth target. Width, height and dimension carry over from above.
    texture.format = RenderFormat::D32_FLOAT;
    texture.multisampling.sampleLocationsEnabled = true;
    // Tests the single bit, so other creation flags may be set without failing the check.
    EXPECT_NE(vulkanImageCreateInfoOf(texture, {}).flags & VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT,
              0u);
}

// D3D12 requires upload heaps to start in GENERIC_READ and readback heaps in COPY_DEST; a default
// heap starts in COMMON.
TEST(BufferRules, D3D12StartStatesAndUnorderedAccess) {
    EXPECT_EQ(d3d12BufferInitialStateOf({64, RenderHeapType::READBACK}), D3D12ResourceStateValue::STATE_COPY_DEST);
    EXPECT_EQ(d3d12BufferInitialStateOf({64, RenderHeapType::UPLOAD}), D3D12ResourceStateValue::STATE_GENERIC_READ);
    EXPECT_EQ(d3d12BufferInitialStateOf({64, RenderHeapType::DEFAULT}), D3D12ResourceStateValue::STATE_COMMON);
    // The acceleration-structure flag outranks the heap: the same upload heap without it starts in
    // GENERIC_READ.
    EXPECT_EQ(d3d12BufferInitialStateOf({64, RenderHeapType::UPLOAD, F::ACCELERATION_STRUCTURE}),
              D3D12ResourceStateValue::STATE_RAYTRACING_ACCELERATION_STRUCTURE);
    // STORAGE by itself does not allow unordered access, as the last line shows. It takes
    // UNORDERED_ACCESS, or scratch memory, which is allowed without a further flag.
    EXPECT_TRUE(d3d12BufferAllowsUnorderedAccess(F::STORAGE | F::UNORDERED_ACCESS));
    EXPECT_TRUE(d3d12BufferAllowsUnorderedAccess(F::ACCELERATION_STRUCTURE_SCRATCH));
    EXPECT_FALSE(d3d12BufferAllowsUnorderedAccess(F::STORAGE));
}

// Upload memory is written in order by the CPU, while readback memory is read at will, so the two
// ask the allocator for different kinds of host access.
TEST(BufferRules, UploadAndReadbackAskForHostAccess) {
    EXPECT_EQ(vulkanBufferAllocationOf({64, RenderHeapType::UPLOAD}).flags,
              VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE);
    EXPECT_EQ(vulkanBufferAllocationOf({64, RenderHeapType::READBACK}).flags,
              VulkanAllocationFlags::HOST_ACCESS_RANDOM);
    // The fourth field asks for a dedicated allocation, which must reach the allocator as a flag
    // even for a plain default-heap buffer.
    EXPECT_EQ(vulkanBufferAllocationOf({64, RenderHeapType::DEFAULT, F::NONE, true}).flags,
              VulkanAllocationFlags::DEDICATED_MEMORY);
    // GPU_UPLOAD is stated as required memory properties: the memory must be both local to the
    // device and visible to the host, and neither alone is enough.
    EXPECT_EQ(vulkanBufferAllocationOf({64, RenderHeapType::GPU_UPLOAD}).requiredFlags,
              VkMemoryPropertyFlags(VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT));
}

TEST(DescriptorRules, BufferRangesStartAtTheStructuredViewAndStopAtTheEnd) {
    // A stride of 16 bytes and first element 4 put the start at 16 * 4 = 64, which leaves 256 - 64
    // = 192 bytes of the test's buffer.
    const RenderBufferStructuredView view{16, 4};
    struct Case {
        const char* what;
        // Zero means everything from the start offset to the end of the buffer.
        uint64_t requested;
        const RenderBufferStructuredView* structured;
        // A formatted range ignores the structured view even when one is given, so it starts at 0.
        bool formatted;
        std::optional<BufferViewRange> expected;
    };
    const Case cases[] = {
        {"whole buffer", 0, nullptr, false, BufferViewRange{0, 256}},
        {"given size", 100, nullptr, false, BufferViewRange{0, 100}},
        // Size 0 from element 4 is the rest of the buffer, not all of it again.
        {"structured rest", 0, &view, false, BufferViewRange{64, 192}},
        {"structured size", 32, &view, false, BufferViewRange{64, 32}},
        {"formatted ignores the structured start", 0, &view, true, BufferViewRange{0, 256}},
    };
    for (const Case& c : cases) {
        const auto range = bufferViewRangeOf(256, c.requested, c.structured, c.formatted);
        // Asserted because the next lines dereference both optionals. Each case in the table
        // therefore has to expect a range; the refused start is tested on its own below.
        ASSERT_EQ(range.has_value(), c.expected.has_value()) << c.what;
        EXPECT_EQ(range->offset, c.expected->offset) << c.what;
        EXPECT_EQ(range->size, c.expected->size) << c.what;
    }
    // Element 17 starts at 16 * 17 = 272, beyond the 256 bytes, so there is no range at all rather
    // than one of size zero.
    const RenderBufferStructuredView past{16, 17};
    EXPECT_FALSE(bufferViewRangeOf(256, 0, &past, false).has_value());
}

// With a boundless last range, the size given at allocation replaces the declared count of that
// range. The one constant buffer plus 300 gives 301, and with size 0 only the constant buffer
// remains.
TEST(DescriptorRules, WritableIndicesStopAtTheAllocatedBoundlessSize) {
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0, nullptr},
                                            {RenderDescriptorRangeType::TEXTURE, 1024, 1, nullptr}};
    EXPECT_EQ(writableDescriptorCount({ranges, 2, true, 300}), 301u);
    EXPECT_EQ(writableDescriptorCount({ranges, 2, true, 0}), 1u);
    // Without the boundless flag the 300 is ignored and the declared counts add up: 1 + 1024 =
    // 1025.
    EXPECT_EQ(writableDescriptorCount({ranges, 2, false, 300}), 1025u);
}

// Types without a Vulkan equivalent give MAX_ENUM, which is not a usable descriptor type, so a
// caller can tell them from a real answer.
TEST(DescriptorRules, VulkanDescriptorTypes) {
    using T = RenderDescriptorRangeType;
    EXPECT_EQ(vulkanDescriptorTypeOf(T::CONSTANT_BUFFER), VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(vulkanDescriptorTypeOf(T::READ_WRITE_FORMATTED_BUFFER), VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER);
    // Vulkan has no separate read-only type for raw buffers, so a byte-address buffer also becomes
    // a storage buffer.
    EXPECT_EQ(vulkanDescriptorTypeOf(T::BYTE_ADDRESS_BUFFER), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    EXPECT_EQ(vulkanDescriptorTypeOf(T::READ_WRITE_TEXTURE), VK_DESCRIPTOR_TYPE_STORAGE_IMAGE);
    EXPECT_EQ(vulkanDescriptorTypeOf(T::NONE), VK_DESCRIPTOR_TYPE_MAX_ENUM);
    EXPECT_EQ(vulkanDescriptorTypeOf(T(12)), VK_DESCRIPTOR_TYPE_MAX_ENUM);
}

// A D3D12 filter is a bit field: 0x01 is linear mip, 0x04 linear mag, 0x10 linear min, 0x40
// anisotropic and 0x80 comparison. Fields that are switched off must be replaced by neutral values
// and not passed through.
TEST(SamplerRules, D3D12FiltersAddressesAndLimits) {
    RenderSamplerDesc desc;
    desc.anisotropyEnabled = true;
    desc.comparisonEnabled = true;
    desc.minFilter = RenderFilter::NEAREST;
    // Anisotropic filtering sets all three linear bits whatever minFilter says: 0x80 + 0x40 + 0x15
    // = 0xD5.
    EXPECT_EQ(d3d12SamplerOf(desc).filter, 0xD5u) << "comparison anisotropic";

    // Starts again from the defaults, which turns anisotropy and comparison off for the checks
    // that follow.
    desc = {};
    desc.minFilter = RenderFilter::LINEAR;
    desc.magFilter = RenderFilter::NEAREST;
    desc.mipmapMode = RenderMipmapMode::LINEAR;
    desc.maxAnisotropy = 16;
    // Neither 0 here nor 6 on the next line names an address mode, and both are expected to fall
    // back to wrap.
    desc.addressU = RenderTextureAddressMode(0);
    desc.addressV = RenderTextureAddressMode(6);
    desc.addressW = RenderTextureAddressMode::MIRROR_ONCE;
    desc.comparisonFunc = RenderComparisonFunction::GREATER;
    desc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    D3D12SamplerValues values = d3d12SamplerOf(desc);
    // Linear min (0x10) plus linear mip (0x01), with the mag bit left clear for point sampling.
    EXPECT_EQ(values.filter, 0x11u) << "min linear, mag point, mip linear";
    EXPECT_EQ(values.addressU, kD3D12AddressWrap);
    EXPECT_EQ(values.addressV, kD3D12AddressWrap);
    EXPECT_EQ(values.addressW, 5u);
    // The requested 16 is dropped to 1 because anisotropy is off.
    EXPECT_EQ(values.maxAnisotropy, 1u);
    EXPECT_EQ(values.comparisonFunc, kD3D12ComparisonNever) << "comparison is off";
    EXPECT_EQ(values.borderColor[0], 1.0f);
    EXPECT_EQ(values.borderColor[3], 1.0f);

    // With comparison on, GREATER now comes through as 5, and the filter gains the comparison bit:
    // 0x11 + 0x80 = 0x91.
    desc.comparisonEnabled = true;
    desc.borderColor = RenderBorderColor::OPAQUE_BLACK;
    values = d3d12SamplerOf(desc);
    EXPECT_EQ(values.comparisonFunc, 5u);
    EXPECT_EQ(values.filter, 0x91u);
    EXPECT_EQ(values.borderColor[0], 0.0f);
    // Alpha is checked next to red because it is what separates opaque black from transparent
    // black.
    EXPECT_EQ(values.borderColor[3], 1.0f);
}

// Vulkan has enable switches beside the values, so values can be passed through even when their
// feature is off. The D3D12 path has to neutralise them instead.
TEST(SamplerRules, VulkanSamplerInfo) {
    RenderSamplerDesc desc;
    desc.maxAnisotropy = 16;
    desc.anisotropyEnabled = false;
    desc.minFilter = RenderFilter::NEAREST;
    desc.addressU = RenderTextureAddressMode::BORDER;
    desc.addressV = RenderTextureAddressMode::MIRROR_ONCE;
    desc.addressW = RenderTextureAddressMode::MIRROR;
    desc.comparisonFunc = RenderComparisonFunction::ALWAYS;
    desc.borderColor = RenderBorderColor::TRANSPARENT_BLACK;
    const VkSamplerCreateInfo info = vulkanSamplerInfoOf(desc);
    EXPECT_FALSE(info.anisotropyEnable);
    // Stays at 16 although anisotropy is disabled, where the D3D12 translation gives 1.
    EXPECT_EQ(info.maxAnisotropy, 16.0f);
    EXPECT_EQ(info.minFilter, VK_FILTER_NEAREST);
    // magFilter was not set above, so this also pins the description's default of linear.
    EXPECT_EQ(info.magFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(info.addressModeU, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER);
    EXPECT_EQ(info.addressModeV, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    EXPECT_EQ(info.addressModeW, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(info.compareOp, VK_COMPARE_OP_ALWAYS);
    EXPECT_EQ(info.borderColor, VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK);
}

// The two APIs state the clock in opposite ways: Vulkan gives nanoseconds per tick as a float,
// D3D12 gives ticks per second as an integer. One conversion multiplies by its second argument and
// the other divides by it.
TEST(TimestampRules, TicksBecomeNanoseconds) {
    EXPECT_EQ(vulkanTicksToNanoseconds(1000, 1.0f), 1000u);
    EXPECT_EQ(vulkanTicksToNanoseconds(1000, 0.5f), 500u);
    // The 128-bit product keeps large counts exact.
    EXPECT_EQ(vulkanTicksToNanoseconds(uint64_t(1) << 60, 1.0f), uint64_t(1) << 60);
    // The fraction is cut off: 1000 ticks of 41.666 ns give 41666.
    EXPECT_EQ(vulkanTicksToNanoseconds(1000, 41.666f), 41666u);
    // At 10 MHz one tick lasts 100 ns, so 1000 ticks are 100000 ns.
    EXPECT_EQ(d3d12TicksToNanoseconds(1000, 10000000), 100000u);
    EXPECT_EQ(d3d12TicksToNanoseconds(3, 1000000000), 3u);
}

// Each check returns its verdict and reports a refusal on stderr. Accepted and refused arguments
// are paired, so a check that always printed, or never did, would fail one of the two.
TEST(ArgumentChecks, ARefusedArgumentSaysWhyInOneLineAndAnAcceptedOneSaysNothing) {
    const RenderBufferFormattedView view;
    const RenderBufferFormattedView* noView = nullptr;
    const RenderBufferFormattedView* someView = &view;
    const struct {
        const char* what;
        // Deferred in a function so that the check runs inside the capture below; calling it while
        // the table is built would lose its output.
        std::function<bool()> check;
        bool accepted;
        // The entire expected stderr text, including the final newline, and empty when the
        // argument is accepted.
        std::string line;
    } cases[] = {
        {"index inside", [] { return descriptorIndexAccepted(3, 4); }, true, ""},
        {"index past", [] { return descriptorIndexAccepted(4, 4); }, false,
         "Descriptor index 4 is outside the set's 4 descriptors.\n"},
        {"range inside", [] { return acceptedBufferViewRange(2, 256, 0, nullptr, false).has_value(); }, true, ""},
        {"range past the end",
         [] {
             // Element 20 of 16 bytes starts at 320, past the 256-byte buffer.
             const RenderBufferStructuredView structured{16, 20};
             return acceptedBufferViewRange(2, 256, 0, &structured, false).has_value();
         },
         false, "Descriptor 2 starts past the end of its 256-byte buffer.\n"},
        {"formatted view", [&] { return formattedViewGiven(5, someView); }, true, ""},
        {"no formatted view", [&] { return formattedViewGiven(5, noView); }, false,
         "Descriptor 5 is a formatted buffer and needs a formatted view.\n"},
        {"queries", [] { return queryCountAccepted(1); }, true, ""},
        {"no queries", [] { return queryCountAccepted(0); }, false, "A query pool needs at least one query.\n"},
        {"fence", [] { return fenceCreated(true); }, true, ""},
        {"no fence", [] { return fenceCreated(false); }, false,
         "waitForCommandFence: the fence was never created; there is nothing to wait for.\n"},
    };
    for (const auto& c : cases) {
        // Capture must start before the check runs. Reading the text ends it, which has to happen
        // in each round because googletest allows only one stderr capture at a time.
        testing::internal::CaptureStderr();
        const bool accepted = c.check();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }
}

} // namespace
} // namespace strata::test
