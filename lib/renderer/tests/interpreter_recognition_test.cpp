// Microcode recognition over synthetic segments: rows registered through the
// test seam, digests from xxhsum over the segment bytes in host word order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interpreter_fixture.h"

namespace Glint::test {

namespace {

// Checks how GBIManager picks a microcode record from the digests of a text and a data segment. A
// scene writes both segments, a test adds rows that tie a size and digest to build names, and
// recognise installs the rows, runs the lookup and hands back what it wrote to standard error. A
// build is chosen only when a text row and a data row both match and share a name. Rows must be
// added before recognise, because that is where they reach the manager.
constexpr uint32_t kTextSize = 0x200;
constexpr uint32_t kDataSize = 0x100;

struct RecognitionScene {
    RecognitionScene() {
        // Both segments must be in memory before text or data is called, since these hash what the
        // memory holds at that moment.
        writeSegment(rdram, kText, kTextSize, 11);
        writeSegment(rdram, kData, kDataSize, 12);
    }
    // Hashes only the first size bytes, so rows of different sizes can match the same segment at
    // once.
    uint64_t text(uint32_t size) { return xxhsumOfSegment(rdram, kText, size); }
    uint64_t data(uint32_t size) { return xxhsumOfSegment(rdram, kData, size); }
    // Recognises with the rows so far; returns the record, the chosen name
    // (from the match line) and everything written to standard error.
    GBI* recognise(std::string& err) {
        // Installed before the capture begins, so err holds only what the lookup itself prints.
        rows.install(manager);
        testing::internal::CaptureStderr();
        GBI* gbi = manager.getGBIForUCode(rdram.base(), kText, kData);
        err = testing::internal::GetCapturedStderr();
        return gbi;
    }

    xlate::test::Rdram rdram;
    GBIManager manager{testBuilders()};
    RowSet rows;
};

// The full line including its newline; tests compare the whole captured output with it, so an
// extra message fails them too.
std::string matchLine(const char* name, int family) {
    char line[256];
    std::snprintf(line, sizeof line, "[brx][gbi] matched ucode: name='%s' enum=%d (text=0x%X data=0x%X)\n", name,
                  family, kText, kData);
    return line;
}

TEST(Recognition, CandidateChoice) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, std::vector<const char*>>> textRows; // size (0 = wrong hash), names
        std::vector<const char*> dataNames;
        const char* chosen;
    };
    // When a text row names two builds, the data row settles which is meant. If it names both, the
    // order in the text row decides: 1.00 stands second there and wins, although the data row
    // lists it first.
    const std::vector<Case> cases = {
        {"the longer prefix wins",
         {{0x80, {"F3DEX 0.95"}}, {0x180, {"F3DEX 1.23"}}},
         {"F3DEX 0.95", "F3DEX 1.23"},
         "F3DEX 1.23"},
        {"a longer row that does not match loses",
         {{0x80, {"F3DEX 0.95"}}, {0, {"F3DEX 1.23"}}},
         {"F3DEX 0.95", "F3DEX 1.23"},
         "F3DEX 0.95"},
        {"only 1.00 in the data row", {{0x100, {"F3DEX 0.96", "F3DEX 1.00"}}}, {"F3DEX 1.00"}, "F3DEX 1.00"},
        {"only 0.96 in the data row", {{0x100, {"F3DEX 0.96", "F3DEX 1.00"}}}, {"F3DEX 0.96"}, "F3DEX 0.96"},
        {"both shared: the later text candidate",
         {{0x100, {"F3DEX 0.96", "F3DEX 1.00"}}},
         {"F3DEX 1.00", "F3DEX 0.96"},
         "F3DEX 1.00"},
    };
    for (const Case& c : cases) {
        RecognitionScene scene;
        for (const auto& [size, names] : c.textRows) {
            // Flipping one bit of the true digest gives a row of 0x1C0 bytes, longer than its
            // rival of 0x80, that cannot match. This shows that length counts only among matching
            // rows.
            const uint64_t hash = size == 0 ? scene.text(0x1C0) ^ 1 : scene.text(size);
            RowSet& rows = scene.rows;
            std::vector<const char*> list = names;
            // The names are passed as a braced list written out here, so a case may give one or
            // two names and no more.
            if (list.size() == 1) {
                rows.add(true, size == 0 ? 0x1C0 : size, hash, {list[0]});
            } else {
                rows.add(true, size, hash, {list[0], list[1]});
            }
        }
        if (c.dataNames.size() == 1) {
            scene.rows.add(false, kDataSize, scene.data(kDataSize), {c.dataNames[0]});
        } else {
            scene.rows.add(false, kDataSize, scene.data(kDataSize), {c.dataNames[0], c.dataNames[1]});
        }
        std::string err;
        GBI* gbi = scene.recognise(err);
        ASSERT_NE(gbi, nullptr) << c.name;
        EXPECT_EQ(err, matchLine(c.chosen, 6)) << c.name;
        EXPECT_EQ(gbi->family, GBIFamily::F3DEX) << c.name;
    }
}

