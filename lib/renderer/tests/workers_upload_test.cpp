// Buffer uploaders on the machine's Vulkan driver under the validation
// layers: what reaches the DEFAULT buffers, the sizing rule, partial and
// growing uploads, and uploaders on several threads; on a device without a
// GPU, an upload buffer that cannot be mapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "raster_fakes.h"
#include "vulkan_fixture.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using strata::RenderBufferAccess;
using strata::RenderBufferFlags;
using strata::RenderCommandListType;
using strata::RenderHeapType;
using Upload = BufferUploader::Upload;

// Drives buffer uploads from CPU memory through a staging buffer into a DEFAULT buffer, then
// copies the target back to compare bytes. Each round submits requests to the uploader, records
// barriers and copies on a worker's command list, waits for the uploader's thread, and lets the
// execution scope run the list. Where untouched bytes matter, the target is first filled with a
// known value, so a stray write shows up. The last test swaps in fake buffers to reach a mapping
// failure without a GPU.
constexpr RenderBufferFlags kFormatted = RenderBufferFlags::STORAGE | RenderBufferFlags::FORMATTED;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) {
        // Multiplying by 7 alone repeats every 256 bytes; adding i >> 8 changes each following
        // block, so data displaced by 256 bytes does not compare equal. The seed tells sources
        // apart.
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    }
    return bytes;
}

class UploaderTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        // The base class goes first because the worker is built on its device_. TearDown runs the
        // other way round, so that the worker is gone before the base class cleans up.
        VulkanTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "Upload Test", RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        worker_.reset();
        VulkanTest::TearDown();
    }

    // The caller's whole protocol: submit, record, wait for the thread, run.
    void upload(BufferUploader& uploader, const std::vector<Upload>& uploads) {
        // Declared first so that it is destroyed last: the command list runs when this scope
        // closes, after waitForIdle has returned.
        RenderWorkerExecution execution(worker_.get());
        uploader.submit(worker_.get(), uploads);
        uploader.recordBarriersBeforeCopy(worker_.get());
        uploader.recordCopies(worker_.get());
        uploader.recordBarriersAfterCopy(worker_.get());
        // Recording the copies does not need the staged bytes, but running them does. Without this
        // wait the GPU could copy staging memory that the thread is still filling.
        uploader.waitForIdle();
    }

    std::vector<uint8_t> readTarget(const BufferPair& pair) {
        // The whole allocation is read, not just the uploaded part, so tests can also inspect the
        // bytes around a range.
        const uint64_t size = pair.allocatedSize;
        auto readback = device_->createBuffer({size, RenderHeapType::READBACK});
        {
            // The inner block ends the execution before the buffer is mapped; mapping it inside
            // the block would read memory the copy has not reached yet.
            RenderWorkerExecution execution(worker_.get());
            strata::RenderCommandList& list = *worker_->commandList;
            const strata::RenderBufferBarrier before[] = {{pair.targetBuffer.get(), RenderBufferAccess::READ},
                                                          {readback.get(), RenderBufferAccess::WRITE}};
            list.barriers(strata::RenderBarrierStages::COPY, before, 2, nullptr, 0);
            list.copyBufferRegion({readback.get(), 0}, {pair.targetBuffer.get(), 0}, size);
            const strata::RenderBufferBarrier after = {readback.get(), RenderBufferAccess::READ};
            list.barriers(strata::RenderBarrierStages::COPY, &after, 1, nullptr, 0);
        }
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), readback->map(), size);
        readback->unmap();
        return bytes;
    }

    // Fills the whole target with one byte, outside the uploader.
    void poison(const BufferPair& pair, uint8_t value) {
        // Must be declared before execution: locals are destroyed in reverse order, so the source
        // outlives the copy that reads it.
        auto source = device_->createBuffer({pair.allocatedSize, RenderHeapType::UPLOAD});
        std::memset(source->map(), value, pair.allocatedSize);
        source->unmap();
        RenderWorkerExecution execution(worker_.get());
        strata::RenderCommandList& list = *worker_->commandList;
        const strata::RenderBufferBarrier write = {pair.targetBuffer.get(), RenderBufferAccess::WRITE};
        list.barriers(strata::RenderBarrierStages::COPY, &write, 1, nullptr, 0);
        list.copyBufferRegion({pair.targetBuffer.get(), 0}, {source.get(), 0}, pair.allocatedSize);
        const strata::RenderBufferBarrier read = {pair.targetBuffer.get(), RenderBufferAccess::READ};
        list.barriers(strata::RenderBarrierStages::COPY, &read, 1, nullptr, 0);
    }

    std::unique_ptr<RenderWorker> worker_;
};

