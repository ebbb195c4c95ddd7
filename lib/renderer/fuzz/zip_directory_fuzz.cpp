// The zip pack reader over any bytes: the end records, the central
// directory's records and their Zip64 fields, then every member of a method
// the packs read loaded from the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "textures/file_system_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> archive(data, size);
    std::vector<Glint::ZipMember> members;
    if (!Glint::readZipDirectory(archive, members)) {
        return 0;
    }
    std::vector<uint8_t> buffer;
    for (Glint::ZipMember& member : members) {
        // Sizes are the archive's claims; more than 1 MiB is not worth a run's memory.
        if (!Glint::zipMethodOf(member.method, member.entry.method) || member.entry.uncompressedSize > (1u << 20)) {
            continue;
        }
        buffer.resize(member.entry.uncompressedSize);
        Glint::loadZipMember(archive, member.entry, buffer.data(), buffer.size());
    }
    return 0;
}
