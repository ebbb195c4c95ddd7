// Function analysis: one pass over a function's decoded instructions, in
// address order and following no control flow, that finds its jump tables
// (a jr through a register loaded from a table of code addresses) and reads
// their entries from the context's code image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "xlate/xlator/context.h"
#include "xlate/xlator/decoder.h"

namespace Xlator {

// What is known of one register or stack word; cleared means nothing.
struct TrackedRegister {
    uint32_t upper_value = 0;     // lui's immediate << 16
    uint32_t lower_immediate = 0; // one addiu after it, sign-extended
    uint32_t add_address = 0;     // the addu that added an addend register
    uint8_t addend_register = 0;
    uint32_t got_offset = 0; // a GOT entry's offset: a load through register 28
    bool has_upper = false;
    bool has_lower = false;
    bool has_addend = false;
    bool has_got_offset = false;
    uint32_t load_address = 0;        // the lw that read this register from a table
    uint32_t load_add_address = 0;    // its base register's add address
    uint32_t loaded_from_address = 0; // the table address it read (before indexing)
    uint8_t load_addend_register = 0;
    bool loaded_from_table = false;
    bool loaded_through_got = false;
};

using RegisterFile = std::array<TrackedRegister, 32>;

struct JumpTable {
    uint32_t address = 0; // of the first entry
    uint8_t addend_register = 0;
    uint32_t image_offset = 0; // in the code image, once sized
    uint32_t load_address = 0;
    uint32_t add_address = 0;
    uint32_t jump_address = 0;
    uint16_t section_index = 0; // once sized
    std::optional<uint32_t> got_offset;
    std::vector<uint32_t> entries;
};

struct FunctionAnalysis {
    std::vector<JumpTable> jump_tables; // ascending by address
};

// The stack words grow up to this many, the largest non-negative offset / 4 + 1.
inline constexpr std::size_t kMaxStackWords = 8192;

// Applies one instruction; appends a table for a jr through one. False, with
// a message on standard error, for a stack offset that is unaligned or negative.
bool analyze_instruction(const Instruction& instruction, std::vector<JumpTable>& tables, RegisterFile& registers,
                         std::vector<TrackedRegister>& stack_words, bool section_has_got);

// False for a refused stack offset or a table left without entries (its
// message on standard output). Every word read lies in the code image and in
// the function's section; a table ends where they do.
bool analyze_function(const Context& context, const Function& function, std::span<const Instruction> instructions,
                      FunctionAnalysis& analysis);

} // namespace Xlator
