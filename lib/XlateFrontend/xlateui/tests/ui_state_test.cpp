// The UI state's lifetime, the render hooks' slots, the start-up steps, the
// shown list and the focus it keeps.
#include <future>
#include <stdexcept>
#include <thread>

#include "application/application.h"
#include "ui_state_support.h"
#include "xlateui/input_services.h"
#include "xlateui/prompt.h"

namespace xlateui::test {
namespace {

TEST(UiStateHooks, SetRenderHooksFillsTheRenderersSlots) {
    Glint::setRenderHooks(nullptr, nullptr, nullptr);
    set_render_hooks();
    EXPECT_EQ(Glint::getRenderInitHook(), &init_hook);
    EXPECT_EQ(Glint::getRenderDrawHook(), &draw_hook);
    EXPECT_EQ(Glint::getRenderDeinitHook(), &deinit_hook);
    EXPECT_EQ(Glint::getRenderRedrawHook(), &is_any_context_shown);
    Glint::setRenderHooks(nullptr, nullptr, nullptr);
    Glint::setRenderRedrawHook(nullptr);
}

TEST(UiStateHooks, WithoutStateTheDrawHookAndTheQueriesDoNothing) {
    ASSERT_EQ(get_ui_state(), nullptr);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "untouched");
    FakeFramebuffer framebuffer(64, 64);
    draw_hook(nullptr, &framebuffer);
    // The state is checked before the general setting is read.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "untouched");
    EXPECT_FALSE(is_context_capturing_input());
    EXPECT_FALSE(is_context_capturing_mouse());
    EXPECT_FALSE(is_any_context_shown());
    EXPECT_FALSE(is_controller_active());
    EXPECT_FALSE(release_image("logo"));
}

TEST(UiStateHooks, StartUpFailuresLeaveNoState) {
    AssetFolder assets;
    struct Case {
        const char* name;
        bool primary_font;
        bool factory;
        const char* error;
    };
    const Case cases[] = {
        {"no primary font", false, true, "No primary font was registered with xlateui::register_primary_font"},
        // The render interface over strata needs the renderer's device.
        {"no device", true, false, "The UI render interface could not be created: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        register_primary_font(c.primary_font ? "InterVariable.ttf" : "", "Inter Variable");
        set_ui_renderer_factory(c.factory ? UiRendererFactory([](strata::RenderInterface*, strata::RenderDevice*) {
            return std::make_unique<CpuUiRenderer>(8, 8);
        })
                                          : UiRendererFactory());
        try {
            init_hook(nullptr, nullptr);
            ADD_FAILURE() << "start-up did not fail";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.error, 0), 0u) << error.what();
        }
        EXPECT_EQ(get_ui_state(), nullptr);
        EXPECT_EQ(get_library_context(), nullptr);
    }
    set_ui_renderer_factory(nullptr);
}

TEST(UiStateHooks, StartUpStepsRunInOrderAfterTheStyleSheet) {
    AssetFolder assets;
    std::vector<std::string> ran;
    const char* names[] = {"launcher", "prompt", "player assignment", "settings modal"};
    // Set out of order: the table decides the order.
    for (int i = kStartupStepCount - 1; i >= 0; i--) {
        set_startup_step(static_cast<StartupStep>(i), [&ran, name = names[i]] {
            // Each step can already make contexts in the library context.
            const ContextId id = create_context();
            EXPECT_NE(id, ContextId::null());
            ran.push_back(name);
        });
    }
    register_primary_font("InterVariable.ttf", "Inter Variable");
    set_ui_renderer_factory(
        [](strata::RenderInterface*, strata::RenderDevice*) { return std::make_unique<CpuUiRenderer>(8, 8); });
    init_hook(nullptr, nullptr);
    deinit_hook();
    for (int i = 0; i < kStartupStepCount; i++) {
        set_startup_step(static_cast<StartupStep>(i), nullptr);
    }
    set_ui_renderer_factory(nullptr);
    EXPECT_EQ(ran, (std::vector<std::string>{"launcher", "prompt", "player assignment", "settings modal"}));
    EXPECT_THROW(set_startup_step(static_cast<StartupStep>(kStartupStepCount), nullptr), std::out_of_range);
}

