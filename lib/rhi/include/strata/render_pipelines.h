// Pipeline layouts, shaders and pipeline objects: what a pipeline's shaders
// see and the whole fixed-function state it draws or dispatches with.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "strata/render_descriptors.h"
#include "strata/render_records.h"
#include "strata/render_resources.h"

namespace strata {

// ---- Pipeline layouts --------------------------------------------------------

enum class RenderShaderStageFlags : uint32_t {
    // A range that keeps this default names no shader stage, so its user sets stageFlags
    // explicitly.
    NONE = 0,
    VERTEX = 0x1,
    GEOMETRY = 0x2,
    PIXEL = 0x4,
    COMPUTE = 0x8,
    RAYGEN = 0x10,
    ANY_HIT = 0x20,
    CLOSEST_HIT = 0x40,
    MISS = 0x80,
    // Bit 0x100 has no named stage, so the values do not run on from MISS by one shift. Code that
    // turns a bit position into a table index must allow for that gap.
    CALLABLE = 0x200,
};
template <> struct IsRenderFlagSet<RenderShaderStageFlags> : std::true_type {};

// PipelineLayoutBuilder::addPushConstant fills this aggregate by position. The first four fields
// share one type, so reordering them would still compile and silently swap values.
struct RenderPushConstantRange {
    // The constant-buffer register and register space on Direct3D 12.
    uint32_t binding = 0;
    uint32_t set = 0;
    // Start within the push-constant block on Vulkan.
    uint32_t offset = 0;
    uint32_t size = 0;
    RenderShaderStageFlags stageFlags = RenderShaderStageFlags::NONE;
};

enum class RenderRootDescriptorType : uint32_t {
    NONE = 0,
    CONSTANT_BUFFER = 1,
    SHADER_RESOURCE = 2,
    UNORDERED_ACCESS = 3,
};

struct RenderRootDescriptorDesc {
    uint32_t shaderRegister = 0;
    uint32_t registerSpace = 0;
    RenderRootDescriptorType type = RenderRootDescriptorType::NONE;
};

// Pointers need to stay valid only during the create call. A set's position
// in descriptorSetDescs is its set index (its register space on Direct3D 12).
struct RenderPipelineLayoutDesc {
    // Each array here is a pointer paired with a count. PipelineLayoutBuilder leaves the pointer
    // null when its count is 0, so test the count before reading.
    const RenderPushConstantRange* pushConstantRanges = nullptr;
    uint32_t pushConstantRangesCount = 0;
    const RenderDescriptorSetDesc* descriptorSetDescs = nullptr;
    uint32_t descriptorSetDescsCount = 0;
    // Direct3D 12 only, as are the two flags.
    const RenderRootDescriptorDesc* rootDescriptorDescs = nullptr;
    uint32_t rootDescriptorDescsCount = 0;
    bool isLocal = false;
    // Direct3D 12 requires the matching root signature flag for pipelines that fetch vertices
    // through an input layout. The default is false here but true in PipelineLayoutBuilder::begin,
    // so a description filled in by hand has to set it.
    bool allowInputLayout = false;
};

class RenderPipelineLayout {
  public:
    virtual ~RenderPipelineLayout() = default;
};

// Assembles a layout description that points into the builder, which copies
// the set descriptions and their ranges: the caller's arrays may go away
// before end.
class PipelineLayoutBuilder {
  public:
    // Makes the builder reusable by dropping everything gathered so far. Pointers inside a
    // description obtained earlier from getDesc no longer hold after this.
    void begin(bool isLocal = false, bool allowInputLayout = true) {
        pushConstantRanges_.clear();
        immutableSamplerLists_.clear();
        descriptorRanges_.clear();
        descriptorSetDescs_.clear();
        descriptorRangeIndices_.clear();
        rootDescriptorDescs_.clear();
        // Resets the counts that the add methods increment and nulls the old array pointers. It
        // has to come before the two flags, which it would otherwise overwrite.
        layoutDesc_ = {};
        layoutDesc_.isLocal = isLocal;
        layoutDesc_.allowInputLayout = allowInputLayout;
        open_ = true;
    }

