/*
 * Installs dropped mods in two phases, so that installed files are not touched until the caller
 * confirms. start_mod_installation writes accepted files next to their targets under a staged name
 * and records them in a ModInstallation; afterwards finish_mod_installation renames them into
 * place or cancel_mod_installation deletes them. An .xlm or .glz file is taken as one mod, and
 * another zip is searched for mods and libraries inside it. Problems become messages, and an
 * archive that is refused does not keep the next one from being tried. Creating, removing and
 * renaming go through files(), which can be replaced.
 */
#include "xlate/mods/installer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "flagged_mods.h"
#include "xlate/file_name.h"
#include "xlate/mods/file_handle.h"
#include "xlate/mods/manifest.h"
#include "xlate/runtime.h"

namespace xlate::mods {

namespace fs = std::filesystem;

namespace {

InstallFileSystem& default_file_system() {
    static InstallFileSystem instance;
    return instance;
}

// Null stands for the default one. The pointer is not owned here, so the object has to outlive its
// use.
InstallFileSystem* g_file_system = nullptr;

InstallFileSystem& files() {
    return g_file_system != nullptr ? *g_file_system : default_file_system();
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string file_name_of(const fs::path& path) {
    return utf8(path.filename());
}

// Extension of the last part of an entry name, either separator counting.
std::string entry_extension(const std::string& name) {
    // Looking for the dot after the last separator keeps a folder's dot out of it:
    // "pack.v2/readme" has no extension. A name that starts with its only dot, such as ".dll", has
    // none either.
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot < start || dot == start ? std::string{} : name.substr(dot);
}

bool is_archive_extension(const std::string& ext) {
    return ext == ".xlm" || ext == ".glz";
}

// One part of an entry name: a plain file name, where spaces (common in mod
// names) are allowed inside but not at either end.
bool is_safe_entry_part(std::string_view part) {
    if (part.empty() || part.front() == ' ' || part.back() == ' ') {
        return false;
    }
    // Works on a copy in which inner spaces are underscores, so check_file_name judges everything
    // but the spaces. The entry itself keeps its name.
    std::string widened(part);
    for (char& c : widened) {
        if (c == ' ') {
            c = '_';
        }
    }
    return check_file_name(widened) == FileNameError::None;
}

struct Recognised {
    bool valid = false;
    std::string mod_id;
    std::string display_name;
    Version version;
};

// A mod by its manifest, or a texture pack by its "glint.json".
Recognised recognise(ZipModFileHandle& zip, const fs::path& target, const Version& pack_version) {
    Recognised result;
    // The presence of mod.json settles the matter: if it cannot be read or parsed the archive is
    // invalid, and it is not tried as a texture pack.
    if (zip.file_exists("mod.json")) {
        bool found = false;
        const std::vector<char> bytes = zip.read_file("mod.json", found, kManifestSizeLimit);
        ModManifest manifest;
        std::string detail;
        if (found && parse_manifest(manifest, bytes, detail, nullptr) == ModOpenError::Good) {
            result = {true, manifest.mod_id, manifest.display_name, manifest.version};
        }
        return result;
    }
    if (target.extension() == ".glz" && zip.locate_ignoring_case("glint.json")) {
        // A texture pack has no manifest, so its file name without the extension serves as both id
        // and display name: "Foo.glz" gives "Foo". The version is whatever the caller passed in.
        const std::string stem = utf8(target.stem());
        result = {true, stem, stem, pack_version};
    }
    return result;
}

// True means the mod is flagged and the message has been added; the caller still has to remove a
// copy it has already staged.
bool report_if_flagged(const Recognised& source, const std::string& file_name, ModInstallation& out) {
    const std::optional<std::string> reason = flagged_mod_reason(source.mod_id, source.version);
    if (reason) {
        out.errors.push_back("Ignoring " + file_name + " for installation. " + *reason);
    }
    return reason.has_value();
}

// CannotCreate means no staged file was opened, while Failed means one was and has been removed.
// The zip installer words its messages by this difference.
enum class StageResult { Staged, CannotCreate, Failed };

// Streams bytes into a staged file created anew, so a copy left by an
// install that died is replaced; a failed one is deleted.
StageResult stage(const fs::path& staged, const std::function<bool(const ZipWriteCallback&)>& produce) {
    StagedFile out;
    if (!files().create(staged, out.file)) {
        return StageResult::CannotCreate;
    }
    const bool produced = produce([&out](uint64_t offset, const char* bytes, std::size_t count) {
        return zip_extract_write_callback(out, offset, bytes, count);
    });
    std::string error;
    // Called whether or not produce succeeded, and a failure here counts as well, so a file that
    // could not be completed is never reported as staged.
    const bool finished = out.file.finish(error);
    // out.bad is tested on its own, so a write that failed in the sink counts even if the producer
    // returned true.
    if (!produced || out.bad || !finished) {
        files().remove(staged);
        return StageResult::Failed;
    }
    return StageResult::Staged;
}

StageResult stage_entry(const ZipModFileHandle& zip, uint64_t index, const fs::path& staged) {
    return stage(staged, [&zip, index](const ZipWriteCallback& sink) { return zip.extract_to(index, sink); });
}

// The whole file through the sink in pieces; false when it cannot be read.
bool copy_pieces(const fs::path& from, const ZipWriteCallback& sink) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> buffer(64 * 1024);
    uint64_t offset = 0;
    // The last read is usually short and sets the stream's fail bit, so the count comes from
    // gcount and the loop ends afterwards. A file of 100 KiB arrives as 65536 bytes at offset 0
    // and 36864 bytes at offset 65536.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count > 0 && sink(offset, buffer.data(), count) != count) {
            return false;
        }
        offset += count;
    }
    // Only a read that got to the end sets eof. A file that could not be opened skips the loop
    // without it and so returns false.
    return in.eof() && !in.bad();
}

