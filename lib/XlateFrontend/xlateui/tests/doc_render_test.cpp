// The reference rasteriser's blend, coverage, scissor and textures; SDL
// events through the glue; and the golden images of a focus walk.
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "doc_support.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/sdl_glue.h"

namespace xlateui::doc::test {
namespace {

// Tests the CPU rasteriser with hand-made rectangles, then SDL input and painting together.
// FillRect sends two triangles sharing a diagonal, with texture coordinates from 0 to 1, and the
// raster tests read the pixels back. The SdlQueue tests pump SDL events into a context and look at
// what listeners on the document receive. The focus scene joins both halves: key events reach the
// boxes, its listener repaints them through properties, and the result is drawn and compared with
// goldens.
void FillRect(CpuRenderInterface& r, float x0, float y0, float x1, float y1, Colourb c, TextureHandle texture = 0) {
    Vertex v[4] = {{{x0, y0}, c, {0, 0}}, {{x1, y0}, c, {1, 0}}, {{x1, y1}, c, {1, 1}}, {{x0, y1}, c, {0, 1}}};
    int indices[6] = {0, 1, 2, 0, 2, 3};
    r.RenderGeometry(v, 4, indices, 6, texture, {0, 0});
}

TEST(DocRaster, BlendsStraightAlphaOncePerPixel) {
    CpuRenderInterface r(8, 8);
    r.Clear({0, 0, 255, 255});
    FillRect(r, 2, 2, 6, 6, {255, 0, 0, 128});
    // a = 128/255: red 255*a = 128, blue 255*(1-a) = 127, alpha a + 1*(1-a).
    for (int y = 2; y < 6; y++) {
        // All sixteen pixels are checked, including those on the diagonal the two triangles share.
        // A pixel blended twice there would come out near (192, 0, 63).
        for (int x = 2; x < 6; x++) {
            ASSERT_EQ(r.GetPixel(x, y), (Colourb{128, 0, 127, 255})) << x << "," << y;
        }
    }
    // Coverage is half-open: a rectangle from 2 to 6 fills pixels 2 to 5, so 1 and 6 keep the
    // clear colour.
    EXPECT_EQ(r.GetPixel(1, 2), (Colourb{0, 0, 255, 255}));
    EXPECT_EQ(r.GetPixel(6, 5), (Colourb{0, 0, 255, 255}));
    // Over a transparent target the alpha is the source's own.
    CpuRenderInterface clear(2, 2);
    // This raster was not cleared, so it starts out transparent. The stored colour is the source
    // multiplied by its alpha: 10 * 64/255 = 2.5 becomes 3, and 30 * 64/255 = 7.5 becomes 8.
    FillRect(clear, 0, 0, 2, 2, {10, 20, 30, 64});
    EXPECT_EQ(clear.GetPixel(1, 1), (Colourb{3, 5, 8, 64}));
}

TEST(DocRaster, ScissorTransformAndBadIndicesAreHonoured) {
    CpuRenderInterface r(10, 10);
    r.EnableScissorRegion(true);
    // The region is 5 wide from x 0, so pixel 4 is the last one inside and 5 the first one out.
    r.SetScissorRegion(0, 0, 5, 10);
    FillRect(r, 0, 0, 10, 10, {255, 255, 255, 255});
    EXPECT_EQ(r.GetPixel(4, 4).alpha, 255);
    EXPECT_EQ(r.GetPixel(5, 4).alpha, 0);
    // The scissor has to go off before the next rectangle, which lands at x 7 and would be cut
    // away.
    r.EnableScissorRegion(false);

    Matrix4f shift;
    // In column order, floats 12 to 14 are the translation.
    shift.m[12] = 7; // translate x by 7
    r.SetTransform(&shift);
    FillRect(r, 0, 0, 1, 1, {0, 255, 0, 255});
    r.SetTransform(nullptr);
    EXPECT_EQ(r.GetPixel(7, 0), (Colourb{0, 255, 0, 255}));

    Vertex v[3] = {};
    // Index 3 is one past the three vertices, so the triangle must be skipped without reading
    // beyond the array.
    int bad[3] = {0, 1, 3};
    r.RenderGeometry(v, 3, bad, 3, 0, {0, 0});
    r.RenderGeometry(v, 3, bad, 3, 99, {0, 0}); // unknown texture: nothing
    // The two rectangles account for two draws, so just one of the two calls with bad indices is
    // counted.
    EXPECT_EQ(r.GetDrawCount(), 3);
}

TEST(DocRaster, TexturesSampleAndPlaceholdersBehave) {
    CpuRenderInterface r(2, 1);
    const unsigned char pixels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    TextureHandle texture = 0;
    ASSERT_TRUE(r.GenerateTexture(texture, pixels, {2, 1}));
    // Handles 0 and 1 are taken: 0 means no texture, and 1 is the placeholder that LoadTexture
    // gives below.
    EXPECT_GE(texture, 2u);
    // The rectangle is as large as the texture, so the pixel centres fall at u 0.25 and 0.75, the
    // centres of the two texels. White vertices leave the texel colours unchanged.
    FillRect(r, 0, 0, 2, 1, {255, 255, 255, 255}, texture);
    EXPECT_EQ(r.GetPixel(0, 0), (Colourb{255, 0, 0, 255}));
    EXPECT_EQ(r.GetPixel(1, 0), (Colourb{0, 255, 0, 255}));

    TextureHandle empty = 5;
    // An image without width succeeds but yields no texture: the handle goes from 5 to 0.
    EXPECT_TRUE(r.GenerateTexture(empty, pixels, {0, 1}));
    EXPECT_EQ(empty, 0u);
    TextureHandle unknown = 0;
    Vector2i size;
    // A source that was not added still loads, as a 1 x 1 placeholder, so a missing image is not
    // an error.
    EXPECT_TRUE(r.LoadTexture(unknown, size, "never-queued"));
    EXPECT_EQ(unknown, 1u);
    EXPECT_EQ(size, (Vector2i{1, 1}));
    r.AddImage("broken", {1, 2, 3});
    // The odd starting value shows that a failed load leaves the handle alone.
    TextureHandle broken = 77;
    EXPECT_FALSE(r.LoadTexture(broken, size, "broken"));
    EXPECT_EQ(broken, 77u);
}

TEST_F(SdlQueue, KeyIdentifiersOfTheKeysTheMenusUse) {
    // The sampled function keys run on without a gap, from 107 for F1 to 130 for F24. The last row
    // has no identifier of its own and must still arrive as a key press, with 0.
    const struct {
        SDL_Keycode sdl;
        int key;
    } rows[] = {
        {SDLK_RETURN, 72}, {SDLK_f, 17},    {SDLK_ESCAPE, 81}, {SDLK_LEFT, 90}, {SDLK_UP, 91},   {SDLK_RIGHT, 92},
        {SDLK_DOWN, 93},   {SDLK_F1, 107},  {SDLK_F12, 118},   {SDLK_F13, 119}, {SDLK_F15, 121}, {SDLK_F16, 122},
        {SDLK_F17, 123},   {SDLK_F24, 130}, {SDLK_TAB, 70},    {SDLK_a, 12},    {SDLK_0, 2},     {SDLK_PRINTSCREEN, 0},
    };
    struct Keys final : EventListener {
        void ProcessEvent(Event& e) override {
            // The default of -1 tells a missing parameter from the real identifier 0.
            key = e.GetParameter<int>("key_identifier", -1);
            shift = e.GetParameter<int>("shift_key", -1);
        }
        int key = -1;
        int shift = -1;
    } keys; // outlives the document it listens to
    DocFixture f;
    f.document->AddEventListener(EventId::Keydown, &keys);
    for (const auto& row : rows) {
        // Without this reset, a press that reached no listener could pass on the value of the row
        // before.
        keys.key = -1;
        EXPECT_TRUE(Pump(f.context, Key(row.sdl))) << SDL_GetKeyName(row.sdl);
        EXPECT_EQ(keys.key, row.key) << SDL_GetKeyName(row.sdl);
    }
    Pump(f.context, Key(SDLK_f, KMOD_LSHIFT));
    EXPECT_EQ(keys.shift, 1);
}

TEST_F(SdlQueue, MouseButtonsAndWheelReachTheHoveredElement) {
    Recorder recorder;
    struct Buttons final : EventListener {
        void ProcessEvent(Event& e) override { seen.push_back(e.GetParameter<int>("button", -1)); }
        std::vector<int> seen;
    } buttons;
    DocFixture f;
    // Layout has to exist before the pointer moves, or there is no box to find under it.
    f.context.Update();
    f.document->AddEventListener(EventId::Mousedown, &buttons);
    f.document->AddEventListener(EventId::Mousescroll, &recorder);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 10;
    // The presses and the wheel below set no position, so this motion decides which element
    // receives them.
    EXPECT_TRUE(Pump(f.context, motion));
    for (Uint8 b : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_MIDDLE), Uint8(SDL_BUTTON_RIGHT), Uint8(SDL_BUTTON_X1)}) {
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = b;
        press.button.state = SDL_PRESSED;
        Pump(f.context, press);
    }
    // The button numbers are 0 for left, 1 for right and 2 for middle. Four presses give three
    // entries because the extra button sends no mousedown.
    EXPECT_EQ(buttons.seen, (std::vector<int>{0, 2, 1}));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    EXPECT_TRUE(Pump(f.context, wheel));
    EXPECT_EQ(recorder.seen.size(), 1u);
}

