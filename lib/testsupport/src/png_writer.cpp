/*
 * Writes and reads 8-bit RGB images as PNG files through libpng. write_png and read_png check the
 * arguments, own the FILE and map failures to PngError, while encode and decode hold the libpng
 * calls and report success as a bool. Pixels are stored row by row from the top, three bytes each,
 * without padding.
 */
#include "testsupport/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace xlate::test {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; nothing with a destructor may be made
// between setjmp and the libpng calls, so each step is its own function.
bool encode(std::FILE* f, const RgbImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns zero at first; a later libpng error jumps back here with a non-zero value,
    // and the structs are freed on this one path. Neither pointer changes after this line, so both
    // are still valid after the jump.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < image.height; y++) {
        // The offset is widened before multiplying, so a large image cannot overflow 32 bits. At
        // width 10, row 2 starts at byte 60.
        png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decode(std::FILE* f, RgbImage& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // These four settings bring other PNG kinds to 8-bit RGB: palettes and low-depth grey are
    // expanded, 16-bit samples cut to 8, alpha dropped and grey tripled. They take effect through
    // png_read_update_info, so they must come before it.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    // The rows below are spaced three bytes per pixel; a longer row would make libpng write past
    // its place.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; y++) {
        png_read_row(png, out.pixels.data() + static_cast<std::size_t>(y) * width * 3, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

const char* png_error_text(PngError error) {
    switch (error) {
        case PngError::None:
            return "no error";
        case PngError::BadImage:
            return "the image has no pixels or fewer bytes than its size needs";
        case PngError::OpenFailed:
            return "the file could not be opened";
        case PngError::Encoding:
            return "the PNG could not be written";
        case PngError::Decoding:
            return "the file is not a PNG libpng can read";
    }
    return "unknown PNG error";
}

void RgbImage::set(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
    // Points outside the image are ignored, so callers may draw over the edge.
    if (x >= width || y >= height) {
        return;
    }
    uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

// All bytes start at zero, which is black.
RgbImage make_rgb_image(uint32_t width, uint32_t height) {
    return {width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3, 0)};
}

PngError write_png(const std::filesystem::path& path, const RgbImage& image) {
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
        return PngError::BadImage;
    }
    bool encoded = false;
    {
        // The inner block closes the file before it may be removed below.
        File f(std::fopen(path.c_str(), "wb"));
        if (!f) {
            return PngError::OpenFailed;
        }
        encoded = encode(f.get(), image);
    }
    if (!encoded) {
        // A half-written file is not left behind. A failure to remove it is ignored, so the caller
        // still gets the encoding error.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return PngError::Encoding;
    }
    return PngError::None;
}

PngError read_png(const std::filesystem::path& path, RgbImage& out) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        return PngError::OpenFailed;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, f.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        return PngError::Decoding;
    }
    // The signature check used up eight bytes, and decode expects to start at the beginning of the
    // file.
    std::rewind(f.get());
    // Decoding into a local leaves the caller's image untouched on failure.
    RgbImage image;
    if (!decode(f.get(), image)) {
        return PngError::Decoding;
    }
    out = std::move(image);
    return PngError::None;
}

} // namespace xlate::test
