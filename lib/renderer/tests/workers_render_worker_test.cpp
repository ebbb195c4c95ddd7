// A render worker's execution scope: the work is done when the scope ends,
// and a submission that fails ends the scope with a line instead of a hang.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <span>
#include <vector>

#include "vulkan_fixture.h"
#include "workers/render_worker.h"

// Runs a render worker on a Vulkan device and checks both ways its execution scope can end. The
// first test records a dispatch and a copy inside the scope and maps the result right after it
// closes, so it depends on the scope having submitted the work and waited for it. The second makes
// the submission fail and expects the scope to return with an error line, leaving the worker
// usable. The SPIR-V declared here is the compute shader of the first test.
std::span<const uint8_t> scaleValuesSpirv();

namespace Glint::test {
namespace {

using namespace strata;
using testing::HasSubstr;

using RenderWorkerTest = strata::test::VulkanTest;

TEST_F(RenderWorkerTest, ComputeWriteIsVisibleWhenTheScopeEnds) {
    constexpr uint32_t kCount = 256;
    RenderWorker worker(device_.get(), "Compute Test", RenderCommandListType::COMPUTE);
    // The shader writes to a DEFAULT heap buffer, which the CPU does not map, so the results
    // travel through a second buffer on the READBACK heap.
    auto values = device_->createBuffer({kCount * 4, RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE});
    auto readback = device_->createBuffer({kCount * 4, RenderHeapType::READBACK});
    DescriptorSetBuilder setBuilder;
    setBuilder.begin();
    setBuilder.addRange(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 0, 1);
    const RenderDescriptorSetDesc& setDesc = setBuilder.end();
    auto set = device_->createDescriptorSet(setDesc);
    set->setBuffer(0, values.get());
    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // The four bytes hold the uint32_t factor that is pushed before each dispatch.
    layoutBuilder.addPushConstant(0, 0, 4, RenderShaderStageFlags::COMPUTE);
    layoutBuilder.addDescriptorSet(setDesc);
    layoutBuilder.end();
    auto layout = device_->createPipelineLayout(layoutBuilder.getDesc());
    const std::span<const uint8_t> code = scaleValuesSpirv();
    auto shader = device_->createShader(code.data(), code.size(), nullptr, RenderShaderFormat::SPIRV);
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = shader.get();
    auto pipeline = device_->createComputePipeline(desc);

    // The second pass reuses the worker, pipeline and buffers. Element 2 must go from 6 to 22, so
    // results left over from factor 3 cannot pass.
    for (uint32_t factor : {3u, 11u}) {
        {
            RenderWorkerExecution execution(&worker);
            RenderCommandList& list = *worker.commandList;
            const RenderBufferBarrier write = {values.get(), RenderBufferAccess::WRITE};
            list.barriers(RenderBarrierStages::COMPUTE, &write, 1, nullptr, 0);
            list.setPipeline(pipeline.get());
            list.setComputePipelineLayout(layout.get());
            list.setComputeDescriptorSet(set.get(), 0);
            list.setComputePushConstants(0, &factor);
            // 256 / 64 = 4 groups, which cover the buffer when each group handles 64 values.
            list.dispatch(kCount / 64, 1, 1);
            // The copy must wait for the shader's writes, so the source moves from write to read
            // access before it is copied.
            const RenderBufferBarrier copies[] = {{values.get(), RenderBufferAccess::READ},
                                                  {readback.get(), RenderBufferAccess::WRITE}};
            list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
            list.copyBuffer(readback.get(), values.get());
            const RenderBufferBarrier host = {readback.get(), RenderBufferAccess::READ};
            list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
        }
        std::vector<uint32_t> results(kCount);
        std::memcpy(results.data(), readback->map(), kCount * 4);
        readback->unmap();
        for (uint32_t i = 0; i < kCount; i++) {
            ASSERT_EQ(results[i], i * factor) << "value " << i << " with factor " << factor;
        }
    }
}

TEST_F(RenderWorkerTest, FailedSubmissionEndsTheScopeWithALine) {
    RenderWorker worker(device_.get(), "Present Graphics", RenderCommandListType::DIRECT);
    // vkQueueSubmit is a global function pointer here, so replacing it affects every submission
    // made through it until the saved value is put back.
    const PFN_vkQueueSubmit realSubmit = vkQueueSubmit;
    vkQueueSubmit = [](VkQueue, uint32_t, const VkSubmitInfo*, VkFence) -> VkResult { return VK_ERROR_DEVICE_LOST; };
    testing::internal::CaptureStderr();
    // The scope runs on its own thread so that a hang becomes a failed wait after 20 seconds
    // instead of stopping the whole test run.
    auto scope = std::async(std::launch::async, [&] { RenderWorkerExecution execution(&worker); });
    const bool ended = scope.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Restored before any check can leave the test, and before the worker submits again below.
    vkQueueSubmit = realSubmit;
    const std::string errors = testing::internal::GetCapturedStderr();
    if (!ended) {
        // Let the stuck wait finish before failing.
        worker.execute();
        // The future of std::async also blocks in its destructor, so returning through FAIL with
        // the thread still stuck would hang the test.
        scope.wait();
        FAIL() << "the scope blocked on a fence that nothing will signal";
    }
    EXPECT_THAT(errors, HasSubstr("Render worker \"Present Graphics\": the submission failed; its recorded work did "
                                  "not run.\n"));

    // The worker goes on working afterwards.
    { RenderWorkerExecution execution(&worker); }
}

} // namespace
} // namespace Glint::test
