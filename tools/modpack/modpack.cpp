// modpack: the project's packer of code mods.
//   modpack symbols <side.json> <address> <out.ld>
//     linker assignments that place the mod's imports and events at <address>
//   modpack pack <mod.elf> <side.json> <out.xlm>
//     writes mod_syms.bin, mod_binary.bin and mod.json beside <out.xlm> in
//     "<out.xlm>.files" and zips them with `zip -X` into <out.xlm>
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf32.h"
#include "mod_pack.h"

namespace {

namespace fs = std::filesystem;

// Inputs larger than this are no mod a console could load.
constexpr std::uintmax_t kInputLimit = 256ull * 1024 * 1024;

// Returns the exit status as well as printing, so a command can end with "return fail(...)". The
// text goes through "%s", so a percent sign in a path is printed as it stands.
int fail(const std::string& text) {
    std::fprintf(stderr, "modpack: %s\n", text.c_str());
    return 1;
}

// Sizes the buffer from the file system first and then fills it with one read, so the limit is
// checked before any memory is taken. A file of exactly 256 MiB still passes. On failure the error
// names the path.
bool read_file(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kInputLimit) {
        error = "cannot read " + path.string() + (ec ? ": " + ec.message() : ": too large");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    // A read that ends short of the size asked for sets the fail state, so a file that shrank
    // since file_size is refused here, as is one that could not be opened.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

// Replaces what the file held. Failures are not checked step by step: a failed open or write
// leaves the stream in a fail state that the single test at the end sees.
bool write_file(const fs::path& path, const void* data, std::size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so the close has to come before the test; an error that shows
    // only on the flush, such as a full disk, would otherwise be missed.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Both commands take their description through here, so the packer's functions are handed a JSON
// object and not an array, a number or a bare string.
bool read_side(const fs::path& path, nlohmann::json& side, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes, error)) {
        return false;
    }
    // The last argument turns exceptions off: bad syntax gives a discarded value, which the next
    // test turns into an ordinary error.
    side = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (side.is_discarded() || !side.is_object()) {
        error = path.string() + " is no JSON object";
        return false;
    }
    return true;
}

// Runs zip without a shell, so no name is ever interpreted.
bool run_zip(const fs::path& archive, const std::vector<fs::path>& files, std::string& error) {
    // -j stores the files without their folders, so "<out.xlm>.files/mod.json" becomes plain
    // "mod.json" at the root of the archive; -q keeps zip's progress output quiet.
    std::vector<std::string> args = {"zip", "-X", "-q", "-j", archive.string()};
    for (const fs::path& file : files) {
        args.push_back(file.string());
    }
    // The pointers refer to the strings held in args, so args must be complete before this loop
    // and must not grow or change until execvp has used them.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // execvp finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        error = std::string("cannot start zip: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        // Returns only when zip could not be started, so the two lines below are the failure path
        // of the child.
        execvp("zip", argv.data());
        std::fprintf(stderr, "modpack: cannot run zip: %s\n", std::strerror(errno));
        // _exit, unlike exit, skips the exit handlers and stdio buffers the child copied from the
        // parent. The parent sees status 127 and reports that zip failed.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only EINTR is retried, other
    // errors end the command.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("waiting for zip: ") + std::strerror(errno);
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "zip failed for " + archive.string();
        return false;
    }
    return true;
}

// The address is checked before the linker script is made, and the output file is opened only once
// link_symbols has succeeded, so a refused description leaves an earlier script untouched.
int symbols_command(const fs::path& side_path, const std::string& address_text, const fs::path& out_path) {
    std::string error;
    nlohmann::json side;
    if (!read_side(side_path, side, error)) {
        return fail(error);
    }
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x80400000" is hexadecimal, while "010" is octal
    // and gives 8.
    const unsigned long address = std::strtoul(address_text.c_str(), &end, 0);
    // The three tests refuse text with no number in it, text with something after the number such
    // as "0x80zz", and values past 32 bits where unsigned long is wider; the cast below relies on
    // the last.
    if (end == address_text.c_str() || *end != '\0' || address > 0xFFFFFFFFul) {
        return fail("bad address " + address_text);
    }
    std::string script;
    if (!modpack::link_symbols(side, static_cast<uint32_t>(address), script, error) ||
        !write_file(out_path, script.data(), script.size(), error)) {
        return fail(error);
    }
    return 0;
}

// All reading and packing is done in memory before the folder is made, so a bad image or
// description leaves the previous output as it was. The folder stays in place after the zip is
// made.
int pack_command(const fs::path& elf_path, const fs::path& side_path, const fs::path& archive) {
    std::string error;
    std::vector<uint8_t> elf_bytes;
    nlohmann::json side;
    if (!read_file(elf_path, elf_bytes, error) || !read_side(side_path, side, error)) {
        return fail(error);
    }
    modpack::ElfImage image;
    if (!modpack::read_elf32_be(elf_bytes, image, error)) {
        return fail(elf_path.string() + ": " + error);
    }
    modpack::PackedMod mod;
    if (!modpack::pack_mod(image, side, mod, error)) {
        return fail(elf_path.string() + ": " + error);
    }
    // Appends to the whole file name and keeps its extension: "a.xlm" gives "a.xlm.files". A
    // folder left by an earlier run is no error, and its three files are overwritten.
    const fs::path folder = archive.string() + ".files";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return fail("cannot create " + folder.string() + ": " + ec.message());
    }
    const fs::path syms = folder / "mod_syms.bin";
    const fs::path binary = folder / "mod_binary.bin";
    const fs::path manifest = folder / "mod.json";
    if (!write_file(syms, mod.symbols.data(), mod.symbols.size(), error) ||
        !write_file(binary, mod.binary.data(), mod.binary.size(), error) ||
        !write_file(manifest, mod.manifest.data(), mod.manifest.size(), error)) {
        return fail(error);
    }
    // zip adds to an archive that exists; every pack starts a new one.
    fs::remove(archive, ec);
    if (!run_zip(archive, {manifest, syms, binary}, error)) {
        return fail(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Drops the program name, so a full command counts four entries: the command word and its
    // three operands.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "symbols") {
        return symbols_command(args[1], args[2], args[3]);
    }
    if (args.size() == 4 && args[0] == "pack") {
        return pack_command(args[1], args[2], args[3]);
    }
    return fail("usage: modpack symbols <side.json> <address> <out.ld> | modpack pack <mod.elf> <side.json> <out.xlm>");
}
