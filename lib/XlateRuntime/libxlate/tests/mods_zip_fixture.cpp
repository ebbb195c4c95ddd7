#include "mods_zip_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testsupport/files.h"

namespace xlate::mods::test {

namespace fs = std::filesystem;

namespace {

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

} // namespace

void write_zip(const fs::path& path, const std::vector<ZipMember>& members) {
    const fs::path list = path.string() + ".members";
    {
        std::ofstream out(list);
        for (const ZipMember& m : members) {
            out << to_hex(m.name) << ' ' << (m.data.empty() ? "-" : to_hex(m.data)) << ' ' << (m.deflate ? 8 : 0)
                << '\n';
        }
    }
    const fs::path script = path.string() + ".py";
    xlate::test::write_text(script, "import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                    "    for line in open(sys.argv[2]):\n"
                                    "        name, data, method = line.split()\n"
                                    "        info = zipfile.ZipInfo(bytes.fromhex(name).decode('utf-8'))\n"
                                    "        info.compress_type = int(method)\n"
                                    "        z.writestr(info, b'' if data == '-' else bytes.fromhex(data))\n");
    run("python3 '" + script.string() + "' '" + path.string() + "' '" + list.string() + "'");
    fs::remove(list);
    fs::remove(script);
}

std::string zip_bytes(const std::vector<ZipMember>& members) {
    const fs::path dir = xlate::test::fresh_dir("mods-zip-bytes");
    write_zip(dir / "a.zip", members);
    std::string bytes = xlate::test::read_text(dir / "a.zip");
    fs::remove_all(dir);
    return bytes;
}

void zip_folder(const fs::path& folder, const fs::path& archive, const std::string& options) {
    run("cd '" + folder.string() + "' && zip -q " + options + " -r '" + fs::absolute(archive).string() + "' .");
}

std::string manifest_json(const std::string& id, const std::string& extra) {
    return R"({"game_id": "virudevevuviv", "id": ")" + id + R"(", "display_name": "Mod )" + id +
           R"(", "version": "1.2.3", "authors": ["A"], "minimum_xlate_version": "0.1.0")" + extra + "}";
}

} // namespace xlate::mods::test
