// The UI state: its lifetime, the shown-context list, input modes and focus
// upkeep. The event pass is ui_events.cpp; the hooks and the start-up steps,
// which name the menus, are the menus' render_hooks.cpp and startup_steps.cpp.
#include "xlateui/ui_state.h"

#include <array>
#include <stdexcept>

#include "ui_frame.h"
#include "xlateui/base_style.h"
#include "xlateui/color_parser.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/element.h"
#include "xlateui/element_color.h"
#include "xlateui/program_config.h"
#include "xlateui/prompt.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

// Recursive because functions that hold it call others that take it again, such as show_context
// calling is_context_shown.
std::recursive_mutex g_ui_mutex;
// Guarded by the UI-state lock, like the menus.
UIState* g_state = nullptr;
UiMenus g_menus;
// Read by the input layer on the main thread.
std::atomic<uint8_t> g_mouse_active{0};
// Atomic, so the window can be set and read without waiting for the UI-state lock.
std::atomic<SDL_Window*> g_window{nullptr};

// A small lock of its own, so registering a factory does not wait for the UI.
std::mutex g_factory_mutex;
UiRendererFactory g_factory;

// The top-most shown context whose document takes the mouse.
const ShownContext* top_capturing_mouse(const UIState& state) {
    // The list runs from the first shown to the last shown, so the walk goes backwards. The
    // returned pointer lies inside the vector and is good only until the list changes.
    for (auto it = state.shown.rbegin(); it != state.shown.rend(); ++it) {
        if (it->id.captures_mouse()) {
            return &*it;
        }
    }
    return nullptr;
}

// Blurs the document's focused element, if the library's focus is in it.
void blur_focus_in(doc::ElementDocument* document) {
    doc::Context* library = document != nullptr ? document->GetContext() : nullptr;
    doc::Element* focused = library != nullptr ? library->GetFocusElement() : nullptr;
    // Focus on the document itself counts as nothing focused and is left alone.
    if (focused != nullptr && focused != document && focused->GetOwnerDocument() == document) {
        focused->Blur();
    }
}

// A font that fails to load is reported and start-up goes on without it. The text is printed by
// length, so it need not be zero-terminated.
void load_font(const std::filesystem::path& path, bool fallback) {
    const doc::FontError error = doc::LoadFontFace(path.string(), fallback);
    if (error != doc::FontError::None) {
        std::fprintf(stderr, "[brx][ui] font %s not loaded: %.*s\n", path.string().c_str(),
                     static_cast<int>(doc::GetFontErrorText(error).size()), doc::GetFontErrorText(error).data());
    }
}

} // namespace

std::recursive_mutex& ui_state_mutex() {
    return g_ui_mutex;
}

// The lock covers only the read; a caller that uses the state afterwards must hold the UI-state
// lock itself.
UIState* get_ui_state() {
    UiStateLock lock(g_ui_mutex);
    return g_state;
}

void set_ui_renderer_factory(UiRendererFactory factory) {
    std::lock_guard lock(g_factory_mutex);
    g_factory = std::move(factory);
}

void set_program_window(SDL_Window* window) {
    g_window.store(window);
}

SDL_Window* get_program_window() {
    return g_window.load();
}

// Without a window the size is 1280 by 960. Either pointer may be null when the caller wants one
// dimension.
void get_window_size_in_pixels(int* width, int* height) {
    int w = 1280;
    int h = 960;
    if (SDL_Window* window = g_window.load()) {
        SDL_GetWindowSizeInPixels(window, &w, &h);
    }
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
}

void install_ui_menus(UiMenus menus) {
    UiStateLock lock(g_ui_mutex);
    g_menus = std::move(menus);
}

const UiMenus& ui_menus() {
    return g_menus;
}

