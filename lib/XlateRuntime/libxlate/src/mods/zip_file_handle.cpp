/*
 * Reads mod archives through libzip, either from a file on disk or from bytes in memory. Lookups
 * turn a name into an entry index, and the stat and extraction calls work on that index. A handle
 * made from a path can let go of its file with release(); archive() opens it again when a later
 * call needs it, whereas close() ends this for good. Extraction goes through extract_to, which
 * holds the data to the size the archive declares. Failures come back as empty results or false,
 * and only the constructors give a ModOpenError.
 */
#include <zip.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "xlate/mods/file_handle.h"

namespace xlate::mods {

namespace {

// Could not reach the bytes at all, as opposed to bytes that are no zip.
bool is_access_error(int code) {
    return code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT || code == ZIP_ER_SEEK ||
           code == ZIP_ER_MEMORY;
}

// Takes over the source in either case: an opened archive owns it, while after a failed open
// libzip leaves it with the caller and it is freed here.
zip_t* open_source(zip_source_t* source, ModOpenError& error) {
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &zerror);
    if (archive == nullptr) {
        error = is_access_error(zip_error_code_zip(&zerror)) ? ModOpenError::FileError : ModOpenError::InvalidZip;
        zip_source_free(source);
    } else {
        error = ModOpenError::Good;
    }
    zip_error_fini(&zerror);
    return archive;
}

zip_t* open_file(const std::filesystem::path& path, ModOpenError& error) {
    // A FIFO or device would block the open or never end; only regular files are archives.
    std::error_code ec;
    // With the error code given, a missing or unreadable path yields false instead of an exception
    // and ends as FileError.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = ModOpenError::FileError;
        return nullptr;
    }
    zip_error_t zerror;
    zip_error_init(&zerror);
    // libzip expects file names in UTF-8, which the path's native form need not be on Windows.
    const std::u8string name = path.u8string();
    // Start 0 and length -1 take in the whole file.
    zip_source_t* source = zip_source_file_create(reinterpret_cast<const char*>(name.c_str()), 0, -1, &zerror);
    zip_error_fini(&zerror);
    if (source == nullptr) {
        error = ModOpenError::FileError;
        return nullptr;
    }
    return open_source(source, error);
}

bool is_folder_name(const char* name) {
    const std::string_view view(name);
    return !view.empty() && view.back() == '/';
}

} // namespace

// The path is kept only after a successful open, so archive() does not later retry a file that
// failed here.
ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error) {
    zip_ = open_file(path, error);
    if (zip_ != nullptr) {
        path_ = path;
    }
}

// The 0 passed to libzip means that it neither copies nor frees the buffer, so the caller's bytes
// must outlive this handle. path_ stays empty, which marks the archive as one that cannot be
// reopened.
ZipModFileHandle::ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error) {
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerror);
    zip_error_fini(&zerror);
    if (source == nullptr) {
        error = ModOpenError::InvalidZip;
        return;
    }
    zip_ = open_source(source, error);
    // The reader refusing memory it was given means the bytes are no zip.
    if (error == ModOpenError::FileError) {
        error = ModOpenError::InvalidZip;
    }
}

ZipModFileHandle::~ZipModFileHandle() {
    close();
}

// Lets go of the file but keeps path_, from which archive() reopens it. An archive in memory is
// left open, since it has no path to come back from.
void ZipModFileHandle::release() {
    if (zip_ != nullptr && !path_.empty()) {
        // Read-only: nothing to write back; this also closes the file.
        zip_discard(zip_);
        zip_ = nullptr;
    }
}

// Clearing the path as well keeps archive() from opening the file again.
void ZipModFileHandle::close() {
    if (zip_ != nullptr) {
        zip_discard(zip_);
        zip_ = nullptr;
    }
    path_.clear();
}

// Gives the open reader, reopening a released file first. It can still return null, after close()
// or when the file no longer opens, so callers test the result.
zip* ZipModFileHandle::archive() const {
    if (zip_ == nullptr && !path_.empty()) {
        ModOpenError error = ModOpenError::Good;
        zip_ = open_file(path_, error);
    }
    return zip_;
}

