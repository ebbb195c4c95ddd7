// Roster pages with mode descriptors for the descriptor routines' tests:
// page 1 holds records 0x101..0x10A of characters 1..10 (0x109 has
// character 0), classes 0, 1, 2, 3 in turn; its three descriptors fix
// characters 2 and 3 (the third 2 twice). 0x107 is lockable and entry 0
// holds 0x105.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/roster_records.h"
#include "game/front_end/descriptor_records.h"
#include "menu_fixture.h"

namespace brx::front_end::test {

// Base of the descriptor arrays, with 0x100 bytes for each page. A page's descriptors must fit in
// that space or they run into the next page's.
inline constexpr uint32_t kDescriptorArrays = 0x80230000;

// Builds the roster, descriptors and setup entries in emulated memory before each test; a test
// then changes only what it needs through write_descriptor, choose and set_entry.
class DescriptorFixture : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        std::vector<brx::test::RosterEntry> records;
        for (uint16_t k = 0; k < 10; k++) {
            records.push_back({static_cast<uint16_t>(0x101 + k), static_cast<uint8_t>(k == 8 ? 0 : k + 1), "R", "r"});
        }
        // The writer returns where page 1's data ends, and page 3's records start there, so the
        // two never overlap.
        const uint32_t end = brx::test::write_roster_page(ram, 1, 0x80200000, records);
        brx::test::write_roster_page(ram, 3, end, std::vector<brx::test::RosterEntry>{{0x301, 20, "S", "s"}});
        write_descriptor(1, 0, 0x10, 2, 3, 0x0011);
        write_descriptor(1, 1, 0x11, 2, 3, 0x2021);
        write_descriptor(1, 2, 0x12, 2, 2, 0x0011);
        write_descriptor(2, 0, 0x20, 2, 3, 0x0011);
        write_descriptor(3, 0, 0x30, 2, 3, 0x0011);
        write_descriptor(4, 0, 0x40, 2, 3, 0x0011);
        ram.set_u16(engine::kRosterIdList, 0x107);
        // A zero id ends the list, which leaves 0x107 as its only member.
        ram.set_u16(engine::kRosterIdList + 2, 0);
        for (uint32_t i = 0; i < 16; i++) {
            // Record -1 marks an entry as empty. The loop clears all sixteen, so entry 0 has to be
            // filled after it.
            set_entry(i, -1, 0, 0);
        }
        set_entry(0, 0x105, 0, 1);
        choose(1, 0, 0x8011);
    }
    static uint32_t descriptor(uint32_t page, uint32_t k) {
        return kDescriptorArrays + 0x100 * page + ModeDescriptor::size * k;
    }
    // Fills descriptor k and attaches the array to its page. The count becomes k + 1, so write a
    // page's descriptors in ascending order: rewriting descriptor 0 last would hide the later
    // ones. The button type and text derive from the code: 0x12 gives 0x6012 and 0x212.
    void write_descriptor(uint32_t page, uint32_t k, uint8_t code, uint8_t first, uint8_t second, uint16_t flags) {
        const uint32_t d = descriptor(page, k);
        xlate::write(ram, d, ModeDescriptor::code, code);
        xlate::write(ram, d, ModeDescriptor::first_character, first);
        xlate::write(ram, d, ModeDescriptor::second_character, second);
        xlate::write(ram, d, ModeDescriptor::flags, flags);
        xlate::write(ram, d, ModeDescriptor::button_type, static_cast<uint16_t>(0x6000 + code));
        xlate::write(ram, d, ModeDescriptor::button_text, static_cast<uint16_t>(0x200 + code));
        const uint32_t p = engine::kRosterPages.at(page);
        xlate::write(ram, p, engine::RosterPage::descriptors, descriptor(page, 0));
        xlate::write(ram, p, engine::RosterPage::descriptor_count, k + 1);
    }
    // The current descriptor and the mode, as a chosen descriptor leaves them.
    void choose(uint32_t page, uint32_t k, uint16_t m) {
        xlate::write(ram, engine::kGameSetup.address, engine::GameSetupRecord::descriptor, descriptor(page, k));
        set_mode(m);
    }
    static uint32_t entry(uint32_t i) { return engine::GameSetupRecord::entries.at(engine::kGameSetup.address, i); }
    void set_entry(uint32_t i, int16_t record, uint8_t variant, uint8_t controller) {
        xlate::write(ram, entry(i), engine::SetupEntry::record, record);
        xlate::write(ram, entry(i), engine::SetupEntry::variant, variant);
        xlate::write(ram, entry(i), engine::SetupEntry::controller, controller);
        // Every entry starts at damage level 5, so a routine that writes another level leaves a
        // visible change.
        xlate::write(ram, entry(i), engine::SetupEntry::damage_level, uint8_t{5});
    }
};

} // namespace brx::front_end::test