// A constructor that throws does not get its destructor run, so the steps that can fail by a throw
// here come before the listener instancer, theme and parsers are registered. The renderer comes
// before the context, which draws through its document interface.
UIState::UIState(strata::RenderInterface* render_interface, strata::RenderDevice* device) {
    // Checked first so that a failed start leaves nothing registered.
    if (get_primary_font_file().empty()) {
        throw std::runtime_error("No primary font was registered with xlateui::register_primary_font");
    }
    UiRendererFactory factory;
    {
        std::lock_guard lock(g_factory_mutex);
        // Copied under the lock and called outside it, so a slow factory does not hold up
        // registration.
        factory = g_factory;
    }
    renderer = factory ? factory(render_interface, device) : make_glint_ui_renderer(render_interface, device);
    if (!renderer) {
        throw std::runtime_error("The UI renderer could not be created");
    }
    window = g_window.load();
    doc::RegisterEventListenerInstancer(&listener_instancer);
    theme::install();
    register_color_hack_parser();
    register_element_color_instancer();
    int width = 0;
    int height = 0;
    get_window_size_in_pixels(&width, &height);
    context = std::make_unique<doc::Context>("main", doc::Vector2i{width, height}, renderer->document_interface());
    // From here on create_context can make documents; before this, load_empty_document throws.
    install_library_context(context.get());
    load_font(get_asset_path("NotoEmoji-Regular.ttf"), true);
    load_font(get_asset_path("promptfont/promptfont.ttf"), false);
    const doc::FontError primary = doc::LoadPrimaryFontFace(get_asset_path("").string());
    if (primary != doc::FontError::None) {
        std::fprintf(stderr, "[brx][ui] primary font %s not loaded: %s\n", get_primary_font_file().c_str(),
                     std::string(doc::GetFontErrorText(primary)).c_str());
    }
}

UIState::~UIState() {
    // Withdrawn first, so no new document can be asked of a context about to go.
    install_library_context(nullptr);
    doc::RegisterEventListenerInstancer(nullptr);
    release_style_sheet();
    if (context) {
        context->SetDebuggerVisible(false);
        // The textures go while the renderer that made them still lives.
        context->ReleaseTextures();
        context.reset();
    }
    doc::ReleaseFontFaces();
    // Goes last among these, as the context was built on its document interface.
    renderer.reset();
}

// The pointer is set only once the constructor has finished, so after a failed start there is no
// state, and functions that test for null stay idle.
void create_ui_state(strata::RenderInterface* render_interface, strata::RenderDevice* device) {
    UiStateLock lock(g_ui_mutex);
    if (g_state != nullptr) {
        destroy_ui_state();
    }
    g_state = new UIState(render_interface, device);
}

void destroy_ui_state() {
    UiStateLock lock(g_ui_mutex);
    // Contexts go before the state, because their documents belong to the library context that the
    // state owns. With no state, the delete does nothing.
    destroy_all_contexts();
    delete g_state;
    g_state = nullptr;
    reset_frame_input();
}

// Steps out of the thread's open context before waiting for the UI-state lock, so no context
// record is held during that wait, and reopens it after the lock is released.
void show_context(ContextId id) {
    const ContextId previous = try_close_current_context();
    {
        UiStateLock lock(g_ui_mutex);
        doc::ElementDocument* document = id.get_rml_document();
        if (g_state != nullptr) {
            if (is_context_shown(id)) {
                show_error("Attemped to show the same context twice");
            }
            // Added at the end, which makes it the top-most context.
            g_state->shown.push_back({id, document});
        }
        if (document != nullptr) {
            document->PullToFront();
            document->Show(doc::ModalFlag::None, doc::FocusFlag::Auto);
        }
        // In mouse mode nothing is focused here; with keys or a pad, the autofocus element gives
        // navigation a place to start.
        if (g_state != nullptr && !g_state->mouse_mode) {
            if (Element* autofocus = id.get_autofocus_element()) {
                autofocus->focus();
            }
        }
    }
    if (previous != ContextId::null()) {
        previous.open();
    }
}

