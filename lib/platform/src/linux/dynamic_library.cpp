#include "platform/platform.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <utility>

namespace platform {

bool DynamicLibrary::open(const std::filesystem::path& path, bool /*own_folder*/) {
    close();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* err = dlerror();
        error_ = err != nullptr ? err : "unknown error";
        return false;
    }
    error_.clear();
    return true;
}

void DynamicLibrary::close() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) {
        error_ = "library not open";
        return nullptr;
    }
    dlerror();
    void* sym = dlsym(handle_, name);
    if (sym == nullptr) {
        const char* err = dlerror();
        error_ = err != nullptr ? err : std::string("symbol not found: ") + name;
    }
    return sym;
}

namespace {
// Looks through the loaded objects for one whose path ends in `file_name`.
int match_file_name(dl_phdr_info* info, std::size_t, void* data) {
    const char* wanted = static_cast<const char*>(data);
    const char* path = info->dlpi_name;
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, wanted) == 0 ? 1 : 0;
}
} // namespace

bool is_library_loaded(const char* file_name) {
    if (file_name == nullptr || file_name[0] == '\0') {
        return false;
    }
    // The loader knows a library by the name it was opened with and by its
    // soname; one opened through a full path is found by its file name.
    if (void* handle = dlopen(file_name, RTLD_NOW | RTLD_NOLOAD); handle != nullptr) {
        dlclose(handle);
        return true;
    }
    return dl_iterate_phdr(match_file_name, const_cast<char*>(file_name)) != 0;
}

} // namespace platform
