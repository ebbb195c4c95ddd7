// The parts every UI texture decoder shares: the kind of the bytes, the
// uncompressed DDS reader and the recorded RGBA8 upload.
#include <algorithm>
#include <cstring>

#include <png.h>

#include "xlateui/ui_texture_decoder.h"

namespace xlateui {

namespace {

// Turns the bytes of a DDS or PNG image into tightly packed 8-bit RGBA texels and records the
// commands that copy such texels into a texture. The kind check looks at the leading magic only,
// and each reader repeats it, so a reader can also be called directly. Both readers fill the same
// RgbaImage, which is what the upload step takes. Errors come back as codes, with a matching text
// for each. Sizes are checked before memory is allocated for pixels.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kDdsHeaderBytes = 128;
constexpr uint32_t kDx10HeaderBytes = 20;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfFourCc = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDxgiR8G8B8A8Unorm = 28;
constexpr uint32_t kDxgiB8G8R8A8Unorm = 87;

// Does no bounds check, so callers must have verified that offset + 4 bytes exist. Each byte is
// widened to uint32_t before the shift, because a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
uint32_t le32(std::span<const uint8_t> bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// The first character lands in the lowest byte, matching how le32 reads the file: 'D', 'X', '1',
// '0' gives 0x30315844.
constexpr uint32_t fourCc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Byte position (0..3) of a mask covering exactly one whole byte, or -1.
int byteOfMask(uint32_t mask) {
    // For example 0x00FF0000 gives 2, while 0 or a 10-bit mask such as 0x3FF matches no byte and
    // gives -1.
    for (int i = 0; i < 4; i++) {
        if (mask == 0xFFu << (8 * i)) {
            return i;
        }
    }
    return -1;
}

} // namespace

const char* ui_image_error_text(UiImageError error) {
    switch (error) {
        case UiImageError::None:
            return "no error";
        case UiImageError::UnknownFormat:
            return "the bytes are neither DDS nor PNG";
        case UiImageError::Truncated:
            return "the image ends before its header or pixels do";
        case UiImageError::Unsupported:
            return "the DDS layout is not uncompressed 32-bit RGBA or BGRA";
        case UiImageError::TooLarge:
            return "the image has no texels or is larger than a UI texture may be";
        case UiImageError::DecodeFailed:
            return "the PNG could not be decoded";
        case UiImageError::UploadFailed:
            return "the staging buffer of the upload could not be mapped";
    }
    return "unknown image error";
}

UiImageKind ui_image_kind(std::span<const uint8_t> bytes) {
    // Four bytes are enough to name the kind; whether the whole header is present is left to
    // read_dds_rgba8.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0) {
        return UiImageKind::Dds;
    }
    if (bytes.size() >= sizeof(kPngSignature) && std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0) {
        return UiImageKind::Png;
    }
    return UiImageKind::Unknown;
}

// Rounds up by integer division, so the alignment need not be a power of two. With an alignment of
// 256, a width of 100 has 400 bytes of texels and yields 512, while a width of 64 stays at 256.
// The 64-bit arithmetic keeps width * 4 from wrapping.
uint64_t ui_upload_row_pitch(uint32_t width) {
    const uint64_t row = uint64_t(width) * 4;
    return (row + kUiUploadRowAlignment - 1) / kUiUploadRowAlignment * kUiUploadRowAlignment;
}

UiImageError read_dds_rgba8(std::span<const uint8_t> bytes, RgbaImage& out) {
    if (ui_image_kind(bytes) != UiImageKind::Dds) {
        return UiImageError::UnknownFormat;
    }
    // This check covers every fixed-offset le32 below, the last of which reads bytes 104 to 107.
    if (bytes.size() < kDdsHeaderBytes) {
        return UiImageError::Truncated;
    }
    const uint32_t height = le32(bytes, 12);
    const uint32_t width = le32(bytes, 16);
    const uint32_t formatFlags = le32(bytes, 80);
    int channel[4] = {0, 1, 2, 3}; // source byte of r, g, b, a
    bool opaque = false;
    uint64_t offset = kDdsHeaderBytes;
    // A four-character code takes precedence over the masks: only DX10 is accepted, and its extra
    // header then names the format and pushes the pixels back to byte 148.
    if ((formatFlags & kDdpfFourCc) != 0) {
        if (le32(bytes, 84) != fourCc('D', 'X', '1', '0')) {
            return UiImageError::Unsupported;
        }
        if (bytes.size() < kDdsHeaderBytes + kDx10HeaderBytes) {
            return UiImageError::Truncated;
        }
        const uint32_t dxgi = le32(bytes, kDdsHeaderBytes);
        if (dxgi == kDxgiB8G8R8A8Unorm) {
            channel[0] = 2;
            channel[2] = 0;
        } else if (dxgi != kDxgiR8G8B8A8Unorm) {
            return UiImageError::Unsupported;
        }
        offset += kDx10HeaderBytes;
    } else {
        if ((formatFlags & kDdpfRgb) == 0 || le32(bytes, 88) != 32) {
            return UiImageError::Unsupported;
        }
        // Without the alpha flag the fourth mask is not consulted. Channel 3 gets the placeholder
        // 0 so that the loop below does not reject it, and the copy writes 0xFF instead of reading
        // it.
        opaque = (formatFlags & kDdpfAlphaPixels) == 0;
        // The masks become source byte positions: a red mask of 0x00FF0000 and a blue mask of
        // 0x000000FF give channel 0 = 2 and channel 2 = 0, the BGRA order.
        channel[0] = byteOfMask(le32(bytes, 92));
        channel[1] = byteOfMask(le32(bytes, 96));
        channel[2] = byteOfMask(le32(bytes, 100));
        channel[3] = opaque ? 0 : byteOfMask(le32(bytes, 104));
        for (int c : channel) {
            if (c < 0) {
                return UiImageError::Unsupported;
            }
        }
    }
    // The product is taken in 64 bits so that it cannot wrap, and the limits also bound pixelBytes
    // before the resize.
    if (width == 0 || height == 0 || width > kUiTextureMaxSize || height > kUiTextureMaxSize ||
        uint64_t(width) * height > kUiImageMaxTexels) {
        return UiImageError::TooLarge;
    }
    const uint64_t pixelBytes = uint64_t(width) * height * 4;
    // The subtraction cannot go below zero, since the header checks above guarantee at least
    // offset bytes. A 2 by 2 DX10 image needs 148 + 16 = 164 bytes; anything after the first
    // image's pixels is ignored.
    if (bytes.size() - offset < pixelBytes) {
        return UiImageError::Truncated;
    }
    // The output is first touched here, so every error return above leaves it as the caller passed
    // it.
    out.width = width;
    out.height = height;
    out.pixels.resize(pixelBytes);
    const uint8_t* source = bytes.data() + offset;
    for (uint64_t i = 0; i < pixelBytes; i += 4) {
        for (int c = 0; c < 3; c++) {
            out.pixels[i + c] = source[i + channel[c]];
        }
        out.pixels[i + 3] = opaque ? 0xFF : source[i + channel[3]];
    }
    return UiImageError::None;
}

UiImageError read_png_rgba8(std::span<const uint8_t> bytes, RgbaImage& out) {
    if (ui_image_kind(bytes) != UiImageKind::Png) {
        return UiImageError::UnknownFormat;
    }
    // libpng expects the struct zeroed apart from the version, which has to be set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return UiImageError::DecodeFailed;
    }
    // The header alone is read so far: refuse a claimed size before allocating for it.
    if (image.width == 0 || image.height == 0 || image.width > kUiTextureMaxSize || image.height > kUiTextureMaxSize ||
        uint64_t(image.width) * image.height > kUiImageMaxTexels) {
        png_image_free(&image);
        return UiImageError::TooLarge;
    }
    // Asks libpng to convert whatever the PNG stores to 8-bit RGBA, with opaque alpha where the
    // file has none. It must be set before PNG_IMAGE_SIZE, which computes the buffer size from the
    // format.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, the layout record_rgba8_upload relies on. A
    // successful read releases libpng's state by itself.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        // Decoding may have failed partway through, so the size and the partly written pixels are
        // dropped together.
        out = {};
        return UiImageError::DecodeFailed;
    }
    return UiImageError::None;
}

