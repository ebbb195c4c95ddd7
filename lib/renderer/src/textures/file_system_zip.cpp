/*
 * Reads a texture pack out of a zip archive. The constructor opens the file and finds the central
 * directory from the end record at the back; listMembers() then keeps the usable members below the
 * base folder in `entries`. Sizes, existence checks and walks are answered from `entries` alone,
 * while load() goes back to the archive, finds the member's data behind its local header and
 * unpacks it. Offsets and lengths taken from the archive are checked with fits() before the bytes
 * they point to are read.
 */
#include "textures/file_system_zip.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Glint {

namespace {

// Signatures are compared as little-endian numbers, so 0x04034B50 stands in the file as the bytes
// 50 4B 03 04.
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
// Sizes of the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint64_t kCentralHeaderSize = 46;
constexpr uint64_t kEndSize = 22;
constexpr uint64_t kZip64EndSize = 56;
constexpr uint64_t kZip64LocatorSize = 20;

// Little-endian reads of a range already checked to lie inside the archive.
uint64_t little(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    // Starts at the highest byte, so the bytes 34 12 give 0x1234.
    for (int i = count - 1; i >= 0; i--) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Subtracts instead of adding offset and length, whose sum could wrap around for 64-bit values
// from the archive. In 100 bytes, offset 90 takes a length of 10 but not 11.
bool fits(std::span<const uint8_t> archive, uint64_t offset, uint64_t length) {
    return offset <= archive.size() && length <= archive.size() - offset;
}

struct Directory {
    uint64_t count = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The last end record, searched back over the longest comment there can be.
bool findEnd(std::span<const uint8_t> archive, uint64_t& end) {
    if (archive.size() < kEndSize) {
        return false;
    }
    const uint64_t last = archive.size() - kEndSize;
    // The comment's length is a 16-bit field, so the record starts at most 0xFFFF bytes before the
    // last possible place. For 100000 bytes the search runs from 99978 down to 34443.
    const uint64_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    // The test comes before the decrement, so `first` itself is still visited and the unsigned
    // counter does not wrap when `first` is 0.
    for (uint64_t at = last + 1; at-- > first;) {
        if (little(archive.data() + at, 4) == kEndSignature) {
            end = at;
            return true;
        }
    }
    return false;
}

// A Zip64 locator just before the end record points at the Zip64 end record,
// whose counts replace the 16- and 32-bit ones.
bool readDirectoryRecord(std::span<const uint8_t> archive, Directory& directory) {
    uint64_t end = 0;
    if (!findEnd(archive, end)) {
        return false;
    }
    const uint8_t* record = archive.data() + end;
    // The initialisers follow the order of Directory, count, offset, size, while the record stores
    // the size at 12 before the offset at 16.
    directory = {little(record + 10, 2), little(record + 16, 4), little(record + 12, 4)};
    if (end < kZip64LocatorSize || little(record - kZip64LocatorSize, 4) != kZip64LocatorSignature) {
        return true;
    }
    const uint64_t zip64End = little(record - kZip64LocatorSize + 8, 8);
    if (!fits(archive, zip64End, kZip64EndSize) || little(archive.data() + zip64End, 4) != kZip64EndSignature) {
        // Once a locator is found, a bad Zip64 record fails the archive; the smaller fields are
        // not used as a fallback.
        return false;
    }
    const uint8_t* zip64 = archive.data() + zip64End;
    directory = {little(zip64 + 32, 8), little(zip64 + 48, 8), little(zip64 + 40, 8)};
    return true;
}

// The Zip64 extra field holds, in order, the sizes and offset whose 32-bit
// fields are all ones.
bool readZip64Extra(const uint8_t* extra, uint64_t length, ZipEntry& entry) {
    // The order matters, as the values present are packed without gaps: if only the header offset
    // is all ones, it takes the first 8 bytes.
    uint64_t* const fields[] = {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset};
    for (uint64_t at = 0; at + 4 <= length;) {
        const uint64_t id = little(extra + at, 2);
        const uint64_t size = little(extra + at + 2, 2);
        if (size > length - at - 4) {
            return false;
        }
        if (id == 0x0001) {
            uint64_t used = 0;
            for (uint64_t* field : fields) {
                if (*field == 0xFFFFFFFF) {
                    if (used + 8 > size) {
                        return false;
                    }
                    *field = little(extra + at + 4 + used, 8);
                    used += 8;
                }
            }
        }
        at += 4 + size;
    }
    return true;
}

// Reads one central directory record and moves `at` to the next one. The method stays a raw number
// here, so that listMembers() can pass over unsupported members without failing the archive.
bool readMember(std::span<const uint8_t> directory, uint64_t& at, ZipMember& member) {
    if (!fits(directory, at, kCentralHeaderSize) || little(directory.data() + at, 4) != kCentralHeaderSignature) {
        return false;
    }
    const uint8_t* header = directory.data() + at;
    const uint64_t nameLength = little(header + 28, 2);
    const uint64_t extraLength = little(header + 30, 2);
    const uint64_t commentLength = little(header + 32, 2);
    if (!fits(directory, at + kCentralHeaderSize, nameLength + extraLength + commentLength)) {
        return false;
    }
    member.method = uint16_t(little(header + 10, 2));
    member.entry.crc32 = uint32_t(little(header + 16, 4));
    member.entry.compressedSize = little(header + 20, 4);
    member.entry.uncompressedSize = little(header + 24, 4);
    member.entry.localHeaderOffset = little(header + 42, 4);
    member.name.assign(reinterpret_cast<const char*>(header + kCentralHeaderSize), nameLength);
    const bool dosDirectory = (little(header + 38, 1) & 0x10) != 0;
    member.directory = dosDirectory || (!member.name.empty() && member.name.back() == '/');
    at += kCentralHeaderSize + nameLength + extraLength + commentLength;
    // Has to come last, since it looks for all ones in the 32-bit values stored above and
    // overwrites them.
    return readZip64Extra(header + kCentralHeaderSize + nameLength, extraLength, member.entry);
}

bool inflateRaw(const uint8_t* source, uint64_t sourceSize, uint8_t* buffer, uint64_t size) {
    z_stream stream{};
    // Negative window bits select raw deflate data, as zip members carry no zlib header or
    // checksum trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return false;
    }
    // zlib counts in uInt, so larger inputs and outputs are handed over in pieces of at most this
    // size.
    constexpr uint64_t kChunk = std::numeric_limits<uInt>::max();
    stream.next_in = const_cast<Bytef*>(source);
    stream.next_out = buffer;
    uint64_t inLeft = sourceSize;
    uint64_t outLeft = size;
    int result = Z_OK;
    while (result == Z_OK) {
        const uInt in = uInt(std::min(inLeft, kChunk));
        const uInt out = uInt(std::min(outLeft, kChunk));
        stream.avail_in = in;
        stream.avail_out = out;
        result = inflate(&stream, Z_NO_FLUSH);
        inLeft -= in - stream.avail_in;
        outLeft -= out - stream.avail_out;
        if (result == Z_OK && in == stream.avail_in && out == stream.avail_out) {
            break; // no progress: input or room used up
        }
    }
    inflateEnd(&stream);
    // Success needs both the end of the stream and a full buffer; a member that unpacks to fewer
    // bytes than listed is refused.
    return result == Z_STREAM_END && outLeft == 0;
}

} // namespace

bool zipMethodOf(uint16_t number, ZipMethod& method) {
    switch (number) {
        case 0:
            method = ZipMethod::Stored;
            return true;
        case 8:
            method = ZipMethod::Deflate;
            return true;
        case 93:
            method = ZipMethod::Zstd;
            return true;
        default:
            return false;
    }
}

// Use `members` only when this returns true: a bad record ends the reading and leaves the ones
// before it in the list.
bool readZipDirectory(std::span<const uint8_t> archive, std::vector<ZipMember>& members) {
    Directory directory;
    if (!readDirectoryRecord(archive, directory) || !fits(archive, directory.offset, directory.size)) {
        return false;
    }
    const std::span<const uint8_t> records = archive.subspan(directory.offset, directory.size);
    // Each record takes at least its fixed header, which bounds the count.
    if (directory.count > records.size() / kCentralHeaderSize) {
        return false;
    }
    members.clear();
    members.reserve(directory.count);
    uint64_t at = 0;
    for (uint64_t i = 0; i < directory.count; i++) {
        ZipMember member;
        if (!readMember(records, at, member)) {
            return false;
        }
        members.push_back(std::move(member));
    }
    return true;
}

// The buffer may be larger than the member; only uncompressedSize bytes are asked of the decoders.
bool loadZipMember(std::span<const uint8_t> archive, const ZipEntry& entry, uint8_t* buffer, uint64_t size) {
    if (size < entry.uncompressedSize || !fits(archive, entry.localHeaderOffset, kLocalHeaderSize)) {
        return false;
    }
    const uint8_t* header = archive.data() + entry.localHeaderOffset;
    if (little(header, 4) != kLocalHeaderSignature) {
        return false;
    }
    // The name and extra lengths come from the local header, as they can differ from those in the
    // central directory. A header at 1000 with lengths 12 and 28 puts the data at 1000 + 30 + 12 +
    // 28 = 1070.
    const uint64_t dataStart =
        entry.localHeaderOffset + kLocalHeaderSize + little(header + 26, 2) + little(header + 28, 2);
    if (!fits(archive, dataStart, entry.compressedSize)) {
        return false;
    }
    const uint8_t* data = archive.data() + dataStart;
    switch (entry.method) {
        case ZipMethod::Stored:
            if (entry.compressedSize != entry.uncompressedSize) {
                return false;
            }
            if (entry.uncompressedSize > 0) {
                std::memcpy(buffer, data, entry.uncompressedSize);
            }
            return true;
        case ZipMethod::Deflate:
            return inflateRaw(data, entry.compressedSize, buffer, entry.uncompressedSize);
        case ZipMethod::Zstd: {
            const size_t written = ZSTD_decompress(buffer, entry.uncompressedSize, data, entry.compressedSize);
            // The error test comes first because zstd returns its errors in the same size_t as the
            // byte count.
            return !ZSTD_isError(written) && written == entry.uncompressedSize;
        }
    }
    return false;
}

// The positions are iterators into `entries`, so only iterators of the same FileSystemZip may be
// compared.
bool FileSystemZipIterator::equals(const FileSystemIteratorImplementation& other) const {
    const auto* zip = dynamic_cast<const FileSystemZipIterator*>(&other);
    return zip != nullptr && zip->position == position;
}

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& path, const std::string& baseFolder) {
    auto fileSystem = std::make_unique<FileSystemZip>(path, baseFolder);
    return fileSystem->isLoaded() ? std::move(fileSystem) : nullptr;
}

