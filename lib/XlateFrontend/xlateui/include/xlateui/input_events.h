// The main thread's SDL event pump.
#pragma once

#include <SDL.h>

namespace xlateinput {

// Handles one event; true asks the pump to stop. A quit request before the
// game has started ends the program; once it runs, the user is asked.
// Everything else goes on to the UI.
bool handle_event(const SDL_Event& event);

class EventPump {
public:
    // Handles every pending event. Once an event has asked to stop, each call
    // still takes one event from SDL's queue and drops it.
    void pump();
    bool stopped() const { return stopped_; }

private:
    bool stopped_ = false;
};

// The pump handle_sdl_events drives.
EventPump& event_pump();

} // namespace xlateinput
