#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
std::filesystem::path absolute_env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

// The account's home folder from the user database, for when HOME is unset or unusable.
std::filesystem::path password_home() {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    passwd entry{};
    passwd* result = nullptr;
    int rc = 0;
    while ((rc = getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &result)) == ERANGE &&
           buf.size() < (1u << 20)) {
        buf.resize(buf.size() * 2);
    }
    if (rc != 0 || result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] != '/') {
        return {};
    }
    return result->pw_dir;
}
} // namespace

std::filesystem::path local_app_data_folder() {
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (std::filesystem::path xdg = absolute_env_path("XDG_DATA_HOME"); !xdg.empty()) {
        return xdg;
    }
    std::filesystem::path home = absolute_env_path("HOME");
    if (home.empty()) {
        home = password_home();
    }
    if (home.empty()) {
        return {};
    }
    return home / ".local" / "share";
}

std::filesystem::path program_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return exe.parent_path();
}

std::filesystem::path module_folder(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    // For the executable itself the loader reports argv[0], which may be
    // relative or a bare name found through PATH.
    if (info.dli_fbase == program_load_address() || info.dli_fname[0] != '/') {
        return program_folder();
    }
    return std::filesystem::path(info.dli_fname).parent_path();
}

} // namespace platform
