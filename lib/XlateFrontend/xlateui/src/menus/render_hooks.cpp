// The renderer's three hooks and the UI's services to the input layer: the
// UI's entry, above the toolkit, since the services and the start-up name the
// menus.
#include <cstdio>

#include "../core/ui_frame.h"
#include "glint/render_hooks.h"
#include "strata/render_resources.h"
#include "xlate/run_state.h"
#include "xlateui/assign_players_modal.h"
#include "xlateui/controls_page.h"
#include "xlateui/drop_install.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/input_events.h"
#include "xlateui/input_services.h"
#include "xlateui/input_settings.h"
#include "xlateui/mod_menu.h"
#include "xlateui/program_config.h"
#include "xlateui/prompt.h"

namespace xlateui {

namespace {

// Present thread only.
bool g_hint_set = false;
bool g_background_input = false;
doc::Vector2i g_last_size{0, 0};

class UiInputServices final : public xlateinput::UiServices {
public:
    bool is_context_capturing_input() override { return xlateui::is_context_capturing_input(); }
    bool is_mouse_active() override { return xlateui::is_mouse_active(); }
    void on_controller_input() override { switch_to_mouse_mode(); }
    void queue_event(const SDL_Event& event) override { xlateui::queue_event(event); }
    // Only after the game started: the pump quits at once before that.
    void open_quit_game_prompt() override { xlateui::open_quit_game_prompt(); }
    void toggle_fullscreen() override { config::toggle_fullscreen(); }
    // Called on the main thread; it takes the UI-state lock itself.
    void close_assign_players_modal() override { xlateui::close_assign_players_modal(); }
    // Main thread; the page renders again at its next Update.
    void request_controls_refresh() override { request_controls_page_render(); }
    // Main thread; the pump holds drops made before these services came in.
    void drop_files(const std::vector<std::filesystem::path>& files) override {
        xlateui::drop_files({files.begin(), files.end()});
    }
    // Main thread, once the game started; nothing while no mod menu exists.
    void queue_mod_menu_refresh() override { ModMenu::queue_refresh(); }
    void apply_cursor() override { apply_active_cursor(); }
};

UiInputServices g_services;

void update_background_input_hint() {
    // Before the general page exists the setting reads as off.
    const bool value = config::has_general_config() && config::get_background_input();
    if (!g_hint_set || value != g_background_input) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, value ? "1" : "0");
        g_hint_set = true;
        g_background_input = value;
    }
}

void show_or_hide_launcher() {
    const UiMenus& menus = ui_menus();
    if (!menus.launcher_context) {
        return;
    }
    const ContextId launcher = menus.launcher_context();
    if (launcher == ContextId::null()) {
        return;
    }
    const bool running = xlateinput::runtime_services().is_game_running();
    bool none_shown = false;
    {
        UiStateLock lock(ui_state_mutex());
        none_shown = get_ui_state() != nullptr && get_ui_state()->shown.empty();
    }
    if (!running && none_shown) {
        show_context(launcher);
    } else if (running && is_context_shown(launcher)) {
        std::fprintf(stderr, "[brx][ui] game running - hiding leftover launcher context\n");
        hide_context(launcher);
    }
}

// Applies the queued changes of every context still shown; callbacks may
// show and hide contexts meanwhile, so the walk is over a copy.
void process_shown_contexts(UIState& state) {
    const UiMenus& menus = ui_menus();
    if (menus.launcher_context && menus.update_launcher && is_context_shown(menus.launcher_context())) {
        menus.update_launcher();
    }
    const std::vector<ShownContext> shown = state.shown;
    for (const ShownContext& entry : shown) {
        if (!is_context_shown(entry.id)) {
            continue;
        }
        entry.id.open();
        entry.id.process_updates();
        entry.id.close();
    }
}

} // namespace

void set_render_hooks() {
    Glint::setRenderHooks(&init_hook, &draw_hook, &deinit_hook);
    Glint::setRenderRedrawHook(&is_any_context_shown);
}

void init_hook(strata::RenderInterface* render_interface, strata::RenderDevice* device) {
    UiStateLock lock(ui_state_mutex());
    create_ui_state(render_interface, device);
    g_last_size = {0, 0};
    load_styles_and_menus();
    install_input_services();
}

void draw_hook(strata::RenderCommandList* list, strata::RenderFramebuffer* framebuffer) {
    if (get_ui_state() == nullptr) {
        return;
    }
    update_background_input_hint();
    show_or_hide_launcher();

    UiStateLock lock(ui_state_mutex());
    UIState* state = get_ui_state();
    if (state == nullptr) {
        return;
    }
    // On the way out nothing reaches the menus: a late key or pad press, or
    // a dialog's answer, would open another dialog or start a row's action.
    if (xlate::is_exited()) {
        reset_frame_input();
        close_file_dialogs();
        return;
    }
    run_posted_ui_closures();
    const UiMenus& menus = ui_menus();
    const bool settings_shown = menus.settings_context && is_context_shown(menus.settings_context());
    const FrameInput input = process_queued_events(*state, settings_shown, xlateinput::is_capturing_input());
    run_key_repeat(*state);
    if (input.key || input.controller || input.mouse) {
        state->controller_active = input.controller;
    }
    const bool non_mouse = input.key || input.controller;
    set_input_mode(*state, input.mouse, non_mouse);
    state->update_focus(input.mouse, non_mouse);

    if (state->shown.empty() || framebuffer == nullptr) {
        publish_active_cursor({});
        return;
    }
    process_shown_contexts(*state);
    const uint32_t width = framebuffer->getWidth();
    const uint32_t height = framebuffer->getHeight();
    if (width == 0 || height == 0) {
        return;
    }
    state->context->SetDensityIndependentPixelRatio(static_cast<float>(height) / 1080.0f);
    state->renderer->start(list, width, height);
    const doc::Vector2i size{static_cast<int>(width), static_cast<int>(height)};
    if (size != g_last_size) {
        state->context->SetDimensions(size);
        g_last_size = size;
    }
    state->context->Update();
    publish_active_cursor(state->context->GetActiveCursor());
    state->context->Render();
    state->renderer->end(list, framebuffer);
}

void deinit_hook() {
    close_file_dialogs();
    remove_input_services();
    destroy_ui_state();
}

void install_input_services() {
    xlateinput::install_ui_services(&g_services);
}

void remove_input_services() {
    if (&xlateinput::ui_services() == &g_services) {
        xlateinput::install_ui_services(nullptr);
    }
}

} // namespace xlateui
