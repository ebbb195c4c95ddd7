// The program's UI texture decoder until the renderer's texture cache decodes
// for it: PNG through libpng's simplified reader, DDS through the shared
// uncompressed reader. Alone in its file so that a program defining
// decode_ui_texture itself never links this one.
#include <png.h>

#include "xlateui/ui_texture_decoder.h"

namespace xlateui {

namespace {

UiImageError decodePng(std::span<const uint8_t> bytes, RgbaImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return UiImageError::DecodeFailed;
    }
    if (image.width == 0 || image.height == 0 || image.width > kUiTextureMaxSize || image.height > kUiTextureMaxSize) {
        png_image_free(&image);
        return UiImageError::TooLarge;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return UiImageError::DecodeFailed;
    }
    return UiImageError::None;
}

} // namespace

DecodedUiTexture decode_ui_texture(strata::RenderDevice* device, strata::RenderCommandList* list,
                                   std::span<const uint8_t> bytes, std::unique_ptr<strata::RenderBuffer>& upload) {
    RgbaImage image;
    UiImageError error = UiImageError::UnknownFormat;
    switch (ui_image_kind(bytes)) {
        case UiImageKind::Dds:
            error = read_dds_rgba8(bytes, image);
            break;
        case UiImageKind::Png:
            error = decodePng(bytes, image);
            break;
        case UiImageKind::Unknown:
            break;
    }
    DecodedUiTexture decoded;
    if (error == UiImageError::None) {
        error = record_rgba8_upload(device, list, image, decoded, upload);
    }
    return decoded;
}

} // namespace xlateui
