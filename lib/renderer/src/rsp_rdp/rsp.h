// The renderer's model of the N64 geometry processor: the segment table, the
// modelview and projection stacks and their recording into the workload,
// the viewport, the geometry and other-mode stacks and the transform groups
// of the extended commands. Matrices are row-major and applied to row
// vectors (A x B applies A first). Used only on the graphics thread.
#pragma once

#include <array>
#include <cstdint>

#include "math/matrix.h"
#include "workload/draw_records.h"
#include "xlate/trace_counter.h"

namespace Glint {

class State;
struct GBI;

struct RSPViewportLevel {
    float scaleX = 0.0f, scaleY = 0.0f, scaleZ = 0.0f;
    float translateX = 0.0f, translateY = 0.0f, translateZ = 0.0f;
};

struct VertexOverride {
    uint32_t sourceAddress = 0;
    uint32_t baseAddress = 0;
    bool enabled = false;
};

class RSP {
public:
    static constexpr int kModelViewDepth = 32;
    static constexpr int kProjectionDepth = 16;
    static constexpr int kStackDepth = 16;
    static constexpr int kGroupDepth = 256;
    static constexpr uint16_t kOriginNone = 0x800;
    static constexpr uint32_t kVertexSlots = 256;

    // Every field zeroed, default transform groups, then `reset`.
    explicit RSP(State* state);

    // At the start of every graphics task.
    void reset();
    // Also run by the full sync.
    void resetTransforms();

    // Segmented address to RDRAM offset; the masked form aligns to 8 bytes
    // inside 16 MiB, or keeps 31 bits of an extended address.
    uint32_t fromSegmented(uint32_t segmentedAddress);
    uint32_t fromSegmentedMasked(uint32_t segmentedAddress);
    void setSegment(uint32_t segment, uint32_t base) { segments[segment & 15] = base; }

    void matrix(uint32_t segmentedAddress, uint8_t parameters);
    void matrixFloat(uint32_t segmentedAddress, uint8_t parameters);
    void applyMatrix(const Matrix4& m, uint32_t segmentedAddress, uint8_t parameters);
    void popMatrix(uint32_t count);
    void pushProjection();
    void popProjection();
    void writeMatrixWord(uint16_t offset, uint32_t value);
    void forceMatrix(uint32_t segmentedAddress);
    void setModelViewProjectionChanged(bool changed) { modelViewProjectionChanged = changed; }
    void computeModelViewProjection();
    void setViewAdjustment(uint32_t segmentedAddress);
    void setProjectionAdjustment(uint32_t segmentedAddress);
    static void splitViewProjection(const Matrix4& combined, Matrix4& view, Matrix4& projection);

    void setViewport(uint32_t segmentedAddress);
    void setViewportAligned(uint32_t segmentedAddress, uint16_t origin, int16_t offsetX, int16_t offsetY);
    void setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY);
    void pushViewport();
    void popViewport();
    void setClipRatio(uint32_t which, int16_t value);
    void setClipRatioAll(int16_t ratio);

