// The program's texture decoder (libpng and the uncompressed DDS reader)
// over the recording device: what it decodes, the upload it records, and the
// bytes it refuses.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "render_interface_support.h"
#include "testsupport/files.h"
#include "testsupport/png_writer.h"
#include "xlateui/ui_texture_decoder.h"

namespace xlateui::test {
namespace {

// Four-character codes as a little-endian read gives them, the first letter in the lowest byte:
// 0x44 'D', 0x58 'X', 0x31 '1', 0x30 '0'.
constexpr uint32_t kDx10 = 0x30315844; // "DX10"
constexpr uint32_t kDxt1 = 0x31545844; // "DXT1"

// Size limits are tested before the data: 16385x1 without texels is TooLarge, not Truncated, and
// so is an image with no texels. The 3x1 case needs 12 bytes and holds 8. The 4x4 BC1 cases carry
// exactly their one 8-byte block, so they fail for their layout and not for their length.
TEST(UiTextureDecoder, DdsLayoutsReadAsRgbaOrAreRefused) {
    // Two texels as stored: bytes 10 20 30 40 and 50 60 70 80.
    const std::vector<uint8_t> stored = {10, 20, 30, 40, 50, 60, 70, 80};
    const struct {
        const char* name;
        DdsHeader header;
        uint32_t width, height;
        std::vector<uint8_t> texels;
        UiImageError error;
        // The expected bytes are in the order red, green, blue, alpha. With the BGRA masks red
        // lies in the third stored byte, so 10 20 30 40 reads as 30 20 10 40; without an alpha
        // mask the fourth byte is ignored and alpha is 255.
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"RGBA masks", {}, 2, 1, stored, UiImageError::None, stored},
        {"BGRA masks",
         {0x41, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
         2,
         1,
         stored,
         UiImageError::None,
         {30, 20, 10, 40, 70, 60, 50, 80}},
        {"no alpha: opaque",
         {0x40, 0, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
         2,
         1,
         stored,
         UiImageError::None,
         {10, 20, 30, 255, 50, 60, 70, 255}},
        {"DX10 R8G8B8A8", {0x4, kDx10, 0, {}, 28}, 2, 1, stored, UiImageError::None, stored},
        {"DX10 B8G8R8A8", {0x4, kDx10, 0, {}, 87}, 2, 1, stored, UiImageError::None, {30, 20, 10, 40, 70, 60, 50, 80}},
        {"DX10 BC1", {0x4, kDx10, 0, {}, 71}, 4, 4, stored, UiImageError::Unsupported, {}},
        {"DXT1", {0x4, kDxt1}, 4, 4, stored, UiImageError::Unsupported, {}},
        {"24-bit", {0x40, 0, 24, {0xFF, 0xFF00, 0xFF0000, 0}}, 2, 1, stored, UiImageError::Unsupported, {}},
        {"masks across bytes",
         {0x41, 0, 32, {0xFFF, 0xFF000, 0xF00000, 0xFF000000}},
         2,
         1,
         stored,
         UiImageError::Unsupported,
         {}},
        {"pixels cut short", {}, 3, 1, stored, UiImageError::Truncated, {}},
        {"no texels", {}, 0, 1, {}, UiImageError::TooLarge, {}},
        {"wider than a texture", {}, 16385, 1, {}, UiImageError::TooLarge, {}},
        {"height past 32 bits of bytes", {}, 16384, 0xFFFFFFFF, {}, UiImageError::TooLarge, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image;
        EXPECT_EQ(read_dds_rgba8(dds(c.width, c.height, c.header, c.texels), image), c.error);
        if (c.error == UiImageError::None) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.pixels, c.rgba);
        }
    }
    RgbaImage image;
    // The magic is judged before the length: five bytes that start correctly are cut short, three
    // that do not are an unknown format.
    EXPECT_EQ(read_dds_rgba8(std::vector<uint8_t>{'D', 'D', 'S', ' ', 0}, image), UiImageError::Truncated);
    EXPECT_EQ(read_dds_rgba8(std::vector<uint8_t>{'P', 'N', 'G'}, image), UiImageError::UnknownFormat);
    EXPECT_STREQ(ui_image_error_text(UiImageError::Unsupported),
                 "the DDS layout is not uncompressed 32-bit RGBA or BGRA");
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: start with all ones, shift right,
// invert at the end.
uint32_t crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++) {
            // 0u - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the
            // polynomial goes in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

// Writes length, type, data and checksum, numbers with the high byte first. The length counts the
// data alone, while the checksum covers type and data. type must hold at least four characters.
void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    const auto be32 = [&](uint32_t v) {
        out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    };
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    be32(uint32_t(data.size()));
    out.insert(out.end(), typed.begin(), typed.end());
    be32(crc32(typed));
}

// A PNG that claims a size in its header and holds no pixels.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // After width and height: 8 bits per channel, colour type 6 (RGBA), then compression, filter
    // and interlace methods 0.
    appendChunk(out, "IHDR",
                {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 24),
                 uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height), 8, 6, 0, 0, 0});
    // An empty zlib stream: libpng reads the header up to the first data chunk.
    appendChunk(out, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    appendChunk(out, "IEND", {});
    return out;
}

