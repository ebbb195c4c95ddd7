// A texture's dump: its TMEM, the RDRAM bytes its texels and palette were
// loaded from and JSON descriptions of the draw tile and the loads, named
// after the hash. The files are made in memory and written together.
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "textures/tmem_hasher.h"

namespace Glint {

namespace {

// One file of a dump, held in memory until writeAll puts it behind the shared base name; contents
// may be raw bytes or JSON text.
struct DumpFile {
    std::string suffix;
    std::string contents;
};

// The string is only a byte container: the explicit length keeps zero bytes, where a conversion
// from a C string would stop.
std::string bytesOf(const uint8_t* data, uint64_t size) {
    return std::string(reinterpret_cast<const char*>(data), size_t(size));
}

std::string jsonText(const nlohmann::json& value) {
    return value.dump(4) + "\n";
}

// Each inner list starts with a string, so the braces build a JSON object. nlohmann::json sorts
// its keys, so the order in the file is not the order written here.
nlohmann::json loadToJson(const LoadOperation& load) {
    return {{"tile", tileToJson(load.tile)},
            {"type", loadTypeToJson(load.type)},
            {"texture", textureImageToJson(load.texture)}};
}

// RDRAM from `start`, `length` bytes, cut at its end; nothing for a range
// that starts outside it or has no length.
std::string rdramRange(const TMEMContents& contents, int64_t start, int64_t length) {
    // The sign checks have to come before the casts, which would turn a negative start or length
    // into a huge unsigned number.
    if (contents.rdram == nullptr || length <= 0 || start < 0 || uint64_t(start) >= contents.rdramSize) {
        return {};
    }
    // With an rdramSize of 0x400000, a start of 0x3FFFF0 and a length of 64 give 16 bytes.
    const uint64_t size = std::min<uint64_t>(uint64_t(length), contents.rdramSize - uint64_t(start));
    return bytesOf(contents.rdram + start, size);
}

// Empty bytes add no file, so a dump can hold a load's JSON without its RDRAM file.
void addBytes(std::vector<DumpFile>& files, const char* suffix, std::string bytes) {
    if (!bytes.empty()) {
        files.push_back({suffix, std::move(bytes)});
    }
}

// The RDRAM the texture's texels came from, by the kind of the last load of
// the draw tile's first word.
void addTextureSource(std::vector<DumpFile>& files, const TMEMContents& contents, const TileDescriptor& tile,
                      uint16_t width, uint16_t height) {
    const LoadOperation& load = contents.loadOperationByTmem[tile.tmem % kTMEMWords];
    const int64_t siz = load.texture.siz & 3;
    // Bytes per row of the source image: siz 0 to 3 means 4, 8, 16 or 32 bits a texel, so width <<
    // siz counts half bytes and >> 1 turns them into bytes. A width of 64 gives 32, 64, 128 or
    // 256.
    int64_t stride = (int64_t(load.texture.width) << siz) >> 1;
    const int64_t first = ((int64_t(load.tile.uls) >> 2) << siz) >> 1;
    int64_t start = load.texture.address;
    int64_t loaded = 0;
    // Tile corners carry two fraction bits, hence the >> 2. For a 16-bit image 64 texels wide, ult
    // 32 and lrt 60 are rows 8 to 15: start moves by 8 * 128 bytes plus first, and loaded is 8 *
    // 128 = 1024.
    if (load.type == LoadType::Tile) {
        start += (int64_t(load.tile.ult) >> 2) * stride + first;
        loaded = ((int64_t(load.tile.lrt) >> 2) - (int64_t(load.tile.ult) >> 2) + 1) * stride;
    } else if (load.type == LoadType::Block) {
        start += int64_t(load.tile.ult) * stride + first;
        // Whole 64-bit words, the last one included: at siz 2 a word holds four texels, so lrs -
        // uls = 1023 gives 255 * 8 + 8 = 2048 bytes.
        loaded =
            ((int64_t(load.tile.lrs) - int64_t(load.tile.uls)) >> (4 - std::min<int64_t>(load.tile.siz, 3))) * 8 + 8;
        // The draw tile's line counts 64-bit words. Raising the stride has to wait until start is
        // computed, which needs the image's own stride.
        stride = std::max<int64_t>(stride, int64_t(tile.line) * 8);
    }
    // The draw tile may use another texel size than the load, so the drawn row is measured
    // separately and the larger extent wins.
    const int64_t drawnRow = (int64_t(width) << (tile.siz & 3)) >> 1;
    const int64_t size = std::max(loaded, int64_t(height) * std::max(stride, drawnRow));
    if (size != 0) {
        addBytes(files, ".rice.rdram", rdramRange(contents, start, size));
        files.push_back({".rice.json", jsonText(loadToJson(load))});
    }
}

void addPaletteSource(std::vector<DumpFile>& files, const TMEMContents& contents, const TileDescriptor& tile) {
    // Palettes start at word 256 of TMEM. Only 4-bit tiles select one of sixteen, 16 words apart:
    // palette 3 starts at word 304.
    const uint32_t word = tile.siz != 0 ? 256 : 256 + uint32_t(tile.palette & 15) * 16;
    const LoadOperation& load = contents.loadOperationByTmem[word % kTMEMWords];
    const int64_t siz = load.texture.siz & 3;
    const int64_t stride = (int64_t(load.texture.width) << siz) >> 1;
    const int64_t s0 = int64_t(load.tile.uls) >> 2, t0 = int64_t(load.tile.ult) >> 2;
    const int64_t length = ((int64_t(load.tile.lrt) >> 2) - t0) * stride + ((int64_t(load.tile.lrs) >> 2) - s0) * 8 + 8;
    // A negative length passes this test, but rdramRange returns nothing for it. The JSON below is
    // written in either case.
    if (length != 0) {
        const int64_t start = int64_t(load.texture.address) + ((s0 << siz) >> 1) + t0 * stride;
        addBytes(files, ".rice.palette.rdram", rdramRange(contents, start, length));
    }
    files.push_back({".rice.palette.json", jsonText(loadToJson(load))});
}

const char* tlutText(uint32_t tlut) {
    return tlut == 0x8000 ? "RGBA16" : tlut == 0xC000 ? "IA16" : "None";
}

// Every file or none: a failure takes back the files already written.
bool writeAll(const std::filesystem::path& folder, const std::string& base, const std::vector<DumpFile>& files,
              std::string& failed) {
    std::vector<std::filesystem::path> written;
    for (const DumpFile& file : files) {
        const std::filesystem::path path = folder / (base + file.suffix);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.contents.data(), std::streamsize(file.contents.size()));
        // Closing flushes the buffered bytes, so the check below also catches a write that fails
        // only at that point, as well as a failed open.
        out.close();
        if (!out) {
            failed = path.string();
            // The overloads taking an error code do not throw on a file system error, so one
            // failed removal does not stop the others.
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            for (const std::filesystem::path& done : written) {
                std::filesystem::remove(done, ignored);
            }
            return false;
        }
        written.push_back(path);
    }
    return true;
}

} // namespace

