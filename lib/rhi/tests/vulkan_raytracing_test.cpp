// Raytracing on Vulkan: shader groups, build infos and shader binding tables
// as values, and a small scene traced on the machine's driver under the
// validation layers with synchronisation validation.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "common/raytracing_layout.h"
#include "vulkan/vulkan_raytracing.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"

// These are declared at global scope because the same declarations inside strata::test would name
// different functions.
std::span<const uint8_t> traceSceneGenerateSpirv();
std::span<const uint8_t> traceSceneMissSpirv();
std::span<const uint8_t> traceSceneHitSpirv();

namespace strata::test {
namespace {

using Symbol = RenderRaytracingPipelineLibrarySymbolType;

TEST(RaytracingLayoutTest, RecordKindsFollowOneAnotherAtTheStride) {
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR properties = {};
    properties.shaderGroupHandleSize = 32;
    properties.shaderGroupHandleAlignment = 32;
    properties.shaderGroupBaseAlignment = 64;
    // A record has to hold the 32-byte handle and also be able to start a region, so the base
    // alignment of 64 decides the stride. With a base alignment of 32, the handle fits exactly and
    // the stride drops to 32.
    const uint32_t stride = vulkanShaderBindingStrideOf(properties);
    EXPECT_EQ(stride, 64u);
    properties.shaderGroupHandleAlignment = 16;
    properties.shaderGroupBaseAlignment = 32;
    EXPECT_EQ(vulkanShaderBindingStrideOf(properties), 32u);

    const uint32_t rayGen[] = {0};
    const uint32_t miss[] = {1, 2};
    RenderShaderBindingGroups groups;
    groups.rayGen = {rayGen, 1};
    groups.miss = {miss, 2};
    RenderShaderBindingGroupsInfo info;
    // A stale value is planted in a kind that has no programs, to show that the layout overwrites
    // it rather than leaving it alone.
    info.hitGroup.offset = 99;
    // One ray generation record and two miss records at a stride of 64 end at byte 192, while the
    // returned table size is 256.
    EXPECT_EQ(layoutShaderBindingGroups(groups, stride, info), 256u);
    const auto same = [](const RenderShaderBindingGroupInfo& group, uint64_t offset, uint64_t size, uint32_t step) {
        return group.offset == offset && group.size == size && group.stride == step && group.startIndex == 0;
    };
    EXPECT_TRUE(same(info.rayGen, 0, 64, 64));
    EXPECT_TRUE(same(info.miss, 64, 128, 64));
    EXPECT_TRUE(same(info.hitGroup, 0, 0, 0)) << "a kind without programs is all zeros";
    EXPECT_TRUE(same(info.callable, 0, 0, 0));

    // traceRays starts a kind at its first used record and ends it with the kind.
    RenderShaderBindingGroupInfo used = info.miss;
    // Skipping one miss record moves the address to 0x10000 + 64 + 64 = 0x10080 and leaves 128 -
    // 64 = 64 bytes, so the region still ends where the kind ends.
    used.startIndex = 1;
    const ShaderBindingRegion region = shaderBindingRegionOf(0x10000, used);
    EXPECT_EQ(region.address, 0x10000u + 64 + 64);
    EXPECT_EQ(region.size, 64u);
    EXPECT_EQ(region.stride, 64u);
    // An empty kind gives a null address, not the base of the table, so it cannot be taken for a
    // region that begins at the first record.
    EXPECT_EQ(shaderBindingRegionOf(0x10000, info.hitGroup).address, 0u);
}

TEST(RaytracingLayoutTest, SizesRoundToWholeBlocksAndInstancesPackTheirFields) {
    EXPECT_EQ(alignedUp(1000, kRaytracingSizeAlignment), 1024u);
    EXPECT_EQ(alignedUp(300, kRaytracingSizeAlignment), 512u);
    // A size already on a boundary must stay as it is, while 300 above goes up to the next one.
    EXPECT_EQ(alignedUp(512, kRaytracingSizeAlignment), 512u);

    RenderTopLevelASInstance instance;
    // The four values are wider than the bits they get in the record, so the test shows that extra
    // high bits are cut off and do not spill into the neighbouring field.
    instance.instanceID = 0x1234567;
    instance.instanceMask = 0x1AB;
    instance.instanceContributionToHitGroupIndex = 0xFEDCBA98;
    instance.flags = 0x105;
    instance.transform[3] = 2.5f;
    uint8_t record[kRenderInstanceRecordSize];
    writeInstanceRecord(instance, 0x1122334455667788ull, record);
    float transform[12];
    uint32_t words[2];
    uint64_t address;
    // The record is 64 bytes: twelve floats of transform, two packed 32-bit words at byte 48 and
    // the 64-bit structure address at byte 56. Copying with memcpy avoids reading a byte array
    // through other types.
    std::memcpy(transform, record, 48);
    std::memcpy(words, record + 48, 8);
    std::memcpy(&address, record + 56, 8);
    EXPECT_EQ(transform[0], 1.0f);
    // Element 3 ends the first row of the 3 by 4 matrix, which makes it the translation along x.
    EXPECT_EQ(transform[3], 2.5f);
    // The low 24 bits of 0x1234567 are 0x234567 and the low 8 bits of 0x1AB are 0xAB. With the
    // mask in the top byte, that gives 0xAB234567.
    EXPECT_EQ(words[0], 0xAB234567u) << "24-bit ID under the 8-bit mask";
    EXPECT_EQ(words[1], 0x05DCBA98u) << "24-bit contribution under the 8-bit flags";
    EXPECT_EQ(address, 0x1122334455667788ull);
}

// Stands for a buffer where only its presence matters.
class PresentBuffer : public RenderBuffer {
  public:
    void* map(uint32_t, const RenderRange*) override { return nullptr; }
    void unmap(uint32_t, const RenderRange*) override {}
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat) override { return nullptr; }
    void setName(const char*) override {}
    // The geometry test passes its addresses separately, so an address wrongly taken from the
    // buffer would show up as 0.
    uint64_t getDeviceAddress() const override { return 0; }
};

TEST(RaytracingLayoutTest, MeshesCountTrianglesAndNameTheirIndexType) {
    PresentBuffer present;
    RenderBuffer* const someBuffer = &present;
    struct Case {
        RenderFormat indexFormat;
        bool indexed;
        uint32_t indexCount;
        uint32_t vertexCount;
        uint32_t primitives;
        VkIndexType indexType;
    };
    // Triangles are counted from the indices if there are any, otherwise from the vertices: 9
    // vertices make 3, and 12 indices make 4 although there are only 4 vertices. Seven indices
    // make 2, as the incomplete last triangle is dropped.
    const Case cases[] = {
        {RenderFormat::NONE, false, 0, 9, 3, VK_INDEX_TYPE_NONE_KHR},
        {RenderFormat::R16_UINT, true, 12, 4, 4, VK_INDEX_TYPE_UINT16},
        {RenderFormat::R32_UINT, true, 7, 9, 2, VK_INDEX_TYPE_UINT32},
        {RenderFormat::R8_UINT, true, 3, 3, 1, VK_INDEX_TYPE_UINT8_EXT},
    };
    for (const Case& c : cases) {
        RenderBottomLevelASMesh mesh;
        // A null index buffer is what marks a mesh as not indexed.
        mesh.indexBuffer = {c.indexed ? someBuffer : nullptr, 0};
        mesh.vertexBuffer = {someBuffer, 0};
        mesh.indexFormat = c.indexFormat;
        mesh.vertexFormat = RenderFormat::R32G32B32_FLOAT;
        mesh.indexCount = c.indexCount;
        mesh.vertexCount = c.vertexCount;
        mesh.vertexStride = 12;
        // Opacity simply follows the indexed flag, so the cases cover geometry flags both with and
        // without the opaque bit.
        mesh.isOpaque = c.indexed;
        EXPECT_EQ(meshPrimitiveCountOf(mesh), c.primitives) << "format " << uint32_t(c.indexFormat);
        const VkAccelerationStructureGeometryKHR geometry = vulkanTriangleGeometryOf(mesh, 0x1000, 0x2000);
        const auto& triangles = geometry.geometry.triangles;
        EXPECT_EQ(triangles.indexType, c.indexType);
        // The index address 0x2000 is passed in for every case, yet it must come out as 0 for a
        // mesh without indices.
        EXPECT_EQ(triangles.indexData.deviceAddress, c.indexed ? 0x2000u : 0u);
        EXPECT_EQ(triangles.vertexData.deviceAddress, 0x1000u);
        // Vulkan wants the highest vertex index here, not the count, so 9 vertices give 8.
        EXPECT_EQ(triangles.maxVertex, c.vertexCount - 1);
        EXPECT_EQ(triangles.vertexFormat, VK_FORMAT_R32G32B32_SFLOAT);
        const VkGeometryFlagsKHR opaque = c.indexed ? VK_GEOMETRY_OPAQUE_BIT_KHR : 0;
        EXPECT_EQ(geometry.flags, VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR | opaque);
    }
}

TEST(VulkanRaytracingGroupsTest, GeneralShadersComeFirstAndHitGroupsReachTheirMembers) {
    // The closest-hit shader sits between the general ones on purpose. It takes a stage but no
    // group of its own, which makes stage and group numbers differ for whatever follows it.
    const RenderRaytracingPipelineLibrarySymbol symbols[] = {
        {"generate", Symbol::RAYGEN, nullptr, nullptr, 0},
        {"main", Symbol::MISS, "Miss", nullptr, 0},
        {"shade", Symbol::CLOSEST_HIT, nullptr, nullptr, 0},
        {"call", Symbol::CALLABLE, nullptr, nullptr, 0},
    };
    // The library has no shader object, as the grouping is checked on names and symbol types
    // alone.
    const RenderRaytracingPipelineLibrary library = {nullptr, symbols, 4};
    const RenderRaytracingPipelineHitGroup hitGroup = {"Surface", "shade", nullptr, nullptr};
    RenderRaytracingPipelineDesc desc;
    desc.libraries = &library;
    desc.librariesCount = 1;
    desc.hitGroups = &hitGroup;
    desc.hitGroupsCount = 1;
    VulkanRaytracingGroups groups;
    vulkanRaytracingGroupsOf(desc, groups);

    // Three general shaders and one hit group make four groups. The general ones take 0 to 2 in
    // symbol order and the hit group follows as 3.
    ASSERT_EQ(groups.groups.size(), 4u);
    EXPECT_EQ(groups.programs.at("generate"), 0u);
    EXPECT_EQ(groups.programs.at("Miss"), 1u) << "known by its export name";
    EXPECT_EQ(groups.programs.count("main"), 0u);
    EXPECT_EQ(groups.programs.at("call"), 2u);
    EXPECT_EQ(groups.programs.at("Surface"), 3u);
    EXPECT_EQ(groups.programs.count("shade"), 0u) << "a closest-hit shader has no group of its own";
    EXPECT_EQ(groups.groups[1].generalShader, 1u);
    // Group 2 is "call", which is stage 3 because "shade" occupies stage 2. Using the group number
    // as the stage number would run the wrong shader.
    EXPECT_EQ(groups.groups[2].generalShader, 3u);
    const VkRayTracingShaderGroupCreateInfoKHR& surface = groups.groups[3];
    EXPECT_EQ(surface.type, VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
    // Unused members need this explicit marker, since 0 would refer to the first stage, the ray
    // generation shader.
    EXPECT_EQ(surface.generalShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(surface.closestHitShader, 2u);
    EXPECT_EQ(surface.anyHitShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(surface.intersectionShader, VK_SHADER_UNUSED_KHR);
    // Stages keep the order of the symbols, one for each, which is what lets the groups above
    // refer to them by index.
    ASSERT_EQ(groups.stages.size(), 4u);
    EXPECT_EQ(groups.stages[1].symbol, 1u);
    EXPECT_EQ(groups.stages[1].stage, VK_SHADER_STAGE_MISS_BIT_KHR);
    EXPECT_EQ(groups.stages[2].stage, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR);
    EXPECT_EQ(groups.stages[3].stage, VK_SHADER_STAGE_CALLABLE_BIT_KHR);
    EXPECT_EQ(vulkanRaytracingStageOf(Symbol::NONE), VkShaderStageFlagBits(0));
}

class VulkanRaytracingTest : public VulkanTest {
  protected:
    void SetUp() override {
        VulkanTest::SetUp();
        // The null check protects the capability query if the base set-up left no device. Skipping
        // inside SetUp also keeps the test body from running.
        if (device_ != nullptr && !device_->getCapabilities().raytracing) {
            GTEST_SKIP() << "the device has no raytracing";
        }
    }

    // The entry point is "main" for every module, so a pipeline holding several of them has to
    // tell them apart by export name.
    std::unique_ptr<RenderShader> shader(std::span<const uint8_t> code) {
        return device_->createShader(code.data(), code.size(), "main", RenderShaderFormat::SPIRV);
    }

    std::unique_ptr<RenderBuffer> buffer(uint64_t size, RenderHeapType heap, RenderBufferFlags flags) {
        return device_->createBuffer({size, heap, flags});
    }
};

// Two meshes in one bottom-level structure: a quad over x in [-1, 0] from six
// vertices, and one over x in [0, 0.5] from four vertices and six 16-bit
// indices, both at z = 0 and across all of y.
struct Scene {
    // This is the byte offset of the second mesh in the shared vertex buffer. The first mesh takes
    // 18 floats, or 72 bytes, and the second takes 48 bytes from 128 to 176, inside the 256 bytes
    // the tests allocate.
    static constexpr uint64_t kIndexedVertices = 128;
    std::vector<float> vertices = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, -1, 0, 0, 1, 0, -1, 1, 0};
    std::vector<float> indexedVertices = {0, -1, 0, 0.5f, -1, 0, 0.5f, 1, 0, 0, 1, 0};
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
};

TEST_F(VulkanRaytracingTest, BuildInfosCountEachMeshAndSizeTheInstances) {
    const Scene scene;
    // Nothing is uploaded to these buffers. This test looks at counts and sizes, and no build is
    // ever recorded from them.
    auto vertices = buffer(256, RenderHeapType::UPLOAD, RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT);
    auto indices = buffer(64, RenderHeapType::UPLOAD, RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT);
    RenderBottomLevelASMesh meshes[2];
    meshes[0].vertexBuffer = {vertices.get(), 0};
    meshes[0].vertexFormat = RenderFormat::R32G32B32_FLOAT;
    meshes[0].vertexCount = 6;
    meshes[0].vertexStride = 12;
    // The second mesh starts as a copy to inherit the format and stride, so only what differs is
    // set afterwards.
    meshes[1] = meshes[0];
    meshes[1].vertexBuffer.offset = Scene::kIndexedVertices;
    meshes[1].vertexCount = 4;
    meshes[1].indexBuffer = {indices.get(), 0};
    meshes[1].indexFormat = RenderFormat::R16_UINT;
    meshes[1].indexCount = 6;
    RenderBottomLevelASBuildInfo bottom;
    device_->setBottomLevelASBuildInfo(bottom, meshes, 2, false, true);
    EXPECT_EQ(bottom.meshCount, 2u);
    // Six vertices and six indices both make two triangles, so the meshes count 2 each and 4
    // together.
    EXPECT_EQ(bottom.meshPrimitiveCounts, (std::vector<uint32_t>{2, 2}));
    EXPECT_EQ(bottom.primitiveCount, 4u);
    // The build data holds one Vulkan geometry structure per mesh as raw bytes.
    EXPECT_EQ(bottom.buildData.size(), 2 * sizeof(VkAccelerationStructureGeometryKHR));
    EXPECT_TRUE(bottom.preferFastTrace);
    EXPECT_GT(bottom.accelerationStructureSize, 0u);
    // Vulkan places acceleration structures at multiples of 256 bytes, so sizes rounded the same
    // way can be put one after another in a buffer.
    EXPECT_EQ(bottom.accelerationStructureSize % 256, 0u);
    EXPECT_EQ(bottom.scratchSize % 256, 0u);

    RenderTopLevelASInstance instances[3];
    RenderTopLevelASBuildInfo top;
    device_->setTopLevelASBuildInfo(top, instances, 3, true, false);
    EXPECT_EQ(top.instanceCount, 3u);
    EXPECT_EQ(top.instancesBufferData.size(), 192u) << "exactly 64 bytes per instance";
    EXPECT_GT(top.accelerationStructureSize, 0u);
    EXPECT_EQ(top.accelerationStructureSize % 256, 0u);
}

TEST_F(VulkanRaytracingTest, TracedSceneWritesEachPixelsHitOrMiss) {
    constexpr uint32_t kSize = 8;
    constexpr uint32_t kInstanceID = 7;
    constexpr uint32_t kBase = 5000;
    const Scene scene;
    auto vertices = buffer(256, RenderHeapType::UPLOAD, RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT);
    auto indices = buffer(64, RenderHeapType::UPLOAD, RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT);
    upload(*vertices, scene.vertices);
    // The second mesh goes to the same byte offset that its vertex buffer reference uses below.
    // The two must agree, or the build would read the wrong vertices.
    upload(*vertices, scene.indexedVertices, Scene::kIndexedVertices);
    upload(*indices, scene.indices);
    RenderBottomLevelASMesh meshes[2];
    meshes[0].vertexBuffer = {vertices.get(), 0};
    meshes[0].vertexFormat = RenderFormat::R32G32B32_FLOAT;
    meshes[0].vertexCount = 6;
    meshes[0].vertexStride = 12;
    meshes[0].isOpaque = true;
    meshes[1] = meshes[0];
    meshes[1].vertexBuffer.offset = Scene::kIndexedVertices;
    meshes[1].vertexCount = 4;
    meshes[1].indexBuffer = {indices.get(), 0};
    meshes[1].indexFormat = RenderFormat::R16_UINT;
    meshes[1].indexCount = 6;
    RenderBottomLevelASBuildInfo bottomInfo;
    // The sizes have to be known before the buffers can be made, so the build info comes first,
    // then the backing buffer, then the structure placed in it.
    device_->setBottomLevelASBuildInfo(bottomInfo, meshes, 2, false, true);
    auto bottomBuffer = buffer(bottomInfo.accelerationStructureSize, RenderHeapType::DEFAULT,
                               RenderBufferFlags::ACCELERATION_STRUCTURE);
    auto bottom = device_->createAccelerationStructure(
        {RenderAccelerationStructureType::BOTTOM_LEVEL, {bottomBuffer.get(), 0}, bottomInfo.accelerationStructureSize});

    RenderTopLevelASInstance instance;
    // The instance names its bottom-level structure by buffer and offset, so this must match where
    // that structure was created above.
    instance.bottomLevelAS = {bottomBuffer.get(), 0};
    instance.instanceID = kInstanceID;
    RenderTopLevelASBuildInfo topInfo;
    device_->setTopLevelASBuildInfo(topInfo, &instance, 1, false, true);
    auto instances = buffer(topInfo.instancesBufferData.size(), RenderHeapType::UPLOAD,
                            RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT);
    // The instance records are produced in CPU memory, and the top-level build reads them from a
    // buffer, so they are copied over before the commands are submitted.
    upload(*instances, topInfo.instancesBufferData);
    auto topBuffer =
        buffer(topInfo.accelerationStructureSize, RenderHeapType::DEFAULT, RenderBufferFlags::ACCELERATION_STRUCTURE);
    auto top = device_->createAccelerationStructure(
        {RenderAccelerationStructureType::TOP_LEVEL, {topBuffer.get(), 0}, topInfo.accelerationStructureSize});
    // Both builds share one scratch buffer, which therefore has the larger of the two sizes. This
    // works because a barrier on it separates the builds.
    auto scratch = buffer(std::max(bottomInfo.scratchSize, topInfo.scratchSize), RenderHeapType::DEFAULT,
                          RenderBufferFlags::ACCELERATION_STRUCTURE_SCRATCH);
    ASSERT_NE(static_cast<const VulkanAccelerationStructure&>(*top).handle(), VK_NULL_HANDLE);

    auto target = makeTexture(*device_, RenderFormat::R32_UINT,
                              RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS, kSize, kSize);
    DescriptorSetBuilder setBuilder;
    setBuilder.begin();
    const uint32_t sceneIndex = setBuilder.addRange(RenderDescriptorRangeType::ACCELERATION_STRUCTURE, 0, 1);
    const uint32_t targetIndex = setBuilder.addRange(RenderDescriptorRangeType::READ_WRITE_TEXTURE, 1, 1);
    // setDesc refers to data kept by setBuilder, so the builder has to stay alive until the
    // pipeline layout has been made. Using the one description for the set and the layout keeps
    // them compatible.
    const RenderDescriptorSetDesc& setDesc = setBuilder.end();
    auto set = device_->createDescriptorSet(setDesc);
    set->setAccelerationStructure(sceneIndex, top.get());
    set->setTexture(targetIndex, target.get(), RenderTextureLayout::GENERAL);
    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // The four bytes carry kBase and are visible to the ray generation stage alone.
    layoutBuilder.addPushConstant(0, 0, 4, RenderShaderStageFlags::RAYGEN);
    layoutBuilder.addDescriptorSet(setDesc);
    layoutBuilder.end();
    auto layout = device_->createPipelineLayout(layoutBuilder.getDesc());

    // Every module's function is "main"; the pipeline knows them by export name.
    auto generate = shader(traceSceneGenerateSpirv());
    auto miss = shader(traceSceneMissSpirv());
    auto hit = shader(traceSceneHitSpirv());
    const RenderRaytracingPipelineLibrarySymbol generateSymbol = {"main", Symbol::RAYGEN, "Generate", nullptr, 0};
    const RenderRaytracingPipelineLibrarySymbol missSymbol = {"main", Symbol::MISS, "Miss", nullptr, 0};
    const RenderRaytracingPipelineLibrarySymbol hitSymbol = {"main", Symbol::CLOSEST_HIT, "Shade", nullptr, 0};
    const RenderRaytracingPipelineLibrary libraries[] = {
        {generate.get(), &generateSymbol, 1}, {miss.get(), &missSymbol, 1}, {hit.get(), &hitSymbol, 1}};
    // The hit group refers to its shader by the export name "Shade", as "main" would fit all three
    // modules.
    const RenderRaytracingPipelineHitGroup hitGroup = {"Surface", "Shade", nullptr, nullptr};
    RenderRaytracingPipelineDesc pipelineDesc;
    pipelineDesc.libraries = libraries;
    pipelineDesc.librariesCount = 3;
    pipelineDesc.hitGroups = &hitGroup;
    pipelineDesc.hitGroupsCount = 1;
    pipelineDesc.pipelineLayout = layout.get();
    // A depth of 1 allows rays from the ray generation shader but none from the hit or miss
    // shaders.
    pipelineDesc.maxRecursionDepth = 1;
    auto pipeline = device_->createRaytracingPipeline(pipelineDesc);
    ASSERT_NE(static_cast<const VulkanRaytracingPipeline&>(*pipeline).pipeline(), VK_NULL_HANDLE);
    // The closest-hit shader can only be reached through its hit group, so asking for it by name
    // yields no program, and the hit records below ask for "Surface".
    EXPECT_EQ(pipeline->getProgram("Shade").programIndex, kRenderNoProgram);

    const uint32_t rayGenPrograms[] = {pipeline->getProgram("Generate").programIndex};
    const uint32_t missPrograms[] = {pipeline->getProgram("Miss").programIndex};
    const uint32_t hitPrograms[] = {pipeline->getProgram("Surface").programIndex};
    RenderShaderBindingGroups groups;
    groups.rayGen = {rayGenPrograms, 1};
    groups.miss = {missPrograms, 1};
    groups.hitGroup = {hitPrograms, 1};
    RenderShaderBindingTableInfo tableInfo;
    const RenderDescriptorSet* sets[] = {set.get()};
    // The table depends on the finished pipeline, whose program indices the groups carry, so it is
    // filled in after the pipeline exists. Its bytes are then uploaded to a buffer of exactly that
    // size.
    device_->setShaderBindingTableInfo(tableInfo, groups, pipeline.get(), sets);
    ASSERT_FALSE(tableInfo.tableBufferData.empty());
    auto table =
        buffer(tableInfo.tableBufferData.size(), RenderHeapType::UPLOAD, RenderBufferFlags::SHADER_BINDING_TABLE);
    upload(*table, tableInfo.tableBufferData);
    auto readback = device_->createBuffer({kSize * kSize * 4, RenderHeapType::READBACK});

    submitCommands([&](RenderCommandList& list) {
        // The build writes both the structure and its scratch memory, so both are declared as
        // written before it is recorded.
        const RenderBufferBarrier buildBottom[] = {{bottomBuffer.get(), RenderBufferAccess::WRITE},
                                                   {scratch.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COMPUTE, buildBottom, 2, nullptr, 0);
        list.buildBottomLevelAS(bottom.get(), {scratch.get(), 0}, bottomInfo);
        // The bottom-level structure turns from written to read because the top-level build reads
        // it. Scratch is declared as written once more, so the second build cannot start using it
        // while the first still does.
        const RenderBufferBarrier buildTop[] = {{bottomBuffer.get(), RenderBufferAccess::READ},
                                                {scratch.get(), RenderBufferAccess::WRITE},
                                                {topBuffer.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COMPUTE, buildTop, 3, nullptr, 0);
        list.buildTopLevelAS(top.get(), {scratch.get(), 0}, {instances.get(), 0}, topInfo);
        const RenderBufferBarrier trace = {topBuffer.get(), RenderBufferAccess::READ};
        // The image has to be in the layout its descriptor was written with, GENERAL, before the
        // rays store into it. The same barrier call makes the finished top-level structure
        // readable for the trace.
        const RenderTextureBarrier write = {target.get(), RenderTextureLayout::GENERAL};
        list.barriers(RenderBarrierStages::COMPUTE, &trace, 1, &write, 1);
        list.setPipeline(pipeline.get());
        list.setRaytracingPipelineLayout(layout.get());
        list.setRaytracingDescriptorSet(set.get(), 0);
        list.setRaytracingPushConstants(0, &kBase);
        list.traceRays(kSize, kSize, 1, {table.get(), 0}, tableInfo.groups);
        // The readback is recorded in the same list after the trace, so one submission both writes
        // the image and copies it out.
        recordReadback(list, target.get(), readback.get(), RenderFormat::R32_UINT, kSize, kSize);
    });

    // Columns 0 to 3 see mesh 0, 4 and 5 mesh 1, and 6 and 7 nothing.
    const std::vector<uint32_t> pixels = readBack<uint32_t>(*readback, kSize * kSize);
    for (uint32_t y = 0; y < kSize; y++) {
        for (uint32_t x = 0; x < kSize; x++) {
            // Eight columns over x from -1 to 1 are 0.25 wide, so column 3 ends at 0 with the
            // first mesh and column 5 at 0.5 with the second. With the instance ID 7 and the
            // pushed base 5000, the pixels read 5107, 5207 and, for a miss, 5900.
            const uint32_t expected = x < 4 ? 100 + kInstanceID : x < 6 ? 200 + kInstanceID : 900;
            EXPECT_EQ(pixels[y * kSize + x], kBase + expected) << "pixel " << x << ", " << y;
        }
    }
}

} // namespace
} // namespace strata::test