// Steps out of the open context in the same way as show_context. Focus is handed on only if the
// hidden context was the top one taking the mouse; hiding one further down leaves focus where it
// is.
void hide_context(ContextId id) {
    const ContextId previous = try_close_current_context();
    {
        UiStateLock lock(g_ui_mutex);
        const ShownContext* top = g_state != nullptr ? top_capturing_mouse(*g_state) : nullptr;
        // Decided before the erase below, which makes the pointer into the list invalid.
        const bool was_top = top != nullptr && top->id == id;
        bool removed = false;
        if (g_state != nullptr) {
            std::erase_if(g_state->shown, [&](const ShownContext& entry) {
                const bool match = entry.id == id;
                removed = removed || match;
                return match;
            });
        }
        if (!removed) {
            show_error("Attemped to hide a context that isn't shown");
        }
        if (doc::ElementDocument* document = id.get_rml_document()) {
            document->Hide();
        }
        // The focus goes back to where it was on the context now on top,
        // under the lock, so the present thread is not drawing meanwhile.
        const ShownContext* now_top = was_top ? top_capturing_mouse(*g_state) : nullptr;
        if (now_top != nullptr) {
            Element* last = now_top->id.get_last_focused_element();
            // The last focused element may no longer accept focus, in which case the context's
            // autofocus element is tried.
            if (last != nullptr && last->is_focus_candidate() == 1) {
                last->focus();
            } else if (Element* autofocus = now_top->id.get_autofocus_element()) {
                autofocus->focus();
            }
        }
    }
    if (previous != ContextId::null()) {
        previous.open();
    }
}

// Hides everything at once and, unlike hide_context, gives focus to no other context.
void hide_all_contexts() {
    UiStateLock lock(g_ui_mutex);
    if (g_state == nullptr) {
        return;
    }
    for (const ShownContext& entry : g_state->shown) {
        if (entry.document != nullptr) {
            entry.document->Hide();
        }
    }
    g_state->shown.clear();
}

bool is_context_shown(ContextId id) {
    UiStateLock lock(g_ui_mutex);
    if (g_state == nullptr) {
        return false;
    }
    for (const ShownContext& entry : g_state->shown) {
        if (entry.id == id) {
            return true;
        }
    }
    return false;
}

bool is_any_context_shown() {
    // The renderer asks from its own thread; a lock held elsewhere means
    // the UI is busy with something, worth a frame.
    std::unique_lock lock(g_ui_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return true;
    }
    return g_state != nullptr && !g_state->shown.empty();
}

// One capturing context anywhere in the shown list is enough, whatever lies above it.
bool is_context_capturing_input() {
    UiStateLock lock(g_ui_mutex);
    if (g_state == nullptr) {
        return false;
    }
    for (const ShownContext& entry : g_state->shown) {
        if (entry.id.captures_input()) {
            return true;
        }
    }
    return false;
}

bool is_context_capturing_mouse() {
    UiStateLock lock(g_ui_mutex);
    return g_state != nullptr && top_capturing_mouse(*g_state) != nullptr;
}

// Non-mouse input wins when one frame has both: in mouse mode, a call with both true leaves mouse
// mode. With neither, the mode stays and mode_changed is cleared, so that flag describes the
// latest call only.
void set_input_mode(UIState& state, bool mouse, bool non_mouse) {
    UiStateLock lock(g_ui_mutex);
    state.mode_changed = false;
    if (non_mouse) {
        if (state.mouse_mode) {
            state.mouse_mode = false;
            state.mode_changed = true;
        }
    } else if (mouse && !state.mouse_mode) {
        state.mouse_mode = true;
        state.mode_changed = true;
    }
    if (mouse || non_mouse) {
        state.mode_known = true;
    }
    // Until the first input of either kind arrives, the value the input layer reads is left
    // untouched.
    if (state.mode_known) {
        g_mouse_active.store(state.mouse_mode ? 1 : 0);
    }
    // The attribute is checked on each call, not just on a change, so a context that has newly
    // come to the top gets it too. Testing first avoids setting it again for nothing.
    const ShownContext* top = top_capturing_mouse(state);
    doc::Element* window =
        top != nullptr && top->document != nullptr ? top->document->GetElementById("window") : nullptr;
    if (window == nullptr) {
        return;
    }
    if (state.mouse_mode) {
        if (!window->HasAttribute("mouse-active")) {
            window->SetAttribute("mouse-active", true);
        }
    } else if (window->HasAttribute("mouse-active")) {
        window->RemoveAttribute("mouse-active");
    }
}

