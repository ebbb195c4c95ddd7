// Plain records and enumerations that every strata interface family passes.
// Enumerations are numbered once for both back ends (0 = none); each back end
// translates them through its own tables. Records are values the caller fills
// and owns; pointers inside them never own.
#pragma once

#include <cstdint>
#include <type_traits>

namespace strata {

class RenderBuffer;
class RenderTexture;

// Bit operators for the flag-set enumerations below, and only for them.
template <typename T> struct IsRenderFlagSet : std::false_type {};

template <typename T>
concept RenderFlagSet = IsRenderFlagSet<T>::value;

template <RenderFlagSet T> constexpr T operator|(T a, T b) {
    return T(std::underlying_type_t<T>(a) | std::underlying_type_t<T>(b));
}
template <RenderFlagSet T> constexpr T operator&(T a, T b) {
    return T(std::underlying_type_t<T>(a) & std::underlying_type_t<T>(b));
}
template <RenderFlagSet T> constexpr T& operator|=(T& a, T b) {
    return a = a | b;
}
// True when `set` holds any bit of `bits`.
template <RenderFlagSet T> constexpr bool hasAny(T set, T bits) {
    return std::underlying_type_t<T>(set & bits) != 0;
}

// ---- Formats ---------------------------------------------------------------

enum class RenderFormat : uint32_t {
    NONE = 0,
    R32G32B32A32_TYPELESS,
    R32G32B32A32_FLOAT,
    R32G32B32A32_UINT,
    R32G32B32A32_SINT,
    R32G32B32_TYPELESS,
    R32G32B32_FLOAT,
    R32G32B32_UINT,
    R32G32B32_SINT,
    R16G16B16A16_TYPELESS,
    R16G16B16A16_FLOAT,
    R16G16B16A16_UNORM,
    R16G16B16A16_UINT,
    R16G16B16A16_SNORM,
    R16G16B16A16_SINT,
    R32G32_TYPELESS,
    R32G32_FLOAT,
    R32G32_UINT,
    R32G32_SINT,
    R8G8B8A8_TYPELESS,
    R8G8B8A8_UNORM,
    R8G8B8A8_UINT,
    R8G8B8A8_SNORM,
    R8G8B8A8_SINT,
    B8G8R8A8_UNORM,
    R16G16_TYPELESS,
    R16G16_FLOAT,
    R16G16_UNORM,
    R16G16_UINT,
    R16G16_SNORM,
    R16G16_SINT,
    R32_TYPELESS,
    D32_FLOAT,
    D32_FLOAT_S8_UINT,
    R32_FLOAT,
    R32_UINT,
    R32_SINT,
    R8G8_TYPELESS,
    R8G8_UNORM,
    R8G8_UINT,
    R8G8_SNORM,
    R8G8_SINT,
    R16_TYPELESS,
    R16_FLOAT,
    D16_UNORM,
    R16_UNORM,
    R16_UINT,
    R16_SNORM,
    R16_SINT,
    R8_TYPELESS,
    R8_UNORM,
    R8_UINT,
    R8_SNORM,
    R8_SINT,
    BC1_TYPELESS,
    BC1_UNORM,
    BC1_UNORM_SRGB,
    BC2_TYPELESS,
    BC2_UNORM,
    BC2_UNORM_SRGB,
    BC3_TYPELESS,
    BC3_UNORM,
    BC3_UNORM_SRGB,
    BC4_TYPELESS,
    BC4_UNORM,
    BC4_SNORM,
    BC5_TYPELESS,
    BC5_UNORM,
    BC5_SNORM,
    BC6H_TYPELESS,
    BC6H_UF16,
    BC6H_SF16,
    BC7_TYPELESS,
    BC7_UNORM,
    BC7_UNORM_SRGB,
};

// One past the last defined format.
inline constexpr uint32_t kRenderFormatCount = uint32_t(RenderFormat::BC7_UNORM_SRGB) + 1;

// Bytes of one texel, or of one 4 x 4 block for the block-compressed formats;
// 1 for NONE and for values outside the enumeration.
uint32_t RenderFormatSize(RenderFormat format);
// BC1 to BC7: copies round their extents up to whole 4 x 4 blocks.
bool isBlockCompressed(RenderFormat format);
// D32_FLOAT_S8_UINT is the only format with a stencil part.
bool hasStencil(RenderFormat format);

// ---- Memory and buffers ----------------------------------------------------

enum class RenderHeapType : uint32_t {
    NONE = 0,
    DEFAULT = 1,
    UPLOAD = 2,
    READBACK = 3,
    GPU_UPLOAD = 4,
};

enum class RenderBufferFlags : uint32_t {
    NONE = 0,
    VERTEX = 0x1,
    INDEX = 0x2,
    STORAGE = 0x4,
    CONSTANT = 0x8,
    FORMATTED = 0x10,
    ACCELERATION_STRUCTURE = 0x20,
    ACCELERATION_STRUCTURE_INPUT = 0x40,
    ACCELERATION_STRUCTURE_SCRATCH = 0x80,
    SHADER_BINDING_TABLE = 0x100,
    UNORDERED_ACCESS = 0x200,
};
template <> struct IsRenderFlagSet<RenderBufferFlags> : std::true_type {};

struct RenderBufferDesc {
    uint64_t size = 0;
    RenderHeapType heapType = RenderHeapType::NONE;
    RenderBufferFlags flags = RenderBufferFlags::NONE;
    // Its own memory block instead of a sub-allocation.
    bool committed = false;
};

// ---- Textures --------------------------------------------------------------

enum class RenderTextureDimension : uint32_t {
    NONE = 0,
    TEXTURE_1D = 1,
    TEXTURE_2D = 2,
    TEXTURE_3D = 3,
};

enum class RenderTextureArrangement : uint32_t {
    DEVICE_CHOSEN = 0,
    ROW_MAJOR = 1,
};

// STORAGE is read by Vulkan and UNORDERED_ACCESS by Direct3D 12: a texture that
// shaders write carries both.
enum class RenderTextureFlags : uint32_t {
    NONE = 0,
    RENDER_TARGET = 0x1,
    DEPTH_TARGET = 0x2,
    STORAGE = 0x4,
    UNORDERED_ACCESS = 0x8,
    CUBE = 0x10,
};
template <> struct IsRenderFlagSet<RenderTextureFlags> : std::true_type {};

// Sixteenths of a pixel from the pixel centre, -8 to 7.
struct RenderMultisamplingLocation {
    int8_t x = 0;
    int8_t y = 0;
};

struct RenderMultisampling {
    uint32_t sampleCount = 1;
    // The first sampleCount entries are meaningful.
    RenderMultisamplingLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;
};

struct RenderClearValue {
    RenderFormat format = RenderFormat::NONE;
    union {
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        struct {
            float depth;
            uint8_t stencil;
        };
    };
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    RenderMultisampling multisampling;
    RenderFormat format = RenderFormat::NONE;
    RenderTextureArrangement arrangement = RenderTextureArrangement::DEVICE_CHOSEN;
    const RenderClearValue* optimizedClearValue = nullptr;
    RenderTextureFlags flags = RenderTextureFlags::NONE;
    bool committed = false;
};

// ---- Queues and shaders ----------------------------------------------------

enum class RenderCommandListType : uint32_t {
    NONE = 0,
    DIRECT = 1,
    COMPUTE = 2,
    COPY = 3,
};

enum class RenderShaderFormat : uint32_t {
    NONE = 0,
    DXIL = 1,
    SPIRV = 2,
};

// ---- Barriers --------------------------------------------------------------

enum class RenderTextureLayout : uint32_t {
    NONE = 0,
    GENERAL = 1,
    SHADER_READ = 2,
    COLOR_WRITE = 3,
    DEPTH_WRITE = 4,
    DEPTH_READ = 5,
    COPY_SOURCE = 6,
    COPY_DEST = 7,
    RESOLVE_SOURCE = 8,
    RESOLVE_DEST = 9,
    PRESENT = 10,
};

// The stages that use the resources after a barrier.
enum class RenderBarrierStages : uint32_t {
    NONE = 0,
    GRAPHICS = 0x1,
    COMPUTE = 0x2,
    COPY = 0x4,
};
template <> struct IsRenderFlagSet<RenderBarrierStages> : std::true_type {};

enum class RenderBufferAccess : uint32_t {
    NONE = 0,
    READ = 0x1,
    WRITE = 0x2,
};
template <> struct IsRenderFlagSet<RenderBufferAccess> : std::true_type {};

struct RenderBufferBarrier {
    RenderBuffer* buffer = nullptr;
    RenderBufferAccess accessBits = RenderBufferAccess::NONE;
};

struct RenderTextureBarrier {
    RenderTexture* texture = nullptr;
    // The layout after the barrier.
    RenderTextureLayout layout = RenderTextureLayout::NONE;
};

// ---- Geometry of draws and copies ------------------------------------------

struct RenderViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// Right and bottom are exclusive.
struct RenderRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Right, bottom and back are exclusive.
struct RenderBox {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t front = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t back = 0;
};

struct RenderBufferReference {
    RenderBuffer* ref = nullptr;
    uint64_t offset = 0;
};

// format is R16_UINT, R32_UINT or R8_UINT.
struct RenderIndexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
    RenderFormat format = RenderFormat::NONE;
};

struct RenderVertexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
};

enum class RenderTextureCopyType : uint32_t {
    NONE = 0,
    SUBRESOURCE = 1,
    PLACED_FOOTPRINT = 2,
};

// One side of a texture copy: a mip level and layer of a texture, or an image
// laid out in a buffer.
struct RenderTextureCopyLocation {
    const RenderTexture* texture = nullptr;
    const RenderBuffer* buffer = nullptr;
    RenderTextureCopyType type = RenderTextureCopyType::NONE;
    union {
        struct {
            uint32_t mipLevel;
            uint32_t arrayIndex;
        } subresource;
        struct {
            RenderFormat format;
            uint32_t width;
            uint32_t height;
            uint32_t depth;
            // Row length in texels; the byte pitch follows from the format.
            uint32_t rowWidth;
            uint64_t offset;
        } placedFootprint = {};
    };
};

} // namespace strata
