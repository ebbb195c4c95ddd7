// The UI render interface against a device that records: what it creates, the
// eight-sample frame's commands, when it frees what frames used, texture
// handles and the image queue.
#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "render_interface_support.h"
#include "xlateui/render_interface_glint.h"

namespace xlateui::test {
namespace {

using doc::TextureHandle;

std::vector<char> bytesOf(const std::vector<uint8_t>& in) {
    return std::vector<char>(in.begin(), in.end());
}

// An uncompressed 32-bit DDS (RGBA masks) of one colour.
std::vector<uint8_t> ddsImage(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> texels;
    for (size_t i = 0; i < size_t(width) * height; i++) {
        texels.insert(texels.end(), {r, g, b, a});
    }
    return dds(width, height, {}, texels);
}

// Records a frame as start, draws and end on one of two command lists, which play the two frames
// in flight. Starting on a list again means that its earlier frame is done, so only then may the
// interface free or reuse what that frame used. The lifetime tests rest on the order in which
// lists 0 and 1 take turns.
class RecordingTest : public ::testing::Test {
protected:
    void make(RenderSampleCounts counts) {
        // Set before create(), which picks the sample count and builds the pipelines from it. The
        // bits have the value of the count they stand for, so 0x8 offers eight samples.
        device.sampleCounts = counts;
        render = RmlRenderInterface_Glint_impl::create(&interface, &device);
        ASSERT_NE(render, nullptr);
        present.push_back(std::make_unique<FakeCommandList>(&device.registry));
        present.push_back(std::make_unique<FakeCommandList>(&device.registry));
        output = std::make_unique<FakeFramebuffer>(&device.registry, RenderFramebufferDesc{});
    }
    void TearDown() override {
        // The interface goes first, while the lists and the framebuffer it recorded with still
        // exist. Left to the members' reverse order of declaration, it would go after them.
        render.reset();
        output.reset();
        present.clear();
    }
    FakeCommandList& list(int i) { return *present[size_t(i)]; }
    void frame(
        int i, uint32_t w, uint32_t h, const std::function<void()>& draws = [] {}) {
        render->start(&list(i), w, h);
        draws();
        render->end(&list(i), output.get());
    }
    // Labels of pipelines by their sample count and source colour factor.
    const FakePipeline* pipelineWith(uint32_t samples, RenderBlend source) const {
        // The source factor tells the pipelines that draw the UI (SRC_ALPHA) from the one that
        // composites it (ONE). Gives the first match, or null when there is none.
        for (const FakePipeline* p : device.pipelines) {
            if (p->desc.multisampling.sampleCount == samples && p->desc.renderTargetBlend[0].srcBlend == source) {
                return p;
            }
        }
        return nullptr;
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::vector<std::string> startingWith(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    // The texture created last under a render-target flag set, newest first.
    std::vector<const FakeTexture*> targetsAlive() const {
        std::vector<const FakeTexture*> out;
        // Goes through the textures in the order they were made. The entries of freed textures
        // stay in the device's lists, so the label is asked for first and t is read only when its
        // texture is still alive.
        for (size_t i = 0; i < device.textures.size(); i++) {
            const FakeTexture* t = device.textures[i];
            if (device.registry.isAlive(device.textureLabels[i]) &&
                t->desc.flags == RenderTextureFlags::RENDER_TARGET) {
                out.push_back(t);
            }
        }
        return out;
    }

    FakeDevice device;
    FakeInterface interface;
    std::unique_ptr<RmlRenderInterface_Glint_impl> render;
    std::vector<std::unique_ptr<FakeCommandList>> present;
    std::unique_ptr<FakeFramebuffer> output;
};

TEST_F(RecordingTest, ConstructionBuildsTheStateTheShadersAndPipelinesExpect) {
    make(0x1 | 0x4 | 0x8);
    EXPECT_EQ(render->sample_count(), 8u);
    ASSERT_EQ(device.pushRanges.size(), 1u);
    // A 4x4 float matrix of 64 bytes and a translation of two floats, 8 bytes: 72 in all.
    EXPECT_EQ(device.pushRanges[0].size, 72u);
    EXPECT_EQ(device.pushRanges[0].binding, 0u);
    EXPECT_EQ(device.pushRanges[0].set, 0u);
    EXPECT_EQ(device.pushRanges[0].stageFlags, RenderShaderStageFlags::VERTEX);
    EXPECT_EQ(device.layoutSetCount, 2u);
    // Set 0: the immutable sampler at binding 1.
    ASSERT_FALSE(device.setRanges.empty());
    ASSERT_EQ(device.setRanges[0].size(), 1u);
    EXPECT_EQ(device.setRanges[0][0].type, RenderDescriptorRangeType::SAMPLER);
    EXPECT_EQ(device.setRanges[0][0].binding, 1u);
    EXPECT_NE(device.setRanges[0][0].immutableSampler, nullptr);
    EXPECT_EQ(device.samplerDesc.addressU, RenderTextureAddressMode::CLAMP);
    EXPECT_EQ(device.samplerDesc.minFilter, RenderFilter::LINEAR);
    EXPECT_FLOAT_EQ(device.samplerDesc.mipLODBias, -0.5f);
    EXPECT_FALSE(device.samplerDesc.anisotropyEnabled);
    EXPECT_EQ(device.queueTypes, std::vector<RenderCommandListType>{RenderCommandListType::COPY});

    // One pass for one sample, one for eight, one compositing the resolved
    // (already alpha-multiplied) UI with a source factor of one.
    ASSERT_EQ(device.pipelines.size(), 3u);
    const FakePipeline* single = pipelineWith(1, RenderBlend::SRC_ALPHA);
    const FakePipeline* msaa = pipelineWith(8, RenderBlend::SRC_ALPHA);
    const FakePipeline* composite = pipelineWith(1, RenderBlend::ONE);
    ASSERT_TRUE(single && msaa && composite);
    for (const FakePipeline* p : {single, msaa, composite}) {
        const RenderGraphicsPipelineDesc& d = p->desc;
        EXPECT_EQ(d.renderTargetCount, 1u);
        EXPECT_EQ(d.renderTargetFormat[0], RenderFormat::B8G8R8A8_UNORM);
        EXPECT_TRUE(d.renderTargetBlend[0].blendEnabled);
        EXPECT_EQ(d.renderTargetBlend[0].dstBlend, RenderBlend::INV_SRC_ALPHA);
        // Alpha adds up with a factor of one, so a cleared target ends up with colour already
        // multiplied by its alpha. A texel of colour 1 and alpha 0.5 over a clear target gives 0.5
        // and 0.5; the composite's factor of one then keeps it from being multiplied a second
        // time.
        EXPECT_EQ(d.renderTargetBlend[0].srcBlendAlpha, RenderBlend::ONE);
        EXPECT_EQ(d.renderTargetBlend[0].dstBlendAlpha, RenderBlend::INV_SRC_ALPHA);
        EXPECT_EQ(d.primitiveTopology, RenderPrimitiveTopology::TRIANGLE_LIST);
        EXPECT_EQ(d.cullMode, RenderCullMode::NONE);
        EXPECT_FALSE(d.depthEnabled);
        ASSERT_EQ(d.inputSlotsCount, 1u);
        // Position 8 bytes, colour 4, texture coordinates 8: 20 bytes a vertex, at the offsets 0,
        // 8 and 12 listed below.
        EXPECT_EQ(d.inputSlots[0].stride, 20u);
        ASSERT_EQ(d.inputElementsCount, 3u);
        const struct {
            const char* semantic;
            uint32_t location;
            RenderFormat format;
            uint32_t offset;
        } elements[] = {{"POSITION", 0, RenderFormat::R32G32_FLOAT, 0},
                        {"COLOR", 1, RenderFormat::R8G8B8A8_UNORM, 8},
                        {"TEXCOORD", 2, RenderFormat::R32G32_FLOAT, 12}};
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_STREQ(d.inputElements[i].semanticName, elements[i].semantic);
            EXPECT_EQ(d.inputElements[i].location, elements[i].location);
            EXPECT_EQ(d.inputElements[i].format, elements[i].format);
            EXPECT_EQ(d.inputElements[i].alignedByteOffset, elements[i].offset);
        }
        EXPECT_EQ(static_cast<const FakeShader*>(d.vertexShader)->entryPoint, "VSMain");
        EXPECT_EQ(static_cast<const FakeShader*>(d.pixelShader)->entryPoint, "PSMain");
    }

    // The screen triangle: three white vertices covering the target.
    const FakeBuffer* triangle = nullptr;
    for (const FakeBuffer* b : device.buffers) {
        if (b->desc.size == 60) {
            triangle = b;
        }
    }
    ASSERT_NE(triangle, nullptr);
    EXPECT_FALSE(triangle->mapped);
    // One triangle twice the size of the target, given as x, y, u, v. From x = -1 to 3 u runs from
    // 0 to 2, so at the target's right edge, x = 1, it is 1; v does the same from the top edge to
    // the bottom at y = -1. The target thus shows the texture exactly once.
    const float expected[3][4] = {{-1, 1, 0, 0}, {-1, -3, 0, 2}, {3, 1, 2, 0}};
    for (int v = 0; v < 3; v++) {
        doc::Vertex vertex;
        std::memcpy(&vertex, triangle->bytes.data() + v * 20, 20);
        EXPECT_EQ(vertex.position, (doc::Vector2f{expected[v][0], expected[v][1]})) << v;
        EXPECT_EQ(vertex.tex_coord, (doc::Vector2f{expected[v][2], expected[v][3]})) << v;
        EXPECT_EQ(vertex.colour, (doc::Colourb{255, 255, 255, 255})) << v;
    }
}

// Four samples are on offer but not used: the interface takes eight or one.
TEST_F(RecordingTest, WithoutEightSamplesOnePipelineDrawsStraightIntoTheOutput) {
    make(0x1 | 0x4);
    EXPECT_EQ(render->sample_count(), 1u);
    EXPECT_EQ(device.pipelines.size(), 1u);
    render->start(&list(0), 64, 32);
    render->end(&list(0), output.get());
    const std::vector<std::string> lines = list(0).take();
    // With one sample, start() only binds and end() adds nothing. There is no framebuffer, clear
    // or composite, so draws go to whatever framebuffer the list has bound.
    EXPECT_EQ(lines, (std::vector<std::string>{"pipeline " + device.pipelines[0]->label,
                                               "layout " + labelOf(device.pipelines[0]->desc.pipelineLayout),
                                               "set0 " + device.sets[0]->label}));
}

TEST_F(RecordingTest, EightSampleFrameClearsResolvesAndCompositesWithTheScreenTriangle) {
    make(0x1 | 0x8);
    render->start(&list(0), 320, 240);
    std::vector<std::string> lines = list(0).take();
    // start() has made the eight-sample target and the one-sample texture it resolves into. They
    // are told apart by sample count, so the order in which they were made does not matter.
    const std::vector<const FakeTexture*> targets = targetsAlive();
    ASSERT_EQ(targets.size(), 2u);
    const FakeTexture* resolve = targets[0]->desc.multisampling.sampleCount == 1 ? targets[0] : targets[1];
    const FakeTexture* msaa = resolve == targets[0] ? targets[1] : targets[0];
    EXPECT_EQ(msaa->desc.multisampling.sampleCount, 8u);
    EXPECT_EQ(msaa->desc.width, 320u);
    EXPECT_EQ(msaa->desc.height, 240u);
    EXPECT_EQ(resolve->desc.format, RenderFormat::B8G8R8A8_UNORM);
    ASSERT_EQ(device.framebuffers.size(), 1u);
    const FakeFramebuffer* uiFramebuffer = device.framebuffers[0];
    EXPECT_EQ(uiFramebuffer->attachments, std::vector<std::string>{msaa->label});
    const FakeDescriptorSet* composite = device.sets.back();
    EXPECT_EQ(composite->texture, resolve->label);
    EXPECT_EQ(composite->textureLayout, RenderTextureLayout::SHADER_READ);
    const std::string msaaPipeline = pipelineWith(8, RenderBlend::SRC_ALPHA)->label;
    const std::string layout = labelOf(device.pipelines[0]->desc.pipelineLayout);
    const std::string samplerSet = device.sets[0]->label;
    // The clear is fully transparent, so where the UI draws nothing the composite leaves the
    // output as it was.
    EXPECT_EQ(lines, (std::vector<std::string>{"pipeline " + msaaPipeline, "layout " + layout, "set0 " + samplerSet,
                                               "barriers graphics " + msaa->label + ":color",
                                               "framebuffer " + uiFramebuffer->label, "clear 0 0,0,0,0"}));

    render->end(&list(0), output.get());
    lines = list(0).take();
    const std::string triangle = [&] {
        for (const FakeBuffer* b : device.buffers) {
            if (b->desc.size == 60) {
                return b->label;
            }
        }
        return std::string();
    }();
    // The order matters: both textures change layout before the resolve, and the resolved one
    // becomes readable before it is sampled. The output framebuffer and the one-sample pipeline
    // come before the draw, because the eight-sample pipeline does not fit a one-sample target.
    // Viewport and scissor cover the whole output whatever the UI's draws had set.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "barriers copy " + msaa->label + ":resolveSource " + resolve->label + ":resolveDest",
                         "resolve " + msaa->label + " -> " + resolve->label,
                         "barriers graphics " + resolve->label + ":read",
                         "framebuffer " + output->label,
                         "pipeline " + pipelineWith(1, RenderBlend::ONE)->label,
                         "layout " + layout,
                         "set0 " + samplerSet,
                         "set1 " + composite->label,
                         "viewport 320x240",
                         "scissor 0,0-320,240",
                         "vertex 0 " + triangle + " @0+60 stride 20",
                         "push 0 0+72",
                         "draw 3x1",
                     }));
    // The composite's constants: the identity and no translation.
    std::vector<float> pushed(18);
    // Checked before the copy below, which reads 72 bytes: 18 floats, 16 of the matrix and 2 of
    // the translation.
    ASSERT_EQ(list(0).lastPush.size(), 72u);
    std::memcpy(pushed.data(), list(0).lastPush.data(), 72);
    EXPECT_EQ(pushed, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}));
}

