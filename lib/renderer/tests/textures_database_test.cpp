// The pack database's JSON form: defaults, enumeration texts, what is written
// back, lookups by hash, refused documents, and the filters' wildcards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/files.h"
#include "textures/replacement_database.h"

namespace Glint::test {
namespace {

using json = nlohmann::json;

// The expectation does not stop the caller, because a function that returns a value cannot use
// ASSERT. A refused text is printed and the default-built database is returned.
ReplacementDatabase read(const std::string& text) {
    ReplacementDatabase database;
    EXPECT_TRUE(readReplacementDatabase(text, database)) << text;
    return database;
}

// Returns the exact text the writer produces, so that two databases can be compared by what they
// would store.
std::string written(const ReplacementDatabase& database) {
    std::ostringstream stream;
    EXPECT_TRUE(writeReplacementDatabase(stream, database));
    return stream.str();
}

TEST(ReplacementDatabaseTest, MissingKeysTakeTheirDefaults) {
    struct Case {
        const char* text;
        ReplacementAutoPath autoPath;
        ReplacementOperation operation;
        ReplacementShift shift;
        uint32_t hashVersion;
    };
    using A = ReplacementAutoPath;
    using O = ReplacementOperation;
    using S = ReplacementShift;
    // An absent configuration and an empty one differ. Without the key the current defaults hold,
    // with shift half and hash version 5. With an empty object the missing version counts as 1,
    // which gives shift none and hash version 1. Stating version 3 brings back the half shift but
    // leaves the hash version at 1. Likewise a missing operation is stream, while an unknown text
    // or a number becomes preload.
    const Case cases[] = {
        {"{}", A::Glint, O::Stream, S::Half, 5},
        // A configuration without a version is version 1: no shift by default.
        {R"({"configuration": {}})", A::Glint, O::Stream, S::None, 1},
        {R"({"configuration": {"configurationVersion": 3}})", A::Glint, O::Stream, S::Half, 1},
        {R"({"configuration": {"configurationVersion": 2, "hashVersion": 4, "autoPath": "rice"}})", A::Rice, O::Stream,
         S::None, 4},
        // Texts are exact; anything else is the first value.
        {R"({"configuration": {"defaultOperation": "Stream", "autoPath": "RICE"}})", A::Glint, O::Preload, S::None, 1},
        {R"({"configuration": {"defaultOperation": 1, "defaultShift": null, "configurationVersion": 3}})", A::Glint,
         O::Preload, S::None, 1},
        {R"({"configuration": {"defaultOperation": "stall", "defaultShift": "auto"}, "unknown": [1]})", A::Glint,
         O::Stall, S::Auto, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ReplacementDatabase database = read(c.text);
        EXPECT_EQ(database.config.autoPath, c.autoPath);
        EXPECT_EQ(database.config.defaultOperation, c.operation);
        EXPECT_EQ(database.config.defaultShift, c.shift);
        EXPECT_EQ(database.config.hashVersion, c.hashVersion);
        // Whatever version the text states, the database in memory is version 3; the older number
        // serves just to choose the defaults while reading.
        EXPECT_EQ(database.config.configurationVersion, 3u);
        EXPECT_TRUE(database.textures.empty() && database.operationFilters.empty() && database.shiftFilters.empty());
    }
    // The built-in defaults must agree with reading "{}", the first case above.
    const ReplacementDatabase never = ReplacementDatabase::defaults();
    EXPECT_EQ(never.config.hashVersion, 5u);
    EXPECT_EQ(never.config.defaultShift, ReplacementShift::Half);
}

TEST(ReplacementDatabaseTest, EntriesReadWithTheirDefaultsAndTheOlderHashKey) {
    const ReplacementDatabase database = read(R"({"textures": [
        {},
        {"path": "a.png", "hashes": {"glintv1": "00000000000000aa"}, "operation": "preload", "shift": "none"},
        {"hashes": {"glint": "00000000000000bb", "glintv1": "00000000000000cc", "rice": "R#1"}, "operation": "x"}],
        "operationFilters": [{}, {"wildcard": "ui\\*", "operation": "stall"}],
        "shiftFilters": [{"wildcard": "a\\b\\*.dds"}],
        "extraFiles": ["notes.txt"]})");
    // An empty object still makes an entry, so the positions in the array and in the vector stay
    // equal.
    ASSERT_EQ(database.textures.size(), 3u);
    const ReplacementTexture& empty = database.textures[0];
    EXPECT_TRUE(empty.path.empty() && empty.hashes.glint.empty() && empty.hashes.rice.empty());
    EXPECT_EQ(empty.operation, ReplacementOperation::Auto);
    EXPECT_EQ(empty.shift, ReplacementShift::Auto);
    // The older key glintv1 is used when glint is missing. The third entry has both, and there
    // glint wins.
    EXPECT_EQ(database.textures[1].hashes.glint, "00000000000000aa");
    EXPECT_EQ(database.textures[1].operation, ReplacementOperation::Preload);
    EXPECT_EQ(database.textures[1].shift, ReplacementShift::None);
    EXPECT_EQ(database.textures[2].hashes.glint, "00000000000000bb");
    EXPECT_EQ(database.textures[2].hashes.rice, "R#1");
    // An unknown text is not the same as a missing key: "x" gives preload, the first value, while
    // the first entry without the key is Auto.
    EXPECT_EQ(database.textures[2].operation, ReplacementOperation::Preload);
    ASSERT_EQ(database.operationFilters.size(), 2u);
    // A filter without keys is kept with an empty wildcard, which matches just the empty path. Its
    // operation defaults to stream, not to Auto as in a texture, and a filter's missing shift
    // defaults to half.
    EXPECT_EQ(database.operationFilters[0].wildcard, "");
    EXPECT_EQ(database.operationFilters[0].operation, ReplacementOperation::Stream);
    EXPECT_EQ(database.operationFilters[1].wildcard, "ui/*");
    ASSERT_EQ(database.shiftFilters.size(), 1u);
    EXPECT_EQ(database.shiftFilters[0].wildcard, "a/b/*.dds");
    EXPECT_EQ(database.shiftFilters[0].shift, ReplacementShift::Half);
    // Backslash wildcards match and are written back with forward slashes.
    EXPECT_EQ(database.resolveShift("a/b/c.dds", ReplacementShift::Auto), ReplacementShift::Half);
    // The stored wildcard was ui\* in the text. Slashes are turned while reading, since paths in
    // the pack use forward slashes.
    EXPECT_EQ(database.resolveOperation("ui/x.png", ReplacementOperation::Auto), ReplacementOperation::Stall);
    const json back = database.toJson();
    EXPECT_EQ(back["shiftFilters"][0]["wildcard"], "a/b/*.dds");
    // Extra files play no part in the lookups here but must survive reading and writing.
    EXPECT_EQ(back["extraFiles"], json::array({"notes.txt"}));
}

TEST(ReplacementDatabaseTest, WritingKeepsOrderSaysVersionThreeAndOmitsAutoValues) {
    // The z entries come before the a entries, so a writer that sorted the lists would fail below.
    // For filters the order carries meaning, because the last match wins.
    ReplacementDatabase database = read(R"({"configuration": {"configurationVersion": 2, "hashVersion": 3},
        "textures": [{"path": "z.dds", "hashes": {"glint": "2"}}, {"path": "a.dds", "shift": "half"}],
        "operationFilters": [{"wildcard": "z*", "operation": "stall"}, {"wildcard": "a*", "operation": "auto"}],
        "extraFiles": ["b", "a"]})");
    // Values beyond the enumerators test the writer's fallback: 9 has no text among the
    // operations, nor has 7 among the automatic paths set next.
    database.textures.push_back({"", {"", ""}, ReplacementOperation(9), ReplacementShift::Auto});
    database.config.autoPath = ReplacementAutoPath(7);
    const json back = json::parse(written(database));
    // Version 2 made the default shift none. It is written out in full beside version 3, because a
    // version 3 configuration without that key would be read back as half.
    EXPECT_EQ(back["configuration"], json({{"autoPath", "glint"},
                                           {"configurationVersion", 3},
                                           {"defaultOperation", "stream"},
                                           {"defaultShift", "none"},
                                           {"hashVersion", 3}}));
    // The comparison covers the whole object, so it also proves that the operation and shift keys
    // are absent for Auto. An empty rice text is still written.
    EXPECT_EQ(back["textures"][0], json({{"path", "z.dds"}, {"hashes", {{"glint", "2"}, {"rice", ""}}}}));
    EXPECT_EQ(back["textures"][1]["shift"], "half");
    EXPECT_FALSE(back["textures"][1].contains("operation"));
    // A value outside its table is written as the table's first text.
    EXPECT_EQ(back["textures"][2]["operation"], "preload");
    // A filter keeps its "auto" text, unlike a texture. Omitting it would turn the operation into
    // stream on the next read.
    EXPECT_EQ(back["operationFilters"],
              json::parse(R"([{"wildcard": "z*", "operation": "stall"}, {"wildcard": "a*", "operation": "auto"}])"));
    // An empty list is written as an empty array and not left out.
    EXPECT_EQ(back["shiftFilters"], json::array());
    EXPECT_EQ(back["extraFiles"], json::array({"b", "a"}));
    // Read again, the text comes out the same.
    database.config.autoPath = ReplacementAutoPath::Glint;
    // With the pushed entry gone, everything left in the database has a proper text of its own.
    database.textures.pop_back();
    EXPECT_EQ(written(read(written(database))), written(database));
}

