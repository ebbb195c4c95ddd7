#!/usr/bin/env python3
"""Writes the hostile mods of mod_hostile.sh into a folder: each a copy of a
good mod with one file broken, or a mod of its own.

Arguments: the base mod (one section with a relocation), the test game, the
output folder."""
import json
import struct
import sys
import zipfile
import zlib

HEADER = 52  # magic, version, nine counts, string size
SECTION = 28  # flags, rom, vram, size, bss size, function count, reloc count
FIXED_AND_GLOBAL = 1 | 2


def read_mod(path):
    with zipfile.ZipFile(path) as z:
        return {name: z.read(name) for name in z.namelist()}


def write_mod(path, files, mod_id, name):
    manifest = json.loads(files["mod.json"])
    manifest["id"] = mod_id
    manifest["display_name"] = name
    files = dict(files, **{"mod.json": json.dumps(manifest, indent=4).encode()})
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for member, data in files.items():
            z.writestr(member, data)


def first_section(symbols):
    """The offset of the first section's header."""
    string_size = struct.unpack_from("<I", symbols, 48)[0]
    return HEADER + string_size


def set_word(data, offset, value):
    out = bytearray(data)
    struct.pack_into("<I", out, offset, value)
    return bytes(out)


def number(value):
    """A BPS number: seven bits a byte, the last one flagged."""
    out = bytearray()
    while True:
        low = value & 0x7F
        value >>= 7
        if value == 0:
            out.append(0x80 | low)
            return bytes(out)
        out.append(low)
        value -= 1


def patch_for_another_rom(rom):
    """A well-formed patch copying the whole source, whose source checksum
    is not the ROM's."""
    body = b"BPS1" + number(len(rom)) + number(len(rom)) + number(0)
    body += number(((len(rom) - 1) << 2) | 0)  # SourceRead of everything
    body += struct.pack("<II", zlib.crc32(rom) ^ 1, zlib.crc32(rom))
    return body + struct.pack("<I", zlib.crc32(body))


def main():
    base_path, game_path, out = sys.argv[1:4]
    base = read_mod(base_path)
    symbols = base["mod_syms.bin"]
    section = first_section(symbols)
    flags, rom, vram, size, bss, functions, relocs = struct.unpack_from("<7I", symbols, section)
    assert relocs > 0, "the base mod needs a relocation"
    first_reloc = section + SECTION + functions * 8

    cases = {
        "truncated_syms": ("Truncated symbols", {"mod_syms.bin": symbols[: len(symbols) - 6]}),
        "section_past_binary": (
            "Section past binary",
            {"mod_syms.bin": set_word(symbols, section + 12, size + 0x1000)},
        ),
        "reloc_outside": (
            "Reloc outside",
            {"mod_syms.bin": set_word(symbols, first_reloc, size + 0x40)},
        ),
        "fixed_outside": (
            "Fixed outside",
            {
                "mod_syms.bin": set_word(
                    set_word(symbols, section, flags | FIXED_AND_GLOBAL), section + 8, 0xA0000000
                )
            },
        ),
    }
    for stem, (name, files) in cases.items():
        write_mod(f"{out}/{stem}.xlm", dict(base, **files), "test.hostile_" + stem, name)

    with open(game_path, "rb") as f:
        rom = f.read()
    manifest = {k: v for k, v in base.items() if k == "mod.json"}
    write_mod(f"{out}/wrong_source.xlm", dict(manifest, **{"patch.bps": patch_for_another_rom(rom)}),
              "test.hostile_wrong_source", "Wrong source")
    write_mod(f"{out}/climbing_id.xlm", manifest, "../x", "Climbing id")


if __name__ == "__main__":
    main()
