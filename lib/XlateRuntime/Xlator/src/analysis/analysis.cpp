/*
 * Finds a function's jump tables by following how the registers behind its jr instructions were
 * computed. The instructions are taken once, in order, without following branches; tracked
 * registers and stack words carry state from one to the next, and a jr through a tracked load
 * records a table. After that pass, tables reached through the GOT get their final address, all
 * are sorted by address, and entries are read from the code image. On failure, tables found so far
 * stay in the analysis.
 */
#include "xlate/xlator/analysis.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace Xlator {
namespace {

constexpr uint32_t kStackPointer = 29;
constexpr uint32_t kGlobalPointer = 28;
constexpr uint32_t kReturnAddress = 31;

// The result is added with 32-bit wraparound: an immediate of 0x9000 becomes 0xFFFF9000 and lowers
// an upper half of 0x80130000 to 0x80129000.
uint32_t sign_extend(uint16_t imm) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(imm)));
}

// The addend is kept as a register number, not a value; the copied state still describes the
// table's base.
void copy_with_addend(TrackedRegister& rd, const TrackedRegister& from, uint32_t address, uint32_t addend) {
    rd = from;
    rd.add_address = address;
    rd.addend_register = static_cast<uint8_t>(addend);
    rd.has_addend = true;
}

// or / daddu (and the move form, should the options keep it): a copy through register 0.
void move_like(const Instruction& i, RegisterFile& registers) {
    if (i.rs() == 0) {
        registers[i.rd()] = registers[i.rt()];
    } else if (i.rt() == 0) {
        registers[i.rd()] = registers[i.rs()];
    } else {
        registers[i.rd()] = {};
    }
}

// The two checks of a stack offset; the stack words grown to hold it.
bool stack_slot(int16_t offset, const char* what, std::vector<TrackedRegister>& stack_words, std::size_t& index) {
    if ((offset & 3) != 0) {
        fmt::print(stderr, "Invalid alignment on offset for {}: {}\n", what, offset);
        return false;
    }
    if (offset < 0) {
        fmt::print(stderr, "Negative offset for {}: {}\n", what, offset);
        return false;
    }
    // Slots are counted from the offset as written, so offset 16 uses index 4 and grows the list
    // to at least five words, the new ones untracked.
    index = static_cast<std::size_t>(offset) / 4;
    if (stack_words.size() < index + 1) {
        stack_words.resize(index + 1);
    }
    return true;
}

// The big-endian word at `offset` of the image, when [lo, hi) allows it.
bool read_word(const std::vector<uint8_t>& image, uint64_t offset, uint64_t lo, uint64_t hi, uint32_t& word) {
    if (offset < lo || offset + 4 > hi || offset + 4 > image.size()) {
        return false;
    }
    const uint8_t* p = image.data() + offset;
    word = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    return true;
}

} // namespace

bool analyze_instruction(const Instruction& i, std::vector<JumpTable>& tables, RegisterFile& registers,
                         std::vector<TrackedRegister>& stack_words, bool section_has_got) {
    const uint32_t rs = i.rs(), rt = i.rt(), rd = i.rd();
    const uint16_t imm = i.immediate();
    switch (i.id) {
        case InstrId::lui:
            registers[rt] = {};
            registers[rt].upper_value = uint32_t{imm} << 16;
            registers[rt].has_upper = true;
            return true;
        case InstrId::addiu:
            // The rest of the state is kept, so lui, addu, addiu and lui, addiu, addu both end
            // with an upper half, a low half and an addend.
            registers[rt] = registers[rs];
            if (registers[rt].has_lower) {
                registers[rt] = {}; // a second addiu gives up
            } else {
                registers[rt].lower_immediate = sign_extend(imm);
                registers[rt].has_lower = true;
            }
            return true;
        case InstrId::addu: {
            // The order matters: first a GOT load plus an index, then a table word plus the global
            // pointer, which keeps the load it came from, then a lui value plus an index. Each
            // test needs exactly one marked operand, since two would not tell base from index.
            const TrackedRegister& s = registers[rs];
            const TrackedRegister& t = registers[rt];
            if (s.has_got_offset != t.has_got_offset) {
                copy_with_addend(registers[rd], s.has_got_offset ? s : t, i.vram, s.has_got_offset ? rt : rs);
            } else if ((rs == kGlobalPointer || rt == kGlobalPointer) && s.loaded_through_got != t.loaded_through_got) {
                registers[rd] = s.loaded_through_got ? s : t;
            } else if (s.has_upper != t.has_upper) {
                copy_with_addend(registers[rd], s.has_upper ? s : t, i.vram, s.has_upper ? rt : rs);
            } else {
                move_like(i, registers);
            }
            return true;
        }
        case InstrId::or_:
        case InstrId::daddu:
            move_like(i, registers);
            return true;
        case InstrId::move:
            registers[rd] = registers[rs];
            return true;
        case InstrId::sw: {
            if (rs != kStackPointer) {
                return true;
            }
            std::size_t index = 0;
            if (!stack_slot(static_cast<int16_t>(imm), "sw to stack", stack_words, index)) {
                return false;
            }
            // The whole tracked state is spilled, so a table address saved here and reloaded by lw
            // is still recognised at the jr.
            stack_words[index] = registers[rt];
            return true;
        }
        case InstrId::lw: {
            if (rs == kStackPointer) {
                std::size_t index = 0;
                if (!stack_slot(static_cast<int16_t>(imm), "lw from stack", stack_words, index)) {
                    return false;
                }
                registers[rt] = stack_words[index];
                return true;
            }
            // A copy, because rt may be the same register as rs, and clearing the output would
            // wipe the base before it is read.
            const TrackedRegister base = registers[rs];
            TrackedRegister& out = registers[rt];
            out = {};
            if (base.has_upper && base.has_addend) {
                // The low half may come from an addiu or from this load's offset; with both, the
                // output stays cleared and a jr through it records no table.
                if (imm != 0 && base.has_lower) {
                    return true;
                }
                const uint32_t low = imm != 0 ? sign_extend(imm) : (base.has_lower ? base.lower_immediate : 0);
                out.loaded_from_address = base.upper_value + low;
                out.load_address = i.vram;
                out.load_add_address = base.add_address;
                out.load_addend_register = base.addend_register;
                out.loaded_from_table = true;
            } else if (base.has_got_offset && base.has_addend) {
                // Just the load's immediate for now; analyze_function adds the GOT entry and the
                // section's address.
                out.loaded_from_address = imm;
                out.load_address = i.vram;
                out.load_add_address = base.add_address;
                out.load_addend_register = base.addend_register;
                out.got_offset = base.got_offset;
                out.loaded_through_got = true;
            } else if (rs == kGlobalPointer && section_has_got) {
                out.got_offset = imm;
                out.has_got_offset = true;
            }
            return true;
        }
        case InstrId::jr: {
            if (rs == kReturnAddress) {
                return true;
            }
            const TrackedRegister& r = registers[rs];
            if (!r.loaded_from_table && !r.loaded_through_got) {
                return true;
            }
            JumpTable table;
            table.address = r.loaded_from_address;
            table.addend_register = r.load_addend_register;
            table.load_address = r.load_address;
            table.add_address = r.load_add_address;
            table.jump_address = i.vram;
            if (!r.loaded_from_table) {
                table.got_offset = r.got_offset;
            }
            tables.push_back(std::move(table));
            return true;
        }
        default:
            // Other writes end tracking, so an overwritten table address cannot be taken for a
            // table at a later jr.
            if (modifies_rd(i.id)) {
                registers[rd] = {};
            }
            if (modifies_rt(i.id)) {
                registers[rt] = {};
            }
            return true;
    }
}

