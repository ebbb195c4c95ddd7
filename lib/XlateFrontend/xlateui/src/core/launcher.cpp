#include "xlateui/launcher.h"

#include <utility>

namespace xlateui {

namespace {
// Set on the main thread during start-up, before the launcher exists.
LauncherInitCallback& slot() {
    static LauncherInitCallback callback;
    return callback;
}
} // namespace

void set_launcher_init_callback(LauncherInitCallback callback) {
    slot() = std::move(callback);
}

const LauncherInitCallback& get_launcher_init_callback() {
    return slot();
}

} // namespace xlateui
