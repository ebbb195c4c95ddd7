// decodeTexture on the driver: DDS files ImageMagick wrote (DXT1, DXT5,
// uncompressed, with mips) and PNG files read back from the GPU as
// ImageMagick reads the same files; refused files create nothing and print
// nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "texture_file_writers.h"
#include "textures/texture_cache.h"
#include "textures/texture_decoding.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using strata::RenderFormat;

// One 4 x 4 block of BC1 colour, as the format defines it, into RGBA rows.
void decodeColorBlock(const uint8_t* block, bool fourColors, uint8_t out[16][4]) {
    // Widens 5, 6 and 5 bits to 0 to 255 by integer division, so 31 becomes 255 and 16 becomes
    // 131. The division rounds down, one source of the step of 1 that the comparison allows.
    const auto expand = [](uint16_t c, uint8_t rgb[3]) {
        rgb[0] = uint8_t(((c >> 11) & 31) * 255 / 31);
        rgb[1] = uint8_t(((c >> 5) & 63) * 255 / 63);
        rgb[2] = uint8_t((c & 31) * 255 / 31);
    };
    // The two end colours are stored low byte first, whatever the byte order of the machine.
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint8_t palette[4][4] = {};
    expand(c0, palette[0]);
    expand(c1, palette[1]);
    for (int k = 0; k < 3; k++) {
        // The order of the end colours selects the mode of a BC1 block. With c0 above c1 there are
        // two blends at thirds, otherwise one midpoint, and entry 3 stays at the zeros it was
        // initialised with. The colour half of BC3 has four colours in either order, which is why
        // the caller passes fourColors.
        if (fourColors || c0 > c1) {
            palette[2][k] = uint8_t((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = uint8_t((palette[0][k] + 2 * palette[1][k]) / 3);
        } else {
            palette[2][k] = uint8_t((palette[0][k] + palette[1][k]) / 2);
        }
    }
    for (int i = 0; i < 4; i++) {
        // Entry 3 is transparent in the three-colour mode and opaque in the other.
        palette[i][3] = (fourColors || c0 > c1 || i < 3) ? 255 : 0;
    }
    // The last byte is widened to unsigned before the shift, because a value of 128 or more
    // shifted by 24 would not fit an int.
    const uint32_t indices = uint32_t(block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24);
    for (int t = 0; t < 16; t++) {
        // Two bits per texel from the lowest up, in row order: texel 5 uses bits 10 and 11.
        std::memcpy(out[t], palette[(indices >> (2 * t)) & 3], 4);
    }
}

// Writes the alpha channel and nothing else. It has to run after decodeColorBlock, which copies
// all four channels and would overwrite the result.
void decodeAlphaBlock(const uint8_t* block, uint8_t out[16][4]) {
    uint8_t alpha[8] = {block[0], block[1]};
    for (int i = 2; i < 8; i++) {
        // With end values 200 and 60 there are six steps between them, so entry 2 is (6 * 200 +
        // 60) / 7 = 180. With 50 and 100 there are four, so entry 2 is (4 * 50 + 100) / 5 = 60,
        // and entries 6 and 7 are fixed at 0 and 255.
        alpha[i] = block[0] > block[1] ? uint8_t(((8 - i) * block[0] + (i - 1) * block[1]) / 7)
                   : i < 6             ? uint8_t(((6 - i) * block[0] + (i - 1) * block[1]) / 5)
                                       : uint8_t(i == 6 ? 0 : 255);
    }
    // The 16 indices of three bits fill 48 bits, more than a 32-bit value holds. Texel 15 uses
    // bits 45 to 47.
    uint64_t bits = 0;
    for (int i = 0; i < 6; i++) {
        bits |= uint64_t(block[2 + i]) << (8 * i);
    }
    for (int t = 0; t < 16; t++) {
        out[t][3] = alpha[(bits >> (3 * t)) & 7];
    }
}

// RGBA rows of a BC1 or BC3 image of whole blocks.
std::vector<uint8_t> decodeBlocks(const std::vector<uint8_t>& blocks, RenderFormat format, uint32_t width,
                                  uint32_t height) {
    // Any format other than BC3 is treated as BC1, so callers must pass one of these two.
    const bool bc3 = format == RenderFormat::BC3_UNORM;
    const size_t blockBytes = bc3 ? 16 : 8;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // The divisions drop a remainder, so width and height must be multiples of 4. Mips smaller
    // than a block cannot be decoded here.
    for (uint32_t by = 0; by < height / 4; by++) {
        for (uint32_t bx = 0; bx < width / 4; bx++) {
            const uint8_t* block = &blocks[(size_t(by) * (width / 4) + bx) * blockBytes];
            uint8_t texels[16][4];
            // A BC3 block starts with its 8 bytes of alpha, and the colour block follows.
            decodeColorBlock(bc3 ? block + 8 : block, bc3, texels);
            if (bc3) {
                decodeAlphaBlock(block, texels);
            }
            for (int t = 0; t < 16; t++) {
                // Example for a width of 16, block column 1, block row 2 and texel 6: row 2 * 4 +
                // 1 = 9, column 4 + 2 = 6, so texel 150 at byte 600.
                std::memcpy(&rgba[((size_t(by) * 4 + t / 4) * width + bx * 4 + t % 4) * 4], texels[t], 4);
            }
        }
    }
    return rgba;
}

uint32_t largestChannelStep(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Images of different sizes return a step no pair of bytes can reach, so a size mismatch fails
    // any sensible limit instead of comparing the common part.
    uint32_t largest = a.size() == b.size() ? 0 : 0xFFFF;
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++) {
        // The subtraction is done on ints, as a difference of unsigned values would wrap below
        // zero.
        largest = std::max<uint32_t>(largest, uint32_t(std::abs(int(a[i]) - int(b[i]))));
    }
    return largest;
}

class TextureDecodingDeviceTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        // The base set-up has to come first, since the worker is created from its device. The COPY
        // type makes the uploads record on the kind of list this worker owns.
        worker_ =
            std::make_unique<RenderWorker>(device_.get(), "Glint Stream Worker", strata::RenderCommandListType::COPY);
        folder_ = xlate::test::fresh_dir("texture_decoding");
    }
    void TearDown() override {
        // The buffer and the worker came from the device, so they are released before the base
        // class tears down.
        uploadBuffer_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // Decodes on the copy worker as a stream worker does and waits.
    std::unique_ptr<Texture> decode(const std::vector<uint8_t>& bytes) {
        // decodeTexture records into an open list, so the begin comes before it. The texture has
        // its contents once the list has been executed and waited for.
        worker_->commandList->begin();
        // The upload buffer is handed over by reference and held by the fixture, so it is still
        // alive while the GPU copies from it.
        std::unique_ptr<Texture> texture = TextureCache::decodeTexture(
            device_.get(), worker_->commandList.get(), bytes.data(), bytes.size(), uploadBuffer_, nullptr, nullptr);
        // The list is also ended after a refusal, so that the next decode can begin it again. In
        // that case it is not executed.
        worker_->commandList->end();
        if (texture != nullptr) {
            worker_->execute();
            EXPECT_TRUE(worker_->wait());
        }
        return texture;
    }

    // Mip `mip` as the GPU holds it: texels, or blocks of a BC format.
    std::vector<uint8_t> readMip(Texture& texture, uint32_t mip) {
        const auto format = RenderFormat(texture.format);
        // Without the lower limit of 1 the shift would reach 0 for the small mips of an oblong
        // texture.
        const uint32_t width = std::max(1u, texture.width >> mip), height = std::max(1u, texture.height >> mip);
        const bool blocks = strata::isBlockCompressed(format);
        // Block counts round up, so a 2 x 2 or 1 x 1 mip still takes one whole block. For block
        // formats the format size counts a block, not a texel.
        const size_t bytes = blocks ? size_t((width + 3) / 4) * ((height + 3) / 4) * strata::RenderFormatSize(format)
                                    : size_t(width) * height * strata::RenderFormatSize(format);
        auto readback = device_->createBuffer({bytes, strata::RenderHeapType::READBACK});
        submitCommands([&](strata::RenderCommandList& list) {
            strata::test::recordReadback(list, texture.texture.get(), readback.get(), format, width, height, mip);
        });
        return strata::test::readBack<uint8_t>(*readback, bytes);
    }

    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<strata::RenderBuffer> uploadBuffer_;
    std::filesystem::path folder_;
};