// Frames alternate: list 0 and list 1 at 320x240 share one pair of targets, list 0 at 640x480
// makes a second pair, and the next frame on list 1 frees the first.
TEST_F(RecordingTest, TargetsAreRecreatedOnlyWhenTheSizeChangesAndFreedAfterTheirFrames) {
    make(0x1 | 0x8);
    frame(0, 320, 240);
    const std::vector<const FakeTexture*> first = targetsAlive();
    const std::string firstSet = device.sets.back()->label;
    ASSERT_EQ(first.size(), 2u);
    // Copies of the labels, because the textures themselves are gone by the time these are last
    // looked up.
    const std::string a = first[0]->label;
    const std::string b = first[1]->label;
    frame(1, 320, 240);
    EXPECT_EQ(targetsAlive(), first);

    frame(0, 640, 480);
    std::vector<const FakeTexture*> now = targetsAlive();
    // The new pair, and the old one kept for the frame on list 1.
    EXPECT_EQ(now.size(), 4u);
    EXPECT_TRUE(device.registry.isAlive(a) && device.registry.isAlive(b));
    const FakeDescriptorSet* composite = device.sets.back();
    // The new size gets a new descriptor set written once, instead of a rewrite of the old one,
    // which list 1's frame may still read.
    EXPECT_NE(composite->label, firstSet);
    EXPECT_EQ(composite->textureWrites, 1u);
    for (const FakeTexture* t : now) {
        if (t->label == composite->texture) {
            EXPECT_EQ(t->desc.width, 640u);
            EXPECT_EQ(t->desc.multisampling.sampleCount, 1u);
        }
    }
    // List 1 comes round: its frame, the last to use the old pair, is done.
    frame(1, 640, 480);
    EXPECT_FALSE(device.registry.isAlive(a) || device.registry.isAlive(b));
    EXPECT_FALSE(device.registry.isAlive(firstSet));
    EXPECT_EQ(targetsAlive().size(), 2u);
}

