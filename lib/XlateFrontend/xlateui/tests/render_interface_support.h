// Fixtures of the UI render interface tests: a strata device without a GPU
// that records what the interface asks of it (the eight-sample path, which
// the software driver does not offer, runs against it), and an offscreen
// B8G8R8A8 target on the real driver that reads its pixels back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "null_device.h"
#include "strata/render_interface.h"
#include "xlateui/doc/render_interface.h"

namespace xlateui::test {

using namespace strata;

// Which fake objects are alive, by label ("texture3", "buffer7", ...).
struct FakeRegistry {
    std::set<std::string> alive;
    // Counts only go up, so a label is never reused: after "texture1" is destroyed, the next
    // texture is "texture2", and a stale label can't be mistaken for a newer object.
    std::map<std::string, uint32_t> counts;
    std::string make(const std::string& kind) {
        // The map starts an unknown kind at 0 and the increment comes first, so the first object
        // of each kind is numbered 1.
        std::string label = kind + std::to_string(++counts[kind]);
        alive.insert(label);
        return label;
    }
    bool isAlive(const std::string& label) const { return alive.contains(label); }
};

// Ties a label to an object's lifetime: the constructor registers it and the destructor removes
// it, so isAlive answers whether the owner has released the object. The registry is used in both,
// so it must not be null and must outlive every object made with it.
struct FakeObject {
    FakeRegistry* registry = nullptr;
    std::string label;
    FakeObject(FakeRegistry* r, const std::string& kind) : registry(r), label(r->make(kind)) {}
    virtual ~FakeObject() { registry->alive.erase(label); }
};

// Turns a pointer to a strata interface into the label used in traces and records. Null gives
// "null" and an object that is not one of these fakes gives "?", so neither stops the recording.
// The object must still be alive, since its dynamic type is inspected.
template <typename T>
std::string labelOf(const T* object) {
    if (object == nullptr) {
        return "null";
    }
    // FakeObject is a sibling base of the strata interface, not derived from it, so only a
    // dynamic_cast can cross from one to the other.
    const auto* fake = dynamic_cast<const FakeObject*>(object);
    return fake != nullptr ? fake->label : "?";
}

struct FakeBuffer : RenderBuffer, FakeObject {
    // The storage starts zero-filled at the requested size and is never resized here, so pointers
    // returned by map stay valid as long as the buffer does.
    FakeBuffer(FakeRegistry* r, const RenderBufferDesc& d) : FakeObject(r, "buffer"), desc(d), bytes(d.size) {}
    // Every call returns the start of the same storage, whatever the subresource or range, so a
    // test can read what was written straight from bytes, even after unmap.
    void* map(uint32_t, const RenderRange*) override {
        mapped = true;
        return bytes.data();
    }
    void unmap(uint32_t, const RenderRange*) override { mapped = false; }
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat) override { return nullptr; }
    void setName(const char*) override {}
    uint64_t getDeviceAddress() const override { return 0; }
    RenderBufferDesc desc;
    std::vector<uint8_t> bytes;
    bool mapped = false;
};

struct FakeTexture : RenderTexture, FakeObject {
    FakeTexture(FakeRegistry* r, const RenderTextureDesc& d) : FakeObject(r, "texture"), desc(d) {}
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc&) override { return nullptr; }
    void setName(const char*) override {}
    RenderTextureDesc desc;
};

struct FakeDescriptorSet : RenderDescriptorSet, FakeObject {
    explicit FakeDescriptorSet(FakeRegistry* r) : FakeObject(r, "set") {}
    void setBuffer(uint32_t, const RenderBuffer*, uint64_t, const RenderBufferStructuredView*,
                   const RenderBufferFormattedView*) override {}
    // Keeps only the latest write, while textureWrites counts all of them; a test can tell a set
    // that was rewritten from one that was left alone.
    void setTexture(uint32_t index, const RenderTexture* texture, RenderTextureLayout layout,
                    const RenderTextureView*) override {
        textureWrites++;
        // The parameter hides the member of the same name, hence the this->. A label is stored
        // rather than the pointer, so it can still be compared after the texture has been
        // destroyed.
        this->texture = labelOf(texture);
        textureIndex = index;
        textureLayout = layout;
    }
    void setSampler(uint32_t, const RenderSampler*) override {}
    void setAccelerationStructure(uint32_t, const RenderAccelerationStructure*) override {}
    uint32_t textureWrites = 0;
    std::string texture;
    uint32_t textureIndex = 0;
    RenderTextureLayout textureLayout = RenderTextureLayout::NONE;
};

