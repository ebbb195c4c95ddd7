// A prompt-like document styled only by a sheet: a centred box with a
// header and two buttons whose :focus and :hover rules recolour them, and
// a window rule that switches with "mouse-active". Painted to goldens.
#include <functional>

#include <gtest/gtest.h>

#include "doc_support.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc::test {
namespace {

// Checks that style rules alone restyle a small dialog as focus, hover and an attribute change.
// The sheet is parsed into a container and given to the document before its markup is set; the
// test then acts through SDL events or attributes, redraws, and compares three pixels and a
// golden. The :focus rule follows the :hover rule with equal specificity, so a button in both
// states takes the focus colours. The pixel positions come from the sizes in the sheet, so a
// change there moves them.
constexpr const char* kSheet = R"(
body { width: 100%; height: 100%; }
* { box-sizing: border-box; }
#window { display: flex; position: absolute; top: 0; right: 0; bottom: 0; left: 0;
          align-items: center; justify-content: center; background-color: #141414; }
#window[mouse-active] { background-color: #28143c; }
#box { display: flex; flex-direction: column; width: 140px; border: 2px #606060; background: #303030; }
#header { height: 20px; margin: 6px; background-color: #5060a0; }
#row { display: flex; justify-content: space-between; padding: 6px; border-top-width: 1px;
       border-top-color: #606060; }
.button { width: 56px; height: 24px; border: 2px #808080; background-color: #406040;
          tab-index: auto; focus: auto; }
.button:hover { background-color: #60a060; }
.button:focus { border-color: #ffd000; background-color: #4080e0; }
)";

struct PromptScene {
    Context context{"prompt", {160, 120}};
    CpuRenderInterface raster{160, 120};
    ElementDocument* document = nullptr;

    PromptScene() {
        context.SetRenderInterface(&raster);
        document = context.CreateDocument();
        auto sheet = std::make_shared<StyleSheetContainer>();
        // An empty result means the sheet parsed without complaints. A typing error in the sheet
        // shows up here and not first as a wrong colour.
        EXPECT_TRUE(sheet->LoadStyleSheet(kSheet, "prompt.rcss").empty());
        document->SetStyleSheetContainer(sheet);
        document->SetInnerRML(R"(<div id="window"><div id="box"><div id="header"></div><div id="row">)"
                              R"(<div id="confirm" class="button"></div><div id="cancel" class="button"></div>)"
                              R"(</div></div></div>)");
        document->Show(ModalFlag::None, FocusFlag::Document);
    }

    Element* Get(const char* id) { return document->GetElementById(id); }

    // The update applies the rules that match after the last event or attribute change, so it has
    // to run before painting.
    void Draw() {
        context.Update();
        raster.Clear({0, 0, 0, 255});
        context.Render();
    }
};

TEST_F(SdlQueue, PromptButtonsFollowFocusHoverAndTheMouseActiveRule) {
    REQUIRE_IMAGE_COMPARE();
    PromptScene scene;
    // Box 140 x 73 centred: left 10, top 23.5; the first button's content
    // starts at 10 + 2 + 6, 23.5 + 2 + 32 + 1 + 6.
    SDL_Event motion{};
    // The pointer goes to the same point that is sampled for the confirm button. That button
    // covers x 18 to 74 and y 64.5 to 88.5.
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 40;
    motion.motion.y = 75;
    const Colourb idle{64, 96, 64, 255};
    const Colourb focused{64, 128, 224, 255};
    const Colourb hovered{96, 160, 96, 255};
    // The steps build on one another, so their order matters: focus stays on cancel while the
    // pointer moves to confirm. The last step reuses an earlier golden to show that removing the
    // attribute brings back the same picture.
    const struct {
        const char* golden;
        // The actions return void because the ASSERT macros need that of the function they stand
        // in.
        std::function<void()> act;
        Colourb confirm, cancel, window;
    } steps[] = {
        {"prompt_start", [] {}, idle, idle, {20, 20, 20, 255}},
        {"prompt_tab_confirm",
         [&] { ASSERT_TRUE(Pump(scene.context, Key(SDLK_TAB))); },
         focused,
         idle,
         {20, 20, 20, 255}},
        {"prompt_tab_cancel",
         [&] { ASSERT_TRUE(Pump(scene.context, Key(SDLK_TAB))); },
         idle,
         focused,
         {20, 20, 20, 255}},
        {"prompt_hover_confirm",
         [&] { ASSERT_TRUE(Pump(scene.context, motion)); },
         hovered,
         focused,
         {20, 20, 20, 255}},
        {"prompt_mouse_active",
         [&] { scene.Get("window")->SetAttribute("mouse-active", true); },
         hovered,
         focused,
         {40, 20, 60, 255}},
        {"prompt_hover_confirm",
         [&] { scene.Get("window")->RemoveAttribute("mouse-active"); },
         hovered,
         focused,
         {20, 20, 20, 255}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.golden);
        step.act();
        scene.Draw();
        EXPECT_EQ(scene.raster.GetPixel(40, 75), step.confirm);
        // The row's content ends at 10 + 140 - 2 - 6 = 142, and space-between pushes the second
        // button against it, so cancel covers x 86 to 142.
        EXPECT_EQ(scene.raster.GetPixel(110, 75), step.cancel);
        // The corner lies outside the centred box and shows the window's own background.
        EXPECT_EQ(scene.raster.GetPixel(2, 2), step.window);
        CheckGolden(scene.raster, step.golden);
    }
    // Hover and focus end on different buttons, so neither the pointer motion nor the attribute
    // changes moved the focus.
    EXPECT_EQ(scene.context.GetHoverElement(), scene.Get("confirm"));
    EXPECT_EQ(scene.context.GetFocusElement(), scene.Get("cancel"));
}

} // namespace
} // namespace xlateui::doc::test