uint64_t ZipModFileHandle::entry_count() const {
    zip_t* const reader = archive();
    if (reader == nullptr) {
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(reader, 0);
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

std::optional<std::string> ZipModFileHandle::entry_name(uint64_t index) const {
    zip_t* const reader = archive();
    if (reader == nullptr) {
        return std::nullopt;
    }
    const char* name = zip_get_name(reader, index, 0);
    if (name == nullptr) {
        return std::nullopt;
    }
    // Copied because libzip's string belongs to the archive and would dangle after release().
    return std::string(name);
}

// Finds files only. A stored name such as "textures/" marks a folder and counts as not found, even
// when asked for by exactly that name.
std::optional<uint64_t> ZipModFileHandle::locate_file(const std::string& name, unsigned flags) const {
    zip_t* const reader = archive();
    if (reader == nullptr || name.empty()) {
        return std::nullopt;
    }
    const zip_int64_t index = zip_name_locate(reader, name.c_str(), flags);
    if (index < 0) {
        return std::nullopt;
    }
    const char* stored = zip_get_name(reader, static_cast<zip_uint64_t>(index), 0);
    if (stored == nullptr || is_folder_name(stored)) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(index);
}

std::optional<uint64_t> ZipModFileHandle::locate(const std::string& name) const {
    return locate_file(name, 0);
}

std::optional<uint64_t> ZipModFileHandle::locate_ignoring_case(const std::string& name) const {
    return locate_file(name, ZIP_FL_NOCASE);
}

std::optional<ZipEntryStat> ZipModFileHandle::stat(uint64_t index) const {
    zip_t* const reader = archive();
    if (reader == nullptr) {
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(reader, index, 0, &st) != 0) {
        return std::nullopt;
    }
    // libzip marks which fields it could fill in; an entry lacking its name or either size is
    // treated as unreadable, because the fields could not be relied on.
    const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    if ((st.valid & needed) != needed || st.name == nullptr) {
        return std::nullopt;
    }
    return ZipEntryStat{st.name, st.size, st.comp_size};
}

// Streams one entry to the sink in pieces of up to 64 KiB, each with its offset. The sink may
// already have received data when this returns false, so a caller must discard what it has
// written.
bool ZipModFileHandle::extract_to(uint64_t index, const ZipWriteCallback& sink) const {
    const std::optional<ZipEntryStat> entry = stat(index);
    if (!entry) {
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive(), index, 0);
    if (file == nullptr) {
        return false;
    }
    // The declared size bounds what is written: an entry that inflates to
    // more is hostile or broken and stops at once.
    std::array<char, 64 * 1024> buffer;
    uint64_t offset = 0;
    bool ok = true;
    while (ok) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            ok = false;
        } else if (got == 0) {
            // The end of the data counts as success only if exactly the declared size arrived; a
            // short entry fails.
            ok = offset == entry->size;
            break;
        } else if (static_cast<uint64_t>(got) > entry->size - offset) {
            // With 100000 bytes declared and 65536 delivered, 34464 remain, and a larger read is
            // refused before the sink sees it. offset never passes the declared size, so the
            // subtraction cannot wrap.
            ok = false;
        } else {
            const auto count = static_cast<std::size_t>(got);
            // A sink stops the extraction by returning anything other than the count it was given.
            ok = sink(offset, buffer.data(), count) == count;
            offset += count;
        }
    }
    zip_fclose(file);
    return ok;
}

std::optional<std::vector<char>> ZipModFileHandle::read_leading(uint64_t index, std::size_t count) const {
    if (zip_ == nullptr) {
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(zip_, index, 0);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<char> bytes(count);
    std::size_t got = 0;
    bool ok = true;
    while (ok && got < count) {
        // One read may deliver less than was asked for, so reading goes on until count bytes are
        // there or the entry ends.
        const zip_int64_t n = zip_fread(file, bytes.data() + got, count - got);
        ok = n >= 0;
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    zip_fclose(file);
    if (!ok) {
        return std::nullopt;
    }
    // An entry shorter than count is no failure; the result is cut to what was read.
    bytes.resize(got);
    return bytes;
}

std::optional<std::vector<char>> ZipModFileHandle::extract(uint64_t index, uint64_t size_limit) const {
    const std::optional<ZipEntryStat> entry = stat(index);
    // The limit is tested against the declared size before that much memory is allocated.
    if (!entry || entry->size > size_limit) {
        return std::nullopt;
    }
    std::vector<char> bytes(static_cast<std::size_t>(entry->size));
    const bool ok = extract_to(index, [&bytes](uint64_t offset, const char* data, std::size_t count) {
        // Stays inside the vector, because extract_to passes on no more than the declared size it
        // was allocated for.
        std::copy(data, data + count, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return count;
    });
    if (!ok) {
        return std::nullopt;
    }
    return bytes;
}

// found tells an empty file from a failure: both return an empty vector, but only the file sets it
// to true. An entry over size_limit counts as not found.
std::vector<char> ZipModFileHandle::read_file(const std::string& name, bool& found, uint64_t size_limit) {
    found = false;
    const std::optional<uint64_t> index = locate(name);
    if (!index) {
        return {};
    }
    std::optional<std::vector<char>> bytes = extract(*index, size_limit);
    if (!bytes) {
        return {};
    }
    found = true;
    return std::move(*bytes);
}

bool ZipModFileHandle::file_exists(const std::string& name) {
    return locate(name).has_value();
}

std::optional<uint64_t> ZipModFileHandle::file_size(const std::string& name) {
    const std::optional<uint64_t> index = locate(name);
    if (!index) {
        return std::nullopt;
    }
    const std::optional<ZipEntryStat> entry = stat(*index);
    if (!entry) {
        return std::nullopt;
    }
    return entry->size;
}

} // namespace xlate::mods