bool analyze_function(const Context& context, const Function& function, std::span<const Instruction> instructions,
                      FunctionAnalysis& analysis) {
    if (function.section_index >= context.sections.size()) {
        fmt::print(stderr, "Function at 0x{:08X} names section {}, past the context's {} sections\n", function.vram,
                   function.section_index, context.sections.size());
        return false;
    }
    const Section& section = context.sections[function.section_index];
    const std::optional<uint32_t> got = section.got_address;
    RegisterFile registers{};
    std::vector<TrackedRegister> stack_words;
    std::vector<JumpTable>& tables = analysis.jump_tables;
    for (const Instruction& instruction : instructions) {
        if (!analyze_instruction(instruction, tables, registers, stack_words, got.has_value())) {
            return false;
        }
    }

    // Reads stay inside the code image and the function's section.
    const std::vector<uint8_t>& image = context.code_image;
    const uint64_t section_begin = section.rom;
    const uint64_t section_end = uint64_t{section.rom} + section.size;
    auto image_offset = [&](uint32_t address) -> uint64_t {
        // The 32-bit arithmetic also serves addresses below the function: with rom 0x1000 and vram
        // 0x80000400, 0x80000300 gives 0xF00. Offsets outside the section are refused by
        // read_word.
        return static_cast<uint32_t>(function.rom + address - function.vram);
    };

    if (got) {
        for (JumpTable& table : tables) {
            if (!table.got_offset) {
                continue;
            }
            uint32_t entry = 0;
            if (!read_word(image, image_offset(*got + *table.got_offset), section_begin, section_end, entry)) {
                fmt::print("Failed to determine size of jump table at 0x{:08X} for instruction at 0x{:08X}\n",
                           table.address, table.jump_address);
                return false;
            }
            // The GOT entry is relative to the section: immediate 0x20, entry 0x400 and section
            // address 0x1000 give 0x1420. This must come before the sort, which needs final
            // addresses.
            table.address += entry + section.vram;
        }
    }

    std::sort(tables.begin(), tables.end(),
              [](const JumpTable& a, const JumpTable& b) { return a.address < b.address; });

    const uint64_t function_end = uint64_t{function.vram} + 4 * uint64_t{function.words.size()};
    for (std::size_t t = 0; t < tables.size(); ++t) {
        JumpTable& table = tables[t];
        // The next table's start bounds this one, which keeps adjacent tables from merging; the
        // last table relies on the checks inside the loop to stop.
        const uint64_t end = t + 1 < tables.size() ? tables[t + 1].address : uint64_t{0xFFFFFFFF};
        table.image_offset = static_cast<uint32_t>(image_offset(table.address));
        table.section_index = function.section_index;
        for (uint64_t a = table.address; a < end; a += 4) {
            uint32_t w = 0;
            if (!read_word(image, image_offset(static_cast<uint32_t>(a)), section_begin, section_end, w)) {
                break;
            }
            if (got && table.got_offset) {
                // Entries of such a table are offsets from the GOT: with the GOT at 0x8000, a word
                // of 0xFFFF9400 wraps to 0x1400.
                w += *got;
            }
            // The first word that is not an address in the function ends the table; for 64 words
            // at 0x80000400, 0x800004FC still counts and 0x80000500 does not.
            if (w < function.vram || w >= function_end) {
                break;
            }
            table.entries.push_back(w);
        }
        // A table without entries fails the whole function rather than leaving a jump with no
        // known targets.
        if (table.entries.empty()) {
            fmt::print("Failed to determine size of jump table at 0x{:08X} for instruction at 0x{:08X}\n",
                       table.address, table.jump_address);
            return false;
        }
    }
    return true;
}

} // namespace Xlator
