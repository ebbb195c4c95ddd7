// A database resolved against the same pack as a folder and as archives of
// every kind: which file each entry names, its operation and shift, and the
// paths that must stay out of the pack.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "testsupport/files.h"
#include "textures/file_system_directory.h"
#include "textures/file_system_zip.h"
#include "textures/replacement_resolution.h"
#include "textures_pack_fixture.h"

namespace Glint::test {
namespace {

namespace fs = std::filesystem;
using O = ReplacementOperation;
using S = ReplacementShift;

// env/sky and textures/ui/logo exist as both .dds and .png, so an entry for either shows which of
// the two is picked. The ffffffffffffffff.txt member bears a hash that an entry asks for, under an
// extension that must not count. The two GAME# names serve the rice lookups at the end of the
// test.
const PackFiles kPack = {
    {"env/sky.dds", "sky dds"},
    {"env/sky.png", "sky png"},
    {"textures/ui/logo.dds", "logo dds"},
    {"textures/ui/logo.png", "logo png"},
    {"only.png", "only"},
    {"plain.png", "plain"},
    {"ui/a.dds", "a"},
    {"b.dds", "b"},
    {"c.dds", "c"},
    {"0123456789abcdef.dds", "automatic"},
    {"sub/FEDCBA9876543210.extra.PNG", "automatic upper"},
    {"ffffffffffffffff.txt", "not an image"},
    {"GAME#12345678#0#2_all.png", "rice"},
    {"GAME#nounderscore.png", "rice without key"},
};

// Hashes 04 to 08 must resolve to nothing: a missing file, a climbing path, an absolute path, a
// drive path and a link that leaves the pack. Hash 10 is claimed twice, and b.dds is also named
// under 12. The last four entries have no path, so their file is found by its name. There is no
// configuration key, which makes the default shift half.
const char* kDatabase = R"({
    "operationFilters": [{"wildcard": "*", "operation": "stall"}, {"wildcard": "ui/*", "operation": "preload"}],
    "shiftFilters": [{"wildcard": "*.png", "shift": "none"}],
    "textures": [
        {"path": "env/sky.PNG", "hashes": {"glint": "01"}},
        {"path": "textures\\ui\\logo.PNG", "hashes": {"glint": "02"}},
        {"path": "only", "hashes": {"glint": "03"}, "shift": "half"},
        {"path": "missing.dds", "hashes": {"glint": "04"}},
        {"path": "../outside", "hashes": {"glint": "05"}},
        {"path": "/abs/b", "hashes": {"glint": "06"}},
        {"path": "C:/b", "hashes": {"glint": "07"}},
        {"path": "link", "hashes": {"glint": "08"}},
        {"path": "ui/a.dds", "hashes": {"glint": "10"}},
        {"path": "b.dds", "hashes": {"glint": "10"}},
        {"path": "c.dds", "hashes": {"glint": "11"}, "operation": "stream"},
        {"path": "b.dds", "hashes": {"glint": "12"}},
        {"path": "plain.png", "hashes": {"glint": "13"}},
        {"hashes": {"glint": "0123456789abcdef"}},
        {"hashes": {"glint": "fedcba9876543210"}},
        {"hashes": {"glint": "ffffffffffffffff"}},
        {"hashes": {"glint": "1111111111111111"}}]})";

struct Expected {
    std::string path;
    O operation;
    S shift;
};
const std::map<uint64_t, Expected> kResolved = {
    {0x01, {"env/sky.dds", O::Stall, S::Half}},
    {0x02, {"textures/ui/logo.dds", O::Stall, S::Half}},
    {0x03, {"only.png", O::Stall, S::Half}}, // declared half over the filter's none
    {0x10, {"ui/a.dds", O::Preload, S::Half}},
    {0x11, {"c.dds", O::Stream, S::Half}},
    {0x12, {"b.dds", O::Stall, S::Half}},
    {0x13, {"plain.png", O::Stall, S::None}},
    {0x0123456789ABCDEF, {"0123456789abcdef.dds", O::Stall, S::Half}},
    // "*.png" does not match ".PNG": wildcards count case.
    {0xFEDCBA9876543210, {"sub/FEDCBA9876543210.extra.PNG", O::Stall, S::Half}},
};

// The enumerators index the name table in formName, so their order must stay the same as the order
// there.
enum class Form { Folder, Stored, DeflateZip64, PythonBackslashes, Zstd };

