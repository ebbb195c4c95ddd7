/*
 * Builds crash report text in a caller's buffer, using only the stack for scratch space. Every
 * append goes through one bounded writer and then puts the terminator back, so the buffer is a
 * valid C string after each call. The backtrace formatter chains these appends into one line.
 */
#include "crash_text.h"

namespace platform::crash {

void Text::put(char c) {
    // Keeps one byte for the terminator: a buffer of 8 holds 7 characters. What does not fit is
    // dropped, and a size of 0 stores nothing.
    if (len_ + 1 < size_) {
        buf_[len_++] = c;
    }
}

Text& Text::str(const char* text) {
    for (; text != nullptr && *text != '\0'; ++text) {
        put(*text);
    }
    terminate();
    return *this;
}

Text& Text::padded(const char* text, std::size_t width) {
    std::size_t n = 0;
    for (; text != nullptr && text[n] != '\0'; ++n) {
        put(text[n]);
    }
    // `n` goes on from the text's length, so text wider than the column is kept whole and gets no
    // spaces.
    for (; n < width; ++n) {
        put(' ');
    }
    terminate();
    return *this;
}

Text& Text::dec(long long value, std::size_t width) {
    char digits[24];
    std::size_t n = 0;
    const bool negative = value < 0;
    // Negated as unsigned, because the lowest long long has no positive counterpart and negating
    // it signed would overflow.
    unsigned long long v =
        negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    // The sign counts towards the width: -5 in width 4 gets two spaces.
    for (std::size_t used = n + (negative ? 1 : 0); used < width; ++used) {
        put(' ');
    }
    if (negative) {
        put('-');
    }
    while (n > 0) {
        put(digits[--n]);
    }
    terminate();
    return *this;
}

Text& Text::hex(unsigned long long value, std::size_t min_digits) {
    return hex_digits(value, min_digits, "0123456789ABCDEF");
}

Text& Text::pointer(const void* address) {
    if (address == nullptr) {
        return str("(nil)");
    }
    return str("0x").hex_digits(reinterpret_cast<std::uintptr_t>(address), 1, "0123456789abcdef");
}

Text& Text::hex_digits(unsigned long long value, std::size_t min_digits, const char* alphabet) {
    char digits[16];
    std::size_t n = 0;
    // Digits come out lowest first and are written backwards below; running at least once makes 0
    // print as "0".
    do {
        digits[n++] = alphabet[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (; n < min_digits && n < sizeof(digits); ++n) {
        digits[n] = '0';
    }
    while (n > 0) {
        put(digits[--n]);
    }
    terminate();
    return *this;
}

// Returns a pointer into `path`, not a copy, so it lasts only as long as that string. Both
// separators count on either host.
const char* file_name_of(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const char* name = path;
    std::size_t length = 0;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    for (const char* p = name; *p != '\0'; ++p) {
        ++length;
    }
    // A longer name keeps its last 259 characters, as a Windows file name would fit.
    return length > 259 ? name + (length - 259) : name;
}

std::size_t backtrace_line(char* out, std::size_t size, int index, const void* address, const char* module,
                           const char* symbol, std::uintptr_t symbol_address, std::uintptr_t module_base) {
    const auto addr = reinterpret_cast<std::uintptr_t>(address);
    Text t(out, size);
    t.str("  #").dec(index, 2).str("  ").padded(module != nullptr && module[0] != '\0' ? module : "?", 20).str("  ");
    if (symbol != nullptr && symbol[0] != '\0') {
        t.str(symbol).str("+0x").hex(addr - symbol_address);
    } else {
        // Without a symbol the offset is from the module's base; with a null module it is the
        // address itself.
        t.str("+0x").hex(module != nullptr ? addr - module_base : addr);
    }
    t.str("  (0x").hex(addr).str(")\n");
    return t.length();
}

} // namespace platform::crash
