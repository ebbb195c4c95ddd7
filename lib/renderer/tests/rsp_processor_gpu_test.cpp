// The RSP processor on the machine's Vulkan driver under the validation
// layers: vertices a display list loaded, uploaded with the workload's
// draw buffers and processed by the GPU pass, read back against the CPU
// screen positions; the group counts, the empty workload and the
// modification pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "commands/gbi_tables.h"
#include "rsp_rdp/rsp.h"
#include "rsp_rdp/rsp_processor.h"
#include "shaders_fixture.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "workers/render_worker.h"
#include "workload/workload.h"

namespace Glint::test {
namespace {

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kProjectionAt = 0x1000;
constexpr uint32_t kModelViewAt = 0x1040;
constexpr uint32_t kViewportAt = 0x1100;
constexpr uint32_t kVerticesAt = 0x2000;

TEST(RSPProcessorGroups, SixtyFourThreadsAGroup) {
    const struct { uint32_t count, groups; } cases[] = {{0, 0}, {1, 1}, {64, 1}, {65, 2}, {128, 2}, {129, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(RSPProcessor::groupCount(c.count), c.groups) << c.count;
    }
}

class RSPProcessorTest : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "RSP Test", strata::RenderCommandListType::DIRECT);
        uploader_ = std::make_unique<BufferUploader>(device_.get());
        setF3DConstants(gbi_);
        // A perspective projection (w = -z) and a modelview that moves the
        // scene 4 units away.
        writeMatrix(kProjectionAt, {{{1.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1, -1}, {0, 0, -0.5f, 0}}});
        writeMatrix(kModelViewAt, {{{1 / 64.0f, 0, 0, 0}, {0, 1 / 64.0f, 0, 0}, {0, 0, 1 / 64.0f, 0}, {0, 0, -4, 1}}});
        const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (uint32_t i = 0; i < 8; i++) {
            rdram_.set_u16(kKseg0 | (kViewportAt + 2 * i), static_cast<uint16_t>(viewport[i]));
        }
    }
    // A new task in a new workload: matrices and viewport loaded again.
    void startTask() {
        state_.beginWorkload(workload());
        RSP& rsp = *state_.rsp;
        rsp.reset();
        rsp.setGBI(gbi_);
        rsp.clearGeometryMode(0xFFFFFFFF);
        rsp.matrix(kProjectionAt, 0x1 | 0x2);
        rsp.matrix(kModelViewAt, 0x2);
        rsp.setViewport(kViewportAt);
    }
    void TearDown() override {
        // The workload's buffers go before the device.
        state_.unqueuedWorkload.reset();
        uploader_.reset();
        worker_.reset();
        ShaderTest::TearDown();
    }

    void writeMatrix(uint32_t address, const std::array<std::array<float, 4>, 4>& m) {
        for (uint32_t i = 0; i < 16; i++) {
            const auto fixed = static_cast<int32_t>(std::lround(m[i / 4][i % 4] * 65536.0));
            rdram_.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
            rdram_.set_u16(kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(fixed & 0xFFFF));
        }
    }
    // `count` vertices spread over the view, loaded 32 slots at a time.
    void loadVertices(uint32_t count) {
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t a = kKseg0 | (kVerticesAt + 16 * i);
            rdram_.set_u16(a, static_cast<uint16_t>(static_cast<int16_t>(int(i % 13) * 16 - 96)));
            rdram_.set_u16(a + 2, static_cast<uint16_t>(static_cast<int16_t>(int(i % 7) * 24 - 72)));
            rdram_.set_u16(a + 4, static_cast<uint16_t>(static_cast<int16_t>(int(i % 5) * 20 - 40)));
            rdram_.set_u32(a + 12, 0x80808080u);
        }
        for (uint32_t first = 0; first < count; first += 32) {
            const uint32_t n = std::min(32u, count - first);
            state_.rsp->setVertex(kVerticesAt + 16 * first, n, first);
        }
    }
    // The full sync's order: uploads, output buffers, then the processor.
    void process(RSPProcessor& processor) {
        Workload& w = workload();
        {
            RenderWorkerExecution execution(worker_.get());
            w.queueUploads(worker_.get(), uploader_.get());
            uploader_->recordBarriersBeforeCopy(worker_.get());
            uploader_->recordCopies(worker_.get());
            uploader_->recordBarriersAfterCopy(worker_.get());
            uploader_->waitForIdle();
            // The transform holders belong to the view-projection and world
            // passes, which interpolate first; here they take the recorded
            // matrices as they are.
            w.drawBuffers.holder(Holder::ViewProjTransforms).targetBuffer = matrices(w.drawData.viewProjTransforms);
            w.drawBuffers.holder(Holder::WorldTransforms).targetBuffer = matrices(w.drawData.worldTransforms);
            w.ensureOutputBuffers(worker_.get());
            const RSPOutputStreams outputs = RSPOutputStreams::of(w.drawBuffers);
            processor.updateBuffers({&w.drawData, &w.drawBuffers, outputs, 0.0f, 1.0f});
            processor.recordProcessing(worker_.get(), *library_, outputs);
        }
        w.drawData.markUploaded();
    }
    std::unique_ptr<strata::RenderBuffer> matrices(const std::vector<Matrix4>& m) {
        std::vector<RSPMatrix> records(m.size());
        static_assert(sizeof(Matrix4) == sizeof(RSPMatrix));
        std::memcpy(records.data(), m.data(), m.size() * sizeof(RSPMatrix));
        return storage(records);
    }
    Workload& workload() { return state_.recordingWorkload(); }
    std::vector<Vector4> positions(uint32_t count) {
        OutputBuffer& out = workload().drawBuffers.output(OutputBufferKind::TransformedPositions);
        return readBuffer<Vector4>(*out.buffer, count);
    }

    xlate::test::Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    State state_{rdram_.base(), &miInterrupt_, nullptr};
    GBI gbi_;
    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<BufferUploader> uploader_;
};

