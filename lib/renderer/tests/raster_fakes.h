// A render device without a GPU for the raster shader and framebuffer
// renderer tests and benchmarks: buffers are host memory, every other object
// is an empty record with a label ("pipeline3", "texture1", ...), descriptor
// sets count their writes, and the command list writes one line per call
// into a trace, naming objects by their labels.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "null_device.h"
#include "strata/render_interface.h"

namespace Glint::test {

using namespace strata;

// Gives objects handed out as render interfaces a printable name, and records what is done with
// them as text. FakeDevice stamps a kind and a running number into the label when it creates an
// object; RecordingCommandList later casts the interface pointer sideways to Labelled to print it,
// so names in a trace follow creation order. State-setting calls go through bind, which counts
// them, while draws, clears, copies and barriers go straight to add. Submitting does nothing, so a
// trace is complete as soon as recording ends. The device locks its counters for pipeline builders
// on several threads; the command list has no lock and belongs to one thread at a time.
struct Labelled {
    std::string label;
};

// Mapping hands out the vector's own storage, so a write is visible in `bytes` at once and unmap
// has nothing to flush. The pointer holds until `bytes` is resized or the buffer destroyed.
struct FakeBuffer : RenderBuffer, Labelled {
    std::vector<uint8_t> bytes;
    void* map(uint32_t, const RenderRange*) override { return bytes.data(); }
    void unmap(uint32_t, const RenderRange*) override {}
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat) override {
        return std::make_unique<RenderBufferFormattedView>();
    }
    void setName(const char*) override {}
    // Zero for every buffer, so addresses cannot tell two buffers apart; compare pointers or
    // labels instead.
    uint64_t getDeviceAddress() const override { return 0; }
};

struct FakeTextureView : RenderTextureView, Labelled {};

struct FakeTexture : RenderTexture, Labelled {
    RenderTextureDesc desc;
    std::string name;
    // The label is derived from the texture's and not from the device's counters: texture1 gives
    // "texture1view", and a second view of it carries the same label. The view copies the string
    // and keeps no pointer to the texture.
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc&) override {
        auto view = std::make_unique<FakeTextureView>();
        view->label = label + "view";
        return view;
    }
    // Kept apart from `label`: the trace prints the label, so naming a texture does not change its
    // lines. `text` must not be null, as it is assigned to a std::string.
    void setName(const char* text) override { name = text; }
};

// The counters rise on each write, repeats included, while the maps hold the latest pointer per
// index. Writing two textures in turn to index 3 leaves textureWrites at 2 and one map entry,
// which lets a test tell a redundant write from a needed one. The pointers are not owned. Sampler
// writes are not counted.
struct FakeDescriptorSet : RenderDescriptorSet, Labelled {
    uint32_t bufferWrites = 0;
    uint32_t textureWrites = 0;
    std::map<uint32_t, const RenderTexture*> textures;
    std::map<uint32_t, const RenderBuffer*> buffers;
    void setBuffer(uint32_t index, const RenderBuffer* buffer, uint64_t, const RenderBufferStructuredView*,
                   const RenderBufferFormattedView*) override {
        bufferWrites++;
        buffers[index] = buffer;
    }
    void setTexture(uint32_t index, const RenderTexture* texture, RenderTextureLayout,
                    const RenderTextureView*) override {
        textureWrites++;
        textures[index] = texture;
    }
    void setSampler(uint32_t, const RenderSampler*) override {}
    void setAccelerationStructure(uint32_t, const RenderAccelerationStructure*) override {}
};

struct FakeShader : RenderShader, Labelled {
    void setName(const std::string&) override {}
};

struct FakePipeline : RenderPipeline, Labelled {
    // Filled by createGraphicsPipeline; a pipeline made by createComputePipeline keeps the default
    // description.
    RenderGraphicsPipelineDesc graphics;
    void setName(const std::string&) override {}
    RenderPipelineProgram getProgram(const std::string&) const override { return {}; }
};

struct FakeLayout : RenderPipelineLayout, Labelled {};
struct FakeSampler : RenderSampler, Labelled {};
struct FakeFramebuffer : RenderFramebuffer, Labelled {
    // The device does not fill these from the framebuffer description, so both stay 0 until a test
    // sets them.
    uint32_t width = 0, height = 0;
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
};
struct FakeFence : RenderCommandFence {};
struct FakeSemaphore : RenderCommandSemaphore {};

// Writes one line per call. Only the calls the renderer makes carry detail.
class RecordingCommandList : public RenderCommandList {
public:
    std::vector<std::string> trace;
    // Counted even when keepTrace is off, as is `draws`.
    uint32_t binds = 0; // state-setting calls
    uint32_t draws = 0;