TEST(Recognition, FailuresReturnNullWithTheirReason) {
    const std::string noMatch =
        "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n";
    struct Case {
        const char* name;
        bool textMatches, dataMatches, consoleOrder, shared;
        std::string err;
    };
    // The first three cases give the same message, whichever segment failed. Only the last gets
    // past the digests: both rows match, but 1.23 and 1.21 have no name in common.
    const std::vector<Case> cases = {
        {"text matches nothing", false, true, false, true, noMatch},
        {"data matches nothing", true, false, false, true, noMatch},
        {"hashed in the console's byte order", true, true, true, true, noMatch},
        {"no shared candidate", true, true, false, false,
         "Unable to find a GBI that is shared between the text and data segment. Is the GBI database configured "
         "incorrectly?\n"},
    };
    for (const Case& c : cases) {
        RecognitionScene scene;
        // The digest is taken in the order the case asks for, then spoilt by one bit if the text
        // is not to match. In console order both rows hold digests that the lookup, which hashes
        // host word order, does not find.
        const uint64_t text = xxhsumOfSegment(scene.rdram, kText, 0x100, c.consoleOrder) ^ (c.textMatches ? 0 : 1);
        const uint64_t data = xxhsumOfSegment(scene.rdram, kData, kDataSize, c.consoleOrder) ^ (c.dataMatches ? 0 : 1);
        scene.rows.add(true, 0x100, text, {"F3DEX 1.23"});
        scene.rows.add(false, kDataSize, data, {c.shared ? "F3DEX 1.23" : "F3DEX 1.21"});
        std::string err;
        EXPECT_EQ(scene.recognise(err), nullptr) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
    }
}

TEST(Recognition, AFamilyIsFilledOnceAndTakesEachBuildsFlags) {
    RecognitionScene scene;
    // Compared as a difference at the end, so tables built by tests that ran earlier in the
    // process do not count.
    const int before = familyTableBuilds();
    scene.rows.add(true, 0x100, scene.text(0x100), {"F3DEX 1.23"});
    scene.rows.add(false, kDataSize, scene.data(kDataSize), {"F3DEX 1.23"});
    std::string err;
    GBI* first = scene.recognise(err);
    ASSERT_NE(first, nullptr);
    // Has to be checked before the second lookup, which rewrites the flags of this same record.
    EXPECT_EQ(first->flags, 0u);

    // The same segments and digests, now tied to another build of the family. Installing these
    // rows in the same manager lets the second lookup meet the record that is already filled.
    RowSet other;
    other.add(true, 0x100, scene.text(0x100), {"F3DLX.NoN 1.23"});
    other.add(false, kDataSize, scene.data(kDataSize), {"F3DLX.NoN 1.23"});
    other.install(scene.manager);
    GBI* second = scene.manager.getGBIForUCode(scene.rdram.base(), kText, kData);
    // One record serves the whole family, so from here on first also shows the flags of the later
    // build.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->flags, 0x0101u); // LX and NoN
    EXPECT_EQ(familyTableBuilds() - before, 1);
}

TEST(Recognition, PointLightingAndTheHFlagReachTheRecord) {
    RecognitionScene scene;
    scene.rows.add(true, 0x100, scene.text(0x100), {"F3DZEX2.NoN.fifo 2.08J"});
    scene.rows.add(false, kDataSize, scene.data(kDataSize), {"F3DZEX2.NoN.fifo 2.08J"});
    std::string err;
    GBI* gbi = scene.recognise(err);
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->pointLighting, 1u);
    // Only the NoN bit, 0x0100; the LX bit, 0x0001, seen in the F3DLX.NoN build is absent.
    EXPECT_EQ(gbi->flags, 0x0100u);
    EXPECT_EQ(gbi->family, GBIFamily::F3DZEX2);
}

