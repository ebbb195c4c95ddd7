// The UI over strata. Geometry goes straight into upload-heap buffers that
// stay mapped during a frame; textures are uploaded synchronously on a copy
// queue of the interface's own. Lifetimes follow the frames: see the header.
#include "xlateui/render_interface_glint.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <unordered_map>

#include <concurrentqueue/concurrentqueue.h>

#include "xlateui/ui_texture_decoder.h"

// The shaders, compiled into the program by the build.
std::span<const uint8_t> uiRenderVertexSpirv();
std::span<const uint8_t> uiRenderVertexDxil();
std::span<const uint8_t> uiRenderPixelSpirv();
std::span<const uint8_t> uiRenderPixelDxil();

namespace xlateui {

namespace {

// Bytes per vertex, used as the stride of the vertex slot and to size each draw's vertex copy. The
// asserts below tie it to ScreenVertex, so a change to doc::Vertex that alters its size stops the
// build.
constexpr uint32_t kVertexBytes = sizeof(doc::Vertex);
constexpr uint32_t kIndexBytes = sizeof(uint32_t);
// Both initial capacities are in bytes, not elements: 10240 bytes hold 512 vertices of 20 bytes,
// and 4096 bytes hold 1024 indices of 4 bytes.
constexpr uint32_t kInitialVertexCapacity = 10240;
constexpr uint32_t kInitialIndexCapacity = 4096;
// 16 matrix floats and 2 translation floats: 64 + 8 = 72 bytes. The pipeline layout reserves
// exactly this much for the vertex stage.
constexpr uint32_t kPushConstantBytes = 72;
constexpr strata::RenderFormat kTargetFormat = strata::RenderFormat::B8G8R8A8_UNORM;
// A frame may not grow a dynamic buffer past this.
constexpr uint64_t kMaxDynamicCapacity = uint64_t(1) << 31;

struct PushConstants {
    float mvp[16];
    float translation[2];
};
static_assert(sizeof(PushConstants) == kPushConstantBytes);

using Matrix = std::array<float, 16>;

Matrix identity() {
    return doc::Matrix4f::Identity().m;
}

// Column-major, as the document layer stores its matrices.
Matrix multiply(const Matrix& a, const Matrix& b) {
    // Element (row, column) sits at column * 4 + row. The result is a times b, so a point goes
    // through b first and then through a.
    Matrix out{};
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            out[column * 4 + row] = sum;
        }
    }
    return out;
}

// x 0..w to -1..1, y 0..h to 1..-1, z scaled by 0.0001.
Matrix projection(uint32_t width, uint32_t height) {
    // For a 1280 by 720 target m[0] is 0.0015625, so x = 640 gives 640 * 0.0015625 - 1 = 0, the
    // middle. y = 0 gives 1 and y = 720 gives -1. A zero side yields a zero scale instead of a
    // division by zero.
    Matrix m{};
    m[0] = width != 0 ? 2.0f / float(width) : 0.0f;
    m[5] = height != 0 ? -2.0f / float(height) : 0.0f;
    m[10] = 0.0001f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[15] = 1.0f;
    return m;
}

// Has to follow the layout in State::input_elements: position at byte 0, colour at 8, texture
// coordinates at 12, 20 bytes in all. The assert compares only the total size, so a reordering of
// members would go unnoticed by it.
struct ScreenVertex {
    float x, y;
    uint8_t colour[4];
    float u, v;
};
static_assert(sizeof(ScreenVertex) == kVertexBytes);

// With the identity matrix it covers the target and maps it onto 0..1.
constexpr ScreenVertex kScreenTriangle[3] = {
    {-1, 1, {255, 255, 255, 255}, 0, 0},
    {-1, -3, {255, 255, 255, 255}, 0, 2},
    {3, 1, {255, 255, 255, 255}, 2, 0},
};

} // namespace

// Returns string literals, which the caller must not free. A value that matches none of the cases
// leaves the switch and reaches the last return.
const char* ui_render_error_text(UiRenderError error) {
    switch (error) {
        case UiRenderError::None:
            return "no error";
        case UiRenderError::NoDevice:
            return "no render interface or device was given";
        case UiRenderError::NoShaderFormat:
            return "the render interface consumes no shader format the UI carries";
        case UiRenderError::MissingShaderCode:
            return "the UI's shaders are not built for the render interface's shader format";
        case UiRenderError::BufferUnmappable:
            return "an upload buffer of the UI gave no CPU address";
    }
    return "unknown UI render error";
}

struct RmlRenderInterface_Glint_impl::State {
    // A bump allocator over one upload buffer. Capacity and used count bytes, and used is where
    // the next append writes. The mapped pointer is set only while a frame is open and mapping
    // succeeded.
    struct DynamicBuffer {
        std::unique_ptr<strata::RenderBuffer> buffer;
        uint32_t capacity = 0;
        uint32_t used = 0;
        uint8_t* mapped = nullptr;
        strata::RenderBufferFlags usage = strata::RenderBufferFlags::NONE;
    };

    // One frame's geometry; reused once the frame that last wrote it is done.
    struct FrameBuffers {
        DynamicBuffer vertex;
        DynamicBuffer index;
        // Zero for a slot no frame has used. As completed_serial also starts at zero, such a slot
        // counts as free at once.
        uint64_t serial = 0;
    };

    struct TextureRecord {
        std::unique_ptr<strata::RenderTexture> texture;
        std::unique_ptr<strata::RenderDescriptorSet> set; // destroyed before its texture
        // Stays false until the first draw with the texture records its barrier to SHADER_READ.
        // Later draws skip the barrier.
        bool in_shader_read = false;
    };

    struct MsaaTargets {
        std::unique_ptr<strata::RenderTexture> msaa;
        std::unique_ptr<strata::RenderTexture> resolve;
        std::unique_ptr<strata::RenderFramebuffer> framebuffer;
        std::unique_ptr<strata::RenderDescriptorSet> composite; // names the resolve target
    };