    // The interface types do not derive from Labelled, so the label is reached by a cast across to
    // the fake's other base, which needs T to be a complete polymorphic type. Null prints as
    // "null", and an object of a class without a label as "?".
    template <typename T>
    static std::string name(const T* object) {
        if (object == nullptr) {
            return "null";
        }
        const auto* labelled = dynamic_cast<const Labelled*>(object);
        return labelled != nullptr ? labelled->label : "?";
    }

    void begin() override {}
    void end() override {}
    // One line for the whole call: the stages, then buffers, then textures, whatever order the
    // caller thinks of them in. A graphics barrier taking texture2 to SHADER_READ gives "barriers
    // graphics texture2:read". Stages outside compute and graphics add no word.
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* buffers, uint32_t bufferCount,
                  const RenderTextureBarrier* textures, uint32_t textureCount) override {
        std::string line = "barriers";
        line += (stages & RenderBarrierStages::COMPUTE) != RenderBarrierStages::NONE ? " compute" : "";
        line += (stages & RenderBarrierStages::GRAPHICS) != RenderBarrierStages::NONE ? " graphics" : "";
        for (uint32_t i = 0; i < bufferCount; i++) {
            // Access bits print as one decimal number, so bits 1 and 2 together read ":3".
            line += " " + name(buffers[i].buffer) + ":" + std::to_string(uint32_t(buffers[i].accessBits));
        }
        for (uint32_t i = 0; i < textureCount; i++) {
            line += " " + name(textures[i].texture) + ":" + layoutName(textures[i].layout);
        }
        add(line);
    }
    // Counts as neither a bind nor a draw.
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        add("dispatch " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
    }
    void traceRays(uint32_t, uint32_t, uint32_t, RenderBufferReference, const RenderShaderBindingGroupsInfo&) override {
        add("traceRays");
    }
    // Six vertices from vertex 12 give "draw 6 @12". Instance count and first instance are left
    // out, so draws that differ in those alone look the same.
    void drawInstanced(uint32_t vertexCount, uint32_t, uint32_t firstVertex, uint32_t) override {
        draws++;
        add("draw " + std::to_string(vertexCount) + " @" + std::to_string(firstVertex));
    }
    // The base vertex is dropped along with the instance arguments; a test that depends on it
    // cannot see it in the trace.
    void drawIndexedInstanced(uint32_t indexCount, uint32_t, uint32_t firstIndex, int32_t, uint32_t) override {
        draws++;
        add("drawIndexed " + std::to_string(indexCount) + " @" + std::to_string(firstIndex));
    }
    void setPipeline(const RenderPipeline* pipeline) override { bind("pipeline " + name(pipeline)); }
    void setComputePipelineLayout(const RenderPipelineLayout* layout) override {
        bind("computeLayout " + name(layout));
    }
    void setComputePushConstants(uint32_t, const void*, uint32_t, uint32_t size) override {
        bind("computePush " + std::to_string(size));
    }
    void setComputeDescriptorSet(const RenderDescriptorSet* set, uint32_t index) override {
        bind("computeSet" + std::to_string(index) + " " + name(set));
    }
    void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) override { bind("layout " + name(layout)); }
    // Prints the first four bytes of the block as an unsigned number, so `data` must point to at
    // least that many. The copy through memcpy puts no alignment demand on the caller's pointer.
    // The size goes to lastPushSize and not into the line.
    void setGraphicsPushConstants(uint32_t, const void* data, uint32_t, uint32_t size) override {
        uint32_t renderIndex = 0;
        std::memcpy(&renderIndex, data, sizeof(renderIndex));
        lastPushSize = size;
        bind("push " + std::to_string(renderIndex));
    }
    // The number after "set" is the binding index and the name after the space is the object:
    // "set0 set3" binds the device's third descriptor set at index 0.
    void setGraphicsDescriptorSet(const RenderDescriptorSet* set, uint32_t index) override {
        bind("set" + std::to_string(index) + " " + name(set));
    }
    void setGraphicsRootDescriptor(RenderBufferReference, uint32_t) override { bind("rootDescriptor"); }
    void setRaytracingPipelineLayout(const RenderPipelineLayout*) override { bind("rtLayout"); }
    void setRaytracingPushConstants(uint32_t, const void*, uint32_t, uint32_t) override { bind("rtPush"); }
    void setRaytracingDescriptorSet(const RenderDescriptorSet*, uint32_t) override { bind("rtSet"); }
    // A null view and a view holding a null buffer both print "index null".
    void setIndexBuffer(const RenderIndexBufferView* view) override {
        bind("index " + (view == nullptr ? std::string("null") : name(view->buffer.ref)));
    }
    // Names the first buffer alone, whatever the count. With a count of 0 `views` is not read, and
    // the line is "vertex 0 " with its trailing space, which an exact comparison must include.
    void setVertexBuffers(uint32_t, const RenderVertexBufferView* views, uint32_t count,
                          const RenderInputSlot*) override {
        bind("vertex " + std::to_string(count) + " " + (count != 0 ? name(views[0].buffer.ref) : std::string()));
    }
    // Reads the first viewport without looking at the count, so there must be one. %g drops
    // trailing zeros: a full 320 by 240 target prints "viewport 0,0 320x240".
    void setViewports(const RenderViewport* viewports, uint32_t) override {
        char text[96];
        std::snprintf(text, sizeof(text), "viewport %g,%g %gx%g", viewports[0].x, viewports[0].y, viewports[0].width,
                      viewports[0].height);
        bind(text);
    }
    void setScissors(const RenderRect* rects, uint32_t) override { bind("scissor " + rect(rects[0])); }
    void setFramebuffer(const RenderFramebuffer* framebuffer) override { bind("framebuffer " + name(framebuffer)); }
    void setDepthBias(float, float, float) override { bind("depthBias"); }
    // Goes through add, so a clear does not raise `binds`. A count of 0 means the whole attachment
    // and prints "all"; otherwise the first rectangle stands for the rest.
    void clearColor(uint32_t attachment, const float color[4], const RenderRect* rects, uint32_t count) override {
        char text[96];
        std::snprintf(text, sizeof(text), "clearColor %u (%g,%g,%g,%g) ", attachment, color[0], color[1], color[2],
                      color[3]);
        add(text + (count == 0 ? std::string("all") : rect(rects[0])));
    }
    // The two digits are the depth and stencil flags: clearing depth alone to 1 over the whole
    // target gives "clearDepth 10 1 all". The stencil value is not printed.
    void clearDepth(bool depth, bool stencil, float value, uint32_t, const RenderRect* rects, uint32_t count) override {
        char text[64];
        std::snprintf(text, sizeof(text), "clearDepth %d%d %g ", int(depth), int(stencil), value);
        add(text + (count == 0 ? std::string("all") : rect(rects[0])));
    }
    void copyBufferRegion(RenderBufferReference, RenderBufferReference, uint64_t) override { add("copyBufferRegion"); }
    void copyTextureRegion(const RenderTextureCopyLocation&, const RenderTextureCopyLocation&, uint32_t, uint32_t,
                           uint32_t, const RenderBox*) override {
        add("copyTextureRegion");
    }
    void copyBuffer(const RenderBuffer*, const RenderBuffer*) override { add("copyBuffer"); }
    void copyTexture(const RenderTexture*, const RenderTexture*) override { add("copyTexture"); }
    void resolveTexture(const RenderTexture*, const RenderTexture*) override { add("resolveTexture"); }
    void resolveTextureRegion(const RenderTexture*, uint32_t, uint32_t, const RenderTexture*, const RenderRect*,
                              RenderResolveMode) override {
        add("resolveTextureRegion");
    }
    // This call and the empty ones below leave no line and no count, so a trace cannot show
    // whether they were made.
    void buildBottomLevelAS(const RenderAccelerationStructure*, RenderBufferReference,
                            const RenderBottomLevelASBuildInfo&) override {}
    void buildTopLevelAS(const RenderAccelerationStructure*, RenderBufferReference, RenderBufferReference,
                         const RenderTopLevelASBuildInfo&) override {}
    void discardTexture(const RenderTexture*) override {}
    void resetQueryPool(const RenderQueryPool*, uint32_t, uint32_t) override {}
    void writeTimestamp(const RenderQueryPool*, uint32_t) override {}

    // Lines that start with one of the prefixes, in order.
    std::vector<std::string> linesStartingWith(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        for (const std::string& line : trace) {
            for (const char* prefix : prefixes) {
                // Searching backwards from position 0 can match at the start of the line and
                // nowhere else, which makes this a prefix test. "draw" therefore also takes
                // "drawIndexed" lines.
                if (line.rfind(prefix, 0) == 0) {
                    out.push_back(line);
                    // Stops a line that fits several prefixes from being added twice: "drawIndexed
                    // 6 @0" appears once for {"draw", "drawIndexed"}.
                    break;
                }
            }
        }
        return out;
    }

    // When false, lines are still formatted but not stored, so long runs do not grow the trace
    // while the counters go on.
    bool keepTrace = true;
    // Size of the latest graphics push; compute and ray tracing pushes leave it alone.
    uint32_t lastPushSize = 0;