// The added '/' makes the prefix end at a folder name: "pack" becomes "pack/", which does not
// match "pack2/a.png".
FileSystemZip::FileSystemZip(const std::filesystem::path& path, const std::string& baseFolder)
    : path(path), baseFolder(baseFolder.empty() ? std::string() : baseFolder + "/") {
    loaded = file.open(path) && listMembers();
    // Taken after the listing has filled `entries`. It is also set when loading failed; begin()
    // then equals end(), as nothing was listed.
    endIterator = std::make_shared<FileSystemZipIterator>(entries.cend());
}

// A later member of a name replaces an earlier one.
bool FileSystemZip::listMembers() {
    std::vector<ZipMember> members;
    if (!readZipDirectory({file.data(), file.size()}, members)) {
        return false;
    }
    for (ZipMember& member : members) {
        // Done before the prefix test, because baseFolder ends in '/' and lookups expect that
        // separator.
        std::replace(member.name.begin(), member.name.end(), '\\', '/');
        if (member.directory || member.name.compare(0, baseFolder.size(), baseFolder) != 0) {
            continue;
        }
        if (!zipMethodOf(member.method, member.entry.method)) {
            continue;
        }
        // Keys are relative to the base folder: with "pack/", the member "pack/a/b.png" is stored
        // as "a/b.png".
        entries[member.name.substr(baseFolder.size())] = member.entry;
    }
    return true;
}

FileSystemIterator FileSystemZip::begin() {
    return FileSystemIterator(std::make_shared<FileSystemZipIterator>(entries.cbegin()));
}

FileSystemIterator FileSystemZip::end() {
    return FileSystemIterator(endIterator);
}

// The name has to equal a key exactly, with '/' as separator; it is not normalised here.
bool FileSystemZip::load(const std::string& name, uint8_t* buffer, uint64_t size) {
    const auto found = entries.find(name);
    return found != entries.end() && loadZipMember({file.data(), file.size()}, found->second, buffer, size);
}

uint64_t FileSystemZip::getSize(const std::string& name) {
    const auto found = entries.find(name);
    return found == entries.end() ? 0 : found->second.uncompressedSize;
}

bool FileSystemZip::exists(const std::string& name) {
    return entries.contains(name);
}

} // namespace Glint
