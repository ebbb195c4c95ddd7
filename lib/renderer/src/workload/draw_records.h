// The plain records a workload stores: draw calls and their tiles, the
// draw-status attributes, transform groups, TMEM load operations, call
// groups, light records and framebuffer operations. They are copied byte for
// byte; none owns memory.
#pragma once

#include <cstdint>

#include "math/fixed_point_rect.h"
#include "shaders/shader_records.h"

namespace Glint {

// Bits of the draw-status mask: attributes changed since they were last
// copied into the draw call under construction. Only bits 0 to 27 exist.
enum class DrawAttribute : uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    NewFramebufferPair = 21,
    PrimDepth = 22,
    ConvertK = 23,
    Key = 24,
    ObjRenderMode = 25,
    Extended = 26,
    ExtendedDrawFlags = 27,
};

// The debugger's name of an attribute bit; "Unknown" for bits without one.
const char* drawAttributeName(uint32_t bit);

struct DrawStatus {
    static constexpr uint32_t kAllAttributes = 0x0FFFFFFF;

    uint32_t mask = kAllAttributes;

    bool isBitSet(uint32_t bit) const { return ((mask >> (bit & 31)) & 1) != 0; }
    bool isAnySet() const { return mask != 0; }
    void set(DrawAttribute attribute) { mask |= 1u << (static_cast<uint32_t>(attribute) & 31); }
    void setAll(uint32_t value) { mask = value; }
    void clear() { mask = 0; }
};

// One RDP tile descriptor; every field unsigned. Coordinates are 10.2.
struct TileDescriptor {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0; // in 64-bit words
    uint16_t tmem = 0; // TMEM address in 64-bit words
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;
};

// A colour, depth or texture image as SetColorImage / SetTextureImage give it.
struct ImageRecord {
    uint32_t address = 0;
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t width = 0;

    bool operator==(const ImageRecord&) const = default;
};

enum class LoadType : uint32_t { Tile = 0, Block = 1, TLUT = 2 };

struct LoadOperation {
    LoadType type = LoadType::Tile;
    TileDescriptor tile;
    ImageRecord texture;
    uint8_t tileIndex = 0;
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0; // dxt for a block load
};

// Interpolation settings of a group of transforms: components 0 off, 1 on,
// 2 automatic.
struct TransformGroup {
    uint32_t groupId = 0xFFFFFFFF;
    uint8_t groupFlag = 1;
    uint8_t position = 2;
    uint8_t rotation = 2;
    uint8_t scale = 2;
    uint8_t skew = 2;
    uint8_t perspective = 2;
    uint8_t vertex = 0;
    uint8_t texcoord = 0;
    uint8_t tile = 2;
    uint8_t lookAt = 2;
    uint8_t order = 1;
    uint8_t aspect = 0;
    uint8_t editable = 0;
};

