// The tests' PNG writer: a picture read back pixel for pixel, and the errors
// of images without pixels, folders that do not exist and files that are not
// PNGs.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/png_writer.h"

namespace xlate::test {

// Each pixel of the 5 by 3 gradient gets its own colour: red grows by 50 per column to 200 and
// green by 100 per row to 200, both within a byte. Swapped axes, flipped rows or exchanged
// channels would therefore show in the comparison.
TEST(PngWriter, WritesWhatItReadsBack) {
    RgbImage image = make_rgb_image(5, 3);
    for (uint32_t y = 0; y < 3; y++) {
        for (uint32_t x = 0; x < 5; x++) {
            image.set(x, y, static_cast<uint8_t>(50 * x), static_cast<uint8_t>(100 * y), 7);
        }
    }
    image.set(5, 0, 1, 1, 1); // outside: ignored
    const std::filesystem::path path = fresh_dir("png_writer") / "picture.png";
    ASSERT_EQ(write_png(path, image), PngError::None);
    RgbImage back;
    ASSERT_EQ(read_png(path, back), PngError::None);
    EXPECT_EQ(back.width, 5u);
    EXPECT_EQ(back.height, 3u);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(PngWriter, RefusesWhatItCannotWriteOrRead) {
    const std::filesystem::path dir = fresh_dir("png_writer_errors");
    EXPECT_EQ(write_png(dir / "empty.png", RgbImage{}), PngError::BadImage);
    // Ten bytes are too few for 4 by 4 pixels, which would need 16 even at one byte each.
    RgbImage short_image = make_rgb_image(4, 4);
    short_image.pixels.resize(10);
    EXPECT_EQ(write_png(dir / "short.png", short_image), PngError::BadImage);
    // The refused image must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "short.png"));
    // The image is valid here, so only the path can fail; the writer does not create the folder.
    EXPECT_EQ(write_png(dir / "missing" / "a.png", make_rgb_image(1, 1)), PngError::OpenFailed);

    // One copy of the pixels serves both failed reads below.
    RgbImage out = make_rgb_image(2, 2);
    const std::vector<uint8_t> before = out.pixels;
    write_text(dir / "text.png", "not a picture at all");
    EXPECT_EQ(read_png(dir / "text.png", out), PngError::Decoding);
    EXPECT_EQ(read_png(dir / "none.png", out), PngError::OpenFailed);
    EXPECT_EQ(out.pixels, before) << "a failed read leaves the image alone";
    EXPECT_STREQ(png_error_text(PngError::Decoding), "the file is not a PNG libpng can read");
}

} // namespace xlate::test