// Each archive form also holds members naming places outside the pack.
std::unique_ptr<FileSystem> makePack(Form form, const fs::path& folder) {
    const fs::path root = folder / "pack";
    writePackFolder(root, kPack);
    const fs::path archive = folder / "pack.glz";
    std::vector<PythonMember> python;
    std::vector<RawMember> raw;
    for (const auto& [name, bytes] : kPack) {
        // The Python archive stores names such as ui\a.dds, yet the expected paths use forward
        // slashes, so the archive reader has to convert them.
        std::string backslashed = name;
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        python.push_back({backslashed, bytes});
        // The data is a zstd frame while the last field is the size before compression, which the
        // test later relies on when it sizes its buffer from getSize.
        raw.push_back({name, 93, zstdFrame(bytes), bytes.size()});
    }
    // Each of these members holds the text "outside", which the test looks for in whatever it
    // loads. The paths match entries 05, 06 and 07, and the last one would satisfy the automatic
    // lookup of 1111111111111111 if a climbing name were accepted by its file name alone.
    for (const char* outside : {"../outside.dds", "/abs/b.dds", "C:/b.dds", "../1111111111111111.dds"}) {
        python.push_back({outside, "outside"});
        raw.push_back({outside, 93, zstdFrame("outside"), 7});
    }
    // The folder form returns from its own case. The others write pack.glz and leave the switch to
    // be opened by the shared call below.
    switch (form) {
        case Form::Folder:
            // These two files lie beside the pack folder, not in it, so that a path climbing out
            // of the root would find something real.
            writePackFolder(folder, {{"outside.dds", "outside"}, {"1111111111111111.dds", "outside"}});
            // A relative link target counts from the folder of the link, so this one leads from
            // pack/ to the outside.dds written just above. Entry 08 names it as "link".
            fs::create_symlink("../outside.dds", root / "link.dds");
            return std::make_unique<FileSystemDirectory>(root);
        case Form::Stored:
            // EXPECT is used because ASSERT needs a function returning void. After a failed zip
            // the run goes on to the open below.
            EXPECT_TRUE(zipFolder(root, archive, "-0"));
            break;
        case Form::DeflateZip64:
            EXPECT_TRUE(zipFolder(root, archive, "-9 -fz"));
            break;
        case Form::PythonBackslashes:
            EXPECT_TRUE(pythonZip(archive, python));
            break;
        case Form::Zstd:
            xlate::test::write_file(archive, writeRawZip(raw).bytes);
            break;
    }
    return FileSystemZip::create(archive, "");
}

class ReplacementResolutionTest : public testing::TestWithParam<Form> {};

