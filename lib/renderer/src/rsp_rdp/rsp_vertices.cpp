// Vertex loads and what the RSP records for them: raw attributes into the
// workload's per-vertex streams with the indices of the transforms, lights,
// fog and look-at in force, and the CPU clip and screen positions that
// triangle bounds, depth branches and modifications need. Light, fog,
// look-at and texture commands, vertex modification and depth branches.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "rsp_rdp/model_state.h"
#include "rsp_rdp/rsp.h"
#include "workload/workload.h"
#include "xlate/rdram.h"

namespace Glint {

namespace {

// Geometry mode bits. Texture generation takes effect only together with lighting, and the linear
// bit matters only while generation is on.
constexpr uint32_t kGeometryFog = 0x00010000;
constexpr uint32_t kGeometryLighting = 0x00020000;
constexpr uint32_t kGeometryTextureGen = 0x00040000;
constexpr uint32_t kGeometryTextureGenLinear = 0x00080000;
constexpr uint32_t kGeometryPointLighting = 0x00400000;
// Bytes a vertex takes in RDRAM for each load format. addVertices also divides by them to turn an
// address into a vertex number. Slots stay 16 bytes whichever format filled them.
constexpr uint32_t kN64VertexBytes = 16;
constexpr uint32_t kIndexedVertexBytes = 12;
constexpr uint32_t kExtendedVertexBytes = 24;

// Slots and light records keep the RDRAM word layout: N64 byte k sits at
// host byte k ^ 3 and halfword k at k ^ 2 (bytes).
uint8_t n64Byte(const uint8_t* record, uint32_t k) {
    return record[k ^ 3];
}
int8_t n64SignedByte(const uint8_t* record, uint32_t k) {
    return static_cast<int8_t>(record[k ^ 3]);
}
int16_t n64Half(const uint8_t* record, uint32_t k) {
    uint16_t v;
    // k has to be even. The halfword at N64 byte 8 is read from host byte 10, and memcpy keeps the
    // access free of alignment and aliasing trouble.
    std::memcpy(&v, record + (k ^ 2), 2);
    return static_cast<int16_t>(v);
}
void setN64Byte(uint8_t* record, uint32_t k, uint8_t v) {
    record[k ^ 3] = v;
}
void setN64Half(uint8_t* record, uint32_t k, uint16_t v) {
    std::memcpy(record + (k ^ 2), &v, 2);
}

// The vector is a row on the left of the matrix, so (1, 0, 0) gives rows[0]. The result is not
// normalised here.
Vector4 rotate(const RotationRows& r, float x, float y, float z) {
    Vector4 out;
    for (int c = 0; c < 3; c++) {
        out[c] = x * r.rows[0][c] + y * r.rows[1][c] + z * r.rows[2][c];
    }
    return out;
}

// The override's first float: (address - base) / divisor vertices in, three
// floats each; false when the source lies before its base.
bool overrideStart(const VertexOverride& o, uint32_t address, uint32_t divisor, uint64_t& firstFloat) {
    // Without this test the unsigned subtraction would wrap to a huge vertex number.
    if (address < o.baseAddress) {
        return false;
    }
    // With base 0x1000, address 0x1040 and divisor 16, the batch starts 4 vertices in, at float
    // 12.
    firstFloat = uint64_t(address - o.baseAddress) / divisor * 3;
    return true;
}

// Elements are named by index because push_back may move the storage while the copy runs.
template <typename T>
void duplicate(std::vector<T>& stream, std::size_t first, std::size_t count) {
    for (std::size_t i = 0; i < count; i++) {
        stream.push_back(stream[first + i]);
    }
}

} // namespace

// ---- Loads ----------------------------------------------------------------

void RSP::setVertex(uint32_t segmentedAddress, uint32_t count, uint32_t firstSlot) {
    // The checks come before any slot or stream is touched, so a rejected load leaves both as they
    // were.
    if (firstSlot > kVertexSlots - 1 || firstSlot + count > kVertexSlots || count == 0) {
        return;
    }
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, count * kN64VertexBytes)) {
        return;
    }
    const uint8_t* source = stateRDRAM(*state) + address;
    for (uint32_t i = 0; i < count; i++) {
        // A plain byte copy keeps the RDRAM word order that n64Byte and n64Half undo, which holds
        // only when the address lies on a word boundary.
        std::memcpy(vertices[firstSlot + i].data(), source + i * kN64VertexBytes, kN64VertexBytes);
    }
    addVertices(address, firstSlot, firstSlot + count, VertexBatch::N64);
}

