// The one way the user's settings and saves reach the disk. A write goes to
// "<file>.temp" first and is flushed to the device; the old file, when it is
// usable, is kept as "<file>.bak"; then the temporary file replaces the target
// by a rename, so at every moment the target is either the old or the new
// complete file. Readers fall back to the ".bak" copy when the target cannot
// be used.
//
// Nothing here writes a file in place or through a link: every file written
// is created anew beside its final name and renamed there. Nothing reads more
// than its format allows, or anything but a regular file.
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

#include "platform/platform.h"

namespace xlate {

// What a file of one kind must be to be used: at most `max_size` bytes, and
// accepted by `usable` (empty: any content). Reads go by it, and so does the
// backup step of a write, which never copies an unusable file over ".bak".
struct FileFormat {
    std::size_t max_size = 0;
    std::function<bool(std::span<const uint8_t>)> usable;

    bool accepts(std::span<const uint8_t> bytes) const;
};

enum class SafeWriteStatus {
    Ok,
    TempWriteFailed,  // the ".temp" file could not be written in full; the target is untouched
    BackupFailed,     // the old target could not be copied to ".bak"; the target is untouched
    ReplaceFailed,    // the rename over the target failed; the target is untouched
    FolderSyncFailed, // the new target is in place but its folder entry may not be on the device
};

const char* safe_write_status_text(SafeWriteStatus status);

struct SafeWriteResult {
    SafeWriteStatus status = SafeWriteStatus::Ok;
    std::string detail; // the host's reason for a failure

    explicit operator bool() const { return status == SafeWriteStatus::Ok; }
    // "<status text>: <detail>", or the status text alone.
    std::string text() const;
};

std::filesystem::path temp_path_for(const std::filesystem::path& path);
std::filesystem::path backup_path_for(const std::filesystem::path& path);

// The writer of one safe write: the bytes go to "<file>.temp", and every write
// is checked. A writer that is never finalized removes its ".temp" file.
class OutputFileWithBackup {
public:
    OutputFileWithBackup(OutputFileWithBackup&&) noexcept = default;
    OutputFileWithBackup& operator=(OutputFileWithBackup&&) = delete;
    ~OutputFileWithBackup();

    // The ".temp" file is open and every write so far went through in full.
    bool good() const { return result_.status == SafeWriteStatus::Ok && temp_.is_open(); }
    bool write(std::span<const uint8_t> bytes);
    bool write(std::string_view text);
    // The first failure, or Ok.
    const SafeWriteResult& result() const { return result_; }
    const std::filesystem::path& path() const { return path_; }

private:
    friend OutputFileWithBackup open_output_file_with_backup(const std::filesystem::path& path, FileFormat format);
    friend SafeWriteResult finalize_output_file_with_backup(OutputFileWithBackup& file);
    OutputFileWithBackup(std::filesystem::path path, FileFormat format);
    void discard();

    std::filesystem::path path_;
    FileFormat format_;
    platform::NewFile temp_;
    SafeWriteResult result_;
};

// Creates "<file>.temp" anew (a stale one, or a link planted there, is removed
// first). Check good() before writing; finalize reports an open failure too.
OutputFileWithBackup open_output_file_with_backup(const std::filesystem::path& path, FileFormat format);
// Flushes and closes the ".temp" file, keeps the old target as ".bak" when the
// format accepts it (".bak" itself is replaced by a rename, never rewritten in
// place) and renames the ".temp" file over the target. An old target that
// cannot be read at the moment is not replaced: it may be the only good copy. On
// any failure the target keeps its old content and no ".temp" file is left
// behind.
SafeWriteResult finalize_output_file_with_backup(OutputFileWithBackup& file);

// The three steps at once.
SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                       const FileFormat& format);
SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::string_view text,
                                       const FileFormat& format);

enum class ReadSource { None, Target, Backup };

struct SafeReadResult {
    ReadSource source = ReadSource::None;
    std::vector<uint8_t> bytes;  // empty unless a file was usable
    bool target_present = false; // something is at the target's name, usable or not
    // The target could not be read for a reason that may pass (no descriptor
    // or memory free, an I/O error): no sign that it is broken, so it is kept
    // where it is, and writes leave it alone until it reads again.
    bool target_unavailable = false;
    std::string target_error; // the host's reason, when unavailable

    // The target was read and is not usable: the file to set aside when no
    // copy stands in for it.
    bool target_broken() const { return target_present && !target_unavailable && source != ReadSource::Target; }
};

// Reads the target, or its ".bak" copy when the target is missing, not a
// regular file, unreadable, longer than the format allows or refused by it.
SafeReadResult open_input_file_with_backup(const std::filesystem::path& path, const FileFormat& format);
// Reads the ".bak" copy alone (source Backup or None; target_present stays
// false), for readers that try the target themselves first.
SafeReadResult open_input_backup_file(const std::filesystem::path& path, const FileFormat& format);

// Moves a file that no copy can stand in for out of the way, so the next write
// cannot destroy it: to "<file>.unreadable", or "<file>.unreadable.2" and on
// when that name is taken; an earlier one is never replaced. The name used,
// or empty with the host's reason in `error`.
std::filesystem::path set_aside_unreadable_file(const std::filesystem::path& path, std::string& error);

} // namespace xlate