struct FakeShader : RenderShader, FakeObject {
    FakeShader(FakeRegistry* r, std::string entry) : FakeObject(r, "shader"), entryPoint(std::move(entry)) {}
    void setName(const std::string&) override {}
    std::string entryPoint;
};

struct FakePipeline : RenderPipeline, FakeObject {
    FakePipeline(FakeRegistry* r, const RenderGraphicsPipelineDesc& d) : FakeObject(r, "pipeline"), desc(d) {}
    void setName(const std::string&) override {}
    RenderPipelineProgram getProgram(const std::string&) const override { return {}; }
    RenderGraphicsPipelineDesc desc;
};

// One type serves four interfaces whose use needs no record beyond being alive. The kind is chosen
// by whoever creates it, so labels still read "sampler1", "layout1", "fence1" or "semaphore1".
struct FakeSimple : RenderSampler, RenderPipelineLayout, RenderCommandFence, RenderCommandSemaphore, FakeObject {
    using FakeObject::FakeObject;
};

struct FakeFramebuffer : RenderFramebuffer, FakeObject {
    // Copies the labels of the colour attachments in order, so the description need not outlive
    // the call and the list stays readable after the textures are gone. For a multisampled target
    // this shows which texture is being drawn into.
    FakeFramebuffer(FakeRegistry* r, const RenderFramebufferDesc& d) : FakeObject(r, "framebuffer") {
        for (uint32_t i = 0; i < d.colorAttachmentsCount; i++) {
            attachments.push_back(labelOf(d.colorAttachments[i]));
        }
    }
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    std::vector<std::string> attachments;
    // The size is not derived from the attachments: getWidth and getHeight report 0 until a test
    // sets these fields.
    uint32_t width = 0;
    uint32_t height = 0;
};

// Short names for the layouts in barrier lines. Layouts without a case all print as "other", so a
// test that must tell two of those apart needs a new case here.
inline const char* layoutText(RenderTextureLayout layout) {
    switch (layout) {
        case RenderTextureLayout::SHADER_READ:
            return "read";
        case RenderTextureLayout::COLOR_WRITE:
            return "color";
        case RenderTextureLayout::COPY_DEST:
            return "copyDest";
        case RenderTextureLayout::RESOLVE_SOURCE:
            return "resolveSource";
        case RenderTextureLayout::RESOLVE_DEST:
            return "resolveDest";
        default:
            return "other";
    }
}