// Python's json.tool serves as an independent reference for layout, key order and the final
// newline.
TEST(ReplacementDatabaseTest, AWrittenFileIsWhatPythonWritesWithSortedKeysAndFourSpaces) {
    const ReplacementDatabase database = read(R"({"textures": [{"path": "ui/a.dds",
        "hashes": {"glint": "0123456789abcdef", "rice": "r"}, "operation": "stall"}],
        "shiftFilters": [{"wildcard": "*", "shift": "none"}], "extraFiles": ["x"]})");
    const std::filesystem::path folder = xlate::test::fresh_dir("replacement-database");
    const std::filesystem::path file = folder / "glint.json";
    {
        // Binary mode keeps line ends as they were written, which the comparison of texts depends
        // on. The braces close the stream, so the file is complete before it is read.
        std::ofstream stream(file, std::ios::binary);
        ASSERT_TRUE(writeReplacementDatabase(stream, database));
    }
    const std::string text = xlate::test::read_text(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Checks the indentation of two levels and, since autoPath directly follows the opening brace,
    // the sorted keys as well.
    EXPECT_NE(text.find("\n    \"configuration\": {\n        \"autoPath\""), std::string::npos) << text;
    const std::string command =
        "python3 -m json.tool --sort-keys --indent 4 " + file.string() + " > " + (folder / "python.json").string();
    // The command runs in a shell, so python3 has to be on the path. A failure there stops the
    // test before an empty result is compared.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(xlate::test::read_text(folder / "python.json"), text);
}