    // Objects a frame may still use, freed once frame `serial` is done.
    struct Retired {
        // The retire functions fill only the member they hand over; the others stay empty. The
        // serial is that of the newest frame that can have used the object.
        uint64_t serial = 0;
        TextureRecord texture;
        MsaaTargets targets;
        std::unique_ptr<strata::RenderBuffer> buffer;
    };

    // Stamped when queued: producers on several threads are drained in no
    // order of their own, and the last change queued under a name wins.
    struct QueuedImage {
        ImageFromBytes image;
        bool release = false;
        uint64_t sequence = 0;
    };

    strata::RenderInterface* interface = nullptr;
    strata::RenderDevice* device = nullptr;
    // x, y, width and height as the document layer gave them, possibly negative or past the
    // target. They are clamped only when a draw is recorded.
    int32_t scissor[4] = {0, 0, 0, 0};
    // Width and height of the last frame that really started. The start of a frame compares
    // against it to notice a resize.
    uint32_t size[2] = {0, 0};
    Matrix projection = identity();
    Matrix transform = identity();
    // Cached product of projection and transform. Whoever changes either one has to call
    // update_mvp, or draws go on using the old product.
    Matrix mvp = identity();
    std::unordered_map<doc::TextureHandle, TextureRecord> textures;
    // Handles 0 and 1 are kept for the built-in white and transparent textures, so handles given
    // out start at 2. They only count up, so a released handle is not given out again.
    doc::TextureHandle next_handle = 2;
    std::vector<FrameBuffers> frames;
    // Points into the frames vector, so it must be null or set afresh whenever that vector grows,
    // because growth can move the slots.
    FrameBuffers* frame = nullptr; // the slot of the frame in progress
    std::unique_ptr<strata::RenderSampler> sampler;
    std::unique_ptr<strata::RenderShader> vertex_shader;
    std::unique_ptr<strata::RenderShader> pixel_shader;
    strata::DescriptorSetBuilder sampler_set_builder;
    std::unique_ptr<strata::RenderDescriptorSet> sampler_set;
    strata::DescriptorSetBuilder texture_set_builder;
    strata::RenderDescriptorSetDesc texture_set_layout;
    // The index the set builder returned for the texture range; texture_set writes each texture
    // there.
    uint32_t texture_descriptor = 0;
    std::unique_ptr<strata::RenderPipelineLayout> pipeline_layout;
    std::unique_ptr<strata::RenderPipeline> pipeline;
    std::unique_ptr<strata::RenderPipeline> msaa_pipeline;
    // Blends the resolved UI over the output: the UI target already holds
    // colour multiplied by its alpha, so the source factor is one.
    std::unique_ptr<strata::RenderPipeline> composite_pipeline;
    MsaaTargets targets;
    std::unique_ptr<strata::RenderBuffer> screen_triangle;
    std::unique_ptr<strata::RenderCommandQueue> copy_queue;
    std::unique_ptr<strata::RenderCommandList> copy_list;
    // One staging buffer shared by the create_texture uploads. Reuse works because submit_copy
    // waits for each copy before the next upload begins.
    std::unique_ptr<strata::RenderBuffer> texture_upload;
    std::unique_ptr<strata::RenderCommandFence> copy_fence;
    uint64_t texture_upload_capacity = 0;
    strata::RenderInputSlot input_slot{0, kVertexBytes, strata::RenderInputSlotClassification::PER_VERTEX_DATA};
    strata::RenderInputElement input_elements[3] = {
        {"POSITION", 0, 0, strata::RenderFormat::R32G32_FLOAT, 0, 0},
        {"COLOR", 0, 1, strata::RenderFormat::R8G8B8A8_UNORM, 0, 8},
        {"TEXCOORD", 0, 2, strata::RenderFormat::R32G32_FLOAT, 0, 12},
    };
    // Null outside a frame and for a frame that start refused. RenderGeometry and end test it and
    // then do nothing.
    strata::RenderCommandList* list = nullptr;
    bool scissor_enabled = false;
    moodycamel::ConcurrentQueue<QueuedImage> image_queue{1024};
    std::atomic<uint64_t> image_sequence{0};
    // Encoded image bytes by source name. Only drain_image_queue changes the map, on the thread
    // that calls LoadTexture, so producer threads touch just the queue and the counter.
    std::unordered_map<std::string, std::vector<char>> images;

    // Frames: serial of the last started, the newest known to be done, and
    // the last frame each command list recorded.
    uint64_t frame_serial = 0;
    uint64_t completed_serial = 0;
    // Starting a list again is taken as proof that its earlier recording has finished, so callers
    // must wait for a list before they pass it in again.
    std::map<const strata::RenderCommandList*, uint64_t> list_serials;
    std::vector<Retired> retired;

    ~State() {
        // Children before parents: sets and framebuffers before textures,
        // lists before their queue.
        retired.clear();
        textures.clear();
        targets = {};
        copy_list.reset();
        copy_queue.reset();
    }

    // Between frames this is the last frame started, which the GPU may still be running; inside a
    // frame it is the current one. After frame 7 ends and before frame 8 starts, a retired object
    // gets serial 7.
    uint64_t retire_serial() const { return frame_serial; }

    void retire_buffer(std::unique_ptr<strata::RenderBuffer> buffer) {
        if (buffer != nullptr) {
            Retired entry;
            entry.serial = retire_serial();
            entry.buffer = std::move(buffer);
            retired.push_back(std::move(entry));
        }
    }

