// Texture packs made at test time: folders of files, archives made by
// Debian's zip and by Python's zipfile, and archives written here byte by
// byte for the methods and faults no tool writes (zstd members, lying sizes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Glint::test {

using PackFiles = std::vector<std::pair<std::string, std::string>>; // relative path, bytes

void writePackFolder(const std::filesystem::path& root, const PackFiles& files);
// `zip -X -r <options>` over the folder's contents; false when the tool fails.
bool zipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive, const std::string& options);
// Members in order with Python's zipfile, names exactly as given; method
// "stored", "deflated" or "bzip2".
struct PythonMember {
    std::string name;
    std::string bytes;
    std::string method = "deflated";
};
bool pythonZip(const std::filesystem::path& archive, const std::vector<PythonMember>& members);

// One member as written here: `data` is stored as given under `method`.
struct RawMember {
    std::string name;
    uint16_t method = 0;
    std::vector<uint8_t> data;
    uint64_t uncompressedSize = 0;
    uint64_t headerOffset = ~0ull; // all ones: where the member was written
};
struct RawZip {
    std::vector<uint8_t> bytes;
    uint64_t directoryOffset = 0;
};
RawZip writeRawZip(const std::vector<RawMember>& members);

std::vector<uint8_t> zstdFrame(const std::string& bytes);
std::vector<uint8_t> rawDeflate(const std::string& bytes);
// Text that compresses, of about `size` bytes, different for each seed.
std::string packText(uint32_t seed, size_t size);

} // namespace Glint::test