// One line per call, objects named by their labels.
class FakeCommandList : public RenderCommandList, public FakeObject {
public:
    explicit FakeCommandList(FakeRegistry* r) : FakeObject(r, "list") {}
    void begin() override { add("begin"); }
    void end() override { add("end"); }
    // Writes one line per call however many textures it covers, so batching shows in the trace:
    // "barriers graphics texture1:read texture2:color". Buffer barriers are not recorded.
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier*, uint32_t,
                  const RenderTextureBarrier* textures, uint32_t count) override {
        std::string line = "barriers";
        // The two stages are tested separately, so both words can appear, graphics first; any
        // other stage adds nothing to the line.
        line += hasAny(stages, RenderBarrierStages::GRAPHICS) ? " graphics" : "";
        line += hasAny(stages, RenderBarrierStages::COPY) ? " copy" : "";
        for (uint32_t i = 0; i < count; i++) {
            line += " " + labelOf(textures[i].texture) + ":" + layoutText(textures[i].layout);
        }
        add(line);
    }
    void dispatch(uint32_t, uint32_t, uint32_t) override { add("dispatch"); }
    void traceRays(uint32_t, uint32_t, uint32_t, RenderBufferReference, const RenderShaderBindingGroupsInfo&) override {
    }
    // Gives vertices by instances, such as "draw 3x1"; the start vertex and start instance are
    // left out.
    void drawInstanced(uint32_t vertices, uint32_t instances, uint32_t, uint32_t) override {
        add("draw " + std::to_string(vertices) + "x" + std::to_string(instances));
    }
    void drawIndexedInstanced(uint32_t indices, uint32_t instances, uint32_t, int32_t, uint32_t) override {
        add("drawIndexed " + std::to_string(indices) + "x" + std::to_string(instances));
    }
    void setPipeline(const RenderPipeline* pipeline) override { add("pipeline " + labelOf(pipeline)); }
    // Methods with an empty body, like this one, leave no line in the trace, so a test can't
    // conclude from a missing line that they were not called.
    void setComputePipelineLayout(const RenderPipelineLayout*) override {}
    void setComputePushConstants(uint32_t, const void*, uint32_t, uint32_t) override {}
    void setComputeDescriptorSet(const RenderDescriptorSet*, uint32_t) override {}
    void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) override { add("layout " + labelOf(layout)); }
    // The bytes are copied because the caller's data need only last for the call. lastPush holds
    // just the latest push and starts at its first byte, not at offset zero of the range: "push 0
    // 16+8" leaves 8 bytes, with offset 16 at index 0.
    void setGraphicsPushConstants(uint32_t range, const void* data, uint32_t offset, uint32_t size) override {
        lastPush.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        add("push " + std::to_string(range) + " " + std::to_string(offset) + "+" + std::to_string(size));
    }
    void setGraphicsDescriptorSet(const RenderDescriptorSet* set, uint32_t index) override {
        add("set" + std::to_string(index) + " " + labelOf(set));
    }
    void setGraphicsRootDescriptor(RenderBufferReference, uint32_t) override {}
    void setRaytracingPipelineLayout(const RenderPipelineLayout*) override {}
    void setRaytracingPushConstants(uint32_t, const void*, uint32_t, uint32_t) override {}
    void setRaytracingDescriptorSet(const RenderDescriptorSet*, uint32_t) override {}
    // The view must not be null. The numbers are byte offset and byte size, so six 32-bit indices
    // at the start of a buffer give "index buffer1 @0+24".
    void setIndexBuffer(const RenderIndexBufferView* view) override {
        add("index " + labelOf(view->buffer.ref) + " @" + std::to_string(view->buffer.offset) + "+" +
            std::to_string(view->size));
    }
    // Only the first view and the first slot are written, and views[0] is read whatever count
    // says. Further views in the same call do not show.
    void setVertexBuffers(uint32_t slot, const RenderVertexBufferView* views, uint32_t count,
                          const RenderInputSlot* slots) override {
        add("vertex " + std::to_string(slot) + " " + labelOf(views[0].buffer.ref) + " @" +
            std::to_string(views[0].buffer.offset) + "+" + std::to_string(views[0].size) + " stride " +
            std::to_string(count != 0 ? slots[0].stride : 0));
    }
    // Only the size is recorded, with fractions cut off, so 640.5 by 480 reads "viewport 640x480";
    // the position and any further viewports are dropped.
    void setViewports(const RenderViewport* v, uint32_t) override {
        add("viewport " + std::to_string(int(v->width)) + "x" + std::to_string(int(v->height)));
    }
    // Prints two corners rather than a position and a size: a 20 by 10 rectangle at 5,5 reads
    // "scissor 5,5-25,15".
    void setScissors(const RenderRect* r, uint32_t) override {
        add("scissor " + std::to_string(r->left) + "," + std::to_string(r->top) + "-" + std::to_string(r->right) + "," +
            std::to_string(r->bottom));
    }
    void setFramebuffer(const RenderFramebuffer* framebuffer) override { add("framebuffer " + labelOf(framebuffer)); }
    void setDepthBias(float, float, float) override {}
    void clearColor(uint32_t attachment, const float c[4], const RenderRect*, uint32_t) override {
        char text[80];
        // %g drops trailing zeros, so opaque black is "clear 0 0,0,0,1". The longest line, with a
        // ten-digit attachment and four twelve-character floats, takes 69 bytes with its
        // terminator and fits the buffer.
        std::snprintf(text, sizeof(text), "clear %u %g,%g,%g,%g", attachment, c[0], c[1], c[2], c[3]);
        add(text);
    }
    void clearDepth(bool, bool, float, uint32_t, const RenderRect*, uint32_t) override {}
    void copyBufferRegion(RenderBufferReference, RenderBufferReference, uint64_t) override {}
    // Describes an upload from a buffer's placed footprint to a texture, such as "copy buffer2 3x2
    // row 64 -> texture1". The row width is shown apart from the width because row padding can
    // make it larger. The destination position and source box are not recorded.
    void copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src, uint32_t,
                           uint32_t, uint32_t, const RenderBox*) override {
        add("copy " + labelOf(src.buffer) + " " + std::to_string(src.placedFootprint.width) + "x" +
            std::to_string(src.placedFootprint.height) + " row " + std::to_string(src.placedFootprint.rowWidth) +
            " -> " + labelOf(dst.texture));
    }
    void copyBuffer(const RenderBuffer*, const RenderBuffer*) override {}
    void copyTexture(const RenderTexture*, const RenderTexture*) override {}
    // The line puts the source first although the destination is the first parameter.
    void resolveTexture(const RenderTexture* dst, const RenderTexture* src) override {
        add("resolve " + labelOf(src) + " -> " + labelOf(dst));
    }
    void resolveTextureRegion(const RenderTexture*, uint32_t, uint32_t, const RenderTexture*, const RenderRect*,
                              RenderResolveMode) override {}
    void buildBottomLevelAS(const RenderAccelerationStructure*, RenderBufferReference,
                            const RenderBottomLevelASBuildInfo&) override {}
    void buildTopLevelAS(const RenderAccelerationStructure*, RenderBufferReference, RenderBufferReference,
                         const RenderTopLevelASBuildInfo&) override {}
    void discardTexture(const RenderTexture*) override {}
    void resetQueryPool(const RenderQueryPool*, uint32_t, uint32_t) override {}
    void writeTimestamp(const RenderQueryPool*, uint32_t) override {}

    // The lines recorded so far, forgotten.
    std::vector<std::string> take() { return std::exchange(trace, {}); }

    // Emptied by take, so a test can discard setup calls and then compare only the lines of the
    // step it checks.
    std::vector<std::string> trace;
    // Not cleared by take; it keeps the last push until another replaces it.
    std::vector<uint8_t> lastPush;

