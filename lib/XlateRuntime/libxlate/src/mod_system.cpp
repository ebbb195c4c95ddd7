/*
 * Holds the installed mod system in an atomic pointer, null until one is set, and the mutex that
 * callers lock around its use.
 */
#include "xlate/mod_system.h"

#include <atomic>

namespace xlate::mods {

namespace {
std::atomic<ModSystem*> g_system{nullptr};
} // namespace

// Only the pointer is stored. Replacing it does not destroy the previous system.
void set_mod_system(ModSystem* system) { g_system.store(system); }
ModSystem* get_mod_system() { return g_system.load(); }

std::mutex& mod_context_mutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace xlate::mods
