// Snippets through the live generator: MIPS words decoded and described to
// it the way the translator would, between a bare entry and return, then run
// over a test RDRAM and context. HI, LO and the condition flag, which live in
// saved registers, are loaded from and stored back to a block of the test's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emit/assembler.h"
#include "emit/code_memory.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator::test {

// The memory window of a case, at this guest address.
inline constexpr uint32_t kWindow = 0x80001000;
inline constexpr std::size_t kWindowBytes = 32;

// A MIPS CPU's state; a 32-bit CPU's registers sign-extended. Float
// registers as FR 0 has them: 32 words, a double in an even/odd pair.
struct CpuState {
    std::array<uint64_t, 32> gpr{};
    uint64_t hi = 0, lo = 0;
    std::array<uint32_t, 32> fpr{};
    uint32_t fcr31 = 0;
    std::array<uint8_t, kWindowBytes> memory{};
};

// A relocation on one instruction of a snippet.
struct SnippetReloc {
    std::size_t instruction = 0;
    uint8_t type = 0; // 5 HI16, 6 LO16
    uint32_t section = 0;
    uint32_t offset = 0;
};

// Assembles big-endian MIPS source (one instruction a line, noreorder, noat)
// with mips-linux-gnu-as and the given flags; empty and a test failure on error.
std::vector<uint32_t> assemble(const std::string& source, const std::string& flags);

// Block the snippet's entry and return move S2, S3 and S4 through.
struct SavedRegisters {
    uint64_t flag = 0, hi = 0, lo = 0;
};

class Snippet {
public:
    explicit Snippet(const LiveGeneratorInputs& inputs = {});

    LiveGenerator& generator() { return generator_; }
    emit::Assembler& assembler() { return generator_.assembler(); }

    // Describes one instruction as the translator does: the operation tables
    // first, then multiply/divide and the FCR31 and status accesses.
    void describe(uint32_t word, const SnippetReloc* reloc = nullptr);
    void describe_all(const std::vector<uint32_t>& words, const std::vector<SnippetReloc>& relocs = {});
    // Bytes emitted since the entry.
    std::size_t body_size() const;
    // Closes the function and maps it; false (and a test failure) on error.
    bool finish();
    void run(xlate::test::Rdram& rdram, xlate_context& ctx);

    SavedRegisters saved;
    const emit::CodeMemory& code() const { return code_; }

private:
    LiveGenerator generator_;
    std::size_t body_start_ = 0;
    emit::CodeMemory code_;
};

// Runs the words natively from a CPU state: registers into the context, the
// FPR pairs into the even slots, FCR31's rounding field as the host mode and
// its condition bit into S2. The result is read back in the same view; its
// FCR31 holds the rounding field and the condition bit only.
CpuState run_native(const std::vector<uint32_t>& words, const CpuState& in, const std::vector<SnippetReloc>& relocs,
                    const uint32_t* local_sections, bool& error);

} // namespace Xlator::test
