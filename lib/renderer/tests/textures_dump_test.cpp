// Texture dumps over hand-made load records: the files of a Tile, a Block
// and a TLUT load with their sizes and JSON, the name of a hash with leading
// zeros, and a folder that cannot take the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testsupport/files.h"
#include "textures/tmem_hasher.h"

namespace Glint::test {
namespace {

namespace fs = std::filesystem;

// Drops every upload, so hashAndQueue can run without a device and only its dumping shows.
struct NoQueue : TextureUploadQueue {
    void queueGPUUpload(uint64_t, uint64_t, const uint8_t*, int32_t, uint32_t, uint32_t, uint32_t,
                        const TileDescriptor&, bool) override {}
};

// Gives each test its own TMEM, load records and RDRAM. The 4,096 bytes of TMEM are 512 words of 8
// bytes, with one load record for each word. RDRAM bytes mix in the high part of their address, so
// a range read 256 bytes off differs: 0x1000 holds 0x10 and 0x1100 holds 0x11.
struct DumpScene {
    DumpScene() : tmem(4096), loads(512), rdram(0x10000) {
        for (size_t i = 0; i < tmem.size(); i++) {
            tmem[i] = uint8_t(i * 13);
        }
        for (size_t i = 0; i < rdram.size(); i++) {
            rdram[i] = uint8_t(i ^ (i >> 8));
        }
    }
    // The result points into the scene's vectors, so the scene must outlive it and the vectors
    // must not be resized while it is in use.
    TMEMContents contents() const { return {tmem.data(), loads.data(), rdram.data(), rdram.size()}; }
    std::vector<uint8_t> bytesAt(uint32_t start, uint32_t length) const {
        return {rdram.begin() + start, rdram.begin() + start + length};
    }