// Expects set_input_mode to have run for the same input, as it reads the mode_changed left by that
// call.
void UIState::update_focus(bool mouse, bool non_mouse) {
    (void)mouse;
    UiStateLock lock(g_ui_mutex);
    const ShownContext* top = top_capturing_mouse(*this);
    if (top == nullptr || top->document == nullptr) {
        return;
    }
    const ContextId id = top->id;
    doc::ElementDocument* document = top->document;
    if (non_mouse) {
        // get_focused_element needs the context open. Only a context opened here is closed again
        // below, so a caller's own open context survives.
        const bool opened = id.open_if_not_open();
        Element* focused = id.get_focused_element();
        // A focus that is still usable is kept. Otherwise the last hovered element is tried, so
        // keys carry on from where the mouse was, and then the document's autofocus element.
        if (focused == nullptr || focused->is_focus_candidate() != 1) {
            Element* hovered = id.get_root_element()->get_last_hovered();
            if (hovered != nullptr && hovered->is_focus_candidate() == 1) {
                hovered->focus();
            } else if (doc::Element* autofocus = find_autofocus_element(document)) {
                autofocus->Focus(false);
            }
        }
        if (opened) {
            id.close();
        }
    } else if (!controller_active && mode_changed && mouse_mode) {
        blur_focus_in(document);
    }
}

// Makes the same change as a frame with mouse input, for callers outside the event pass. Does
// nothing without a state.
void switch_to_mouse_mode() {
    UiStateLock lock(g_ui_mutex);
    if (g_state == nullptr) {
        return;
    }
    set_input_mode(*g_state, true, false);
    if (!g_state->controller_active && g_state->mode_changed) {
        if (const ShownContext* top = top_capturing_mouse(*g_state)) {
            blur_focus_in(top->document);
        }
    }
}

bool is_mouse_active() {
    return g_mouse_active.load() != 0;
}

bool is_controller_active() {
    UiStateLock lock(g_ui_mutex);
    return g_state != nullptr && g_state->controller_active;
}

// Walks forward through the focusable elements from the start, returning the first that has the
// attribute. Without one, the walk comes back to the first focusable element and returns that: A,
// B, C, then A again gives A. Null when nothing can be focused.
doc::Element* find_autofocus_element(doc::Element* from) {
    doc::Element* element = from;
    doc::Element* first = nullptr;
    while (element != nullptr) {
        if (element->HasAttribute("autofocus")) {
            return element;
        }
        element = doc::FindNextFocusable(element, true);
        if (element == nullptr) {
            return nullptr;
        }
        if (first == nullptr) {
            first = element;
        } else if (element == first) {
            return first;
        }
    }
    return nullptr;
}

// Without a state or renderer the image is dropped without a report.
void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) {
    UiStateLock lock(g_ui_mutex);
    if (g_state != nullptr && g_state->renderer) {
        g_state->renderer->queue_image_from_bytes(source, bytes);
    }
}

// True means a renderer received the request, not that it knew the image.
bool release_image(const std::string& source) {
    UiStateLock lock(g_ui_mutex);
    if (g_state == nullptr || !g_state->renderer) {
        return false;
    }
    g_state->renderer->release_image(source);
    return true;
}

} // namespace xlateui