TEST_F(RecordingTest, GeometryBuffersBelongToFramesInFlightAndGrowMidFrame) {
    make(0x1);
    TextureHandle white = 0;
    Quad small(0, 0, 4, 4, {255, 255, 255, 255});
    // 600 vertices: 12,000 bytes, past the first buffer's 10,240.
    std::vector<doc::Vertex> many(600, small.vertices[0]);
    std::vector<int> manyIndices(600);
    for (int i = 0; i < 600; i++) {
        manyIndices[size_t(i)] = i;
    }
    render->start(&list(0), 64, 64);
    // The quad's 4 vertices take 80 bytes of the first buffer. The 12,000 that follow would end at
    // 12,080, so a larger buffer takes over in mid-frame, while the draw already recorded keeps
    // the first.
    small.draw(*render, white);
    render->RenderGeometry(many.data(), 600, manyIndices.data(), 600, white, {0, 0});
    small.draw(*render, white);
    render->end(&list(0), output.get());
    const std::vector<std::string> vertexLines = startingWith(list(0).take(), "vertex");
    ASSERT_EQ(vertexLines.size(), 3u);
    // "vertex 0 " is 9 characters long, so the buffer's label runs from there to the next space.
    const std::string firstBuffer = vertexLines[0].substr(9, vertexLines[0].find(' ', 9) - 9);
    const std::string grownBuffer = vertexLines[1].substr(9, vertexLines[1].find(' ', 9) - 9);
    EXPECT_EQ(vertexLines[0], "vertex 0 " + firstBuffer + " @0+80 stride 20");
    // The grown buffer starts empty: 1.5 times the 12,080 bytes needed.
    EXPECT_EQ(vertexLines[1], "vertex 0 " + grownBuffer + " @0+12000 stride 20");
    EXPECT_EQ(vertexLines[2], "vertex 0 " + grownBuffer + " @12000+80 stride 20");
    EXPECT_NE(firstBuffer, grownBuffer);
    for (const FakeBuffer* buffer : device.buffers) {
        if (buffer->label == grownBuffer) {
            EXPECT_EQ(buffer->desc.size, 18120u);
            EXPECT_EQ(buffer->desc.heapType, RenderHeapType::UPLOAD);
            EXPECT_EQ(buffer->desc.flags, RenderBufferFlags::VERTEX);
            EXPECT_FALSE(buffer->mapped);
        }
    }

    // The next frame on another list may run beside it: other buffers.
    render->start(&list(1), 64, 64);
    small.draw(*render, white);
    render->end(&list(1), output.get());
    const std::vector<std::string> second = startingWith(list(1).take(), "vertex");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].find(grownBuffer), std::string::npos);
    // The space after the label keeps a longer label that begins with the same text from matching.
    EXPECT_EQ(second[0].find(firstBuffer + " "), std::string::npos);
    // The replaced buffer is still named by list 0's commands, so a start on list 1 must not free
    // it.
    EXPECT_TRUE(device.registry.isAlive(firstBuffer));

    // List 0 again: its frame is done, the replaced buffer goes and the grown
    // one is reused from its start.
    render->start(&list(0), 64, 64);
    EXPECT_FALSE(device.registry.isAlive(firstBuffer));
    small.draw(*render, white);
    render->end(&list(0), output.get());
    EXPECT_EQ(startingWith(list(0).take(), "vertex"),
              std::vector<std::string>{"vertex 0 " + grownBuffer + " @0+80 stride 20"});
}