private:
    void add(std::string line) { trace.push_back(std::move(line)); }
};

class FakeQueue : public RenderCommandQueue, public FakeObject {
public:
    // The vector belongs to the device and is shared by all its queues, so it lists command lists
    // in order of creation across queues. The device must outlive the queue.
    FakeQueue(FakeRegistry* r, std::vector<FakeCommandList*>* lists) : FakeObject(r, "queue"), lists_(lists) {}
    std::unique_ptr<RenderCommandList> createCommandList() override {
        auto list = std::make_unique<FakeCommandList>(registry);
        // The caller gets ownership; this raw pointer is only for looking and dangles once the
        // caller drops the list.
        lists_->push_back(list.get());
        return list;
    }
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc&) override { return nullptr; }
    // Nothing runs. submissions counts command lists while fenced counts calls that passed a
    // fence: two lists submitted together with one fence add 2 and 1.
    void executeCommandLists(RenderCommandList* const*, uint32_t count, RenderCommandSemaphore* const*, uint32_t,
                             RenderCommandSemaphore* const*, uint32_t, RenderCommandFence* fence) override {
        submissions += count;
        fenced += fence != nullptr;
    }
    // Reports completion at once, so code that waits for the device never blocks; waits shows how
    // often it asked.
    bool waitForCommandFence(RenderCommandFence*) override {
        waits++;
        return true;
    }
    uint32_t submissions = 0;
    uint32_t fenced = 0;
    uint32_t waits = 0;

private:
    std::vector<FakeCommandList*>* lists_;
};

