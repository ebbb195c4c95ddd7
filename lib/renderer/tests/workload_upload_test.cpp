// The draw buffers on the machine's Vulkan driver under the validation
// layers: what two workloads of one ring slot leave in a holder, growth, the
// defaults at index 0, and the output buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "vulkan_fixture.h"
#include "workers/render_worker.h"
#include "workload/workload.h"

namespace Glint::test {
namespace {

using strata::RenderBufferAccess;
using strata::RenderHeapType;

// Gives each test its own worker and uploader on the fixture's device, plus a way to push a
// workload to the GPU and read a holder back.
class DrawBuffersTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        // The base set-up must run first, because the worker and the uploader are both built from
        // device_.
        VulkanTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "Workload Test", strata::RenderCommandListType::DIRECT);
        uploader_ = std::make_unique<BufferUploader>(device_.get());
    }
    void TearDown() override {
        // Tears down in reverse order, so nothing made from the device outlives the base fixture's
        // teardown.
        uploader_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // The full sync's order: counts, uploads, copies, then markUploaded.
    void upload(Workload& workload) {
        {
            RenderWorkerExecution execution(worker_.get());
            workload.queueUploads(worker_.get(), uploader_.get());
            uploader_->recordBarriersBeforeCopy(worker_.get());
            uploader_->recordCopies(worker_.get());
            uploader_->recordBarriersAfterCopy(worker_.get());
            uploader_->waitForIdle();
        }
        // Must follow queueUploads. Marking first would make uploaded equal to current and leave
        // no range to copy.
        workload.drawData.markUploaded();
    }

    // Copies the holder's whole allocation into a readback buffer and returns the first `count`
    // elements. The holder must have a buffer, and `count` elements must fit in allocatedSize, or
    // the memcpy reads past the mapping. T has to be trivially copyable.
    template <typename T>
    std::vector<T> readHolder(const BufferPair& pair, size_t count) {
        const uint64_t size = pair.allocatedSize;
        auto readback = device_->createBuffer({size, RenderHeapType::READBACK});
        {
            // The buffer is mapped straight after this block, so the copy must have run by the
            // time the execution goes out of scope.
            RenderWorkerExecution execution(worker_.get());
            strata::RenderCommandList& list = *worker_->commandList;
            const strata::RenderBufferBarrier before[] = {{pair.targetBuffer.get(), RenderBufferAccess::READ},
                                                          {readback.get(), RenderBufferAccess::WRITE}};
            list.barriers(strata::RenderBarrierStages::COPY, before, 2, nullptr, 0);
            list.copyBufferRegion({readback.get(), 0}, {pair.targetBuffer.get(), 0}, size);
            const strata::RenderBufferBarrier after = {readback.get(), RenderBufferAccess::READ};
            list.barriers(strata::RenderBarrierStages::COPY, &after, 1, nullptr, 0);
        }
        std::vector<T> values(count);
        std::memcpy(values.data(), readback->map(), count * sizeof(T));
        readback->unmap();
        return values;
    }

    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<BufferUploader> uploader_;
};

// Writes base, base + 1 and so on. The whole numbers used here are exact in a float, so the tests
// can compare with plain equality.
void appendValues(std::vector<float>& stream, size_t count, float base) {
    for (size_t i = 0; i < count; i++) {
        stream.push_back(base + static_cast<float>(i));
    }
}