TEST_F(RecordingTest, FramesWithoutPixelsOrWithoutAnEndLeaveNothingMapped) {
    make(0x1 | 0x8);
    const auto mappedGeometryBuffers = [&] {
        int mapped = 0;
        for (const FakeBuffer* b : device.buffers) {
            // Adds 1 for a buffer that is alive, mapped and of vertex or index use; upload buffers
            // for textures do not count.
            mapped += device.registry.isAlive(b->label) && b->mapped &&
                      hasAny(b->desc.flags, RenderBufferFlags::VERTEX | RenderBufferFlags::INDEX);
        }
        return mapped;
    };
    // A minimised window: no commands, no targets, draws skipped.
    render->start(&list(0), 0, 240);
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, 0);
    render->end(&list(0), output.get());
    EXPECT_TRUE(list(0).take().empty());
    EXPECT_TRUE(targetsAlive().empty());
    EXPECT_EQ(mappedGeometryBuffers(), 0);

    // A frame that never ended: the next start unmaps its buffers first.
    render->start(&list(0), 64, 64);
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, 0);
    EXPECT_EQ(mappedGeometryBuffers(), 2);
    render->start(&list(1), 64, 64);
    // Still two: list 0's pair was unmapped and list 1's mapped. Without the unmapping the count
    // would be four.
    EXPECT_EQ(mappedGeometryBuffers(), 2);
    render->end(&list(1), output.get());
    EXPECT_EQ(mappedGeometryBuffers(), 0);
}