    // Swaps in an empty buffer of the given byte size. The old contents are not copied: draws
    // already recorded keep pointing at the old buffer, which is retired, not destroyed, so it
    // outlives them. The result is false only when mapping was asked for and failed.
    bool allocate_dynamic_buffer(DynamicBuffer& dynamic, uint32_t capacity, bool map) {
        if (dynamic.mapped != nullptr) {
            dynamic.buffer->unmap();
            dynamic.mapped = nullptr;
        }
        retire_buffer(std::move(dynamic.buffer));
        strata::RenderBufferDesc desc;
        desc.size = capacity;
        desc.heapType = strata::RenderHeapType::UPLOAD;
        desc.flags = dynamic.usage;
        dynamic.buffer = device->createBuffer(desc);
        dynamic.capacity = capacity;
        dynamic.used = 0;
        if (map) {
            dynamic.mapped = static_cast<uint8_t*>(dynamic.buffer->map());
            return dynamic.mapped != nullptr;
        }
        return true;
    }

    // The offset the bytes went to; false when the buffer cannot take them.
    bool append(DynamicBuffer& dynamic, const void* data, uint64_t bytes, uint32_t& offset) {
        // The buffer exists but has no address, so mapping it failed. Appends then fail until a
        // later start maps the slot again.
        if (dynamic.mapped == nullptr && dynamic.buffer != nullptr) {
            return false;
        }
        // Summed in 64 bits so that a large draw cannot wrap round and seem to fit.
        const uint64_t needed = uint64_t(dynamic.used) + bytes;
        if (needed > dynamic.capacity) {
            // Grows to one and a half times the need. With 10000 bytes used, a draw of 1000 needs
            // 11000, which is over 10240, so the new buffer gets 16500 bytes. The limit of 2^31
            // also keeps the cast to uint32_t lossless.
            const uint64_t grown = needed + needed / 2;
            if (grown > kMaxDynamicCapacity) {
                return false;
            }
            if (!allocate_dynamic_buffer(dynamic, uint32_t(grown), true)) {
                return false;
            }
        }
        // Read only after the possible growth, because a new buffer resets used to zero. In the
        // example above the bytes land at offset 0 of the new buffer, not at 10000.
        offset = dynamic.used;
        std::memcpy(dynamic.mapped + offset, data, bytes);
        dynamic.used += uint32_t(bytes);
        return true;
    }

    // Unmaps the frame's buffers and forgets the frame.
    void close_frame() {
        // Reached from end and also from start, for a frame that was never ended. Buffers whose
        // mapping failed are skipped, and a second call finds no frame and does no harm.
        if (frame != nullptr) {
            for (DynamicBuffer* dynamic : {&frame->vertex, &frame->index}) {
                if (dynamic->mapped != nullptr) {
                    dynamic->buffer->unmap();
                    dynamic->mapped = nullptr;
                }
            }
        }
        frame = nullptr;
        list = nullptr;
    }

    void release_done() {
        // An entry with a serial equal to completed_serial goes too, because that frame itself is
        // done.
        std::erase_if(retired, [&](const Retired& entry) { return entry.serial <= completed_serial; });
    }