// Half-open range: begin is included and end is not.
std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
    return std::vector<uint8_t>(bytes.begin() + begin, bytes.begin() + end);
}

// The size is one and a half times the request, rounded up to a multiple of 256, with 256 as the
// minimum. The half is taken in whole bytes: 171 + 85 = 256 still fits one step, while 172 + 86 =
// 258 needs two. A request of 0 bytes still gets 256.
TEST(BufferUploaderSizing, HalfAgainAtLeast256InStepsOf256) {
    const struct {
        uint64_t bytes;
        uint64_t allocated;
    } cases[] = {{0, 256}, {100, 256}, {171, 256}, {172, 512}, {1000, 1536}, {1200, 2048}, {4096, 6144}};
    for (const auto& c : cases) {
        EXPECT_EQ(BufferUploader::allocationSize(c.bytes), c.allocated) << c.bytes << " bytes";
    }
}

// Covers byte and wider strides, several usage flags and formatted views. Sizes follow elements
// times stride: 64 * 16 = 1024 bytes allocate 1536, and 3 * 12 = 36 allocate 256. Each listed
// format yields one view.
TEST_F(UploaderTest, RequestShapesReadBackEqualFromTheDefaultBuffers) {
    const struct {
        uint64_t elements;
        uint64_t stride;
        RenderBufferFlags flags;
        std::vector<strata::RenderFormat> formats;
        uint64_t allocated;
    } shapes[] = {
        {100, 1, RenderBufferFlags::STORAGE, {}, 256},
        {171, 1, RenderBufferFlags::STORAGE, {}, 256},
        {172, 1, RenderBufferFlags::VERTEX, {}, 512},
        {1000, 1, RenderBufferFlags::STORAGE, {}, 1536},
        {64,
         16,
         RenderBufferFlags::STORAGE | RenderBufferFlags::FORMATTED,
         {strata::RenderFormat::R32_UINT, strata::RenderFormat::R32G32B32A32_FLOAT},
         1536},
        {3, 12, RenderBufferFlags::CONSTANT, {}, 256},
    };
    BufferUploader uploader(device_.get());
    std::vector<std::vector<uint8_t>> sources;
    // Sized up front because the requests hold pointers to its elements; growing it later would
    // leave them dangling.
    std::vector<BufferPair> pairs(std::size(shapes));
    std::vector<Upload> uploads;
    for (size_t i = 0; i < std::size(shapes); i++) {
        // Growing this outer vector is harmless to the data pointers taken below, since moving an
        // inner vector keeps its heap storage.
        sources.push_back(pattern(shapes[i].elements * shapes[i].stride, static_cast<uint8_t>(i * 31)));
        uploads.push_back({sources[i].data(), 0, shapes[i].elements, shapes[i].stride, shapes[i].flags,
                           shapes[i].formats, &pairs[i]});
    }
    upload(uploader, uploads);
    for (size_t i = 0; i < std::size(shapes); i++) {
        const BufferPair& pair = pairs[i];
        EXPECT_EQ(pair.allocatedSize, shapes[i].allocated) << "shape " << i;
        EXPECT_EQ(pair.views.size(), shapes[i].formats.size()) << "shape " << i;
        // The target is larger than the source, so only the leading bytes are compared.
        EXPECT_EQ(slice(readTarget(pair), 0, sources[i].size()), sources[i]) << "shape " << i;
    }
    uploader.stop();
}