// Only records the copy; the texels reach the texture when the list executes. The caller must
// therefore keep `upload` alive until the GPU has finished with it. Both outputs are assigned at
// the very end, so an error leaves them untouched. On success the texture is still in the
// COPY_DEST layout, and a barrier is needed before it is sampled.
UiImageError record_rgba8_upload(strata::RenderDevice* device, strata::RenderCommandList* list, const RgbaImage& image,
                                 DecodedUiTexture& out, std::unique_ptr<strata::RenderBuffer>& upload) {
    // A device that reports 0 as its maximum falls back to the UI limit; otherwise the smaller of
    // the two applies.
    const uint64_t maxSize = std::min<uint64_t>(kUiTextureMaxSize, device->getCapabilities().maxTextureSize != 0
                                                                       ? device->getCapabilities().maxTextureSize
                                                                       : kUiTextureMaxSize);
    if (image.width == 0 || image.height == 0 || image.width > maxSize || image.height > maxSize ||
        image.pixels.size() < uint64_t(image.width) * image.height * 4) {
        return UiImageError::TooLarge;
    }
    const uint64_t pitch = ui_upload_row_pitch(image.width);
    strata::RenderBufferDesc bufferDesc;
    bufferDesc.size = pitch * image.height;
    bufferDesc.heapType = strata::RenderHeapType::UPLOAD;
    std::unique_ptr<strata::RenderBuffer> staging = device->createBuffer(bufferDesc);
    auto* mapped = static_cast<uint8_t*>(staging->map());
    if (mapped == nullptr) {
        return UiImageError::UploadFailed;
    }
    const size_t rowBytes = size_t(image.width) * 4;
    // Copied row by row because the two strides differ: source rows are packed, while staging rows
    // start every `pitch` bytes. The padding is left unwritten.
    for (uint32_t y = 0; y < image.height; y++) {
        std::memcpy(mapped + pitch * y, image.pixels.data() + rowBytes * y, rowBytes);
    }
    staging->unmap();

    strata::RenderTextureDesc textureDesc;
    textureDesc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = image.width;
    textureDesc.height = image.height;
    textureDesc.format = strata::RenderFormat::R8G8B8A8_UNORM;
    std::unique_ptr<strata::RenderTexture> texture = device->createTexture(textureDesc);
    if (texture == nullptr) {
        return UiImageError::TooLarge;
    }
    // The barrier has to be recorded ahead of the copy, which expects its destination in this
    // layout.
    const strata::RenderTextureBarrier toCopy{texture.get(), strata::RenderTextureLayout::COPY_DEST};
    list->barriers(strata::RenderBarrierStages::COPY, nullptr, 0, &toCopy, 1);
    strata::RenderTextureCopyLocation destination;
    destination.texture = texture.get();
    destination.type = strata::RenderTextureCopyType::SUBRESOURCE;
    destination.subresource = {0, 0};
    strata::RenderTextureCopyLocation source;
    source.buffer = staging.get();
    source.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
    // The footprint gives its row length in texels, hence pitch / 4 at four bytes each: a pitch of
    // 512 becomes 128 even if the image is 100 wide. The final 0 is the offset into the staging
    // buffer.
    source.placedFootprint = {
        strata::RenderFormat::R8G8B8A8_UNORM, image.width, image.height, 1, uint32_t(pitch / 4), 0};
    list->copyTextureRegion(destination, source);
    out.texture = std::move(texture);
    out.width = image.width;
    out.height = image.height;
    upload = std::move(staging);
    return UiImageError::None;
}

} // namespace xlateui