TEST_F(TextureDecodingDeviceTest, DDSFilesImageMagickWroteReadBackAsImageMagickDecodesThem) {
    // One source is opaque and the other has alpha rising from left to right, so that DXT5 and the
    // uncompressed file have many alpha values to reproduce.
    ASSERT_FALSE(imageMagickFile(folder_,
                                 "-size 16x16 gradient:'#1040F0'-'#F0C020' -rotate 30 -gravity center "
                                 "-extent 16x16",
                                 "opaque.png")
                     .empty());
    ASSERT_FALSE(imageMagickFile(folder_,
                                 "-size 16x16 plasma:fractal -seed 5 -alpha set -channel A -fx 'i/w' "
                                 "+channel",
                                 "alpha.png")
                     .empty());
    // The mipmaps define counts the levels below the first: 4 gives five mips for a 16 x 16 image,
    // down to 1 x 1.
    const struct {
        const char* name;
        const char* source;
        const char* defines;
        RenderFormat format;
        uint32_t mips;
    } cases[] = {
        {"dxt1.dds", "opaque.png", "-define dds:compression=dxt1 -define dds:mipmaps=4", RenderFormat::BC1_UNORM, 5},
        {"dxt5.dds", "alpha.png", "-define dds:compression=dxt5 -define dds:mipmaps=4", RenderFormat::BC3_UNORM, 5},
        {"plain.dds", "alpha.png", "-define dds:compression=none -define dds:mipmaps=0", RenderFormat::B8G8R8A8_UNORM,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The source path is put in quotes because it becomes part of a command line.
        const std::vector<uint8_t> file =
            imageMagickFile(folder_, "'" + (folder_ / c.source).string() + "' " + c.defines, c.name);
        ASSERT_FALSE(file.empty());
        std::unique_ptr<Texture> texture = decode(file);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(RenderFormat(texture->format), c.format);
        EXPECT_EQ(texture->width, 16u);
        EXPECT_EQ(texture->height, 16u);
        EXPECT_EQ(texture->mipmaps, c.mips);
        DDSDescriptor d;
        DDSLayout layout;
        // The header is parsed again on its own to obtain the offsets of the mips for the
        // comparison below.
        ASSERT_EQ(readDDS(file.data(), file.size(), d, layout), DDSRefusal::None);
        EXPECT_EQ(texture->memory, layout.size);

        std::vector<uint8_t> texels = readMip(*texture, 0);
        if (c.format == RenderFormat::B8G8R8A8_UNORM) {
            // The GPU holds blue first while the reference is RGBA, so the first and third bytes
            // of every texel change places.
            for (size_t i = 0; i < texels.size(); i += 4) {
                std::swap(texels[i], texels[i + 2]);
            }
        } else {
            texels = decodeBlocks(texels, c.format, 16, 16);
        }
        // The two decoders may round the blended colours differently, so a step of 1 per channel
        // is accepted.
        EXPECT_LE(largestChannelStep(texels, imageMagickRGBA(folder_ / c.name)), 1u);
        // Every later mip holds the file's bytes of that mip.
        for (uint32_t m = 1; m < c.mips; m++) {
            const std::vector<uint8_t> blocks = readMip(*texture, m);
            // Source offsets count from the end of the header, so its size is added to reach a
            // position in the file.
            const size_t start = d.headerSize + layout.mips[m].sourceOffset;
            // The comparison below has no end for its second range, so the file must first be
            // shown to be long enough.
            ASSERT_LE(start + blocks.size(), file.size()) << m;
            EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), file.begin() + std::ptrdiff_t(start))) << m;
        }
    }
}

