// Zip archives for the mod tests, made by outside tools: Python's zipfile
// (any entry name, any bytes) and Debian's zip over a folder. A missing tool
// fails the test that asked for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "xlate/mods/mod_context.h"

namespace xlate::mods::test {

struct ZipMember {
    std::string name;
    std::string data;
    bool deflate = true;
    // Written to the central directory instead of the data's size (a zip64
    // record when above 4 GiB); 0 keeps the true size.
    uint64_t declared_size = 0;
};

// Writes the archive with Python's zipfile; names are stored as given.
void write_zip(const std::filesystem::path& path, const std::vector<ZipMember>& members);
// Several archives with one start of the interpreter.
void write_zips(const std::vector<std::pair<std::filesystem::path, std::vector<ZipMember>>>& archives);
// The bytes of such an archive.
std::string zip_bytes(const std::vector<ZipMember>& members);
// Runs "zip <options> -r <archive> ." inside the folder.
void zip_folder(const std::filesystem::path& folder, const std::filesystem::path& archive, const std::string& options);
// Rewrites the uncompressed size the archive declares for one entry, in its
// local header and in the central directory.
void set_declared_size(const std::filesystem::path& path, const std::string& entry_name, uint32_t size);
// A "mod.json" for the registered game, with extra members spliced in.
std::string manifest_json(const std::string& id, const std::string& extra = {});
// Writes the folder mod "<mods_dir>/<id>" with manifest_json(id, extra) and
// opens it at once, so mod indices follow the calls; a failure fails the test.
void open_folder_mod(ModContext& context, const std::filesystem::path& mods_dir, const std::string& id,
                     const std::string& extra = {});

} // namespace xlate::mods::test