// Texture identity of one call tile.
struct DrawCallTile {
    TileDescriptor tile;
    uint64_t textureHash = 0;
    uint16_t sampleWidth = 0;
    uint16_t sampleHeight = 0;
    uint16_t lineWidth = 0;
    uint32_t tlut = 0;
    int32_t minTexcoord[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    int32_t maxTexcoord[2] = {INT32_MIN, INT32_MIN};
    bool drawnSeen = false;
    bool fromFramebuffer = false;
    uint16_t copyWidth = 0;
    uint16_t copyHeight = 0;
    bool reinterpret = false;
    uint8_t copySiz = 0;
    uint8_t copyFmt = 0;
    uint64_t tlutHash = 0; // the palette of a reinterpreted framebuffer tile
    bool rawTMEM = false;
    bool valid = false;
};

inline constexpr uint32_t kMaterialWords = 27;

struct DrawCall {
    uint32_t reserved = 0;
    uint32_t callIndex = 0;
    uint16_t minTransform = 0xFFFF;
    uint16_t maxTransform = 0;
    uint32_t triangleCount = 0;
    FixedPointRect rect = FixedPointRect::makeNull();
    int16_t dsdx = 0;
    int16_t dtdy = 0;
    uint16_t rectLeftOrigin = 0x800;
    uint16_t rectRightOrigin = 0x800;
    FixedPointRect scissor = FixedPointRect::makeNull();
    uint16_t scissorLeftOrigin = 0x800;
    uint16_t scissorRightOrigin = 0x800;
    uint32_t ccL = 0;
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0;
    RDPParams rdpParams{};
    uint32_t fillColor = 0;
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    uint32_t loadIndex = 0;
    uint32_t loadCount = 0;
    uint8_t rectFlag = 0;
    uint8_t scissorMode = 0;
    uint8_t textureOn = 0;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t noNearClipping = 0;
    uint32_t geometryMode = 0;
    uint32_t objRenderMode = 0;
    uint32_t cullBothMask = 0;
    uint32_t smoothShadingMask = 0;
    uint8_t vertexTestZMode = 0;
    uint32_t vertexTestZIndex = 0;
    uint32_t extendedDrawFlags = 0;
    uint32_t material[kMaterialWords] = {};
    uint32_t changedAttributes = 0;
    RenderParams renderParams{};
    uint32_t triangleIndexStart = 0;
    uint32_t faceIndicesStart = 0;
    uint32_t highlightColor = 0;
    bool interpolationEnabled = false;
};

// Why a framebuffer pair ended.
enum class EndReason : uint32_t {
    None = 0,
    ColorSampled = 1,
    DepthSampled = 2,
    ColorChanged = 3,
    DepthChanged = 4,
    ListsProcessed = 5,
};

const char* endReasonText(uint32_t reason);

// A run of draw calls made for one keyed object.
struct CallGroup {
    uint32_t fbPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t firstCall = 0;
    uint32_t callCount = 0;
    uint64_t key = 0;
};

// A light of a preset or of the light estimation (80 bytes).
struct LightRecord {
    float position[3];
    float direction[3];
    float diffuseColor[3];
    float attenuationRadius;
    float pointRadius;
    float spotFalloffCosine;
    float spotMaxCosine;
    float specularColor[3];
    float shadowOffset;
    float attenuationExponent;
    float flickerIntensity;
    uint32_t groupBits;
};

// Where a tile copy's texels come from in a framebuffer (32 bytes). Empty
// when left >= right or top >= bottom.
struct FramebufferTile {
    uint32_t address = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint8_t padding[2] = {};
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t lineWidth = 0;
    uint32_t ditherPattern = 0;

    bool isValid() const { return left < right && top < bottom; }
    // XXH3-64 (seed 0) of the 32 bytes, padding included.
    uint64_t hash() const;
};

enum class FramebufferOperationType : uint32_t { WriteChanges = 1, CreateTileCopy = 2, ReinterpretTile = 3 };

// GPU work on framebuffers that the display-list side decided on; the
// drawing side runs it. Each type reads only its own fields.
struct FramebufferOperation {
    FramebufferOperationType type = FramebufferOperationType::WriteChanges;
    uint32_t address = 0;
    uint64_t id = 0; // change-texture id (1), tile-copy id (2), source id (3)
    FramebufferTile tile;
    uint8_t sourceSiz = 0;
    uint8_t sourceFmt = 0;
    uint64_t destinationId = 0;
    uint8_t destinationSiz = 0;
    uint8_t destinationFmt = 0;
    uint8_t scaleULS = 0;
    uint8_t scaleULT = 0;
    uint32_t texelShift[2] = {};
    uint32_t texelMask[2] = {};
    uint64_t tlutHash = 0;
    uint32_t tlutFormat = 0;
};

static_assert(sizeof(LightRecord) == 80);
static_assert(sizeof(FramebufferTile) == 32);

// Both texture-rectangle steps (signed 5.10) are exactly +1.0 or -1.0.
inline bool isUnitScalePair(const DrawCall& call) {
    const auto unit = [](int16_t step) {
        const auto bits = static_cast<uint16_t>(step);
        return bits == 0x0400 || bits == 0xFC00;
    };
    return unit(call.dsdx) && unit(call.dtdy);
}

} // namespace Glint