void RSP::setVertexIndexedColor(uint32_t segmentedAddress, uint32_t count, uint32_t firstSlot) {
    if (firstSlot >= kVertexSlots || firstSlot + count > kVertexSlots || count == 0) {
        return;
    }
    const uint32_t resolved = fromSegmented(segmentedAddress);
    const bool extended = stateExtendedRDRAM(*state) && (resolved & 0x80000000u) != 0;
    // Both masks clear the low two bits to align the address to a word. With extended RDRAM,
    // 0x81123456 becomes 0x01123454; otherwise only 24 bits stay and it becomes 0x00123454.
    const uint32_t address = resolved & (extended ? 0x7FFFFFFCu : 0xFFFFFCu);
    if (!readableRange(address, count * kIndexedVertexBytes)) {
        return;
    }
    const uint8_t* rdram = stateRDRAM(*state);
    const uint32_t window = xlate::kRdramWindowStart;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t v = window | (address + i * kIndexedVertexBytes);
        uint8_t* slot = vertices[firstSlot + i].data();
        // The 12-byte record has nothing for the halfword at 6, and an unreadable colour leaves
        // bytes 12 to 15 unset, so old slot contents must be cleared first.
        std::memset(slot, 0, kN64VertexBytes);
        for (uint32_t k = 0; k < 3; k++) {
            // The accessor returns the halfword's value and setN64Half puts it back in the swapped
            // layout, so addVertices can read this slot like one filled by setVertex.
            setN64Half(slot, 2 * k, xlate::rd_u16(rdram, v + 2 * k));
        }
        setN64Half(slot, 8, xlate::rd_u16(rdram, v + 8));
        setN64Half(slot, 10, xlate::rd_u16(rdram, v + 10));
        // The index is a byte offset into the colour table.
        const uint32_t colorAddress = colorTableAddress + xlate::rd_u8(rdram, v + 7);
        // An unreadable colour leaves the vertex with zero colour and alpha; the vertex itself
        // still joins the batch.
        if (readableRange(colorAddress, 4)) {
            const uint32_t rgba = xlate::rd_u32(rdram, window | colorAddress);
            for (uint32_t k = 0; k < 4; k++) {
                // The top byte goes first: 0x11223344 fills bytes 12 to 15 with 0x11, 0x22, 0x33
                // and 0x44.
                setN64Byte(slot, 12 + k, static_cast<uint8_t>(rgba >> (24 - 8 * k)));
            }
        }
    }
    addVertices(address, firstSlot, firstSlot + count, VertexBatch::IndexedColor);
}

void RSP::setVertexExtended(uint32_t segmentedAddress, uint32_t count, uint32_t firstSlot) {
    if (firstSlot >= kVertexSlots || firstSlot + count > kVertexSlots || count == 0) {
        return;
    }
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, count * kExtendedVertexBytes)) {
        return;
    }
    const uint8_t* rdram = stateRDRAM(*state);
    DrawData& data = stateWorkload(*state).drawData;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t offset = address + i * kExtendedVertexBytes;
        const uint32_t v = xlate::kRdramWindowStart | offset;
        // The first 16 bytes are an ordinary vertex and the previous position follows at byte 16.
        // An x of 120 now and 100 before gives a velocity of 20. The int32 difference holds even
        // the widest gap, 65535.
        for (uint32_t k = 0; k < 3; k++) {
            const int32_t now = xlate::rd_s16(rdram, v + 2 * k);
            const int32_t before = xlate::rd_s16(rdram, v + 16 + 2 * k);
            data.velocities.push_back(static_cast<float>(now - before));
        }
        // Both velocity streams are filled here, so addVertices skips its zero entries for this
        // batch kind. Adding them in both places, or in neither, would put these streams out of
        // step with the others.
        data.texcoordVelocities.insert(data.texcoordVelocities.end(), {0.0f, 0.0f});
        std::memcpy(vertices[firstSlot + i].data(), rdram + offset, kN64VertexBytes);
    }
    addVertices(address, firstSlot, firstSlot + count, VertexBatch::Extended);
}