TEST_F(UiStateTest, TheUisInputServicesAreInstalledUntilShutDown) {
    xlateinput::UiServices& services = xlateinput::ui_services();
    const ContextId id = list_context({"a"});
    EXPECT_FALSE(services.is_context_capturing_input());
    show_context(id);
    EXPECT_TRUE(services.is_context_capturing_input());
    // Events reach the UI's queue: a key through the services reaches the document.
    KeyRecorder keys;
    id.get_rml_document()->AddEventListener(doc::EventId::Keydown, &keys);
    services.queue_event(key_press(SDL_SCANCODE_TAB));
    draw_hook(nullptr, &framebuffer);
    EXPECT_EQ(keys.keys, (std::vector<int>{doc::input::KI_TAB}));
    services.on_controller_input();
    EXPECT_TRUE(services.is_mouse_active());
    // Asking to quit opens the quit prompt; only its Quit button quits.
    services.open_quit_game_prompt();
    EXPECT_TRUE(is_context_shown(get_prompt_context_id()));
    EXPECT_EQ(runtime.quits, 0);
    close_prompt();
    deinit_hook();
    EXPECT_NE(&xlateinput::ui_services(), &services);
    EXPECT_FALSE(xlateinput::ui_services().is_context_capturing_input());
    init_hook(nullptr, nullptr);
}

TEST_F(UiStateTest, ShowingTwiceReportsAndOneHideRemovesBoth) {
    const ContextId id = list_context({"a"});
    show_context(id);
    show_context(id);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Attemped to show the same context twice"}));
    EXPECT_EQ(get_ui_state()->shown.size(), 2u);
    EXPECT_TRUE(id.get_rml_document()->IsVisible());
    hide_context(id);
    EXPECT_TRUE(get_ui_state()->shown.empty());
    EXPECT_FALSE(id.get_rml_document()->IsVisible());
    EXPECT_FALSE(is_context_shown(id));
    hide_context(id);
    EXPECT_EQ(boxes.back(), "Attemped to hide a context that isn't shown");
}

// The renderer's redraw question: a shown context asks for frames, and a lock
// held on another thread answers yes at once instead of waiting for it.
TEST_F(UiStateTest, TheRedrawQueryFollowsTheShownListWithoutWaiting) {
    const ContextId id = list_context({"a"});
    EXPECT_FALSE(is_any_context_shown());
    show_context(id);
    EXPECT_TRUE(is_any_context_shown());
    hide_context(id);
    EXPECT_FALSE(is_any_context_shown());

    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        UiStateLock lock(ui_state_mutex());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_TRUE(is_any_context_shown());
    release.set_value();
    holder.join();
    EXPECT_FALSE(is_any_context_shown());
}

TEST_F(UiStateTest, ShowAndHideKeepTheCallersOpenContext) {
    const ContextId caller = list_context({"c"});
    const ContextId other = list_context({"o"});
    caller.open();
    show_context(other);
    EXPECT_EQ(get_current_context_id(), caller);
    hide_context(other);
    EXPECT_EQ(get_current_context_id(), caller);
    caller.close();
}

TEST_F(UiStateTest, ShowFocusesTheAutofocusElementOutsideMouseMode) {
    const ContextId id = list_context({"first", "second"});
    id.open();
    Element* second = id.create_element<Element>(id.get_root_element(), 0u, "div", false);
    second->enable_focus();
    second->set_id("made");
    id.set_autofocus_element(second);
    id.close();
    show_context(id);
    get_ui_state()->context->Update();
    EXPECT_EQ(focused_id(), "made");

    const ContextId mouse = list_context({"m"});
    mouse.open();
    Element* m = mouse.create_element<Element>(mouse.get_root_element(), 0u, "div", false);
    m->enable_focus();
    m->set_id("mouse-made");
    mouse.set_autofocus_element(m);
    mouse.close();
    switch_to_mouse_mode();
    show_context(mouse);
    EXPECT_EQ(focused_id(), "");
}

