/*
 * Serves a texture pack from a host folder, listing its regular files and answering reads, sizes
 * and existence checks for pack paths. Reads, sizes and canonical names go through resolve(),
 * which turns away paths that lead out by their text and then, with links resolved, those that
 * lead out on disk. begin() opens a fresh walk each time, while end() wraps one shared iterator
 * that has no walk; a walk that runs out drops its own, which makes the two equal. Walk errors
 * throw, but a failed read or lookup comes back as false, 0 or an empty string.
 */
#include "textures/file_system_directory.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>

namespace Glint {

namespace fs = std::filesystem;

namespace {

// Relies on a normalised path, where any climb is in front: "a/../../b" becomes "../b" and leads
// out, "a/../b" becomes "b" and stays in.
bool leadsOut(const fs::path& relative) {
    return relative.empty() || *relative.begin() == "..";
}

// Absolute paths and paths that climb above the root name no entry of the pack.
bool outsideByName(const fs::path& path) {
    return path.empty() || path.has_root_name() || path.has_root_directory() || leadsOut(path.lexically_normal());
}

// Tested on the text because only a Windows host parses "C:" as a root name. The 0x20 bit folds
// upper case to lower, so 'C' matches as 'c'.
bool hasDrivePrefix(const std::string& path) {
    const char c = path.empty() ? 0 : char(path[0] | 0x20);
    return path.size() >= 2 && path[1] == ':' && c >= 'a' && c <= 'z';
}

} // namespace

bool leavesPack(const std::string& path) {
    return hasDrivePrefix(path) || outsideByName(hostPathOf(path));
}

// The char8_t view makes the path constructor read the bytes as UTF-8 instead of the host's narrow
// encoding.
fs::path hostPathOf(const std::string& path) {
    std::string forward = path;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(forward.data()), forward.size()));
}

std::string packPathOf(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

FileSystemDirectoryIterator::FileSystemDirectoryIterator(fs::path root) : root(std::move(root)) {
    std::error_code error;
    // The member has to be named through this->, as the parameter of the same name has been moved
    // from.
    walk = std::make_shared<fs::recursive_directory_iterator>(this->root, error);
    if (error) {
        throw fs::filesystem_error("recursive_directory_iterator::recursive_directory_iterator", this->root, error);
    }
    stopAtRegularFile();
}

// An entry's own type, links not followed; one that vanished since the walk
// listed it is passed over.
void FileSystemDirectoryIterator::stopAtRegularFile() {
    const fs::recursive_directory_iterator end;
    while (*walk != end) {
        std::error_code error;
        const fs::file_status status = (*walk)->symlink_status(error);
        if (error && error != std::errc::no_such_file_or_directory) {
            throw fs::filesystem_error("directory_entry::status", (*walk)->path(), error);
        }
        if (!error && status.type() == fs::file_type::regular) {
            return;
        }
        step();
    }
    // Dropping the finished walk leaves a null pointer, which is what equals() finds in the end
    // iterator.
    walk.reset();
}

void FileSystemDirectoryIterator::step() {
    std::error_code error;
    walk->increment(error);
    if (error) {
        throw fs::filesystem_error("recursive_directory_iterator::operator++", root, error);
    }
}

// Worked out on first use after each advance(), since canonical forms cost disk access. Entry and
// root are both made canonical, or a link in the root's own path would spoil the relative path.
const std::string& FileSystemDirectoryIterator::path() {
    if (!currentPathValid) {
        std::error_code error;
        const fs::path entry = fs::weakly_canonical((*walk)->path(), error);
        const fs::path base = error ? fs::path() : fs::weakly_canonical(root, error);
        if (error) {
            throw fs::filesystem_error("weakly_canonical", (*walk)->path(), error);
        }
        currentPath = packPathOf(entry.lexically_relative(base));
        currentPathValid = true;
    }
    return currentPath;
}

void FileSystemDirectoryIterator::advance() {
    currentPathValid = false;
    step();
    stopAtRegularFile();
}

// Compares the walk pointer and not the position, so iterators from two begin() calls differ until
// both have ended.
bool FileSystemDirectoryIterator::equals(const FileSystemIteratorImplementation& other) const {
    const auto* directory = dynamic_cast<const FileSystemDirectoryIterator*>(&other);
    return directory != nullptr && directory->walk == walk;
}

FileSystemDirectory::FileSystemDirectory(fs::path root)
    : root(std::move(root)), endIterator(std::make_shared<FileSystemDirectoryIterator>()) {}

FileSystemIterator FileSystemDirectory::begin() {
    return FileSystemIterator(std::make_shared<FileSystemDirectoryIterator>(root));
}

FileSystemIterator FileSystemDirectory::end() {
    return FileSystemIterator(endIterator);
}

std::optional<FileSystemDirectory::Resolved> FileSystemDirectory::resolve(const std::string& path) const {
    if (leavesPack(path)) {
        return std::nullopt;
    }
    const fs::path relative = hostPathOf(path);
    std::error_code error;
    Resolved resolved;
    // canonical() fails for a missing entry, so such a path yields no result here.
    resolved.host = fs::canonical(root / relative, error);
    const fs::path base = error ? fs::path() : fs::weakly_canonical(root, error);
    if (error) {
        return std::nullopt;
    }
    resolved.relative = resolved.host.lexically_relative(base);
    // A link can lead out although the text looked fine: under root /packs/a, a link to
    // /packs/b/t.png gives "../b/t.png".
    if (leadsOut(resolved.relative)) {
        return std::nullopt;
    }
    return resolved;
}

bool FileSystemDirectory::load(const std::string& path, uint8_t* buffer, uint64_t size) {
    const std::optional<Resolved> resolved = resolve(path);
    if (!resolved || size > uint64_t(std::numeric_limits<std::streamsize>::max())) {
        return false;
    }
    std::ifstream stream(resolved->host, std::ios::binary);
    if (!stream) {
        return false;
    }
    stream.read(reinterpret_cast<char*>(buffer), std::streamsize(size));
    // A file shorter than `size` sets no bad bit, so the byte count has to be compared too. A
    // longer file passes with only its start read.
    return !stream.bad() && uint64_t(stream.gcount()) == size;
}

uint64_t FileSystemDirectory::getSize(const std::string& path) {
    const std::optional<Resolved> resolved = resolve(path);
    if (!resolved) {
        return 0;
    }
    std::error_code error;
    const uintmax_t size = fs::file_size(resolved->host, error);
    return error ? 0 : uint64_t(size);
}

bool FileSystemDirectory::exists(const std::string& path) {
    if (leavesPack(path)) {
        return false;
    }
    const fs::path relative = hostPathOf(path);
    std::error_code error;
    const bool found = fs::exists(root / relative, error);
    if (error) {
        throw fs::filesystem_error("exists", root / relative, error);
    }
    return found;
}

std::string FileSystemDirectory::makeCanonical(const std::string& path) {
    const std::optional<Resolved> resolved = resolve(path);
    return resolved ? packPathOf(resolved->relative) : std::string();
}

} // namespace Glint