// How every zip starts: its first entry's local header.
constexpr std::array<char, 4> kZipSignature = {'P', 'K', 3, 4};

// Refuses an entry by its declared size and, for an archive, by its first
// bytes, before a byte of it is written.
std::optional<std::string> entry_refusal(const ZipModFileHandle& zip, uint64_t index, bool archive,
                                         const fs::path& target, const std::string& zip_name) {
    const std::string name = file_name_of(target);
    const std::string failed = "Failed to install " + zip_name + " to mod directory.";
    const std::optional<ZipEntryStat> entry = zip.stat(index);
    if (!entry) {
        return failed;
    }
    // Tested against the size the zip declares. The shift by 30 in the message turns bytes into
    // GiB.
    if (entry->size > kInstallEntrySizeLimit) {
        return name + " in " + zip_name + " is larger than the " + std::to_string(kInstallEntrySizeLimit >> 30) +
               " GiB a mod may be.";
    }
    // available_space gives the largest possible number when the folder cannot be queried, so not
    // knowing the free space does not refuse the entry.
    if (entry->size > files().available_space(target.parent_path())) {
        return "Not enough free space in the mod directory for " + name + " from " + zip_name + ".";
    }
    if (!archive) {
        return std::nullopt;
    }
    const std::optional<std::vector<char>> leading = zip.read_leading(index, kZipSignature.size());
    if (!leading) {
        return failed;
    }
    // This form of std::equal compares the lengths too, so an entry shorter than four bytes is
    // refused.
    if (!std::equal(leading->begin(), leading->end(), kZipSignature.begin(), kZipSignature.end())) {
        return "Invalid mod (" + name + ") in " + zip_name + ".";
    }
    return std::nullopt;
}

