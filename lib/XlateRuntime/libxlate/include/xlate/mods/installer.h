// Installing dropped mods into the mods folder, in two phases: start stages
// every accepted file beside its final name with ".new" appended, replacing
// any copy left there; finish renames each staged file over its final name,
// cancel deletes them. Nothing outside the mods folder is written, and no
// mod is opened or registered here. No threads, no locks of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "xlate/version.h"

namespace xlate::mods {

class ZipModFileHandle;

// The largest entry a dropped zip may install; a few kilobytes of zip can
// declare gigabytes.
inline constexpr uint64_t kInstallEntrySizeLimit = 4ull << 30;

struct ModInstallEntry {
    std::string mod_id;
    std::string display_name;
    Version version{-1, -1, -1};       // all bits set until the source is recognised
    std::filesystem::path target_path; // staged as target_path + ".new"
    std::vector<std::filesystem::path> library_paths;
    bool target_exists = false; // the target or one of the libraries is installed already
};

struct ModInstallation {
    std::vector<std::string> errors; // shown to the user, in the order found
    std::vector<ModInstallEntry> entries;
};

// The file-system steps of installation. Replaceable so that tests can make
// one step fail (permissions do not stop a test run as root).
class InstallFileSystem {
public:
    virtual ~InstallFileSystem() = default;
    virtual bool exists(const std::filesystem::path& path);
    // True when nothing is left at the path.
    virtual bool remove(const std::filesystem::path& path);
    // Replaces a file at `to`.
    virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Replaces whatever is at the path with an empty file.
    virtual bool create(const std::filesystem::path& path, platform::NewFile& file);
    // Bytes the folder's file system has free for this user; the largest
    // value when that cannot be told, leaving the write to find out.
    virtual uint64_t available_space(const std::filesystem::path& folder);
};

// Null restores the default; not owned.
void set_install_file_system(InstallFileSystem* file_system);

// The staged and the set-aside name of a final path.
std::filesystem::path staged_path(const std::filesystem::path& target);
std::filesystem::path set_aside_path(const std::filesystem::path& target);

// An entry name of a zip as a relative path: each "/"-separated part must be
// a plain file name (spaces allowed inside it). Empty when refused.
std::filesystem::path archive_entry_path(const std::string& entry_name);

// The sink of a streaming extraction into a staged file.
struct StagedFile {
    platform::NewFile file;
    uint64_t written = 0;
    bool bad = false;
};
// Writes the bytes at the offset (pieces arrive in order) and returns the
// count, or 0 when the file has gone bad, which stops the extraction.
std::size_t zip_extract_write_callback(StagedFile& out, uint64_t offset, const char* bytes, std::size_t count);

void start_mod_installation(const std::vector<std::filesystem::path>& paths, ModInstallation& out);
void install_mod_archive(const std::filesystem::path& path, ZipModFileHandle& zip, ModInstallation& out);
void install_mods_from_zip(const std::filesystem::path& path, ZipModFileHandle& zip, ModInstallation& out);
void finish_mod_installation(const ModInstallation& installation, std::vector<std::string>& messages);
void cancel_mod_installation(const ModInstallation& installation, std::vector<std::string>& messages);
void commit_installed_file(std::vector<std::string>& messages, const std::filesystem::path& target);

// Renames each set-aside file of the kinds the installer writes back to its
// final name where nothing is there, printing a line for each: an older
// commit moved the installed file aside first and could die before the
// staged copy took its place. Only the folder itself is looked at.
void restore_set_aside_files(const std::filesystem::path& mods_dir);

} // namespace xlate::mods
