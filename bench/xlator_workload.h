// Compiler-shaped code for the translator's benchmarks: 1,000 functions of 100
// words (frame set-up, loads and stores, arithmetic, float work, calls,
// branches inside the function and one switch through a jump table each), each
// followed by its table in the image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "xlate/xlator/analysis.h"

namespace xlator_bench {

inline constexpr uint32_t kVram = 0x80400000;
inline constexpr std::size_t kFunctions = 1000;
inline constexpr std::size_t kWordsPerFunction = 100;
inline constexpr std::size_t kTableEntries = 8;
inline constexpr std::size_t kInstructions = kFunctions * kWordsPerFunction;

inline uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}
inline uint32_t r_type(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t funct) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}

// The context holds the functions too, their words as stored: big-endian; the
// branches stay inside their function.
struct Workload {
    Xlator::Context context;
    std::vector<Xlator::Function> functions;
    std::vector<uint32_t> stored; // the code words as stored: big-endian
};

// Each function is followed by its table in the image.
// `plain_delay_slots`: no transfer right after another, which the live
// generator refuses (a branch in a delay slot).
inline Workload build(bool plain_delay_slots = false) {
    Workload w;
    std::mt19937 random(64);
    auto reg = [&] { return 2 + random() % 24; };
    std::vector<uint32_t> words;
    for (std::size_t f = 0; f < kFunctions; ++f) {
        const uint32_t vram = kVram + static_cast<uint32_t>(words.size()) * 4;
        const uint32_t table = vram + kWordsPerFunction * 4;
        std::vector<uint32_t> code = {
            i_type(9, 29, 29, 0xFFE0),                // addiu $sp,$sp,-32
            i_type(43, 29, 31, 28),                   // sw $ra,28($sp)
            i_type(15, 0, 2, (table + 0x8000) >> 16), // lui $2,%hi(table)
            r_type(0, 4, 3, 2, 0),                    // sll $3,$4,2
            r_type(2, 3, 2, 0, 0x21),                 // addu $2,$2,$3
            i_type(35, 2, 2, table & 0xFFFF),         // lw $2,%lo(table)($2)
            r_type(2, 0, 0, 0, 0x08),                 // jr $2
            0,                                        // nop
        };
        while (code.size() < kWordsPerFunction - 3) {
            const uint32_t opcode = code.back() >> 26;
            const bool after_transfer = plain_delay_slots && (opcode == 3 || opcode == 4);
            switch (after_transfer ? 9 : random() % 10) {
                case 0:
                    code.push_back(i_type(35, 29, reg(), 4 * (random() % 8)));
                    break; // lw
                case 1:
                    code.push_back(i_type(43, reg(), reg(), 4 * (random() % 16)));
                    break; // sw
                case 2:
                    code.push_back(r_type(reg(), reg(), reg(), 0, 0x21));
                    break; // addu
                case 3:
                    code.push_back(i_type(9, reg(), reg(), random()));
                    break; // addiu
                case 4:
                    code.push_back(r_type(0, reg(), reg(), random() % 32, 0));
                    break; // sll
                case 5:
                    code.push_back(i_type(49, reg(), random() % 32, random() % 64));
                    break; // lwc1
                case 6:
                    code.push_back(0x46000000 | (random() % 32 << 16) | (random() % 32 << 11) | (random() % 32 << 6));
                    break; // add.s
                case 7:
                    code.push_back((3u << 26) | ((kVram >> 2) & 0x03FFFFFF));
                    break; // jal
                case 8:
                    code.push_back(i_type(4, reg(), reg(),
                                          random() % std::min<std::size_t>(16, kWordsPerFunction - code.size() - 1)));
                    break; // beq
                default:
                    code.push_back(r_type(reg(), reg(), reg(), 0, 0x2A));
                    break; // slt
            }
        }
        code.push_back(i_type(35, 29, 31, 28));    // lw $ra,28($sp)
        code.push_back(r_type(31, 0, 0, 0, 0x08)); // jr $ra
        code.push_back(i_type(9, 29, 29, 32));     // addiu $sp,$sp,32
        Xlator::Function function;
        function.vram = vram;
        function.rom = static_cast<uint32_t>(words.size()) * 4;
        function.words = code;
        w.functions.push_back(std::move(function));
        words.insert(words.end(), code.begin(), code.end());
        for (std::size_t e = 0; e < kTableEntries; ++e) {
            words.push_back(vram + static_cast<uint32_t>(8 + 4 * e) * 4);
        }
    }
    for (const uint32_t word : words) {
        w.stored.push_back(__builtin_bswap32(word));
        for (int b = 0; b < 4; ++b) {
            w.context.code_image.push_back(static_cast<uint8_t>(word >> (24 - 8 * b)));
        }
    }
    Xlator::Section section;
    section.vram = kVram;
    section.size = static_cast<uint32_t>(w.context.code_image.size());
    w.context.sections.push_back(section);
    for (const Xlator::Function& f : w.functions) {
        w.context.functions_by_vram[f.vram].push_back(w.context.functions.size());
        w.context.functions.push_back(f);
        for (uint32_t& word : w.context.functions.back().words) {
            word = __builtin_bswap32(word);
        }
    }
    return w;
}

// What the translator does per function: swap, decode, analyse.
inline std::size_t decode_and_analyse(const Workload& w, std::vector<Xlator::Instruction>& instructions) {
    std::size_t tables = 0;
    for (const Xlator::Function& f : w.functions) {
        instructions.clear();
        const std::size_t first = f.rom / 4;
        for (std::size_t i = 0; i < f.words.size(); ++i) {
            instructions.push_back(
                Xlator::decode(__builtin_bswap32(w.stored[first + i]), f.vram + static_cast<uint32_t>(i) * 4));
        }
        Xlator::FunctionAnalysis analysis;
        Xlator::analyze_function(w.context, f, instructions, analysis);
        tables += analysis.jump_tables.size();
    }
    return tables;
}

} // namespace xlator_bench