    // Blocks the calling thread until the copy queue signals the fence. Callers rely on this wait
    // to reuse the copy list and the staging memory straight away. The list must already be ended.
    bool submit_copy() {
        strata::RenderCommandList* lists[] = {copy_list.get()};
        copy_queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, copy_fence.get());
        return copy_queue->waitForCommandFence(copy_fence.get());
    }

    std::unique_ptr<strata::RenderDescriptorSet> texture_set(const strata::RenderTexture* texture) {
        std::unique_ptr<strata::RenderDescriptorSet> set = device->createDescriptorSet(texture_set_layout);
        // The set promises the SHADER_READ layout, so a barrier must bring the texture there
        // before a draw samples it. RenderGeometry does so for document textures and end for the
        // resolve target.
        set->setTexture(texture_descriptor, texture, strata::RenderTextureLayout::SHADER_READ);
        return set;
    }

    uint64_t max_texture_size() const {
        // A device limit of zero is treated as no limit reported, leaving the UI's own maximum.
        // The same bound applies to the target size in start.
        const uint64_t device_max = device->getCapabilities().maxTextureSize;
        return device_max != 0 ? std::min<uint64_t>(device_max, kUiTextureMaxSize) : kUiTextureMaxSize;
    }

    // Expects tightly packed rows of four bytes per pixel, width * height * 4 bytes in all. It
    // records on the copy list, not the frame's list, so RenderGeometry can call it in the middle
    // of a frame. On false no record is stored under the handle.
    bool create_texture(doc::TextureHandle handle, const uint8_t* pixels, uint32_t width, uint32_t height) {
        if (width == 0 || height == 0 || width > max_texture_size() || height > max_texture_size()) {
            return false;
        }
        const uint64_t pitch = ui_upload_row_pitch(width);
        const uint64_t needed = pitch * height;
        // Tests the enlarged size, not just the need, because the staging buffer below may be
        // created at one and a half times the need.
        if (needed * 3 / 2 > std::numeric_limits<uint32_t>::max()) {
            return false;
        }
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.format = strata::RenderFormat::R8G8B8A8_UNORM;
        std::unique_ptr<strata::RenderTexture> texture = device->createTexture(desc);
        if (texture == nullptr) {
            return false;
        }
        // The old staging buffer can be replaced at once, since its last copy has been waited for.
        // A need of 1,000,000 bytes allocates 1,500,000, so slightly larger textures that follow
        // fit without another allocation.
        if (texture_upload_capacity < needed) {
            texture_upload_capacity = needed * 3 / 2;
            strata::RenderBufferDesc buffer_desc;
            buffer_desc.size = texture_upload_capacity;
            buffer_desc.heapType = strata::RenderHeapType::UPLOAD;
            texture_upload = device->createBuffer(buffer_desc);
        }
        auto* mapped = static_cast<uint8_t*>(texture_upload->map());
        if (mapped == nullptr) {
            return false;
        }
        const size_t row = size_t(width) * 4;
        for (uint32_t y = 0; y < height; y++) {
            // Source rows follow each other directly, while rows in the staging buffer start a
            // pitch apart. One copy of the whole block would shear the image whenever the two
            // differ.
            std::memcpy(mapped + pitch * y, pixels + row * y, row);
        }
        texture_upload->unmap();

        copy_list->begin();
        const strata::RenderTextureBarrier to_copy{texture.get(), strata::RenderTextureLayout::COPY_DEST};
        copy_list->barriers(strata::RenderBarrierStages::COPY, nullptr, 0, &to_copy, 1);
        strata::RenderTextureCopyLocation destination;
        destination.texture = texture.get();
        destination.type = strata::RenderTextureCopyType::SUBRESOURCE;
        destination.subresource = {0, 0};
        strata::RenderTextureCopyLocation source;
        source.buffer = texture_upload.get();
        source.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
        // The row length is given in texels here, hence the pitch in bytes divided by the four
        // bytes of a texel.
        source.placedFootprint = {strata::RenderFormat::R8G8B8A8_UNORM, width, height, 1, uint32_t(pitch / 4), 0};
        copy_list->copyTextureRegion(destination, source);
        copy_list->end();
        if (!submit_copy()) {
            return false;
        }
        TextureRecord record;
        record.set = texture_set(texture.get());
        record.texture = std::move(texture);
        // try_emplace keeps an existing record if the handle is already taken, so callers pass a
        // fresh handle or check first, as RenderGeometry does for 0 and 1.
        textures.try_emplace(handle, std::move(record));
        return true;
    }

    void drain_image_queue() {
        std::vector<QueuedImage> drained;
        QueuedImage one;
        while (image_queue.try_dequeue(one)) {
            drained.push_back(std::move(one));
        }
        // If an image is stamped 5 and its release 6, the queue may still hand them over as 6, 5.
        // Sorting puts the release last again, so the name ends up erased.
        std::sort(drained.begin(), drained.end(),
                  [](const QueuedImage& a, const QueuedImage& b) { return a.sequence < b.sequence; });
        for (QueuedImage& queued : drained) {
            if (queued.release) {
                images.erase(queued.image.source);
            } else {
                images.insert_or_assign(std::move(queued.image.source), std::move(queued.image.bytes));
            }
        }
    }

    // With this order a vertex passes through the document's transform first, in pixels, and then
    // through the projection.
    void update_mvp() { mvp = multiply(projection, transform); }

    void create_targets(uint32_t width, uint32_t height, const strata::RenderMultisampling& multisampling) {
        // The old targets may still be read by frames in flight.
        if (targets.msaa != nullptr) {
            Retired entry;
            entry.serial = retire_serial();
            entry.targets = std::move(targets);
            retired.push_back(std::move(entry));
            targets = {};
        }
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.format = kTargetFormat;
        desc.flags = strata::RenderTextureFlags::RENDER_TARGET;
        desc.committed = true;
        // Created before the sample count goes into the description, so the resolve target is
        // single-sampled and only the texture after it is multisampled.
        targets.resolve = device->createTexture(desc);
        desc.multisampling = multisampling;
        targets.msaa = device->createTexture(desc);
        const strata::RenderTexture* attachments[] = {targets.msaa.get()};
        strata::RenderFramebufferDesc framebuffer;
        framebuffer.colorAttachments = attachments;
        framebuffer.colorAttachmentsCount = 1;
        targets.framebuffer = device->createFramebuffer(framebuffer);
        // A set of its own: the last one may be bound by a frame in flight.
        targets.composite = texture_set(targets.resolve.get());
    }
};

