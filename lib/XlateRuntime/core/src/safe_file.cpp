/*
 * Replaces files so that a failure part way leaves the old content or a backup to fall back on.
 * New bytes go to a temporary file beside the target; finalizing finishes that file, refreshes the
 * backup from the old target, renames the temporary over the target and flushes the folder, in
 * that order. Reading tries the target and falls back to the backup, with the same format check
 * deciding what is usable in both directions. Errors travel as result values, and the first one in
 * an output file decides what finalizing returns.
 */
#include "xlate/safe_file.h"

#include <string>
#include <system_error>
#include <utility>

namespace xlate {

namespace {

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path out = path;
    // += appends to the name without a separator or replacing the extension: "save.bin" becomes
    // "save.bin.bak".
    out += suffix;
    return out;
}

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup cannot hide the error being
    // reported.
    std::filesystem::remove(path, ec);
}

SafeWriteResult failure(SafeWriteStatus status, std::string detail) {
    return SafeWriteResult{status, std::move(detail)};
}

// The file's bytes when it is a regular file the format accepts; `status`
// tells what stood in the way otherwise (Ok: the format refused it).
bool read_usable(const std::filesystem::path& path, const FileFormat& format, std::vector<uint8_t>& out,
                 platform::FileReadStatus& status, std::string& error) {
    status = platform::read_regular_file(path, format.max_size, out, error);
    if (status != platform::FileReadStatus::Ok || !format.accepts(out)) {
        // Bytes the format refused are dropped, so callers see either accepted content or an empty
        // vector.
        out.clear();
        return false;
    }
    return true;
}

// Keeps the target's current content as ".bak" when it is usable. A target
// that is not is never copied: the ".bak" copy may be the only good one left.
// One that cannot be read at the moment is not replaced at all. The copy is written
// beside ".bak" and renamed over it, so a kill at any point leaves the old
// ".bak" or the new one, never a partial file.
SafeWriteResult refresh_backup(const std::filesystem::path& path, const FileFormat& format) {
    std::vector<uint8_t> old;
    platform::FileReadStatus status = platform::FileReadStatus::Ok;
    std::string error;
    if (!read_usable(path, format, old, status, error)) {
        // Only a file that is there but cannot be read now stops the write. A missing or refused
        // target returns success without touching the backup, and the replacement goes ahead.
        if (status == platform::FileReadStatus::Unavailable) {
            return failure(SafeWriteStatus::BackupFailed, "the old file is kept, it could not be read: " + error);
        }
        return {};
    }
    const std::filesystem::path backup = backup_path_for(path);
    // This gives "save.bin.bak.temp", distinct from "save.bin.temp", which still holds the
    // finished new content at this point.
    const std::filesystem::path backup_temp = temp_path_for(backup);
    if (!platform::write_file_synced(backup_temp, old.data(), old.size(), error)) {
        remove_quietly(backup_temp);
        return failure(SafeWriteStatus::BackupFailed, error);
    }
    std::error_code ec;
    std::filesystem::rename(backup_temp, backup, ec);
    if (ec) {
        remove_quietly(backup_temp);
        return failure(SafeWriteStatus::BackupFailed, "rename to \"" + backup.string() + "\": " + ec.message());
    }
    return {};
}

} // namespace

bool FileFormat::accepts(std::span<const uint8_t> bytes) const {
    // The size limit is tested first, so `usable` never sees oversized content. Without a `usable`
    // check, anything within the limit is accepted.
    return bytes.size() <= max_size && (!usable || usable(bytes));
}

