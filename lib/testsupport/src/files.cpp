/*
 * Reads and writes whole files in binary mode, so line endings and zero bytes pass through
 * unchanged.
 */
#include "testsupport/files.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace xlate::test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The streambuf iterators copy raw bytes; istream_iterator would skip whitespace.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so it needs no check of its own.
    if (!out) {
        throw std::runtime_error("write_file: cannot write " + path.string());
    }
}

} // namespace xlate::test