    // The literal 0 is the range's offset, so ranges added here start at the beginning of the
    // Vulkan block. The array pointer is not published until end, because this push may move the
    // vector.
    void addPushConstant(uint32_t binding, uint32_t set, uint32_t size, RenderShaderStageFlags stageFlags) {
        pushConstantRanges_.push_back({binding, set, 0, size, stageFlags});
        layoutDesc_.pushConstantRangesCount++;
    }

    // The set index.
    uint32_t addDescriptorSet(const RenderDescriptorSetDesc& desc) {
        // Read before the increment below, so the first set gets index 0, the second 1, and so on
        // in order of the calls.
        const uint32_t index = layoutDesc_.descriptorSetDescsCount;
        // Stores a start index rather than a pointer, since later sets may reallocate
        // descriptorRanges_. With sets of 2 and then 3 ranges, the stored starts are 0 and 2.
        descriptorRangeIndices_.push_back(uint32_t(descriptorRanges_.size()));
        // This copy still points at the caller's ranges; end redirects it to the builder's own
        // array.
        descriptorSetDescs_.push_back(desc);
        for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
            RenderDescriptorRange range = desc.descriptorRanges[i];
            if (range.immutableSampler != nullptr) {
                // List nodes never move, so earlier copies stay where they are.
                immutableSamplerLists_.emplace_back(range.immutableSampler, range.immutableSampler + range.count);
                // Redirects the local copy to the builder's list, leaving the caller's range
                // untouched. Only the sampler pointers are copied, so the samplers themselves must
                // still exist when the layout is created.
                range.immutableSampler = immutableSamplerLists_.back().data();
            }
            descriptorRanges_.push_back(range);
        }
        layoutDesc_.descriptorSetDescsCount++;
        return index;
    }

    // Turns the stored indices into pointers once the vectors have reached their final size.
    // Adding a range or set afterwards can reallocate them and leave the description dangling
    // until end runs again.
    void end() {
        if (layoutDesc_.pushConstantRangesCount != 0) {
            layoutDesc_.pushConstantRanges = pushConstantRanges_.data();
        }
        if (layoutDesc_.descriptorSetDescsCount != 0) {
            for (size_t set = 0; set < descriptorSetDescs_.size(); set++) {
                // With starts 0 and 2, set 1 points at the third stored range. A set without
                // ranges gets the position where the next set begins, or one past the end, which
                // is harmless only because its own count is 0.
                descriptorSetDescs_[set].descriptorRanges = descriptorRanges_.data() + descriptorRangeIndices_[set];
            }
            layoutDesc_.descriptorSetDescs = descriptorSetDescs_.data();
        }
        if (layoutDesc_.rootDescriptorDescsCount != 0) {
            layoutDesc_.rootDescriptorDescs = rootDescriptorDescs_.data();
        }
        open_ = false;
    }

    // Valid while the builder lives and is not begun again.
    const RenderPipelineLayoutDesc& getDesc() const { return layoutDesc_; }
    // Reports the state only; the add methods do not check it, so keeping calls between begin and
    // end is up to the caller.
    bool isOpen() const { return open_; }

  private:
    std::vector<RenderPushConstantRange> pushConstantRanges_;
    std::list<std::vector<const RenderSampler*>> immutableSamplerLists_;
    std::vector<RenderDescriptorRange> descriptorRanges_;
    std::vector<RenderDescriptorSetDesc> descriptorSetDescs_;
    // Parallel to descriptorSetDescs_: entry i is the position in descriptorRanges_ of set i's
    // first range.
    std::vector<uint32_t> descriptorRangeIndices_;
    std::vector<RenderRootDescriptorDesc> rootDescriptorDescs_;
    // After end its pointers refer to this builder's vectors, so a copied builder would still
    // describe the original's storage until end is called on the copy.
    RenderPipelineLayoutDesc layoutDesc_;
    bool open_ = false;
};

// ---- Shaders and pipeline objects ----------------------------------------------

class RenderShader {
  public:
    virtual ~RenderShader() = default;
    virtual void setName(const std::string& name) = 0;
};

enum class RenderPipelineType : uint32_t {
    NONE = 0,
    COMPUTE = 1,
    GRAPHICS = 2,
    RAYTRACING = 3,
};