// Hand-built headers: a DX10 file and a legacy mask file whose rows are not
// a multiple of 256 bytes, so each row is placed at its pitch.
TEST_F(TextureDecodingDeviceTest, HandBuiltHeadersReadBackAsTheirFileRows) {
    DDSFields dx10;
    dx10.fourCC = ddsFourCC("DX10");
    dx10.dxgiFormat = 28; // R8G8B8A8_UNORM
    dx10.width = 3;
    dx10.height = 2;
    DDSFields masks;
    masks.pixelFlags = 0x41; // RGB with alpha
    masks.fourCC = 0;
    masks.bits = 32;
    // In the order red, green, blue, alpha. Red sits in the third byte of a little-endian texel,
    // so the bytes run blue, green, red, alpha and the expected format is B8G8R8A8.
    const uint32_t bgra[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    std::memcpy(masks.masks, bgra, sizeof(bgra));
    masks.width = 5;
    masks.height = 3;
    const struct {
        DDSFields fields;
        RenderFormat format;
    } cases[] = {{dx10, RenderFormat::R8G8B8A8_UNORM}, {masks, RenderFormat::B8G8R8A8_UNORM}};
    for (const auto& c : cases) {
        const size_t bytes = size_t(c.fields.width) * c.fields.height * 4;
        const std::vector<uint8_t> file = ddsFile(c.fields, bytes, 9);
        std::unique_ptr<Texture> texture = decode(file);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(RenderFormat(texture->format), c.format);
        // Rows of 12 and 20 bytes each take a full pitch of 256, so the sizes are 512 for two rows
        // and 768 for three.
        EXPECT_EQ(texture->memory, 256u * c.fields.height);
        // The tail of the file is its tightly packed pixel data. The rows read back must equal it
        // with no padding between them, so a row uploaded at the wrong pitch would show.
        EXPECT_EQ(readMip(*texture, 0), std::vector<uint8_t>(file.end() - std::ptrdiff_t(bytes), file.end()));
    }
}

TEST_F(TextureDecodingDeviceTest, PNGFilesBecomeRGBATexturesWithPitchedUploads) {
    // A row of 3 texels is 12 bytes padded to 256, so two rows take 512. A row of 64 texels is 256
    // bytes and needs no padding, which gives 64 * 256 = 16384.
    const struct {
        uint32_t width, height;
        uint64_t memory;
    } cases[] = {{3, 2, 512}, {64, 64, 16384}};
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        const std::string name = size + ".png";
        // Alpha changes from row to row, so misplaced rows would show in that channel too.
        const std::vector<uint8_t> png = imageMagickFile(folder_,
                                                         "-size " + size +
                                                             " plasma:fractal -seed 3 "
                                                             "-alpha set -channel A -fx 'j/h' +channel -depth 8",
                                                         name);
        ASSERT_FALSE(png.empty());
        std::unique_ptr<Texture> texture = decode(png);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(RenderFormat(texture->format), RenderFormat::R8G8B8A8_UNORM);
        EXPECT_EQ(texture->width, c.width);
        EXPECT_EQ(texture->height, c.height);
        EXPECT_EQ(texture->mipmaps, 1u);
        EXPECT_EQ(texture->memory, c.memory);
        // PNG is lossless, so the match is exact, with no tolerance as for the block formats.
        EXPECT_EQ(readMip(*texture, 0), imageMagickRGBA(folder_ / name));
    }
}

