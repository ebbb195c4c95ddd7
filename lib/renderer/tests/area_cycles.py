#!/usr/bin/env python3
"""Refuses a cycle in the include graph between the renderer's areas, the
folders under src/. An include is resolved beside the including file, then
under src/ and include/; include/ (the renderer's face) counts as one area.
  area_cycles.py RENDERER_DIR   exit 1 and name one cycle with an include per step
  area_cycles.py --planted      the check over small trees of its own: a planted
                                cycle must be refused, the same tree without it passed"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp")


def area_of(root, path):
    relative = os.path.relpath(path, root).split(os.sep)
    if relative[0] == "src" and len(relative) > 2:
        return relative[1]
    if relative[0] == "include":
        return "include"
    return None


def resolve(root, including, name):
    for base in (os.path.dirname(including), os.path.join(root, "src"), os.path.join(root, "include")):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def area_edges(root):
    """{area: {area it includes: first 'file:line' that does}}"""
    edges = {}
    for top in ("src", "include"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCES):
                    continue
                path = os.path.join(folder, file)
                source = area_of(root, path)
                if source is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        target = match and resolve(root, path, match.group(1))
                        area = target and area_of(root, target)
                        if area and area != source:
                            where = f"{os.path.relpath(path, root)}:{number}"
                            edges.setdefault(source, {}).setdefault(area, where)
    return edges


def find_cycle(edges):
    """One cycle as a list of areas (first == last), or None."""
    state = {}
    path = []

    def visit(area):
        state[area] = "open"
        path.append(area)
        for next_area in sorted(edges.get(area, {})):
            if state.get(next_area) == "open":
                return path[path.index(next_area):] + [next_area]
            if next_area not in state:
                found = visit(next_area)
                if found:
                    return found
        path.pop()
        state[area] = "done"
        return None

    for area in sorted(edges):
        if area not in state:
            found = visit(area)
            if found:
                return found
    return None


def check(root):
    edges = area_edges(root)
    cycle = find_cycle(edges)
    if cycle is None:
        return True
    print("area_cycles: the renderer's areas include each other in a cycle: " + " -> ".join(cycle))
    for source, target in zip(cycle, cycle[1:]):
        print(f"  {source} -> {target}: {edges[source][target]}")
    return False


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def planted():
    with tempfile.TemporaryDirectory() as root:
        write(root, "include/glint/face.h", "#pragma once\n")
        write(root, "src/low/low.h", '#pragma once\n#include "glint/face.h"\n')
        write(root, "src/middle/middle.h", '#pragma once\n#include "low/low.h"\n#include <vector>\n')
        write(root, "src/high/high.cpp", '#include "middle/middle.h"\n#include "high_local.h"\n')
        write(root, "src/high/high_local.h", "#pragma once\n")
        if not check(root):
            print("area_cycles: a tree without a cycle was refused")
            return False
        write(root, "src/low/linux/low_linux.cpp", '#include "high/high_local.h"\n')
        if check(root):
            print("area_cycles: the planted cycle was not found")
            return False
        print("area_cycles: the planted cycle was refused and the tree without it passed")
        return True


def main(arguments):
    if arguments == ["--planted"]:
        return 0 if planted() else 1
    if len(arguments) != 1:
        sys.exit(__doc__)
    return 0 if check(arguments[0]) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