// A shader group of a raytracing pipeline; compute and graphics pipelines
// have the single program 0.
struct RenderPipelineProgram {
    uint32_t programIndex = 0;
};

class RenderPipeline {
  public:
    virtual ~RenderPipeline() = default;
    virtual void setName(const std::string& name) = 0;
    virtual RenderPipelineProgram getProgram(const std::string& name) const = 0;
};

struct RenderSpecConstant {
    // The SPIR-V constant id and the constant's raw 32 bits.
    uint32_t index = 0;
    // A float is passed as its bit pattern: 1.0f is 0x3F800000, not 1.
    uint32_t value = 0;
};

struct RenderComputePipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* computeShader = nullptr;
    // Vulkan only.
    const RenderSpecConstant* specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

// ---- Graphics pipelines ---------------------------------------------------------

enum class RenderStencilOp : uint32_t {
    NONE = 0,
    KEEP = 1,
    ZERO = 2,
    REPLACE = 3,
    // The saturating forms clamp: in an 8-bit stencil buffer 255 stays 255, and DECREMENT_SATURATE
    // keeps 0 at 0.
    INCREMENT_SATURATE = 4,
    DECREMENT_SATURATE = 5,
    INVERT = 6,
    // The plain forms wrap: 255 becomes 0 here, and DECREMENT turns 0 into 255.
    INCREMENT = 7,
    DECREMENT = 8,
};

// The defaults let every sample pass and keep the stored value, so a face left alone neither
// rejects nor changes anything.
struct RenderStencilOpDesc {
    RenderStencilOp passOp = RenderStencilOp::KEEP;
    RenderStencilOp failOp = RenderStencilOp::KEEP;
    RenderStencilOp depthFailOp = RenderStencilOp::KEEP;
    RenderComparisonFunction compareFunction = RenderComparisonFunction::ALWAYS;
};

enum class RenderPrimitiveTopology : uint32_t {
    NONE = 0,
    POINT_LIST = 1,
    LINE_LIST = 2,
    LINE_STRIP = 3,
    TRIANGLE_LIST = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
};

// NONE is 1 here, while the other enumerations in this header give it 0. The numbers equal those
// of D3D12_CULL_MODE.
enum class RenderCullMode : uint32_t {
    NONE = 1,
    FRONT = 2,
    BACK = 3,
};

enum class RenderFrontFace : uint32_t {
    NONE = 0,
    CLOCKWISE = 1,
    COUNTER_CLOCKWISE = 2,
};

enum class RenderBlend : uint32_t {
    NONE = 0,
    ZERO = 1,
    ONE = 2,
    SRC_COLOR = 3,
    INV_SRC_COLOR = 4,
    SRC_ALPHA = 5,
    INV_SRC_ALPHA = 6,
    DEST_ALPHA = 7,
    INV_DEST_ALPHA = 8,
    DEST_COLOR = 9,
    INV_DEST_COLOR = 10,
    SRC_ALPHA_SAT = 11,
    // Up to SRC_ALPHA_SAT the numbers equal D3D12_BLEND's, but there BLEND_FACTOR is 14, so
    // converting to the API needs a mapping, not a cast.
    BLEND_FACTOR = 12,
    INV_BLEND_FACTOR = 13,
    // The SRC1 factors read the pixel shader's second colour output for dual-source blending.
    SRC1_COLOR = 14,
    INV_SRC1_COLOR = 15,
    SRC1_ALPHA = 16,
    INV_SRC1_ALPHA = 17,
};

enum class RenderBlendOperation : uint32_t {
    NONE = 0,
    ADD = 1,
    SUBTRACT = 2,
    REV_SUBTRACT = 3,
    // MIN and MAX compare the unscaled source and destination; both APIs ignore the blend factors
    // for them.
    MIN = 4,
    MAX = 5,
};

// Each operation is one above its D3D12_LOGIC_OP number, since NONE takes 0: CLEAR is 1 here and 0
// there.
enum class RenderLogicOperation : uint32_t {
    NONE = 0,
    CLEAR = 1,
    SET = 2,
    COPY = 3,
    COPY_INVERTED = 4,
    NOOP = 5,
    INVERT = 6,
    AND = 7,
    NAND = 8,
    OR = 9,
    NOR = 10,
    XOR = 11,
    EQUIV = 12,
    AND_REVERSE = 13,
    AND_INVERTED = 14,
    OR_REVERSE = 15,
    OR_INVERTED = 16,
};