TEST_F(UiStateTest, KeyInputFocusesTheAutofocusElementAndHidingTheTopRestoresTheFocus) {
    const ContextId under = list_context({"u1", "u2"});
    show_context(under);
    // A frame styles the document before keys move through it.
    draw_hook(nullptr, &framebuffer);
    queue_event(key_press(SDL_SCANCODE_TAB));
    draw_hook(nullptr, &framebuffer);
    const std::string under_focus = focused_id();
    EXPECT_FALSE(under_focus.empty());

    // Without a focused element, key input picks the autofocus element.
    const ContextId top = list_context({"t1", "t2", "t3"}, false);
    top.open();
    top.get_rml_document()->GetElementById("t2")->SetAttribute("autofocus", true);
    top.close();
    show_context(top);
    draw_hook(nullptr, &framebuffer);
    get_ui_state()->context->GetFocusElement()->Blur();
    queue_event(key_press(SDL_SCANCODE_LSHIFT));
    draw_hook(nullptr, &framebuffer);
    EXPECT_EQ(focused_id(), "t2");
    EXPECT_EQ(find_autofocus_element(top.get_rml_document())->GetId(), "t2");

    ASSERT_NE(under.get_last_focused_element(), nullptr);
    EXPECT_EQ(under.get_last_focused_element()->get_id(), under_focus);
    hide_context(top);
    EXPECT_EQ(focused_id(), under_focus);
}

TEST_F(UiStateTest, AutofocusSearchFallsBackToTheFirstFocusable) {
    const ContextId id = list_context({"x", "y"});
    EXPECT_EQ(find_autofocus_element(id.get_rml_document())->GetId(), "x");
    const ContextId none = create_context();
    EXPECT_EQ(find_autofocus_element(none.get_rml_document()), nullptr);
}

TEST_F(UiStateTest, ImagesGoToTheRendererAndAreReleased) {
    queue_image_from_bytes("logo", {'\x89', 'P', 'N', 'G'});
    EXPECT_EQ(renderer->images.at("logo"), 4u);
    EXPECT_TRUE(release_image("logo"));
    EXPECT_EQ(renderer->images.count("logo"), 0u);
}

// A blur listener that opens its element's context, as the rows' capture
// listeners do, and an element releasing an image when it goes, as the
// menus' cards do.
class OpensContextOnBlur final : public doc::EventListener {
public:
    void ProcessEvent(doc::Event& event) override {
        const ContextId own = find_context_for_document(event.GetTargetElement()->GetOwnerDocument());
        own.open();
        blurs++;
        own.close();
    }
    int blurs = 0;
};

class ReleasesImage : public Element {
public:
    ReleasesImage(ResourceId id, Element* parent, bool& released)
        : Element(id, parent, 0u, "div", false), released_(released) {}
    ~ReleasesImage() override { released_ = release_image("card"); }

private:
    bool& released_;
};

// The shut-down blurs the focused element and destroys the others in the
// locks' order (UI state, record, table), the order the present thread and
// the lookups take them in; a thread-checking build reports any other order
// once both were taken.
TEST_F(UiStateTest, ShutDownBlursAndReleasesInTheLockOrder) {
    const ContextId id = list_context({"field"});
    OpensContextOnBlur listener;
    bool released = false;
    queue_image_from_bytes("card", {'x'});
    show_context(id);
    {
        UiStateLock lock(ui_state_mutex());
        id.open();
        // A lookup with a context open: its record, then the table.
        ASSERT_EQ(find_context_for_document(id.get_rml_document()), id);
        id.create_element<ReleasesImage>(id.get_root_element(), released);
        doc::Element* field = id.get_rml_document()->GetElementById("field");
        field->AddEventListener(doc::EventId::Blur, &listener);
        ASSERT_TRUE(field->Focus());
        id.close();
    }
    deinit_hook();
    EXPECT_EQ(listener.blurs, 1);
    EXPECT_TRUE(released);
    init_hook(nullptr, nullptr);
}

} // namespace
} // namespace xlateui::test
