// The "Game editor" window in a headless ImGui context: controls pressed by
// their ids, what each tab shows read from ImGui's log, and what the State
// publishes after the frame read from the shared resources.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "headless_imgui.h"
#include "imgui_items.h"
#include "inspector/game_editor.h"
#include "inspector/plot.h"
#include "null_device.h"
#include "queues/shared_resources.h"
#include "state/state.h"
#include "utilities/emulator_configuration.h"
#include "utilities/profiling_timer.h"

namespace Glint::test {

namespace {

using Config = UserConfiguration;

// A device whose sample-location switch and sample counts a test sets.
class SampleCountDevice : public strata::test::NullDevice {
public:
    // Ignores the format, so the colour and depth targets report one and the same mask, and what
    // both offer is simply `counts`.
    strata::RenderSampleCounts getSampleCountsSupported(strata::RenderFormat) const override { return counts; }
    strata::RenderSampleCounts counts = 0x1 | 0x4; // lavapipe's
};

// ImGui ids are built from the path of enclosing ids, so window, tab bar, tab and label must match
// the drawn ones exactly. A changed label gives another id, and pressing the old one does nothing.
ImGuiID tabItem(const char* tab, const char* label) {
    return itemId({kGameEditorWindow, "##tabs", tab, label});
}

// The context points at the fixture's own records and device, so a test edits a member and the
// next frame draws from it. Each frame also publishes, so `shared` can be checked right after
// frame() or press().
class GameEditorTest : public ::testing::Test {
protected:
    GameEditorTest() : plots(createPlotContext()) {
        setCurrentPlotContext(plots);
        ImGui::GetIO().DisplaySize = ImVec2(1280, 4000);
        device.capabilities.sampleLocations = true;
        context.userConfig = &user;
        context.emulatorConfig = &emulator;
        context.enhancementConfig = &enhancement;
        context.device = &device;
        context.graphicsAPI = static_cast<uint32_t>(Config::GraphicsAPI::Vulkan);
        // A global, not a member, and frames write to it. Without this reset the value left by one
        // test would decide the restart line of the next.
        startupColorFormat = 3;
    }
    // The body runs before the members are destroyed, so the plot context goes while `imgui` is
    // still alive.
    ~GameEditorTest() override { destroyPlotContext(plots); }

    // The window at the display's corner with that size; the window places
    // itself only at its first use, which the fixture's first frame makes.
    static void place(ImVec2 size) {
        // ImGui's setters by name do nothing while no window has that name. In the very first
        // frame they have no effect, which is why SetUp() draws once before a test begins.
        ImGui::SetWindowPos(kGameEditorWindow, ImVec2(0, 0));
        ImGui::SetWindowSize(kGameEditorWindow, size);
    }
    void SetUp() override { frame(); }

    // One frame of the window, then the publication; the text it drew.
    std::string frame(bool revealDebugger = false) {
        std::string text;
        // Read before drawing, because the controls write into `user` during the frame. The
        // publication needs the old count to tell a new sample count from the same one chosen
        // again.
        const uint32_t samplesBefore = user.msaaSampleCount();
        // Cleared per frame, so a change is published once and not again by later frames.
        changes = {};
        imgui.frame([&] {
            beginTextLog();
            place(ImVec2(1280, 4000));
            drawGameEditor(context, revealDebugger, changes);
            text = takeLoggedText();
        });
        // Unlike `changes`, `rebuilds` and `saveRequest` carry over from frame to frame. A test
        // that wants to see a second save request must clear the flag itself.
        rebuilds +=
            publishInspectorChanges(changes, samplesBefore, user, enhancement, emulator, shared, saveRequest) ? 1 : 0;
        return text;
    }
    // Presses the item in the next frame.
    std::string press(ImGuiID id) {
        // ActivateItem() only notes the id; the item reacts when it is next drawn. The frame must
        // therefore follow, and the returned text is from the frame in which the item reacted.
        ImGui::ActivateItem(id);
        return frame();
    }
    // Opens a Combo() of the Configuration tab and picks its item; the text
    // of the frame after, whose log no popup ends early.
    std::string choose(const char* combo, int index, const char* item) {
        // The order matters: the first press opens the popup, and the item exists only while that
        // is open. The third frame draws the window with the choice made.
        press(tabItem("Configuration", combo));
        press(comboItemId(index, item));
        return frame();
    }
    void selectTab(const char* tab) {
        // The press selects the tab, but its contents may appear one frame later, so another frame
        // is drawn before a test addresses items inside it.
        press(itemId({kGameEditorWindow, "##tabs", tab}));
        frame();
    }