enum class RenderColorWriteEnable : uint8_t {
    NONE = 0,
    RED = 0x1,
    GREEN = 0x2,
    BLUE = 0x4,
    ALPHA = 0x8,
    ALL = 0xF,
};
template <> struct IsRenderFlagSet<RenderColorWriteEnable> : std::true_type {};

// By default the source colour overwrites the target in all channels. Once blending is enabled,
// the factors and operations need real values in place of NONE.
struct RenderBlendDesc {
    bool blendEnabled = false;
    RenderBlend srcBlend = RenderBlend::NONE;
    RenderBlend dstBlend = RenderBlend::NONE;
    RenderBlendOperation blendOp = RenderBlendOperation::NONE;
    RenderBlend srcBlendAlpha = RenderBlend::NONE;
    RenderBlend dstBlendAlpha = RenderBlend::NONE;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::NONE;
    RenderColorWriteEnable renderTargetWriteMask = RenderColorWriteEnable::ALL;
};

enum class RenderInputSlotClassification : uint32_t {
    NONE = 0,
    PER_VERTEX_DATA = 1,
    PER_INSTANCE_DATA = 2,
};

struct RenderInputSlot {
    // The vertex-buffer slot.
    uint32_t index = 0;
    uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

struct RenderInputElement {
    // Semantic name and index for Direct3D 12, location for Vulkan.
    const char* semanticName = nullptr;
    // A shader input declared as TEXCOORD1 has the name TEXCOORD and the index 1.
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    RenderFormat format = RenderFormat::NONE;
    uint32_t slotIndex = 0;
    uint32_t alignedByteOffset = 0;
};

// Sizes the format and blend arrays below, so renderTargetCount must not exceed it. It equals
// Direct3D 12's limit on simultaneous render targets.
inline constexpr uint32_t kRenderMaxRenderTargets = 8;

// Viewports and scissors are always dynamic. Only the first renderTargetCount
// formats and blends are read.
struct RenderGraphicsPipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* vertexShader = nullptr;
    const RenderShader* geometryShader = nullptr;
    const RenderShader* pixelShader = nullptr;
    // Enabling the depth test without changing this default rejects every fragment.
    RenderComparisonFunction depthFunction = RenderComparisonFunction::NEVER;
    bool depthClipEnabled = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    // Vulkan only: the command list supplies the bias.
    bool dynamicDepthBiasEnabled = false;
    bool depthEnabled = false;
    // Takes effect only together with depthEnabled; both APIs skip depth writes while the test is
    // off.
    bool depthWriteEnabled = false;
    bool stencilEnabled = false;
    uint32_t stencilReadMask = 0xFFFFFFFF;
    uint32_t stencilWriteMask = 0xFFFFFFFF;
    uint32_t stencilReference = 0;
    RenderStencilOpDesc stencilFrontFace;
    RenderStencilOpDesc stencilBackFace;
    RenderMultisampling multisampling;
    bool alphaToCoverageEnabled = false;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::NONE;
    RenderCullMode cullMode = {};
    RenderFrontFace frontFace = RenderFrontFace::NONE;
    // Entry i pairs with renderTargetBlend[i]; both describe the same render target.
    RenderFormat renderTargetFormat[kRenderMaxRenderTargets] = {};
    RenderBlendDesc renderTargetBlend[kRenderMaxRenderTargets] = {};
    uint32_t renderTargetCount = 0;
    bool logicOpEnabled = false;
    // NOOP keeps the target's contents, so enabling logic operations without choosing one discards
    // the shader's colour.
    RenderLogicOperation logicOp = RenderLogicOperation::NOOP;
    RenderFormat depthTargetFormat = RenderFormat::NONE;
    const RenderInputSlot* inputSlots = nullptr;
    uint32_t inputSlotsCount = 0;
    const RenderInputElement* inputElements = nullptr;
    uint32_t inputElementsCount = 0;
    const RenderSpecConstant* specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

} // namespace strata