// An entry name as the installer would write it, letter case folded as the
// file systems of Windows and macOS fold it: two names with one key would
// land on one file there.
std::string target_key(const fs::path& relative) {
    // The generic form uses forward slashes on every host. The loop then folds ASCII letters only:
    // "Pack/Foo.xlm" and "pack/FOO.xlm" share one key, while the bytes of other characters stay as
    // they are.
    std::string key = utf8(relative.generic_u8string());
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

bool is_installed_entry(const std::string& ext) {
    return is_archive_extension(ext) || ext == ".dll";
}

// The first entry that would be staged under a name an earlier one takes;
// the later would replace the earlier's staged copy and fail its commit.
std::optional<std::string> repeated_entry(const ZipModFileHandle& zip) {
    std::set<std::string> seen;
    const uint64_t count = zip.entry_count();
    for (uint64_t i = 0; i < count; ++i) {
        const std::optional<std::string> name = zip.entry_name(i);
        if (!name || !is_installed_entry(entry_extension(*name))) {
            continue;
        }
        const fs::path relative = archive_entry_path(*name);
        // A name that gives an empty path is passed over here, because install_mods_from_zip
        // reports it by itself. insert returns false in second when the key is already there.
        if (!relative.empty() && !seen.insert(target_key(relative)).second) {
            return name;
        }
    }
    return std::nullopt;
}

// Whether an earlier dropped file of this installation stages the target.
bool is_staged_already(const ModInstallation& out, const fs::path& target) {
    // Sees libraries only once attach_libraries has put them into an entry. Clashes within the zip
    // being read are caught earlier, by repeated_entry.
    const std::string key = target_key(target);
    for (const ModInstallEntry& entry : out.entries) {
        if (target_key(entry.target_path) == key) {
            return true;
        }
        for (const fs::path& library : entry.library_paths) {
            if (target_key(library) == key) {
                return true;
            }
        }
    }
    return false;
}

std::string staged_twice_message(const fs::path& target) {
    return "More than one dropped file installs " + file_name_of(target) + ".";
}

ModInstallEntry entry_for(const Recognised& source, const fs::path& target) {
    ModInstallEntry entry;
    entry.mod_id = source.mod_id;
    entry.display_name = source.display_name;
    entry.version = source.version;
    entry.target_path = target;
    // Looked up while staging, before anything is renamed, so it tells the caller whether
    // finishing would replace a file.
    entry.target_exists = files().exists(target);
    return entry;
}

// A zip's libraries go with its first code mod; without one they are not installed.
void attach_libraries(const std::vector<fs::path>& libraries, std::optional<std::size_t> owner, ModInstallation& out) {
    for (const fs::path& library : libraries) {
        if (!owner) {
            // No entry will hold this library, so neither finishing nor cancelling would reach its
            // staged copy; it has to go now.
            files().remove(staged_path(library));
            continue;
        }
        ModInstallEntry& entry = out.entries[*owner];
        entry.library_paths.push_back(library);
        // One flag covers the mod and its libraries, and it is set as soon as any of them would
        // replace a file.
        entry.target_exists = entry.target_exists || files().exists(library);
    }
}

} // namespace

bool InstallFileSystem::exists(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing. A status that cannot be read counts as not existing.
    return fs::exists(fs::symlink_status(path, ec));
}

// Removing a file that is not there sets no error and so returns true, which lets callers remove a
// staged path without checking for it.
bool InstallFileSystem::remove(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec;
}

// std::filesystem::rename replaces an existing file at the destination, which
// commit_installed_file relies on to update a mod.
bool InstallFileSystem::rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool InstallFileSystem::create(const fs::path& path, platform::NewFile& file) {
    std::string error;
    return file.create(path, error);
}

uint64_t InstallFileSystem::available_space(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info info = fs::space(folder, ec);
    return ec ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(info.available);
}

void set_install_file_system(InstallFileSystem* file_system) {
    g_file_system = file_system;
}

// Appends instead of replacing the extension: "Foo.xlm" becomes "Foo.xlm.new", so it cannot
// collide with the staged copy of "Foo.glz". It stays in the target's folder, so the later rename
// does not have to move the file elsewhere.
fs::path staged_path(const fs::path& target) {
    fs::path staged = target;
    staged += ".new";
    return staged;
}

fs::path set_aside_path(const fs::path& target) {
    fs::path old = target;
    old += ".old";
    return old;
}

// Splits the name at each '/' and checks every part; one bad part makes the whole result empty,
// which callers take as a refusal. "pack/Foo.xlm" gives a two-part path, while "/Foo.xlm" and
// "pack/" each contain an empty part and are refused.
fs::path archive_entry_path(const std::string& entry_name) {
    fs::path relative;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = entry_name.find('/', start);
        const std::string_view part =
            std::string_view(entry_name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!is_safe_entry_part(part)) {
            return {};
        }
        // Going through u8string makes the path read the bytes as UTF-8 and not in the host's
        // narrow encoding.
        relative /= fs::path(std::u8string(part.begin(), part.end()));
        if (slash == std::string::npos) {
            return relative;
        }
        start = slash + 1;
    }
}

// Accepts pieces only in sequence: each offset must equal the bytes written so far. After one
// failure bad stays set and every later call returns 0, which differs from the count asked for and
// so tells the producer to stop.
std::size_t zip_extract_write_callback(StagedFile& out, uint64_t offset, const char* bytes, std::size_t count) {
    std::string error;
    if (out.bad || offset != out.written || !out.file.write(bytes, count, error)) {
        out.bad = true;
        return 0;
    }
    out.written += count;
    return count;
}

