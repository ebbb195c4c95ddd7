// 8-bit RGB images written to and read from PNG files over libpng, for
// pictures a test leaves behind for looking (coverage maps, frames).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace xlate::test {

enum class PngError {
    None,
    BadImage,   // no pixels, or fewer bytes than width x height x 3
    OpenFailed, // the file could not be created or opened
    Encoding,   // libpng reported an error while writing
    Decoding,   // not a PNG, or libpng reported an error while reading
};
const char* png_error_text(PngError error);

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // rows top to bottom, 3 bytes per pixel

    void set(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b);
};
RgbImage make_rgb_image(uint32_t width, uint32_t height);

// Replaces the file with the image; nothing is left behind on an error.
PngError write_png(const std::filesystem::path& path, const RgbImage& image);
// Any PNG libpng reads, converted to 8-bit RGB.
PngError read_png(const std::filesystem::path& path, RgbImage& out);

} // namespace xlate::test
