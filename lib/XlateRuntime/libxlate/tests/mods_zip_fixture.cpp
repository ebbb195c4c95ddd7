/*
 * Builds archives and folder mods for the tests by handing the work to command-line tools. Member
 * lists are written to a text file in hex, a small Python script turns them into archives, and
 * both helper files are removed afterwards. The single-archive and in-memory forms go through the
 * same batch writer, while folders are packed with the zip command. A failed command throws, so a
 * test does not go on with a missing archive. Declared sizes can also be changed later, directly
 * in the bytes of a finished archive.
 */
#include "mods_zip_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "testsupport/files.h"

namespace xlate::mods::test {

namespace fs = std::filesystem;

namespace {

// Hex keeps spaces and line breaks in names or data from splitting the list's fields. The loop
// variable is unsigned so that bytes from 0x80 up give a valid index: 0xAB becomes digits 10 and
// 11, "ab".
std::string to_hex(const std::string& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
}

// Debian's interpreter (scripts/install-deps) starts in a fraction of the
// time of a version manager's shim found earlier on PATH.
std::string python() {
    // With an error code, a failed lookup counts as "not there" and falls back to PATH where the
    // other overload would throw.
    std::error_code ec;
    return fs::exists("/usr/bin/python3", ec) ? "/usr/bin/python3" : "python3";
}

} // namespace

void write_zips(const std::vector<std::pair<fs::path, std::vector<ZipMember>>>& archives) {
    // The list file takes its name from the first archive, so an empty batch has to leave before
    // front().
    if (archives.empty()) {
        return;
    }
    const fs::path list = archives.front().first.string() + ".members";
    {
        // The inner block closes the stream, so the whole list is on disk before the interpreter
        // opens it.
        std::ofstream out(list);
        for (const auto& [path, members] : archives) {
            out << "archive " << to_hex(path.string()) << '\n';
            for (const ZipMember& m : members) {
                // The fields are name, data, compression method and declared size. Empty data is
                // written as "-", because split() would drop an empty field and shift the rest. No
                // hex name can be taken for the "archive" keyword, which has letters beyond f.
                out << to_hex(m.name) << ' ' << (m.data.empty() ? "-" : to_hex(m.data)) << ' ' << (m.deflate ? 8 : 0)
                    << ' ' << m.declared_size << '\n';
            }
        }
    }
    const fs::path script = list.string() + ".py";
    // One interpreter start for the whole batch.
    xlate::test::write_text(script, "import sys, zipfile\n"
                                    "z = None\n"
                                    "for line in open(sys.argv[1]):\n"
                                    "    a, b = line.split()[:2]\n"
                                    "    if a == 'archive':\n"
                                    "        if z: z.close()\n"
                                    "        z = zipfile.ZipFile(bytes.fromhex(b).decode('utf-8'), 'w')\n"
                                    "        continue\n"
                                    "    info = zipfile.ZipInfo(bytes.fromhex(a).decode('utf-8'))\n"
                                    "    info.compress_type = int(line.split()[2])\n"
                                    "    z.writestr(info, b'' if b == '-' else bytes.fromhex(b))\n"
                                    "    if int(line.split()[3]): z.filelist[-1].file_size = int(line.split()[3])\n"
                                    "if z: z.close()\n");
    run(python() + " '" + script.string() + "' '" + list.string() + "'");
    fs::remove(list);
    fs::remove(script);
}

void write_zip(const fs::path& path, const std::vector<ZipMember>& members) {
    write_zips({{path, members}});
}

std::string zip_bytes(const std::vector<ZipMember>& members) {
    const fs::path dir = xlate::test::fresh_dir("mods-zip-bytes");
    write_zip(dir / "a.zip", members);
    std::string bytes = xlate::test::read_text(dir / "a.zip");
    fs::remove_all(dir);
    return bytes;
}

void zip_folder(const fs::path& folder, const fs::path& archive, const std::string& options) {
    // The archive path is made absolute before the shell changes folder; a relative one would be
    // resolved inside the packed folder. Packing "." keeps entry names relative to it.
    run("cd '" + folder.string() + "' && zip -q " + options + " -r '" + fs::absolute(archive).string() + "' .");
}

void set_declared_size(const fs::path& path, const std::string& entry_name, uint32_t size) {
    std::string bytes = xlate::test::read_text(path);
    const auto put32 = [&bytes](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Zip fields are little-endian, lowest byte first: 0x01020304 is stored as 04 03 02
            // 01.
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    // (signature, offset of the size field, offset of the name)
    const struct {
        const char* signature;
        std::size_t size_at;
        std::size_t name_at;
    } headers[] = {{"PK\x03\x04", 22, 30}, {"PK\x01\x02", 24, 46}};
    int patched = 0;
    for (const auto& h : headers) {
        // The search moves on by one byte, and a signature counts only if the wanted name stands
        // at its place behind it, so headers of other entries are passed over.
        for (std::size_t at = bytes.find(h.signature); at != std::string::npos; at = bytes.find(h.signature, at + 1)) {
            if (bytes.compare(at + h.name_at, entry_name.size(), entry_name) == 0) {
                put32(at + h.size_at, size);
                ++patched;
            }
        }
    }
    // One local and one central header must match. The comparison covers only the length of
    // entry_name, so a longer name with the same start also matches and raises the count. The file
    // is written only after this check.
    if (patched != 2) {
        throw std::runtime_error("entry not found twice in " + path.string());
    }
    xlate::test::write_text(path, bytes);
}

// The extra text lands right before the closing brace, so it needs its own leading comma, as in `,
// "dependencies": ["q"]`.
std::string manifest_json(const std::string& id, const std::string& extra) {
    return R"({"game_id": "virudevevuviv", "id": ")" + id + R"(", "display_name": "Mod )" + id +
           R"(", "version": "1.2.3", "authors": ["A"], "minimum_xlate_version": "0.1.0")" + extra + "}";
}

void open_folder_mod(ModContext& context, const std::filesystem::path& mods_dir, const std::string& id,
                     const std::string& extra) {
    const std::filesystem::path folder = mods_dir / id;
    std::filesystem::create_directories(folder);
    xlate::test::write_text(folder / "mod.json", manifest_json(id, extra));
    std::string detail;
    const ModOpenError error = context.open_loose_mod(folder, detail, {}, true);
    EXPECT_EQ(error, ModOpenError::Good) << id << ": " << detail;
}

} // namespace xlate::mods::test