void start_mod_installation(const std::vector<fs::path>& paths, ModInstallation& out) {
    out = ModInstallation{};
    // All paths are checked for a .dll before any archive is opened, so this refusal leaves
    // nothing staged. A library is installed only along with the zip that holds its mod.
    for (const fs::path& path : paths) {
        if (path.extension() == ".dll") {
            out.errors.emplace_back(
                "The provided mod(s) must be installed without extracting the ZIP file(s). Please install the mod "
                "ZIP file(s) directly.");
            return;
        }
    }
    for (const fs::path& path : paths) {
        ModOpenError error = ModOpenError::Good;
        ZipModFileHandle zip(path, error);
        if (error != ModOpenError::Good) {
            out.errors.push_back(file_name_of(path) + " is not a valid zip or mod.");
            continue;
        }
        if (is_archive_extension(path.extension().string())) {
            install_mod_archive(path, zip, out);
        } else {
            install_mods_from_zip(path, zip, out);
        }
        zip.close();
    }
}

// Installs a dropped file that is itself a mod, copying it whole. It is recognised from the
// dropped file before staging, so an unknown or flagged mod is never copied.
void install_mod_archive(const fs::path& path, ZipModFileHandle& zip, ModInstallation& out) {
    const fs::path target = get_mods_directory() / path.filename();
    const fs::path staged = staged_path(target);
    const std::string file_name = file_name_of(path);

    const Recognised source = recognise(zip, target, Version{0, 0, 0});
    if (source.valid && report_if_flagged(source, file_name, out)) {
        return;
    }
    if (!source.valid) {
        out.errors.push_back(utf8(path) + " is not a mod.");
        if (files().exists(staged)) {
            files().remove(staged);
        }
        return;
    }
    // Must come before stage, which creates the staged file anew and would overwrite the copy an
    // earlier dropped file has put there.
    if (is_staged_already(out, target)) {
        out.errors.push_back(staged_twice_message(target));
        return;
    }
    if (stage(staged, [&path](const ZipWriteCallback& sink) { return copy_pieces(path, sink); }) !=
        StageResult::Staged) {
        out.errors.push_back("Unable to install " + file_name + " to mod directory.");
        return;
    }
    out.entries.push_back(entry_for(source, target));
}

// Stages the mods and libraries found in a zip. An entry that is refused adds a message and the
// loop goes on, so one bad mod does not hold back the rest.
void install_mods_from_zip(const fs::path& path, ZipModFileHandle& zip, ModInstallation& out) {
    const std::string zip_name = file_name_of(path);
    const fs::path mods_dir = get_mods_directory();
    const std::string failed = "Failed to install " + zip_name + " to mod directory.";
    bool has_mods = false;
    // An index and not a pointer, because out.entries may move its elements as it grows.
    std::optional<std::size_t> owner;
    std::vector<fs::path> libraries;
    // Refuses the whole zip before anything from it is staged.
    if (const std::optional<std::string> repeated = repeated_entry(zip)) {
        out.errors.push_back(zip_name + " contains " + *repeated + " more than once.");
        return;
    }

    const uint64_t count = zip.entry_count();
    for (uint64_t i = 0; i < count; ++i) {
        const std::optional<std::string> name = zip.entry_name(i);
        if (!name) {
            continue;
        }
        const std::string ext = entry_extension(*name);
        const bool archive = is_archive_extension(ext);
        if (!is_installed_entry(ext)) {
            continue;
        }
        // Set before the entry is checked, so a zip whose only mod is refused gets that mod's
        // message without "No mods found" on top.
        has_mods = has_mods || archive;
        const fs::path relative = archive_entry_path(*name);
        if (relative.empty()) {
            // Never extracted: the name would reach outside the mods folder or
            // mean something else on another system.
            out.errors.push_back("Invalid mod (" + *name + ") in " + zip_name + ".");
            continue;
        }
        const fs::path target = mods_dir / relative;
        if (is_staged_already(out, target)) {
            out.errors.push_back(staged_twice_message(target));
            continue;
        }
        if (const std::optional<std::string> refusal = entry_refusal(zip, i, archive, target, zip_name)) {
            out.errors.push_back(*refusal);
            continue;
        }
        const fs::path staged = staged_path(target);
        const StageResult staging = stage_entry(zip, i, staged);

        // Libraries wait in a list because a .dll may come before the mod it belongs to in the
        // zip.
        if (!archive) {
            if (staging == StageResult::Staged) {
                libraries.push_back(target);
            } else {
                out.errors.push_back(failed);
            }
            continue;
        }
        if (staging == StageResult::CannotCreate) {
            out.errors.emplace_back("Unable to write to mod directory.");
            continue;
        }
        if (staging == StageResult::Failed) {
            out.errors.push_back(failed);
            continue;
        }

        const std::string invalid = "Invalid mod (" + file_name_of(target) + ") in " + zip_name + ".";
        ModOpenError error = ModOpenError::Good;
        Recognised source;
        {
            // Opens the staged copy, so what is examined is the file that will be installed. The
            // block ends the handle's life before the staged file may be removed below; Windows,
            // for one, can refuse to delete a file that is open.
            ZipModFileHandle inner(staged, error);
            if (error == ModOpenError::Good) {
                source = recognise(inner, target, Version{-1, -1, -1});
            }
        }
        if (error != ModOpenError::Good || !source.valid) {
            out.errors.push_back(invalid);
            files().remove(staged);
            continue;
        }
        if (report_if_flagged(source, file_name_of(target), out)) {
            files().remove(staged);
            continue;
        }
        out.entries.push_back(entry_for(source, target));
        // The first accepted .xlm of this zip receives the libraries. A texture pack never does.
        if (!owner && target.extension() == ".xlm") {
            owner = out.entries.size() - 1;
        }
    }

    // Runs even if entries were refused, so each staged library ends up either with an owner or
    // deleted.
    attach_libraries(libraries, owner, out);
    if (!has_mods) {
        out.errors.push_back("No mods found in " + zip_name + ".");
    }
}