TEST_F(DrawBuffersTest, SecondWorkloadOfASlotCopiesOnlyTheNewRangeIntoTheSameOffsets) {
    Workload workload;
    workload.begin(1);
    appendValues(workload.drawData.positions, 100, 1000.0f);
    upload(workload);
    // The reference stays in use across begin(2) and later uploads, so each check sees the
    // holder's present buffer and size.
    BufferPair& positions = workload.drawBuffers.holder(Holder::Positions);
    EXPECT_EQ(positions.allocatedSize, 768u); // 400 bytes, half again, 256-byte steps
    const strata::RenderBuffer* firstBuffer = positions.targetBuffer.get();

    // The next workload of the slot starts from count 0 and copies its
    // streams whole into the buffers the slot already has.
    workload.begin(2);
    appendValues(workload.drawData.positions, 100, 2000.0f);
    upload(workload);
    // The second workload needs 400 bytes again, which fits in the 768 already allocated, so the
    // buffer is kept.
    EXPECT_EQ(positions.targetBuffer.get(), firstBuffer);

    // Elements already uploaded are not copied again, even when the CPU
    // copy changed since.
    appendValues(workload.drawData.positions, 50, 3000.0f);
    // Spoils the CPU copy of the uploaded elements: if they were copied again, -1 would show up in
    // the readback.
    for (size_t i = 0; i < 100; i++) {
        workload.drawData.positions[i] = -1.0f;
    }
    // 150 floats are 600 bytes, still within 768, so only elements 100 to 149 are copied, to byte
    // offset 400.
    upload(workload);
    EXPECT_EQ(positions.targetBuffer.get(), firstBuffer);
    const std::vector<float> gpu = readHolder<float>(positions, 150);
    for (size_t i = 0; i < 100; i++) {
        // The values are those of the second workload: its upload replaced the first one's 1000s,
        // and the later -1s never reached the GPU.
        ASSERT_EQ(gpu[i], 2000.0f + static_cast<float>(i)) << i;
    }
    for (size_t i = 0; i < 50; i++) {
        ASSERT_EQ(gpu[100 + i], 3000.0f + static_cast<float>(i)) << i;
    }
}

TEST_F(DrawBuffersTest, OutgrownHolderGrowsByHalfInStepsAndIsCopiedWhole) {
    Workload workload;
    workload.begin(1);
    appendValues(workload.drawData.positions, 100, 0.0f);
    upload(workload);
    BufferPair& positions = workload.drawBuffers.holder(Holder::Positions);
    ASSERT_EQ(positions.allocatedSize, 768u);

    // The base continues at 100, so elements 0 to 299 hold their own index. The 1,200 bytes no
    // longer fit in 768.
    appendValues(workload.drawData.positions, 200, 100.0f); // 1,200 bytes
    upload(workload);
    EXPECT_EQ(positions.allocatedSize, 2048u); // 1,800 rounded up to 256
    const std::vector<float> gpu = readHolder<float>(positions, 300);
    for (size_t i = 0; i < 300; i++) {
        // The first 100 elements were already marked uploaded, yet they must be in the new buffer
        // too. Copying only the new range after growth would leave them undefined.
        ASSERT_EQ(gpu[i], static_cast<float>(i)) << i;
    }
}

TEST_F(DrawBuffersTest, EveryHolderExistsAndIndexZeroHoldsItsDefault) {
    Workload workload;
    workload.begin(1);
    // This stream gets no default element, so the record pushed here is the one at index 0.
    workload.drawData.renderParams.push_back({0x11, 0x22, 0x33, 0x44, 0x55});
    upload(workload);

    // Holders that no stream fills here (transforms, tiles resolved later).
    const Holder unfilled[] = {Holder::GpuTiles,
                               Holder::WorldTransforms,
                               Holder::ViewProjTransforms,
                               Holder::PrevWorldTransforms,
                               Holder::InvTWorldTransforms,
                               static_cast<Holder>(16)};
    // Holder values start at 1, so the loop includes kHolderCount itself.
    for (uint32_t h = 1; h <= kHolderCount; h++) {
        const bool expectedUnfilled =
            std::find(std::begin(unfilled), std::end(unfilled), static_cast<Holder>(h)) != std::end(unfilled);
        const BufferPair& pair = workload.drawBuffers.holder(static_cast<Holder>(h));
        EXPECT_EQ(pair.targetBuffer == nullptr, expectedUnfilled) << "holder " << h;
        if (!expectedUnfilled) {
            // One 256-byte step is the smallest allocation, even for a stream holding a single
            // small default.
            EXPECT_GE(pair.allocatedSize, 256u) << "holder " << h;
        }
    }
    const std::vector<RSPViewport> viewports =
        readHolder<RSPViewport>(workload.drawBuffers.holder(Holder::RspViewports), 1);
    EXPECT_EQ(viewports[0].scale[0], 1.0f);
    EXPECT_EQ(viewports[0].scale[1], 1.0f);
    EXPECT_EQ(viewports[0].scale[2], 1.0f);
    EXPECT_EQ(viewports[0].translate[0], 0.0f);
    EXPECT_EQ(viewports[0].translate[2], 0.0f);
    const std::vector<RenderParams> params =
        readHolder<RenderParams>(workload.drawBuffers.holder(Holder::RenderParams), 1);
    // Checks the first and the last of the five values given, so a shifted or shortened record
    // would be noticed.
    EXPECT_EQ(params[0].ccL, 0x11u);
    EXPECT_EQ(params[0].flags, 0x55u);
}

