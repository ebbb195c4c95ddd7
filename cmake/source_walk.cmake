# The one walk the source checks share: every line of the C and C++ files
# under some folders, with its true line number. CMake's own line reading
# joins a line holding an unbalanced '[' or ending in '\' with the next, so
# reports after one would name the wrong line; here the file is split by hand.
#
#   brx_walk_sources(<handler> FOLDERS <dir>... [PATTERNS <glob>...]
#                    [KEYWORD <regex>] [SKIP <regex>] [KEEP <var>...])
#
# calls <handler>(source below number line) for each line, files in sorted
# order; `below` is the path under the folder the file was found in. A file
# whose text does not match KEYWORD is not walked; one whose `below` matches
# SKIP is left out. PATTERNS defaults to *.cpp and *.h. A handler keeps state
# from line to line with set(... PARENT_SCOPE) and reports a fault with
# brx_walk_report(<text>); brx_walk_sources leaves the reports, one a line,
# in `brx_walk_found`, and hands the state variables named by KEEP back.

macro(brx_walk_report text)
  string(APPEND brx_walk_found "${text}\n")
  set(brx_walk_found "${brx_walk_found}" PARENT_SCOPE)
endmacro()

function(brx_walk_sources handler)
  cmake_parse_arguments(PARSE_ARGV 1 walk "" "KEYWORD;SKIP" "FOLDERS;PATTERNS;KEEP")
  if(NOT walk_PATTERNS)
    set(walk_PATTERNS "*.cpp" "*.h")
  endif()
  set(rows "")
  foreach(folder IN LISTS walk_FOLDERS)
    get_filename_component(folder "${folder}" ABSOLUTE)
    set(globs "")
    foreach(pattern IN LISTS walk_PATTERNS)
      list(APPEND globs "${folder}/${pattern}")
    endforeach()
    file(GLOB_RECURSE found ${globs})
    foreach(source IN LISTS found)
      file(RELATIVE_PATH below "${folder}" "${source}")
      list(APPEND rows "${source}|${below}")
    endforeach()
  endforeach()
  list(SORT rows)
  # Stand-ins for the characters CMake's lists give a meaning.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(ASCII 4 backslash)
  set(brx_walk_found "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "[|].*$" "" source "${row}")
    string(REGEX REPLACE "^[^|]*[|]" "" below "${row}")
    if(walk_SKIP AND below MATCHES "${walk_SKIP}")
      continue()
    endif()
    file(READ "${source}" content)
    if(walk_KEYWORD AND NOT content MATCHES "${walk_KEYWORD}")
      continue()
    endif()
    string(REPLACE "\\" "${backslash}" content "${content}")
    string(REPLACE ";" "${semicolon}" content "${content}")
    string(REPLACE "[" "${open}" content "${content}")
    string(REPLACE "]" "${close}" content "${content}")
    string(REPLACE "\r" "" content "${content}")
    string(REGEX REPLACE "\n$" "" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REPLACE "${backslash}" "\\" line "${line}")
      string(REPLACE "${semicolon}" ";" line "${line}")
      string(REPLACE "${open}" "[" line "${line}")
      string(REPLACE "${close}" "]" line "${line}")
      cmake_language(CALL ${handler} "${source}" "${below}" "${number}" "${line}")
    endforeach()
  endforeach()
  set(brx_walk_found "${brx_walk_found}" PARENT_SCOPE)
  foreach(kept IN LISTS walk_KEEP)
    set(${kept} "${${kept}}" PARENT_SCOPE)
  endforeach()
endfunction()

# The first rule of a table (pattern, what, pattern, what, ...) named by
# `rules_var` that `text` matches: its `what` in `out`, or "" for none.
function(brx_first_rule out text rules_var)
  set(rules ${${rules_var}})
  list(LENGTH rules items)
  set(what "")
  if(items GREATER 1)
    math(EXPR last "${items} - 2")
    foreach(i RANGE 0 ${last} 2)
      list(GET rules ${i} pattern)
      if(text MATCHES "${pattern}")
        math(EXPR j "${i} + 1")
        list(GET rules ${j} what)
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${what}" PARENT_SCOPE)
endfunction()
