// Mod thumbnails of any content through the readers the UI decodes them
// with: DDS by its own reader, PNG through libpng. An image read has a size
// inside the UI's limits and exactly its RGBA bytes; one refused is refused
// with an error the kind of bytes allows.
#include <cstddef>
#include <cstdint>
#include <span>

#include "xlateui/ui_texture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace xlateui;
    const std::span<const uint8_t> bytes(data, size);
    RgbaImage image;
    UiImageError error = UiImageError::UnknownFormat;
    switch (ui_image_kind(bytes)) {
        case UiImageKind::Dds:
            error = read_dds_rgba8(bytes, image);
            if (error == UiImageError::DecodeFailed) {
                __builtin_trap(); // only libpng fails that way
            }
            break;
        case UiImageKind::Png:
            error = read_png_rgba8(bytes, image);
            if (error == UiImageError::Truncated || error == UiImageError::Unsupported) {
                __builtin_trap(); // DDS errors
            }
            break;
        case UiImageKind::Unknown:
            if (read_dds_rgba8(bytes, image) != UiImageError::UnknownFormat ||
                read_png_rgba8(bytes, image) != UiImageError::UnknownFormat) {
                __builtin_trap();
            }
            break;
    }
    if (error != UiImageError::None) {
        return 0;
    }
    if (image.width == 0 || image.height == 0 || image.width > kUiTextureMaxSize || image.height > kUiTextureMaxSize ||
        uint64_t(image.width) * image.height > kUiImageMaxTexels ||
        image.pixels.size() != uint64_t(image.width) * image.height * 4) {
        __builtin_trap();
    }
    return 0;
}
