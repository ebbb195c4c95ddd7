// The world-space vertex pass on the machine's Vulkan driver under the
// validation layers: positions and velocities read back against the same
// sums on the CPU at two pairs of weights, 64 vertices a group, and nothing
// recorded once every vertex was processed.
#include <gtest/gtest.h>

#include <cstring>

#include "interpolation/upload_processors.h"
#include "interpolation/world_vertex_processor.h"
#include "shaders_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

// The division rounds up, so a single vertex past a full group takes another group, and no
// vertices take none.
TEST(WorldVertexPass, SixtyFourVerticesAGroup) {
    const struct { uint32_t count, groups; } cases[] = {{0, 0}, {64, 1}, {65, 2}, {130, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(WorldVertexProcessor::groupCount(c.count), c.groups) << c.count;
    }
}

// Row vector times matrix.
Vector4 transformed(const Vector4& v, const Matrix4& m) {
    Vector4 o;
    for (int c = 0; c < 4; c++) {
        o[c] = v.x * m[0][c] + v.y * m[1][c] + v.z * m[2][c] + v.w * m[3][c];
    }
    return o;
}

// Builds a small workload, uploads it, and then puts matrices of its own into the holders that the
// pass reads. The same matrices are kept in current_ and previous_, so a test can repeat the sums
// on the CPU and compare them with the buffers read back.
class WorldPass : public ShaderTest {
protected:
    // Two full groups of 64 and two vertices more, so the last group is only partly filled.
    static constexpr uint32_t kVertices = 130;

    void SetUp() override {
        // The base comes first, because the worker and the uploader are made from its device.
        ShaderTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "World Test", strata::RenderCommandListType::DIRECT);
        uploader_ = std::make_unique<BufferUploader>(device_.get());
        workload_ = std::make_unique<Workload>();
        DrawData& d = workload_->drawData;
        d.worldTransforms.push_back(makeTranslationMatrix({5, -3, 2, 0}));
        for (uint32_t v = 0; v < kVertices; v++) {
            // Position and velocity vary with different periods (7, 5 and 3), so a vertex read
            // from a wrong index gives a wrong sum rather than a value that happens to fit.
            d.positions.insert(d.positions.end(), {float(v), float(v % 7), -float(v % 5)});
            d.velocities.insert(d.velocities.end(), {2.0f, 0.0f, float(v % 3)});
            // The streams the pass's results do not depend on are zero, but still get their
            // entries for each vertex, so that the lists agree on the vertex count.
            d.texcoords.insert(d.texcoords.end(), {0, 0});
            d.texcoordVelocities.insert(d.texcoordVelocities.end(), {0, 0});
            d.normalColors.insert(d.normalColors.end(), {0, 0, 0, 0});
            // Alternates between matrices 0 and 1. The workload itself has just one world
            // transform; the second exists in the buffers put into the holders below.
            d.worldIndices.push_back(uint16_t(v % 2));
        }
        // Each current matrix lies 1 further along x than its previous one, so the matrices add 1
        // to the x velocity of each vertex on top of the vertex's own movement.
        current_ = {d.worldTransforms[0], makeTranslationMatrix({-1, 1, 0, 0})};
        previous_ = {makeTranslationMatrix({4, -3, 2, 0}), makeTranslationMatrix({-2, 1, 0, 0})};
        {
            RenderWorkerExecution execution(worker_.get());
            // The order matters: the uploads are queued first, then the copies are recorded
            // between their two sets of barriers. The enclosing braces end the execution before
            // the holders are changed.
            workload_->queueUploads(worker_.get(), uploader_.get());
            uploader_->recordBarriersBeforeCopy(worker_.get());
            uploader_->recordCopies(worker_.get());
            uploader_->recordBarriersAfterCopy(worker_.get());
            uploader_->waitForIdle();
            workload_->ensureOutputBuffers(worker_.get());
        }
        DrawBuffers& b = workload_->drawBuffers;
        // Done after the uploads, so the pass reads these matrices and not the ones that came from
        // the workload.
        b.holder(Holder::WorldTransforms).targetBuffer = storage(current_);
        b.holder(Holder::PrevWorldTransforms).targetBuffer = storage(previous_);
        b.holder(Holder::InvTWorldTransforms).targetBuffer =
            storage(std::vector<Matrix4>{inverseTranspose(current_[0]), inverseTranspose(current_[1])});
    }
    void TearDown() override {
        // The objects made from the device go before the base takes the device down, in the
        // reverse order of their creation.
        workload_.reset();
        uploader_.reset();
        worker_.reset();
        ShaderTest::TearDown();
    }
    void run(WorldVertexProcessor& pass, float cur, float prev) {
        RenderWorkerExecution execution(worker_.get());
        const WorldOutputStreams outputs = WorldOutputStreams::of(workload_->drawBuffers);
        // The update works out the vertex range and the weights that recordDispatch then uses, so
        // it has to come first, with the same output streams.
        pass.update(workload_->drawData, workload_->drawBuffers, outputs, cur, prev);
        pass.recordDispatch(worker_.get(), *library_, outputs);
    }

    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<BufferUploader> uploader_;
    std::unique_ptr<Workload> workload_;
    std::vector<Matrix4> current_, previous_;
};