const char* safe_write_status_text(SafeWriteStatus status) {
    switch (status) {
        case SafeWriteStatus::Ok:
            return "written";
        case SafeWriteStatus::TempWriteFailed:
            return "could not write the temporary file";
        case SafeWriteStatus::BackupFailed:
            return "could not copy the old file to its backup";
        case SafeWriteStatus::ReplaceFailed:
            return "could not replace the file";
        case SafeWriteStatus::FolderSyncFailed:
            return "could not flush the folder";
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

std::filesystem::path temp_path_for(const std::filesystem::path& path) {
    return with_suffix(path, ".temp");
}

std::filesystem::path backup_path_for(const std::filesystem::path& path) {
    return with_suffix(path, ".bak");
}

// ---- Writing ------------------------------------------------------------------

OutputFileWithBackup::OutputFileWithBackup(std::filesystem::path path, FileFormat format)
    : path_(std::move(path)), format_(std::move(format)) {}

// An output dropped without finalizing is abandoned: its temporary is removed and the target keeps
// its old content.
OutputFileWithBackup::~OutputFileWithBackup() {
    if (temp_.is_open()) {
        discard();
    }
}

void OutputFileWithBackup::discard() {
    temp_ = platform::NewFile();
    // A partial file would only take room (a full disk is the usual cause).
    remove_quietly(temp_path_for(path_));
}

// A failure is stored in `result_`, so callers may ignore the return value and learn of it from
// finalizing, as write_file_with_backup does.
bool OutputFileWithBackup::write(std::span<const uint8_t> bytes) {
    if (!good()) {
        return false;
    }
    std::string error;
    if (!temp_.write(bytes.data(), bytes.size(), error)) {
        result_ = failure(SafeWriteStatus::TempWriteFailed, error);
        return false;
    }
    return true;
}

bool OutputFileWithBackup::write(std::string_view text) {
    return write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

OutputFileWithBackup open_output_file_with_backup(const std::filesystem::path& path, FileFormat format) {
    OutputFileWithBackup file(path, std::move(format));
    std::string error;
    if (!file.temp_.create(temp_path_for(path), error)) {
        // A failed create is kept in the returned object rather than thrown; finalizing then
        // reports it without touching the target.
        file.result_ = failure(SafeWriteStatus::TempWriteFailed, error);
    }
    return file;
}

// Each failure before the rename removes the temporary and leaves the target as it was.
SafeWriteResult finalize_output_file_with_backup(OutputFileWithBackup& file) {
    if (!file.result_) {
        // After a failed write the temporary is still open and incomplete, so it is discarded
        // here.
        if (file.temp_.is_open()) {
            file.discard();
        }
        return file.result_;
    }
    // Refuses a repeated call once the temporary is no longer open, rather than renaming a file
    // that has already moved.
    if (!file.temp_.is_open()) {
        return failure(SafeWriteStatus::TempWriteFailed, "the temporary file was finalized already");
    }
    const std::filesystem::path& path = file.path_;
    const std::filesystem::path temp = temp_path_for(path);
    std::string error;
    // Must succeed before the backup or target is touched, since a write error may surface only
    // here.
    if (!file.temp_.finish(error)) {
        remove_quietly(temp);
        return file.result_ = failure(SafeWriteStatus::TempWriteFailed, error);
    }
    // Has to come before the rename, which does away with the old content the backup is copied
    // from.
    if (SafeWriteResult backup = refresh_backup(path, file.format_); !backup) {
        remove_quietly(temp);
        return file.result_ = backup;
    }
    // The rename is atomic on one volume: the target is never a partial file.
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        remove_quietly(temp);
        return file.result_ =
                   failure(SafeWriteStatus::ReplaceFailed, "rename to \"" + path.string() + "\": " + ec.message());
    }
    // The rename has already happened, so on this failure the new content is in place and only the
    // flush of the folder is in doubt.
    if (!platform::sync_folder(path.parent_path(), error)) {
        return file.result_ = failure(SafeWriteStatus::FolderSyncFailed, error);
    }
    return {};
}

SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                       const FileFormat& format) {
    OutputFileWithBackup file = open_output_file_with_backup(path, format);
    file.write(bytes);
    return finalize_output_file_with_backup(file);
}

SafeWriteResult write_file_with_backup(const std::filesystem::path& path, std::string_view text,
                                       const FileFormat& format) {
    OutputFileWithBackup file = open_output_file_with_backup(path, format);
    file.write(text);
    return finalize_output_file_with_backup(file);
}

// ---- Reading ------------------------------------------------------------------

SafeReadResult open_input_file_with_backup(const std::filesystem::path& path, const FileFormat& format) {
    SafeReadResult result;
    platform::FileReadStatus status = platform::FileReadStatus::Ok;
    std::string error;
    const bool usable = read_usable(path, format, result.bytes, status, error);
    // True also for a target that exists but was refused or could not be read, so callers can tell
    // damage from a first run.
    result.target_present = status != platform::FileReadStatus::Missing;
    if (usable) {
        result.source = ReadSource::Target;
        return result;
    }
    SafeReadResult backup = open_input_backup_file(path, format);
    // The backup read knows nothing about the target, so what was learned about it is carried
    // over.
    backup.target_present = result.target_present;
    if (status == platform::FileReadStatus::Unavailable) {
        backup.target_unavailable = true;
        backup.target_error = std::move(error);
    }
    return backup;
}

// When the backup is not usable either, `source` keeps its default and `bytes` is empty.
SafeReadResult open_input_backup_file(const std::filesystem::path& path, const FileFormat& format) {
    SafeReadResult result;
    platform::FileReadStatus status = platform::FileReadStatus::Ok;
    std::string error;
    if (read_usable(backup_path_for(path), format, result.bytes, status, error)) {
        result.source = ReadSource::Backup;
    }
    return result;
}

std::filesystem::path set_aside_unreadable_file(const std::filesystem::path& path, std::string& error) {
    const std::filesystem::path first = with_suffix(path, ".unreadable");
    // Tries ".unreadable", then ".unreadable.2", ".unreadable.3" and so on. The rename refuses an
    // existing name, so files set aside earlier are kept.
    for (unsigned number = 1;; ++number) {
        std::filesystem::path kept = first;
        if (number > 1) {
            kept += "." + std::to_string(number);
        }
        switch (platform::rename_no_replace(path, kept, error)) {
            case platform::RenameStatus::Ok:
                return kept;
            case platform::RenameStatus::TargetExists:
                // Leaves the switch only; the loop goes on with the next number.
                break;
            case platform::RenameStatus::Failed:
                return {};
        }
    }
}

} // namespace xlate
