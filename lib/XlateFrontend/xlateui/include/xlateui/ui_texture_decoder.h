// Turning encoded image bytes (DDS or PNG) into a UI texture, and the pieces
// every decoder shares: the RGBA8 upload it records and the reader of
// uncompressed DDS files.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "strata/render_interface.h"

namespace xlateui {

struct DecodedUiTexture {
    std::unique_ptr<strata::RenderTexture> texture; // null: nothing decoded
    uint32_t width = 0;
    uint32_t height = 0;
};

// Bytes starting with "DDS " or the PNG signature are decoded to RGBA8 and
// their upload recorded on `list` (recording, a copy or direct list): a
// barrier to the copy-destination layout, then a buffer-to-texture copy. The
// texture is left in the copy-destination layout; `upload` receives the
// staging buffer, which the caller keeps until the list has executed.
// Anything else, or a failed decode, gives no texture.
DecodedUiTexture decode_ui_texture(strata::RenderDevice* device, strata::RenderCommandList* list,
                                   std::span<const uint8_t> bytes, std::unique_ptr<strata::RenderBuffer>& upload);

enum class UiImageError {
    None,
    UnknownFormat, // neither "DDS " nor the PNG signature
    Truncated,     // the header or the pixels end early
    Unsupported,   // a DDS layout other than 32-bit RGBA or BGRA
    TooLarge,      // no texels, or more than a UI image may hold
    DecodeFailed,  // the PNG library refused the bytes
    UploadFailed,  // the staging buffer gave no CPU address
};
const char* ui_image_error_text(UiImageError error);

enum class UiImageKind { Unknown, Dds, Png };
UiImageKind ui_image_kind(std::span<const uint8_t> bytes);

// Width and height of UI textures lie in 1..this.
inline constexpr uint32_t kUiTextureMaxSize = 16384;
// Decoded images hold at most this many texels (64 MiB of RGBA): a small
// PNG may claim a huge size, and its bytes come from mods.
inline constexpr uint64_t kUiImageMaxTexels = uint64_t(4096) * 4096;
// Rows of a texture upload lie this many bytes apart at least.
inline constexpr uint32_t kUiUploadRowAlignment = 256;
// Bytes between rows of an RGBA8 upload `width` texels wide.
uint64_t ui_upload_row_pitch(uint32_t width);

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // rows top to bottom, r g b a
};

// The first mip level of an uncompressed 32-bit DDS (RGB masks of RGBA or
// BGRA order, with or without alpha, or the DX10 header's R8G8B8A8 and
// B8G8R8A8 formats), as RGBA.
UiImageError read_dds_rgba8(std::span<const uint8_t> bytes, RgbaImage& out);

// A PNG of any colour type and depth, through libpng, as 8-bit RGBA.
UiImageError read_png_rgba8(std::span<const uint8_t> bytes, RgbaImage& out);

// Creates the texture (2D RGBA8, one level, not a render target) and records
// its upload from `image` on `list`, as decode_ui_texture describes.
UiImageError record_rgba8_upload(strata::RenderDevice* device, strata::RenderCommandList* list, const RgbaImage& image,
                                 DecodedUiTexture& out, std::unique_ptr<strata::RenderBuffer>& upload);

} // namespace xlateui
