// Text for the crash paths, built without stdio or the heap so the fault
// handler may use it: a fixed buffer the caller owns, cut at its end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::crash {

class Text {
public:
    Text(char* buffer, std::size_t size) : buf_(buffer), size_(size) { terminate(); }

    Text& str(const char* text);
    // Left-aligned in `width` columns.
    Text& padded(const char* text, std::size_t width);
    // Right-aligned decimal in at least `width` columns.
    Text& dec(long long value, std::size_t width = 0);
    Text& hex(unsigned long long value, std::size_t min_digits = 1);
    // As the C library's "%p" writes a pointer here: "0x" and lower-case
    // digits, "(nil)" for null.
    Text& pointer(const void* address);
    std::size_t length() const { return len_; }

private:
    Text& hex_digits(unsigned long long value, std::size_t min_digits, const char* alphabet);
    void put(char c);
    void terminate() {
        if (size_ > 0) {
            buf_[len_ < size_ ? len_ : size_ - 1] = '\0';
        }
    }
    char* buf_;
    std::size_t size_;
    std::size_t len_ = 0;
};

// The module part of a path: what follows the last separator, at most 259 characters.
const char* file_name_of(const char* path);

// Writes one backtrace line in either form (with a symbol, or the offset
// from the module's base; "?" when no module holds the address).
std::size_t backtrace_line(char* out, std::size_t size, int index, const void* address, const char* module,
                           const char* symbol, std::uintptr_t symbol_address, std::uintptr_t module_base);

// The in-flight part of the terminate report; defined for both hosts.
void install_terminate_handler();

} // namespace platform::crash
