// Drops files on an X window as a file manager does: the drag-and-drop
// protocol's source side (enter, position, drop, then the URI list handed
// over through the selection), so the program tests can drop files on the
// program's window under Xvfb, where no desktop offers a drag.
// Usage: brx_xdnd_drop <window id> <file>...; exits 0 once the window said
// it finished the drop, 1 on refusal, 2 on bad arguments or no answer.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The version travels in the top byte of the enter message's second long: 5 << 24 is 0x05000000.
// The lowest bit of that long stays 0, which tells the target that the types on offer are in the
// message itself, at most three of them.
constexpr long kProtocolVersion = 5;

struct Atoms {
    Atom enter, position, status, drop, finished, selection, copy, uri_list;
};

// Atoms are numbers the X server assigns to names, so these hold only for this display's server.
// The initialisers must keep the member order of Atoms.
Atoms intern(Display* display) {
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndEnter"),    atom("XdndPosition"),  atom("XdndStatus"),     atom("XdndDrop"),
            atom("XdndFinished"), atom("XdndSelection"), atom("XdndActionCopy"), atom("text/uri-list")};
}

// A file URI with every byte outside the unreserved set and '/' escaped.
std::string file_uri(const std::filesystem::path& file) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    // The path is made absolute because the receiving program may run in another directory. The
    // bytes are read as unsigned so that those from 0x80 up stay valid for isalnum and as indexes
    // into kHex: a space (0x20) becomes %20.
    for (const unsigned char c : std::filesystem::absolute(file).string()) {
        const bool plain = std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

// The first long names the source window in each message, so the target knows where to send its
// answers.
void send_message(Display* display, Window target, Atom type, Window source, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Hands the URI list to the window that asks for the selection.
void answer_request(Display* display, const XSelectionRequestEvent& request, const Atoms& atoms,
                    const std::string& uris) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None as the property tells the requestor that it gets no data. It stays so for any target
    // but the URI list, and for a request that names no property.
    reply.xselection.property = None;
    if (request.target == atoms.uri_list && request.property != None) {
        // The data must be in the property before the notify goes out, since the requestor reads
        // it on that event.
        XChangeProperty(display, request.requestor, request.property, atoms.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// The next event within the time left, false when none came.
bool next_event(Display* display, std::chrono::steady_clock::time_point deadline, XEvent& event) {
    // Xlib may already have read events into its own queue, where select cannot see them, so the
    // queue is checked before each wait.
    while (XPending(display) == 0) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return false;
        }
        const int fd = ConnectionNumber(display);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval wait{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
        // The result is not needed: after a timeout, an interruption or new data, the loop checks
        // the queue and the time left again.
        select(fd + 1, &fds, nullptr, nullptr, &wait);
    }
    XNextEvent(display, &event);
    return true;
}

// Returns the program's exit status. The source window is never mapped: it only owns the selection
// and receives the target's messages.
int drop(Display* display, Window target, const std::string& uris) {
    const Atoms atoms = intern(display);
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Ownership comes before the first message, so that a target asking for the data early finds
    // an owner.
    XSetSelectionOwner(display, atoms.selection, source, CurrentTime);

    int x = 0;
    int y = 0;
    Window child = 0;
    // The position message carries root coordinates, so the point (10, 10) in the target is
    // translated first. For a window at (100, 50) that gives (110, 60), packed as 0x006E003C.
    XTranslateCoordinates(display, target, DefaultRootWindow(display), 10, 10, &x, &y, &child);
    send_message(display, target, atoms.enter, source, kProtocolVersion << 24, static_cast<long>(atoms.uri_list), 0, 0);
    send_message(display, target, atoms.position, source, 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                 static_cast<long>(atoms.copy));

    // One deadline covers the whole exchange; events that arrive do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool dropped = false;
    XEvent event;
    while (next_event(display, deadline, event)) {
        if (event.type == SelectionRequest) {
            answer_request(display, event.xselectionrequest, atoms, uris);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status && !dropped) {
            // Bit 0 of the second long says whether the target would take the drop. Once the drop
            // is sent, later status messages are ignored, so it goes out only once.
            if ((event.xclient.data.l[1] & 1) == 0) {
                std::fprintf(stderr, "xdnd_drop: the window does not accept the files\n");
                return 1;
            }
            send_message(display, target, atoms.drop, source, 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            return 0;
        }
    }
    std::fprintf(stderr, "xdnd_drop: no answer from window 0x%lx\n", target);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <window id> <file>...\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    // Base 0 takes decimal as well as 0x-prefixed hexadecimal ids. The check of end turns away an
    // empty argument and trailing characters.
    const Window target = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0') {
        std::fprintf(stderr, "xdnd_drop: '%s' is not a window id\n", argv[1]);
        return 2;
    }
    std::string uris;
    for (int i = 2; i < argc; ++i) {
        // The URI list format ends each line with CR LF, the last one too.
        uris += file_uri(argv[i]) + "\r\n";
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xdnd_drop: no X display\n");
        return 2;
    }
    const int status = drop(display, target, uris);
    XCloseDisplay(display);
    return status;
}
