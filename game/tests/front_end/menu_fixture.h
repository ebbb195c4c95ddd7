// The menus over the mapped overlay: all 36 screens with a row of elements
// each, fully shown and without actions, the screens shown, the menus
// running, and the outside routines the menu code calls noted and answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::front_end::test {

inline std::vector<std::string> names(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

inline constexpr uint32_t kMenuDescriptors = 0x80120000;
inline constexpr uint32_t kMenuElements = 0x80400000;
inline constexpr uint32_t kMenuElementsPerScreen = 24;
// Every bracket size's slot descriptors: zero words, first-round slots of nobody.
inline constexpr uint32_t kMenuBracketSlots = 0x80190000;

inline constexpr uint32_t kSoundEffect = 0x8000D978;
inline constexpr uint32_t kMusicFade = 0x8000E218;
inline constexpr uint32_t kMusicState = 0x80003E08;

// A selector's value, applied value, reference value and counter.
struct Selector {
    int32_t value, applied, reference, counter;
    bool operator==(const Selector&) const = default;
};

// What the match reads of one position: its source entry, record id,
// variant, controller and level.
struct Position {
    int32_t source, record, variant, controller, level;
    bool operator==(const Position&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Position& p) {
    return os << "{" << p.source << ", 0x" << std::hex << p.record << std::dec << ", " << p.variant << ", "
              << p.controller << ", " << p.level << "}";
}

class MenuFixture : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        map();
        record_only({kSoundEffect, kMusicFade, 0x800044A4, 0x80094254, 0x80094440, 0x800B65E4, 0x8000DCBC});
        on_call(kMusicState, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = music_playing ? 1 : 0; });
        write_screens(ram);
        for (uint32_t n = 0; n < rom::kBracketDescriptors.count; n++) {
            ram.set_u32(rom::kBracketDescriptors.address + 4 * n, kMenuBracketSlots);
        }
        xlate::write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 1);
        xlate::write(ram, kMenuGlobals.address, MenuGlobals::start_checked, 1);
        xlate::write(ram, kInputWords.address, InputWords::connected, 2);
        xlate::write(ram, engine::kGameSetup.address, engine::GameSetupRecord::descriptor, kDescriptor);
        // The grid shows roster page 0, empty unless a test writes it.
        xlate::write(ram, engine::kGameSetup.address, engine::GameSetupRecord::page_entry, engine::kRosterPages.at(0));
    }

public:
    // All screens, each with its row of shown elements without actions.
    static void write_screens(xlate::test::Rdram& ram) {
        for (uint32_t s = 0; s < kScreenCount; s++) {
            brx::test::write_screen_set(ram, s, kMenuDescriptors + 0x400 * s, elements_of(s), kMenuElementsPerScreen);
            for (uint32_t k = 0; k < kMenuElementsPerScreen; k++) {
                xlate::write(ram, definition(s, k), ElementDefinition::action, int16_t{-1});
                xlate::write(ram, element(s, k), ScreenElement::alpha, uint8_t{255});
            }
        }
    }

    static uint32_t elements_of(uint32_t s) { return kMenuElements + 0x2000 * s; }
    static uint32_t record(uint32_t s) { return kScreens.at(s); }
    static uint32_t element(uint32_t s, uint32_t k) { return elements_of(s) + ScreenElement::size * k; }
    static uint32_t definition(uint32_t s, uint32_t k) {
        return kMenuDescriptors + 0x400 * s + ScreenDescriptor::size + ElementDefinition::size * k;
    }