// Whether a pair is kept depends on the bytes needed, not on the size a new allocation would get.
// 1200 bytes fit in the existing 1536, although allocationSize(1200) is 2048.
TEST_F(UploaderTest, PairThatIsLargeEnoughKeepsItsBuffersAndCopiesOnlyTheRange) {
    BufferUploader uploader(device_.get());
    BufferPair pair;
    const std::vector<uint8_t> first = pattern(1000, 1);
    upload(uploader, {{first.data(), 0, 1000, 1, RenderBufferFlags::STORAGE, {}, &pair}});
    ASSERT_EQ(pair.allocatedSize, 1536u);
    const strata::RenderBuffer* target = pair.targetBuffer.get();
    const strata::RenderBuffer* staging = pair.uploadBuffer.get();

    poison(pair, 0xCD);
    const std::vector<uint8_t> second = pattern(1200, 99);
    // The range runs from element 400 up to, but not including, 1200, so the filler must survive
    // in the first 400 bytes and in the last 1536 - 1200 = 336.
    upload(uploader, {{second.data(), 400, 1200, 1, RenderBufferFlags::STORAGE, {}, &pair}});
    EXPECT_EQ(pair.targetBuffer.get(), target);
    EXPECT_EQ(pair.uploadBuffer.get(), staging);
    EXPECT_EQ(pair.allocatedSize, 1536u);
    const std::vector<uint8_t> bytes = readTarget(pair);
    EXPECT_EQ(slice(bytes, 0, 400), std::vector<uint8_t>(400, 0xCD));
    EXPECT_EQ(slice(bytes, 400, 1200), slice(second, 400, 1200));
    EXPECT_EQ(slice(bytes, 1200, 1536), std::vector<uint8_t>(336, 0xCD));
}

TEST_F(UploaderTest, OutgrownPairIsRemadeAndUploadedFromElementZero) {
    BufferUploader uploader(device_.get());
    BufferPair pair;
    const std::vector<uint8_t> first = pattern(250 * 4, 3);
    upload(uploader, {{first.data(), 0, 250, 4, RenderBufferFlags::STORAGE, {}, &pair}});
    ASSERT_EQ(pair.allocatedSize, 1536u);

    const std::vector<uint8_t> grown = pattern(500 * 4, 77);
    // 500 * 4 = 2000 bytes exceed 1536, so new buffers of 3072 are made. The request names only
    // elements 450 to 500, but a new target has none of the earlier elements, so everything from
    // element zero has to be uploaded.
    upload(uploader, {{grown.data(), 450, 500, 4, RenderBufferFlags::STORAGE, {}, &pair}});
    EXPECT_EQ(pair.allocatedSize, 3072u);
    EXPECT_EQ(slice(readTarget(pair), 0, grown.size()), grown);
}

// Requests of several megabytes are copied in pieces by the thread and the
// waiter together: every byte arrives, also in a range that starts and ends
// inside a piece, and the bytes outside the range stay.
TEST_F(UploaderTest, LargeRequestsArriveWholeWhenCopiedInPieces) {
    BufferUploader uploader(device_.get());
    BufferPair large;
    BufferPair odd;
    // The 12 extra bytes keep the size from being a whole number of megabytes, so the end of the
    // data does not fall on a round boundary.
    const std::vector<uint8_t> first = pattern(3 * 1024 * 1024 + 12, 11);
    const std::vector<uint8_t> small = pattern(777 * 3, 12);
    upload(uploader, {{first.data(), 0, first.size() / 4, 4, RenderBufferFlags::STORAGE, {}, &large},
                      {small.data(), 0, 777, 3, RenderBufferFlags::STORAGE, {}, &odd}});
    EXPECT_EQ(slice(readTarget(large), 0, first.size()), first);
    EXPECT_EQ(slice(readTarget(odd), 0, small.size()), small);

    poison(large, 0xCD);
    const std::vector<uint8_t> second = pattern(first.size(), 200);
    // In bytes the range runs from 400004 to 2800012. A piece that started too early or ran too
    // far would overwrite the filler checked on either side.
    const uint64_t from = 100001, to = 700003; // elements of 4 bytes
    upload(uploader, {{second.data(), from, to, 4, RenderBufferFlags::STORAGE, {}, &large}});
    const std::vector<uint8_t> bytes = readTarget(large);
    EXPECT_EQ(slice(bytes, 4 * from, 4 * to), slice(second, 4 * from, 4 * to));
    EXPECT_EQ(slice(bytes, 0, 4 * from), std::vector<uint8_t>(4 * from, 0xCD));
    EXPECT_EQ(slice(bytes, 4 * to, bytes.size()), std::vector<uint8_t>(bytes.size() - 4 * to, 0xCD));
    uploader.stop();
}