    std::vector<uint8_t> tmem;
    std::vector<LoadOperation> loads;
    std::vector<uint8_t> rdram;
};

// Sets the texel size in both the image and the tile, and leaves the remaining tile fields at
// their defaults. loadJson spells the same record as text with those fields as 0, so the two must
// change together.
LoadOperation loadOf(LoadType type, uint32_t address, uint8_t siz, uint16_t width, uint16_t uls, uint16_t ult,
                     uint16_t lrs, uint16_t lrt) {
    LoadOperation load;
    load.type = type;
    load.texture = {address, 0, siz, width};
    load.tile.siz = siz;
    load.tile.uls = uls;
    load.tile.ult = ult;
    load.tile.lrs = lrs;
    load.tile.lrt = lrt;
    return load;
}

// The JSON a dump file must hold, as the text it must be written as: four
// spaces, sorted keys, one newline.
void expectJson(const fs::path& file, const std::string& expected) {
    const std::string text = xlate::test::read_text(file);
    // Parsing and dumping again brings the expected text to the required layout, since nlohmann's
    // default object keeps its keys sorted. The comparison is then byte for byte, spacing
    // included.
    EXPECT_EQ(text, nlohmann::json::parse(expected).dump(4) + "\n") << file;
    const std::string check = "python3 -m json.tool '" + file.string() + "' > /dev/null";
    // A second, independent parser must accept the file as well. This needs python3 on the path,
    // and any non-zero exit status fails the check.
    EXPECT_EQ(std::system(check.c_str()), 0) << file;
}

std::map<std::string, uintmax_t> filesIn(const fs::path& folder) {
    std::map<std::string, uintmax_t> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // A folder is listed with size 0, because file_size is not meaningful for it; the listing
        // does not descend into it.
        files[entry.path().filename().string()] = entry.is_regular_file() ? entry.file_size() : 0;
    }
    return files;
}

std::string loadJson(const char* type, uint32_t address, int siz, int width, int uls, int ult, int lrs, int lrt) {
    return std::string(R"({"type": ")") + type + R"(", "texture": {"address": )" + std::to_string(address) +
           R"(, "fmt": 0, "siz": )" + std::to_string(siz) + R"(, "width": )" + std::to_string(width) +
           R"(}, "tile": {"fmt": 0, "siz": )" + std::to_string(siz) +
           R"(, "line": 0, "tmem": 0, "palette": 0, "cms": 0, "cmt": 0, "masks": 0, "maskt": 0, "shifts": 0,
               "shiftt": 0, "uls": )" +
           std::to_string(uls) + R"(, "ult": )" + std::to_string(ult) + R"(, "lrs": )" + std::to_string(lrs) +
           R"(, "lrt": )" + std::to_string(lrt) + "}}";
}

TEST(TextureDumpTest, TileBlockAndTLUTLoadsWriteTheirFiles) {
    struct Case {
        const char* name;
        LoadOperation texels;  // the last load of the draw tile's first word
        LoadOperation palette; // of the palette's word, for a TLUT mode
        TileDescriptor tile;   // the draw call's
        uint16_t width, height;
        uint32_t tlut;
        // These are worked out by hand for each case, not taken from the dumper, so they check its
        // address arithmetic.
        uint32_t rdramStart, rdramSize;     // what .rice.rdram must hold
        uint32_t paletteStart, paletteSize; // .rice.palette.rdram
        std::string riceJson, paletteJson;
        const char* tlutText;
    };
    TileDescriptor rgba16;
    rgba16.siz = 2;
    rgba16.line = 4;
    TileDescriptor ci8;
    ci8.fmt = 2;
    ci8.siz = 1;
    ci8.line = 2;
    TileDescriptor ci4;
    ci4.fmt = 2;
    // The texels sit at word 64 and palette 3 starts at word 256 + 48 = 304, so the two load
    // records of this case cannot be confused.
    ci4.tmem = 0x40;
    ci4.palette = 3;
    // A Tile load counts its coordinates in quarter texels: ult 8 is row 2 and uls 4 is texel 1,
    // so reading starts 2 x 128 + 2 bytes in. A Block load's ult is a whole row: 3 gives 3 x 32
    // bytes. The Block case also shows that the size follows the drawn rows when they need more
    // than was loaded.
    const Case cases[] = {
        // Rows 2 to 5 of a 64-texel image from texel 1: 4 x 128 bytes.
        {"Tile",
         loadOf(LoadType::Tile, 0x1000, 2, 64, 4, 8, 60, 20),
         {},
         rgba16,
         16,
         4,
         0,
         0x1000 + 2 * 128 + 2,
         512,
         0,
         0,
         loadJson("Tile", 0x1000, 2, 64, 4, 8, 60, 20),
         "",
         "None"},
        // 256 bytes loaded, but 10 rows of 32 bytes drawn.
        {"Block",
         loadOf(LoadType::Block, 0x2000, 1, 32, 0, 3, 255, 0x100),
         {},
         ci8,
         32,
         10,
         0,
         0x2000 + 3 * 32,
         320,
         0,
         0,
         loadJson("Block", 0x2000, 1, 32, 0, 3, 255, 256),
         "",
         "None"},
        // Texels last written by a palette load: 4 rows of the drawn 8 bytes;
        // the palette's 16 entries at word 256 + 3 x 16.
        {"TLUT", loadOf(LoadType::TLUT, 0x2800, 2, 4, 0, 0, 28, 0), loadOf(LoadType::TLUT, 0x3000, 2, 16, 0, 0, 60, 0),
         ci4, 16, 4, 0xC000, 0x2800, 32, 0x3000, 128, loadJson("TLUT", 0x2800, 2, 4, 0, 0, 28, 0),
         loadJson("TLUT", 0x3000, 2, 16, 0, 0, 60, 0), "IA16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DumpScene scene;
        scene.loads[c.tile.tmem] = c.texels;
        // For the cases without a TLUT this puts an empty record at word 256, and no palette files
        // are expected from it.
        scene.loads[256 + c.tile.palette * 16] = c.palette;
        TMEMHasher hasher;
        hasher.dumpFolder = xlate::test::fresh_dir("texture-dump");
        const uint64_t hash = 0x0123456789ABCDEFull;
        hasher.dumpTexture(hash, scene.contents(), c.tile, c.width, c.height, c.tlut);
        const std::string base = "0123456789abcdef.v5";
        // JSON files are listed with size 0 because their text is compared in full further down;
        // the loop below zeroes the sizes found to match. Comparing whole maps also catches any
        // extra file.
        std::map<std::string, uintmax_t> expected = {{base + ".tmem", 4096},
                                                     {base + ".rice.rdram", c.rdramSize},
                                                     {base + ".rice.json", 0},
                                                     {base + ".tile.json", 0}};
        if (c.tlut != 0) {
            expected[base + ".rice.palette.rdram"] = c.paletteSize;
            expected[base + ".rice.palette.json"] = 0;
        }
        std::map<std::string, uintmax_t> files = filesIn(hasher.dumpFolder);
        for (auto& [name, size] : files) {
            if (name.ends_with(".json")) {
                size = 0;
            }
        }
        EXPECT_EQ(files, expected);
        const fs::path at = hasher.dumpFolder / base;
        EXPECT_EQ(xlate::test::read_bytes(at.string() + ".tmem"), scene.tmem);
        EXPECT_EQ(xlate::test::read_bytes(at.string() + ".rice.rdram"), scene.bytesAt(c.rdramStart, c.rdramSize));
        expectJson(at.string() + ".rice.json", c.riceJson);
        const nlohmann::json drawn = {
            {"tile", tileToJson(c.tile)}, {"width", c.width}, {"height", c.height}, {"tlut", c.tlutText}};
        expectJson(at.string() + ".tile.json", drawn.dump());
        // tileToJson produced the expected text too, so an error in it would show on both sides.
        // This compares one field with the tile itself.
        EXPECT_EQ(nlohmann::json::parse(xlate::test::read_text(at.string() + ".tile.json"))["tile"]["palette"],
                  c.tile.palette);
        if (c.tlut != 0) {
            EXPECT_EQ(xlate::test::read_bytes(at.string() + ".rice.palette.rdram"),
                      scene.bytesAt(c.paletteStart, c.paletteSize));
            expectJson(at.string() + ".rice.palette.json", c.paletteJson);
        }
        // Once per hash.
        fs::remove(at.string() + ".tmem");
        hasher.dumpTexture(hash, scene.contents(), c.tile, c.width, c.height, c.tlut);
        EXPECT_FALSE(fs::exists(at.string() + ".tmem"));
    }
}

TEST(TextureDumpTest, HashesKeepTheirLeadingZerosAndSizesStayInRange) {
    DumpScene scene;
    NoQueue queue;
    TMEMHasher hasher;
    hasher.dumpFolder = xlate::test::fresh_dir("texture-dump");
    // Five hex digits are padded with eleven zeros to the full sixteen, which keeps all names the
    // same length.
    hasher.dumpTexture(0xABCDEull, scene.contents(), {}, 4, 4, 0);
    EXPECT_TRUE(fs::exists(hasher.dumpFolder / "00000000000abcde.v5.tmem"));
    // The hasher dumps only sizes of 1 to 4,096 a side.
    TileDescriptor tile;
    tile.siz = 1;
    tile.line = 1;
    // Of these three sizes only the last, 4096 x 1, is in range. 4097 is one past the limit and 8
    // x 0 has an empty side, so the count stays at the one hash dumped above and then goes to two.
    hasher.hashAndQueue(scene.contents(), tile, queue, 1, 4097, 1, 0);
    hasher.hashAndQueue(scene.contents(), tile, queue, 1, 8, 0, 0);
    EXPECT_EQ(hasher.dumpedHashes.size(), 1u);
    hasher.hashAndQueue(scene.contents(), tile, queue, 1, 4096, 1, 0);
    EXPECT_EQ(hasher.dumpedHashes.size(), 2u);
}

// A range past the end of RDRAM is cut there; one before its start is not
// written.
TEST(TextureDumpTest, RDRAMRangesStayInsideRDRAM) {
    DumpScene scene;
    TMEMHasher hasher;
    hasher.dumpFolder = xlate::test::fresh_dir("texture-dump");
    TileDescriptor tile;
    tile.siz = 2;
    // Rows 0 to 3 of 128 bytes would take 512 bytes, but only 0x100 are left between 0xFF00 and
    // the end of RDRAM at 0x10000.
    scene.loads[0] = loadOf(LoadType::Tile, 0xFF00, 2, 64, 0, 0, 0, 12);
    hasher.dumpTexture(0x1, scene.contents(), tile, 64, 4, 0);
    EXPECT_EQ(xlate::test::read_bytes(hasher.dumpFolder / "0000000000000001.v5.rice.rdram"),
              scene.bytesAt(0xFF00, 0x100));
    // A palette whose coordinates run backwards has a negative length.
    tile.siz = 1;
    // The load runs from 40 back to 0. The bytes are left out, but the record's JSON is still
    // written, so the odd load remains visible in the dump.
    scene.loads[256] = loadOf(LoadType::TLUT, 0x100, 2, 16, 40, 0, 0, 0);
    hasher.dumpTexture(0x2, scene.contents(), tile, 4, 4, 0x8000);
    EXPECT_FALSE(fs::exists(hasher.dumpFolder / "0000000000000002.v5.rice.palette.rdram"));
    EXPECT_TRUE(fs::exists(hasher.dumpFolder / "0000000000000002.v5.rice.palette.json"));
}

TEST(TextureDumpTest, AFolderThatCannotTakeTheFilesKeepsNoneAndSaysSoOnce) {
    DumpScene scene;
    TMEMHasher hasher;
    hasher.dumpFolder = xlate::test::fresh_dir("texture-dump");
    // The last file's name is taken by a folder.
    fs::create_directory(hasher.dumpFolder / "0000000000000001.v5.tile.json");
    testing::internal::CaptureStderr();
    hasher.dumpTexture(0x1, scene.contents(), {}, 4, 4, 0);
    // A different hash in the same folder still succeeds, so one failed dump does not stop the
    // later ones.
    hasher.dumpTexture(0x2, scene.contents(), {}, 4, 4, 0);
    const fs::path missing = hasher.dumpFolder / "missing";
    // The new folder is never created: the dumper must report it and not make it. Both dumps into
    // it fail but add only one message between them.
    hasher.dumpFolder = missing;
    hasher.dumpTexture(0x3, scene.contents(), {}, 4, 4, 0);
    hasher.dumpTexture(0x4, scene.contents(), {}, 4, 4, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    // dumpFolder has moved on by now, so the first folder is reached as the parent of the missing
    // one.
    const std::map<std::string, uintmax_t> left = filesIn(missing.parent_path());
    EXPECT_FALSE(left.contains("0000000000000001.v5.tmem"));
    EXPECT_TRUE(left.contains("0000000000000002.v5.tmem"));
    EXPECT_FALSE(fs::exists(missing));
    size_t lines = 0;
    for (size_t at = said.find("[brx][textures]"); at != std::string::npos; at = said.find("[brx][textures]", at + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, 2u) << said; // one for each folder
    // Failed dumps are recorded like successful ones: three of these four hashes left no files of
    // their own, yet all four are counted.
    EXPECT_EQ(hasher.dumpedHashes.size(), 4u);
}

} // namespace
} // namespace Glint::test
