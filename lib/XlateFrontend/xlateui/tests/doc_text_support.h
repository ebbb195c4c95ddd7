// Fixtures of the text tests: the UI's three fonts loaded for one test and
// forgotten after it, the typography rows the labels use, and a render
// interface that counts texture uploads.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_support.h"
#include "testsupport/build_path.h"
#include "xlateui/doc/font.h"

namespace xlateui::doc::test {

inline const std::string kFontDir = xlate::test::build_path("XLATEUI_FONT_DIR");

// Loads the fonts as the UI's start-up does: the emoji face as a fallback,
// then the prompt font and the primary font.
class FontsLoaded : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseFontFaces();
        register_primary_font("InterVariable.ttf", "Inter Variable");
        ASSERT_EQ(LoadFontFace(kFontDir + "/NotoEmoji-Regular.ttf", true), FontError::None);
        ASSERT_EQ(LoadFontFace(kFontDir + "/promptfont/promptfont.ttf"), FontError::None);
        ASSERT_EQ(LoadPrimaryFontFace(kFontDir), FontError::None);
    }
    void TearDown() override { ReleaseFontFaces(); }

    static constexpr int kEmojiFace = 0;
    static constexpr int kPromptFace = 1;
    static constexpr int kInterFace = 2;
};

// The typography rows of the label styles Small, Normal, Large, Header.
struct Typography {
    const char* name;
    float size; // dp
    float line_height;
    float letter_spacing;
    int weight;
};
inline constexpr Typography kLabelRows[] = {
    {"small", 18, 18, 2.52f, 400},
    {"normal", 20, 20, 0, 400},
    {"large", 28, 28, 3.08f, 700},
    {"header", 36, 36, 2.52f, 700},
};

inline Property Dp(float v) {
    return Property(v, Unit::Dp);
}

inline void ApplyTypography(Element& e, const Typography& t) {
    e.SetProperty(PropertyId::FontFamily, Property::String("Inter Variable"));
    e.SetProperty(PropertyId::FontSize, Dp(t.size));
    e.SetProperty(PropertyId::LineHeight, Dp(t.line_height));
    e.SetProperty(PropertyId::LetterSpacing, Dp(t.letter_spacing));
    e.SetProperty(PropertyId::FontWeight, Property::Keyword(t.weight));
}

// Counts uploads and draws; hands out handles as the UI's interface does.
class RecordingRenderInterface final : public RenderInterfaceCompatibility {
public:
    void RenderGeometry(Vertex*, int, int*, int, TextureHandle texture, const Vector2f&) override {
        draws.push_back(texture);
    }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(TextureHandle&, Vector2i&, const std::string&) override { return false; }
    bool GenerateTexture(TextureHandle& handle, const unsigned char*, const Vector2i& size) override {
        if (refuse) {
            handle = 0;
            return false;
        }
        generated.push_back(size);
        handle = next++;
        return true;
    }
    void ReleaseTexture(TextureHandle texture) override { released.push_back(texture); }
    void SetTransform(const Matrix4f*) override {}

    bool refuse = false; // as a renderer out of texture memory
    std::vector<Vector2i> generated;
    std::vector<TextureHandle> released;
    std::vector<TextureHandle> draws;
    TextureHandle next = 2;
};

} // namespace xlateui::doc::test
