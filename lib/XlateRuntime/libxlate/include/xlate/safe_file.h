// The one way the user's settings and saves reach the disk. A write goes to
// "<file>.temp" first and is flushed to the device; the old file is copied to
// "<file>.bak"; then the temporary file replaces the target by a rename, so
// at every moment the target is either the old or the new complete file.
// Readers fall back to the ".bak" copy when the target cannot be used.
//
// Each file has one writer (the UI thread for settings groups, the saving
// thread for the save file, the mod-config thread for mod settings and the mod
// list); nothing here takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xlate {

enum class SafeWriteStatus {
    Ok,
    TempWriteFailed,   // the ".temp" file could not be written in full; the target is untouched
    BackupFailed,      // the old target could not be copied to ".bak"; the target is untouched
    ReplaceFailed,     // the rename over the target failed; the target is untouched
    FolderSyncFailed,  // the new target is in place but its folder entry may not be on the device
};

const char* safe_write_status_text(SafeWriteStatus status);

struct SafeWriteResult {
    SafeWriteStatus status = SafeWriteStatus::Ok;
    std::string detail;  // the host's reason for a failure

    explicit operator bool() const { return status == SafeWriteStatus::Ok; }
    // "<status text>: <detail>", or the status text alone.
    std::string text() const;
};

std::filesystem::path temp_path_for(const std::filesystem::path& path);
std::filesystem::path backup_path_for(const std::filesystem::path& path);

// Writes the bytes as the new content of `path`. On any failure the target
// keeps its old content and no ".temp" file is left behind.
SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> bytes);
SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::string_view text);

enum class ReadSource { None, Target, Backup };

struct SafeReadResult {
    ReadSource source = ReadSource::None;
    std::vector<uint8_t> bytes;   // empty unless a file was usable
    bool target_present = false;  // the target exists, usable or not
};

// Reads the target, or its ".bak" copy when the target is missing, longer
// than `max_size` or refused by `usable`. `usable` may be empty (any file that
// can be read in full is usable).
SafeReadResult read_file_with_backup(const std::filesystem::path& path, std::size_t max_size,
                                     const std::function<bool(std::span<const uint8_t>)>& usable);

} // namespace xlate