// Fields go out as the descriptor holds them: the corners keep the fraction bits that
// addTextureSource shifts away.
nlohmann::json tileToJson(const TileDescriptor& tile) {
    return {{"fmt", tile.fmt},         {"siz", tile.siz},       {"line", tile.line},     {"tmem", tile.tmem},
            {"palette", tile.palette}, {"cms", tile.cms},       {"cmt", tile.cmt},       {"masks", tile.masks},
            {"maskt", tile.maskt},     {"shifts", tile.shifts}, {"shiftt", tile.shiftt}, {"uls", tile.uls},
            {"ult", tile.ult},         {"lrs", tile.lrs},       {"lrt", tile.lrt}};
}

nlohmann::json textureImageToJson(const ImageRecord& image) {
    return {{"address", image.address}, {"fmt", image.fmt}, {"siz", image.siz}, {"width", image.width}};
}

// The enum's number indexes the table, so the order of the texts must follow LoadType; a value out
// of range reads as the first text.
nlohmann::json loadTypeToJson(LoadType type) {
    static const char* const texts[] = {"Tile", "Block", "TLUT"};
    const uint32_t value = uint32_t(type);
    return texts[value < 3 ? value : 0];
}

nlohmann::json tlutTypeToJson(TLUTType type) {
    static const char* const texts[] = {"None", "RGBA16", "IA16"};
    const uint32_t value = uint32_t(type);
    return texts[value < 3 ? value : 0];
}

void TMEMHasher::dumpTexture(uint64_t hash, const TMEMContents& contents, const TileDescriptor& tile, uint16_t width,
                             uint16_t height, uint32_t tlut) {
    // The hash is recorded before anything is written, so each hash is tried once and a failed
    // dump is not repeated.
    if (!dumpedHashes.insert(hash).second) {
        return;
    }
    // Sixteen hex digits, ".v", at most ten digits of a 32-bit version and the terminator take 29
    // bytes.
    char base[32];
    std::snprintf(base, sizeof(base), "%016llx.v%u", static_cast<unsigned long long>(hash), kTextureHashVersion);
    std::vector<DumpFile> files;
    files.push_back({".tmem", bytesOf(contents.tmem, kTMEMSize)});
    addTextureSource(files, contents, tile, width, height);
    if (tlut != 0) {
        addPaletteSource(files, contents, tile);
    }
    const nlohmann::json drawn = {
        {"tile", tileToJson(tile)}, {"width", width}, {"height", height}, {"tlut", tlutText(tlut)}};
    files.push_back({".tile.json", jsonText(drawn)});
    std::string failed;
    // writeAll stands first so that it runs for every dump; the folder comparison only silences
    // repeated messages about the same folder.
    if (!writeAll(dumpFolder, base, files, failed) && dumpFolder != unwritableFolder) {
        unwritableFolder = dumpFolder;
        std::fprintf(stderr, "[brx][textures] Textures are not dumped into %s: %s cannot be written.\n",
                     dumpFolder.string().c_str(), failed.c_str());
    }
}

} // namespace Glint