TEST_F(UploaderTest, EmptyRangeOrNoSourceMakesBuffersButCopiesNothing) {
    BufferUploader uploader(device_.get());
    const std::vector<uint8_t> data = pattern(4000, 5);
    BufferPair emptyRange;
    BufferPair noSource;
    // Buffers are sized from the end of the range even when nothing is copied: 7 * 4 = 28 bytes
    // give 256. The request without a source needs 4000 bytes and gets 6144, along with its view.
    upload(uploader, {{data.data(), 7, 7, 4, RenderBufferFlags::STORAGE, {}, &emptyRange},
                      {nullptr, 0, 1000, 4, kFormatted, {strata::RenderFormat::R32_UINT}, &noSource}});
    ASSERT_NE(emptyRange.targetBuffer, nullptr);
    ASSERT_NE(emptyRange.uploadBuffer, nullptr);
    EXPECT_EQ(emptyRange.allocatedSize, BufferUploader::allocationSize(28));
    ASSERT_NE(noSource.targetBuffer, nullptr);
    EXPECT_EQ(noSource.allocatedSize, 6144u);
    EXPECT_EQ(noSource.views.size(), 1u);

    // Neither request writes a byte, even into buffers that exist already
    // (a copy of 0 bytes would also be a validation error).
    poison(noSource, 0x5A);
    poison(emptyRange, 0x5A);
    // Both requests fit the existing buffers, so nothing is remade and the filler written above
    // stays comparable across the full allocations.
    upload(uploader, {{data.data(), 3, 3, 4, RenderBufferFlags::STORAGE, {}, &emptyRange},
                      {nullptr, 0, 1000, 4, kFormatted, {strata::RenderFormat::R32_UINT}, &noSource}});
    EXPECT_EQ(readTarget(noSource), std::vector<uint8_t>(6144, 0x5A));
    EXPECT_EQ(readTarget(emptyRange), std::vector<uint8_t>(256, 0x5A));
}

TEST_F(UploaderTest, WaitForIdleWithoutSubmitAndStopOnAnIdleUploaderReturn) {
    BufferUploader uploader(device_.get());
    // Nothing was submitted, so there is no completion to wait for; the test passes simply by
    // returning from these calls.
    uploader.waitForIdle();
    uploader.stop();
    // Stopped for good: a late waiter is not kept waiting either.
    uploader.waitForIdle();
}