private:
    // Corners, not extent: left,top-right,bottom, as in "8,8-312,232".
    static std::string rect(const RenderRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    static const char* layoutName(RenderTextureLayout layout) {
        switch (layout) {
            case RenderTextureLayout::SHADER_READ:
                return "read";
            case RenderTextureLayout::COLOR_WRITE:
                return "color";
            case RenderTextureLayout::DEPTH_WRITE:
                return "depthWrite";
            case RenderTextureLayout::DEPTH_READ:
                return "depthRead";
            default:
                return "other";
        }
    }
    void add(const std::string& line) {
        if (keepTrace) {
            trace.push_back(line);
        }
    }
    // The count comes before add looks at keepTrace, so it does not depend on the trace being
    // kept.
    void bind(const std::string& line) {
        binds++;
        add(line);
    }
};

class FakeCommandQueue : public RenderCommandQueue {
public:
    // Returned as the interface; a test casts it back to RecordingCommandList to read the trace
    // and counters.
    std::unique_ptr<RenderCommandList> createCommandList() override { return std::make_unique<RecordingCommandList>(); }
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc&) override { return nullptr; }
    // Neither runs the lists nor touches the fence or semaphores; waitForCommandFence reports
    // success at once, so waiting on a submission cannot block.
    void executeCommandLists(RenderCommandList* const*, uint32_t, RenderCommandSemaphore* const*, uint32_t,
                             RenderCommandSemaphore* const*, uint32_t, RenderCommandFence*) override {}
    bool waitForCommandFence(RenderCommandFence*) override { return true; }
};

