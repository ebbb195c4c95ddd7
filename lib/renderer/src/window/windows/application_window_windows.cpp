// The application window's Win32 half: DPI awareness, the frame around the
// client area, the monitor's refresh rate, the borderless pop-up and the
// message hook. It knows the window only by its handle, so it builds without
// SDL (the SDL half is window_sdl_windows.cpp).
#include <windows.h>

#include <shellscalingapi.h>

#include "window/window_host.h"

namespace Glint {

namespace {
// The one window whose message hook is installed.
ApplicationWindow* hookedWindow = nullptr;

HWND handleOf(const ApplicationWindow& window) {
    // Going through uintptr_t narrows the 64-bit handle to pointer width, which a 32-bit build
    // needs.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window.windowHandle));
}

LRESULT CALLBACK messageProcedure(int code, WPARAM wParam, LPARAM lParam) {
    // A negative code must be passed on unprocessed. Requiring PM_REMOVE keeps a message that is
    // first peeked at and later removed from reaching the listener twice.
    if (code >= 0 && wParam == PM_REMOVE && hookedWindow != nullptr && hookedWindow->listener != nullptr) {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        const bool handled = hookedWindow->listener->windowMessageFilter(
            message->message, static_cast<uint64_t>(message->wParam), static_cast<int64_t>(message->lParam));
        // The listener's answer matters only here; every message still goes on to the program. A
        // WM_CLOSE that is sent rather than posted bypasses the queue and so this hook.
        if (message->message == WM_CLOSE && !handled) {
            PostQuitMessage(0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
} // namespace

void ApplicationWindowHost::makeDpiAware() {
    // Windows refuses this once the process's awareness is set; the result is not checked, and the
    // earlier setting stays.
    SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
}

void ApplicationWindowHost::outerRect(int32_t rect[4]) {
    RECT r = {rect[0], rect[1], rect[2], rect[3]};
    // FALSE means no menu. The frame lies outside the client area, so the left and top edges move
    // to smaller values and the right and bottom to larger ones.
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW | WS_VISIBLE, FALSE, 0);
    rect[0] = r.left;
    rect[1] = r.top;
    rect[2] = r.right;
    rect[3] = r.bottom;
}

DisplayReading ApplicationWindowHost::readDisplay(const ApplicationWindow& window) {
    // The nearest monitor is used even when the window lies outside every screen.
    HMONITOR monitor = MonitorFromWindow(handleOf(window), MONITOR_DEFAULTTONEAREST);
    // The extended structure is needed for szDevice, the device name that selects the display
    // below; cbSize tells Windows which form it was given.
    MONITORINFOEXW info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) {
        return {DisplayReading::Outcome::MonitorFailed, 0};
    }
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
        return {DisplayReading::Outcome::ModeFailed, 0};
    }
    return {DisplayReading::Outcome::Ok, mode.dmDisplayFrequency};
}

const char* ApplicationWindowHost::readingFailureText(DisplayReading::Outcome outcome) {
    return outcome == DisplayReading::Outcome::MonitorFailed ? "GetMonitorInfo failed." : "EnumDisplaySettings failed.";
}

bool ApplicationWindowHost::windowPosition(const ApplicationWindow& window, int32_t& x, int32_t& y) {
    RECT rect;
    if (!GetWindowRect(handleOf(window), &rect)) {
        return false;
    }
    // This is the corner of the outer frame, not of the client area, which is enough for comparing
    // one reading with the next.
    x = rect.left;
    y = rect.top;
    return true;
}

void ApplicationWindowHost::enterFullScreen(ApplicationWindow& window) {
    HWND hwnd = handleOf(window);
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    GetWindowPlacement(hwnd, &placement);
    window.wasMaximized = placement.showCmd == SW_SHOWMAXIMIZED;
    RECT rect = {};
    // Taken in screen coordinates, which SetWindowPos expects back; the placement's normal
    // rectangle can be in workspace coordinates, which shift with the task bar.
    GetWindowRect(hwnd, &rect);
    window.savedRect[0] = rect.left;
    window.savedRect[1] = rect.top;
    window.savedRect[2] = rect.right;
    window.savedRect[3] = rect.bottom;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Only the frame and the bits set again below are cleared, so the window's other style bits
    // survive.
    style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                    WS_POPUP | WS_VISIBLE);
    SetWindowLongPtrW(hwnd, GWL_STYLE, style | WS_POPUP | WS_VISIBLE);
    // rcMonitor includes the task bar's strip, which rcWork would leave out. A monitor spanning
    // 1920 to 3840 gives a left of 1920 and a width of 1920.
    const RECT& m = info.rcMonitor;
    // SWP_FRAMECHANGED makes Windows recompute the frame; without it the new style might not show.
    SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

void ApplicationWindowHost::leaveFullScreen(ApplicationWindow& window) {
    HWND hwnd = handleOf(window);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_POPUP);
    SetWindowLongPtrW(hwnd, GWL_STYLE, style | WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    if (window.wasMaximized) {
        // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE: this call only refreshes the
        // frame, and ShowWindow then sets the size.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        return;
    }
    const int32_t* r = window.savedRect;
    // Sizes come from the saved edges: 100, 50, 900, 650 gives 800 x 600 at (100, 50).
    SetWindowPos(hwnd, nullptr, r[0], r[1], r[2] - r[0], r[3] - r[1], SWP_FRAMECHANGED | SWP_NOZORDER);
    ShowWindow(hwnd, SW_RESTORE);
}

bool ApplicationWindowHost::installMessageHook(ApplicationWindow& window, uint32_t threadId) {
    // The module handle may be null because the procedure lies in this process; that holds only
    // for a thread of the same process.
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, messageProcedure, nullptr, threadId);
    if (hook == nullptr) {
        return false;
    }
    window.messageHook = hook;
    // The procedure receives no user pointer and finds the window here; while this is null it just
    // passes messages on.
    hookedWindow = &window;
    return true;
}

void ApplicationWindowHost::removeMessageHook(ApplicationWindow& window) {
    // Compared first, so that detaching one window does not cut off another whose hook is in use.
    if (hookedWindow == &window) {
        hookedWindow = nullptr;
    }
    if (window.messageHook != nullptr) {
        UnhookWindowsHookEx(static_cast<HHOOK>(window.messageHook));
        // Cleared so that a later detach, such as the destructor's, does not unhook the same
        // handle twice.
        window.messageHook = nullptr;
    }
}

} // namespace Glint