    HeadlessImGui imgui;
    PlotContext* plots;
    SampleCountDevice device;
    Config user;
    EmulatorConfiguration emulator;
    EnhancementConfiguration enhancement;
    SharedResources shared;
    GameEditorContext context;
    GameEditorChanges changes;
    bool saveRequest = false;
    int rebuilds = 0;
};

TEST_F(GameEditorTest, MetalIsRefusedOnScreenAndStoredAsAutomatic) {
    user.graphicsAPI = Config::GraphicsAPI::Metal;
    // Metal differs from the running Vulkan, yet the refusal stands in place of the restart line.
    // Drawing alone leaves the stored value as it is; the replacement by Automatic is checked
    // below through the combo.
    const std::string text = frame();
    EXPECT_TRUE(hasText(text, "This API is not available on this platform!")) << text;
    EXPECT_FALSE(hasText(text, kRestartText));
    user.graphicsAPI = Config::GraphicsAPI::Vulkan;
    choose("Graphics API", 2, "Metal");
    EXPECT_EQ(user.graphicsAPI, Config::GraphicsAPI::Automatic);
    EXPECT_EQ(shared.userConfig.graphicsAPI, Config::GraphicsAPI::Automatic);
    EXPECT_TRUE(saveRequest);
    EXPECT_FALSE(shared.userConfigApplied);
}

TEST_F(GameEditorTest, TheRestartLineFollowsTheAPIAutomaticResolvesTo) {
    const uint32_t resolved = static_cast<uint32_t>(resolveGraphicsAPI(Config::GraphicsAPI::Automatic));
    struct Case {
        uint32_t running;
        bool restart;
    };
    // The second case needs an API other than the resolved one on whatever platform runs the test:
    // 1 if Automatic resolves to 0, otherwise 0.
    const Case cases[] = {{resolved, false}, {resolved == 0 ? 1u : 0u, true}};
    for (const Case& c : cases) {
        context.graphicsAPI = c.running;
        user.graphicsAPI = Config::GraphicsAPI::Automatic;
        EXPECT_EQ(hasText(frame(), kRestartText), c.restart) << c.running;
    }
}

TEST_F(GameEditorTest, ManualResolutionShowsTheMultiplierAndClampsItAfterTheFrame) {
    user.resolution = Config::Resolution::Original;
    EXPECT_FALSE(hasText(frame(), "Resolution Multiplier"));
    user.resolutionMultiplier = 50.0;
    // Earlier frames may have set the flag, so it is cleared to make the final check speak for
    // this choice alone.
    shared.resolutionChanged = false;
    const std::string text = choose("Resolution Mode", 2, "Manual");
    EXPECT_TRUE(hasText(text, "Resolution Multiplier")) << text;
    // The 50 set above comes down to 32, in the user's record as well as in the published copy, so
    // the two do not drift apart.
    EXPECT_EQ(user.resolutionMultiplier, 32.0);
    EXPECT_EQ(shared.userConfig.resolutionMultiplier, 32.0);
    EXPECT_TRUE(shared.resolutionChanged);
}

TEST_F(GameEditorTest, AntialiasingIsGreyedOutWithoutSampleLocations) {
    for (const bool available : {true, false}) {
        device.capabilities.sampleLocations = available;
        // The capability is read from the device at each call; flipping it on the same device
        // changes the answer at once. Having no device counts as not editable.
        EXPECT_EQ(antialiasingEditable(&device), available);
    }
    EXPECT_FALSE(antialiasingEditable(nullptr));
}

TEST_F(GameEditorTest, AntialiasingOffersTheSampleCountsOfBothTargetsAndRebuildsOnce) {
    frame();
    const std::string offered = press(tabItem("Configuration", "Antialiasing"));
    EXPECT_TRUE(hasText(offered, "MSAA 4X")) << offered;
    EXPECT_FALSE(hasText(offered, "MSAA 2X"));
    EXPECT_FALSE(hasText(offered, "MSAA 8X"));
    // This id takes no index, unlike comboItemId(), so the entry's place in the filtered list does
    // not matter. The sample count becomes 4, which differs from the one before and gives the one
    // rebuild.
    press(comboSelectableId("MSAA 4X"));
    EXPECT_EQ(user.antialiasing, Config::Antialiasing::MSAA4X);
    EXPECT_EQ(rebuilds, 1);
    // The current choice again: published, but no rebuild.
    saveRequest = false;
    frame();
    press(tabItem("Configuration", "Antialiasing"));
    press(comboSelectableId("MSAA 4X"));
    EXPECT_TRUE(saveRequest);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(GameEditorTest, TheChoicesAreThoseBothFormatsOffer) {
    struct Case {
        strata::RenderSampleCounts counts;
        std::vector<Config::Antialiasing> expected;
    };
    // Each bit's value is its sample count: 0x1 | 0x4 gives None and 4X, in ascending order. None
    // needs its bit too, so an empty mask leaves no choice at all, as does a missing device.
    const Case cases[] = {
        {0x1 | 0x4, {Config::Antialiasing::None, Config::Antialiasing::MSAA4X}},
        {0x1 | 0x2 | 0x4 | 0x8,
         {Config::Antialiasing::None, Config::Antialiasing::MSAA2X, Config::Antialiasing::MSAA4X,
          Config::Antialiasing::MSAA8X}},
        {0x0, {}},
    };
    for (const Case& c : cases) {
        device.counts = c.counts;
        EXPECT_EQ(antialiasingChoices(&device, false), c.expected) << c.counts;
    }
    EXPECT_TRUE(antialiasingChoices(nullptr, false).empty());
}

TEST_F(GameEditorTest, SwitchesReadInPlacePublishNothingUntilARecordChangeCarriesThem) {
    frame();
    press(tabItem("Configuration", "Force Branch"));
    EXPECT_TRUE(enhancement.forceBranch);
    // The checkbox writes straight into `enhancement` without reporting a change, so the shared
    // copy lags behind.
    EXPECT_FALSE(shared.enhancementConfig.forceBranch);
    press(tabItem("Configuration", "Scale LOD"));
    EXPECT_TRUE(shared.enhancementConfig.scaleLOD);
    // Scale LOD reports its change and the record is copied whole, which takes the earlier Force
    // Branch along. Enhancement changes ask for no save.
    EXPECT_TRUE(shared.enhancementConfig.forceBranch);
    EXPECT_FALSE(saveRequest);
}

TEST_F(GameEditorTest, EmulatorSwitchesPublishTheirRecord) {
    frame();
    press(tabItem("Configuration", "Render to RAM"));
    EXPECT_FALSE(emulator.renderToRAM);
    EXPECT_FALSE(shared.emulatorConfig.renderToRAM);
    EXPECT_FALSE(saveRequest);
}

TEST_F(GameEditorTest, TheColorFormatAsksForARestartOnceItDiffersFromTheStartupOne) {
    user.internalColorFormat = Config::InternalColorFormat::Standard;
    startupColorFormat = 3; // as at the start of the process
    EXPECT_FALSE(hasText(frame(), kRestartText));
    const std::string text = choose("Color Format", 1, "High");
    EXPECT_TRUE(hasText(text, kRestartText)) << text;
    // The first frame replaced the 3 with Standard's 0 and later frames leave it alone. High is
    // therefore compared with the format at startup, not with the previous frame's.
    EXPECT_EQ(startupColorFormat, 0u);
}

TEST_F(GameEditorTest, ARevealRequestSelectsTheDebuggerTab) {
    frame();
    // The request lasts a single frame; the next one is drawn without it and the selection must
    // still hold.
    frame(true);
    frame(); // ImGui selects a tab in the frame after the request
    ImGuiTabBar* bar = ImGui::GetCurrentContext()->TabBars.GetByKey(itemId({kGameEditorWindow, "##tabs"}));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->SelectedTabId, itemId({kGameEditorWindow, "##tabs", "Debugger"}));
}

TEST_F(GameEditorTest, TheRenderTabShowsAveragesOnlyWhileThePlotIsVisible) {
    ProfilingTimer present(4);
    // The average runs over the timer's four slots, three of them still zero: 10 / 4 = 2.5 ms, and
    // 1000 / 2.5 = 400 FPS.
    present.logValue(10.0);
    context.timers[static_cast<std::size_t>(EditorTimer::Present)] = &present;
    frame();
    selectTab("Render");
    const std::string shown = frame();
    EXPECT_TRUE(hasText(shown, "Frametimes")) << shown;
    EXPECT_TRUE(hasText(shown, "Average Present (OS): 2.500000ms (400.0 FPS)")) << shown;
    EXPECT_TRUE(hasText(shown, "Specialized Shaders: 0"));
    EXPECT_TRUE(hasText(shown, "Graphics API: Vulkan"));
    EXPECT_TRUE(hasText(shown, "Sample Locations: 1"));
    // Scrolled past the plot in a short window.
    std::string scrolled;
    // The fixture's frame() would restore the tall window, so this draws directly and publishes
    // nothing. ImGui limits the scroll to the content's end, and the second frame lets the new
    // size and scroll settle; its text is the one kept.
    for (int i = 0; i < 2; i++) {
        imgui.frame([&] {
            beginTextLog();
            place(ImVec2(600, 120));
            if (ImGuiWindow* window = ImGui::FindWindowByName(kGameEditorWindow)) {
                ImGui::SetScrollY(window, 2000);
            }
            drawGameEditor(context, false, changes);
            scrolled = takeLoggedText();
        });
    }
    EXPECT_TRUE(hasText(scrolled, "Sample Locations")) << scrolled;
    EXPECT_FALSE(hasText(scrolled, "Average Present")) << scrolled;
}

TEST_F(GameEditorTest, UbershaderSwitchesExchangeTheQueueFlags) {
    std::atomic<bool> only{false};
    std::atomic<bool> visible{true};
    context.ubershadersOnly = &only;
    context.ubershadersVisible = &visible;
    frame();
    selectTab("Render");
    // The switches act on the atomics through the context's pointers, so the new values are there
    // right after the press, each the opposite of its start.
    press(tabItem("Render", "Ubershaders Only"));
    press(tabItem("Render", "Ubershaders Visible"));
    EXPECT_TRUE(only.load());
    EXPECT_FALSE(visible.load());
}

TEST(GameEditorDialogs, DialogsRepeatUntilCancelledInTheOrderChosen) {
    struct Case {
        std::vector<std::filesystem::path> answers; // the last one cancels
        std::vector<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {{"a.glz", "b.glz", "c.glz", ""}, {"a.glz", "b.glz", "c.glz"}},
        {{""}, {}},
    };
    for (const Case& c : cases) {
        std::size_t next = 0;
        int shown = 0;
        const auto dialog = [&] {
            shown++;
            // The empty path must end the loop: one call more would read past the end of
            // `answers`. The count of dialogs shown includes the cancelled one, so the first case
            // shows four and returns three.
            return c.answers[next++];
        };
        EXPECT_EQ(chooseUntilCancelled(dialog), c.expected);
        EXPECT_EQ(shown, int(c.answers.size()));
    }
}

} // namespace

} // namespace Glint::test