TEST_F(DrawBuffersTest, OutputBuffersExistFromTheFirstPassAndGrowByHalf) {
    DrawBuffers buffers;
    // Counts of zero still create every buffer, at the minimum size.
    buffers.ensureOutputBuffers(worker_.get(), 0, 0);
    for (const OutputBuffer& out : buffers.outputs) {
        ASSERT_NE(out.buffer, nullptr);
        EXPECT_EQ(out.capacity, 256u);
    }
    const strata::RenderBuffer* first = buffers.output(OutputBufferKind::TransformedPositions).buffer.get();
    buffers.output(OutputBufferKind::TransformedPositions).writeOffset = 64;
    buffers.ensureOutputBuffers(worker_.get(), 0, 0);
    // A request that already fits changes nothing: the buffer stays, and so does the write offset
    // of 64 set above.
    EXPECT_EQ(buffers.output(OutputBufferKind::TransformedPositions).buffer.get(), first);
    EXPECT_EQ(buffers.output(OutputBufferKind::TransformedPositions).writeOffset, 64u);

    // Uses separate buffers, because the ones above already exist and could not show what a first
    // request for one element allocates.
    DrawBuffers single;
    single.ensureOutputBuffers(worker_.get(), 1, 1);
    for (const OutputBuffer& out : single.outputs) {
        EXPECT_EQ(out.capacity, 256u);
    }

    buffers.ensureOutputBuffers(worker_.get(), 100, 100);
    // 100 elements of 16 bytes are 1,600; half again is 2,400, rounded up to ten steps of 256.
    EXPECT_EQ(buffers.output(OutputBufferKind::TransformedPositions).capacity, 2560u); // 2,400
    // Growth replaces the buffer, so the old offset of 64 no longer refers to written data and
    // returns to 0.
    EXPECT_EQ(buffers.output(OutputBufferKind::TransformedPositions).writeOffset, 0u);
    EXPECT_EQ(buffers.output(OutputBufferKind::Texcoords).capacity, 1280u); // 1,200
    EXPECT_EQ(buffers.output(OutputBufferKind::WorldVelocities).capacity, 2560u);
    // 100 elements of 4 bytes are 400; half again is 600, rounded up to three steps.
    EXPECT_EQ(buffers.output(OutputBufferKind::TestedFaceIndices).capacity, 768u); // 600

    buffers.output(OutputBufferKind::TransformedPositions).writeOffset = 16;
    buffers.output(OutputBufferKind::WorldPositions).writeOffset = 16;
    buffers.output(OutputBufferKind::TestedFaceIndices).writeOffset = 16;
    // The two resets cover separate groups: this one leaves the world outputs alone, and neither
    // touches the tested face indices, whose offset is still 16 at the end.
    buffers.resetVertexOutputOffsets();
    EXPECT_EQ(buffers.output(OutputBufferKind::TransformedPositions).writeOffset, 0u);
    EXPECT_EQ(buffers.output(OutputBufferKind::WorldPositions).writeOffset, 16u);
    buffers.resetWorldOutputOffsets();
    EXPECT_EQ(buffers.output(OutputBufferKind::WorldPositions).writeOffset, 0u);
    EXPECT_EQ(buffers.output(OutputBufferKind::TestedFaceIndices).writeOffset, 16u);
}

} // namespace
} // namespace Glint::test