protected:
    void set_action(uint32_t s, uint32_t k, int32_t action) {
        xlate::write(ram, definition(s, k), ElementDefinition::action, static_cast<int16_t>(action));
    }
    void set_flags(uint32_t s, uint32_t k, uint16_t flags) {
        xlate::write(ram, element(s, k), ScreenElement::flags, flags);
    }
    uint16_t flags(uint32_t s, uint32_t k) const { return xlate::read(ram, element(s, k), ScreenElement::flags); }
    void set_screen(int32_t s, int32_t cursor) {
        xlate::write(ram, kMenuGlobals.address, MenuGlobals::screen, static_cast<int16_t>(s));
        xlate::write(ram, record(static_cast<uint32_t>(s)), FrontEndScreen::cursor, static_cast<int16_t>(cursor));
    }
    int16_t screen() const { return xlate::read(ram, kMenuGlobals.address, MenuGlobals::screen); }
    int16_t cursor(uint32_t s) const { return xlate::read(ram, record(s), FrontEndScreen::cursor); }
    int16_t depth() const { return xlate::read(ram, kScreenHistory.address, ScreenHistory::depth); }
    void set_depth(int16_t d) { xlate::write(ram, kScreenHistory.address, ScreenHistory::depth, d); }
    void push(uint32_t s, uint32_t c) { xlate::test::call(func_800A6988, ram, xlate::test::regs(s, c)); }
    int32_t dialog_state() const { return xlate::read(ram, kDialogControl.address, DialogControl::state); }
    uint16_t mode() const { return xlate::read(ram, engine::kGameSetup.address, engine::GameSetupRecord::mode); }
    void set_mode(uint16_t m) { xlate::write(ram, engine::kGameSetup.address, engine::GameSetupRecord::mode, m); }

    // Preset row r holds 0x10r + k at byte k; every option counts `values` values.
    void write_option_tables(uint16_t values) {
        for (uint32_t row = 0; row < rom::kOptionPresets.count; row++) {
            for (uint32_t k = 0; k < rom::kOptionPresets.element_size; k++) {
                ram.set_u8(rom::kOptionPresets.address + rom::kOptionPresets.element_size * row + k,
                           static_cast<uint8_t>(0x10 * row + k));
            }
        }
        for (uint32_t k = 0; k < rom::kOptionDescriptors.count; k++) {
            ram.set_u16(rom::kOptionDescriptors.address + rom::kOptionDescriptors.element_size * k +
                            rom::kOptionValueCount,
                        values);
        }
    }

    // The a0 of every call of a routine in the trace.
    std::vector<uint32_t> arguments_of(uint32_t address) const {
        std::vector<uint32_t> out;
        for (const TracedCall& c : trace()) {
            if (c.address == address) {
                out.push_back(c.a0);
            }
        }
        return out;
    }
    bool called(uint32_t address) const { return !arguments_of(address).empty(); }
    // The sound effects played since trace entry `from`, each as " %X".
    std::string sounds_since(size_t from) const {
        std::string sounds;
        for (size_t i = from; i < trace().size(); i++) {
            if (trace()[i].address == kSoundEffect) {
                char s[8];
                std::snprintf(s, sizeof s, " %X", trace()[i].a0);
                sounds += s;
            }
        }
        return sounds;
    }
    Selector selector(uint32_t s, uint32_t k) const {
        const uint32_t e = element(s, k);
        return {xlate::read(ram, e, ScreenElement::target_slot), xlate::read(ram, e, ScreenElement::slot),
                xlate::read(ram, e, ScreenElement::clamped_slot), xlate::read(ram, e, ScreenElement::slot_offset)};
    }
    std::vector<Position> positions() const {
        using P = engine::PlayerSetup;
        std::vector<Position> out;
        for (uint32_t p = 0; p < engine::kPositions; p++) {
            const uint32_t s = engine::kPlayerSetup.address;
            out.push_back({xlate::read(ram, s, P::source, p), xlate::read(ram, s, P::record, p),
                           xlate::read(ram, s, P::variant, p), xlate::read(ram, s, P::controller, p),
                           xlate::read(ram, s, P::damage_level, p)});
        }
        return out;
    }
    // The calls in order without the entry resets' writes of single entries.
    static std::vector<std::string> calls_without_entry_writes() {
        std::vector<std::string> out;
        for (const std::string& n : traced_names()) {
            if (n != "func_800A5A9C") {
                out.push_back(n);
            }
        }
        return out;
    }

    // A mode descriptor the codes read: code 0x21, flags 0x0010, text 77.
    static constexpr uint32_t kDescriptor = 0x80130000;
    bool music_playing = false;
};

} // namespace brx::front_end::test