// Three focusable boxes: the focused one turns blue, a clicked one gets a
// yellow border.
struct FocusScene : EventListener {
    Context context{"main", {60, 104}};
    CpuRenderInterface raster{60, 104};
    ElementDocument* document = nullptr;
    std::vector<Element*> boxes;

    FocusScene() {
        context.SetRenderInterface(&raster);
        document = context.CreateDocument();
        document->SetProperty(PropertyId::Height, Property(100, Unit::Percent));
        for (int i = 0; i < 3; i++) {
            Element* box = document->AppendChild(document->CreateElement("div"));
            box->SetProperty(PropertyId::Width, Px(40));
            box->SetProperty(PropertyId::Height, Px(20));
            box->SetProperty(PropertyId::MarginTop, Px(8));
            box->SetProperty(PropertyId::MarginLeft, Property::Keyword(style::kAuto));
            box->SetProperty(PropertyId::MarginRight, Property::Keyword(style::kAuto));
            // The tab index puts the box into the Tab order; without it the key would pass the box
            // by.
            box->SetProperty(PropertyId::TabIndex, Property::Keyword(style::TabIndex::Auto));
            for (PropertyId id : {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth,
                                  PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth}) {
                box->SetProperty(id, Px(2));
            }
            Paint(box, {90, 90, 90, 255}, {200, 200, 200, 255});
            for (EventId id : {EventId::Focus, EventId::Blur, EventId::Click}) {
                // The listener is the scene itself, registered by address, so the scene must stay
                // where it was built.
                box->AddEventListener(id, this);
            }
            boxes.push_back(box);
        }
        document->Show(ModalFlag::None, FocusFlag::Document);
    }

