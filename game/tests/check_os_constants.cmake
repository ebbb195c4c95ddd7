# Fails when the game's sources spell an OS constant of their own: the OSTask
# and OSIoMesg offsets, the message flags and the event numbers come from the
# OS layer's headers (kestrel/os_task.h, os_records.h, messages.h, events.h).
# Also fails on a bare offset added to a fixed block that has a typed record
# (`rd_u32(rdram, kScheduler + 0x260)`): its fields are read by name. Blocks
# are taken from the record headers' xlate::Block declarations on one line.
# Within one function, neither does an address that the function reads
# through a record's fields, or that it read from a record's field, take a
# bare offset (`rd_u8(rdram, image + 6)` after `image = read(rdram, record,
# ModelRecord::texels)`); a stream cursor read from an array field is left
# alone, its bytes being no record.
# Run as: cmake -DSOURCE_DIR=<game/src> -P check_os_constants.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/source_walk.cmake)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
set(word_start "(^|[^A-Za-z0-9_])")
set(word_end "($|[^A-Za-z0-9_])")
set(rules
    "${word_start}kOSTask[A-Za-z]+" "an OSTask offset or type (use kestrel::OSTaskRecord)"
    "${word_start}kIoMesg[A-Za-z]+" "an OSIoMesg offset (use kestrel::OSIoMesg)"
    "${word_start}k(No)?Block${word_end}" "a message flag (use kestrel::kMesgBlock / kMesgNoBlock)"
    "${word_start}k(Os)?Event(Sp|Si|Ai|Vi|Pi|Dp|PreNmi)[A-Za-z]* *=" "an event number (use kestrel/events.h)"
    "osSetEventMesg, [a-z]+, [a-z]+, [(]?-?[0-9]" "a literal event number (use kestrel/events.h)")

file(GLOB record_headers "${CMAKE_CURRENT_LIST_DIR}/../include/game/*/*_records.h"
     "${CMAKE_CURRENT_LIST_DIR}/../../lib/XlateRuntime/kestrel/include/kestrel/os_records.h")
set(blocks "")
foreach(header IN LISTS record_headers)
  file(STRINGS "${header}" declarations REGEX "Block<.*> k[A-Za-z0-9_]+[{][}]|uint32_t k[A-Za-z0-9_]+ = k[A-Za-z0-9_]+[.]address")
  foreach(declaration IN LISTS declarations)
    if(declaration MATCHES "> (k[A-Za-z0-9_]+)[{][}]")
      list(APPEND blocks "${CMAKE_MATCH_1}")
    elseif(declaration MATCHES "uint32_t (k[A-Za-z0-9_]+) = ")
      list(APPEND blocks "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
if(blocks)
  list(REMOVE_DUPLICATES blocks)
  list(JOIN blocks "|" block_names)
  list(APPEND rules
       "${word_start}(rd|wr)_(u8|s8|u16|s16|u32|s32|u64|f32|f64)[(][A-Za-z0-9_]+, (${block_names})([.]at[(][^()]*[)])? [+] (0x[0-9A-Fa-f]+|[0-9]+)[,)]"
       "a bare offset into a typed record (use its field)")
endif()

set(name "[A-Za-z_][A-Za-z0-9_]*")
set(field "[A-Za-z0-9_:]+::[a-z0-9_]+")
set(typed_base "${word_start}((read|write)[(][A-Za-z0-9_]+, |address_of[(])${name}, ${field}")
set(field_pointer "${name} = (xlate::)?read[(][A-Za-z0-9_]+, [^,()]+, ${field}[)]")
set(raw_offset "${word_start}(rd|wr)_(u8|s8|u16|s16|u32|s32|u64|f32|f64)[(][A-Za-z0-9_]+, ${name} [+] (0x[0-9A-Fa-f]+|[0-9]+)[,)]")

# The names in `line` that the function holds as typed addresses, appended to
# the list named by `out`.
function(typed_names line out)
  set(names ${${out}})
  string(REGEX MATCHALL "${typed_base}" uses "${line}")
  foreach(use IN LISTS uses)
    string(REGEX REPLACE ".*(read|write)[(][A-Za-z0-9_]+, |.*address_of[(]" "" use "${use}")
    string(REGEX MATCH "^${name}" use "${use}")
    list(APPEND names "${use}")
  endforeach()
  string(REGEX MATCHALL "${field_pointer}" reads "${line}")
  foreach(read IN LISTS reads)
    string(REGEX MATCH "^${name}" read "${read}")
    list(APPEND names "${read}")
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# A function's bare offsets are judged at its closing brace, once the names
# it holds as typed addresses are all known.
function(check_line source below number line)
  file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${source}")
  if(NOT source STREQUAL walked_source)
    set(function_names "")
    set(raw_uses "")
    set(walked_source "${source}" PARENT_SCOPE)
  endif()
  if(line MATCHES "read|write|address_of")
    typed_names("${line}" function_names)
  endif()
  if(line MATCHES " [+] ")
    string(REGEX MATCHALL "${raw_offset}" raws "${line}")
    foreach(raw IN LISTS raws)
      string(REGEX REPLACE "^.*[(][A-Za-z0-9_]+, " "" raw "${raw}")
      string(REGEX MATCH "^${name}" raw "${raw}")
      list(APPEND raw_uses "${number}:${raw}")
    endforeach()
  endif()
  if(line MATCHES "^}")
    list(REMOVE_DUPLICATES raw_uses)
    foreach(use IN LISTS raw_uses)
      string(REGEX MATCH "^[0-9]+" at "${use}")
      string(REGEX REPLACE "^[0-9]+:" "" base "${use}")
      if(base IN_LIST function_names)
        brx_walk_report("${shown}:${at}: a bare offset on the address of a typed record (use its field): ${base}")
      endif()
    endforeach()
    set(function_names "")
    set(raw_uses "")
  endif()
  brx_first_rule(what "${line}" rules)
  if(what)
    brx_walk_report("${shown}:${number}: ${what}: ${line}")
  endif()
  set(function_names "${function_names}" PARENT_SCOPE)
  set(raw_uses "${raw_uses}" PARENT_SCOPE)
endfunction()
set(function_names "")
set(raw_uses "") # number:name of each bare offset in the current function
brx_walk_sources(check_line FOLDERS "${SOURCE_DIR}")
if(brx_walk_found)
  message(FATAL_ERROR "OS constants spelled in the game's sources:\n${brx_walk_found}")
endif()
