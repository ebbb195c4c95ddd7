# Writes the C++ tables of the microcode database from ucode_database.txt.
# Run as: cmake -DINPUT=<ucode_database.txt> -DOUTPUT=<file.cpp> -P generate_ucode_database.cmake
# Both hash tables come out sorted by prefix size (rows of one size in file
# order); a name without a build line, a build in two rows of one table or a
# repeated row stops the build.
cmake_minimum_required(VERSION 3.20)

set(families Unsupported RDPOnly F3D F3DTri4 F3DColorTable F3DIndex5 F3DEX F3DEX2 F3DZEX2 S2DEX S2DEX2 L3DEX2)

function(fail line message)
  message(FATAL_ERROR "${INPUT}: ${message}: ${line}")
endfunction()

function(cxx_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

file(STRINGS ${INPUT} lines ENCODING UTF-8)
set(builds "")
set(build_count 0)
set(prefixes "")
set(text_keys "")
set(data_keys "")
set(row_count 0)

foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REPLACE " | " ";" cells "${line}")
  list(GET cells 0 kind)
  list(LENGTH cells cell_count)
  if(kind STREQUAL "build")
    if(NOT cell_count EQUAL 5)
      fail("${line}" "a build line has five cells")
    endif()
    list(GET cells 1 family)
    list(GET cells 2 flag_text)
    list(GET cells 3 point_lighting)
    list(GET cells 4 name)
    if(NOT family IN_LIST families)
      fail("${line}" "unknown family")
    endif()
    string(MD5 key "${name}")
    if(DEFINED build_${key})
      fail("${line}" "build listed twice")
    endif()
    set(build_${key} ${build_count})
    set(flags "")
    foreach(flag LX NoN Rej H)
      if(" ${flag_text} " MATCHES " ${flag} ")
        list(APPEND flags 1)
      else()
        list(APPEND flags 0)
      endif()
    endforeach()
    list(JOIN flags ", " flags)
    cxx_string("${name}" quoted)
    string(APPEND builds "    {${quoted}, GBIFamily::${family}, {${flags}}, ${point_lighting}},\n")
    math(EXPR build_count "${build_count} + 1")
  elseif(kind STREQUAL "prefix")
    list(GET cells 1 family)
    list(GET cells 2 text_sizes)
    list(GET cells 3 data_sizes)
    string(REPLACE " " ", " text_sizes "${text_sizes}")
    string(REPLACE " " ", " data_sizes "${data_sizes}")
    string(APPEND prefixes "    {GBIFamily::${family}, ${text_sizes}, ${data_sizes}},\n")
  elseif(kind STREQUAL "text" OR kind STREQUAL "data")
    if(cell_count LESS 4)
      fail("${line}" "a row has a size, a hash and at least one build")
    endif()
    list(GET cells 1 size)
    list(GET cells 2 hash)
    if(NOT size MATCHES "^0x[0-9A-Fa-f]+$" OR NOT hash MATCHES "^0x[0-9A-Fa-f]+$")
      fail("${line}" "size and hash are hexadecimal")
    endif()
    if(DEFINED row_${kind}_${size}_${hash})
      fail("${line}" "row listed twice")
    endif()
    set(row_${kind}_${size}_${hash} 1)
    list(SUBLIST cells 3 -1 names)
    set(candidates "")
    foreach(name IN LISTS names)
      string(MD5 key "${name}")
      if(NOT DEFINED build_${key})
        fail("${line}" "no build line for '${name}'")
      endif()
      if(DEFINED in_${kind}_${key})
        fail("${line}" "'${name}' is in two ${kind} rows")
      endif()
      set(in_${kind}_${key} 1)
      list(APPEND candidates "&descriptors[${build_${key}}]")
    endforeach()
    list(JOIN candidates ", " candidates)
    set(row_${row_count}_candidates "${candidates}")
    set(row_${row_count}_size ${size})
    set(row_${row_count}_hash ${hash})
    # Sort key: the size in decimal, zero-filled, then the file position.
    math(EXPR size_decimal "${size}" OUTPUT_FORMAT DECIMAL)
    string(LENGTH "${size_decimal}" digits)
    math(EXPR pad "10 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    string(LENGTH "${row_count}" digits)
    math(EXPR pad "6 - ${digits}")
    string(REPEAT "0" ${pad} row_zeros)
    list(APPEND ${kind}_keys "${zeros}${size_decimal}-${row_zeros}${row_count}-${row_count}")
    math(EXPR row_count "${row_count} + 1")
  else()
    fail("${line}" "unknown line kind")
  endif()
endforeach()

set(candidate_lists "")
foreach(kind text data)
  list(SORT ${kind}_keys)
  set(${kind}_rows "")
  set(${kind}_count 0)
  foreach(key IN LISTS ${kind}_keys)
    string(REGEX REPLACE "^.*-" "" row "${key}")
    string(APPEND candidate_lists
      "const GBIDescriptor* const ${kind}Candidates${${kind}_count}[] = {${row_${row}_candidates}};\n")
    string(APPEND ${kind}_rows
      "    {${row_${row}_size}, ${row_${row}_hash}ULL, ${kind}Candidates${${kind}_count}},\n")
    math(EXPR ${kind}_count "${${kind}_count} + 1")
  endforeach()
endforeach()

file(WRITE ${OUTPUT}.new
"// Generated from ucode_database.txt by generate_ucode_database.cmake; edit the data file instead.
#include \"interpreter/ucode_database.h\"

#include <array>

namespace Glint {

namespace {

const std::array<GBIDescriptor, ${build_count}> descriptors = {{
${builds}}};

${candidate_lists}
const std::array<UCodeHashRow, ${text_count}> textRows = {{
${text_rows}}};

const std::array<UCodeHashRow, ${data_count}> dataRows = {{
${data_rows}}};

const UCodePrefixSizes prefixSizes[] = {
${prefixes}};

} // namespace

std::span<const GBIDescriptor> ucodeDescriptors() {
    return descriptors;
}
std::span<const UCodeHashRow> ucodeTextRows() {
    return textRows;
}
std::span<const UCodeHashRow> ucodeDataRows() {
    return dataRows;
}
std::span<const UCodePrefixSizes> ucodePrefixSizes() {
    return prefixSizes;
}

} // namespace Glint
")
# Only a changed table rebuilds the library.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
