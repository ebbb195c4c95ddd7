/*
 * Recognises DDS and PNG files by their first bytes, turns them into rows a GPU copy can read, and
 * records that copy on a command list. A DDS file is decoded to a descriptor, then laid out as
 * mips with one set of offsets in the file and another in the upload buffer; a PNG file is decoded
 * to RGBA pixels and becomes a single mip. Both paths end the same way: create the texture, fill a
 * mapped upload buffer, then record a barrier and the copies. The copies are only recorded, so the
 * upload buffer must outlive the execution of the list.
 */
#include "textures/texture_decoding.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <mutex>

#include "textures/texture_cache.h"

namespace Glint {

using strata::DxgiFormat;
using strata::RenderFormat;

namespace {

// Both signatures are written as readWord returns them, lowest byte first: 0x20534444 is 44 44 53
// 20 in the file, and 0x474E5089 is 89 50 4E 47.
constexpr uint32_t kDDSMagic = 0x20534444; // "DDS "
constexpr uint32_t kPNGSignature = 0x474E5089;
constexpr uint32_t kLegacyHeaderSize = 128;
// The 128 bytes of the legacy header plus five more words, which readDX10Extension reads from
// offset 128 on.
constexpr uint32_t kDX10HeaderSize = 148;

// Packs the letters in the byte order readWord uses, so the result compares directly with a word
// of the file: "DXT1" gives 0x31545844. The array has five elements because a four-letter literal
// carries a terminator.
constexpr uint32_t fourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// Assembles the word byte by byte, so neither the alignment of the buffer nor the byte order of
// the host matters. It checks no bounds: the caller must know that offset + 4 bytes exist. Each
// byte is widened to unsigned before its shift, since shifting a promoted int by 24 could reach
// the sign bit.
uint32_t readWord(const uint8_t* bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

struct FourCCFormat {
    uint32_t code;
    DxgiFormat format;
};

// Codes 23 to 116 are Direct3D 9 format numbers stored in the FourCC field.
constexpr FourCCFormat kFourCCFormats[] = {
    {fourCC("DXT1"), DxgiFormat::BC1_UNORM},
    {fourCC("DXT2"), DxgiFormat::BC2_UNORM},
    {fourCC("DXT3"), DxgiFormat::BC2_UNORM},
    {fourCC("DXT4"), DxgiFormat::BC3_UNORM},
    {fourCC("DXT5"), DxgiFormat::BC3_UNORM},
    {fourCC("ATI1"), DxgiFormat::BC4_UNORM},
    {fourCC("BC4U"), DxgiFormat::BC4_UNORM},
    {fourCC("BC4S"), DxgiFormat::BC4_SNORM},
    {fourCC("ATI2"), DxgiFormat::BC5_UNORM},
    {fourCC("BC5U"), DxgiFormat::BC5_UNORM},
    {fourCC("BC5S"), DxgiFormat::BC5_SNORM},
    {fourCC("RGBG"), DxgiFormat::R8G8_B8G8_UNORM},
    {fourCC("GRGB"), DxgiFormat::G8R8_G8B8_UNORM},
    {fourCC("YUY2"), DxgiFormat::YUY2},
    {23, DxgiFormat::B5G6R5_UNORM},
    {25, DxgiFormat::B5G5R5A1_UNORM},
    {26, DxgiFormat::B4G4R4A4_UNORM},
    {28, DxgiFormat::R8_UNORM},
    {31, DxgiFormat::R10G10B10A2_UNORM},
    {36, DxgiFormat::R16G16B16A16_UNORM},
    {110, DxgiFormat::R16G16B16A16_SNORM},
    {111, DxgiFormat::R16_FLOAT},
    {112, DxgiFormat::R16G16_FLOAT},
    {113, DxgiFormat::R16G16B16A16_FLOAT},
    {114, DxgiFormat::R32_FLOAT},
    {115, DxgiFormat::R32G32_FLOAT},
    {116, DxgiFormat::R32G32B32A32_FLOAT},
};

// Bits of the pixel format flags at offset 80. Files may set further bits beside them, so they are
// tested with a mask and not compared as a whole.
constexpr uint32_t kFlagFourCC = 0x4;
constexpr uint32_t kFlagRGB = 0x40;
constexpr uint32_t kFlagLuminance = 0x20000;
constexpr uint32_t kFlagAlpha = 0x2;
constexpr uint32_t kFlagBump = 0x80000;
constexpr uint32_t kAnyMask = 0xFFFFFFFF; // a mask the row does not compare

// One row of the table for files that describe their texels by bit count and channel masks instead
// of a code. The flag, the bit count and the four masks must all match for the row to apply.
struct MaskFormat {
    uint32_t flag;
    uint32_t bits;
    uint32_t red, green, blue, alpha;
    DxgiFormat format;
};

// In the order the flags are tested: RGB, luminance, alpha, bump.
constexpr MaskFormat kMaskFormats[] = {
    {kFlagRGB, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, DxgiFormat::B5G5R5A1_UNORM},
    {kFlagRGB, 16, 0xF800, 0x7E0, 0x1F, 0, DxgiFormat::B5G6R5_UNORM},
    {kFlagRGB, 16, 0xF00, 0xF0, 0xF, 0xF000, DxgiFormat::B4G4R4A4_UNORM},
    {kFlagRGB, 24, 0xFF0000, 0xFF00, 0xFF, kAnyMask, DxgiFormat::B8G8R8X8_UNORM},
    {kFlagRGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, DxgiFormat::R8G8B8A8_UNORM},
    {kFlagRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DxgiFormat::B8G8R8A8_UNORM},
    {kFlagRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, DxgiFormat::B8G8R8X8_UNORM},
    {kFlagRGB, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, DxgiFormat::R10G10B10A2_UNORM},
    {kFlagRGB, 32, 0xFFFF, 0xFFFF0000, 0, 0, DxgiFormat::R16G16_UNORM},
    {kFlagRGB, 32, 0xFFFFFFFF, 0, 0, 0, DxgiFormat::R32_FLOAT},
    {kFlagLuminance, 8, 0xFF, 0, 0, 0, DxgiFormat::R8_UNORM},
    {kFlagLuminance, 8, 0xFF, 0, 0, 0xFF00, DxgiFormat::R8G8_UNORM},
    {kFlagLuminance, 16, 0xFF, 0, 0, 0xFF00, DxgiFormat::R8G8_UNORM},
    {kFlagLuminance, 16, 0xFFFF, 0, 0, 0, DxgiFormat::R16_UNORM},
    {kFlagAlpha, 8, kAnyMask, kAnyMask, kAnyMask, kAnyMask, DxgiFormat::A8_UNORM},
    {kFlagBump, 16, 0xFF, 0xFF00, 0, 0, DxgiFormat::R8G8_SNORM},
    {kFlagBump, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, DxgiFormat::R8G8B8A8_SNORM},
    {kFlagBump, 32, 0xFFFF, 0xFFFF0000, 0, 0, DxgiFormat::R16G16_SNORM},
};

// The wildcard works on the row's side only; a stored mask of all ones gets no special treatment.
bool maskMatches(uint32_t wanted, uint32_t stored) {
    return wanted == kAnyMask || wanted == stored;
}

DxgiFormat formatOfFourCC(uint32_t code) {
    for (const FourCCFormat& entry : kFourCCFormats) {
        if (entry.code == code) {
            return entry.format;
        }
    }
    return DxgiFormat::UNKNOWN;
}

// The first of the four flags that is set decides which rows are considered. With flags 0x41, 32
// bits and masks FF0000, FF00, FF, FF000000, the RGB rows are searched and the answer is
// B8G8R8A8_UNORM. The caller must have checked that the 128 header bytes exist.
DxgiFormat formatOfMasks(const uint8_t* bytes) {
    const uint32_t flags = readWord(bytes, 80), bits = readWord(bytes, 88);
    const uint32_t masks[4] = {readWord(bytes, 92), readWord(bytes, 96), readWord(bytes, 100), readWord(bytes, 104)};
    for (uint32_t flag : {kFlagRGB, kFlagLuminance, kFlagAlpha, kFlagBump}) {
        if ((flags & flag) == 0) {
            continue;
        }
        for (const MaskFormat& entry : kMaskFormats) {
            if (entry.flag == flag && entry.bits == bits && maskMatches(entry.red, masks[0]) &&
                maskMatches(entry.green, masks[1]) && maskMatches(entry.blue, masks[2]) &&
                maskMatches(entry.alpha, masks[3])) {
                return entry.format;
            }
        }
        // A set flag without a matching row ends the search, so a file marked both RGB and
        // luminance is not tried again as luminance.
        return DxgiFormat::UNKNOWN;
    }
    return DxgiFormat::UNKNOWN;
}

// Needs 148 readable bytes. The format number is taken from the file unchecked; an unlisted one
// later gets 0 bits per pixel and is refused by checkTexture.
void readDX10Extension(const uint8_t* bytes, DDSDescriptor& descriptor) {
    descriptor.format = DxgiFormat(readWord(bytes, 128));
    descriptor.arraySize = readWord(bytes, 140);
    descriptor.headerSize = kDX10HeaderSize;
    // The resource dimension: 4 is a volume, 3 is two-dimensional and 2 is one-dimensional. Other
    // values leave the descriptor's type and depth as they were.
    switch (readWord(bytes, 132)) {
        case 4:
            descriptor.type = DDSType::Volume;
            descriptor.arraySize = 1;
            break;
        case 3:
            // The header may hold a stray depth for a flat texture. It is overwritten here because
            // checkTexture applies its side limit to the depth whatever the type.
            descriptor.depth = 1;
            // Bit 0x2 of the misc flags marks a cube map.
            if ((readWord(bytes, 136) & 0x2) != 0) {
                descriptor.type = DDSType::CubeMap;
            }
            break;
        case 2:
            descriptor.depth = 1;
            descriptor.type = DDSType::OneDimensional;
            break;
        default:
            break;
    }
}

// Derives the type from the capability bits when there is no DX10 extension. The volume test comes
// first, so a file carrying both volume and cube bits counts as a volume. This path does not
// produce OneDimensional, which only the extension can state.
DDSRefusal readLegacyType(const uint8_t* bytes, DDSDescriptor& descriptor) {
    constexpr uint32_t kCapsVolume = 0x200000, kFlagDepth = 0x800000, kCapsCubeMap = 0x200, kAllFaces = 0xFE00;
    const uint32_t caps2 = readWord(bytes, 112), headerFlags = readWord(bytes, 8);
    if ((caps2 & kCapsVolume) != 0 || (headerFlags & kFlagDepth) != 0) {
        descriptor.type = DDSType::Volume;
    } else if ((caps2 & kCapsCubeMap) != 0) {
        // 0xFE00 is the cube map bit 0x200 together with the six face bits 0x400 to 0x8000, so one
        // comparison checks that no face is missing.
        if ((caps2 & kAllFaces) != kAllFaces) {
            return DDSRefusal::MissingCubeFaces;
        }
        descriptor.type = DDSType::CubeMap;
        descriptor.arraySize = 1;
        descriptor.depth = 1;
    }
    return DDSRefusal::None;
}

// Turns texels into blocks: 10 texels in blocks of 4 give (10 + 3) / 4 = 3. The sum is 32 bits
// wide and could wrap for huge values, so layoutDDS lets checkTexture bound the sides first.
uint32_t divideRoundingUp(uint32_t value, uint32_t divisor) {
    return (value + divisor - 1) / divisor;
}

// Uses division and not a bit mask, so the multiple need not be a power of two, but it must not be
// zero. For example, 400 rounded to 256 is 655 / 256 * 256 = 512.
uint64_t roundUp(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Bytes of one slice of mip m as the file stores it (the header's sizes).
uint64_t fileSliceBytes(const DDSDescriptor& d, uint32_t m) {
    // Sides are halved first and then counted in blocks, with at least one texel left. A 10 x 10
    // BC1 mip has 3 x 3 blocks of 64 bits, which is 72 bytes.
    const uint64_t blocksWide = divideRoundingUp(std::max(1u, d.width >> m), d.blockWidth);
    const uint64_t blocksHigh = divideRoundingUp(std::max(1u, d.height >> m), d.blockHeight);
    return uint64_t(d.bitsPerPixel) * blocksWide * blocksHigh / 8;
}

// A volume stores every slice of a mip before the next mip begins.
uint64_t fileMipBytes(const DDSDescriptor& d, uint32_t m) {
    // The depth halves with each mip like the other sides, so 8 slices at mip 0 become 4 at mip 1.
    // Array elements are not counted, since only the first element's mips are read.
    const uint64_t slices = d.type == DDSType::Volume ? std::max(1u, d.depth >> m) : 1;
    return fileSliceBytes(d, m) * slices;
}

// Refuses what the upload path cannot carry, before layoutDDS does any arithmetic with the sizes.
// The side limit also keeps the later 32-bit row sizes from overflowing. In the format test NONE
// comes before the remainder, so the remainder is not evaluated for a format without a size.
DDSRefusal checkTexture(const DDSDescriptor& d, RenderFormat format) {
    if (d.type == DDSType::CubeMap) {
        return DDSRefusal::CubeMap;
    }
    const uint32_t formatSize = strata::RenderFormatSize(format);
    // Rows are pitched to 256 bytes, which a 12-byte texel does not divide.
    if (format == RenderFormat::NONE || d.bitsPerPixel == 0 || kUploadPitchAlignment % formatSize != 0) {
        return DDSRefusal::NoRenderFormat;
    }
    if (d.width > kLargestTextureSide || d.height > kLargestTextureSide || d.depth > kLargestTextureSide) {
        return DDSRefusal::TooLarge;
    }
    if (d.type == DDSType::OneDimensional && d.height > 1) {
        return DDSRefusal::TallLine;
    }
    return DDSRefusal::None;
}

} // namespace

// The views point at string literals and stay valid for the whole run. The side limit is spelled
// out in the TooLarge text, so a change to kLargestTextureSide needs a change there as well.
std::string_view ddsRefusalText(DDSRefusal refusal) {
    switch (refusal) {
        case DDSRefusal::None:
            return "no refusal";
        case DDSRefusal::ShortHeader:
            return "the file is shorter than its header";
        case DDSRefusal::BadMagic:
            return "the file does not start with \"DDS \"";
        case DDSRefusal::MissingCubeFaces:
            return "a cube map lacks one of its six faces";
        case DDSRefusal::NoRenderFormat:
            return "the format has no render format";
        case DDSRefusal::CubeMap:
            return "cube maps cannot be loaded";
        case DDSRefusal::TooLarge:
            return "a side exceeds 16384 texels";
        case DDSRefusal::TallLine:
            return "a one-dimensional texture has more than one row";
        case DDSRefusal::TooManyMips:
            return "the mip count exceeds what the sides allow";
        case DDSRefusal::ShortData:
            return "the file is shorter than its mips";
    }
    // Reached only for a value outside the enumerators listed. With no default case, compilers can
    // warn when a new refusal lacks its text.
    return "unknown refusal";
}

// DXGI numbers 70 to 84 are BC1 to BC5, and 94 to 99 are BC6H and BC7. Other formats get 1 x 1
// blocks, which lets the same block arithmetic serve them. These ranges must agree with
// getDDSBitsPerPixel, whose BC entries count a whole block.
void getDDSBlockSize(DxgiFormat format, uint32_t& blockWidth, uint32_t& blockHeight) {
    const uint32_t f = uint32_t(format);
    const bool block = (f >= 70 && f <= 84) || (f >= 94 && f <= 99);
    blockWidth = block ? 4 : 1;
    blockHeight = block ? 4 : 1;
}

uint32_t getDDSBitsPerPixel(DxgiFormat format) {
    struct Range {
        uint32_t first, last, bits;
    };
    // DXGI's numbering; the BC formats give the bits of one 4 x 4 block.
    static constexpr Range kRanges[] = {
        {1, 4, 128},    {5, 8, 96},     {9, 22, 64},    {23, 47, 32},   {48, 59, 16},   {60, 65, 8},    {66, 66, 1},
        {67, 69, 32},   {70, 72, 64},   {73, 78, 128},  {79, 81, 64},   {82, 84, 128},  {85, 86, 16},   {87, 93, 32},
        {94, 99, 128},  {100, 101, 32}, {102, 102, 64}, {103, 103, 12}, {104, 105, 24}, {106, 106, 12}, {107, 107, 32},
        {108, 109, 64}, {110, 110, 12}, {111, 113, 8},  {114, 115, 16},
    };
    for (const Range& range : kRanges) {
        if (uint32_t(format) >= range.first && uint32_t(format) <= range.last) {
            return range.bits;
        }
    }
    // Zero stands for a number outside the ranges and makes checkTexture answer NoRenderFormat.
    return 0;
}

// Inverts strata's mapping once, on the first call; initialisation of a function's static is
// thread-safe. If two render formats share a DXGI number, the higher one wins. Numbers of 100 and
// above, such as YUY2, have no entry and give NONE, so a file can have a known DXGI format and
// still be refused.
RenderFormat renderFormatFromDXGI(DxgiFormat format) {
    static const std::array<RenderFormat, 100> table = [] {
        std::array<RenderFormat, 100> formats{};
        for (uint32_t value = 1; value < strata::kRenderFormatCount; value++) {
            const uint32_t dxgi = uint32_t(strata::dxgiFormatOf(RenderFormat(value)));
            if (dxgi < formats.size()) {
                formats[dxgi] = RenderFormat(value);
            }
        }
        // The depth-stencil family and the packed 10- and 11-bit formats.
        std::fill(formats.begin() + 19, formats.begin() + 27, RenderFormat::NONE);
        return formats;
    }();
    return uint32_t(format) < table.size() ? table[uint32_t(format)] : RenderFormat::NONE;
}

// Fills the descriptor from the header alone; whether the format is usable and the data complete
// is left to layoutDDS. The descriptor is reset only after the signature and the 128-byte length
// have been checked, so an earlier refusal leaves it unchanged.
DDSRefusal decodeDDSHeader(const uint8_t* bytes, size_t size, DDSDescriptor& descriptor) {
    if (size < 4 || readWord(bytes, 0) != kDDSMagic) {
        return size < 4 ? DDSRefusal::ShortHeader : DDSRefusal::BadMagic;
    }
    if (size < kLegacyHeaderSize) {
        return DDSRefusal::ShortHeader;
    }
    descriptor = {};
    // Writers often leave unused sizes at zero. Raising them to one gives later code at least one
    // texel per side and at least one mip.
    descriptor.height = std::max(1u, readWord(bytes, 12));
    descriptor.width = std::max(1u, readWord(bytes, 16));
    descriptor.depth = std::max(1u, readWord(bytes, 24));
    descriptor.mipCount = std::max(1u, readWord(bytes, 28));
    const uint32_t flags = readWord(bytes, 80), code = readWord(bytes, 84);
    // DX10 is not a format code but a sign that the extension follows, so it is tested before the
    // code table, which does not list it.
    if ((flags & kFlagFourCC) != 0 && code == fourCC("DX10")) {
        if (size < kDX10HeaderSize) {
            return DDSRefusal::ShortHeader;
        }
        readDX10Extension(bytes, descriptor);
    } else {
        descriptor.format = (flags & kFlagFourCC) != 0 ? formatOfFourCC(code) : formatOfMasks(bytes);
        if (DDSRefusal refusal = readLegacyType(bytes, descriptor); refusal != DDSRefusal::None) {
            return refusal;
        }
    }
    descriptor.bitsPerPixel = getDDSBitsPerPixel(descriptor.format);
    getDDSBlockSize(descriptor.format, descriptor.blockWidth, descriptor.blockHeight);
    return DDSRefusal::None;
}

// Computes where each mip lies in the file and where it goes in the upload buffer. It expects a
// descriptor filled by decodeDDSHeader: the mip count and block sides must not be zero, because
// the last mip is read after the loop and the sides are divisors. The layout is usable only when
// None is returned; its total size is set at the very end.
DDSRefusal layoutDDS(const DDSDescriptor& d, uint64_t fileSize, DDSLayout& layout) {
    layout = {};
    layout.format = renderFormatFromDXGI(d.format);
    if (DDSRefusal refusal = checkTexture(d, layout.format); refusal != DDSRefusal::None) {
        return refusal;
    }
    // The texture's sides are whole blocks: a 9 x 9 BC1 file becomes a 12 x 12 texture. The file's
    // mips still follow the 9 x 9 sizes, so both sets of sides are used below.
    layout.width = uint32_t(roundUp(d.width, d.blockWidth));
    layout.height = uint32_t(roundUp(d.height, d.blockHeight));
    // bit_width gives the length of a full chain: 12 has 4 mips, with sides 12, 6, 3 and 1. The
    // limit also keeps the shifts by m below the width of the type.
    if (d.mipCount > uint32_t(std::bit_width(std::max(layout.width, layout.height)))) {
        return DDSRefusal::TooManyMips;
    }
    const uint32_t formatSize = strata::RenderFormatSize(layout.format);
    uint64_t size = 0, source = 0;
    for (uint32_t m = 0; m < d.mipCount; m++) {
        DDSMipLayout mip;
        // Padding goes in front of a mip, not behind it, so the total size ends with the last
        // mip's last row.
        mip.offset = roundUp(size, kUploadOffsetAlignment);
        mip.sourceOffset = source;
        // For the 9-texel BC1 row this is 3 blocks of 64 bits, or 24 bytes, which the next line
        // pitches to 256.
        mip.rowBytes = (divideRoundingUp(std::max(1u, d.width >> m), d.blockWidth) * d.bitsPerPixel + 7) / 8;
        mip.pitch = uint32_t(roundUp(mip.rowBytes, kUploadPitchAlignment));
        // The texture can need more rows than the file holds. At mip 1 of the 9 x 9 example the
        // texture side is 6, so 2 block rows, while the file side is 4, so 1 row. Only fileRows
        // are copied, and setDDS has zeroed the rest.
        mip.rows = divideRoundingUp(std::max(1u, layout.height >> m), d.blockHeight);
        mip.fileRows = divideRoundingUp(std::max(1u, d.height >> m), d.blockHeight);
        mip.width = std::max(1u, layout.width >> m);
        mip.height = std::max(1u, layout.height >> m);
        // The copy wants its row length in texels, not bytes. With 8-byte blocks a pitch of 256 is
        // 32 blocks, or 128 texels.
        mip.rowLength = divideRoundingUp(mip.pitch, formatSize) * d.blockWidth;
        size = mip.offset + uint64_t(mip.rows) * mip.pitch;
        // Steps over all slices of a volume's mip, although only the first is copied, so that the
        // next mip's offset is right.
        source += fileMipBytes(d, m);
        layout.mips.push_back(mip);
    }
    const DDSMipLayout& last = layout.mips.back();
    // The header size is compared first because the unsigned subtraction would wrap for a shorter
    // file. Of the last mip only one slice has to be present, which is as much as copyDDSMips
    // reads.
    if (fileSize < d.headerSize || fileSize - d.headerSize < last.sourceOffset + fileSliceBytes(d, d.mipCount - 1)) {
        return DDSRefusal::ShortData;
    }
    layout.size = size;
    return DDSRefusal::None;
}

// The whole file size goes to both steps. After a refusal by the second step the descriptor is
// already filled, but the layout must not be used.
DDSRefusal readDDS(const uint8_t* bytes, size_t size, DDSDescriptor& descriptor, DDSLayout& layout) {
    if (DDSRefusal refusal = decodeDDSHeader(bytes, size, descriptor); refusal != DDSRefusal::None) {
        return refusal;
    }
    return layoutDDS(descriptor, size, layout);
}

// Makes no checks of its own: bytes and layout must belong to a successful readDDS, and the buffer
// must hold layout.size bytes. Padding and rows missing from the file are not written, so the
// caller clears the buffer first.
void copyDDSMips(const uint8_t* bytes, const DDSDescriptor& descriptor, const DDSLayout& layout, uint8_t* buffer) {
    for (const DDSMipLayout& mip : layout.mips) {
        const uint8_t* source = bytes + descriptor.headerSize + mip.sourceOffset;
        copyPitchedRows(source, mip.fileRows, mip.rowBytes, mip.pitch, buffer + mip.offset);
    }
}

namespace {

// PNG stores its chunk lengths with the highest byte first, the reverse of readWord.
uint32_t readBigEndianWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Every chunk up to IEND lies inside the file. The image library sizes its
// buffers from the chunk lengths before it reads the chunks.
bool pngChunksFit(const uint8_t* bytes, size_t size) {
    // A chunk's frame is its 4-byte length, 4-byte type and 4-byte checksum. An IHDR chunk of 13
    // bytes at offset 8 therefore puts the next one at 8 + 12 + 13 = 33.
    constexpr size_t kSignatureBytes = 8, kChunkFrame = 12;
    size_t offset = kSignatureBytes;
    // The offset never passes the size, so the subtraction cannot wrap, provided the caller has
    // checked for the 8 signature bytes. Each pass moves on by at least 12 bytes, so the loop
    // ends.
    while (size - offset >= kChunkFrame) {
        const uint64_t length = readBigEndianWord(bytes + offset);
        if (length > size - offset - kChunkFrame) {
            return false;
        }
        if (std::memcmp(bytes + offset + 4, "IEND", 4) == 0) {
            return true;
        }
        offset += kChunkFrame + size_t(length);
    }
    // The file ran out before an IEND chunk, so a truncated file is refused even if its earlier
    // chunks fit.
    return false;
}

} // namespace

// The pixels come from the image library's allocator and must go back through its own release
// function, not delete.
void DecodedImage::Free::operator()(uint8_t* pixels) const {
    stbi_image_free(pixels);
}

// Checks run from cheap to costly: signature, chunk lengths, then the dimensions from the header,
// and only then the full decode. The size must fit an int because the library takes its length as
// one. On failure the image holds no pixels.
bool decodePNG(const uint8_t* bytes, size_t size, DecodedImage& image) {
    image = {};
    int width = 0, height = 0, channels = 0;
    // The image library reads other kinds too; only PNG files reach it.
    if (size < 8 || readWord(bytes, 0) != kPNGSignature || size > size_t(INT_MAX) || !pngChunksFit(bytes, size) ||
        stbi_info_from_memory(bytes, int(size), &width, &height, &channels) == 0) {
        return false;
    }
    // Both sides are bounded before anything is allocated for the pixels, and the product is taken
    // in 64 bits. The 4 is the bytes per texel of the forced RGBA output.
    if (width <= 0 || height <= 0 || uint32_t(width) > kLargestTextureSide || uint32_t(height) > kLargestTextureSide ||
        uint64_t(width) * uint64_t(height) * 4 > kLargestDecodedImage) {
        return false;
    }
    // The final 4 asks for RGBA whatever the file stores, while channels receives the file's own
    // count and is not used. setRGBA32 depends on this fixed layout.
    image.pixels.reset(stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4));
    if (!image.pixels) {
        return false;
    }
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    return true;
}

uint32_t alignedUploadPitch(uint32_t rowPitch) {
    return uint32_t(roundUp(rowPitch, kUploadPitchAlignment));
}

// Source rows lie rowPitch apart and are spread to alignedPitch, which must not be smaller. All
// rowPitch bytes of each row are read, including the last, so the source must hold rowPitch *
// height bytes. Bytes between rows are left as they were.
void copyPitchedRows(const uint8_t* pixels, uint32_t height, uint32_t rowPitch, uint32_t alignedPitch,
                     uint8_t* buffer) {
    if (rowPitch == alignedPitch) {
        std::memcpy(buffer, pixels, size_t(rowPitch) * height);
        return;
    }
    for (uint32_t row = 0; row < height; row++) {
        std::memcpy(buffer + size_t(row) * alignedPitch, pixels + size_t(row) * rowPitch, rowPitch);
    }
}

namespace {

// The holder's old buffer goes first, so two never live at once.
strata::RenderBuffer* createUploadBuffer(strata::RenderDevice* device, uint64_t size,
                                         std::unique_ptr<strata::RenderBuffer>& holder, strata::RenderPool* pool,
                                         std::mutex* poolMutex) {
    holder.reset();
    const strata::RenderBufferDesc desc{size, strata::RenderHeapType::UPLOAD};
    if (pool != nullptr) {
        // Starts without a mutex, so the guard does nothing when the caller passes none. Otherwise
        // the lock covers just the allocation from the pool and is released at the end of this
        // branch.
        std::unique_lock<std::mutex> lock;
        if (poolMutex != nullptr) {
            lock = std::unique_lock(*poolMutex);
        }
        holder = pool->createBuffer(desc);
    } else {
        holder = device->createBuffer(desc);
    }
    return holder.get();
}

std::unique_ptr<strata::RenderTexture> createTexture(strata::RenderDevice* device,
                                                     strata::RenderTextureDimension dimension, uint32_t width,
                                                     uint32_t height, uint32_t mips, RenderFormat format) {
    strata::RenderTextureDesc desc;
    desc.dimension = dimension;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = mips;
    desc.format = format;
    return device->createTexture(desc);
}

strata::RenderTextureDimension dimensionOf(DDSType type) {
    switch (type) {
        case DDSType::OneDimensional:
            return strata::RenderTextureDimension::TEXTURE_1D;
        case DDSType::Volume:
            return strata::RenderTextureDimension::TEXTURE_3D;
        // Two-dimensional textures end here. Cube maps would too, but checkTexture refuses them
        // before a texture is created.
        default:
            return strata::RenderTextureDimension::TEXTURE_2D;
    }
}

// Copies one mip from its place in the buffer. The offset and row length must be those used when
// the buffer was filled, and the row length is in texels.
void recordCopy(strata::RenderCommandList* list, const strata::RenderTexture* texture, uint32_t mip,
                const strata::RenderBuffer* buffer, RenderFormat format, uint32_t width, uint32_t height,
                uint32_t rowLength, uint64_t offset) {
    strata::RenderTextureCopyLocation destination;
    destination.texture = texture;
    destination.type = strata::RenderTextureCopyType::SUBRESOURCE;
    destination.subresource = {mip, 0};
    strata::RenderTextureCopyLocation source;
    source.buffer = buffer;
    source.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
    source.placedFootprint = {format, width, height, 1, rowLength, offset};
    list->copyTextureRegion(destination, source);
}

// Recorded once per texture, before its first copy. The texture is still in the COPY_DEST layout
// when the upload functions return.
void recordCopyDestination(strata::RenderCommandList* list, strata::RenderTexture* texture) {
    const strata::RenderTextureBarrier barrier{texture, strata::RenderTextureLayout::COPY_DEST};
    list->barriers(strata::RenderBarrierStages::COPY, nullptr, 0, &barrier, 1);
}

} // namespace

// The row pitch may exceed width * 4 for padded sources; the side limits are tested first, so that
// product cannot overflow. On a late failure the fields are already changed, but nothing has been
// recorded on the list.
bool Texture::setRGBA32(strata::RenderDevice* device, strata::RenderCommandList* list, const uint8_t* pixels,
                        uint32_t width, uint32_t height, uint32_t rowPitch,
                        std::unique_ptr<strata::RenderBuffer>& uploadBuffer, strata::RenderPool* pool,
                        std::mutex* poolMutex) {
    if (width == 0 || height == 0 || width > kLargestTextureSide || height > kLargestTextureSide ||
        rowPitch < width * 4) {
        return false;
    }
    format = uint32_t(RenderFormat::R8G8B8A8_UNORM);
    this->width = width;
    this->height = height;
    mipmaps = 1;
    texture = createTexture(device, strata::RenderTextureDimension::TEXTURE_2D, width, height, 1,
                            RenderFormat::R8G8B8A8_UNORM);
    const uint32_t pitch = alignedUploadPitch(rowPitch);
    memory = uint64_t(pitch) * height;
    strata::RenderBuffer* buffer = createUploadBuffer(device, memory, uploadBuffer, pool, poolMutex);
    auto* mapped = static_cast<uint8_t*>(buffer != nullptr ? buffer->map() : nullptr);
    if (mapped == nullptr) {
        return false;
    }
    copyPitchedRows(pixels, height, rowPitch, pitch, mapped);
    buffer->unmap();
    recordCopyDestination(list, texture.get());
    // Dividing by 4 gives the row length in texels: a 100-texel row of 400 bytes is pitched to
    // 512, which is 128 texels.
    recordCopy(list, texture.get(), 0, buffer, RenderFormat::R8G8B8A8_UNORM, width, height, pitch / 4, 0);
    return true;
}

// Does not report which refusal occurred. As in setRGBA32, false is returned before anything is
// recorded on the list, though the fields, the texture and the upload buffer may have been
// replaced by then.
bool Texture::setDDS(strata::RenderDevice* device, strata::RenderCommandList* list, const uint8_t* bytes, size_t size,
                     std::unique_ptr<strata::RenderBuffer>& uploadBuffer, strata::RenderPool* pool,
                     std::mutex* poolMutex) {
    DDSDescriptor descriptor;
    DDSLayout layout;
    if (readDDS(bytes, size, descriptor, layout) != DDSRefusal::None) {
        return false;
    }
    format = uint32_t(layout.format);
    width = layout.width;
    height = layout.height;
    mipmaps = descriptor.mipCount;
    texture = createTexture(device, dimensionOf(descriptor.type), layout.width, layout.height, descriptor.mipCount,
                            layout.format);
    memory = layout.size;
    strata::RenderBuffer* buffer = createUploadBuffer(device, layout.size, uploadBuffer, pool, poolMutex);
    auto* mapped = static_cast<uint8_t*>(buffer != nullptr ? buffer->map() : nullptr);
    if (mapped == nullptr) {
        return false;
    }
    // Clears the padding between rows and mips and the block rows the file lacks; mapped upload
    // memory has no defined content of its own.
    std::memset(mapped, 0, layout.size);
    copyDDSMips(bytes, descriptor, layout, mapped);
    buffer->unmap();
    recordCopyDestination(list, texture.get());
    for (uint32_t m = 0; m < descriptor.mipCount; m++) {
        const DDSMipLayout& mip = layout.mips[m];
        recordCopy(list, texture.get(), m, buffer, layout.format, mip.width, mip.height, mip.rowLength, mip.offset);
    }
    return true;
}

// Picks the decoder by content, not by a file name. Input shorter than 4 bytes gets signature 0,
// which matches neither kind, and yields null like any failed decode. The upload buffer holder may
// have been given a new buffer even when null is returned.
std::unique_ptr<Texture> TextureCache::decodeTexture(strata::RenderDevice* device, strata::RenderCommandList* list,
                                                     const uint8_t* bytes, size_t size,
                                                     std::unique_ptr<strata::RenderBuffer>& uploadBuffer,
                                                     strata::RenderPool* pool, std::mutex* poolMutex) {
    auto texture = std::make_unique<Texture>();
    const uint32_t signature = size >= 4 ? readWord(bytes, 0) : 0;
    if (signature == kDDSMagic) {
        if (texture->setDDS(device, list, bytes, size, uploadBuffer, pool, poolMutex)) {
            return texture;
        }
    } else if (signature == kPNGSignature) {
        // The decoded pixels can be freed at the end of this block, because setRGBA32 has copied
        // them into the upload buffer by then.
        DecodedImage image;
        if (decodePNG(bytes, size, image) &&
            texture->setRGBA32(device, list, image.pixels.get(), image.width, image.height, image.width * 4,
                               uploadBuffer, pool, poolMutex)) {
            return texture;
        }
    }
    return nullptr;
}

} // namespace Glint