    static void Paint(Element* box, Colourb background, Colourb border) {
        box->SetProperty(PropertyId::BackgroundColor, Property::Colour(background));
        for (PropertyId id : {PropertyId::BorderTopColor, PropertyId::BorderRightColor, PropertyId::BorderBottomColor,
                              PropertyId::BorderLeftColor}) {
            box->SetProperty(id, Property::Colour(border));
        }
    }

    void ProcessEvent(Event& event) override {
        Element* box = event.GetCurrentElement();
        // Paint gives all four sides one colour, so the first side speaks for the rest.
        const Colourb border = box->GetComputedValues().border_color[0];
        const Colourb background = box->GetComputedValues().background_color;
        // Focus and blur change the background and pass the border through, while a click does the
        // reverse. That way a clicked box keeps its yellow border after losing focus.
        switch (event.GetId()) {
            case EventId::Focus:
                Paint(box, {40, 110, 220, 255}, border);
                break;
            case EventId::Blur:
                Paint(box, {90, 90, 90, 255}, border);
                break;
            // Click is the one other event the boxes listen for.
            default:
                Paint(box, background, {250, 200, 0, 255});
                break;
        }
    }

    void Draw() {
        context.Update();
        raster.Clear({20, 20, 20, 255});
        context.Render();
    }
};

TEST_F(SdlQueue, TabMovesTheHighlightAndReturnClicksMatchingTheGoldens) {
    REQUIRE_IMAGE_COMPARE();

    FocusScene scene;
    // The steps form one walk: Tab to the first box, Tab to the second, Return to click it,
    // Shift+Tab back. SDLK_UNKNOWN marks the starting picture, for which no key is sent.
    const struct {
        const char* name;
        SDL_Keycode key;
        Uint16 mod;
    } steps[] = {
        {"focus_start", SDLK_UNKNOWN, KMOD_NONE},         {"focus_tab_first", SDLK_TAB, KMOD_NONE},
        {"focus_tab_second", SDLK_TAB, KMOD_NONE},        {"focus_return_second", SDLK_RETURN, KMOD_NONE},
        {"focus_shift_tab_first", SDLK_TAB, KMOD_LSHIFT},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key != SDLK_UNKNOWN) {
            ASSERT_TRUE(Pump(scene.context, Key(step.key, step.mod)));
        }
        scene.Draw();
        CheckGolden(scene.raster, step.name);
    }
    EXPECT_EQ(scene.context.GetFocusElement(), scene.boxes[0]);
}

} // namespace
} // namespace xlateui::doc::test
