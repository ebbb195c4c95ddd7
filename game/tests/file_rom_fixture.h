// A file-table ROM under the OS layer for tests of file, model and texture
// loads: the ROM image, the ROM read's reply queue and cartridge handle, and
// the table loaded by the game's own table load.
#pragma once

#include <utility>

#include "file_table_fixture.h"
#include "game/engine/addresses.h"
#include "game/engine/file_table.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/os_wrappers.h"
#include "xlate/rom_image.h"

namespace brx::test {

inline void install_file_rom(xlate::test::Rdram& ram, const FileTableWriter& files) {
    xlate::set_rom_contents(files.rom().big_endian());
    kestrel::osCreateMesgQueue(ram, engine::kDmaReplyQueue, engine::kDmaReplyMessage, 1);
    kestrel::deliver_external_messages(ram); // nothing left from an earlier test
    kestrel::osCreateMesgQueue(ram, engine::kDmaReplyQueue, engine::kDmaReplyMessage, 1);
    ram.set_u32(engine::kCartHandleWord, xlate::test::call(xlate::os::osCartRomInit, ram, {}).v0_u32());
}

inline void load_file_rom(xlate::test::Rdram& ram, const FileTableWriter& files) {
    install_file_rom(ram, files);
    xlate::test::call(func_80004C10, ram, {});
}

} // namespace brx::test