TEST_F(RecordingTest, TexturesByHandle) {
    make(0x1);
    // Handles 0 and 1 are made at their first draw: white and transparent.
    const struct {
        TextureHandle handle;
        uint8_t byte;
    } defaults[] = {{0, 0xFF}, {1, 0x00}};
    for (const auto& entry : defaults) {
        // Each handle gets a frame of its own, so the texture and the buffer made last belong to
        // that handle.
        render->start(&list(0), 16, 16);
        Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, entry.handle);
        render->end(&list(0), output.get());
        const FakeTexture* texture = device.lastTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->desc.width, 1u);
        EXPECT_EQ(texture->desc.format, RenderFormat::R8G8B8A8_UNORM);
        const FakeBuffer* staging = device.buffers.back();
        EXPECT_EQ(std::vector<uint8_t>(staging->bytes.begin(), staging->bytes.begin() + 4),
                  std::vector<uint8_t>(4, entry.byte));
        const std::vector<std::string> lines = list(0).take();
        EXPECT_TRUE(contains(lines, "barriers graphics " + texture->label + ":read"));
        EXPECT_EQ(startingWith(lines, "drawIndexed"), std::vector<std::string>{"drawIndexed 6x1"});
        render->ReleaseTexture(entry.handle); // kept
    }
    const size_t texturesMade = device.textures.size();
    render->start(&list(0), 16, 16);
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, 0);
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, 1);
    render->end(&list(0), output.get());
    EXPECT_EQ(device.textures.size(), texturesMade);
    // The layout change is recorded once per texture.
    EXPECT_TRUE(startingWith(list(0).take(), "barriers").empty());

    // A texture one texel wide uploads with 256-byte rows.
    const uint8_t column[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureHandle handle = 0;
    ASSERT_TRUE(render->GenerateTexture(handle, column, {1, 4}));
    // 0 and 1 belong to the default textures, so the first handle given out is 2.
    EXPECT_EQ(handle, 2u);
    const std::vector<std::string> copies = startingWith(device.lists[0]->take(), "copy ");
    ASSERT_FALSE(copies.empty());
    EXPECT_NE(copies.back().find(" 1x4 row 64 -> "), std::string::npos) << copies.back();
    const FakeBuffer* staging = device.buffers.back();
    // Four rows of 256 bytes are 1,024; the buffer is made half as large again, 1,536.
    EXPECT_EQ(staging->desc.size, 256u * 4 * 3 / 2);
    for (int row = 0; row < 4; row++) {
        EXPECT_EQ(std::memcmp(staging->bytes.data() + row * 256, column + row * 4, 4), 0) << row;
    }

    // Empty sizes give handle 0; handles are never reused.
    TextureHandle empty = 7;
    // An empty size counts as success; the 7 set before shows that the handle is written.
    EXPECT_TRUE(render->GenerateTexture(empty, column, {0, 4}));
    EXPECT_EQ(empty, 0u);
    TextureHandle next = 0;
    ASSERT_TRUE(render->GenerateTexture(next, column, {1, 4}));
    EXPECT_EQ(next, 3u);
    // Larger than any texture may be: refused, nothing created.
    const size_t before = device.textures.size();
    TextureHandle huge = 0;
    EXPECT_FALSE(render->GenerateTexture(huge, column, {1, 1 << 20}));
    EXPECT_EQ(device.textures.size(), before);

    // Released while a frame in flight drew with it: freed once that
    // frame's list comes round again.
    const std::string texture3 = device.textures.back()->label;
    render->start(&list(0), 16, 16);
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, next);
    render->end(&list(0), output.get());
    render->ReleaseTexture(next);
    // A second release of the handle and the release of one never given out are ignored.
    render->ReleaseTexture(next);
    render->ReleaseTexture(99);
    EXPECT_TRUE(device.registry.isAlive(texture3));
    // A frame on list 1 says nothing about list 0's frame, which drew with the texture, so the
    // texture stays.
    frame(1, 16, 16);
    EXPECT_TRUE(device.registry.isAlive(texture3));
    frame(0, 16, 16);
    EXPECT_FALSE(device.registry.isAlive(texture3));

    // A released handle, one never given out, and indices past the vertices
    // draw nothing.
    list(0).take();
    render->start(&list(0), 16, 16);
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, next);
    Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, 1000);
    Quad bad(0, 0, 4, 4, {255, 255, 255, 255});
    // The quad has vertices 0 to 3, so index 4 is one past the end, and that single index drops
    // the whole draw.
    bad.indices[5] = 4;
    bad.draw(*render, 0);
    render->end(&list(0), output.get());
    EXPECT_TRUE(startingWith(list(0).take(), "drawIndexed").empty());
}