void RSP::setColorTable(uint32_t segmentedAddress) {
    // The address is resolved when the command arrives, unlike the override addresses, which are
    // resolved at each vertex load.
    colorTableAddress = fromSegmentedMasked(segmentedAddress);
}

// ---- The batch --------------------------------------------------------------

void RSP::recordLights() {
    DrawData& data = stateWorkload(*state).drawData;
    lightsRecorded = static_cast<int>(data.rspLights.size());
    // The ambient light follows the directional ones, so a lightCount of 2 records three lights.
    lightsRecordedCount = lightCount + 1;
    const bool points = (geometryMode() & kGeometryPointLighting) != 0 && statePointLighting(*state) != 0;
    for (int n = 0; n <= lightCount; n++) {
        const uint8_t* l = lights[static_cast<std::size_t>(n)].data();
        RSPLight record = {};
        for (uint32_t c = 0; c < 3; c++) {
            record.col[c] = static_cast<float>(n64Byte(l, c)) / 255.0f;
            record.colc[c] = static_cast<float>(n64Byte(l, 4 + c)) / 255.0f;
        }
        // Once point lighting is on, a nonzero byte 3 marks this record as a point light. It is
        // also the kc factor, and bytes 8 to 13 then hold a 16-bit position instead of a signed
        // byte direction.
        if (points && n64Byte(l, 3) != 0) {
            for (uint32_t c = 0; c < 3; c++) {
                record.posDir[c] = static_cast<float>(n64Half(l, 8 + 2 * c));
            }
            record.kc = n64Byte(l, 3);
            record.kl = n64Byte(l, 7);
            record.kq = n64Byte(l, 14);
        } else {
            // Directions are rotated by the adjustment in force at recording time. The kc, kl and
            // kq factors stay 0 from the initialiser.
            const Vector4 d = rotate(adjustmentRotation, static_cast<float>(n64SignedByte(l, 8)),
                                     static_cast<float>(n64SignedByte(l, 9)), static_cast<float>(n64SignedByte(l, 10)));
            record.posDir[0] = d.x;
            record.posDir[1] = d.y;
            record.posDir[2] = d.z;
        }
        data.rspLights.push_back(record);
    }
    stateUpdateDrawStatus(*state, DrawAttribute::Lights);
    // Later lit batches share these records until a light command sets the flag again.
    lightsChanged = false;
}

