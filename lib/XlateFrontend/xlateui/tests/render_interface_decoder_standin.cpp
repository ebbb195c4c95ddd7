// The tests' texture decoder in place of the program's: PNG through
// stb_image, DDS through the shared uncompressed reader, the upload recorded
// on the given list as the program's decoder records it. Counts its calls so
// tests see that loads went through it.
#include <stb_image.h>

#include "render_interface_standin.h"
#include "xlateui/ui_texture_decoder.h"

namespace xlateui {

namespace test {
int g_standin_decodes = 0;
} // namespace test

DecodedUiTexture decode_ui_texture(strata::RenderDevice* device, strata::RenderCommandList* list,
                                   std::span<const uint8_t> bytes, std::unique_ptr<strata::RenderBuffer>& upload) {
    test::g_standin_decodes++;
    DecodedUiTexture decoded;
    RgbaImage image;
    switch (ui_image_kind(bytes)) {
        case UiImageKind::Dds:
            if (read_dds_rgba8(bytes, image) != UiImageError::None) {
                return decoded;
            }
            break;
        case UiImageKind::Png: {
            if (bytes.size() > size_t(INT32_MAX)) {
                return decoded;
            }
            int width = 0;
            int height = 0;
            int channels = 0;
            if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels) ||
                uint64_t(width) * uint64_t(height) > kUiImageMaxTexels) {
                return decoded;
            }
            stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
            if (pixels == nullptr) {
                return decoded;
            }
            image.width = uint32_t(width);
            image.height = uint32_t(height);
            image.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
            stbi_image_free(pixels);
            break;
        }
        case UiImageKind::Unknown:
            return decoded;
    }
    (void)record_rgba8_upload(device, list, image, decoded, upload);
    return decoded;
}

} // namespace xlateui