TEST(ReplacementDatabaseTest, ARefusedDocumentLeavesThePreviousDatabase) {
    // Each text has a wrong type at some level, apart from the first, which is not JSON at all.
    // The last one has valid textures ahead of a bad extraFiles, so it shows that nothing is taken
    // over until the whole document has been read.
    const char* refused[] = {
        "not json",
        "[]",
        R"({"configuration": []})",
        R"({"configuration": {"hashVersion": "5"}})",
        R"({"textures": {}})",
        R"({"textures": [{"path": 3}]})",
        R"({"textures": [{"hashes": {"glint": 5}}]})",
        R"({"textures": ["a"]})",
        R"({"operationFilters": [{"wildcard": []}]})",
        R"({"shiftFilters": [1]})",
        R"({"extraFiles": [1]})",
        R"({"textures": [{"path": "a.dds"}], "extraFiles": "a"})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // A new database for each text, so that one damaged by an earlier case cannot affect the
        // next.
        ReplacementDatabase database = read(R"({"textures": [{"hashes": {"glint": "ab"}}], "extraFiles": ["kept"]})");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readReplacementDatabase(text, database));
        const std::string printed = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match at the start alone, so this tests the
        // prefix of the message.
        EXPECT_EQ(printed.rfind("JSON parsing error: ", 0), 0u) << printed;
        EXPECT_EQ(printed.back(), '\n');
        ASSERT_EQ(database.textures.size(), 1u);
        EXPECT_EQ(database.extraFiles, std::vector<std::string>{"kept"});
        // The index by hash has to stay in step with the textures. A refused document that cleared
        // it would make at() throw here.
        EXPECT_EQ(database.textureIndexByHash.at(0xAB), 0u);
    }
}