TEST_F(RecordingTest, DrawStateFollowsTransformScissorAndTranslation) {
    make(0x1);
    const auto pushed = [&] {
        std::vector<float> out(18);
        std::memcpy(out.data(), list(0).lastPush.data(), 72);
        return out;
    };
    // Pixels to clip space, column by column: x is scaled by 2/200 and moved by -1, y by -2/100
    // and moved by 1. The corner (0, 0) goes to (-1, 1) and (200, 100) to (1, -1), so y grows
    // downwards on the screen.
    const std::vector<float> projection = {2.0f / 200, 0, 0, 0, 0, -2.0f / 100, 0, 0, 0, 0, 0.0001f, 0, -1, 1, 0, 1};
    doc::Matrix4f shift;
    // Element 12 opens the fourth column, the translation in x.
    shift.m[12] = 10; // x + 10
    const struct {
        const char* name;
        const doc::Matrix4f* transform;
        bool scissor;
        // Given as x, y, width and height, while the recorded line has left, top, right and
        // bottom. 5, 6, 20, 30 ends at 25, 36; -5, -6, 20, 300 ends at 15, 294 and is cut to
        // 0,0-15,100.
        int rect[4];
        std::string scissorLine;
        // A shift of 10 pixels moves x by 10 * 2 / 200 = 0.1, from -1 to -0.9.
        std::vector<float> mvpColumn3; // the last column of projection x transform
    } cases[] = {
        {"identity", nullptr, false, {}, "scissor 0,0-200,100", {-1, 1, 0, 1}},
        {"shifted", &shift, true, {5, 6, 20, 30}, "scissor 5,6-25,36", {-1 + 10 * 2.0f / 200, 1, 0, 1}},
        {"clamped to the target", nullptr, true, {-5, -6, 20, 300}, "scissor 0,0-15,100", {-1, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Transform and scissor are set before start() and have to hold for the frame that
        // follows, so start() must not reset them.
        render->SetTransform(c.transform);
        render->EnableScissorRegion(c.scissor);
        render->SetScissorRegion(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        render->start(&list(0), 200, 100);
        Quad(0, 0, 4, 4, {255, 255, 255, 255}).draw(*render, 0, {3, 4});
        render->end(&list(0), output.get());
        const std::vector<std::string> lines = list(0).take();
        EXPECT_EQ(startingWith(lines, "scissor"), std::vector<std::string>{c.scissorLine});
        EXPECT_EQ(startingWith(lines, "viewport"), std::vector<std::string>{"viewport 200x100"});
        EXPECT_EQ(startingWith(lines, "push"), std::vector<std::string>{"push 0 0+72"});
        const std::vector<float> values = pushed();
        // A translation changes only the last column, so the first 12 floats equal the projection
        // in each case.
        EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 12),
                  std::vector<float>(projection.begin(), projection.begin() + 12));
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(values[size_t(12 + i)], c.mvpColumn3[size_t(i)]) << i;
        }
        // The draw's own translation is not worked into the matrix but follows it, as floats 16
        // and 17.
        EXPECT_EQ(values[16], 3.0f);
        EXPECT_EQ(values[17], 4.0f);
    }
}

