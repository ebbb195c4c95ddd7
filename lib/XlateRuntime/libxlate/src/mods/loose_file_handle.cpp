/*
 * Serves a mod from an ordinary folder by joining each requested name to the root and asking the
 * file system afresh, so no listing or content is cached between calls. The constructor reports
 * through its error argument whether the root is a folder; the handle exists even when that fails,
 * so its maker must look at the error before using it.
 */
#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

#include "xlate/mods/file_handle.h"

namespace xlate::mods {

LooseModFileHandle::LooseModFileHandle(std::filesystem::path root, ModOpenError& error) : root_(std::move(root)) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(root_, ec);
    if (ec) {
        error = ModOpenError::FileError;
    } else if (!std::filesystem::is_directory(status)) {
        error = ModOpenError::NotAFileOrFolder;
    } else {
        error = ModOpenError::Good;
    }
}

std::unique_ptr<LooseModFileHandle> make_loose_mod_file_handle(const std::filesystem::path& root, ModOpenError& error) {
    return std::make_unique<LooseModFileHandle>(root, error);
}

std::filesystem::path LooseModFileHandle::resolve(const std::string& name) const {
    // The name's bytes are taken as UTF-8, so it means the same file whatever the platform's
    // narrow encoding is.
    return root_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::vector<char> LooseModFileHandle::read_file(const std::string& name, bool& found, uint64_t size_limit) {
    // Turns true only after a complete read, which lets a caller tell an empty file from a failed
    // one.
    found = false;
    std::vector<uint8_t> bytes;
    std::string error;
    // Regular files only: a folder, FIFO or device is refused unread.
    const std::size_t limit = static_cast<std::size_t>(std::min<uint64_t>(size_limit, SIZE_MAX));
    if (platform::read_regular_file(resolve(name), limit, bytes, error) != platform::FileReadStatus::Ok) {
        return {};
    }
    found = true;
    return std::vector<char>(bytes.begin(), bytes.end());
}

bool LooseModFileHandle::file_exists(const std::string& name) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(resolve(name), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::optional<uint64_t> LooseModFileHandle::file_size(const std::string& name) {
    if (!file_exists(name)) {
        return std::nullopt;
    }
    // The file may vanish after the check above, so this call reports its own failure instead of
    // throwing.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(resolve(name), ec);
    if (ec) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(size);
}

} // namespace xlate::mods