TEST(Recognition, AnUnsupportedBuildIsTreatedAsUnrecognised) {
    RecognitionScene scene;
    scene.rows.add(true, 0x100, scene.text(0x100), {"L3DEX 1.00"});
    scene.rows.add(false, kDataSize, scene.data(kDataSize), {"L3DEX 1.00"});
    std::string err;
    EXPECT_EQ(scene.recognise(err), nullptr);
    // The rows do match, so the match line still comes first, with family 0, and the refusal
    // follows it. The caller gets null just as for an unknown microcode.
    EXPECT_EQ(err, matchLine("L3DEX 1.00", 0) +
                       "[brx][gbi] ucode 'L3DEX 1.00' is not supported in HLE; its display lists are not run\n");
}

TEST(Recognition, TheRDPOnlyRecordIsRecordOne) {
    RecognitionScene scene;
    // Needs no rows and no digest: nothing has been installed in this manager.
    GBI* rdp = scene.manager.getRDPOnlyGBI();
    EXPECT_EQ(rdp->family, GBIFamily::RDPOnly);
    EXPECT_NE(rdp->handlers[0x29], nullptr);
    EXPECT_EQ(scene.manager.getRDPOnlyGBI(), rdp);
}

TEST(Recognition, AnAllOnesRowPrintsTheDigestToLearn) {
    RecognitionScene scene;
    // A digest of all ones asks the manager to print the real digest for the size given in the
    // row.
    scene.rows.add(true, 0x100, 0xFFFFFFFFFFFFFFFFull, {"F3DEX 1.23"});
    scene.rows.add(false, kDataSize, scene.data(kDataSize), {"F3DEX 1.23"});
    scene.rows.install(scene.manager);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    scene.manager.getGBIForUCode(scene.rdram.base(), kText, kData);
    const std::string out = testing::internal::GetCapturedStdout();
    // The text is not compared, but the call is needed to end the capture and restore standard
    // error for later tests.
    testing::internal::GetCapturedStderr();
    char expected[64];
    std::snprintf(expected, sizeof expected, "HASH: 0x%016llXULL SIZE: 0x100\n",
                  static_cast<unsigned long long>(scene.text(0x100)));
    EXPECT_EQ(out, expected);
}

// The name diagnostic reads console bytes and words of the data segment.
TEST(Recognition, TheNameDiagnosticOfAnUnknownMicrocode) {
    struct Case {
        const char* name;
        const char* text;
        std::string err;
    };
    // The sizes follow from the numbers written below: 0x1000 + 0x38F + 1 is 0x1390, and 0x1800 +
    // 0xBF + 1 is 0x18C0. In the last case the name starts at RSP, past the two leading letters,
    // and stops before the byte 0x01.
    const std::vector<Case> cases = {
        {"no name", "nothing here", ""},
        {"F3DEX 2.x gives both sizes", "RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999\n",
         "Detected name in data: RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999\n"
         "Detected text size is 0x1390\nEstimated data size is 0x420\n"},
        {"S2DEX 2.x gives the text size", "RSP Gfx ucode S2DEX  fifo 2.08  Yoshitaka Yasumoto 1999\n",
         "Detected name in data: RSP Gfx ucode S2DEX  fifo 2.08  Yoshitaka Yasumoto 1999\n"
         "Detected text size is 0x18C0\n"},
        {"a short name only", "xxRSP\x01", "Detected name in data: RSP\n"},
    };
    for (const Case& c : cases) {
        xlate::test::Rdram rdram;
        const std::string text = c.text;
        rdram.set_bytes(0x80000000 | (kData + 0x100),
                        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        // All the numbers are written for every case, so which sizes are printed depends on the
        // name alone. The text above must end before offset 0x31C, the lowest of them.
        rdram.set_u32(0x80000000 | (kData + 0x410), 0x1000);
        rdram.set_u16(0x80000000 | (kData + 0x414), 0x38F);
        rdram.set_u16(0x80000000 | (kData + 0x380), 0x420);
        rdram.set_u32(0x80000000 | (kData + 0x31C), 0x1800);
        rdram.set_u16(0x80000000 | (kData + 0x320), 0xBF);
        testing::internal::CaptureStderr();
        GBIManager::detectUCodeName(rdram.base(), kData);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.name;
    }
}

} // namespace

} // namespace Glint::test
