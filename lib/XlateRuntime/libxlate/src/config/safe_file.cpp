/*
 * Writes a file so that the old or the new contents survive a failure, and reads it back with a
 * fallback. Writing goes through a synced temporary file, a synced copy of the old target, a
 * rename over the target and a flush of the folder, in that order. Reading tries the target first
 * and then the backup, and takes the first copy that fits the size limit and satisfies the
 * caller's check. Both directions get the backup's name from the same helper, so they agree on
 * where it is.
 */
#include "xlate/safe_file.h"

#include <fstream>
#include <system_error>

#include "platform/platform.h"

namespace xlate {

namespace {

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

// Whole file when it is at most `max_size` bytes; false when it cannot be
// opened or read in full, or is longer.
bool read_whole_file(const std::filesystem::path& path, std::size_t max_size, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.clear();
    // One byte past the limit tells a file that is too long.
    const std::size_t chunk = 64 * 1024;
    std::vector<uint8_t> buf(chunk);
    // The test is <= so that a file of exactly max_size bytes gets one more read to reach its end.
    // With a limit of 65536, a file of that size fills the first chunk without eof; the second
    // read gets 0 bytes and eof, and the file is accepted. A file of 65537 bytes adds 1 byte and
    // is refused.
    while (out.size() <= max_size) {
        in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(chunk));
        const std::streamsize got = in.gcount();
        out.insert(out.end(), buf.begin(), buf.begin() + got);
        // Must come before the stream test: a short last read sets failbit along with eofbit, and
        // would otherwise count as an error.
        if (in.eof()) {
            return out.size() <= max_size;
        }
        if (!in) {
            return false;
        }
    }
    return false;
}

// Used for cleanup, where a second error must not hide the first; the error_code overload reports
// through ec instead of throwing.
void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

SafeWriteResult failure(SafeWriteStatus status, std::string detail) {
    return SafeWriteResult{status, std::move(detail)};
}

} // namespace

const char* safe_write_status_text(SafeWriteStatus status) {
    switch (status) {
    case SafeWriteStatus::Ok: return "written";
    case SafeWriteStatus::TempWriteFailed: return "could not write the temporary file";
    case SafeWriteStatus::BackupFailed: return "could not copy the old file to its backup";
    case SafeWriteStatus::ReplaceFailed: return "could not replace the file";
    case SafeWriteStatus::FolderSyncFailed: return "could not flush the folder";
    }
    return "unknown write status";
}

std::string SafeWriteResult::text() const {
    std::string out = safe_write_status_text(status);
    if (!detail.empty()) {
        out += ": ";
        out += detail;
    }
    return out;
}

// The suffix is appended, not swapped for the extension: "a.json" gives "a.json.temp". The
// temporary file thus sits in the target's folder, as the rename needs.
std::filesystem::path temp_path_for(const std::filesystem::path& path) {
    return with_suffix(path, ".temp");
}

std::filesystem::path backup_path_for(const std::filesystem::path& path) {
    return with_suffix(path, ".bak");
}

SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const std::filesystem::path temp = temp_path_for(path);
    std::string error;
    if (!platform::write_file_synced(temp, bytes.data(), bytes.size(), error)) {
        // A partial file would only take room (a full disk is the usual cause).
        remove_quietly(temp);
        return failure(SafeWriteStatus::TempWriteFailed, error);
    }

    std::error_code ec;
    // A missing target is not an error for exists, so a first write simply makes no backup.
    const bool target_exists = std::filesystem::exists(path, ec);
    // A target that cannot even be examined gets no backup; the write goes on.
    if (!ec && target_exists) {
        std::vector<uint8_t> old;
        // The limit is practically none: an old file of whatever size is to be backed up.
        if (!read_whole_file(path, SIZE_MAX - 1, old)) {
            remove_quietly(temp);
            return failure(SafeWriteStatus::BackupFailed, "read \"" + path.string() + "\"");
        }
        // The target still holds the old contents here, so a failure costs only the new data.
        if (!platform::write_file_synced(backup_path_for(path), old.data(), old.size(), error)) {
            remove_quietly(temp);
            return failure(SafeWriteStatus::BackupFailed, error);
        }
    }

    // The rename is atomic on one volume: the target is never a partial file.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        remove_quietly(temp);
        return failure(SafeWriteStatus::ReplaceFailed, "rename to \"" + path.string() + "\": " + ec.message());
    }
    // The new file is already in place at this point; this failure concerns only whether the
    // rename has reached the disk.
    if (!platform::sync_folder(path.parent_path(), error)) {
        return failure(SafeWriteStatus::FolderSyncFailed, error);
    }
    return {};
}

SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::string_view text) {
    return write_file_with_backup(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

SafeReadResult read_file_with_backup(const std::filesystem::path& path, std::size_t max_size,
                                     const std::function<bool(std::span<const uint8_t>)>& usable) {
    SafeReadResult result;
    std::error_code ec;
    // exists must run first, since it sets ec; a target that cannot be examined counts as not
    // present.
    result.target_present = std::filesystem::exists(path, ec) && !ec;

    const auto try_read = [&](const std::filesystem::path& file, ReadSource source) {
        std::vector<uint8_t> bytes;
        // The bytes stay local until accepted, so a refused copy leaves nothing in the result.
        if (!read_whole_file(file, max_size, bytes)) {
            return false;
        }
        if (usable && !usable(bytes)) {
            return false;
        }
        result.source = source;
        result.bytes = std::move(bytes);
        return true;
    };
    // When both copies fail, the result keeps its initial source and empty bytes.
    if (!try_read(path, ReadSource::Target)) {
        try_read(backup_path_for(path), ReadSource::Backup);
    }
    return result;
}

} // namespace xlate