TEST_F(RecordingTest, ImagesQueuedByNameLoadAsTexturesAndTheNewestBytesWin) {
    make(0x1);
    // The interface's own textures, uploaded at creation.
    (void)device.lists[0]->take();
    TextureHandle handle = 77;
    doc::Vector2i size;
    // No image is queued under the name yet: loading succeeds with handle 1, the transparent 1x1
    // texture.
    EXPECT_TRUE(render->LoadTexture(handle, size, "thumb"));
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(size, (doc::Vector2i{1, 1}));

    // A mod re-queues its thumbnail: the second image is the one loaded.
    render->queue_image_from_bytes("thumb", bytesOf(ddsImage(4, 2, 1, 2, 3, 4)));
    // Queueing has to work from a thread other than the one that loads. The join fixes the order,
    // so the 8x3 image is surely the newer one; its size tells it from the 4x2 one.
    std::thread other([&] { render->queue_image_from_bytes("thumb", bytesOf(ddsImage(8, 3, 1, 2, 3, 4))); });
    other.join();
    ASSERT_TRUE(render->LoadTexture(handle, size, "thumb"));
    EXPECT_EQ(handle, 2u);
    EXPECT_EQ(size, (doc::Vector2i{8, 3}));
    // One decode, of the newest bytes only: its upload went through the copy
    // queue, its fence waited for. The placeholder load decoded nothing.
    EXPECT_EQ(device.queues[0]->fenced, device.queues[0]->waits);
    const std::vector<std::string> copyLines = device.lists[0]->take();
    EXPECT_TRUE(contains(copyLines, "begin"));
    EXPECT_TRUE(contains(copyLines, "barriers copy " + device.lastTexture()->label + ":copyDest"));
    const std::vector<std::string> uploads = startingWith(copyLines, "copy ");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].ends_with(" 8x3 row 64 -> " + device.lastTexture()->label)) << uploads[0];
    // Loading again decodes again, under a new handle.
    ASSERT_TRUE(render->LoadTexture(handle, size, "thumb"));
    EXPECT_EQ(handle, 3u);
    // A load leaves the queued bytes in place, so the same image can be decoded again.
    EXPECT_EQ(startingWith(device.lists[0]->take(), "copy ").size(), 1u);

    // Bytes of no known kind: false, and the handle is left alone.
    render->queue_image_from_bytes("junk", {'n', 'o', 'p', 'e'});
    handle = 55;
    EXPECT_FALSE(render->LoadTexture(handle, size, "junk"));
    EXPECT_EQ(handle, 55u);
    // A truncated DDS fails the same way.
    std::vector<uint8_t> truncated = ddsImage(8, 8, 0, 0, 0, 0);
    // The whole file is 128 header bytes and 8 * 8 * 4 = 256 texel bytes. 200 keeps the header and
    // 72 bytes of texels, so the header reads well and the data runs out.
    truncated.resize(200);
    render->queue_image_from_bytes("short", bytesOf(truncated));
    EXPECT_FALSE(render->LoadTexture(handle, size, "short"));

    // Released: the placeholder again.
    render->release_image("thumb");
    ASSERT_TRUE(render->LoadTexture(handle, size, "thumb"));
    EXPECT_EQ(handle, 1u);
}

