# Fails when the game's sources spell an OS constant of their own: the OSTask
# and OSIoMesg offsets, the message flags and the event numbers come from the
# OS layer's headers (kestrel/os_task.h, os_records.h, messages.h, events.h).
# Also fails on a bare offset added to a fixed block that has a typed record
# (`rd_u32(rdram, kScheduler + 0x260)`): its fields are read by name. Blocks
# are taken from the record headers' xlate::Block declarations on one line.
# Run as: cmake -DSOURCE_DIR=<game/src> -P check_os_constants.cmake
cmake_policy(SET CMP0007 NEW)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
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

list(LENGTH rules rule_items)
math(EXPR last "${rule_items} - 1")
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET rules ${i} pattern)
      list(GET rules ${j} what)
      if(line MATCHES "${pattern}")
        file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${source}")
        string(APPEND found "${shown}:${number}: ${what}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "OS constants spelled in the game's sources:\n${found}")
endif()
