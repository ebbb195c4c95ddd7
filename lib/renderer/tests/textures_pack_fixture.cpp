/*
 * Makes texture packs for the tests in three ways: plain folders, archives from the command line
 * tools, and archives assembled in memory field by field. The tool routes write to disk and report
 * failure through the shell's exit status. The in-memory route stores whatever method, sizes and
 * offsets it is given, so it can describe members that contradict their own data. The two
 * compressors turn text into payloads for such members, and the text generator supplies contents
 * that compress and can be repeated from a seed.
 */
#include "textures_pack_fixture.h"

#include <zlib.h>
#include <zstd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "testsupport/files.h"

namespace Glint::test {

namespace fs = std::filesystem;

void writePackFolder(const fs::path& root, const PackFiles& files) {
    for (const auto& [name, bytes] : files) {
        const fs::path file = root / name;
        // A name may contain folders, as in "a/first.png", so they are created before the file is
        // written.
        fs::create_directories(file.parent_path());
        xlate::test::write_text(file, bytes);
    }
}

namespace {

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Appends the low `bytes` bytes of the value, lowest first, the byte order of zip fields. Higher
// bytes are dropped.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

} // namespace

bool zipFolder(const fs::path& folder, const fs::path& archive, const std::string& options) {
    // Running zip inside the folder makes the member names relative to the pack's root. The
    // archive path must be absolute because the cd would otherwise change its meaning.
    const std::string command =
        "cd " + quoted(folder) + " && zip -q -X -r " + options + " " + quoted(fs::absolute(archive)) + " .";
    return std::system(command.c_str()) == 0;
}

// Passes the members through a JSON file, which keeps their order and allows duplicate names.
// Names and bytes must be valid UTF-8, since dump() throws on anything else.
bool pythonZip(const fs::path& archive, const std::vector<PythonMember>& members) {
    nlohmann::json list = nlohmann::json::array();
    for (const PythonMember& member : members) {
        list.push_back({member.name, member.bytes, member.method});
    }
    const fs::path spec = archive.string() + ".json";
    xlate::test::write_text(spec, list.dump());
    const std::string script =
        "import json, sys, warnings, zipfile\n"
        "warnings.simplefilter('ignore')  # duplicate names are meant\n"
        "methods = {'stored': zipfile.ZIP_STORED, 'deflated': zipfile.ZIP_DEFLATED, 'bzip2': zipfile.ZIP_BZIP2}\n"
        "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
        "    for name, data, method in json.load(open(sys.argv[1])):\n"
        "        z.writestr(zipfile.ZipInfo(name), data, methods[method])\n";
    const fs::path program = archive.string() + ".py";
    xlate::test::write_text(program, script);
    const std::string command = "python3 " + quoted(program) + " " + quoted(spec) + " " + quoted(archive);
    const bool made = std::system(command.c_str()) == 0;
    // The two helper files go whether or not Python succeeded, so only the archive can remain
    // beside the test's files.
    fs::remove(spec);
    fs::remove(program);
    return made;
}

// Writes the local headers with their data, then the central directory, then the end record. The
// compressed size comes from the data, but the uncompressed size is copied from the member
// unchecked.
RawZip writeRawZip(const std::vector<RawMember>& members) {
    RawZip zip;
    std::vector<uint64_t> offsets;
    for (const RawMember& member : members) {
        // Noted before the header is written, because the directory entry must point to the header
        // and not to the data.
        offsets.push_back(zip.bytes.size());
        put(zip.bytes, 0x04034B50, 4);
        put(zip.bytes, 20, 2);
        put(zip.bytes, 0, 2);
        put(zip.bytes, member.method, 2);
        put(zip.bytes, 0, 4); // time and date
        put(zip.bytes, 0, 4); // the CRC is not checked on reading
        put(zip.bytes, member.data.size(), 4);
        put(zip.bytes, member.uncompressedSize, 4);
        put(zip.bytes, member.name.size(), 2);
        put(zip.bytes, 0, 2);
        zip.bytes.insert(zip.bytes.end(), member.name.begin(), member.name.end());
        zip.bytes.insert(zip.bytes.end(), member.data.begin(), member.data.end());
    }
    zip.directoryOffset = zip.bytes.size();
    for (size_t i = 0; i < members.size(); i++) {
        const RawMember& member = members[i];
        put(zip.bytes, 0x02014B50, 4);
        put(zip.bytes, 20, 2);
        put(zip.bytes, 20, 2);
        put(zip.bytes, 0, 2);
        put(zip.bytes, member.method, 2);
        put(zip.bytes, 0, 4);
        put(zip.bytes, 0, 4);
        put(zip.bytes, member.data.size(), 4);
        put(zip.bytes, member.uncompressedSize, 4);
        put(zip.bytes, member.name.size(), 2);
        put(zip.bytes, 0, 2); // extra
        put(zip.bytes, 0, 2); // comment
        put(zip.bytes, 0, 2); // disk
        put(zip.bytes, 0, 2); // internal attributes
        put(zip.bytes, 0, 4); // external attributes
        // An explicit offset replaces the real one, which lets a test point an entry at the wrong
        // place.
        put(zip.bytes, member.headerOffset == ~0ull ? offsets[i] : member.headerOffset, 4);
        zip.bytes.insert(zip.bytes.end(), member.name.begin(), member.name.end());
    }
    // Has to be taken before the end record is appended, or that record would be counted in.
    const uint64_t directorySize = zip.bytes.size() - zip.directoryOffset;
    put(zip.bytes, 0x06054B50, 4);
    put(zip.bytes, 0, 4);
    put(zip.bytes, members.size(), 2);
    put(zip.bytes, members.size(), 2);
    put(zip.bytes, directorySize, 4);
    put(zip.bytes, zip.directoryOffset, 4);
    put(zip.bytes, 0, 2);
    return zip;
}

std::vector<uint8_t> zstdFrame(const std::string& bytes) {
    std::vector<uint8_t> frame(ZSTD_compressBound(bytes.size()));
    const size_t size = ZSTD_compress(frame.data(), frame.size(), bytes.data(), bytes.size(), 3);
    // An error code is a huge size_t, so it is turned into an empty frame instead of being used as
    // a length.
    frame.resize(ZSTD_isError(size) ? 0 : size);
    return frame;
}

std::vector<uint8_t> rawDeflate(const std::string& bytes) {
    z_stream stream{};
    // Negative window bits leave out the zlib header and checksum; zip members hold such bare
    // deflate data.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, bytes.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    // One call is enough, since the output has the size deflateBound gives for the whole input.
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string packText(uint32_t seed, size_t size) {
    std::string text;
    for (uint32_t i = 0; text.size() < size; i++) {
        // The counter repeats after 97 rows, which keeps the text compressible, and the seed in
        // each row makes packs differ. The final resize cuts the text to exactly `size` bytes.
        text += "texel row " + std::to_string(seed) + ":" + std::to_string(i % 97) + ";";
    }
    text.resize(size);
    return text;
}

} // namespace Glint::test
