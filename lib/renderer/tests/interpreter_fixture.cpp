/*
 * Gives the interpreter tests a small world of their own: made-up microcode segments, hash rows
 * that recognise them, and handlers that write down what they were given. recogniseF3DEX fills the
 * segments, hashes them and installs the rows, after which the interpreter picks the F3DEX table
 * that testBuilders fills. The handlers are plain functions, so they find their trace through
 * Scene::active, and only the Scene built last receives it. A handler returns the command it
 * finished on, the interpreter steps 8 bytes on from there, and null ends the run.
 */
#include "interpreter_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "interpreter/ucode_database.h"
#include "testsupport/files.h"

namespace Glint::test {

// The pointer leads into the built-in descriptor list. An unknown name fails the test without
// stopping it and yields null.
const GBIDescriptor* descriptorNamed(const std::string& name) {
    for (const GBIDescriptor& d : ucodeDescriptors()) {
        if (name == d.name) {
            return &d;
        }
    }
    ADD_FAILURE() << "no build named " << name;
    return nullptr;
}

void RowSet::add(bool text, uint32_t size, uint64_t hash, std::initializer_list<const char*> names) {
    Row row{size, hash, {}};
    for (const char* name : names) {
        row.candidates.push_back(descriptorNamed(name));
    }
    (text ? text_ : data_).push_back(std::move(row));
}

void RowSet::install(GBIManager& manager) {
    auto build = [](std::vector<Row>& rows, std::vector<UCodeHashRow>& out) {
        // Callers may add rows in any order, but the manager expects them by size. The stable sort
        // keeps rows of equal size in the order they were added.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.size < b.size; });
        out.clear();
        for (const Row& row : rows) {
            out.push_back(UCodeHashRow{row.size, row.hash, row.candidates});
        }
    };
    build(text_, textRows_);
    build(data_, dataRows_);
    // The manager only gets views of these vectors, so the RowSet must stay alive while it looks
    // rows up, and rows added later need another install.
    GBIManagerRows::install(manager, textRows_, dataRows_);
}

uint64_t xxhsumOfSegment(const xlate::test::Rdram& rdram, uint32_t address, uint32_t size, bool consoleOrder) {
    std::vector<uint8_t> bytes = rdram.bytes(0x80000000 | address, size);
    if (!consoleOrder) {
        // Turns 01 02 03 04 into 04 03 02 01. Up to three bytes left at the end keep their order.
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                         bytes.begin() + static_cast<std::ptrdiff_t>(i) + 4);
        }
    }
    return xxhsum(bytes);
}

void writeSegment(xlate::test::Rdram& rdram, uint32_t address, uint32_t size, uint32_t seed) {
    // A xorshift generator stays at zero once there, and the + 1 keeps seed 0 from starting it
    // that way. The same seed gives the same bytes.
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < size; i += 4) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        rdram.set_u32(0x80000000 | (address + i), x);
    }
}

namespace {

// Counts over the whole process and is not reset by a new Scene, so compare it before and after.
int builds = 0;

uint32_t offsetOf(State& state, const uint8_t* command) {
    return static_cast<uint32_t>(command - state.rdram);
}

const uint8_t* mark(State& state, const uint8_t* command) {
    Scene::active->trace.push_back(offsetOf(state, command));
    return command;
}

const uint8_t* consumeNext(State& state, const uint8_t* command) {
    Scene::active->trace.push_back(offsetOf(state, command));
    return command + 8;
}

const uint8_t* shadowMarks(State& state, const uint8_t* command) {
    Scene::active->trace.push_back(offsetOf(state, command));
    Scene::active->interpreter.setExtendedOpcode(GBI::w1(command) != 0 ? kMark : 0);
    return command;
}

const uint8_t* call(State& state, const uint8_t* command) {
    Scene::active->trace.push_back(offsetOf(state, command));
    const bool push = GBI::bitsW0(command, 16, 1) == 0;
    if (push && !state.displayListStack.push(command)) {
        return command; // a refused call is not taken
    }
    // The 8 makes up for the interpreter's step: for target 0x2000 this returns 0x1FF8. end needs
    // no such correction, since the pushed address is the call itself.
    return state.rdram + GBI::w1(command) - 8;
}

const uint8_t* end(State& state, const uint8_t* command) {
    Scene::active->trace.push_back(offsetOf(state, command));
    return state.popReturnAddress();
}

const uint8_t* extendedMark(State& state, const uint8_t* command) {
    Scene::active->trace.push_back(offsetOf(state, command) | kExtendedBit);
    return command;
}

// Records the opcode and the sum of the command's words, so a carried
// command shows whether all its bytes arrived.
const uint8_t* rdpRecord(State& state, const uint8_t* command) {
    const uint32_t op = (GBI::w0(command) >> 24) & 0x3F;
    uint32_t sum = 0;
    // Lengths count 8-byte units, hence two words for each.
    for (uint32_t i = 0; i < 2u * state.rdp->rdpList.commandLength[op]; i++) {
        uint32_t word;
        std::memcpy(&word, command + 4 * i, 4);
        sum += word;
    }
    Scene::active->trace.push_back(op << 24 | (sum & 0xFFFFFF));
    return command;
}

} // namespace

int familyTableBuilds() {
    return builds;
}

GBITableBuilders testBuilders() {
    GBITableBuilders builders;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3DEX)] = [](GBI& gbi) {
        builds++;
        gbi.handlers[kMark] = mark;
        gbi.handlers[kConsumeNext] = consumeNext;
        gbi.handlers[kShadowMarks] = shadowMarks;
        gbi.handlers[kCall] = call;
        gbi.handlers[kEnd] = end;
    };
    builders.rdpCommands = [](GBI& gbi, bool rdpListNumbering) {
        // Under display list numbering these slots hold the handlers above, kMark among them, so
        // they must be left alone.
        if (rdpListNumbering) {
            for (std::size_t op = 0; op < 64; op++) {
                gbi.handlers[op] = rdpRecord;
            }
        }
    };
    builders.extendedCommands = [](ExtendedCommandTable& table) { table[kExtendedMarkIndex] = extendedMark; };
    return builders;
}

Scene::Scene() {
    active = this;
    interpreter.setState(&state);
}

Scene::~Scene() {
    active = nullptr;
}

void Scene::armFramebufferCheck() {
    if (state.framebufferManager.size() == 0) {
        Framebuffer& fb = state.framebufferManager.get(0x4000, 2, 4, 1);
        fb.ramSize = 8;
        // Hashing the present contents makes the framebuffer count as unchanged. The size, 4 x 1
        // pixels of 2 bytes, is set first.
        fb.ramHash = framebufferRAMHash(fb, rdram.base());
    }
    state.checkRAMNeeded = true;
}

size_t Scene::framebufferChecks() {
    return state.recordingWorkload().ramSnapshot.regions.size();
}

void Scene::recogniseF3DEX() {
    writeSegment(rdram, kText, 0x100, 1);
    writeSegment(rdram, kData, 0x80, 2);
    rows.add(true, 0x100, xxhsumOfSegment(rdram, kText, 0x100), {"F3DEX 1.23"});
    rows.add(false, 0x80, xxhsumOfSegment(rdram, kData, 0x80), {"F3DEX 1.23"});
    rows.install(interpreter.gbiManager());
    interpreter.loadUCodeGBI(kText, kData, true);
    ASSERT_NE(interpreter.currentGBI(), nullptr);
}

} // namespace Glint::test