TEST_F(TextureDecodingDeviceTest, RefusedFilesGiveNullAndPrintNothing) {
    std::vector<std::vector<uint8_t>> files;
    for (const char* name : {"a.gif", "a.jpg"}) {
        files.push_back(imageMagickFile(folder_, "-size 8x8 xc:blue", name));
        // An empty result would also be refused, so a failed conversion has to be caught here or
        // it would pass for a refused image.
        ASSERT_FALSE(files.back().empty()) << name;
    }
    DDSFields cube;
    cube.caps2 = 0xFE00;
    files.push_back(ddsFile(cube, 6 * 8));
    // The second cube header differs from the first in a single bit of caps2. Both are refused,
    // with the same amount of data.
    cube.caps2 = 0xBE00;
    files.push_back(ddsFile(cube, 6 * 8));
    DDSFields unknown;
    unknown.fourCC = ddsFourCC("ABCD");
    files.push_back(ddsFile(unknown, 64));
    // At 8 bytes a block, 9 x 9 texels need 3 x 3 blocks, so 72 bytes hold the first mip and leave
    // nothing for the second.
    DDSFields short9;
    short9.width = short9.height = 9;
    short9.mips = 2;
    files.push_back(ddsFile(short9, 72));
    // The last two inputs are an empty file and one that ends inside the four-byte signature, so
    // the size has to be checked before any header field is read.
    files.push_back({});
    files.push_back({'D', 'D', 'S'});
    // The capture starts once the files are built, so messages from ImageMagick cannot count as
    // output of the decoder.
    testing::internal::CaptureStderr();
    for (size_t i = 0; i < files.size(); i++) {
        // The index in the message tells which file was accepted: 0 and 1 are the GIF and the
        // JPEG, 2 and 3 the cubes.
        EXPECT_EQ(decode(files[i]), nullptr) << i;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace Glint::test
