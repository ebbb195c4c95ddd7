// Reading texture-pack images without a device: DDS headers through the
// legacy tables and the DX10 extension, the mip layout of the upload buffer
// and its refusals, the two format numberings, and PNG decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "texture_file_writers.h"
#include "textures/texture_decoding.h"

namespace Glint::test {
namespace {

using strata::DxgiFormat;
using strata::RenderFormat;

// Builds a file with no image data after the header, checks the decoder's verdict and hands back
// the descriptor. It uses EXPECT, not ASSERT, because gtest's fatal checks only compile in
// functions that return void. After an expected refusal the descriptor holds whatever the decoder
// left in it, so such callers ignore it.
DDSDescriptor headerOf(const DDSFields& fields, DDSRefusal expected = DDSRefusal::None) {
    const std::vector<uint8_t> file = ddsFile(fields, 0);
    DDSDescriptor descriptor;
    EXPECT_EQ(decodeDDSHeader(file.data(), file.size(), descriptor), expected);
    return descriptor;
}

TEST(DDSHeader, LegacyFourCCCodesGiveTheirFormats) {
    // For block formats the bits column counts a whole 4 x 4 block, not a texel: 64 means 8 bytes
    // per block, 128 means 16. The plain numbers 23 to 116 sit in the same header field as the
    // four-character codes.
    const struct {
        uint32_t code;
        DxgiFormat format;
        uint32_t bits, block;
    } cases[] = {
        {ddsFourCC("DXT1"), DxgiFormat::BC1_UNORM, 64, 4},
        {ddsFourCC("DXT3"), DxgiFormat::BC2_UNORM, 128, 4},
        {ddsFourCC("DXT4"), DxgiFormat::BC3_UNORM, 128, 4},
        {ddsFourCC("DXT5"), DxgiFormat::BC3_UNORM, 128, 4},
        {ddsFourCC("ATI1"), DxgiFormat::BC4_UNORM, 64, 4},
        {ddsFourCC("BC5S"), DxgiFormat::BC5_SNORM, 128, 4},
        {ddsFourCC("YUY2"), DxgiFormat::YUY2, 32, 1},
        {23, DxgiFormat::B5G6R5_UNORM, 16, 1},
        {36, DxgiFormat::R16G16B16A16_UNORM, 64, 1},
        {113, DxgiFormat::R16G16B16A16_FLOAT, 64, 1},
        {116, DxgiFormat::R32G32B32A32_FLOAT, 128, 1},
        // Unknown codes are not refused here: the format stays 0.
        {ddsFourCC("ABCD"), DxgiFormat::UNKNOWN, 0, 1},
    };
    for (const auto& c : cases) {
        DDSFields fields;
        fields.fourCC = c.code;
        const DDSDescriptor d = headerOf(fields);
        EXPECT_EQ(d.format, c.format) << c.code;
        EXPECT_EQ(d.bitsPerPixel, c.bits) << c.code;
        EXPECT_EQ(d.blockWidth, c.block) << c.code;
        EXPECT_EQ(d.blockHeight, c.block) << c.code;
        // 128 is the 4-byte magic plus the 124-byte header; image data starts right after it when
        // there is no DX10 extension.
        EXPECT_EQ(d.headerSize, 128u);
    }
}

TEST(DDSHeader, LegacyMasksGiveTheirFormats) {
    constexpr uint32_t RGB = 0x40, Luminance = 0x20000, Alpha = 0x2, Bump = 0x80000;
    // The alpha mask takes part in the match for 32-bit colour: the same three colour masks give
    // B8G8R8A8 with 0xFF000000 and B8G8R8X8 with 0. An alpha mask that overlaps red matches
    // nothing, while the odd 0x1234 in the 24-bit row does not stop its match.
    const struct {
        uint32_t flags, bits, r, g, b, a;
        DxgiFormat format;
    } cases[] = {
        {RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, DxgiFormat::R8G8B8A8_UNORM},
        {RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DxgiFormat::B8G8R8A8_UNORM},
        {RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, DxgiFormat::B8G8R8X8_UNORM},
        {RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0x1234, DxgiFormat::B8G8R8X8_UNORM},
        {RGB, 16, 0xF800, 0x7E0, 0x1F, 0, DxgiFormat::B5G6R5_UNORM},
        {RGB, 32, 0xFFFF, 0xFFFF0000, 0, 0, DxgiFormat::R16G16_UNORM},
        {RGB | 0x1, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, DxgiFormat::R10G10B10A2_UNORM},
        {Luminance, 8, 0xFF, 0, 0, 0, DxgiFormat::R8_UNORM},
        {Luminance | 0x1, 16, 0xFF, 0, 0, 0xFF00, DxgiFormat::R8G8_UNORM},
        {Luminance, 16, 0xFFFF, 0, 0, 0, DxgiFormat::R16_UNORM},
        {Alpha, 8, 0, 0, 0, 0xFF, DxgiFormat::A8_UNORM},
        {Bump, 16, 0xFF, 0xFF00, 0, 0, DxgiFormat::R8G8_SNORM},
        {Bump, 32, 0xFFFF, 0xFFFF0000, 0, 0, DxgiFormat::R16G16_SNORM},
        {RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF, DxgiFormat::UNKNOWN},
        {RGB, 8, 0xFF, 0, 0, 0, DxgiFormat::UNKNOWN},
    };
    for (const auto& c : cases) {
        DDSFields fields;
        fields.pixelFlags = c.flags;
        // The default fields carry the code for BC1, so it is cleared here along with the pixel
        // flags to make the masks decide the format.
        fields.fourCC = 0;
        fields.bits = c.bits;
        const uint32_t masks[4] = {c.r, c.g, c.b, c.a};
        std::memcpy(fields.masks, masks, sizeof(masks));
        EXPECT_EQ(headerOf(fields).format, c.format) << std::hex << c.flags << " " << c.bits << " " << c.r;
    }
}

TEST(DDSHeader, DX10ExtensionTypesAndDefaults) {
    DDSFields fields;
    fields.fourCC = ddsFourCC("DX10");
    fields.dxgiFormat = 28;
    // The array size and depth are both set to values other than 1, so the checks show which of
    // them each type keeps. A two-dimensional texture keeps the 6 and reads its depth as 1.
    fields.arraySize = 6;
    fields.depth = 5;
    fields.width = 0;
    fields.mips = 0;
    DDSDescriptor d = headerOf(fields);
    EXPECT_EQ(d.format, DxgiFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(d.type, DDSType::TwoDimensional);
    // The DX10 extension adds 20 bytes to the 128 of the plain header, which moves the start of
    // the image data.
    EXPECT_EQ(d.headerSize, 148u);
    EXPECT_EQ(d.arraySize, 6u);
    EXPECT_EQ(d.depth, 1u);
    EXPECT_EQ(d.width, 1u); // a stored 0 reads as 1
    EXPECT_EQ(d.mipCount, 1u);
    EXPECT_EQ(d.bitsPerPixel, 32u);

    // A cube keeps the stored array size of 6 as it is, without multiplying by its faces. A volume
    // drops the array size to 1 and keeps its depth. The unlisted dimension 7 falls back to
    // two-dimensional but, unlike 3, leaves the depth of 5 alone.
    const struct {
        uint32_t dimension, misc;
        DDSType type;
        uint32_t arraySize, depth;
    } cases[] = {
        {3, 0x2, DDSType::CubeMap, 6, 1},      {3, 0x4, DDSType::TwoDimensional, 6, 1}, // only bit 0x2 makes a cube
        {4, 0, DDSType::Volume, 1, 5},         {2, 0, DDSType::OneDimensional, 6, 1},
        {7, 0, DDSType::TwoDimensional, 6, 5},
    };
    for (const auto& c : cases) {
        fields.dimension = c.dimension;
        fields.miscFlags = c.misc;
        d = headerOf(fields);
        EXPECT_EQ(d.type, c.type) << c.dimension;
        EXPECT_EQ(d.arraySize, c.arraySize) << c.dimension;
        EXPECT_EQ(d.depth, c.depth) << c.dimension;
    }
}

TEST(DDSHeader, LegacyTypesAndRefusedHeaders) {
    DDSFields cube;
    // 0xFE00 is the cube bit 0x200 together with the six face bits 0x400 to 0x8000. A legacy cube
    // is accepted only with all six faces, so clearing 0x1000 below turns it into a refusal.
    cube.caps2 = 0xFE00;
    EXPECT_EQ(headerOf(cube).type, DDSType::CubeMap);
    cube.caps2 = 0xFE00 & ~0x1000u; // five faces
    headerOf(cube, DDSRefusal::MissingCubeFaces);
    DDSFields volume;
    // Both the volume bit and a full set of cube bits are present; the volume bit wins.
    volume.caps2 = 0x200000 | 0xFE00;
    volume.depth = 4;
    EXPECT_EQ(headerOf(volume).type, DDSType::Volume);
    volume.caps2 = 0;
    // With no volume bit in caps2, the depth flag among the header flags is enough for the stored
    // depth to be read.
    volume.headerFlags |= 0x800000;
    EXPECT_EQ(headerOf(volume).depth, 4u);

    std::vector<uint8_t> file = ddsFile(DDSFields{}, 8);
    DDSDescriptor d;
    EXPECT_EQ(decodeDDSHeader(file.data(), 127, d), DDSRefusal::ShortHeader);
    // Three bytes cannot even hold the magic. The answer is ShortHeader and not BadMagic, so the
    // length has to be tested before the magic.
    EXPECT_EQ(decodeDDSHeader(file.data(), 3, d), DDSRefusal::ShortHeader);
    // The magic is \"DDS \" with a trailing space, and this overwrites that fourth byte.
    file[3] = 'X';
    EXPECT_EQ(decodeDDSHeader(file.data(), file.size(), d), DDSRefusal::BadMagic);
    DDSFields dx10;
    dx10.fourCC = ddsFourCC("DX10");
    file = ddsFile(dx10, 0);
    // 140 bytes cover the plain header but only 12 of the extension's 20, so the length must be
    // tested again once the DX10 code is seen.
    EXPECT_EQ(decodeDDSHeader(file.data(), 140, d), DDSRefusal::ShortHeader);
}

// Lays out a file of the given data size without creating one: layoutDDS takes only the descriptor
// and a total byte count, so callers can claim a terabyte. The header itself must decode cleanly.
// The second layoutDDS call runs only when the check fails, to name the refusal in the message.
DDSLayout layoutOf(const DDSFields& fields, uint64_t dataBytes, DDSRefusal expected = DDSRefusal::None) {
    const DDSDescriptor d = headerOf(fields);
    DDSLayout layout;
    EXPECT_EQ(layoutDDS(d, d.headerSize + dataBytes, layout), expected)
        << ddsRefusalText(layoutDDS(d, d.headerSize + dataBytes, layout));
    return layout;
}

TEST(DDSLayout, BlocksArePlacedAtAlignedOffsetsAndPitches) {
    DDSFields bc1;
    const DDSLayout one = layoutOf(bc1, 8);
    EXPECT_EQ(one.format, RenderFormat::BC1_UNORM);
    EXPECT_EQ(one.width, 4u);
    EXPECT_EQ(one.height, 4u);
    ASSERT_EQ(one.mips.size(), 1u);
    EXPECT_EQ(one.mips[0].rowBytes, 8u);
    EXPECT_EQ(one.mips[0].pitch, 256u);
    EXPECT_EQ(one.mips[0].rowLength, 128u); // 256 / 8 blocks of 4 texels
    // One row of blocks still takes a full 256-byte pitch, although it holds only 8 bytes.
    EXPECT_EQ(one.size, 256u);

    DDSFields bc3;
    bc3.fourCC = ddsFourCC("DXT5");
    // The texture's sides round up to 12, and its mips halve from there: 12, 6, 3, 1. The file's
    // mips halve from the stored 10, giving 3 x 3, 2 x 2, 1 and 1 blocks of 16 bytes, or 144 + 64
    // + 16 + 16 = 240 bytes.
    bc3.width = bc3.height = 10;
    bc3.mips = 4;
    const DDSLayout ten = layoutOf(bc3, 240);
    EXPECT_EQ(ten.width, 12u);
    ASSERT_EQ(ten.mips.size(), 4u);
    // Each mip starts at a multiple of 512. The first has 3 rows of 256 bytes, so it ends at 768
    // and the next starts at 1024; the third ends at 1792 and the fourth starts at 2048. The total
    // is not rounded up: 2048 + 256 = 2304.
    const uint64_t offsets[] = {0, 1024, 1536, 2048}, sources[] = {0, 144, 208, 224};
    const uint32_t rows[] = {3, 2, 1, 1}, widths[] = {12, 6, 3, 1};
    for (uint32_t m = 0; m < 4; m++) {
        EXPECT_EQ(ten.mips[m].offset, offsets[m]) << m;
        EXPECT_EQ(ten.mips[m].sourceOffset, sources[m]) << m;
        EXPECT_EQ(ten.mips[m].rows, rows[m]) << m;
        EXPECT_EQ(ten.mips[m].width, widths[m]) << m;
        EXPECT_EQ(ten.mips[m].height, widths[m]) << m;
    }
    EXPECT_EQ(ten.size, 2304u);

    // 9 x 9 aligns to 12, but its second mip holds one row of blocks in the
    // file (4 texels high), not the two the aligned height would give.
    DDSFields nine;
    nine.width = nine.height = 9;
    nine.mips = 2;
    // The first mip is 3 x 3 blocks of 8 bytes, which is 72, and the second is a single block of
    // 8. The two refusals below drop one byte of that block and then all of it.
    const DDSLayout layout = layoutOf(nine, 72 + 8);
    ASSERT_EQ(layout.mips.size(), 2u);
    EXPECT_EQ(layout.mips[1].fileRows, 1u);
    EXPECT_EQ(layout.mips[1].rows, 2u);
    layoutOf(nine, 72 + 7, DDSRefusal::ShortData);
    layoutOf(nine, 72, DDSRefusal::ShortData);
}

TEST(DDSLayout, FilesATextureCannotBeMadeFromAreRefused) {
    const auto dx10 = [](uint32_t format, uint32_t width, uint32_t height) {
        DDSFields fields;
        fields.fourCC = ddsFourCC("DX10");
        fields.dxgiFormat = format;
        fields.width = width;
        fields.height = height;
        return fields;
    };
    DDSFields unknown;
    unknown.fourCC = ddsFourCC("ABCD");
    DDSFields cube;
    cube.caps2 = 0xFE00;
    DDSFields tooManyMips = dx10(28, 16, 16);
    // A 16 x 16 image has five levels, 16, 8, 4, 2 and 1, so six is one too many.
    tooManyMips.mips = 6;
    DDSFields line = dx10(28, 8, 2);
    // Dimension 2 is one-dimensional, and such a texture may not have the height of 2 given here.
    line.dimension = 2;
    const struct {
        DDSFields fields;
        DDSRefusal refusal;
    } cases[] = {
        {unknown, DDSRefusal::NoRenderFormat},
        {dx10(85, 4, 4), DDSRefusal::NoRenderFormat}, // B5G6R5 has no render format
        {dx10(6, 4, 4), DDSRefusal::NoRenderFormat},  // 12-byte texels do not divide a 256-byte pitch
        {cube, DDSRefusal::CubeMap},
        {dx10(28, 16385, 1), DDSRefusal::TooLarge},
        {dx10(28, 1, 16385), DDSRefusal::TooLarge},
        {tooManyMips, DDSRefusal::TooManyMips},
        {line, DDSRefusal::TallLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ddsRefusalText(c.refusal));
        // The claimed data size of 2^40 bytes is far more than these images need, so a refusal
        // cannot come from short data.
        layoutOf(c.fields, uint64_t(1) << 40, c.refusal);
    }
    // The largest side and the longest chain it allows are taken, with sizes
    // past 32 bits.
    DDSFields largest = dx10(2, 16384, 16384);
    largest.mips = 15;
    const DDSLayout layout = layoutOf(largest, uint64_t(1) << 40);
    EXPECT_EQ(layout.mips[0].rowBytes, 16384u * 16);
    EXPECT_GT(layout.size, uint64_t(4) << 30);
}

TEST(DDSLayout, MipsAreCopiedFromConsecutiveFileRowsToTheirPitch) {
    DDSFields nine;
    nine.width = nine.height = 9;
    nine.mips = 2;
    const std::vector<uint8_t> file = ddsFile(nine, 80, 7);
    DDSDescriptor d;
    DDSLayout layout;
    ASSERT_EQ(readDDS(file.data(), file.size(), d, layout), DDSRefusal::None);
    // The buffer starts as zeros, as does the expected one, so the full comparison below also
    // catches bytes written into the padding or into rows the file does not have.
    std::vector<uint8_t> buffer(layout.size, 0);
    copyDDSMips(file.data(), d, layout, buffer.data());
    std::vector<uint8_t> expected(layout.size, 0);
    // Three rows of three 8-byte blocks lie 24 bytes apart in the file, after the 128-byte header,
    // and 256 bytes apart in the buffer.
    for (size_t row = 0; row < 3; row++) {
        std::memcpy(&expected[row * 256], &file[128 + row * 24], 24);
    }
    // The second mip starts at 1024, the first multiple of 512 past 3 x 256. Its one file row is
    // copied; the texture's second block row, at 1280, stays zero.
    std::memcpy(&expected[1024], &file[128 + 72], 8);
    EXPECT_EQ(buffer, expected);

    // A volume's later mips start after every slice of the one before.
    DDSFields volume;
    volume.fourCC = ddsFourCC("DX10");
    volume.dxgiFormat = 28;
    volume.dimension = 4;
    volume.width = volume.height = volume.depth = 4;
    volume.mips = 2;
    // A slice is 4 x 4 x 4 bytes = 64 and there are four of them, so the second mip starts at 256.
    // That mip has two slices of 16 bytes; the refusal below is one byte short of even the first.
    const DDSLayout slices = layoutOf(volume, 4 * 64 + 2 * 16);
    EXPECT_EQ(slices.mips[1].sourceOffset, 256u);
    layoutOf(volume, 4 * 64 + 15, DDSRefusal::ShortData);
}

TEST(DXGIFormats, RenderFormatsAreADistinctNumbering) {
    // The sRGB twin of a format needs its own entry: 72 and 99 have one, while 29 gives NONE even
    // though 28 is known. Unmapped numbers, 0 included, give NONE and not a near match.
    const struct {
        uint32_t dxgi;
        RenderFormat render;
    } cases[] = {
        {2, RenderFormat::R32G32B32A32_FLOAT},
        {28, RenderFormat::R8G8B8A8_UNORM},
        {29, RenderFormat::NONE},
        {20, RenderFormat::NONE},
        {24, RenderFormat::NONE},
        {40, RenderFormat::D32_FLOAT},
        {45, RenderFormat::NONE},
        {61, RenderFormat::R8_UNORM},
        {65, RenderFormat::NONE},
        {71, RenderFormat::BC1_UNORM},
        {72, RenderFormat::BC1_UNORM_SRGB},
        {85, RenderFormat::NONE},
        {87, RenderFormat::B8G8R8A8_UNORM},
        {88, RenderFormat::NONE},
        {99, RenderFormat::BC7_UNORM_SRGB},
        {100, RenderFormat::NONE},
        {0, RenderFormat::NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderFormatFromDXGI(DxgiFormat(c.dxgi)), c.render) << c.dxgi;
    }
    // The same format has different numbers in the two enums, so a value must go through
    // renderFormatFromDXGI; a plain cast would select something else.
    EXPECT_NE(uint32_t(DxgiFormat::R8G8B8A8_UNORM), uint32_t(RenderFormat::R8G8B8A8_UNORM));
    const struct {
        uint32_t dxgi, bits;
    } sizes[] = {{2, 128}, {11, 64}, {28, 32}, {49, 16}, {61, 8}, {71, 64}, {77, 128}, {87, 32}, {98, 128}, {0, 0}};
    for (const auto& s : sizes) {
        EXPECT_EQ(getDDSBitsPerPixel(DxgiFormat(s.dxgi)), s.bits) << s.dxgi;
    }
}

// PNG stores its integers most significant byte first: 16385, or 0x4001, becomes 0, 0, 0x40, 1.
// The shift is signed so that the loop can end by going below 0.
void appendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// A PNG whose header claims the given size, then a chunk claiming
// `chunkLength` bytes (none when 0) and the end; no image data is reached.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height, uint32_t chunkLength = 0) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    appendBigEndian(png, width);
    appendBigEndian(png, height);
    for (uint8_t byte : {8, 6, 0, 0, 0, 0, 0, 0, 0}) { // depth, RGBA, methods, CRC
        png.push_back(byte);
    }
    if (chunkLength != 0) {
        appendBigEndian(png, chunkLength);
        // Only four bytes follow the chunk type, whatever length was claimed just before it.
        png.insert(png.end(), {'I', 'D', 'A', 'T', 0, 0, 0, 0});
    }
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    return png;
}

TEST(PNGDecoding, OnlyPNGFilesOfBoundedSizeAreDecoded) {
    const std::filesystem::path folder = xlate::test::fresh_dir("png_decoding");
    const std::vector<uint8_t> png = imageMagickFile(folder, "-size 3x2 xc:'rgba(10,20,30,0.5)'", "a.png");
    ASSERT_FALSE(png.empty());
    DecodedImage image;
    ASSERT_TRUE(decodePNG(png.data(), png.size(), image));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // 3 x 2 pixels of four bytes make 24. The expected bytes are ImageMagick's own reading of the
    // same file, so rounding of the half alpha is not hard-coded here.
    const std::vector<uint8_t> pixels(image.pixels.get(), image.pixels.get() + 24);
    EXPECT_EQ(pixels, imageMagickRGBA(folder / "a.png"));

    for (const char* name : {"a.gif", "a.jpg", "a.bmp"}) {
        const std::vector<uint8_t> other = imageMagickFile(folder, "-size 3x2 xc:red", name);
        ASSERT_FALSE(other.empty()) << name;
        EXPECT_FALSE(decodePNG(other.data(), other.size(), image)) << name;
    }
    // The first two sizes break the limit on a side. 8193 x 8192 has both sides well under that,
    // but its 67,117,056 pixels are 8,192 more than 2^26. The first pair spells out its type so
    // that the bare braces after it can convert.
    for (const auto& [width, height] : {std::pair{16385u, 1u}, {1u, 16385u}, {8193u, 8192u}}) {
        const std::vector<uint8_t> header = pngHeaderOnly(width, height);
        EXPECT_FALSE(decodePNG(header.data(), header.size(), image)) << width << "x" << height;
    }
    EXPECT_FALSE(decodePNG(png.data(), 3, image));
    // A chunk longer than the file is refused before the image library would
    // size a buffer from it.
    const std::vector<uint8_t> claiming = pngHeaderOnly(3, 2, 0x40000000);
    EXPECT_FALSE(decodePNG(claiming.data(), claiming.size(), image));
    EXPECT_FALSE(decodePNG(png.data(), png.size() - 1, image)); // the end chunk cut
}

TEST(PNGDecoding, RowsArePitchedTo256Bytes) {
    EXPECT_EQ(alignedUploadPitch(12), 256u);
    EXPECT_EQ(alignedUploadPitch(256), 256u);
    EXPECT_EQ(alignedUploadPitch(257), 512u);
    std::vector<uint8_t> pixels(24);
    for (size_t i = 0; i < pixels.size(); i++) {
        // The values run from 1 to 24, so no pixel byte can be mistaken for the 0xEE filler of the
        // buffer.
        pixels[i] = uint8_t(i + 1);
    }
    std::vector<uint8_t> buffer(512, 0xEE);
    // Two rows of 12 bytes are packed tightly in the source and placed 256 bytes apart, so the
    // second starts at 256.
    copyPitchedRows(pixels.data(), 2, 12, 256, buffer.data());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 12, buffer.begin()));
    EXPECT_TRUE(std::equal(pixels.begin() + 12, pixels.end(), buffer.begin() + 256));
    EXPECT_EQ(buffer[12], 0xEE); // the padding is left as it was
}

} // namespace
} // namespace Glint::test