// Builds everything that lasts longer than a frame. On failure it returns null with the reason in
// error, and the half-built state is destroyed with its unique_ptr. On success error is set to
// None.
std::unique_ptr<RmlRenderInterface_Glint_impl> RmlRenderInterface_Glint_impl::create(strata::RenderInterface* interface,
                                                                                     strata::RenderDevice* device,
                                                                                     UiRenderError* error,
                                                                                     uint32_t sample_count) {
    UiRenderError ignored = UiRenderError::None;
    // Gives the code below one place to write to, even when the caller passed no error pointer.
    UiRenderError& result = error != nullptr ? *error : ignored;
    result = UiRenderError::None;
    if (interface == nullptr || device == nullptr) {
        result = UiRenderError::NoDevice;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    State& s = *state;
    s.interface = interface;
    s.device = device;
    s.update_mvp();

    strata::RenderMultisampling multisampling;
    // The supported counts are a bit mask in which each count is its own bit. With a mask of 7, a
    // request for 4 gives 7 & 4 = 4 and is taken; a request for 8 gives 0, and the description
    // keeps its default.
    if (sample_count >= 2 && (device->getSampleCountsSupported(kTargetFormat) & sample_count) != 0) {
        multisampling.sampleCount = sample_count;
    }

    const strata::RenderShaderFormat format = interface->getCapabilities().shaderFormat;
    std::span<const uint8_t> vertex_code;
    std::span<const uint8_t> pixel_code;
    if (format == strata::RenderShaderFormat::SPIRV) {
        vertex_code = uiRenderVertexSpirv();
        pixel_code = uiRenderPixelSpirv();
    } else if (format == strata::RenderShaderFormat::DXIL) {
        vertex_code = uiRenderVertexDxil();
        pixel_code = uiRenderPixelDxil();
    } else {
        result = UiRenderError::NoShaderFormat;
        return nullptr;
    }
    if (vertex_code.empty() || pixel_code.empty()) {
        result = UiRenderError::MissingShaderCode;
        return nullptr;
    }

    // One slot to begin with; start adds more when frames overlap. The buffers stay unmapped here
    // because start maps the slot it picks.
    s.frames.emplace_back();
    s.frames[0].vertex.usage = strata::RenderBufferFlags::VERTEX;
    s.frames[0].index.usage = strata::RenderBufferFlags::INDEX;
    s.allocate_dynamic_buffer(s.frames[0].vertex, kInitialVertexCapacity, false);
    s.allocate_dynamic_buffer(s.frames[0].index, kInitialIndexCapacity, false);

    strata::RenderSamplerDesc sampler;
    sampler.minFilter = strata::RenderFilter::LINEAR;
    sampler.magFilter = strata::RenderFilter::LINEAR;
    sampler.mipmapMode = strata::RenderMipmapMode::LINEAR;
    // Clamping keeps linear filtering at a texture's border from mixing in texels of the opposite
    // edge.
    sampler.addressU = strata::RenderTextureAddressMode::CLAMP;
    sampler.addressV = strata::RenderTextureAddressMode::CLAMP;
    sampler.addressW = strata::RenderTextureAddressMode::CLAMP;
    sampler.mipLODBias = -0.5f;
    sampler.maxAnisotropy = 16;
    sampler.anisotropyEnabled = false;
    sampler.comparisonEnabled = false;
    sampler.borderColor = strata::RenderBorderColor::OPAQUE_BLACK;
    sampler.minLOD = 0.0f;
    sampler.maxLOD = std::numeric_limits<float>::max();
    s.sampler = device->createSampler(sampler);

    s.vertex_shader = device->createShader(vertex_code.data(), vertex_code.size(), "VSMain", format);
    s.pixel_shader = device->createShader(pixel_code.data(), pixel_code.size(), "PSMain", format);

    const strata::RenderSampler* samplers[] = {s.sampler.get()};
    s.sampler_set_builder.begin();
    s.sampler_set_builder.addImmutableSampler(1, samplers, 1);
    const strata::RenderDescriptorSetDesc& sampler_layout = s.sampler_set_builder.end();
    s.sampler_set = device->createDescriptorSet(sampler_layout);
    s.texture_set_builder.begin();
    s.texture_descriptor = s.texture_set_builder.addRange(strata::RenderDescriptorRangeType::TEXTURE, 2, 1);
    s.texture_set_layout = s.texture_set_builder.end();

    strata::PipelineLayoutBuilder layout;
    layout.begin(false, true);
    layout.addPushConstant(0, 0, kPushConstantBytes, strata::RenderShaderStageFlags::VERTEX);
    // The order of these two calls fixes the set numbers: the sampler is set 0 and the texture set
    // 1, as the setGraphicsDescriptorSet calls assume.
    layout.addDescriptorSet(sampler_layout);
    layout.addDescriptorSet(s.texture_set_layout);
    layout.end();
    s.pipeline_layout = device->createPipelineLayout(layout.getDesc());

    strata::RenderGraphicsPipelineDesc pipeline;
    pipeline.pipelineLayout = s.pipeline_layout.get();
    pipeline.vertexShader = s.vertex_shader.get();
    pipeline.pixelShader = s.pixel_shader.get();
    pipeline.primitiveTopology = strata::RenderPrimitiveTopology::TRIANGLE_LIST;
    // The projection flips y and a document transform may mirror, so winding says nothing about
    // which triangles to show.
    pipeline.cullMode = strata::RenderCullMode::NONE;
    pipeline.renderTargetFormat[0] = kTargetFormat;
    // Colour is scaled by its alpha as it is written, while alpha is added at full weight.
    // Half-transparent red over a cleared target leaves red 0.5 and alpha 0.5, which is colour
    // already multiplied by alpha.
    pipeline.renderTargetBlend[0] = {true,
                                     strata::RenderBlend::SRC_ALPHA,
                                     strata::RenderBlend::INV_SRC_ALPHA,
                                     strata::RenderBlendOperation::ADD,
                                     strata::RenderBlend::ONE,
                                     strata::RenderBlend::INV_SRC_ALPHA,
                                     strata::RenderBlendOperation::ADD,
                                     strata::RenderColorWriteEnable::ALL};
    pipeline.renderTargetCount = 1;
    pipeline.inputSlots = &s.input_slot;
    pipeline.inputSlotsCount = 1;
    pipeline.inputElements = s.input_elements;
    pipeline.inputElementsCount = 3;
    s.pipeline = device->createGraphicsPipeline(pipeline);

    if (multisampling.sampleCount >= 2) {
        strata::RenderGraphicsPipelineDesc msaa = pipeline;
        msaa.multisampling = multisampling;
        s.msaa_pipeline = device->createGraphicsPipeline(msaa);
        strata::RenderGraphicsPipelineDesc composite = pipeline;
        // With SRC_ALPHA the red of 0.5 at alpha 0.5 would be scaled again to 0.25. A factor of
        // one adds it as it stands, over the output weighted by 0.5.
        composite.renderTargetBlend[0].srcBlend = strata::RenderBlend::ONE;
        s.composite_pipeline = device->createGraphicsPipeline(composite);

        strata::RenderBufferDesc triangle;
        triangle.size = sizeof(kScreenTriangle);
        triangle.heapType = strata::RenderHeapType::UPLOAD;
        triangle.flags = strata::RenderBufferFlags::VERTEX;
        // Written once here and not changed afterwards, so frames in flight can share it and it
        // needs no retiring.
        s.screen_triangle = device->createBuffer(triangle);
        void* mapped = s.screen_triangle->map();
        if (mapped == nullptr) {
            result = UiRenderError::BufferUnmappable;
            return nullptr;
        }
        std::memcpy(mapped, kScreenTriangle, sizeof(kScreenTriangle));
        s.screen_triangle->unmap();
    }

    s.copy_queue = device->createCommandQueue(strata::RenderCommandListType::COPY);
    s.copy_list = s.copy_queue->createCommandList();
    s.copy_fence = device->createCommandFence();

    std::unique_ptr<RmlRenderInterface_Glint_impl> made(new RmlRenderInterface_Glint_impl(std::move(state)));
    made->multisampling_ = multisampling;
    return made;
}

RmlRenderInterface_Glint_impl::RmlRenderInterface_Glint_impl(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because destroying the unique_ptr needs the complete State type.
RmlRenderInterface_Glint_impl::~RmlRenderInterface_Glint_impl() = default;

// Opens a frame on a list that is being recorded. It works out which earlier frames are done,
// frees what they held, binds the state common to all draws and maps a slot of geometry buffers.
// RenderGeometry then appends and draws until end closes the frame.
void RmlRenderInterface_Glint_impl::start(strata::RenderCommandList* list, uint32_t width, uint32_t height) {
    State& s = *state_;
    // A frame never ended gives its buffers back before they are mapped again.
    s.close_frame();
    // A minimised window has no pixels to draw into: no frame, no draws.
    s.list = nullptr;
    if (list == nullptr || width == 0 || height == 0 || width > s.max_texture_size() || height > s.max_texture_size()) {
        return;
    }
    s.list = list;
    const bool msaa = multisampling_.sampleCount >= 2;

    // The list's previous frame is done, and with it every frame before.
    auto [known, inserted] = s.list_serials.try_emplace(list, 0);
    // Take lists A and B in turn. Frame 1 on A uses slot 0. Frame 2 on B finds nothing done and
    // adds slot 1. Frame 3 on A marks serial 1 as done and takes slot 0 again, so two slots are
    // enough.
    if (!inserted) {
        s.completed_serial = std::max(s.completed_serial, known->second);
    }
    s.release_done();

    // Runs before size is overwritten below, since the comparison needs the previous frame's size.
    // It also runs before the serial goes up, so the old targets are retired under the last frame
    // that drew to them.
    if (msaa && (width != s.size[0] || height != s.size[1] || s.targets.msaa == nullptr)) {
        s.create_targets(width, height, multisampling_);
    }
    s.frame_serial++;
    known->second = s.frame_serial;

    // Bound once per frame. RenderGeometry sets only descriptor set 1 and the per-draw state, so
    // nothing else may change the pipeline or the sampler set on this list before end.
    list->setPipeline(msaa ? s.msaa_pipeline.get() : s.pipeline.get());
    list->setGraphicsPipelineLayout(s.pipeline_layout.get());
    list->setGraphicsDescriptorSet(s.sampler_set.get(), 0);

    s.size[0] = width;
    s.size[1] = height;
    s.projection = projection(width, height);
    s.update_mvp();

    // A slot whose last frame is done; a new one when every slot is in flight.
    s.frame = nullptr;
    for (State::FrameBuffers& slot : s.frames) {
        if (slot.serial <= s.completed_serial) {
            s.frame = &slot;
            break;
        }
    }
    if (s.frame == nullptr) {
        // Adding a slot may move the others, which is harmless here because frame is null and is
        // set only after the new slot exists.
        State::FrameBuffers& slot = s.frames.emplace_back();
        slot.vertex.usage = strata::RenderBufferFlags::VERTEX;
        slot.index.usage = strata::RenderBufferFlags::INDEX;
        s.allocate_dynamic_buffer(slot.vertex, kInitialVertexCapacity, false);
        s.allocate_dynamic_buffer(slot.index, kInitialIndexCapacity, false);
        s.frame = &slot;
    }
    s.frame->serial = s.frame_serial;
    for (State::DynamicBuffer* dynamic : {&s.frame->vertex, &s.frame->index}) {
        // The GPU is done with the slot, so its bytes can be overwritten from the start. If
        // mapping fails, append refuses and the draws that need it are dropped.
        dynamic->used = 0;
        dynamic->mapped = static_cast<uint8_t*>(dynamic->buffer->map());
    }

    // Without multisampling no framebuffer is set here, so the draws go to the one the caller has
    // already bound to the list.
    if (msaa) {
        const strata::RenderTextureBarrier to_write{s.targets.msaa.get(), strata::RenderTextureLayout::COLOR_WRITE};
        list->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &to_write, 1);
        list->setFramebuffer(s.targets.framebuffer.get());
        // Transparent black leaves the output as it was wherever no UI is drawn: the composite
        // adds 0 and keeps the output at weight 1 - 0.
        const float clear[4] = {0, 0, 0, 0};
        list->clearColor(0, clear);
    }
}

// Takes the same list that start was given. With multisampling it resolves the UI and blends it
// over the output, whose format must match the pipelines' target format. With a null output that
// step is skipped and the frame is only closed.
void RmlRenderInterface_Glint_impl::end(strata::RenderCommandList* list, strata::RenderFramebuffer* output) {
    State& s = *state_;
    if (s.list == nullptr) {
        return;
    }
    if (multisampling_.sampleCount >= 2 && output != nullptr) {
        const strata::RenderTextureBarrier to_resolve[] = {
            {s.targets.msaa.get(), strata::RenderTextureLayout::RESOLVE_SOURCE},
            {s.targets.resolve.get(), strata::RenderTextureLayout::RESOLVE_DEST},
        };
        list->barriers(strata::RenderBarrierStages::COPY, nullptr, 0, to_resolve, 2);
        list->resolveTexture(s.targets.resolve.get(), s.targets.msaa.get());
        // The composite pass samples the resolved image, so it has to leave the resolve layout
        // before the draw.
        const strata::RenderTextureBarrier to_read{s.targets.resolve.get(), strata::RenderTextureLayout::SHADER_READ};
        list->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &to_read, 1);
        list->setFramebuffer(output);
        list->setPipeline(s.composite_pipeline.get());
        list->setGraphicsPipelineLayout(s.pipeline_layout.get());
        list->setGraphicsDescriptorSet(s.sampler_set.get(), 0);
        list->setGraphicsDescriptorSet(s.targets.composite.get(), 1);
        // A frame without geometry has set no viewport yet.
        const strata::RenderViewport viewport{0, 0, float(s.size[0]), float(s.size[1]), 0, 1};
        list->setViewports(&viewport, 1);
        const strata::RenderRect scissor{0, 0, int32_t(s.size[0]), int32_t(s.size[1])};
        list->setScissors(&scissor, 1);
        const strata::RenderVertexBufferView view{{s.screen_triangle.get(), 0}, sizeof(kScreenTriangle)};
        list->setVertexBuffers(0, &view, 1, &s.input_slot);
        PushConstants constants{};
        // The triangle is already in clip space, so the identity matrix and the zeroed translation
        // pass it through. It reaches past the target: the corner at (1, -1) gets u = (1 + 1) / 2
        // = 1 and v = (1 + 1) / 2 = 1.
        std::memcpy(constants.mvp, identity().data(), sizeof(constants.mvp));
        list->setGraphicsPushConstants(0, &constants, 0, kPushConstantBytes);
        list->drawInstanced(3, 1, 0, 0);
    }
    s.close_frame();
}