// nullPipelines: graphics pipelines come back null, as from a device that
// refuses them.
class FakeDevice : public strata::test::NullDevice {
public:
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc&) override {
        return labelled<FakeDescriptorSet>("set");
    }
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc&) override {
        return labelled<FakeSampler>("sampler");
    }
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType) override {
        return std::make_unique<FakeCommandQueue>();
    }
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override {
        auto buffer = labelled<FakeBuffer>("buffer");
        // resize fills new bytes with zero, so a buffer reads as zeros until something is written
        // through map.
        buffer->bytes.resize(desc.size);
        return buffer;
    }
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override {
        auto texture = labelled<FakeTexture>("texture");
        texture->desc = desc;
        return texture;
    }
    std::unique_ptr<RenderCommandFence> createCommandFence() override { return std::make_unique<FakeFence>(); }
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override {
        return std::make_unique<FakeSemaphore>();
    }
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc&) override {
        return labelled<FakeFramebuffer>("framebuffer");
    }
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc&) override {
        return labelled<FakeLayout>("layout");
    }
    std::unique_ptr<RenderShader> createShader(const void*, uint64_t, const char*, RenderShaderFormat) override {
        return labelled<FakeShader>("shader");
    }
    // Compute pipelines have their own kind, so they do not shift the numbers of graphics
    // pipelines. They also ignore nullPipelines and are not added to graphicsPipelineCalls.
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc&) override {
        return labelled<FakePipeline>("compute");
    }
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override {
        // Counted before the refusal below, so failed attempts show here but not in graphicsOrder.
        // A caller that retries a refused pipeline raises this number each time.
        graphicsPipelineCalls++;
        if (nullPipelines) {
            return nullptr;
        }
        // labelled takes and releases mutex_ itself, so it must run before the lock below: the
        // mutex is not recursive, and calling it with the lock held would deadlock. Another thread
        // can get in between the two locks, so with parallel builders "pipeline2" need not be the
        // second entry of graphicsOrder.
        auto pipeline = labelled<FakePipeline>("pipeline");
        pipeline->graphics = desc;
        std::lock_guard lock(mutex_);
        graphicsOrder.push_back(desc);
        return pipeline;
    }

    // Atomic so that a test can switch it while builder threads are creating pipelines.
    std::atomic<bool> nullPipelines{false};
    std::atomic<uint32_t> graphicsPipelineCalls{0};
    std::vector<RenderGraphicsPipelineDesc> graphicsOrder; // under the device's lock, read after the builders

private:
    // Numbers run per kind from 1: a missing count starts at 0 and is raised before use, so the
    // first texture is "texture1" even after several buffers. The lock keeps two threads from
    // drawing the same number.
    template <typename T>
    std::unique_ptr<T> labelled(const char* kind) {
        std::lock_guard lock(mutex_);
        auto object = std::make_unique<T>();
        object->label = kind + std::to_string(++counts_[kind]);
        return object;
    }

    std::mutex mutex_;
    // Not lowered when an object is destroyed, so a label is not reused within one device; a
    // second device starts again at 1.
    std::map<std::string, uint32_t> counts_;
};

} // namespace Glint::test
