// What each host does for the application window; one file per host in
// linux/ and windows/. The SDL half (the native handle of an SDL window) sits
// apart from the rest so the Windows form builds without SDL.
#pragma once

#include <cstdint>

#include "window/application_window.h"

namespace Glint {

struct ApplicationWindowHost {
    // Per-monitor DPI awareness, where the host has such a thing.
    static void makeDpiAware();
    // The outer rectangle of a visible, overlapped window without a menu
    // around the client rectangle (left, top, right, bottom).
    static void outerRect(int32_t rect[4]);
    static DisplayReading readDisplay(const ApplicationWindow& window);
    // The line for a failed reading, naming the host's call that failed.
    static const char* readingFailureText(DisplayReading::Outcome outcome);
    static bool windowPosition(const ApplicationWindow& window, int32_t& x, int32_t& y);
    static void enterFullScreen(ApplicationWindow& window);
    static void leaveFullScreen(ApplicationWindow& window);
    // The hook that hands the thread's window messages to the listener, where
    // the host has one; false when none was installed.
    static bool installMessageHook(ApplicationWindow& window, uint32_t threadId);
    static void removeMessageHook(ApplicationWindow& window);

    // The SDL half: the native handle and display connection of an SDL
    // window, and the SDL window (if any) over a native handle.
    static bool nativeWindowOf(SDL_Window* sdlWindow, uint64_t& handle, void*& display);
    static SDL_Window* sdlWindowOf(uint64_t handle);
    // The SDL window the host works through: the recorded one, else the one
    // over the attached handle.
    static SDL_Window* windowOf(const ApplicationWindow& window);
};

} // namespace Glint