// Can be called from several threads, as it touches only the atomic counter and the concurrent
// queue. Name and bytes are copied, so the caller may free its own. The image becomes visible to
// documents at the next LoadTexture.
void RmlRenderInterface_Glint_impl::queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) {
    // A full queue that cannot grow drops the image; documents then show
    // the transparent placeholder.
    const uint64_t sequence = state_->image_sequence.fetch_add(1, std::memory_order_relaxed);
    (void)state_->image_queue.enqueue(State::QueuedImage{ImageFromBytes{source, bytes}, false, sequence});
}

// Drops only the stored encoded bytes, at the next drain. Textures already made from them live
// until ReleaseTexture.
void RmlRenderInterface_Glint_impl::release_image(const std::string& source) {
    // Relaxed order is enough, because only distinct, rising numbers are needed; the queue itself
    // hands the data across threads.
    const uint64_t sequence = state_->image_sequence.fetch_add(1, std::memory_order_relaxed);
    (void)state_->image_queue.enqueue(State::QueuedImage{ImageFromBytes{source, {}}, true, sequence});
}

// Copies one draw's vertices and indices into the frame's buffers and records it. The checks, the
// built-in texture and the copies come before the first command on the list, so a refused draw
// leaves the list untouched.
void RmlRenderInterface_Glint_impl::RenderGeometry(doc::Vertex* vertices, int num_vertices, int* indices,
                                                   int num_indices, doc::TextureHandle texture,
                                                   const doc::Vector2f& translation) {
    State& s = *state_;
    if (s.list == nullptr || vertices == nullptr || indices == nullptr || num_vertices <= 0 || num_indices <= 0) {
        return;
    }
    // An index past the vertices would read another draw's geometry.
    for (int i = 0; i < num_indices; i++) {
        if (indices[i] < 0 || indices[i] >= num_vertices) {
            return;
        }
    }
    // The built-in textures are made on first use: handle 0 is one opaque white pixel, handle 1
    // one fully transparent pixel. If creation fails the draw is dropped and the next one tries
    // again.
    if (texture <= 1 && !s.textures.contains(texture)) {
        const uint8_t pixel[4] = {uint8_t(texture == 0 ? 0xFF : 0), uint8_t(texture == 0 ? 0xFF : 0),
                                  uint8_t(texture == 0 ? 0xFF : 0), uint8_t(texture == 0 ? 0xFF : 0)};
        if (!s.create_texture(texture, pixel, 1, 1)) {
            return;
        }
    }
    auto found = s.textures.find(texture);
    if (found == s.textures.end()) {
        return; // never given out, or released
    }
    uint32_t vertex_offset = 0;
    uint32_t index_offset = 0;
    const uint64_t vertex_bytes = uint64_t(num_vertices) * kVertexBytes;
    const uint64_t index_bytes = uint64_t(num_indices) * kIndexBytes;
    // Either append may swap in a new buffer, so the views below have to be built afterwards. If
    // the vertices fit but the indices do not, the vertex bytes stay used until the slot is reset.
    if (!s.append(s.frame->vertex, vertices, vertex_bytes, vertex_offset) ||
        !s.append(s.frame->index, indices, index_bytes, index_offset)) {
        return;
    }
    strata::RenderCommandList* list = s.list;
    const strata::RenderViewport viewport{0, 0, float(s.size[0]), float(s.size[1]), 0, 1};
    list->setViewports(&viewport, 1);
    // Vulkan takes no rectangle starting left of or above the target.
    strata::RenderRect scissor{0, 0, int32_t(s.size[0]), int32_t(s.size[1])};
    if (s.scissor_enabled) {
        // Added in 64 bits so that a large x plus width cannot overflow. A negative width counts
        // as zero and gives an empty rectangle.
        const int64_t right = int64_t(s.scissor[0]) + std::max(0, s.scissor[2]);
        const int64_t bottom = int64_t(s.scissor[1]) + std::max(0, s.scissor[3]);
        scissor.left = int32_t(std::clamp<int64_t>(s.scissor[0], 0, s.size[0]));
        scissor.top = int32_t(std::clamp<int64_t>(s.scissor[1], 0, s.size[1]));
        // With x = -10 and width 50 the right edge is 40 and the left clamps to 0, so 40 pixels
        // remain, not 50. Using the clamped left as the lower bound keeps right from falling below
        // it, even for a region wholly outside.
        scissor.right = int32_t(std::clamp<int64_t>(right, scissor.left, s.size[0]));
        scissor.bottom = int32_t(std::clamp<int64_t>(bottom, scissor.top, s.size[1]));
    }
    list->setScissors(&scissor, 1);
    const strata::RenderIndexBufferView index_view{
        {s.frame->index.buffer.get(), index_offset}, uint32_t(index_bytes), strata::RenderFormat::R32_UINT};
    list->setIndexBuffer(&index_view);
    const strata::RenderVertexBufferView vertex_view{{s.frame->vertex.buffer.get(), vertex_offset},
                                                     uint32_t(vertex_bytes)};
    list->setVertexBuffers(0, &vertex_view, 1, &s.input_slot);
    State::TextureRecord& record = found->second;
    // A texture arrives here in the layout its upload left it in. The barrier goes on the frame's
    // list, ahead of the first draw that samples it.
    if (!record.in_shader_read) {
        const strata::RenderTextureBarrier to_read{record.texture.get(), strata::RenderTextureLayout::SHADER_READ};
        list->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &to_read, 1);
        record.in_shader_read = true;
    }
    list->setGraphicsDescriptorSet(record.set.get(), 1);
    PushConstants constants{};
    std::memcpy(constants.mvp, s.mvp.data(), sizeof(constants.mvp));
    constants.translation[0] = translation.x;
    constants.translation[1] = translation.y;
    list->setGraphicsPushConstants(0, &constants, 0, kPushConstantBytes);
    // The base vertex is 0 because the vertex view starts at this draw's own first vertex, so the
    // document's indices can be used unchanged.
    list->drawIndexedInstanced(uint32_t(num_indices), 1, 0, 0, 0);
}

