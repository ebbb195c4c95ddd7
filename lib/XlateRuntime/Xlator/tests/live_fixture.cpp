/*
 * Turns MIPS words into host code and runs it, so that a test can compare the CPU state going in
 * with the state coming out. The words come from source text through the cross assembler; a
 * snippet passes them to the live generator, closes the function, loads it into code memory and
 * calls it. Emission has to end before finish, and finish has to succeed before run. The emitted
 * code holds the address of the snippet's own saved block, so the object must stay in place from
 * construction to its last run.
 */
#include "live_fixture.h"

#include <gtest/gtest.h>

#include "testsupport/call.h"
#include "testsupport/files.h"
#include "tool_support.h"
#include "xlate/xlator/decoder.h"
#include "xlate/xlator/operations.h"

namespace Xlator::test {

using namespace emit;

std::vector<uint32_t> assemble(const std::string& source, const std::string& flags) {
    const auto dir = xlate::test::fresh_dir("xlator-snippets");
    xlate::test::write_text(dir / "s.s", ".set noreorder\n.set noat\n.set nomacro\n" + source + "\n");
    int status = 0;
    // The greps drop harmless assembler messages, so text left in the output means a real
    // complaint. After the semicolon the shell's status is objcopy's, so a grep that lets no line
    // through does not count as a failure.
    const std::string out = run_capture("mips-linux-gnu-as -EB " + flags + " -o " + (dir / "s.o").string() + " " +
                                            (dir / "s.s").string() + " 2>&1 | grep -v 'should be even' | grep -v " +
                                            "'Assembler messages' ; mips-linux-gnu-objcopy -O binary -j .text " +
                                            (dir / "s.o").string() + " " + (dir / "s.bin").string(),
                                        status);
    if (status != 0 || !out.empty()) {
        ADD_FAILURE() << "the assembler refused the snippets: " << out;
        return {};
    }
    const std::vector<uint8_t> bytes = xlate::test::read_bytes(dir / "s.bin");
    std::vector<uint32_t> words;
    // Bytes 24 02 00 01 become the word 0x24020001. A tail shorter than four bytes is dropped.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        words.push_back(static_cast<uint32_t>(bytes[i]) << 24 | static_cast<uint32_t>(bytes[i + 1]) << 16 |
                        static_cast<uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3]);
    }
    return words;
}

Snippet::Snippet(const LiveGeneratorInputs& inputs) : generator_(0, inputs) {
    Assembler& a = assembler();
    // R0 is only a scratch pointer here. The offsets 0, 8 and 16 follow the field order of
    // SavedRegisters: flag to S2, HI to S3, LO to S4.
    a.enter();
    a.mov(Width::W64, reg(Reg::R0), imm(static_cast<int64_t>(reinterpret_cast<uintptr_t>(&saved))));
    a.mov(Width::W64, reg(Reg::S2), mem(Reg::R0, 0));
    a.mov(Width::W64, reg(Reg::S3), mem(Reg::R0, 8));
    a.mov(Width::W64, reg(Reg::S4), mem(Reg::R0, 16));
    // Taken after the loads, so that body_size is 0 until a test emits something.
    body_start_ = a.size();
}

// Decodes each word as if it stood at kWindow, whatever its index in the snippet. The first table
// that knows the id ends the search, and an id with no description fails the test.
void Snippet::describe(uint32_t word, const SnippetReloc* reloc) {
    const Instruction instruction = decode(word, kWindow);
    InstructionFields fields = instruction_fields(instruction);
    if (reloc != nullptr) {
        fields.reloc_type = reloc->type;
        fields.reloc_section_index = reloc->section;
        fields.reloc_section_offset = reloc->offset;
    }
    LiveGenerator& g = generator_;
    if (const auto it = binary_operations().find(instruction.id); it != binary_operations().end()) {
        return g.process_binary_op(it->second, fields);
    }
    if (const auto it = unary_operations().find(instruction.id); it != unary_operations().end()) {
        return g.process_unary_op(it->second, fields);
    }
    if (const auto it = store_operations().find(instruction.id); it != store_operations().end()) {
        return g.process_store_op(it->second, fields);
    }
    switch (instruction.id) {
        case InstrId::mult:
        case InstrId::multu:
        case InstrId::dmult:
        case InstrId::dmultu:
        case InstrId::div:
        case InstrId::divu:
        case InstrId::ddiv:
        case InstrId::ddivu:
            return g.emit_muldiv(instruction.id, static_cast<int>(fields.rs), static_cast<int>(fields.rt));
        case InstrId::cfc1:
            return g.emit_cop1_cs_read(static_cast<int>(fields.rt));
        case InstrId::ctc1:
            return g.emit_cop1_cs_write(static_cast<int>(fields.rt));
        case InstrId::mfc0:
            return g.emit_cop0_status_read(static_cast<int>(fields.rt));
        case InstrId::mtc0:
            return g.emit_cop0_status_write(static_cast<int>(fields.rt));
        default:
            ADD_FAILURE() << "no description for " << instruction.text();
    }
}

