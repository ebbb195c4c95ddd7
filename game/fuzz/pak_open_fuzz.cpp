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
// Each run must end within a bounded number of transfers, leave the guard
// bytes around the handle alone, and when the opening answers 0 leave an
// image the independent checker accepts (block 1 the only identity copy it
// holds to: a good block 1 is all the opening reads).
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

namespace {

using namespace brx::test;
namespace img = brx::test::pak_image;

constexpr uint32_t kHandle = 0x80102000;
constexpr uint32_t kGuardBytes = 0x100;
constexpr uint8_t kGuard = 0xA5;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    BankedPakHost host(image_from(data, size));
    const int banks = host.banks();

    uint32_t r = 0;
    {
        PakStack stack(rdram(), &host);
        rdram().fill(kHandle - kGuardBytes, brx::syslib::PakHandle::size + 2 * kGuardBytes, kGuard);
        rdram().fill(kHandle, brx::syslib::PakHandle::size, 0);
        r = stack.run(func_80018040, {PakStack::kSiQueue, kHandle, 0});
    }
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
    }
    return 0;
}