void RmlRenderInterface_Glint_impl::EnableScissorRegion(bool enable) {
    state_->scissor_enabled = enable;
}

// Stored even while the region is disabled, and not reset by start, so the values carry over from
// frame to frame until they are set again.
void RmlRenderInterface_Glint_impl::SetScissorRegion(int x, int y, int width, int height) {
    state_->scissor[0] = x;
    state_->scissor[1] = y;
    state_->scissor[2] = width;
    state_->scissor[3] = height;
}

// A name with no stored image still succeeds, with the transparent placeholder and a size of 1 by
// 1. False means that decoding or the copy failed, and then the handle is left unset.
bool RmlRenderInterface_Glint_impl::LoadTexture(doc::TextureHandle& texture_handle, doc::Vector2i& texture_dimensions,
                                                const std::string& source) {
    State& s = *state_;
    // Comes before the lookup, so an image queued just before this call is found.
    s.drain_image_queue();
    auto image = s.images.find(source);
    if (image == s.images.end()) {
        texture_handle = 1;
        texture_dimensions = {1, 1};
        return true;
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(image->second.data()), image->second.size());
    // Receives the staging buffer the decoder copies from. It must live until submit_copy has
    // waited, which is why it is reset only after that.
    std::unique_ptr<strata::RenderBuffer> upload;
    s.copy_list->begin();
    DecodedUiTexture decoded = decode_ui_texture(s.device, s.copy_list.get(), bytes, upload);
    // The list is ended and submitted even if decoding failed, so it is closed and ready for the
    // next begin; the result is checked afterwards.
    s.copy_list->end();
    const bool copied = s.submit_copy();
    upload.reset();
    if (decoded.texture == nullptr || !copied) {
        return false;
    }
    texture_handle = s.next_handle++;
    texture_dimensions = {int(decoded.width), int(decoded.height)};
    State::TextureRecord record;
    record.set = s.texture_set(decoded.texture.get());
    record.texture = std::move(decoded.texture);
    s.textures.try_emplace(texture_handle, std::move(record));
    return true;
}

