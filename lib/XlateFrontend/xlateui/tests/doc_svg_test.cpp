// "svg" elements: librsvg's raster at the drawn size in straight alpha, one
// texture per (file, size), tinted by image-color, and one report for a
// file that cannot be shown.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "doc_image_support.h"
#include "testsupport/build_path.h"
#include "testsupport/files.h"

namespace xlateui::doc::test {
namespace {

// Builds a scene for each case, adds svg elements, draws it, and then reads what the renderer and
// the image store recorded: textures generated and released, draw calls, and error reports. The
// first test checks raster bytes against an external converter. The next three follow texture
// lifetime, sizing and path lookup, and failure handling, and the last compares a tinted icon with
// a golden. Drawing comes before the checks because textures and reports are looked at only after
// a frame.
const std::string kIcon = std::string(xlate::test::build_path("XLATEUI_DOC_DATA_DIR")) + "/icon_check.svg";

// The broken-file test writes truncated.svg and then calls this three more times, so a repeated
// call has to give the same folder with its files still in place.
std::filesystem::path TempDir() {
    return xlate::test::fresh_dir("xlateui_doc_svg");
}

TEST(DocSvg, RasterMatchesRsvgConvertInStraightAlpha) {
    REQUIRE_TOOL("rsvg-convert", "librsvg2-bin");
    for (int size : {24, 40}) {
        ImageScene s(64, 64);
        s.Add(s.document, "svg", kIcon, static_cast<float>(size), static_cast<float>(size));
        s.Draw();
        ASSERT_EQ(s.render.generated.size(), 1u);
        // Taking the first entry is enough because the assertion above allows exactly one texture.
        const auto& [dimensions, rgba] = s.render.generated.begin()->second;
        ASSERT_EQ(dimensions, (Vector2i{size, size}));

        const std::filesystem::path png = TempDir() / ("icon_" + std::to_string(size) + ".png");
        const std::string command = "rsvg-convert -w " + std::to_string(size) + " -h " + std::to_string(size) + " '" +
                                    kIcon + "' -o '" + png.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        int w = 0, h = 0, channels = 0;
        // The final 4 forces RGBA whatever channels the PNG holds, so its bytes line up with rgba
        // index for index.
        stbi_uc* expected = stbi_load(png.string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(expected, nullptr);
        // The size is settled before the loop, which indexes the decoded pixels by the length of
        // rgba.
        ASSERT_EQ(w, size);
        ASSERT_EQ(h, size);
        int worst = 0;
        int partial = 0;
        for (size_t i = 0; i < rgba.size(); i++) {
            worst = std::max(worst, std::abs(int(rgba[i]) - int(expected[i])));
            // Every fourth byte is alpha, and values strictly between 0 and 255 are soft edges. At
            // alpha 0 or 255 a wrong premultiply could go unseen, hence the check that some exist.
            partial += (i % 4 == 3 && rgba[i] > 0 && rgba[i] < 255) ? 1 : 0;
        }
        stbi_image_free(expected);
        // One step of difference per channel is allowed for rounding.
        EXPECT_LE(worst, 1) << size;
        EXPECT_GT(partial, 0) << "the icon has soft edges, so un-premultiplying is exercised";
    }
}

TEST(DocSvg, OneRasterPerFileAndSizeReleasedWhenUnused) {
    ImageScene s(96, 64);
    s.Add(s.document, "svg", kIcon, 24, 24);
    s.Add(s.document, "svg", kIcon, 24, 24);
    Element* large = s.Add(s.document, "svg", kIcon, 40, 40);
    // Repeated frames would show a raster made per draw: three elements over three frames must
    // still give two textures.
    for (int frame = 0; frame < 3; frame++) {
        s.Draw();
    }
    EXPECT_EQ(s.render.generated.size(), 2u) << "two sizes, rasterised once each";
    EXPECT_TRUE(s.render.released.empty());

    TextureHandle large_texture = 0;
    for (const auto& [handle, texture] : s.render.generated) {
        // Picks the handle by its 40 pixel width. It stays 0 if none matches, and the release
        // check below would then fail.
        large_texture = texture.first.x == 40 ? handle : large_texture;
    }
    s.document->RemoveChild(large);
    // The release is expected from the first frame drawn without the element.
    s.Draw();
    EXPECT_EQ(s.render.released, std::vector<TextureHandle>{large_texture});
    // Another frame must not rasterise again. The generated list still holds both entries after
    // the release, while the store's own count drops to 1, the shared 24 pixel texture.
    s.Draw();
    EXPECT_EQ(s.render.generated.size(), 2u);
    EXPECT_EQ(s.context.GetImageStore().GetTextureCount(), 1);
}

TEST(DocSvg, SizesFromTheFileAndPathsFromTheDocumentsFolder) {
    ImageScene s(64, 64);
    // Gives the document a folder, so the bare file names below resolve against it.
    s.document->ProcessHeader({xlate::test::build_path("XLATEUI_DOC_DATA_DIR")});
    Element* own = s.Add(s.document, "svg", "icon_check.svg");
    // Only the width is given; the height follows the file's 24 by 24 proportions, so 48 gives 48
    // by 48.
    Element* wide = s.Add(s.document, "svg", "icon_check.svg", 48);
    s.Draw();
    EXPECT_EQ(own->GetBox().Size(BoxArea::Content), (Vector2f{24, 24}));
    EXPECT_EQ(wide->GetBox().Size(BoxArea::Content), (Vector2f{48, 48}));
    EXPECT_TRUE(s.context.GetImageStore().GetReports().empty());
}

TEST(DocSvg, BrokenFilesReportOnceAndDrawNothing) {
    std::ifstream in(kIcon, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path truncated = TempDir() / "truncated.svg";
    // Half of the text leaves the XML unclosed, so the file can be read but not parsed.
    std::ofstream(truncated, std::ios::binary) << text.substr(0, text.size() / 2);
    const std::filesystem::path large = TempDir() / "large.svg";
    // The icon followed by trailing spaces exceeds the limit by exactly the icon's length, so size
    // is the reason to refuse it.
    std::ofstream(large, std::ios::binary) << text << std::string(ImageStore::kMaxSvgFileBytes, ' ');
    const std::filesystem::path missing = TempDir() / "missing.svg";
    // Clears any file of that name left by an earlier run.
    std::filesystem::remove(missing);

    const struct {
        std::string path;
        ImageError error;
    } rows[] = {
        {truncated.string(), ImageError::Malformed},
        {missing.string(), ImageError::FileUnreadable},
        {large.string(), ImageError::FileTooLarge},
        {TempDir().string(), ImageError::FileUnreadable},
    };
    for (const auto& row : rows) {
        // A new scene per row starts with an empty report list, so the count of one belongs to
        // this path alone, even after three frames.
        ImageScene s(32, 32);
        s.Add(s.document, "svg", row.path, 24, 24);
        for (int frame = 0; frame < 3; frame++) {
            s.Draw();
        }
        const std::vector<ImageReport>& reports = s.context.GetImageStore().GetReports();
        ASSERT_EQ(reports.size(), 1u) << row.path;
        EXPECT_EQ(reports[0].source, row.path);
        EXPECT_EQ(reports[0].error, row.error) << FormatImageReport(reports[0]);
        EXPECT_TRUE(s.render.generated.empty());
        EXPECT_EQ(s.render.draws, 0);
    }
    std::filesystem::remove(large);
}

TEST(DocSvg, IconTintedByImageColorGolden) {
    REQUIRE_IMAGE_COMPARE();
    ImageScene s(80, 48, 2);
    Element* button = AddBox(s.document, "button", 4, 4, 32, 16, Unit::Dp);
    SetBackground(button, {40, 44, 60, 255});
    SetRadii(button, Property(8, Unit::Dp));
    Element* icon = s.Add(button, "svg", kIcon);
    icon->SetProperty(PropertyId::Width, Property(12, Unit::Dp));
    icon->SetProperty(PropertyId::Height, Property(12, Unit::Dp));
    // With the 2 dp top margin this centres the icon in the 32 by 16 dp button: 10 + 12 + 10 and 2
    // + 12 + 2.
    icon->SetProperty(PropertyId::MarginLeft, Property(10, Unit::Dp));
    icon->SetProperty(PropertyId::MarginTop, Property(2, Unit::Dp));
    icon->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Block));
    icon->SetProperty(PropertyId::ImageColor, Property::Colour({90, 200, 255, 255}));
    s.Draw({20, 20, 24, 255});
    ASSERT_EQ(s.render.generated.size(), 1u);
    EXPECT_EQ(s.render.generated.begin()->second.first, (Vector2i{24, 24})) << "12 dp at ratio 2";
    CheckGolden(s.render.raster, "paint_svg_icon_tinted");
}

} // namespace
} // namespace xlateui::doc::test
