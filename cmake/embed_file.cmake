# cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed_file.cmake
# Writes a C++ source holding the file's bytes as std::span<const uint8_t> SYMBOL().
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "#include <cstdint>\n#include <span>\n\nnamespace {\nconst uint8_t kData[${size}] = {\n${bytes}\n};\n}\n\nstd::span<const uint8_t> ${SYMBOL}() { return kData; }\n")