// The same expectations run for every form, so a difference between a folder and an archive shows
// as a failure of that form alone.
TEST_P(ReplacementResolutionTest, EntriesResolveToTheFilesOfThePack) {
    const fs::path folder = xlate::test::fresh_dir("replacement-resolution");
    std::unique_ptr<FileSystem> pack = makePack(GetParam(), folder);
    ASSERT_NE(pack, nullptr);
    ReplacementDatabase database;
    ASSERT_TRUE(readReplacementDatabase(kDatabase, database));
    ReplacementResolvedMap resolved;
    ReplacementPreloadSet preload;
    // The 4 is an arbitrary file system index that must come back in each resolved entry.
    ReplacementResolver::resolvePaths(database, *pack, 4, resolved, preload);

    std::map<uint64_t, Expected> got;
    for (const auto& [hash, entry] : resolved) {
        EXPECT_EQ(entry.hash, hash);
        EXPECT_EQ(entry.fileSystemIndex, 4u);
        got[hash] = {entry.relativePath, entry.resolvedOperation, entry.resolvedShift};
        // getSize must report the unpacked size, since load fills a buffer of just that length.
        std::string bytes(pack->getSize(entry.relativePath), '\0');
        EXPECT_TRUE(pack->load(entry.relativePath, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_NE(bytes, "outside") << entry.relativePath;
    }
    // Equal sizes together with the lookups below prove that both maps have the same keys. This is
    // how the refused entries are shown to be absent, without naming them.
    ASSERT_EQ(got.size(), kResolved.size());
    for (const auto& [hash, expected] : kResolved) {
        SCOPED_TRACE(testing::Message() << std::hex << hash);
        // The check has to come before got[hash], which would insert an empty entry for a missing
        // key.
        ASSERT_TRUE(got.contains(hash));
        EXPECT_EQ(got[hash].path, expected.path);
        EXPECT_EQ(got[hash].operation, expected.operation);
        EXPECT_EQ(got[hash].shift, expected.shift);
    }
    // Declared values are kept beside the resolved ones: 0x01 declares no shift and stays Auto
    // here, although its resolved shift is Half.
    EXPECT_EQ(resolved.at(0x11).declaredOperation, O::Stream);
    EXPECT_EQ(resolved.at(0x03).declaredShift, S::Half);
    EXPECT_EQ(resolved.at(0x01).declaredShift, S::Auto);
    // Of the two entries for hash 10 the first supplies the file, so b.dds is not preloaded.
    EXPECT_EQ(preload, ReplacementPreloadSet{"ui/a.dds"});

    // A pack of a newer hash version replaces nothing.
    database.config.hashVersion = 6;
    ReplacementResolvedMap newer;
    ReplacementResolver::resolvePaths(database, *pack, 4, newer, preload);
    EXPECT_TRUE(newer.empty());

    // Automatic names are lower-cased, the entry's text is not.
    ReplacementDatabase upper;
    ASSERT_TRUE(readReplacementDatabase(R"({"textures": [{"hashes": {"glint": "FEDCBA9876543210"}}]})", upper));
    ReplacementResolvedMap none;
    ReplacementResolver::resolvePaths(upper, *pack, 0, none, preload);
    // The lower-case text of the same hash did resolve above, so the letter case alone makes the
    // difference.
    EXPECT_TRUE(none.empty());

    // With autoPath rice the key is cut from the file name: GAME#12345678#0#2_all.png gives
    // 12345678#0#2. A name without an underscore gives no key, so 22 finds nothing, and 23 fails
    // because its text carries the suffix as well.
    ReplacementDatabase rice;
    ASSERT_TRUE(readReplacementDatabase(R"({"configuration": {"autoPath": "rice"}, "textures": [
        {"hashes": {"glint": "21", "rice": "12345678#0#2"}}, {"hashes": {"glint": "22", "rice": "nounderscore"}},
        {"hashes": {"glint": "23", "rice": "12345678#0#2_ALL"}}]})",
                                        rice));
    ReplacementResolvedMap riceResolved;
    ReplacementPreloadSet ricePreload;
    ReplacementResolver::resolvePaths(rice, *pack, 0, riceResolved, ricePreload);
    ASSERT_EQ(riceResolved.size(), 1u);
    EXPECT_EQ(riceResolved.at(0x21).relativePath, "GAME#12345678#0#2_all.png");
    // Neither the entry nor the configuration names an operation and there are no filters, so the
    // default, stream, applies.
    EXPECT_EQ(riceResolved.at(0x21).resolvedOperation, O::Stream);
}

// GoogleTest appends this to the test's name, so the texts must be unique and free of punctuation.
// A new Form needs a text here at its own position.
std::string formName(const testing::TestParamInfo<Form>& info) {
    static const char* const names[] = {"Folder", "Stored", "DeflateZip64", "PythonBackslashes", "Zstd"};
    return names[int(info.param)];
}

// A form missing from this list is never run, even if makePack can build it.
INSTANTIATE_TEST_SUITE_P(Forms, ReplacementResolutionTest,
                         testing::Values(Form::Folder, Form::Stored, Form::DeflateZip64, Form::PythonBackslashes,
                                         Form::Zstd),
                         formName);

TEST(ReplacementResolverTest, KnownExtensionsAndHashTexts) {
    // One extension is removed at most, in any letter case: a.png.dds keeps its .png. A .jpg is
    // left alone, and "png" without a dot is a plain name.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.PNG", "a/b"}, {"a.dds", "a"}, {"a.DdS", "a"}, {"a.png.dds", "a.png"},
        {"a.jpg", "a.jpg"}, {".png", ""},   {"png", "png"}, {"", ""},
    };
    for (const auto& [path, stripped] : cases) {
        EXPECT_EQ(ReplacementResolver::stripKnownExtension(path), stripped) << path;
    }
    // The text is padded to 16 lower-case digits, the form in which automatic file names are
    // matched.
    EXPECT_EQ(ReplacementResolver::hashToPath(0xABCDEF), "0000000000abcdef");
    EXPECT_EQ(ReplacementResolver::hashToPath(~0ull), "ffffffffffffffff");
}

} // namespace
} // namespace Glint::test
