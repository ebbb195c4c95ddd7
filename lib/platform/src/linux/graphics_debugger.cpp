#include <dlfcn.h>

#include "platform/platform.h"

namespace platform {

const char* graphics_debugger_library() {
    return "librenderdoc.so";
}

void* find_loaded_library_symbol(const char* file_name, const char* symbol) {
    if (file_name == nullptr || symbol == nullptr) {
        return nullptr;
    }
    // RTLD_NOLOAD answers only for a library that is already there.
    void* handle = dlopen(file_name, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    void* found = dlsym(handle, symbol);
    dlclose(handle);
    return found;
}

} // namespace platform