    void setGeometryMode(uint32_t mask);
    void clearGeometryMode(uint32_t mask);
    void modifyGeometryMode(uint32_t keepMask, uint32_t setMask);
    void pushGeometryMode();
    void popGeometryMode();
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeL(uint32_t shift, uint32_t length, uint32_t data);
    void setOtherModeH(uint32_t shift, uint32_t length, uint32_t data);
    void pushOtherMode();
    void popOtherMode();
    void setObjRenderMode(uint32_t mode);

    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segmentedAddress);
    void setDepthImage(uint32_t segmentedAddress);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segmentedAddress);
    void setNearClipping(bool enabled);
    void setGBI(const GBI& gbi);

    // Stores `group` on top of the modelview or projection group stack; with
    // editExisting its groupId is a segmented matrix address instead, and
    // every editable group recorded for that matrix takes the other fields.
    void matrixGroup(const TransformGroup& group, bool push, bool projection, bool editExisting);
    void popMatrixGroup(uint8_t count, bool projection);

    // Records the current projection into the workload and adds it to the
    // current framebuffer pair.
    void addProjection(uint32_t projectionType);
    // The projection type of the top projection part: 1 perspective, else 2.
    uint32_t projectionType() const;
    // Before a vertex batch: appends the top transform group and, when the
    // matrices changed, a world transform with its address-map entry.
    void recordWorldTransform(uint32_t vertexCount);

    // Vertex loads (rsp_vertices.cpp). A load that would pass slot 255 or
    // read outside RDRAM is ignored whole.
    void setVertex(uint32_t segmentedAddress, uint32_t count, uint32_t firstSlot);
    void setVertexIndexedColor(uint32_t segmentedAddress, uint32_t count, uint32_t firstSlot);
    void setVertexExtended(uint32_t segmentedAddress, uint32_t count, uint32_t firstSlot);
    void setColorTable(uint32_t segmentedAddress);
    // Light numbers above 7 name no record: such commands are ignored.
    void setLight(uint32_t light, uint32_t segmentedAddress);
    void setLightColor(uint32_t light, uint32_t color);
    // Held to 7, so the ambient light (record lightCount) is one of the eight.
    void setLightCount(uint32_t count);
    void setLookAt(uint32_t which, uint32_t segmentedAddress);
    void setLookAtVectors(const float x[3], const float y[3]);
    void setFog(int16_t multiplier, int16_t offset);
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT);
    void modifyVertex(uint32_t slot, uint32_t where, uint32_t value);
    // The command the list goes on after: the target minus 8 when the test
    // holds, else the branch itself; slots above 255 never branch.
    const uint8_t* branchZ(uint32_t segmentedTarget, uint32_t slot, uint32_t compare, const uint8_t* command);
    const uint8_t* branchW(uint32_t segmentedTarget, uint32_t slot, uint32_t compare, const uint8_t* command);
    void setVertexOverride(uint32_t which, bool enabled, uint32_t sourceAddress, uint32_t baseAddress);
    void setForceBranch(bool on) { forceBranch = on; }

    // S2DEX objects (rsp_objects.cpp): records read at the segmented
    // address. A texture load whose flag already stands in its status word
    // is skipped; backgrounds become texture rectangles over TMEM strips, or
    // one rectangle over a replacement or framebuffer texture.
    void loadObjectTexture(uint32_t segmentedAddress, uint32_t bytes);
    void drawCopyBackground(uint32_t segmentedAddress);
    void drawScaledBackground(uint32_t segmentedAddress);
    // The object buffer and the status words cleared.
    void resetObjects();

    // Triangles (rsp_triangles.cpp): slots, or vertex numbers when raw.
    void drawTriangle(uint32_t slot0, uint32_t slot1, uint32_t slot2);
    void drawIndexedTri(uint32_t i0, uint32_t i1, uint32_t i2, bool raw);
    void vertexTestZ(uint8_t slot);
    void endVertexTestZ();
    // Triangles drawn in the whole run, for the trace.
    static uint32_t triangleTotal();

    const Matrix4& modelView() const { return modelViewStack[modelViewIndex - 1]; }
    const Matrix4& projection() const { return projectionStack[projectionIndex - 1]; }
    uint32_t geometryMode() const { return geometryModeStack[geometryModeIndex - 1]; }
    uint32_t otherModeLow() const { return otherModeStack[otherModeIndex - 1].low; }
    uint32_t otherModeHigh() const { return otherModeStack[otherModeIndex - 1].high; }
    const RSPViewportLevel& viewport() const { return viewportStack[viewportIndex - 1]; }

    State* state = nullptr;
    std::array<Matrix4, kModelViewDepth> modelViewStack{};
    std::array<uint32_t, kModelViewDepth> modelViewSegmentedAddress{};
    std::array<uint32_t, kModelViewDepth> modelViewAddress{};
    int modelViewIndex = 1;
    std::array<Matrix4, kProjectionDepth> viewStack{};
    std::array<Matrix4, kProjectionDepth> projectionPartStack{};
    std::array<Matrix4, kProjectionDepth> projectionStack{};
    std::array<Matrix4, kProjectionDepth> projectionInverseStack{};
    std::array<uint32_t, kProjectionDepth> projectionSegmentedAddress{};
    std::array<uint32_t, kProjectionDepth> projectionAddress{};
    int projectionIndex = 1;
    uint16_t vertexProjectionIndex = 0;
    uint16_t vertexWorldIndex = 0;
    uint16_t vertexFogIndex = 0;
    uint16_t vertexLightIndex = 0;
    uint16_t vertexLookAtIndex = 0;
    uint8_t vertexLightCount = 0;
    bool projectionChanged = false;
    bool projectionInverseValid = false;
    bool viewportChanged = false;
    Matrix4 modelViewProjection{};
    bool modelViewProjectionChanged = false;
    bool modelViewProjectionForced = false;
    int projectionRecordIndex = -1;
    std::array<RSPViewportLevel, kStackDepth> viewportStack{};
    int viewportIndex = 1;
    std::array<int16_t, 4> clipRatio{1, 1, -1, -1};
    struct OtherMode {
        uint32_t low = 0;
        uint32_t high = 0;
    };
    std::array<OtherMode, kStackDepth> otherModeStack{};
    int otherModeIndex = 1;
    std::array<uint32_t, kStackDepth> geometryModeStack{};
    int geometryModeIndex = 1;
    uint8_t noNearClipping = 0;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontMask = 0;
    uint32_t matrixProjectionMask = 0;
    uint32_t matrixLoadMask = 0;
    uint32_t matrixPushMask = 0;
    uint32_t shadeSmoothMask = 0;
    std::array<uint32_t, 16> segments{};
    uint16_t viewportOrigin = kOriginNone;
    int16_t viewportOffsetX = 0;
    int16_t viewportOffsetY = 0;
    std::array<uint16_t, kStackDepth> viewportOriginStack{};
    uint8_t vertexTestZMode = 0;
    uint32_t vertexTestZIndex = 0;
    std::array<TransformGroup, kGroupDepth> modelViewGroups{};
    std::array<TransformGroup, kGroupDepth> projectionGroups{};
    int modelViewGroupIndex = 1;
    int projectionGroupIndex = 1;
    bool modelViewGroupChanged = false;
    bool projectionGroupChanged = false;
    uint32_t modelViewGroupRecorded = 0;
    uint32_t projectionGroupRecorded = 0;
    Matrix4 viewAdjustment{};
    Matrix4 projectionAdjustment{};
    Matrix4 adjustment{};
    RotationRows adjustmentRotation{};
    Matrix4 viewAdjustmentInverse{};
    Matrix4 projectionAdjustmentInverse{};
    Matrix4 adjustmentInverse{};
    std::array<VertexOverride, 2> vertexOverrides{};
    bool forceBranch = false;

    // Vertex, light, fog, look-at and texture state that `reset` clears; the
    // vertex loads fill it.
    std::array<std::array<uint8_t, 16>, kVertexSlots> vertices{};
    std::array<uint32_t, kVertexSlots> vertexGlobalIndex{};
    std::array<bool, kVertexSlots> vertexUsed{};
    std::array<std::array<uint8_t, 16>, 8> lights{};
    int lightCount = 0;
    int fogRecorded = 0;
    int lightsRecorded = 0;
    int lightsRecordedCount = 0;
    int lookAtRecorded = 0;
    uint32_t colorTableAddress = 0;
    bool fogChanged = false;
    bool lightsChanged = false;
    bool lookAtChanged = false;
    float lookAtX[3] = {};
    float lookAtY[3] = {};
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t textureOn = 0;
    uint16_t textureScaleS = 0;
    uint16_t textureScaleT = 0;
    uint32_t objRenderMode = 0;
    std::array<uint8_t, 256> objectBuffer{};
    std::array<uint32_t, 4> objectStatus{};
    float fogMultiplier = 0.0f;
    float fogOffset = 0.0f;

    static constexpr uint32_t kLightRecords = 8;
    static constexpr int kMaxLightCount = 7;

private:
    enum class VertexBatch { N64, IndexedColor, Extended };
    // The recording of vertices just copied into slots [first, end).
    void addVertices(uint32_t address, uint32_t first, uint32_t end, VertexBatch batch);
    void recordLights();
    // The recorded number of the slot's vertex, or false when it names none.
    bool slotVertex(uint32_t slot, uint32_t& vertex) const;
    const uint8_t* branchTo(uint32_t segmentedTarget);

    // RDRAM offset of `bytes` at the resolved address, or false (with a
    // one-time message) when they do not lie inside the RDRAM window.
    bool readableRange(uint32_t address, uint32_t bytes);
    bool readFixedMatrix(uint32_t segmentedAddress, Matrix4& m);
    bool readFloatMatrix(uint32_t segmentedAddress, Matrix4& m);
    void updateAdjustment();
    void forwardOtherMode();

    xlate::TraceOnce rangeReport_;
};

} // namespace Glint