// The size check works on the header alone: 8192x4096 is 33,554,432 texels and is refused before a
// pixel is read, while 4096x4096, 16,777,216 texels, passes it and fails in decoding. 16385x1 has
// few texels, so a limit on the side applies as well.
TEST(UiTextureDecoder, PngSizesAreBoundedBeforeDecoding) {
    const struct {
        uint32_t width, height;
        UiImageError error;
    } cases[] = {
        {8192, 4096, UiImageError::TooLarge}, // 32 Mi texels from a few bytes
        {16385, 1, UiImageError::TooLarge},
        {4096, 4096, UiImageError::DecodeFailed}, // allowed, but holds no pixels
        {0, 4, UiImageError::DecodeFailed},       // libpng refuses the header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RgbaImage image;
        EXPECT_EQ(read_png_rgba8(pngHeaderOnly(c.width, c.height), image), c.error);
        EXPECT_TRUE(image.pixels.empty());
    }
    RgbaImage image;
    EXPECT_EQ(read_png_rgba8(std::vector<uint8_t>{'G', 'I', 'F', '8'}, image), UiImageError::UnknownFormat);
}

class UiTextureDecoderDevice : public ::testing::Test {
protected:
    DecodedUiTexture decode(const std::vector<uint8_t>& bytes) {
        // Drops the previous buffer, so that upload holds only what this call made.
        upload.reset();
        return decode_ui_texture(&device, &list, bytes, upload);
    }
    FakeDevice device;
    // The list records into the device's registry, so device has to be declared before it.
    FakeCommandList list{&device.registry};
    std::unique_ptr<RenderBuffer> upload;
};

TEST_F(UiTextureDecoderDevice, PngDecodesThroughLibpngAndRecordsItsUpload) {
    xlate::test::RgbImage picture = xlate::test::make_rgb_image(3, 2);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 3; x++) {
            // Each texel gets its own colour, from 0,0,7 to 80,100,7, so swapped rows, columns or
            // channels would show.
            picture.set(x, y, uint8_t(40 * x), uint8_t(100 * y), 7);
        }
    }
    const std::filesystem::path dir = xlate::test::fresh_dir("ui_png_decoder");
    ASSERT_EQ(xlate::test::write_png(dir / "p.png", picture), xlate::test::PngError::None);
    const std::vector<uint8_t> png = xlate::test::read_bytes(dir / "p.png");
    std::filesystem::remove_all(dir);

    DecodedUiTexture decoded = decode(png);
    ASSERT_NE(decoded.texture, nullptr);
    EXPECT_EQ(decoded.width, 3u);
    EXPECT_EQ(decoded.height, 2u);
    const auto* texture = static_cast<const FakeTexture*>(decoded.texture.get());
    EXPECT_EQ(texture->desc.format, RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(texture->desc.flags, RenderTextureFlags::NONE);
    const auto* staging = dynamic_cast<const FakeBuffer*>(upload.get());
    ASSERT_NE(staging, nullptr);
    // The row length is in texels: 64 texels of 4 bytes are the 256-byte rows checked below.
    // take() also empties the list, so the refused inputs further down start from nothing.
    EXPECT_EQ(list.take(), (std::vector<std::string>{"barriers copy " + texture->label + ":copyDest",
                                                     "copy " + staging->label + " 3x2 row 64 -> " + texture->label}));
    // Rows 256 bytes apart, RGB widened with opaque alpha.
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 3; x++) {
            // Texel (2, 1) lies at 1 * 256 + 2 * 4 = 264.
            const uint8_t* texel = staging->bytes.data() + y * 256 + x * 4;
            EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4),
                      (std::vector<uint8_t>{uint8_t(40 * x), uint8_t(100 * y), 7, 255}))
                << x << "," << y;
        }
    }

    // A PNG cut short, bytes of no known kind and a DDS the reader refuses
    // give no texture and record nothing.
    std::vector<uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
    for (const std::vector<uint8_t>& bad :
         {cut, std::vector<uint8_t>{'G', 'I', 'F', '8'}, dds(4, 4, DdsHeader{0x4, kDxt1}, {})}) {
        DecodedUiTexture none = decode(bad);
        EXPECT_EQ(none.texture, nullptr);
        EXPECT_TRUE(list.take().empty());
    }
    // An uncompressed DDS decodes the same way.
    DecodedUiTexture fromDds = decode(dds(1, 1, {}, {1, 2, 3, 4}));
    ASSERT_NE(fromDds.texture, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const FakeBuffer*>(upload.get())->bytes.begin(),
                                   static_cast<const FakeBuffer*>(upload.get())->bytes.begin() + 4),
              (std::vector<uint8_t>{1, 2, 3, 4}));
}

} // namespace
} // namespace xlateui::test
