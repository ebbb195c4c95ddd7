#include "kestrel/graphics_config.h"

#include <mutex>

#include "kestrel/events.h"

namespace kestrel {

namespace {

// The graphics-configuration mutex over the current values. Never destroyed:
// the Gfx Thread may read while the process ends.
struct CurrentConfig {
    std::mutex mutex;
    renderer::GraphicsConfig values;
};

CurrentConfig& current() {
    static auto* config = new CurrentConfig;
    return *config;
}

} // namespace

void renderer::set_graphics_config(const GraphicsConfig& config) {
    CurrentConfig& c = current();
    std::lock_guard lock(c.mutex);
    c.values = config;
    queue_update_config();
}

renderer::GraphicsConfig renderer::get_graphics_config() {
    CurrentConfig& c = current();
    std::lock_guard lock(c.mutex);
    return c.values;
}

bool platform_default_flag() {
    return false;
}

} // namespace kestrel