void commit_installed_file(std::vector<std::string>& messages, const fs::path& target) {
    const fs::path staged = staged_path(target);
    // One rename replaces the installed file: a death at any point leaves
    // either it or the new one in place.
    if (files().rename(staged, target)) {
        std::string error;
        // The error is not reported: the rename has already succeeded, so the file counts as
        // installed.
        platform::sync_folder(target.parent_path(), error);
        return;
    }
    // The installed file, if there was one, is still in place; only the new copy is given up.
    files().remove(staged);
    messages.push_back("Unable to rename " + file_name_of(target) + ".");
}

// Carries on after a file that fails, so messages can hold several failures while other files are
// installed. Call it once per installation: a second call finds no staged files and reports each
// as a failure.
void finish_mod_installation(const ModInstallation& installation, std::vector<std::string>& messages) {
    messages.clear();
    for (const ModInstallEntry& entry : installation.entries) {
        commit_installed_file(messages, entry.target_path);
        for (const fs::path& library : entry.library_paths) {
            commit_installed_file(messages, library);
        }
    }
}

// Deletes staged copies only, so files installed earlier stay as they were. Removal failures are
// not reported, and messages comes back empty.
void cancel_mod_installation(const ModInstallation& installation, std::vector<std::string>& messages) {
    messages.clear();
    for (const ModInstallEntry& entry : installation.entries) {
        files().remove(staged_path(entry.target_path));
        for (const fs::path& library : entry.library_paths) {
            files().remove(staged_path(library));
        }
    }
}

void restore_set_aside_files(const fs::path& mods_dir) {
    std::vector<fs::path> lone;
    std::error_code ec;
    // The error-code overloads make a missing or unreadable folder end the loop instead of
    // throwing.
    for (fs::directory_iterator it(mods_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        fs::path target = it->path();
        if (target.extension() != ".old") {
            continue;
        }
        // Strips only the last extension: "Foo.xlm.old" becomes "Foo.xlm", whose own extension is
        // tested next.
        target.replace_extension();
        std::error_code status_ec;
        // When the target exists, the set-aside file is left alone, so restoring never overwrites
        // an installed mod.
        if (is_installed_entry(target.extension().string()) && it->is_regular_file(status_ec) &&
            !files().exists(target)) {
            lone.push_back(target);
        }
    }
    // Renamed after the listing, which need not show names added meanwhile.
    for (const fs::path& target : lone) {
        std::printf("Restoring %s, set aside by an interrupted install\n", file_name_of(target).c_str());
        files().rename(set_aside_path(target), target);
    }
}

} // namespace xlate::mods
