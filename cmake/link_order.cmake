# The project's libraries are layered: a target links only targets below it
# (lib/XlateRuntime/README.md draws the runtime's order). CMake itself accepts
# static libraries that link each other, so brx_check_link_order, run once at
# the end of the top-level CMakeLists.txt, walks the links and link interfaces
# of every target the project defines and stops the configuration at a cycle, naming it.
# brx_link_never declares libraries that may not reach each other through any
# chain of links (the two game overlays, which share one load address); the
# same check stops at such a chain, naming it.

# No chain of links may lead from one of the targets given to another: each
# pair in both directions. A name that is no target yet drops out.
function(brx_link_never)
  foreach(from IN LISTS ARGN)
    foreach(to IN LISTS ARGN)
      if(NOT from STREQUAL to)
        set_property(GLOBAL APPEND PROPERTY brx_link_never_pairs "${from}|${to}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Like brx_link_never, one way only: from links none of the targets after it.
function(brx_link_never_from from)
  foreach(to IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY brx_link_never_pairs "${from}|${to}")
  endforeach()
endfunction()

# The UI along its folders: the document layer, the input layer, the toolkit
# above both, the menus (xlateui) above the toolkit. A lower layer reaches none
# above it; the document layer's clock is passed in, so it knows no OS layer.
brx_link_never_from(xlateui_doc xlateui xlateui_toolkit xlateui_input kestrel)
brx_link_never_from(xlateui_input xlateui xlateui_toolkit xlateui_doc)
brx_link_never_from(xlateui_toolkit xlateui)

# Every build-system target of dir and of the folders below it.
function(brx_link_order_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brx_link_order_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The project targets that target links itself or hands on to what links it.
# Both the link list and the link interface count, and a name counts wherever
# it stands inside a generator expression ($<LINK_ONLY:...>, $<LINK_LIBRARY:...>,
# a condition such as $<$<BOOL:...>:...>): a link that only some configurations
# make still breaks the layering. Imported targets, flags and the ::@ markers of
# links made in another folder are no project target and drop out.
function(brx_link_order_edges target project_targets out)
  get_target_property(type ${target} TYPE)
  get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${target} LINK_LIBRARIES)
    list(APPEND items ${own})
  endif()
  set(edges "")
  foreach(item IN LISTS items)
    string(REGEX REPLACE "[$<>:,]+" ";" names "${item}")
    foreach(name IN LISTS names)
      if(name IN_LIST project_targets AND NOT name STREQUAL target AND NOT name IN_LIST edges)
        list(APPEND edges ${name})
      endif()
    endforeach()
  endforeach()
  set(${out} ${edges} PARENT_SCOPE)
endfunction()

# Depth first from target; path is the chain of targets that led here.
function(brx_link_order_visit target path)
  get_property(done GLOBAL PROPERTY brx_link_order_done)
  if(target IN_LIST done)
    return()
  endif()
  list(FIND path ${target} at)
  if(NOT at EQUAL -1)
    list(SUBLIST path ${at} -1 cycle)
    list(APPEND cycle ${target})
    list(JOIN cycle " -> " text)
    message(FATAL_ERROR "Link cycle: ${text}. A library links only libraries below it.")
  endif()
  list(APPEND path ${target})
  get_property(edges GLOBAL PROPERTY brx_link_order_edges_${target})
  foreach(next IN LISTS edges)
    brx_link_order_visit(${next} "${path}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY brx_link_order_done ${target})
endfunction()

# The chain of links from target to goal, or "" when none leads there.
function(brx_link_order_chain target goal seen out)
  list(APPEND seen ${target})
  get_property(edges GLOBAL PROPERTY brx_link_order_edges_${target})
  foreach(next IN LISTS edges)
    if(next STREQUAL goal)
      set(${out} "${target};${goal}" PARENT_SCOPE)
      return()
    endif()
    if(NOT next IN_LIST seen)
      brx_link_order_chain(${next} ${goal} "${seen}" chain)
      if(chain)
        set(${out} "${target};${chain}" PARENT_SCOPE)
        return()
      endif()
      list(APPEND seen ${next})
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(brx_link_order_check_never targets)
  get_property(pairs GLOBAL PROPERTY brx_link_never_pairs)
  foreach(pair IN LISTS pairs)
    string(REPLACE "|" ";" ends "${pair}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    if(from IN_LIST targets AND to IN_LIST targets)
      brx_link_order_chain(${from} ${to} "" chain)
      if(chain)
        list(JOIN chain " -> " text)
        message(FATAL_ERROR "Forbidden link: ${text}. ${from} never links ${to}.")
      endif()
    endif()
  endforeach()
endfunction()

function(brx_check_link_order)
  brx_link_order_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    brx_link_order_edges(${target} "${targets}" edges)
    set_property(GLOBAL PROPERTY brx_link_order_edges_${target} ${edges})
  endforeach()
  # A forbidden link is named as such, also where it closes a cycle.
  brx_link_order_check_never("${targets}")
  set_property(GLOBAL PROPERTY brx_link_order_done "")
  foreach(target IN LISTS targets)
    brx_link_order_visit(${target} "")
  endforeach()
endfunction()
