// The main thread's SDL event pump.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <SDL.h>

namespace xlateinput {

// Handles one event; true asks the pump to stop. A quit request before the
// game has started ends the program; once it runs, the user is asked. Every
// other event ends with the assignment hook (input_players.h).
bool handle_event(const SDL_Event& event);

// Closures other threads hand to the main thread, run in order at the start
// of every pump.
void post_to_main_thread(std::function<void()> closure);
void run_posted_main_thread_closures();

// Hands the event to the UI unless input is captured or a scan ended in
// this pump.
void forward_event_to_ui(const SDL_Event& event);
// An assignment short of its minimum, or a binding scan, owns the input.
bool is_capturing_input();

// The controller events, one handler each (controller_events.cpp).
void handle_controller_added(const SDL_ControllerDeviceEvent& event);
void handle_controller_removed(const SDL_ControllerDeviceEvent& event);
void handle_controller_sensor(const SDL_ControllerSensorEvent& event);
void handle_controller_axis(const SDL_Event& event);
void handle_controller_button_down(const SDL_Event& event);

// The files of the last drop, kept until the next drop begins.
const std::vector<std::filesystem::path>& dropped_files();

class EventPump {
public:
    // Handles every pending event. Once an event has asked to stop, each call
    // still takes one event from SDL's queue and drops it.
    void pump();
    bool stopped() const { return stopped_; }

private:
    void update_mouse_mode();

    bool stopped_ = false;
    bool started_once_ = false;
};

// The pump handle_sdl_events drives.
EventPump& event_pump();

} // namespace xlateinput