TEST_F(UploaderTest, ThreeUploadersOnThreeThreads) {
    constexpr int kRounds = 12;
    // Each lane has its own worker, uploader, buffers and source bytes, so the threads share only
    // the device.
    struct Lane {
        std::unique_ptr<RenderWorker> worker;
        std::unique_ptr<BufferUploader> uploader;
        BufferPair pair;
        std::vector<uint8_t> last;
    };
    // All lanes exist before the first thread starts, and the vector does not grow afterwards,
    // because each thread holds a reference to its element.
    std::vector<Lane> lanes(3);
    for (size_t i = 0; i < lanes.size(); i++) {
        lanes[i].worker = std::make_unique<RenderWorker>(device_.get(), "Lane", RenderCommandListType::DIRECT);
        lanes[i].uploader = std::make_unique<BufferUploader>(device_.get());
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < lanes.size(); i++) {
        // The index is captured by value since the loop changes i while the threads run; the lane
        // is captured by reference so its results remain readable after the join.
        threads.emplace_back([&lane = lanes[i], i] {
            for (int round = 0; round < kRounds; round++) {
                // Growing every few rounds, so buffers are remade meanwhile.
                lane.last = pattern(512 + 300 * static_cast<size_t>(round), static_cast<uint8_t>(i * 50 + round));
                // Closing this scope ends the round, so the next one replaces lane.last only after
                // the uploader is idle and the execution has ended. The sizes start at 512 bytes
                // and grow by 300, which outgrows the pair in rounds 1, 3, 6 and 11.
                RenderWorkerExecution execution(lane.worker.get());
                // The request list is a temporary that is gone once submit returns, while the
                // bytes and the pair it points to live on through the wait.
                lane.uploader->submit(
                    lane.worker.get(),
                    {{lane.last.data(), 0, lane.last.size(), 1, RenderBufferFlags::STORAGE, {}, &lane.pair}});
                lane.uploader->recordBarriersBeforeCopy(lane.worker.get());
                lane.uploader->recordCopies(lane.worker.get());
                lane.uploader->recordBarriersAfterCopy(lane.worker.get());
                lane.uploader->waitForIdle();
            }
        });
    }
    // The lanes are read from this thread only after all the others have finished, which also
    // leaves each pair holding the data of its last round.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (Lane& lane : lanes) {
        lane.uploader->stop();
        EXPECT_EQ(slice(readTarget(lane.pair), 0, lane.last.size()), lane.last);
        lane.pair = {};
        lane.worker.reset();
    }
}

// An upload buffer the driver would not map.
struct UnmappableBuffer : FakeBuffer {
    void* map(uint32_t, const strata::RenderRange*) override { return nullptr; }
    // Records the call so the test can tell whether unmap was used on a buffer whose map returned
    // null.
    void unmap(uint32_t, const strata::RenderRange*) override { unmapped = true; }
    bool unmapped = false;
};

// A request whose upload buffer cannot be mapped is skipped with a line on
// standard error; the requests after it are still copied.
TEST(BufferUploaderMapping, AnUnmappableUploadBufferLosesOnlyItsOwnRequest) {
    FakeDevice device;
    RenderWorker worker(&device, "Upload Test", RenderCommandListType::DIRECT);
    BufferUploader uploader(&device);
    const std::vector<uint8_t> lostBytes = pattern(300, 1);
    const std::vector<uint8_t> keptBytes = pattern(300, 2);
    BufferPair lost;
    BufferPair kept;
    const std::vector<Upload> uploads = {{lostBytes.data(), 0, 300, 1, RenderBufferFlags::STORAGE, {}, &lost},
                                         {keptBytes.data(), 0, 300, 1, RenderBufferFlags::STORAGE, {}, &kept}};
    // A shorter form of the protocol, without the barrier calls: this test looks at the staged
    // bytes and not at what a GPU would copy.
    const auto upload = [&] {
        RenderWorkerExecution execution(&worker);
        uploader.submit(&worker, uploads);
        uploader.recordCopies(&worker);
        uploader.waitForIdle();
    };
    upload(); // makes the buffers, which the next upload keeps
    auto unmappable = std::make_unique<UnmappableBuffer>();
    // Gives the replacement the same size as the buffer it stands for, so only the mapping
    // differs.
    unmappable->bytes.resize(lost.allocatedSize);
    // Moving the unique_ptr hands over ownership without moving the object, so this reference
    // stays valid while the pair holds the buffer.
    const UnmappableBuffer& replaced = *unmappable;
    lost.uploadBuffer = std::move(unmappable);
    std::vector<uint8_t>& staged = static_cast<FakeBuffer&>(*kept.uploadBuffer).bytes;
    // The first upload already staged the same bytes. Clearing them means that a match at the end
    // can only come from the second upload.
    std::fill(staged.begin(), staged.end(), 0);

    testing::internal::CaptureStderr();
    upload();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not be mapped; 300 bytes were not uploaded"), std::string::npos) << said;
    // A failed map leaves nothing to undo, so unmap must not be called for it.
    EXPECT_FALSE(replaced.unmapped);
    EXPECT_EQ(slice(staged, 0, 300), keptBytes);
    uploader.stop();
}

} // namespace
} // namespace Glint::test
