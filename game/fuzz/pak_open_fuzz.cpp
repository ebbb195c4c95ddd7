// The Controller Pak opening under libFuzzer, through the whole stack: the
// routines on a scripted game thread, the accessory transfers, the SI
// events and the real controller port, in front of a test host of one to
// four banks. The input's first byte picks the banks and how the rest
// shapes the image:
//   bits 0-1  banks - 1
//   bit 6     patches: (offset high, offset low, value) triples over a
//             formatted pak holding two notes; otherwise the bytes overlay
//             the identity, label, tables and directory
//   bit 5     the tables' checksums sealed again afterwards
//   bit 4     note routines after a successful opening
// Each opening must end within a bounded number of transfers, leave the
// guard bytes around the handle alone, and when it answers 0 leave an image
// the independent checker accepts (block 1 the only identity copy it holds
// to: a good block 1 is all the opening reads); with bit 4, a note created,
// written, cut and deleted on that pak keeps it so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/system_library/controller_pak.h"
#include "game/system_library/pak_records.h"
#include "pak_host.h"
#include "pak_image.h"
#include "pak_stack.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/rdram.h"

namespace {

using namespace brx::test;
namespace img = brx::test::pak_image;

constexpr uint32_t kHandle = 0x80102000;
constexpr uint32_t kGuardBytes = 0x100;
constexpr uint8_t kGuard = 0xA5;
constexpr uint32_t kNames = 0x80103000;
constexpr uint32_t kNumber = 0x80103020;
constexpr uint32_t kData = 0x80110000;
constexpr uint32_t kCompany = 0x3132;
constexpr uint32_t kGame = 0x54455354;

xlate::test::Rdram& rdram() {
    static xlate::test::Rdram memory;
    return memory;
}

img::Bytes image_from(const uint8_t* data, std::size_t size) {
    const int banks = 1 + (data[0] & 3);
    img::Bytes image = img::formatted(banks);
    if ((data[0] & 0x40) != 0) {
        img::set_chain(image, banks, {0x0020, 0x0021, static_cast<uint16_t>((banks - 1) << 8 | 0x30)});
        img::set_entry(image, banks, 0, {.start = 0x0020});
        img::set_chain(image, banks, {0x0040});
        img::set_entry(image, banks, 3, {.game = 9, .start = 0x0040});
        for (std::size_t i = 1; i + 2 < size; i += 3) {
            const std::size_t at = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % image.size();
            image[at] = data[i + 2];
        }
    } else {
        const std::size_t metadata = img::entry_block(banks, 16) * img::kBlock - img::kBlock;
        for (std::size_t i = 1; i < size && i - 1 < metadata; i++) {
            image[img::kBlock + i - 1] = data[i];
        }
    }
    if ((data[0] & 0x20) != 0) {
        for (int bank = 0; bank < banks; bank++) {
            img::seal_table(image, banks, bank);
        }
    }
    return image;
}

void fail(const char* what, const std::vector<std::string>& faults = {}) {
    std::fprintf(stderr, "pak opening: %s\n", what);
    for (const std::string& f : faults) {
        std::fprintf(stderr, "  %s\n", f.c_str());
    }
    std::abort();
}

// On an opened pak the note routines keep the image sound whatever they
// answer: a note of a size from the input's last bytes is created, written,
// cut to half and deleted.
void use_opened_pak(PakStack& stack, const uint8_t* data, std::size_t size, BankedPakHost& host) {
    rdram().fill(kNames, 20, 0);
    // Up to a bank and a little: enough to go on into the next bank.
    const auto bytes = static_cast<uint32_t>(1 + (data[size - 1] << 8 | data[size > 1 ? size - 2 : 0]) % (136 * 256));
    const std::vector<uint32_t> note = {kHandle, kCompany, kGame, kNames, kNames + 16};
    const auto with = [&](std::vector<uint32_t> args, uint32_t last) {
        args.push_back(last);
        return args;
    };
    const auto sound = [&](const char* step) {
        const std::vector<std::string> faults = img::check(host.image(), img::Copies::main);
        if (!faults.empty()) {
            fail(step, faults);
        }
    };
    std::vector<uint32_t> create = with(note, bytes);
    create.push_back(kNumber);
    if (stack.run(func_80019720, create) == 0) {
        const auto number = xlate::rd_u32(rdram(), kNumber);
        stack.run(func_8001A79C, {kHandle, number, 1, 0, std::min((bytes + 31) & ~31u, 0x1000u), kData});
    }
    sound("the creation left an unsound image");
    stack.run(func_8001B370, with(note, bytes / 2));
    sound("the resize left an unsound image");
    stack.run(func_8001A090, note);
    sound("the deletion left an unsound image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    BankedPakHost host(image_from(data, size));
    const int banks = host.banks();

    PakStack stack(rdram(), &host);
    rdram().fill(kHandle - kGuardBytes, brx::syslib::PakHandle::size + 2 * kGuardBytes, kGuard);
    rdram().fill(kHandle, brx::syslib::PakHandle::size, 0);
    const uint32_t r = stack.run(func_80018040, {PakStack::kSiQueue, kHandle, 0});
    for (uint32_t i = 0; i < kGuardBytes; i++) {
        if (rdram().u8(kHandle - kGuardBytes + i) != kGuard ||
            rdram().u8(kHandle + brx::syslib::PakHandle::size + i) != kGuard) {
            fail("a guard byte changed");
        }
    }
    // The repair's bank count, the cache set-up, every page of every note
    // walked with a table read per bank, the rebuild's walks, the writes.
    const auto pages = static_cast<long>(banks) * 128;
    const long bound = 4000 + 16 * (pages + 1) * (8L * banks + 8) + banks * (16 * pages * 8 + 64);
    if (host.reads + host.writes > bound) {
        fail("too many transfers");
    }
    if (r == 0) {
        const std::vector<std::string> faults = img::check(host.image(), img::Copies::main);
        if (!faults.empty()) {
            fail("opened an image the checker refuses", faults);
        }
        if ((data[0] & 0x10) != 0) {
            use_opened_pak(stack, data, size, host);
        }
    }
    return 0;
}
