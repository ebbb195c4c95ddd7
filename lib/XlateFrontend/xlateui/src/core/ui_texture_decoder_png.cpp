// The program's UI texture decoder until the renderer's texture cache decodes
// for it: PNG through libpng, DDS through the uncompressed reader.
#include "xlateui/ui_texture_decoder.h"

namespace xlateui {

DecodedUiTexture decode_ui_texture(strata::RenderDevice* device, strata::RenderCommandList* list,
                                   std::span<const uint8_t> bytes, std::unique_ptr<strata::RenderBuffer>& upload) {
    RgbaImage image;
    UiImageError error = UiImageError::UnknownFormat;
    switch (ui_image_kind(bytes)) {
        case UiImageKind::Dds:
            error = read_dds_rgba8(bytes, image);
            break;
        case UiImageKind::Png:
            error = read_png_rgba8(bytes, image);
            break;
        case UiImageKind::Unknown:
            break;
    }
    // A failed upload leaves no texture, as a failed decode does.
    DecodedUiTexture decoded;
    if (error == UiImageError::None) {
        (void)record_rgba8_upload(device, list, image, decoded, upload);
    }
    return decoded;
}

} // namespace xlateui