TEST(ReplacementDatabaseTest, LookupsByHashFindTheLaterOfTwoEntries) {
    // The two texts differ but both read as 0xFF, so the entries collide in the index while both
    // stay in the vector.
    ReplacementDatabase database = read(R"({"textures": [
        {"path": "first.dds", "hashes": {"glint": "00000000000000ff"}},
        {"path": "second.dds", "hashes": {"glint": "0xFF"}},
        {"path": "nameless.dds"}]})");
    EXPECT_EQ(database.getReplacement(0xFF).path, "second.dds");
    EXPECT_FALSE(database.textureIndexByHash.contains(0)); // an empty text is not indexed
    // An unknown hash gives an empty entry instead of an error, so callers recognise a miss by its
    // empty fields.
    const ReplacementTexture missing = database.getReplacement(0x1234);
    EXPECT_TRUE(missing.path.empty() && missing.hashes.glint.empty());
    EXPECT_EQ(missing.operation, ReplacementOperation::Auto);

    ReplacementTexture changed{"third.dds", {"ff", ""}, ReplacementOperation::Stall, ReplacementShift::None};
    // "ff" reads as 0xFF, which the index maps to position 1, so second.dds is overwritten in
    // place. The hidden first.dds is not touched.
    EXPECT_EQ(database.addReplacement(changed), 1u);
    EXPECT_EQ(database.textures[0].path, "first.dds");
    EXPECT_EQ(database.textures[1].path, "third.dds");
    EXPECT_EQ(database.addReplacement({"new.dds", {"", ""}, {}, {}}), 3u); // an empty text is hash 0
    // The previous call found no hash 0, because reading had left nameless.dds out of the index,
    // and appended at position 3. That call did index hash 0, so this one replaces the same
    // position.
    EXPECT_EQ(database.addReplacement({"newer.dds", {"", ""}, {}, {}}), 3u);
    EXPECT_EQ(database.getReplacement(0).path, "newer.dds");
}

TEST(ReplacementDatabaseTest, HashTextsReadAsTheStandardConversionReadsThem) {
    // The text is read as base 16: leading blanks and a 0x prefix are accepted, and reading stops
    // at the first other character, so "12zz" is 0x12. Text without any digit gives 0, the same as
    // an empty one, so 0 does not tell the two apart.
    const std::pair<const char*, uint64_t> cases[] = {{"0123456789abcdef", 0x0123456789ABCDEFull},
                                                      {"0X1f", 0x1F},
                                                      {"  ab", 0xAB},
                                                      {"12zz", 0x12},
                                                      {"zz", 0},
                                                      {"", 0},
                                                      {"ffffffffffffffff", ~0ull}};
    for (const auto& [text, value] : cases) {
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((ReplacementHashes{text, ""}.glintValue()), value) << text;
    }
}