// Creates the fakes and keeps what tests inspect: the owner gets a unique_ptr, the device a raw
// pointer or a copy of the description. Anything not overridden behaves as in NullDevice. Each
// object holds the address of this device's registry, so all of them must be destroyed before the
// device, and the device must not move.
class FakeDevice : public strata::test::NullDevice {
public:
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override {
        auto set = std::make_unique<FakeDescriptorSet>(&registry);
        sets.push_back(set.get());
        // The ranges are copied out because the description only points to them. Entry i belongs
        // to sets[i], so the two vectors must grow together.
        setRanges.push_back(std::vector<RenderDescriptorRange>(desc.descriptorRanges,
                                                               desc.descriptorRanges + desc.descriptorRangesCount));
        return set;
    }
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override {
        // Only the description of the latest sampler is kept.
        samplerDesc = desc;
        return std::make_unique<FakeSimple>(&registry, "sampler");
    }
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override {
        queueTypes.push_back(type);
        auto queue = std::make_unique<FakeQueue>(&registry, &lists);
        queues.push_back(queue.get());
        return queue;
    }
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override {
        auto buffer = std::make_unique<FakeBuffer>(&registry, desc);
        buffers.push_back(buffer.get());
        return buffer;
    }
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override {
        auto texture = std::make_unique<FakeTexture>(&registry, desc);
        textures.push_back(texture.get());
        textureLabels.push_back(texture->label);
        return texture;
    }
    std::unique_ptr<RenderCommandFence> createCommandFence() override {
        return std::make_unique<FakeSimple>(&registry, "fence");
    }
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override {
        return std::make_unique<FakeSimple>(&registry, "semaphore");
    }
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override {
        auto framebuffer = std::make_unique<FakeFramebuffer>(&registry, desc);
        framebuffers.push_back(framebuffer.get());
        return framebuffer;
    }
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override {
        // Push ranges and set count are overwritten by each new layout, so they describe the
        // latest one.
        pushRanges.assign(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount);
        layoutSetCount = desc.descriptorSetDescsCount;
        return std::make_unique<FakeSimple>(&registry, "layout");
    }
    std::unique_ptr<RenderShader> createShader(const void*, uint64_t size, const char* entry,
                                               RenderShaderFormat) override {
        // An empty shader blob fails the running test but doesn't stop it; the shader is still
        // created. The code itself is never read.
        EXPECT_GT(size, 0u);
        // A null entry point is recorded as "main", since a std::string can't be built from a null
        // pointer.
        return std::make_unique<FakeShader>(&registry, entry != nullptr ? entry : "main");
    }
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override {
        auto pipeline = std::make_unique<FakePipeline>(&registry, desc);
        pipelines.push_back(pipeline.get());
        return pipeline;
    }
    // Only B8G8R8A8_UNORM gets the mask that tests can change; every other format reports 0x1. Set
    // sampleCounts before the code under test asks, or the change has no effect on its choice.
    RenderSampleCounts getSampleCountsSupported(RenderFormat format) const override {
        return format == RenderFormat::B8G8R8A8_UNORM ? sampleCounts : 0x1;
    }

    // The last object of a kind that is still alive.
    const FakeTexture* lastTexture() const { return textures.empty() ? nullptr : textures.back(); }

    FakeRegistry registry;
    RenderSampleCounts sampleCounts = 0x1 | 0x4 | 0x8;
    RenderSamplerDesc samplerDesc;
    std::vector<RenderPushConstantRange> pushRanges;
    uint32_t layoutSetCount = 0;
    std::vector<RenderCommandListType> queueTypes;
    // Every object made, in order; entries of destroyed objects dangle, so
    // tests ask the registry before touching one made earlier.
    std::vector<FakeDescriptorSet*> sets;
    // Runs parallel to sets and, being copies, stays readable after a set is destroyed.
    std::vector<std::vector<RenderDescriptorRange>> setRanges;
    std::vector<FakeBuffer*> buffers;
    std::vector<FakeTexture*> textures;
    // Their labels, which stay readable after a texture is gone.
    std::vector<std::string> textureLabels;
    std::vector<FakeFramebuffer*> framebuffers;
    std::vector<FakePipeline*> pipelines;
    std::vector<FakeQueue*> queues;
    std::vector<FakeCommandList*> lists;
};

