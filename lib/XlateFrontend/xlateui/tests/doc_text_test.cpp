// Fonts and text: UTF-8 decoding, the label rows' metrics at two ratios,
// the wght axis, kerning, fallback faces, the prompt font's coverage of
// every binding text, and the atlas's uploads.
#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "doc_text_support.h"
#include "testsupport/build_path.h"
#include "xlateui/input_bindings.h"

namespace xlateui::doc::test {
namespace {

TEST(DocUtf8, InvalidBytesBecomeReplacementCharacters) {
    const struct {
        const char* name;
        std::string text;
        std::u32string code_points;
    } cases[] = {
        {"ascii and multibyte", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"A\u00E9\u20AC\U0001F600"},
        {"lone continuation", "a\x80\x62", U"a\uFFFDb"},
        {"truncated at the end", "a\xE2\x82", U"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead bytes", "\xFF\xFE", U"\uFFFD\uFFFD"},
        {"lead without continuation", "\xC3(", U"\uFFFD("},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.text), c.code_points) << c.name;
    }
    EXPECT_EQ(EncodeUtf8(U"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(DocFontLoad, FilesThatAreNoFontAreRefusedAndNothingIsRegistered) {
    ReleaseFontFaces();
    EXPECT_EQ(LoadFontFace(kFontDir + "/missing.ttf"), FontError::OpenFailed);
    EXPECT_EQ(LoadFontFace(std::string(xlate::test::build_path("XLATEUI_ASSET_DIR")) + "/xlate.rcss"),
              FontError::NotAFont);
    EXPECT_EQ(GetNumFontFaces(), 0);
    register_primary_font("", "");
    EXPECT_EQ(LoadPrimaryFontFace(kFontDir), FontError::NoPrimaryFont);
    EXPECT_EQ(GetFontErrorText(FontError::NoPrimaryFont),
              "No primary font was registered with xlateui::register_primary_font");
    // With no face at all, text shapes to nothing instead of failing.
    EXPECT_TRUE(ShapeText(GetFontHandle("Inter Variable", 20, 400, false), U"abc").glyphs.empty());
}

using DocText = FontsLoaded;

TEST_F(DocText, FacesAnswerToTheirNameTableFamilyAndThePrimaryAlias) {
    EXPECT_EQ(GetFaceFamily(kInterFace), "Inter");
    EXPECT_EQ(GetFaceFamily(kPromptFace), "promptfont");
    EXPECT_EQ(GetFontHandle("Inter Variable", 20, 400, false).face, kInterFace);
    EXPECT_EQ(GetFontHandle("inter", 20, 700, false).face, kInterFace);
    EXPECT_EQ(GetFontHandle("promptfont", 32, 400, false).face, kPromptFace);
    // A fallback face is never chosen by family; unknown families take the
    // first regular face.
    EXPECT_EQ(GetFontHandle(GetFaceFamily(kEmojiFace), 20, 400, false).face, kPromptFace);
}

// The label rows at both ratios the UI runs at: a line box is the line
// height tall, letter spacing follows every glyph.
TEST_F(DocText, LabelRowsGiveTheirLineHeightAndLetterSpacing) {
    for (const float ratio : {1.0f, 960.0f / 1080.0f}) {
        for (const Typography& row : kLabelRows) {
            SCOPED_TRACE(std::string(row.name) + " at ratio " + std::to_string(ratio));
            DocFixture f;
            f.context.SetDensityIndependentPixelRatio(ratio);
            Element* label = f.Add(f.document, "label");
            label->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
            ApplyTypography(*label, row);
            label->SetInnerRML("Settings");
            Element* plain = f.Add(f.document, "plain");
            plain->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
            ApplyTypography(*plain, row);
            plain->SetProperty(PropertyId::LetterSpacing, Dp(0));
            plain->SetInnerRML("Settings");
            f.context.Update();

            EXPECT_NEAR(label->GetOffsetHeight(), row.line_height * ratio, 1e-3);
            const FontHandle font = GetFontHandle("Inter Variable", row.size * ratio, row.weight, false);
            const size_t glyphs = ShapeText(font, U"Settings").glyphs.size();
            ASSERT_EQ(glyphs, 8u);
            EXPECT_NEAR(label->GetOffsetWidth() - plain->GetOffsetWidth(), 8 * row.letter_spacing * ratio, 1e-3);
            EXPECT_NEAR(plain->GetOffsetWidth(), MeasureText(font, "Settings"), 1e-3);
        }
    }
}

TEST_F(DocText, TheWeightAxisMovesAndKerningApplies) {
    for (const float ratio : {1.0f, 960.0f / 1080.0f}) {
        for (const Typography& row : kLabelRows) {
            SCOPED_TRACE(std::string(row.name) + " at ratio " + std::to_string(ratio));
            const float size = row.size * ratio;
            const FontHandle regular = GetFontHandle("Inter Variable", size, 400, false);
            const FontHandle bold = GetFontHandle("Inter Variable", size, 700, false);
            EXPECT_GT(MeasureText(bold, "Controls"), MeasureText(regular, "Controls") + 0.5f);
            const FontHandle font = GetFontHandle("Inter Variable", size, row.weight, false);
            EXPECT_LT(MeasureText(font, "AV"), MeasureText(font, "A") + MeasureText(font, "V") - 0.2f);
        }
    }
}

TEST_F(DocText, ACharacterInterLacksComesFromTheFallbackFace) {
    ASSERT_FALSE(FaceHasCodePoint(kInterFace, U'\u2603'));
    const FontHandle font = GetFontHandle("Inter Variable", 20, 400, false);
    const ShapedRun& run = ShapeText(font, U"A\u2603B");
    ASSERT_EQ(run.glyphs.size(), 3u);
    EXPECT_EQ(run.glyphs[0].face, kInterFace);
    EXPECT_EQ(run.glyphs[1].face, kEmojiFace);
    EXPECT_NE(run.glyphs[1].glyph, 0u);
    EXPECT_EQ(run.glyphs[1].cluster, 1u);
    EXPECT_EQ(run.glyphs[2].face, kInterFace);
    // What no face has stays the chosen face's .notdef.
    const ShapedRun& none = ShapeText(font, U"\U0010FFFDx");
    ASSERT_FALSE(none.glyphs.empty());
    EXPECT_EQ(none.glyphs[0].face, kInterFace);
    EXPECT_EQ(none.glyphs[0].glyph, 0u);
    // The run is cached per (face, size, weight, text).
    const size_t cached = GetShapedRunCacheSize();
    EXPECT_EQ(&ShapeText(font, U"A\u2603B"), &run);
    EXPECT_EQ(GetShapedRunCacheSize(), cached);
    ShapeText(GetFontHandle("Inter Variable", 20, 700, false), U"A\u2603B");
    EXPECT_EQ(GetShapedRunCacheSize(), cached + 1);
}

// Many sizes (an animated font size) trim the sized fonts without
// changing what a size measures or which face draws a fallback glyph.
TEST_F(DocText, ManySizesKeepMeasuringTheSame) {
    const FontHandle font = GetFontHandle("Inter Variable", 20, 400, false);
    const float before = MeasureText(font, "Controls \xE2\x98\x83");
    for (int i = 0; i < 1200; i++) {
        const FontHandle sized = GetFontHandle("Inter Variable", 8 + static_cast<float>(i) / 16, 400, false);
        ASSERT_EQ(ShapeText(sized, U"a\u2603").glyphs.back().face, kEmojiFace);
        GetFontMetrics(sized);
    }
    EXPECT_FLOAT_EQ(MeasureText(font, "Controls \xE2\x98\x83"), before);
}

// Every text the input layer shows for a key, button or axis binding has
// a real glyph in the prompt font for each of its code points.
TEST_F(DocText, ThePromptFontCoversEveryBindingDisplayText) {
    using xlateinput::InputBinding;
    using xlateinput::InputType;
    std::vector<InputBinding> bindings;
    for (int32_t scancode = 0; scancode < 512; scancode++) {
        bindings.push_back({InputType::Keyboard, scancode});
    }
    for (int32_t button = -1; button <= 22; button++) {
        bindings.push_back({InputType::ControllerButton, button});
    }
    for (int32_t axis = -7; axis <= 7; axis++) {
        bindings.push_back({InputType::ControllerAxis, axis});
    }
    const FontHandle prompt = GetFontHandle("promptfont", 32, 400, false);
    ASSERT_EQ(prompt.face, kPromptFace);
    std::set<char32_t> checked;
    for (const InputBinding& binding : bindings) {
        const std::u32string text = DecodeUtf8(xlateinput::binding_display_name(binding));
        for (char32_t c : text) {
            if (!checked.insert(c).second) {
                continue;
            }
            EXPECT_TRUE(FaceHasCodePoint(kPromptFace, c)) << "U+" << std::hex << static_cast<uint32_t>(c);
            const ShapedRun& run = ShapeText(prompt, std::u32string(1, c));
            ASSERT_EQ(run.glyphs.size(), 1u);
            EXPECT_EQ(run.glyphs[0].face, kPromptFace) << std::hex << static_cast<uint32_t>(c);
            EXPECT_NE(run.glyphs[0].glyph, 0u) << std::hex << static_cast<uint32_t>(c);
        }
    }
    // The fullwidth letters and digits, the F keys, the named keys, arrows,
    // pad glyphs and the letters of "UNKNOWN" and "F13".
    EXPECT_GE(checked.size(), 120u);
}

// Drawing text uploads each atlas page once; drawing it again uploads
// nothing and draws from the same pages.
TEST_F(DocText, AtlasPagesUploadOnceAndAreReused) {
    RecordingRenderInterface render;
    DocFixture f;
    f.context.SetRenderInterface(&render);
    Element* big = f.Add(f.document, "big");
    big->SetProperty(PropertyId::FontFamily, Property::String("Inter Variable"));
    big->SetProperty(PropertyId::FontSize, Px(300));
    big->SetInnerRML("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789");
    Element* prompt = f.Add(f.document, "prompt");
    prompt->SetProperty(PropertyId::FontFamily, Property::String("promptfont"));
    prompt->SetProperty(PropertyId::FontSize, Px(32));
    prompt->SetInnerRML("\xE2\x86\xA7\xE2\x86\xA6\xEF\xBC\xA1");
    f.context.Update();
    f.context.Render();
    const int pages = f.context.GetGlyphAtlas().GetPageCount();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(render.generated.size(), static_cast<size_t>(pages));
    EXPECT_TRUE(render.released.empty());
    const std::set<TextureHandle> first(render.draws.begin(), render.draws.end());
    EXPECT_EQ(first.size(), static_cast<size_t>(pages));

    render.draws.clear();
    f.context.Render();
    big->SetInnerRML("ZYX abc");
    f.context.Update();
    f.context.Render();
    EXPECT_EQ(render.generated.size(), static_cast<size_t>(pages));
    for (TextureHandle t : render.draws) {
        EXPECT_TRUE(first.count(t)) << t;
    }
    // A new glyph uploads its page again, in place of the old texture.
    big->SetInnerRML("\xC3\xA9");
    f.context.Update();
    f.context.Render();
    EXPECT_EQ(render.generated.size(), static_cast<size_t>(pages) + 1);
    EXPECT_EQ(render.released.size(), 1u);
    // Released textures come back at the next frame, the glyphs kept.
    const size_t glyphs = f.context.GetGlyphAtlas().GetGlyphCount();
    f.context.ReleaseTextures();
    EXPECT_EQ(render.released.size(), 1u + static_cast<size_t>(pages));
    f.context.Render();
    EXPECT_EQ(render.generated.size(), 2u * static_cast<size_t>(pages) + 1);
    EXPECT_EQ(f.context.GetGlyphAtlas().GetGlyphCount(), glyphs);
}

// Faces loaded or released after a layout lay the documents out again and
// drop the atlas whose glyphs named the old faces.
TEST_F(DocText, LoadingOrReleasingFacesRenewsLayoutsAndTheAtlas) {
    RecordingRenderInterface render;
    DocFixture f;
    f.context.SetRenderInterface(&render);
    Element* label = f.Add(f.document, "label");
    label->SetInnerRML("Controls");
    const auto* text = dynamic_cast<ElementText*>(label->GetChild(0));
    f.context.Render();
    ASSERT_FALSE(text->GetGlyphs().empty());
    ASSERT_EQ(render.generated.size(), 1u);
    ReleaseFontFaces();
    f.context.Render();
    EXPECT_TRUE(text->GetGlyphs().empty());
    EXPECT_EQ(render.released, (std::vector<TextureHandle>{2}));
    EXPECT_EQ(f.context.GetGlyphAtlas().GetPageCount(), 0);
    ASSERT_EQ(LoadFontFace(kFontDir + "/InterVariable.ttf"), FontError::None);
    f.context.Render();
    ASSERT_EQ(text->GetGlyphs().size(), 8u);
    EXPECT_EQ(text->GetGlyphs()[0].face, 0);
    EXPECT_EQ(render.generated.size(), 2u);
}

// A page the render interface refuses draws nothing and is offered again
// next frame.
TEST_F(DocText, ARefusedPageDrawsNothingAndIsTriedAgain) {
    RecordingRenderInterface render;
    render.refuse = true;
    DocFixture f;
    f.context.SetRenderInterface(&render);
    f.Add(f.document, "text")->SetInnerRML("Controls");
    f.context.Update();
    f.context.Render();
    EXPECT_TRUE(render.generated.empty());
    EXPECT_TRUE(std::none_of(render.draws.begin(), render.draws.end(), [](TextureHandle t) { return t != 0; }));
    render.refuse = false;
    f.context.Render();
    ASSERT_EQ(render.generated.size(), 1u);
    EXPECT_EQ(render.generated[0], (Vector2i{1024, 1024}));
    EXPECT_EQ(render.draws.back(), 2u);
}

// Sizes that keep changing fill pages; past the limit the next frame
// starts a new atlas with only its own glyphs, releasing the old pages.
TEST_F(DocText, TheAtlasStartsAgainPastItsPageLimit) {
    RecordingRenderInterface render;
    DocFixture f;
    f.context.SetRenderInterface(&render);
    Element* text = f.Add(f.document, "text");
    text->SetInnerRML("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    float size = 200;
    while (f.context.GetGlyphAtlas().GetPageCount() <= Context::kMaxGlyphAtlasPages && size < 400) {
        text->SetProperty(PropertyId::FontSize, Px(size));
        f.context.Update();
        f.context.Render();
        size += 10;
    }
    const int pages = f.context.GetGlyphAtlas().GetPageCount();
    ASSERT_GT(pages, Context::kMaxGlyphAtlasPages);
    const size_t released = render.released.size();
    f.context.Render();
    EXPECT_LE(f.context.GetGlyphAtlas().GetPageCount(), 2);
    EXPECT_EQ(render.released.size(), released + static_cast<size_t>(pages));
}

} // namespace
} // namespace xlateui::doc::test