void Snippet::describe_all(const std::vector<uint32_t>& words, const std::vector<SnippetReloc>& relocs) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const SnippetReloc* reloc = nullptr;
        for (const SnippetReloc& r : relocs) {
            // A relocation names its instruction by word index, not byte offset. If two name the
            // same one, the later entry wins.
            if (r.instruction == i) {
                reloc = &r;
            }
        }
        describe(words[i], reloc);
    }
}

std::size_t Snippet::body_size() const {
    return const_cast<Snippet*>(this)->assembler().size() - body_start_;
}

bool Snippet::finish() {
    Assembler& a = assembler();
    // The body may have used R0 for its own work, so the address is loaded again. The stores must
    // come before leave, which ends the function.
    a.mov(Width::W64, reg(Reg::R0), imm(static_cast<int64_t>(reinterpret_cast<uintptr_t>(&saved))));
    a.mov(Width::W64, mem(Reg::R0, 0), reg(Reg::S2));
    a.mov(Width::W64, mem(Reg::R0, 8), reg(Reg::S3));
    a.mov(Width::W64, mem(Reg::R0, 16), reg(Reg::S4));
    a.leave();
    // A jump to a label that was never bound leaves the assembler unresolved, and such code must
    // not be loaded.
    if (generator_.error() || !a.resolved()) {
        ADD_FAILURE() << "the generator refused the snippet";
        return false;
    }
    const CodeMemoryError loaded = code_.load(a.code());
    if (loaded != CodeMemoryError::None) {
        ADD_FAILURE() << code_memory_error_text(loaded);
        return false;
    }
    return true;
}

void Snippet::run(xlate::test::Rdram& rdram, xlate_context& ctx) {
    code_.entry<xlate_func_t>()(rdram.base(), &ctx);
}

CpuState run_native(const std::vector<uint32_t>& words, const CpuState& in, const std::vector<SnippetReloc>& relocs,
                    const uint32_t* local_sections, bool& error) {
    // Shared by all calls: only the window is rewritten for each case, and other addresses keep
    // what earlier cases stored.
    static xlate::test::Rdram rdram;
    LiveGeneratorInputs inputs;
    inputs.local_section_addresses = local_sections;
    Snippet snippet(inputs);
    snippet.describe_all(words, relocs);
    error = !snippet.finish();
    CpuState out;
    if (error) {
        return out;
    }
    xlate_context ctx = xlate::test::make_context();
    // Register 0 is not taken from the input, but it is read back below, so a stray write to it
    // shows in the result.
    for (unsigned r = 1; r < 32; ++r) {
        xlate::reg(&ctx, r) = in.gpr[r];
    }
    for (unsigned k = 0; k < 32; k += 2) {
        // The odd register is the upper half: fpr[0] = 0 and fpr[1] = 0x40000000 make the slot
        // 0x4000000000000000, the double 2.0.
        xlate::fpr_slot(&ctx, k).u64 = static_cast<uint64_t>(in.fpr[k + 1]) << 32 | in.fpr[k];
    }
    snippet.saved = SavedRegisters{(in.fcr31 >> 23) & 1, in.hi, in.lo};
    rdram.set_bytes(kWindow, in.memory);
    set_rounding_mode(static_cast<int32_t>(in.fcr31));
    snippet.run(rdram, ctx);
    // Read before the reset, because the snippet itself may have changed the mode. The reset keeps
    // that mode from leaking into the test's own arithmetic.
    const int32_t rounding = get_rounding_mode();
    set_rounding_mode(0);
    for (unsigned r = 0; r < 32; ++r) {
        out.gpr[r] = xlate::reg(&ctx, r);
    }
    for (unsigned k = 0; k < 32; k += 2) {
        const uint64_t slot = xlate::fpr_slot(&ctx, k).u64;
        out.fpr[k] = static_cast<uint32_t>(slot);
        out.fpr[k + 1] = static_cast<uint32_t>(slot >> 32);
    }
    out.hi = snippet.saved.hi;
    out.lo = snippet.saved.lo;
    // Rounding 3 with flag 1 gives 0x00800003. A flag other than 0 or 1 would spill into higher
    // bits and show up as a mismatch.
    out.fcr31 = static_cast<uint32_t>(rounding) | static_cast<uint32_t>(snippet.saved.flag << 23);
    const std::vector<uint8_t> bytes = rdram.bytes(kWindow, kWindowBytes);
    std::copy(bytes.begin(), bytes.end(), out.memory.begin());
    return out;
}

} // namespace Xlator::test