// The slot is global and empty until a create succeeds. This test does not call make(), so render
// stays null and the interface has to be destroyed through the slot before the fixture's device
// goes.
TEST_F(RecordingTest, TheUiStateSlotMakesReplacesAndDestroysTheInterface) {
    device.sampleCounts = 0x1;
    EXPECT_EQ(get_rml_render_interface(), nullptr);
    EXPECT_EQ(create_render_interface(nullptr, &device), UiRenderError::NoDevice);
    // A create that fails leaves the slot as it was, here empty.
    EXPECT_EQ(get_render_interface(), nullptr);
    interface.capabilities.shaderFormat = RenderShaderFormat::DXIL;
    EXPECT_EQ(create_render_interface(&interface, &device), UiRenderError::MissingShaderCode);
    EXPECT_STREQ(ui_render_error_text(UiRenderError::MissingShaderCode),
                 "the UI's shaders are not built for the render interface's shader format");
    interface.capabilities.shaderFormat = RenderShaderFormat::SPIRV;
    ASSERT_EQ(create_render_interface(&interface, &device), UiRenderError::None);
    RmlRenderInterface_Glint_impl* first = get_render_interface();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(get_rml_render_interface(), static_cast<doc::RenderInterfaceCompatibility*>(first));
    ASSERT_EQ(create_render_interface(&interface, &device), UiRenderError::None);
    // Only checked for null: the replacement may lie at the address of the old interface, so
    // comparing pointers would prove nothing.
    EXPECT_NE(get_render_interface(), nullptr);
    destroy_render_interface();
    EXPECT_EQ(get_render_interface(), nullptr);
    EXPECT_EQ(get_rml_render_interface(), nullptr);
}

} // namespace
} // namespace xlateui::test
