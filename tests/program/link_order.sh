#!/usr/bin/env bash
# cmake/link_order.cmake over small projects of its own: a cycle stops the
# configuration and is named, whatever form the links take (a link made in
# another folder, $<LINK_LIBRARY:...>, an interface library, an INTERFACE-only
# link, a link inside a condition); a layered
# project with the same forms configures. Libraries declared never to link
# each other stop the configuration at any chain between them, and a program
# may still link them all. The UI's lower layers reaching up stop it the same
# way, naming the chain.
set -euo pipefail
module=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Writes a project of three libraries, core <- os <- runtime, whose last link
# is the line given, then configures it.
configure() {
  local dir=$1 last_link=$2
  mkdir -p "$dir/os"
  : >"$dir/empty.c"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(layers C)
include($module)
add_library(core STATIC empty.c)
add_library(runtime STATIC empty.c)
add_subdirectory(os)
target_link_libraries(runtime PUBLIC "\$<LINK_LIBRARY:WHOLE_ARCHIVE,os>")
add_library(program_interface INTERFACE)
target_link_libraries(program_interface INTERFACE runtime)
$last_link
brx_check_link_order()
CMAKE
  cat >"$dir/os/CMakeLists.txt" <<CMAKE
add_library(os STATIC ../empty.c)
target_link_libraries(os PUBLIC core)
CMAKE
  cmake -S "$dir" -B "$dir/build" >"$dir/output.txt" 2>&1
}

layered=(
  "target_link_libraries(core PRIVATE m)"
  "target_link_libraries(runtime INTERFACE core)"
  "target_link_libraries(runtime PRIVATE \"\$<\$<BOOL:1>:core>\")"
)
for link in "${layered[@]}"; do
  rm -rf "$work/layered"
  configure "$work/layered" "$link" ||
    fail "a layered project with '$link' was refused: $(cat "$work/layered/output.txt")"
done

cycles=(
  "core -> os -> core|target_link_libraries(core PUBLIC os)"
  "core -> program_interface -> runtime -> os -> core|target_link_libraries(core PRIVATE program_interface)"
  "core -> os -> core|target_link_libraries(core INTERFACE os)"
  "core -> os -> core|target_link_libraries(core PRIVATE \"\$<\$<BOOL:1>:os>\")"
  "core -> runtime -> os -> core|target_link_libraries(core PUBLIC \"\$<\$<CONFIG:Debug>:runtime>\")"
)
for row in "${cycles[@]}"; do
  named=${row%%|*}
  link=${row#*|}
  rm -rf "$work/cyclic"
  if configure "$work/cyclic" "$link"; then
    fail "the cycle $named configured"
  fi
  grep -qF "Link cycle: $named." "$work/cyclic/output.txt" ||
    fail "the cycle $named is not named: $(cat "$work/cyclic/output.txt")"
done
# Two overlays over one core, a program over both, and a last link given.
configure_overlays() {
  local dir=$1 last_link=$2
  mkdir -p "$dir"
  : >"$dir/empty.c"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(overlays C)
include($module)
add_library(core STATIC empty.c)
add_library(front STATIC empty.c)
add_library(match STATIC empty.c)
add_library(helper STATIC empty.c)
target_link_libraries(front PUBLIC core)
target_link_libraries(match PUBLIC core)
add_executable(program empty.c)
target_link_libraries(program PRIVATE "\$<LINK_LIBRARY:WHOLE_ARCHIVE,front>" match)
brx_link_never(front match)
brx_link_never_from(core front match)
$last_link
brx_check_link_order()
CMAKE
  cmake -S "$dir" -B "$dir/build" >"$dir/output.txt" 2>&1
}

rm -rf "$work/overlays"
configure_overlays "$work/overlays" "target_link_libraries(helper PUBLIC core)" ||
  fail "overlays beside each other were refused: $(cat "$work/overlays/output.txt")"
forbidden=(
  "front -> match|target_link_libraries(front PRIVATE match)"
  "match -> helper -> front|target_link_libraries(match PRIVATE helper)
target_link_libraries(helper INTERFACE \"\$<\$<BOOL:1>:front>\")"
  "front -> core -> helper -> match|target_link_libraries(core PRIVATE helper)
target_link_libraries(helper PUBLIC match)"
)
for row in "${forbidden[@]}"; do
  named=${row%%|*}
  link=${row#*|}
  rm -rf "$work/overlays"
  if configure_overlays "$work/overlays" "$link"; then
    fail "the link $named configured"
  fi
  grep -qF "Forbidden link: $named." "$work/overlays/output.txt" ||
    fail "the link $named is not named: $(cat "$work/overlays/output.txt")"
done
# The UI's layers as the tree links them, with one more link given.
configure_ui() {
  local dir=$1 extra_link=$2
  mkdir -p "$dir"
  : >"$dir/empty.c"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(ui_layers C)
include($module)
add_library(kestrel STATIC empty.c)
add_library(xlateui_doc STATIC empty.c)
add_library(xlateui_input STATIC empty.c)
target_link_libraries(xlateui_input PUBLIC kestrel)
add_library(xlateui_toolkit STATIC empty.c)
target_link_libraries(xlateui_toolkit PUBLIC xlateui_doc xlateui_input)
add_library(xlateui STATIC empty.c)
target_link_libraries(xlateui PUBLIC xlateui_toolkit)
add_library(bridge STATIC empty.c)
$extra_link
brx_check_link_order()
CMAKE
  cmake -S "$dir" -B "$dir/build" >"$dir/output.txt" 2>&1
}

rm -rf "$work/ui"
configure_ui "$work/ui" "target_link_libraries(bridge PUBLIC xlateui)" ||
  fail "the UI's layers were refused: $(cat "$work/ui/output.txt")"

reverse=(
  "xlateui_doc -> xlateui_toolkit|target_link_libraries(xlateui_doc PRIVATE xlateui_toolkit)"
  "xlateui_doc -> kestrel|target_link_libraries(xlateui_doc PRIVATE kestrel)"
  "xlateui_input -> xlateui_doc|target_link_libraries(xlateui_input PUBLIC xlateui_doc)"
  "xlateui_input -> bridge -> xlateui|target_link_libraries(xlateui_input PRIVATE bridge)
target_link_libraries(bridge PUBLIC xlateui)"
  "xlateui_toolkit -> xlateui|target_link_libraries(xlateui_toolkit INTERFACE \"\$<\$<BOOL:1>:xlateui>\")"
)
for row in "${reverse[@]}"; do
  named=${row%%|*}
  link=${row#*|}
  rm -rf "$work/ui"
  if configure_ui "$work/ui" "$link"; then
    fail "the link $named configured"
  fi
  grep -qF "Forbidden link: $named." "$work/ui/output.txt" ||
    fail "the link $named is not named: $(cat "$work/ui/output.txt")"
done
echo "link_order: ok"