TEST_F(RSPProcessorTest, ProcessedPositionsMatchTheCPUScreenPositions) {
    for (uint32_t count : {64u, 65u}) {
        startTask();
        loadVertices(count);
        RSPProcessor processor(device_.get());
        process(processor);
        EXPECT_EQ(processor.processParams.vertexStart, 0u);
        EXPECT_EQ(processor.processParams.vertexCount, count);
        EXPECT_EQ(processor.modifyParams.modifyCount, 0u);
        const OutputBuffer& out = workload().drawBuffers.output(OutputBufferKind::TransformedPositions);
        EXPECT_EQ(out.writeOffset, 16u * count);
        EXPECT_EQ(workload().drawBuffers.output(OutputBufferKind::Texcoords).writeOffset, 8u * count);
        EXPECT_EQ(workload().drawBuffers.output(OutputBufferKind::Colors).writeOffset, 16u * count);
        const std::vector<Vector4> gpu = positions(count);
        const std::vector<Vector4>& cpu = workload().drawData.screenPositions;
        ASSERT_EQ(cpu.size(), count);
        for (uint32_t v = 0; v < count; v++) {
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(gpu[v][c], cpu[v][c], 1e-3f * std::max(1.0f, std::fabs(cpu[v][c])))
                    << count << " vertices: vertex " << v << " lane " << c;
            }
            EXPECT_NEAR(gpu[v].w, workload().drawData.transformedPositions[v].w, 1e-4f) << v;
        }
    }
}

TEST_F(RSPProcessorTest, NothingNewRecordsNoPassAndModificationsMoveScreenPositions) {
    startTask();
    loadVertices(3);
    RSPProcessor processor(device_.get());
    process(processor);
    // The same workload again: its vertices are behind the write offset.
    process(processor);
    EXPECT_EQ(processor.processParams.vertexStart, 3u);
    EXPECT_EQ(processor.processParams.vertexCount, 0u);
    EXPECT_EQ(workload().drawBuffers.output(OutputBufferKind::TransformedPositions).writeOffset, 48u);

    // A modification of vertex 1's screen x and y (quarter pixels).
    workload().drawBuffers.resetVertexOutputOffsets();
    state_.rsp->modifyVertex(1, 0x18, 0x00280014);
    process(processor);
    EXPECT_EQ(processor.modifyParams.modifyCount, 1u);
    const std::vector<Vector4> gpu = positions(3);
    EXPECT_EQ(gpu[1].x, 10.0f);
    EXPECT_EQ(gpu[1].y, 5.0f);
    EXPECT_NEAR(gpu[0].x, workload().drawData.screenPositions[0].x, 1e-2f);
}

} // namespace
} // namespace Glint::test
