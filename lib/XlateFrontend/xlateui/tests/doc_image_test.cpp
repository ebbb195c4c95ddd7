// "img" elements: the texture by source name and its size, scaling, tint,
// loading once and releasing when no element shows it any more.
#include <gtest/gtest.h>

#include "doc_image_support.h"

namespace xlateui::doc::test {
namespace {

// Takes "img" elements through whole frames and checks the laid-out boxes, the pixels in the
// rasteriser, and the texture calls and store counts behind them. A test registers PNG bytes under
// a source name, adds elements with that "src" and draws; a changed attribute or property is
// checked only after another Draw, since layout and texture use follow the frame. The shared
// colour is opaque, so a covered pixel must equal it exactly, whatever lies beneath.
constexpr Colourb kRed{220, 40, 30, 255};

TEST(DocImage, TakesItsTextureSizeAndScalesInProportion) {
    // The picture is 8 x 4, so one given side fixes the other at 2:1: width 16 gives 16 * 4 / 8 =
    // 8, height 12 gives 12 * 8 / 4 = 24. With both given the proportion is dropped, as in 10 x
    // 30.
    const struct {
        float width, height; // -1: not set
        Vector2f expected;
    } rows[] = {
        {-1, -1, {8, 4}},
        {16, -1, {16, 8}},
        {-1, 12, {24, 12}},
        {10, 30, {10, 30}},
    };
    for (const auto& row : rows) {
        ImageScene s(64, 48);
        s.render.raster.AddImage("?/game/test/thumb", SolidPng(8, 4, kRed));
        Element* img = s.Add(s.document, "img", "?/game/test/thumb", row.width, row.height);
        // As a block the image does not sit on a text line, so the pixel checks below can count
        // from the document's corner.
        img->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Block));
        s.Draw();
        const Vector2f size = img->GetBox().Size(BoxArea::Content);
        EXPECT_EQ(size, row.expected) << row.width << " x " << row.height;
        const int right = static_cast<int>(row.expected.x);
        const int bottom = static_cast<int>(row.expected.y);
        EXPECT_EQ(s.render.raster.GetPixel(0, 0), kRed);
        // The last pixel inside and the first one outside on each axis pin the drawn edge: for 16
        // x 8, (15, 7) is red while (16, 7) and (15, 8) keep the clear colour. Each expected size
        // must stay below 64 x 48 for the outer pixels to exist.
        EXPECT_EQ(s.render.raster.GetPixel(right - 1, bottom - 1), kRed);
        EXPECT_EQ(s.render.raster.GetPixel(right, bottom - 1), (Colourb{0, 0, 0, 255}));
        EXPECT_EQ(s.render.raster.GetPixel(right - 1, bottom), (Colourb{0, 0, 0, 255}));
    }
}

TEST(DocImage, AnInlineImageIsOnePieceOfItsLine) {
    ImageScene s(64, 48);
    s.render.raster.AddImage("a", SolidPng(8, 4, kRed));
    Element* first = s.Add(s.document, "img", "a", 20, 10);
    Element* second = s.Add(s.document, "img", "a");
    s.Draw();
    EXPECT_EQ(first->GetOffsetWidth(), 20);
    // The second image starts where the first one's 20 px end, and having no size of its own set
    // it keeps the picture's height of 4.
    EXPECT_EQ(second->GetOffsetLeft(), 20) << "side by side on one line";
    EXPECT_EQ(second->GetOffsetHeight(), 4);
}

TEST(DocImage, LoadsOnceAndReleasesWhenNothingShowsIt) {
    ImageScene s(64, 48);
    s.render.raster.AddImage("?/mods/m/thumb", SolidPng(8, 4, kRed));
    Element* a = s.Add(s.document, "img", "?/mods/m/thumb");
    Element* b = s.Add(s.document, "img", "?/mods/m/thumb", 16);
    for (int frame = 0; frame < 3; frame++) {
        s.Draw();
    }
    // Two elements of different sizes over three frames share one load; comparing the whole list
    // checks the count and the name together.
    ASSERT_EQ(s.render.loads, std::vector<std::string>{"?/mods/m/thumb"});
    EXPECT_EQ(s.context.GetImageStore().GetTextureCount(), 1);
    EXPECT_TRUE(s.render.released.empty());

    // Hidden still counts as unused: only what is shown keeps a texture.
    s.document->RemoveChild(a);
    s.Draw();
    EXPECT_TRUE(s.render.released.empty()) << "b still shows it";
    b->SetProperty(PropertyId::Display, Property::Keyword(style::Display::None));
    s.Draw();
    // With a removed and b hidden no element shows the source, so this frame gives the texture
    // back.
    EXPECT_EQ(s.render.released.size(), 1u);
    EXPECT_EQ(s.context.GetImageStore().GetTextureCount(), 0);

    b->RemoveProperty(PropertyId::Display);
    s.Draw();
    EXPECT_EQ(s.render.loads.size(), 2u) << "shown again: loaded again";
    // b is 16 wide and so 8 high; x = 8 lies beyond the picture's own 8 columns, so red here shows
    // that the reloaded texture is drawn scaled.
    EXPECT_EQ(s.render.raster.GetPixel(8, 1), kRed);

    // Releasing the context's textures releases the image's too.
    s.context.ReleaseTextures();
    // One release from hiding b, one from this call.
    EXPECT_EQ(s.render.released.size(), 2u);
}