// Empty dimensions or no pixels give handle 0, the white texture, and count as success. Otherwise
// the source must hold x * y * 4 tightly packed bytes.
bool RmlRenderInterface_Glint_impl::GenerateTexture(doc::TextureHandle& texture_handle, const unsigned char* source,
                                                    const doc::Vector2i& source_dimensions) {
    State& s = *state_;
    if (source_dimensions.x <= 0 || source_dimensions.y <= 0 || source == nullptr) {
        texture_handle = 0;
        return true;
    }
    // The number is used up even when creation fails, and texture_handle is written only on
    // success.
    const doc::TextureHandle handle = s.next_handle++;
    if (!s.create_texture(handle, source, uint32_t(source_dimensions.x), uint32_t(source_dimensions.y))) {
        return false;
    }
    texture_handle = handle;
    return true;
}

void RmlRenderInterface_Glint_impl::ReleaseTexture(doc::TextureHandle texture) {
    State& s = *state_;
    // The built-in textures are shared by every draw that names them, so they are not released.
    if (texture <= 1) {
        return;
    }
    auto found = s.textures.find(texture);
    if (found == s.textures.end()) {
        return;
    }
    // Draws of frames in flight may still sample it.
    State::Retired entry;
    entry.serial = s.retire_serial();
    entry.texture = std::move(found->second);
    // The handle stops working at once, and later draws with it return early, while the texture
    // itself waits in the retired list.
    s.textures.erase(found);
    s.retired.push_back(std::move(entry));
}

// Null means no transform. The change affects only later draws, since earlier ones already have
// their matrix recorded as push constants.
void RmlRenderInterface_Glint_impl::SetTransform(const doc::Matrix4f* transform) {
    state_->transform = transform != nullptr ? transform->m : identity();
    state_->update_mvp();
}

namespace {

// Owned by the UI state: made in its initialise hook, gone in its
// de-initialise hook.
std::unique_ptr<RmlRenderInterface_Glint_impl>& render_interface_slot() {
    static std::unique_ptr<RmlRenderInterface_Glint_impl> slot;
    return slot;
}

} // namespace

UiRenderError create_render_interface(strata::RenderInterface* interface, strata::RenderDevice* device) {
    // The old interface is destroyed before the new one is built, so the two never exist together.
    // If creation fails the slot stays empty and the getters below return null.
    render_interface_slot().reset();
    UiRenderError error = UiRenderError::None;
    render_interface_slot() = RmlRenderInterface_Glint_impl::create(interface, device, &error);
    return error;
}

// The slot keeps ownership. The pointer is valid until the next create_render_interface or
// destroy_render_interface call.
RmlRenderInterface_Glint_impl* get_render_interface() {
    return render_interface_slot().get();
}

doc::RenderInterfaceCompatibility* get_rml_render_interface() {
    return render_interface_slot().get();
}

// Destroying the state frees retired objects whatever their serial and does not wait for the GPU,
// so the caller must make sure no frame is still in flight. With an empty slot this does nothing.
void destroy_render_interface() {
    render_interface_slot().reset();
}

} // namespace xlateui
