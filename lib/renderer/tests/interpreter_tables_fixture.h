// The command tables' tests: an interpreter with the real tables over the
// real State, two synthetic microcode pairs (F3DEX2 and F3DEX) it recognises,
// and commands placed in RDRAM.
#pragma once

#include <gtest/gtest.h>

#include "commands/gbi_tables.h"
#include "interpreter_fixture.h"

namespace Glint::test {

constexpr uint32_t kList = 0x00010000;
constexpr uint32_t kMatrix = 0x00020000;
constexpr uint32_t kSecondText = 0x00200000;
constexpr uint32_t kSecondData = 0x00280000;
constexpr uint32_t kEndList = 0xDF000000;

class TablesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        interpreter.setState(&state);
        state.external.interpreter = &interpreter;
        writeSegment(rdram, kText, 0x100, 1);
        writeSegment(rdram, kData, 0x80, 2);
        writeSegment(rdram, kSecondText, 0x100, 3);
        writeSegment(rdram, kSecondData, 0x80, 4);
        rows.add(true, 0x100, xxhsumOfSegment(rdram, kText, 0x100), {"F3DEX2.fifo 2.03"});
        rows.add(true, 0x100, xxhsumOfSegment(rdram, kSecondText, 0x100), {"F3DEX 1.23"});
        rows.add(false, 0x80, xxhsumOfSegment(rdram, kData, 0x80), {"F3DEX2.fifo 2.03"});
        rows.add(false, 0x80, xxhsumOfSegment(rdram, kSecondData, 0x80), {"F3DEX 1.23"});
        rows.install(interpreter.gbiManager());
    }

    // Starts a task with the F3DEX2 pair (kText, kData) or the F3DEX pair.
    void start(uint32_t text, uint32_t data, GBIFamily family) {
        interpreter.loadUCodeGBI(text, data, true);
        ASSERT_NE(interpreter.currentGBI(), nullptr);
        ASSERT_EQ(interpreter.currentGBI()->family, family);
    }

    void put(uint32_t address, std::initializer_list<uint32_t> words) { rdram.set_words(0x80000000 | address, words); }
    // One command, then the end of the list.
    void run(uint32_t w0, uint32_t w1) {
        put(kList, {w0, w1, endList, 0});
        interpreter.processDisplayLists(kList, rdram.base() + kList);
    }
    // The command's handler alone; returns how far it moved the pointer.
    std::ptrdiff_t call(const GBI& gbi, uint32_t w0, uint32_t w1) {
        put(kList, {w0, w1});
        const uint8_t* start = rdram.base() + kList;
        const uint8_t* p = start;
        if (const GBIHandler handler = gbi.handlers[w0 >> 24]) {
            p = handler(state, p);
        }
        return p - start;
    }
    // 2 x identity in the console's 16.16 layout.
    void writeMatrix(uint32_t address) {
        for (uint32_t i = 0; i < 16; i++) {
            rdram.set_u16(0x80000000 | (address + 2 * i), i % 5 == 0 ? 2 : 0);
            rdram.set_u16(0x80000000 | (address + 32 + 2 * i), 0);
        }
    }
    RSP& rsp() { return *state.rsp; }
    RDP& rdp() { return *state.rdp; }

    uint32_t endList = kEndList; // the end-of-list command of the family under test
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    State state{rdram.base(), &miInterrupt, nullptr};
    Interpreter interpreter{gbiTableBuilders()};
    RowSet rows;
};

} // namespace Glint::test