// Slots from first up to but not including end have to be filled already. Each vertex adds one
// entry to every per-vertex stream, so a single vertex number indexes them all. The address serves
// only to place the overrides.
void RSP::addVertices(uint32_t address, uint32_t first, uint32_t end, VertexBatch batch) {
    Workload& workload = stateWorkload(*state);
    DrawData& data = workload.drawData;
    // The length of worldIndices is the vertex count, so it has to be read before anything is
    // appended. With 100 vertices present, slots 8 to 11 become vertices 100 to 103.
    const std::size_t g0 = data.worldIndices.size();
    const uint32_t count = end - first;

    recordWorldTransform(static_cast<uint32_t>(g0));
    // A negative index means no projection is recorded yet. The draw call so far is flushed before
    // the new projection is added.
    if (projectionRecordIndex < 0 || projectionChanged || viewportChanged) {
        stateFlush(*state);
        addProjection(projectionType());
    }

    const uint32_t gm = geometryMode();
    if ((gm & kGeometryLighting) != 0) {
        // Lights are recorded only when a lit batch needs them, so changes made while lighting is
        // off add no records.
        if (lightsChanged) {
            recordLights();
        }
        vertexLightIndex = static_cast<uint16_t>(lightsRecorded);
        vertexLightCount = static_cast<uint8_t>(lightsRecordedCount);
    } else {
        // Index 0 can also be a real light, so it is the count of 0 that marks an unlit vertex; a
        // lit one counts at least the ambient light.
        vertexLightIndex = 0;
        vertexLightCount = 0;
    }
    if ((gm & kGeometryFog) != 0) {
        if (fogChanged) {
            fogRecorded = static_cast<int>(data.rspFogs.size());
            data.rspFogs.push_back({fogMultiplier, fogOffset});
            fogChanged = false;
        }
        // Stored one higher than the record's index, so that 0 can mean no fog: record 0 is stored
        // as 1.
        vertexFogIndex = static_cast<uint16_t>(fogRecorded + 1);
    } else {
        vertexFogIndex = 0;
    }
    const bool textureGen = (gm & kGeometryLighting) != 0 && (gm & kGeometryTextureGen) != 0;
    if (textureGen) {
        if (lookAtChanged) {
            lookAtRecorded = static_cast<int>(data.rspLookAts.size());
            const Vector4 x = rotate(adjustmentRotation, lookAtX[0], lookAtX[1], lookAtX[2]);
            const Vector4 y = rotate(adjustmentRotation, lookAtY[0], lookAtY[1], lookAtY[2]);
            data.rspLookAts.push_back({{x.x, x.y, x.z}, {y.x, y.y, y.z}});
            lookAtChanged = false;
        }
        // The low bit says generation is on, the next bit selects linear, and the record's index
        // sits above them. Record 5 gives 21, or 23 when linear; 0 means off.
        vertexLookAtIndex =
            static_cast<uint16_t>((lookAtRecorded << 2) | ((gm & kGeometryTextureGenLinear) != 0 ? 3 : 1));
    } else {
        vertexLookAtIndex = 0;
    }

    for (uint32_t i = first; i < end; i++) {
        const uint8_t* v = vertices[i].data();
        data.positions.insert(
            data.positions.end(),
            {static_cast<float>(n64Half(v, 0)), static_cast<float>(n64Half(v, 2)), static_cast<float>(n64Half(v, 4))});
        data.normalColors.insert(data.normalColors.end(),
                                 {n64Byte(v, 12), n64Byte(v, 13), n64Byte(v, 14), n64Byte(v, 15)});
        data.viewProjIndices.push_back(vertexProjectionIndex);
        data.worldIndices.push_back(vertexWorldIndex);
        data.fogIndices.push_back(vertexFogIndex);
        data.lightIndices.push_back(vertexLightIndex);
        data.lightCounts.push_back(vertexLightCount);
        data.lookAtIndices.push_back(vertexLookAtIndex);
        // The slot now names the new vertex. The one it named before stays in the streams, where
        // triangles already drawn still refer to it.
        vertexGlobalIndex[i] = static_cast<uint32_t>(g0 + (i - first));
        // No triangle has taken this vertex yet, so modifyVertex may change it in place.
        vertexUsed[i] = false;
        if (batch != VertexBatch::Extended) {
            data.velocities.insert(data.velocities.end(), {0.0f, 0.0f, 0.0f});
            data.texcoordVelocities.insert(data.texcoordVelocities.end(), {0.0f, 0.0f});
        }
    }

    // Overrides replace what was just appended with floats from RDRAM.
    const uint32_t divisor = batch == VertexBatch::IndexedColor ? kIndexedVertexBytes
                             : batch == VertexBatch::Extended   ? kExtendedVertexBytes
                                                                : kN64VertexBytes;
    for (uint32_t which = 0; which < 2; which++) {
        // This is a copy, so the stored addresses stay segmented and the next load resolves them
        // afresh.
        VertexOverride o = vertexOverrides[which];
        if (!o.enabled) {
            continue;
        }
        o.sourceAddress = fromSegmentedMasked(o.sourceAddress);
        o.baseAddress = fromSegmentedMasked(o.baseAddress);
        uint64_t firstFloat = 0;
        if (!overrideStart(o, address, divisor, firstFloat)) {
            continue;
        }
        // The sum is made in 64 bits so that it cannot wrap before the range test below.
        const uint64_t from = o.sourceAddress + firstFloat * 4;
        const uint64_t bytes = uint64_t(count) * 12;
        if (from + bytes > xlate::kRdramWindowSize) {
            continue; // the override's range leaves RDRAM
        }
        std::vector<float>& stream = which == 0 ? data.positions : data.velocities;
        // The batch's floats are the last count * 3 of either stream, which holds because each
        // vertex has just added exactly three to both.
        const std::size_t at = stream.size() - std::size_t(count) * 3;
        const uint8_t* rdram = stateRDRAM(*state);
        for (uint32_t k = 0; k < count * 3; k++) {
            stream[at + k] = xlate::rd_f32(rdram, xlate::kRdramWindowStart | static_cast<uint32_t>(from + 4 * k));
        }
    }

    // Positions are read back from the stream from here on, not from the slots, so an override
    // also moves the CPU's clip and screen positions.
    const RSPViewportLevel& vp = viewport();
    const Matrix4& m = modelViewProjection;
    for (uint32_t i = 0; i < count; i++) {
        const float* p = &data.positions[(g0 + i) * 3];
        Vector4 clip;
        for (int c = 0; c < 4; c++) {
            // The position is a row vector with w taken as 1, which makes row 3 the translation.
            clip[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
        }
        data.transformedPositions.push_back(clip);
        // y is negated because screen y grows downwards. With scales and translations of 160 and
        // 120, clip x 2, y 1 and w 4 land at 240, 90.
        data.screenPositions.push_back({clip.x / clip.w * vp.scaleX + vp.translateX,
                                        clip.y / -clip.w * vp.scaleY + vp.translateY,
                                        clip.z / clip.w * vp.scaleZ + vp.translateZ, 0.0f});
    }

    for (uint32_t i = first; i < end; i++) {
        if (textureGen) {
            // With generation on, the pair carries the raw scale factors in place of coordinates.
            data.texcoords.insert(data.texcoords.end(),
                                  {static_cast<float>(textureScaleS), static_cast<float>(textureScaleT)});
        } else {
            const uint8_t* v = vertices[i].data();
            // Coordinates have 5 fraction bits and the scale has 16, hence 2 to the power of -21.
            // A value of 1024 (32 texels) at scale 0x8000 gives 16. The largest product, 32768 *
            // 65535, still fits int32.
            const int32_t s = int32_t(n64Half(v, 8)) * int32_t(textureScaleS);
            const int32_t t = int32_t(n64Half(v, 10)) * int32_t(textureScaleT);
            data.texcoords.insert(data.texcoords.end(),
                                  {static_cast<float>(double(s) * 0x1p-21), static_cast<float>(double(t) * 0x1p-21)});
        }
    }
}

// ---- Lights, fog, look-at and texture -------------------------------------------

void RSP::setLight(uint32_t light, uint32_t segmentedAddress) {
    if (light >= kLightRecords) {
        return;
    }
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, 16)) {
        return;
    }
    std::memcpy(lights[light].data(), stateRDRAM(*state) + address, 16);
    // Nothing reaches the workload yet; the next lit vertex batch records the whole set of lights
    // again.
    lightsChanged = true;
}