TEST(ReplacementDatabaseTest, WildcardsMatchTheWholePathWithBacktracking) {
    struct Case {
        const char* wildcard;
        const char* path;
        bool matches;
    };
    // A "*" may be empty and also crosses slashes, while "?" takes exactly one character. For
    // "a*b*c" on "abcbc" the c at index 2 leaves "bc" unmatched, so the second star has to grow to
    // "cb" before the final c fits. For "*b?" on "abbbc" the star ends up as "abb".
    const Case cases[] = {
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "ABC", false},
        {"**", "", true},
        {"", "", true},
        {"?", "", false},
        {"", "a", false},
        {"*", "ui/a/b.dds", true},
        {"ui/*", "ui/logo.dds", true},
        {"ui/*", "xui/logo", false},
        {"*.dds", "a.dds.png", false},
        {"*a*b", "xaxxab", true},
        {"a*b*c", "abcbc", true},
        {"*?", "", false},
        {"a*", "b", false},
        {"*b?", "abbbc", true},
    };
    for (const Case& c : cases) {
        // The path comes first and the wildcard second, the reverse of the order in the table.
        EXPECT_EQ(wildcardMatches(c.path, c.wildcard), c.matches) << c.wildcard << " against " << c.path;
    }
}

TEST(ReplacementDatabaseTest, AutoValuesResolveByTheLastMatchingFilter) {
    ReplacementDatabase database = read(R"({"configuration": {"configurationVersion": 3, "defaultOperation": "stream"},
        "operationFilters": [{"wildcard": "ui/*", "operation": "preload"}, {"wildcard": "*.dds", "operation": "stall"},
                             {"wildcard": "odd/*", "operation": "auto"}],
        "shiftFilters": [{"wildcard": "*.png", "shift": "none"}]})");
    using O = ReplacementOperation;
    EXPECT_EQ(database.resolveOperation("ui/logo.dds", O::Auto), O::Stall);
    EXPECT_EQ(database.resolveOperation("ui/logo.png", O::Auto), O::Preload);
    // A declared operation is returned as it is, and the filters are not applied to it.
    EXPECT_EQ(database.resolveOperation("ui/logo.dds", O::Stream), O::Stream);
    EXPECT_EQ(database.resolveOperation("sky.png", O::Auto), O::Stream);
    // A matching filter that says auto ends the search: Auto is returned and the default does not
    // step in.
    EXPECT_EQ(database.resolveOperation("odd/a.png", O::Auto), O::Auto);
    EXPECT_EQ(database.resolveShift("sky.png", ReplacementShift::Auto), ReplacementShift::None);
    EXPECT_EQ(database.resolveShift("sky.dds", ReplacementShift::Auto), ReplacementShift::Half);

    ReplacementResolvedMap resolved;
    // The resolved value stands before the declared one in both pairs. This entry declares Auto
    // and so may change, while the next declares its values.
    resolved[1] = {0, 1, "sky.png", O::Stream, O::Auto, ReplacementShift::None, ReplacementShift::Auto};
    resolved[2] = {0, 2, "sky.png", O::Preload, O::Preload, ReplacementShift::None, ReplacementShift::None};
    database.config.defaultOperation = O::Stall;
    database.config.defaultShift = ReplacementShift::None;
    // Without the *.png filter the shift of sky.png comes from the default just set.
    database.shiftFilters.clear();
    // Resolving again starts from the declared value, not the earlier result: the first entry held
    // Stream, matches no operation filter and moves to the new default, Stall.
    database.resolveOperations(resolved);
    database.resolveShifts(resolved);
    EXPECT_EQ(resolved[1].resolvedOperation, O::Stall);
    EXPECT_EQ(resolved[1].resolvedShift, ReplacementShift::None);
    EXPECT_EQ(resolved[2].resolvedOperation, O::Preload);
}

} // namespace
} // namespace Glint::test
