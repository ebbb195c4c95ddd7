/*
 * Moves a workload's CPU streams into GPU buffers and sizes the buffers that GPU passes write. A
 * fixed table describes each uploaded stream; queueUploads turns it into a cached request list,
 * then refreshes only the sources and ranges before handing the list to the uploader. Output
 * buffers grow on demand without keeping their contents, and the two reset methods rewind write
 * offsets but leave the buffers in place. Stream counts must be current before queueUploads runs,
 * since it reads them and not the vectors' sizes.
 */
#include <cstdio>
#include <limits>

#include "workers/render_worker.h"
#include "workload/workload.h"

namespace Glint {

namespace {

using strata::RenderBufferFlags;
using strata::RenderFormat;

constexpr RenderBufferFlags kTyped = RenderBufferFlags::FORMATTED;
constexpr RenderBufferFlags kTypedStorage = RenderBufferFlags::FORMATTED | RenderBufferFlags::STORAGE;
constexpr RenderBufferFlags kStorage = RenderBufferFlags::STORAGE;
constexpr RenderBufferFlags kVertexOutput =
    RenderBufferFlags::VERTEX | RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS;
constexpr RenderBufferFlags kWorldOutput = RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS;

// One request per uploaded stream, in holder order.
struct RequestShape {
    Holder holder;
    CountedStream stream;
    // Bytes per counted entry: a stride of 4 with R32_FLOAT means the stream is counted in floats,
    // not in whole vertices.
    uint64_t stride;
    RenderBufferFlags flags;
    // Empty exactly where the flags lack FORMATTED. NormalColors lists two formats, so the same
    // bytes can be read as unsigned or signed.
    std::vector<RenderFormat> formats;
};

// Built once, on first use. Entry i here belongs to uploads_[i], so the order must not change
// while requests are cached. A new entry also needs a case in streamData and a count set in
// DrawData::updateStreamCounts.
const std::vector<RequestShape>& requestShapes() {
    static const std::vector<RequestShape> shapes = {
        {Holder::Positions, CountedStream::Positions, 4, kTyped, {RenderFormat::R32_FLOAT}},
        {Holder::Velocities, CountedStream::Velocities, 4, kTyped, {RenderFormat::R32_FLOAT}},
        {Holder::Texcoords, CountedStream::Texcoords, 4, kTyped, {RenderFormat::R32_FLOAT}},
        {Holder::TexcoordVelocities, CountedStream::TexcoordVelocities, 4, kTyped, {RenderFormat::R32_FLOAT}},
        {Holder::NormalColors,
         CountedStream::NormalColors,
         1,
         kTypedStorage,
         {RenderFormat::R8_UINT, RenderFormat::R8_SINT}},
        {Holder::ViewProjIndices, CountedStream::ViewProjIndices, 2, kTypedStorage, {RenderFormat::R16_UINT}},
        {Holder::WorldIndices, CountedStream::WorldIndices, 2, kTypedStorage, {RenderFormat::R16_UINT}},
        {Holder::FogIndices, CountedStream::FogIndices, 2, kTypedStorage, {RenderFormat::R16_UINT}},
        {Holder::LightIndices, CountedStream::LightIndices, 2, kTypedStorage, {RenderFormat::R16_UINT}},
        {Holder::LightCounts, CountedStream::LightCounts, 1, kTypedStorage, {RenderFormat::R8_UINT}},
        {Holder::LookAtIndices, CountedStream::LookAtIndices, 2, kTypedStorage, {RenderFormat::R16_UINT}},
        {Holder::FaceIndices, CountedStream::FaceIndices, 4, RenderBufferFlags::INDEX | kStorage, {}},
        {Holder::ModifyRecords, CountedStream::ModifyRecords, 4, kTyped, {RenderFormat::R32_UINT}},
        {Holder::RdpParams, CountedStream::RdpParams, sizeof(RDPParams), kStorage, {}},
        {Holder::RenderParams, CountedStream::RenderParams, sizeof(RenderParams), kStorage, {}},
        {Holder::RenderIndices, CountedStream::RenderIndices, sizeof(RenderIndices), kStorage, {}},
        {Holder::RdpTiles, CountedStream::RdpTiles, sizeof(RDPTile), kStorage, {}},
        {Holder::RspViewports, CountedStream::RspViewports, sizeof(RSPViewport), kStorage, {}},
        {Holder::RspFogs, CountedStream::RspFogs, sizeof(RSPFog), kStorage, {}},
        {Holder::RspLights, CountedStream::RspLights, sizeof(RSPLight), kStorage, {}},
        {Holder::RspLookAts, CountedStream::RspLookAts, sizeof(RSPLookAt), kStorage, {}},
        {Holder::RawPositions, CountedStream::RawPositions, 4, RenderBufferFlags::VERTEX, {}},
        {Holder::RawTexcoords, CountedStream::RawTexcoords, 4, RenderBufferFlags::VERTEX, {}},
        {Holder::RawColors, CountedStream::RawColors, 4, RenderBufferFlags::VERTEX, {}},
    };
    return shapes;
}

// Streams that are counted but not uploaded here, such as CallMaterials and GpuTiles, reach the
// default and give null. The pointer holds only until the vector next reallocates.
const void* streamData(const DrawData& d, CountedStream stream) {
    switch (stream) {
        case CountedStream::Positions:
            return d.positions.data();
        case CountedStream::Velocities:
            return d.velocities.data();
        case CountedStream::Texcoords:
            return d.texcoords.data();
        case CountedStream::TexcoordVelocities:
            return d.texcoordVelocities.data();
        case CountedStream::NormalColors:
            return d.normalColors.data();
        case CountedStream::ViewProjIndices:
            return d.viewProjIndices.data();
        case CountedStream::WorldIndices:
            return d.worldIndices.data();
        case CountedStream::FogIndices:
            return d.fogIndices.data();
        case CountedStream::LightIndices:
            return d.lightIndices.data();
        case CountedStream::LightCounts:
            return d.lightCounts.data();
        case CountedStream::LookAtIndices:
            return d.lookAtIndices.data();
        case CountedStream::FaceIndices:
            return d.faceIndices.data();
        case CountedStream::ModifyRecords:
            return d.modifyRecords.data();
        case CountedStream::RdpParams:
            return d.rdpParams.data();
        case CountedStream::RenderParams:
            return d.renderParams.data();
        case CountedStream::RenderIndices:
            return d.renderIndices.data();
        case CountedStream::RdpTiles:
            return d.rdpTiles.data();
        case CountedStream::RspViewports:
            return d.rspViewports.data();
        case CountedStream::RspFogs:
            return d.rspFogs.data();
        case CountedStream::RspLights:
            return d.rspLights.data();
        case CountedStream::RspLookAts:
            return d.rspLookAts.data();
        case CountedStream::RawPositions:
            return d.rawPositions.data();
        case CountedStream::RawTexcoords:
            return d.rawTexcoords.data();
        case CountedStream::RawColors:
            return d.rawColors.data();
        default:
            return nullptr;
    }
}

// Bytes for `count` entries of `entryBytes` grown by half, in 256-byte
// steps, never below 256; saturates instead of wrapping.
uint64_t outputCapacity(uint64_t count, uint64_t entryBytes) {
    constexpr uint64_t kLimit = std::numeric_limits<uint64_t>::max() / 4;
    // Dividing the limit tests the tripled size without computing it, so nothing can wrap: with
    // 16-byte entries the bound is kLimit / 48. The entry size must not be zero; callers pass 4, 8
    // or 16.
    if (count > kLimit / (entryBytes * 3)) {
        return kLimit;
    }
    return BufferUploader::allocationSize(count * entryBytes);
}

} // namespace

// Flags, formats and holders are set up on the first call and again when the raytracing capability
// changes; sources and ranges are refreshed on every call. Nothing is marked as uploaded here, so
// a second call before DrawData::markUploaded requests the same entries again.
void DrawBuffers::queueUploads(const DrawData& drawData, RenderWorker* worker, BufferUploader* uploader) {
    const bool raytracing = worker->device->getCapabilities().raytracing;
    const std::vector<RequestShape>& shapes = requestShapes();
    if (uploads_.size() != shapes.size() || raytracing != raytracingUses_) {
        uploads_.assign(shapes.size(), {});
        for (std::size_t i = 0; i < shapes.size(); i++) {
            BufferUploader::Upload& upload = uploads_[i];
            upload.stride = shapes[i].stride;
            upload.bufferFlags = shapes[i].flags;
            if (raytracing && shapes[i].holder == Holder::FaceIndices) {
                upload.bufferFlags |= RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT;
            }
            upload.formats = shapes[i].formats;
            // Kept across calls, so the holder must stay at this address while the cached list is
            // in use.
            upload.buffers = &holder(shapes[i].holder);
        }
        raytracingUses_ = raytracing;
    }
    for (std::size_t i = 0; i < shapes.size(); i++) {
        const StreamCount& count = drawData.count(shapes[i].stream);
        BufferUploader::Upload& upload = uploads_[i];
        // Fetched on every call, because a vector that has grown since the last one may have moved
        // its storage.
        upload.source = streamData(drawData, shapes[i].stream);
        // Entries already sent are left out: with 300 uploaded and 420 current, the new entries
        // are 300 to 419. Equal counts leave nothing to send.
        upload.first = count.uploaded;
        upload.last = count.current;
    }
    uploader->submit(worker, uploads_);
}

// Checks each output against its own capacity, since entry sizes differ. Growing discards the old
// contents, so this has to run before the passes that write the buffers.
void DrawBuffers::ensureOutputBuffers(RenderWorker* worker, uint64_t vertexCount, uint64_t testedIndexCount) {
    strata::RenderDevice* device = worker->device;
    const bool raytracing = device->getCapabilities().raytracing;
    struct Shape {
        OutputBufferKind kind;
        uint64_t entryBytes;
        RenderBufferFlags flags;
    };
    const Shape perVertex[] = {
        {OutputBufferKind::TransformedPositions, 16, kVertexOutput},
        {OutputBufferKind::Texcoords, 8, kVertexOutput},
        {OutputBufferKind::Colors, 16, kVertexOutput},
        {OutputBufferKind::WorldPositions, 16,
         raytracing ? kWorldOutput | RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT : kWorldOutput},
        {OutputBufferKind::WorldNormals, 16, kWorldOutput},
        {OutputBufferKind::WorldVelocities, 16, kWorldOutput},
    };
    const auto grow = [device](OutputBuffer& out, uint64_t count, uint64_t entryBytes, RenderBufferFlags flags) {
        // A buffer exists from the first pass on, so no pass binds null.
        const bool fits = out.buffer != nullptr && count <= out.capacity / entryBytes;
        if (fits) {
            return;
        }
        const uint64_t capacity = outputCapacity(count, entryBytes);
        // The old buffer is released before the new one is made, so the two need not occupy memory
        // together. The GPU must have finished with it by then.
        out.buffer.reset();
        out.buffer = device->createBuffer({capacity, strata::RenderHeapType::DEFAULT, flags});
        // After a failed creation the pointer is null and the capacity 0, so the next call tries
        // again.
        out.capacity = out.buffer != nullptr ? capacity : 0;
        out.writeOffset = 0;
    };
    for (const Shape& shape : perVertex) {
        grow(output(shape.kind), vertexCount, shape.entryBytes, shape.flags);
    }
    grow(output(OutputBufferKind::TestedFaceIndices), testedIndexCount, 4,
         RenderBufferFlags::INDEX | RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);
}

// Rewinds the offsets only; buffers and capacities stay, so later output can overwrite from the
// start.
void DrawBuffers::resetVertexOutputOffsets() {
    output(OutputBufferKind::TransformedPositions).writeOffset = 0;
    output(OutputBufferKind::Texcoords).writeOffset = 0;
    output(OutputBufferKind::Colors).writeOffset = 0;
}

// Separate from the vertex outputs so that either group can be rewound alone; Workload::reset
// rewinds both.
void DrawBuffers::resetWorldOutputOffsets() {
    output(OutputBufferKind::WorldPositions).writeOffset = 0;
    output(OutputBufferKind::WorldNormals).writeOffset = 0;
    output(OutputBufferKind::WorldVelocities).writeOffset = 0;
}

} // namespace Glint
