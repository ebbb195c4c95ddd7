// The event pump's quit handling and hand-off to the UI.
#include <vector>

#include <gtest/gtest.h>

#include "xlateui/input.h"
#include "xlateui/input_events.h"
#include "xlateui/input_services.h"

namespace xlateinput::test {

namespace {

class FakeRuntime : public xlateinput::RuntimeServices {
public:
    bool is_game_started() override { return started; }
    void quit() override { quits++; }

    bool started = false;
    int quits = 0;
};

class FakeUi : public xlateinput::UiServices {
public:
    bool is_context_capturing_input() override { return false; }
    bool is_mouse_active() override { return false; }
    void on_controller_input() override { controller_inputs++; }
    void queue_event(const SDL_Event& event) override {
        if (event.type == SDL_USEREVENT) {
            queued.push_back(event.user.code);
        }
    }
    void open_quit_game_prompt() override { prompts++; }

    std::vector<int> queued; // codes of the user events handed on
    int controller_inputs = 0;
    int prompts = 0;
};

class EventPump : public testing::Test {
protected:
    void SetUp() override {
        xlateinput::install_runtime_services(&runtime);
        xlateinput::install_ui_services(&ui);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        xlateinput::install_runtime_services(nullptr);
        xlateinput::install_ui_services(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    static void push_user(int code) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static void push_quit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static int pending() {
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    FakeRuntime runtime;
    FakeUi ui;
    xlateinput::EventPump pump;
};

TEST_F(EventPump, QuitBeforeTheGameStartsEndsEventHandling) {
    push_user(1);
    push_quit();
    push_user(2);
    push_user(3);
    pump.pump();
    EXPECT_EQ(runtime.quits, 1);
    EXPECT_TRUE(pump.stopped());
    EXPECT_EQ(ui.queued, std::vector<int>{1});
    EXPECT_EQ(ui.prompts, 0);
    EXPECT_EQ(pending(), 1) << "the event after the quit is taken and dropped";

    pump.pump();
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(ui.queued, std::vector<int>{1});
    EXPECT_EQ(runtime.quits, 1);
}

TEST_F(EventPump, QuitWhileTheGameRunsAsksTheUser) {
    runtime.started = true;
    push_quit();
    push_user(4);
    pump.pump();
    EXPECT_EQ(runtime.quits, 0);
    EXPECT_EQ(ui.prompts, 1);
    EXPECT_EQ(ui.controller_inputs, 1);
    EXPECT_FALSE(pump.stopped());
    EXPECT_EQ(ui.queued, std::vector<int>{4});
}

TEST_F(EventPump, EventsReachTheUiInOrder) {
    for (int code = 10; code < 15; code++) {
        push_user(code);
    }
    xlateinput::handle_sdl_events();
    EXPECT_EQ(ui.queued, (std::vector<int>{10, 11, 12, 13, 14}));
}

TEST_F(EventPump, WithoutTheToolkitAQuitIsGrantedEvenWhileTheGameRuns) {
    xlateinput::install_ui_services(nullptr);
    runtime.started = true;
    push_quit();
    pump.pump();
    EXPECT_EQ(runtime.quits, 1);
}

} // namespace

} // namespace xlateinput::test