void RSP::setLightColor(uint32_t light, uint32_t color) {
    if (light >= kLightRecords) {
        return;
    }
    // Both colour words: the light's colour and its copy.
    std::memcpy(lights[light].data(), &color, 4);
    // The whole word is replaced, so on a little-endian host the colour's low byte lands in the
    // bytes that recordLights reads as kc and kl.
    std::memcpy(lights[light].data() + 4, &color, 4);
    lightsChanged = true;
}

void RSP::setLightCount(uint32_t count) {
    // recordLights reads the record at index lightCount as well, so kMaxLightCount has to stay
    // below kLightRecords.
    lightCount = std::min(static_cast<int>(count & 0xFF), kMaxLightCount);
    lightsChanged = true;
}

void RSP::setLookAt(uint32_t which, uint32_t segmentedAddress) {
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, 16)) {
        return;
    }
    const uint8_t* rdram = stateRDRAM(*state);
    float d[3];
    for (uint32_t k = 0; k < 3; k++) {
        // The direction sits at bytes 8 to 10, as in a directional light record.
        d[k] = static_cast<float>(xlate::rd_s8(rdram, xlate::kRdramWindowStart | (address + 8 + k)));
    }
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float* target = (which & 1) != 0 ? lookAtY : lookAtX;
    for (uint32_t k = 0; k < 3; k++) {
        // A zero direction stays zero instead of being divided by its length; (0, 0, 127) becomes
        // (0, 0, 1).
        target[k] = length > 0.0f ? d[k] / length : 0.0f;
    }
    lookAtChanged = true;
}