TEST(DocImage, ANewSourceSizesTheImageAgainAndFreesTheOldTexture) {
    ImageScene s(64, 48);
    s.render.raster.AddImage("wide", SolidPng(8, 4, kRed));
    s.render.raster.AddImage("square", SolidPng(2, 2, kRed));
    Element* img = s.Add(s.document, "img", "wide");
    s.Draw();
    ASSERT_EQ(img->GetBox().Size(BoxArea::Content), (Vector2f{8, 4}));
    img->SetAttribute("src", "square");
    s.Draw();
    EXPECT_EQ(img->GetBox().Size(BoxArea::Content), (Vector2f{2, 2}));
    // The old texture goes in the same frame that brings in the new one, with no extra Draw
    // between.
    EXPECT_EQ(s.render.released.size(), 1u);
    img->RemoveAttribute("src");
    s.Draw();
    EXPECT_EQ(img->GetBox().Size(BoxArea::Content), (Vector2f{0, 0}));
    EXPECT_EQ(s.context.GetImageStore().GetTextureCount(), 0);
}

TEST(DocImage, ImageColorTintsAndOpacityFades) {
    ImageScene s(32, 32);
    s.render.raster.AddImage("white", SolidPng(4, 4, {255, 255, 255, 255}));
    Element* img = s.Add(s.document, "img", "white", 16, 16);
    img->SetProperty(PropertyId::ImageColor, Property::Colour({255, 128, 0, 255}));
    s.Draw();
    // A white texture multiplied by the tint gives the tint itself, so the expected pixel is the
    // image colour unchanged.
    EXPECT_EQ(s.render.raster.GetPixel(8, 8), (Colourb{255, 128, 0, 255}));
    img->SetProperty(PropertyId::Opacity, Property(0.5f, Unit::Number));
    s.Draw();
    // Half of (255, 128, 0) over opaque black: 127.5 rounds to 128, 128 becomes 64, and the
    // target's alpha stays 255.
    EXPECT_EQ(s.render.raster.GetPixel(8, 8), (Colourb{128, 64, 0, 255}));
}

TEST(DocImage, UnknownSourcesShowNothingAndRefusedOnesReportOnce) {
    ImageScene s(32, 32);
    // The bytes begin like a PNG signature but break off into junk, so the name is found and
    // decoding fails; the other source is never registered at all.
    s.render.raster.AddImage("broken", {0x89, 'P', 'N', 'G', 1, 2, 3});
    Element* unknown = s.Add(s.document, "img", "?/never/queued");
    Element* broken = s.Add(s.document, "img", "broken");
    for (int frame = 0; frame < 3; frame++) {
        s.Draw();
    }
    EXPECT_EQ(unknown->GetBox().Size(BoxArea::Content), (Vector2f{1, 1})) << "the placeholder's size";
    EXPECT_EQ(broken->GetBox().Size(BoxArea::Content), (Vector2f{0, 0}));
    EXPECT_EQ(s.render.raster.GetPixel(0, 0), (Colourb{0, 0, 0, 255}));
    const std::vector<ImageReport>& reports = s.context.GetImageStore().GetReports();
    // Three frames with two failing sources leave a single report: the unregistered name makes
    // none, and the broken one is not reported again on later frames.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(FormatImageReport(reports[0]), "broken: the render interface could not load the image");
    EXPECT_EQ(std::count(s.render.loads.begin(), s.render.loads.end(), "broken"), 1) << "not retried every frame";
}

} // namespace
} // namespace xlateui::doc::test
