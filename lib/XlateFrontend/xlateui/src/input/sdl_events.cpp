// The event pump: the closures posted to the main thread, the event table,
// the hand-off to the UI, keys, mouse and dropped files. Controller events
// are in controller_events.cpp.

#include <SDL.h>

#include "xlate/routine_trace.h"
#include "xlateui/input.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_closure_queue.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_events.h"
#include "xlateui/input_players.h"
#include "xlateui/input_scan.h"
#include "xlateui/input_services.h"
#include "xlateui/input_settings.h"

namespace xlateinput {

namespace {

// Changes other threads hand to the main thread's pump.
ClosureQueue g_posted;

std::vector<std::filesystem::path> g_dropped_files;
// Drops completed before the UI took over, oldest first: the installer needs
// the UI's settings modal, which its start-up builds.
std::vector<std::vector<std::filesystem::path>> g_held_drops;

void hand_drop_to_ui(const std::vector<std::filesystem::path>& files) {
    if (has_ui_services()) {
        ui_services().drop_files(files);
    } else {
        g_held_drops.push_back(files);
    }
}

void hand_held_drops_to_ui() {
    if (g_held_drops.empty() || !has_ui_services()) {
        return;
    }
    const std::vector<std::vector<std::filesystem::path>> held = std::move(g_held_drops);
    g_held_drops.clear();
    for (const auto& files : held) {
        ui_services().drop_files(files);
    }
}

void handle_key_down(const SDL_Event& event) {
    const SDL_KeyboardEvent& key = event.key;
    if (key.repeat != 0 && !ui_services().is_context_capturing_input()) {
        return;
    }
    const SDL_Scancode scancode = key.keysym.scancode;
    const bool alt_enter = is_alt_enter(scancode, key.keysym.mod);
    if (scancode == SDL_SCANCODE_F11 || alt_enter) {
        ui_services().toggle_fullscreen();
    }
    if (is_scanning_input()) {
        if (scancode == SDL_SCANCODE_ESCAPE) {
            cancel_scanning_input();
        } else if (get_scanning_device() == InputDevice::Keyboard) {
            finish_scanning_input({InputType::Keyboard, static_cast<int32_t>(scancode)});
        }
        return;
    }
    if (!alt_enter) {
        forward_event_to_ui(event);
    }
}

void handle_drop_file(const SDL_DropEvent& drop) {
    if (drop.file == nullptr) {
        return;
    }
    const std::string name(drop.file);
    SDL_free(drop.file);
    g_dropped_files.emplace_back(std::u8string(name.begin(), name.end()));
}

// Every event but a quit request.
void handle_other_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            handle_key_down(event);
            break;
        case SDL_MOUSEMOTION:
            if (!ui_services().is_context_capturing_input()) {
                add_mouse_delta(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
            }
            forward_event_to_ui(event);
            break;
        case SDL_MOUSEWHEEL:
            add_mouse_wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            forward_event_to_ui(event);
            break;
        case SDL_CONTROLLERAXISMOTION:
            handle_controller_axis(event);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            handle_controller_button_down(event);
            break;
        case SDL_CONTROLLERBUTTONUP:
            ui_services().queue_event(event);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            handle_controller_added(event.cdevice);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            handle_controller_removed(event.cdevice);
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            handle_controller_sensor(event.csensor);
            break;
        case SDL_DROPBEGIN:
            g_dropped_files.clear();
            break;
        case SDL_DROPFILE:
            handle_drop_file(event.drop);
            break;
        case SDL_DROPCOMPLETE:
            hand_drop_to_ui(g_dropped_files);
            break;
        default:
            forward_event_to_ui(event);
            break;
    }
}

} // namespace

void post_to_main_thread(std::function<void()> closure) {
    g_posted.post(std::move(closure));
}

void run_posted_main_thread_closures() {
    g_posted.run();
}

bool is_capturing_input() {
    return is_assignment_incomplete() || is_scanning_input();
}

void forward_event_to_ui(const SDL_Event& event) {
    if (!is_capturing_input() && !scan_just_ended()) {
        ui_services().queue_event(event);
    }
}

bool handle_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        // A run ended from outside still leaves its counts behind.
        xlate::write_routine_trace_summary("a quit request");
        if (!runtime_services().is_game_started()) {
            runtime_services().quit();
            return true;
        }
        ui_services().open_quit_game_prompt();
        ui_services().on_controller_input();
    } else {
        handle_other_event(event);
    }
    assignment_handle_event(event);
    return false;
}

const std::vector<std::filesystem::path>& dropped_files() {
    return g_dropped_files;
}

void EventPump::update_mouse_mode() {
    // Without the general settings there is no mouse sensitivity to aim with.
    bool relative = false;
    if (xlateui::config::has_general_config() && xlateui::config::has_mouse_sensitivity_option() &&
        xlateui::config::get_mouse_sensitivity() != 0.0 && !ui_services().is_context_capturing_input()) {
        relative = runtime_services().is_game_started();
    }
    SDL_ShowCursor(!relative && ui_services().is_mouse_active() ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

void EventPump::pump() {
    // Before the events, so they meet the state the posts leave.
    run_posted_main_thread_closures();
    // A posted finish closes its dialog now, not at the next event.
    complete_finished_assignment();
    hand_held_drops_to_ui();
    SDL_Event event;
    // The event is taken before the flag is tested.
    while (SDL_PollEvent(&event) && !stopped_) {
        stopped_ = handle_event(event);
        update_mouse_mode();
    }
    clear_scan_ended();
    ui_services().apply_cursor();
    if (!started_once_ && runtime_services().is_game_started()) {
        started_once_ = true;
        ui_services().queue_mod_menu_refresh();
    }
}

EventPump& event_pump() {
    static EventPump instance;
    return instance;
}

void handle_sdl_events() {
    event_pump().pump();
}

} // namespace xlateinput