// The vectors are kept as given, whereas setLookAt normalises its own.
void RSP::setLookAtVectors(const float x[3], const float y[3]) {
    std::copy(x, x + 3, lookAtX);
    std::copy(y, y + 3, lookAtY);
    lookAtChanged = true;
}

void RSP::setFog(int16_t multiplier, int16_t offset) {
    fogMultiplier = static_cast<float>(multiplier);
    fogOffset = static_cast<float>(offset);
    fogChanged = true;
}

// Nothing is flushed here: drawIndexedTri compares these settings with the draw call's at the next
// triangle. The scales are applied as vertices load, so a change leaves vertices already loaded
// alone.
void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT) {
    textureTile = tile;
    // The command gives the highest level, so level 0 means one level.
    textureLevels = static_cast<uint8_t>(level + 1);
    textureOn = on;
    textureScaleS = scaleS;
    textureScaleT = scaleT;
}

void RSP::setVertexOverride(uint32_t which, bool enabled, uint32_t sourceAddress, uint32_t baseAddress) {
    if (which < vertexOverrides.size()) {
        vertexOverrides[which] = {sourceAddress, baseAddress, enabled};
    }
}

// ---- Modification and branches ---------------------------------------------------

bool RSP::slotVertex(uint32_t slot, uint32_t& vertex) const {
    // Success means only that the slot exists. Its vertex may not be in the current workload, so
    // callers still compare the number with the stream sizes.
    if (slot >= kVertexSlots) {
        return false;
    }
    vertex = vertexGlobalIndex[slot];
    return true;
}

