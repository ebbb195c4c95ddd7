// Every definition's (set, binding, type) against the bindings spirv-cross
// reports for the embedded modules that use it.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "shaders/embedded_shaders.h"
#include "shaders_fixture.h"
#include "testsupport/files.h"

namespace Glint::test {
namespace {

// What a binding looks like to a shader, the same for the four buffer kinds
// that are all storage buffers on Vulkan.
enum class Kind { Uniform, TexelBuffer, StorageTexelBuffer, Texture, StorageImage, Sampler, Storage, Acceleration };
using Binding = std::tuple<uint32_t, uint32_t, Kind>;

// The remaining range types all fall through to Storage, as Vulkan makes them the same kind of
// descriptor. A range type added later would land there too without a warning, so give it its own
// case if shaders see it differently.
Kind kindOf(RenderDescriptorRangeType type) {
    switch (type) {
        case RenderDescriptorRangeType::CONSTANT_BUFFER:
            return Kind::Uniform;
        case RenderDescriptorRangeType::FORMATTED_BUFFER:
            return Kind::TexelBuffer;
        case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
            return Kind::StorageTexelBuffer;
        case RenderDescriptorRangeType::TEXTURE:
            return Kind::Texture;
        case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
            return Kind::StorageImage;
        case RenderDescriptorRangeType::SAMPLER:
            return Kind::Sampler;
        case RenderDescriptorRangeType::ACCELERATION_STRUCTURE:
            return Kind::Acceleration;
        default:
            return Kind::Storage;
    }
}

// Writes the module to its own directory, runs the spirv-cross command on it and turns the JSON it
// prints into a set. Being a set, the result has no order and holds each triple once, so it can be
// compared directly with what declared() returns.
std::set<Binding> reflect(std::span<const uint8_t> spirv, const std::string& name) {
    const auto dir = xlate::test::fresh_dir("glint_reflect_" + name);
    const auto path = dir / (name + ".spv");
    xlate::test::write_file(path, spirv);
    const std::string command = "spirv-cross " + path.string() + " --reflect";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char chunk[4096];
    size_t n;
    // With a null pipe the condition stops before fread, so n is never read uninitialised. Reading
    // to the end before pclose also keeps the child from blocking on a full pipe.
    while (pipe != nullptr && (n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        text.append(chunk, n);
    }
    // popen starts a shell, so a missing tool normally shows up as a non-zero exit status from
    // pclose and not as a null pipe. EXPECT is used because ASSERT cannot return from a function
    // with a result; the code below therefore has to cope with empty text.
    EXPECT_TRUE(pipe != nullptr && pclose(pipe) == 0) << command << " failed (spirv-cross missing?)";
    std::set<Binding> bindings;
    // The false argument turns exceptions off: bad or empty output gives a discarded value, which
    // is no object, so add() skips it and the set stays empty.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << name;
    // A resource category may be absent from the JSON. The contains() check has to come first,
    // since operator[] on a const object must not be given a missing key.
    const auto add = [&](const char* key, auto kindFor) {
        if (json.is_object() && json.contains(key)) {
            for (const auto& entry : json[key]) {
                bindings.insert({entry["set"], entry["binding"], kindFor(entry["type"].template get<std::string>())});
            }
        }
    };
    add("ubos", [](const std::string&) { return Kind::Uniform; });
    add("ssbos", [](const std::string&) { return Kind::Storage; });
    add("separate_samplers", [](const std::string&) { return Kind::Sampler; });
    add("acceleration_structures", [](const std::string&) { return Kind::Acceleration; });
    // Texel buffers are listed among the images, and only the GLSL type name tells them apart:
    // textureBuffer contains "Buffer" and gives TexelBuffer, texture2D does not and gives Texture.
    add("separate_images", [](const std::string& type) {
        return type.find("Buffer") != std::string::npos ? Kind::TexelBuffer : Kind::Texture;
    });
    // The same split for writable resources: imageBuffer becomes StorageTexelBuffer, image2D
    // becomes StorageImage.
    add("images", [](const std::string& type) {
        return type.find("Buffer") != std::string::npos ? Kind::StorageTexelBuffer : Kind::StorageImage;
    });
    return bindings;
}

// The set number is the position in the vector, so callers must list definitions in the order of
// the shader's sets. The same definition may appear twice and then yields its bindings under two
// set numbers.
std::set<Binding> declared(std::vector<const DescriptorSetDefinition*> sets) {
    std::set<Binding> bindings;
    for (uint32_t set = 0; set < sets.size(); set++) {
        const RenderDescriptorSetDesc& desc = sets[set]->getDescription();
        for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
            // Only set, binding and kind are kept. The length of a descriptor array is not part of
            // the comparison.
            bindings.insert({set, desc.descriptorRanges[i].binding, kindOf(desc.descriptorRanges[i].type)});
        }
    }
    return bindings;
}

// Expands to two initialisers, the module's bytes and its name: MODULE(boxFilterCS) becomes
// boxFilterCSSpirv(), "boxFilterCS". It therefore fills the first two fields of a table row.
#define MODULE(symbol) symbol##Spirv(), #symbol

// The sets must be equal, so a binding the definition declares but the module lacks fails just
// like one the module has and the definition lacks. A new module is covered only once it has a row
// in the table.
TEST(DescriptorSetReflectionTest, DefinitionsMatchTheModulesThatUseThem) {
    SamplerSet none;
    const BicubicDescriptorSet bicubic(none, none);
    const BoxFilterDescriptorSet box;
    const ComposeDescriptorSet compose(none, none);
    const FbChangesClearDescriptorSet clear;
    const FbChangesUploadDescriptorSet upload;
    const FbChangesOutputDescriptorSet output;
    const FbReinterpretDescriptorSet reinterpret;
    const FbWriteBufferDescriptorSet writeBuffer;
    const FbWriteTextureDescriptorSet writeTexture;
    const TextureFilterDescriptorSet filter(none, none);
    const HistogramAverageDescriptorSet average;
    const HistogramClearDescriptorSet histogramClear;
    const HistogramSetDescriptorSet histogramSet;
    const LuminanceHistogramDescriptorSet luminance;
    const RSPModifyDescriptorSet modify;
    const RSPProcessDescriptorSet process;
    const RSPSmoothNormalDescriptorSet smooth;
    const RSPWorldDescriptorSet world;
    const TextureCopyDescriptorSet textureCopy;
    const VideoInterfaceDescriptorSet vi(nullptr);
    const FbChangesDrawDescriptorSet draw;
    const RenderTargetCopyDescriptorSet rtCopy;
    const PostProcessDescriptorSet post(none, none);
    // Built without ray tracing, so the visualization module is compared with the layout that has
    // no acceleration structure.
    const RasterDescriptorSet raster(none, none, false);
    const TextureArrayDescriptorSet textures;
    const FramebufferDescriptorSet framebuffer;
    const RSPVertexTestZDescriptorSet testZ;
    const TextureDecodeDescriptorSet decode;
    // Each row points at the definitions above, which must outlive the table. A row with several
    // entries assigns them to set 0, 1, 2 and so on.
    const struct {
        std::span<const uint8_t> spirv;
        const char* name;
        std::vector<const DescriptorSetDefinition*> sets;
    } modules[] = {
        {MODULE(bicubicCS), {&bicubic}},
        {MODULE(boxFilterCS), {&box}},
        {MODULE(composePS), {&compose}},
        {MODULE(fbChangesClearCS), {&clear}},
        {MODULE(fbChangesUploadCompareCS), {&upload, &output}},
        {MODULE(fbChangesUploadAllCS), {&upload, &output}},
        {MODULE(fbReinterpretCS), {&reinterpret}},
        {MODULE(fbWriteColorCS), {&writeBuffer, &writeTexture}},
        {MODULE(fbWriteDepthCS), {&writeBuffer, &writeTexture}},
        {MODULE(fbWriteDepthMSCS), {&writeBuffer, &writeTexture}},
        {MODULE(textureFilterCS), {&filter}},
        {MODULE(histogramAverageCS), {&average}},
        {MODULE(histogramClearCS), {&histogramClear}},
        {MODULE(histogramSetCS), {&histogramSet}},
        {MODULE(luminanceHistogramCS), {&luminance}},
        {MODULE(rspModifyCS), {&modify}},
        {MODULE(rspProcessCS), {&process}},
        {MODULE(rspSmoothNormalCS), {&smooth}},
        {MODULE(rspWorldCS), {&world}},
        {MODULE(textureCopyPS), {&textureCopy}},
        {MODULE(textureCopyMS4PS), {&textureCopy}},
        {MODULE(textureDecodeCS), {&decode}},
        {MODULE(videoInterfacePS), {&vi}},
        {MODULE(videoInterfacePixelPS), {&vi}},
        {MODULE(fbChangesDrawColorPS), {&draw}},
        {MODULE(fbChangesDrawDepthPS), {&draw}},
        {MODULE(renderTargetCopyDepthToColorPS), {&rtCopy}},
        {MODULE(renderTargetCopyColorToDepthMS8PS), {&rtCopy}},
        {MODULE(postProcessPS), {&post}},
        {MODULE(visualizationPS), {&raster, &textures, &textures, &framebuffer}},
        {MODULE(rspVertexTestZCS), {&testZ, &framebuffer}},
        {MODULE(rspVertexTestZMSCS), {&testZ, &framebuffer}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every module that
    // differs.
    for (const auto& module : modules) {
        EXPECT_EQ(reflect(module.spirv, module.name), declared(module.sets)) << module.name;
    }
}

// Descriptor indices count the descriptors in a set and are not binding numbers. The test pins how
// they move when the acceleration structure is added.
TEST(DescriptorSetIndexTest, RasterIndicesWithAndWithoutRaytracing) {
    SamplerSet none;
    const RasterDescriptorSet plain(none, none, false), traced(none, none, true);
    EXPECT_EQ(plain.descriptorCount(), 66u);
    EXPECT_EQ(traced.descriptorCount(), 67u);
    EXPECT_EQ(plain.FrParams, 0u);
    EXPECT_EQ(traced.FrParams, 0u);
    EXPECT_EQ(plain.RtParams, traced.RtParams);
    // Without ray tracing the member stays 0, which is also the index of FrParams. Zero therefore
    // cannot be used to tell whether the structure is present.
    EXPECT_EQ(plain.gAccelerationStructure, 0u);
    // The structure takes the slot right after RtParams and pushes the later descriptors up by
    // one, as gShadingPosition shows.
    EXPECT_EQ(traced.gAccelerationStructure, plain.RtParams + 1);
    EXPECT_EQ(traced.gShadingPosition, plain.gShadingPosition + 1);
    EXPECT_EQ(traced.gRasterTexture67, 66u);
    const RenderDescriptorSetDesc& last = traced.getDescription();
    // Index and binding differ here: the last descriptor has index 66 but binding 67.
    EXPECT_EQ(last.descriptorRanges[last.descriptorRangesCount - 1].binding, 67u);
    EXPECT_FALSE(last.lastRangeIsBoundless);
    EXPECT_EQ(ComposeDescriptorSet(none, none).gComposeUnused, 1u);
    // The requested 300 ends up in boundlessRangeSize alone; descriptorCount() still reports 8192.
    const TextureArrayDescriptorSet textures(300);
    EXPECT_TRUE(textures.getDescription().lastRangeIsBoundless);
    EXPECT_EQ(textures.getDescription().boundlessRangeSize, 300u);
    EXPECT_EQ(textures.descriptorCount(), 8192u);
}

} // namespace
} // namespace Glint::test

#undef MODULE