TEST_F(WorldPass, PositionsAndVelocitiesEqualTheCPUsAtBothWeights) {
    WorldVertexProcessor pass(device_.get());
    // At weights 1 and 0 a vertex velocity of 2 gives an x velocity of 2 + 1 = 3, the 1 coming
    // from the matrices. At 0.5 and 0.25 the vertex contributes 2 * 0.25 = 0.5, which makes 1.5.
    for (const auto& [cur, prev] : {std::pair{1.0f, 0.0f}, std::pair{0.5f, 0.25f}}) {
        SCOPED_TRACE(cur);
        // The write offsets move past the vertices a run has processed. Without the reset the
        // second pair of weights would find nothing left to do, and the buffers would still hold
        // the first pair's results.
        workload_->drawBuffers.resetWorldOutputOffsets();
        run(pass, cur, prev);
        EXPECT_EQ(pass.params.vertexCount, kVertices);
        DrawBuffers& b = workload_->drawBuffers;
        const std::vector<Vector4> positions =
            readBuffer<Vector4>(*b.output(OutputBufferKind::WorldPositions).buffer, kVertices);
        const std::vector<Vector4> velocities =
            readBuffer<Vector4>(*b.output(OutputBufferKind::WorldVelocities).buffer, kVertices);
        const DrawData& d = workload_->drawData;
        for (uint32_t v = 0; v < kVertices; v++) {
            const uint32_t m = d.worldIndices[v];
            // Stored positions are those at weight 1, so a smaller weight steps back along the
            // velocity: weight 0 is the whole velocity back, 0.5 half of it.
            auto at = [&](float weight) {
                return Vector4{d.positions[3 * v] - d.velocities[3 * v] * (1 - weight),
                               d.positions[3 * v + 1] - d.velocities[3 * v + 1] * (1 - weight),
                               d.positions[3 * v + 2] - d.velocities[3 * v + 2] * (1 - weight), 1.0f};
            };
            const Vector4 p = transformed(at(cur), current_[m]);
            // Uses the previous matrix as well as the previous weight, so the velocity covers both
            // the vertex's and the object's movement. In lane 3 both sides are 1 and the
            // difference is 0.
            const Vector4 before = transformed(at(prev), previous_[m]);
            for (int c = 0; c < 4; c++) {
                EXPECT_NEAR(positions[v][c], p[c], 1e-4f) << v << " lane " << c;
                EXPECT_NEAR(velocities[v][c], p[c] - before[c], 1e-4f) << v << " lane " << c;
            }
        }
    }
    // Every vertex is behind the write offsets now: nothing to record.
    run(pass, 1.0f, 0.0f);
    EXPECT_EQ(pass.params.vertexStart, kVertices);
    EXPECT_EQ(pass.params.vertexCount, 0u);
}

} // namespace
} // namespace Glint::test