void RSP::modifyVertex(uint32_t slot, uint32_t where, uint32_t value) {
    uint32_t g = 0;
    if (!slotVertex(slot, g)) {
        return;
    }
    DrawData& data = stateWorkload(*state).drawData;
    if (g >= data.worldIndices.size() || g >= data.screenPositions.size() || g * 2 + 1 >= data.texcoords.size()) {
        return; // loaded in an earlier task: this workload holds no such vertex
    }
    if (vertexUsed[slot]) {
        // A triangle took the vertex already: it keeps the old attributes.
        const std::size_t n = data.worldIndices.size();
        // Every per-vertex stream has to grow by one vertex here, just as in addVertices; missing
        // one would shift the data of all later vertices.
        duplicate(data.positions, g * 3, 3);
        duplicate(data.velocities, g * 3, 3);
        duplicate(data.texcoords, g * 2, 2);
        duplicate(data.texcoordVelocities, g * 2, 2);
        duplicate(data.normalColors, g * 4, 4);
        duplicate(data.viewProjIndices, g, 1);
        duplicate(data.worldIndices, g, 1);
        duplicate(data.fogIndices, g, 1);
        duplicate(data.lightIndices, g, 1);
        duplicate(data.lightCounts, g, 1);
        duplicate(data.lookAtIndices, g, 1);
        duplicate(data.transformedPositions, g, 1);
        duplicate(data.screenPositions, g, 1);
        // If the slot named vertex 40 of 200, it now names 200, while earlier triangles keep 40.
        // With the used mark cleared, further changes go straight to the copy until a triangle
        // takes it.
        g = static_cast<uint32_t>(n);
        vertexGlobalIndex[slot] = g;
        vertexUsed[slot] = false;
    }
    switch (where) {
        case 0x10:
            for (uint32_t k = 0; k < 4; k++) {
                data.normalColors[g * 4 + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
            }
            // The given colour is final, so fog and lighting are switched off for this vertex;
            // otherwise they would still apply to it.
            data.fogIndices[g] = 0;
            data.lightIndices[g] = 0;
            data.lightCounts[g] = 0;
            break;
        case 0x14:
            data.texcoords[g * 2] = static_cast<float>(value >> 16) / 32.0f;
            data.texcoords[g * 2 + 1] = static_cast<float>(static_cast<int16_t>(value & 0xFFFF)) / 32.0f;
            // Generation is switched off as well, since it would take the stored pair for scale
            // factors.
            data.lookAtIndices[g] = 0;
            break;
        case 0x18:
            // The record carries the change to the GPU pass, and the screen position below is the
            // CPU's copy for bounds and branches. An even first word marks x and y. Values have 2
            // fraction bits, so a low half of 400 is y 100.
            data.modifyRecords.insert(data.modifyRecords.end(), {2 * g, value});
            data.screenPositions[g].x = static_cast<float>(value >> 16) / 4.0f;
            data.screenPositions[g].y = static_cast<float>(static_cast<int16_t>(value & 0xFFFF)) / 4.0f;
            break;
        case 0x1C:
            // The odd first word marks depth, which has 16 fraction bits.
            data.modifyRecords.insert(data.modifyRecords.end(), {2 * g + 1, value});
            data.screenPositions[g].z = static_cast<float>(value) / 65536.0f;
            break;
        default:
            break;
    }
}

// The result lies one 8-byte command before the target. A branch not taken returns the current
// command, so the caller can step on from either in the same way.
const uint8_t* RSP::branchTo(uint32_t segmentedTarget) {
    // The interpreter checks the target against the RDRAM window.
    return stateRDRAM(*state) + fromSegmentedMasked(segmentedTarget) - 8;
}

const uint8_t* RSP::branchZ(uint32_t segmentedTarget, uint32_t slot, uint32_t compare, const uint8_t* command) {
    uint32_t g = 0;
    if (!slotVertex(slot, g)) {
        return command;
    }
    // Either force setting takes the branch without looking at the vertex, even one this workload
    // does not hold.
    bool taken = forceBranch || stateForceBranch(*state);
    if (!taken) {
        const DrawData& data = stateWorkload(*state).drawData;
        // A vertex outside this workload never passes the test. A screen z of 0.5 scales to 512,
        // so a compare of 0x02010000, which is 513, takes the branch.
        taken = g < data.screenPositions.size() &&
                static_cast<float>(compare) / 65536.0f > data.screenPositions[g].z * 1024.0f;
    }
    return taken ? branchTo(segmentedTarget) : command;
}

const uint8_t* RSP::branchW(uint32_t segmentedTarget, uint32_t slot, uint32_t compare, const uint8_t* command) {
    uint32_t g = 0;
    if (!slotVertex(slot, g)) {
        return command;
    }
    bool taken = forceBranch || stateForceBranch(*state);
    if (!taken) {
        const DrawData& data = stateWorkload(*state).drawData;
        // The compare value is a whole number here, set against clip w: 500 takes the branch for a
        // w of 499.5. Screen position modifications do not affect it.
        taken = g < data.transformedPositions.size() && static_cast<float>(compare) > data.transformedPositions[g].w;
    }
    return taken ? branchTo(segmentedTarget) : command;
}

} // namespace Glint
