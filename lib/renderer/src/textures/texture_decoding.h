// Image files of texture packs turned into textures: DDS headers and their
// mip chains laid out for one buffer-to-texture copy per mip, and PNG files
// decoded to RGBA8. Every size comes from the file, so each is bounded before
// anything is allocated; a refused file creates nothing and prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "strata/render_dxgi_format.h"
#include "strata/render_interface.h"

namespace Glint {

// No side of a decoded image may exceed this, and no PNG may decode to more
// than kLargestDecodedImage bytes.
inline constexpr uint32_t kLargestTextureSide = 16384;
inline constexpr uint64_t kLargestDecodedImage = 256ull << 20;
// Placement rules of buffer-to-texture copies.
inline constexpr uint64_t kUploadOffsetAlignment = 512;
inline constexpr uint32_t kUploadPitchAlignment = 256;

enum class DDSType : uint8_t {
    OneDimensional = 0,
    TwoDimensional = 1,
    Volume = 2,
    CubeMap = 3,
};

struct DDSDescriptor {
    strata::DxgiFormat format = strata::DxgiFormat::UNKNOWN;
    DDSType type = DDSType::TwoDimensional;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipCount = 1;
    uint32_t arraySize = 1;
    uint32_t bitsPerPixel = 0; // per texel, or per block for block formats
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    uint32_t headerSize = 128; // 148 with the DX10 extension
};

enum class DDSRefusal : uint8_t {
    None = 0,
    ShortHeader,
    BadMagic,
    MissingCubeFaces,
    NoRenderFormat,
    CubeMap,
    TooLarge,
    TallLine,
    TooManyMips,
    ShortData,
};
std::string_view ddsRefusalText(DDSRefusal refusal);

// Where one mip lies in the upload buffer and in the file.
struct DDSMipLayout {
    uint64_t offset = 0;       // in the buffer, a multiple of 512
    uint64_t sourceOffset = 0; // in the file, after the header
    uint32_t rowBytes = 0;
    uint32_t pitch = 0;    // rowBytes rounded up to 256
    uint32_t rows = 0;     // block rows the copy reads from the buffer
    uint32_t fileRows = 0; // block rows the file holds
    uint32_t width = 0;    // the copy's extent in texels
    uint32_t height = 0;
    uint32_t rowLength = 0; // the copy's row length in texels
};

struct DDSLayout {
    strata::RenderFormat format = strata::RenderFormat::NONE;
    uint32_t width = 0; // rounded up to whole blocks
    uint32_t height = 0;
    std::vector<DDSMipLayout> mips;
    uint64_t size = 0; // of the upload buffer
};

// The header's description of the texture; the magic, the legacy format
// tables or the DX10 extension, and the type.
DDSRefusal decodeDDSHeader(const uint8_t* bytes, size_t size, DDSDescriptor& descriptor);
// Checks what a texture needs (a render format, no cube map, sides within
// kLargestTextureSide, a mip chain the sides allow, a file holding the first
// element of every mip) and places the mips.
DDSRefusal layoutDDS(const DDSDescriptor& descriptor, uint64_t fileSize, DDSLayout& layout);
// Header and layout together.
DDSRefusal readDDS(const uint8_t* bytes, size_t size, DDSDescriptor& descriptor, DDSLayout& layout);
// Copies the first element of every mip from the file into `buffer` (the
// layout's size, zeroed by the caller) at its offset and pitch.
void copyDDSMips(const uint8_t* bytes, const DDSDescriptor& descriptor, const DDSLayout& layout, uint8_t* buffer);

// Block width and height: 4 x 4 for the BC formats, else 1 x 1.
void getDDSBlockSize(strata::DxgiFormat format, uint32_t& blockWidth, uint32_t& blockHeight);
uint32_t getDDSBitsPerPixel(strata::DxgiFormat format);
// NONE for formats the render interface cannot create from this file kind.
strata::RenderFormat renderFormatFromDXGI(strata::DxgiFormat format);

// A PNG decoded into 8-bit RGBA, four channels, rows of width x 4 bytes.
struct DecodedImage {
    struct Free {
        void operator()(uint8_t* pixels) const;
    };
    std::unique_ptr<uint8_t, Free> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};
// False for a file the image library cannot read, and for sides above
// kLargestTextureSide or more than kLargestDecodedImage bytes of pixels,
// which are refused before the pixels are allocated.
bool decodePNG(const uint8_t* bytes, size_t size, DecodedImage& image);

// The row pitch an RGBA upload uses: the source pitch rounded up to 256.
uint32_t alignedUploadPitch(uint32_t rowPitch);
// Copies `height` rows of `rowPitch` bytes to `alignedPitch` apart; one block
// when the pitches agree.
void copyPitchedRows(const uint8_t* pixels, uint32_t height, uint32_t rowPitch, uint32_t alignedPitch, uint8_t* buffer);

} // namespace Glint
