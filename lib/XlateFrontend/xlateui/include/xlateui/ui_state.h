// The UI state and the renderer's three hooks: the initialise hook builds the
// state on the "Gfx Thread", the draw hook runs one UI frame per present on
// the "Glint Present" thread (events, input modes, focus, queued changes,
// render), the de-initialise hook tears it down. The main thread queues SDL
// events and may show and hide contexts.
//
// Locks, in the order they are taken: the UI-state lock (recursive: element
// callbacks run inside the draw hook may show and hide contexts), then a
// context's record mutex (ContextId::open), then the context table's mutex
// (ui_context.cpp), held only for lookups and never while events fire. The
// draw hook holds the UI-state lock for its whole event, update and render
// pass. Code on another thread that opens a context to change documents
// takes the UI-state lock first (UiStateLock), so it never changes the
// document layer while the present thread renders it; show and hide close
// the thread's open context before waiting for the lock and reopen it
// afterwards. Code that may take the UI-state lock with a context open
// (constructors reading the input mode, destructors releasing images) runs
// with it already held: destroy_ui_state and TabbedModal::create take it
// before they open any context.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>

#include "xlateui/doc/context.h"
#include "xlateui/doc/render_interface.h"
#include "xlateui/event_listeners.h"
#include "xlateui/ui_context.h"

namespace strata {
class RenderInterface;
class RenderDevice;
class RenderCommandList;
class RenderFramebuffer;
} // namespace strata

namespace xlateui {

// What the draw hook draws through: the document layer's render interface
// and the bracket of one UI frame on the present list.
class UiRenderer {
public:
    virtual ~UiRenderer() = default;
    virtual doc::RenderInterfaceCompatibility* document_interface() = 0;
    // Width and height are the output framebuffer's.
    virtual void start(strata::RenderCommandList* list, uint32_t width, uint32_t height) = 0;
    virtual void end(strata::RenderCommandList* list, strata::RenderFramebuffer* output) = 0;
    // Encoded image bytes documents reach under the source name; any thread.
    virtual void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) = 0;
    // Later loads of the source find nothing.
    virtual void release_image(const std::string& source) = 0;
};

// Makes the UI's renderer over the renderer's interface and device; the
// initialise hook calls it. Empty (the default) is the render interface over
// strata (render_interface_glint.h); tests and benchmarks put others in.
using UiRendererFactory =
    std::function<std::unique_ptr<UiRenderer>(strata::RenderInterface* render_interface, strata::RenderDevice* device)>;
void set_ui_renderer_factory(UiRendererFactory factory);

// The program window (the shell's create_window publishes it); the SDL
// glue and the library context's first size read it. Null: no window, the
// context starts at 1280 x 960.
void set_program_window(SDL_Window* window);
SDL_Window* get_program_window();
void get_window_size_in_pixels(int* width, int* height);

// The start-up steps after the style sheet, run in this order; a step is
// empty until its menu exists. The table and the two functions are the
// menus' (src/menus/startup_steps.cpp): the toolkit names no menu.
enum class StartupStep : int { Launcher = 0, Prompt = 1, PlayerAssignment = 2, SettingsModal = 3 };
inline constexpr int kStartupStepCount = 4;
void set_startup_step(StartupStep step, std::function<void()> run);
// Loads "xlate.rcss" from the asset folder, then runs the start-up steps.
void load_styles_and_menus();

// What the draw hook asks of the launcher and the settings modal; an empty
// member means that menu does not exist yet.
struct UiMenus {
    std::function<ContextId()> launcher_context;
    std::function<void()> update_launcher;
    std::function<ContextId()> settings_context;
    std::function<void()> open_settings;
};
void install_ui_menus(UiMenus menus);

struct ShownContext {
    ContextId id;
    doc::ElementDocument* document = nullptr;
};

class UIState {
public:
    UIState(strata::RenderInterface* render_interface, strata::RenderDevice* device);
    ~UIState();
    UIState(const UIState&) = delete;
    UIState& operator=(const UIState&) = delete;

    // Keeps a sensible element focused on the top-most context that
    // captures the mouse (see ui_state.cpp).
    void update_focus(bool mouse, bool non_mouse);

    bool mode_changed = false;
    std::vector<ShownContext> shown; // oldest first
    bool mode_known = false;
    bool mouse_mode = false;
    bool controller_active = false;
    bool stick_x_held = false;
    bool stick_y_held = false;
    int32_t last_mouse_x = 0;
    int32_t last_mouse_y = 0;
    SDL_Window* window = nullptr;
    std::unique_ptr<UiRenderer> renderer;
    std::unique_ptr<doc::Context> context; // the library context "main"
    UiEventListenerInstancer listener_instancer;
};

// The UI-state lock (see the header comment).
std::recursive_mutex& ui_state_mutex();
using UiStateLock = std::lock_guard<std::recursive_mutex>;
// The published state; null before the initialise hook and after the
// de-initialise hook. Read it under the UI-state lock.
UIState* get_ui_state();

// The renderer's hooks, the UI's entry (src/menus/render_hooks.cpp): the
// initialise hook runs the start-up steps and installs the input services.
void set_render_hooks();
void init_hook(strata::RenderInterface* render_interface, strata::RenderDevice* device);
void draw_hook(strata::RenderCommandList* list, strata::RenderFramebuffer* framebuffer);
void deinit_hook();

// Enqueues a copy for the next draw hook; any thread, never waits.
void queue_event(const SDL_Event& event);

void show_context(ContextId id);
void hide_context(ContextId id);
void hide_all_contexts();
bool is_context_shown(ContextId id);
// Never waits for the UI-state lock: the renderer's redraw hook.
bool is_any_context_shown();
bool is_context_capturing_input();
bool is_context_capturing_mouse();

void set_input_mode(UIState& state, bool mouse, bool non_mouse);
// Mouse mode; unless a controller was the last input, a switch blurs the
// focused element of the top-most capturing context.
void switch_to_mouse_mode();
bool is_mouse_active();
bool is_controller_active();

// The element with "autofocus" from `from` on in tab order, else the first
// focusable element reached; null when there is none.
doc::Element* find_autofocus_element(doc::Element* from);

// Both hand over to the UI's renderer; release_image is false when there is
// no UI state to take it.
void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes);
bool release_image(const std::string& source);

// Work for the UI thread from other threads: each closure runs once, in the
// order posted, at the start of the draw hook's next frame under the
// UI-state lock. Any thread; never waits. Closures posted before the UI
// exists wait for its first frame.
void post_to_ui_thread(std::function<void()> closure);
// Runs what is posted so far; the draw hook's first step.
void run_posted_ui_closures();

// The UI's input services (queue_event and the capture and mouse queries,
// and the menus' answers to the pump) go in at initialisation and the
// built-in ones come back at shut-down; defined with the hooks.
void install_input_services();
void remove_input_services();

} // namespace xlateui