// Supplies capabilities without a driver. It creates no device: createDevice returns null and the
// list of names is empty, so a test must make its FakeDevice itself.
class FakeInterface : public RenderInterface {
public:
    std::unique_ptr<RenderDevice> createDevice(std::string_view) override { return nullptr; }
    const std::vector<std::string>& getDeviceNames() const override { return names_; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    // Public and returned by reference, so a test can change a capability, such as the shader
    // format, and later calls see it.
    RenderInterfaceCapabilities capabilities{RenderShaderFormat::SPIRV};

private:
    std::vector<std::string> names_;
};

// The header fields of an uncompressed DDS file that the decoder reads; the
// defaults are 32-bit RGBA masks.
struct DdsHeader {
    uint32_t flags = 0x41; // RGB with alpha
    uint32_t fourCc = 0;
    uint32_t bits = 32;
    // In the order red, green, blue, alpha. On a little-endian read the texel bytes 10 20 30 40
    // (hex) form 0x40302010, so red is 0x10 and alpha 0x40. Swapping the first and third masks
    // describes BGRA texels.
    uint32_t masks[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    uint32_t dxgi = 0; // with fourCc "DX10"
};

// The file: the header, then the texels as given.
inline std::vector<uint8_t> dds(uint32_t width, uint32_t height, const DdsHeader& h,
                                const std::vector<uint8_t>& texels) {
    // 128 bytes are the 4-byte magic and the 124-byte header. Fields not written below stay zero.
    std::vector<uint8_t> out(128, 0);
    // Copies four bytes in host order, which matches the file's little-endian fields on a
    // little-endian machine. It asks for out.data() on each call, so it still works after the
    // resize below moves the storage.
    auto put = [&](size_t offset, uint32_t value) { std::memcpy(out.data() + offset, &value, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(12, height);
    put(16, width);
    // The size of the pixel format block that starts here, not the bits per texel, which go to
    // offset 88.
    put(76, 32);
    put(80, h.flags);
    put(84, h.fourCc);
    put(88, h.bits);
    for (int i = 0; i < 4; i++) {
        put(size_t(92 + 4 * i), h.masks[i]);
    }
    // Any nonzero fourCc, not just "DX10", adds the 20-byte extension, moving the texels from
    // offset 128 to 148. The resize must come before the write at 128, which would otherwise land
    // past the end.
    if (h.fourCc != 0) {
        out.resize(148, 0);
        put(128, h.dxgi);
    }
    // The texel count is not checked against width and height, so a short vector yields a
    // truncated file.
    out.insert(out.end(), texels.begin(), texels.end());
    return out;
}

// An axis-aligned rectangle of two triangles.
struct Quad {
    doc::Vertex vertices[4];
    // Both triangles share the diagonal from corner 0 to corner 2 and run the same way round, so
    // together they cover the rectangle once.
    int indices[6] = {0, 1, 2, 0, 2, 3};
    // Corners go from x0,y0 along the top when y points down: Quad(10, 20, 30, 40) gives (10,20),
    // (30,20), (30,40), (10,40). Texture coordinates follow the same order, and by default the
    // whole texture is spread over the rectangle.
    Quad(float x0, float y0, float x1, float y1, doc::Colourb colour, doc::Vector2f uv0 = {0, 0},
         doc::Vector2f uv1 = {1, 1})
        : vertices{{{x0, y0}, colour, uv0},
                   {{x1, y0}, colour, {uv1.x, uv0.y}},
                   {{x1, y1}, colour, uv1},
                   {{x0, y1}, colour, {uv0.x, uv1.y}}} {}
    // The translation is passed alongside the vertices rather than added to them, so one quad can
    // be drawn at several positions.
    void draw(doc::RenderInterfaceCompatibility& render, doc::TextureHandle texture,
              doc::Vector2f translation = {0, 0}) {
        render.RenderGeometry(vertices, 4, indices, 6, texture, translation);
    }
};

} // namespace xlateui::test
