// The live generator's calls: by run-time lookup of a guest address, through
// rewritable sites the loader patches, straight to a function of the same mod
// once the link knows where it starts, and into the runtime. Every call
// passes (RDRAM base, context); the callee biases its own S0.
#include "emit/assembler.h"
#include "live/generator_state.h"
#include "live/locations.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator {

using namespace emit;
using live::gpr_slot;

namespace {

// Placeholders no real target has; a loaded mod never runs them.
constexpr uint64_t kImportPlaceholder = ~0ull;
constexpr uint64_t kReferencePlaceholder = ~0ull - 1;

const void* address_of(auto* fn) {
    return reinterpret_cast<const void*>(fn);
}

} // namespace

// R0 holds the guest address: look it up, then call what it names.
void LiveGenerator::emit_lookup_call() {
    Assembler& a = *assembler_;
    a.call(address_of(inputs_.function_lookup), 1);
    a.mov(Width::W64, reg(Reg::R3), reg(Reg::R0));
    emit_rdram_base(Reg::R0);
    a.mov(Width::W64, reg(Reg::R1), reg(Reg::S1));
    a.call_reg(Reg::R3, 2);
}

void LiveGenerator::emit_function_call_lookup(uint32_t vram) {
    if (inputs_.function_lookup == nullptr) {
        return fail();
    }
    assembler_->mov(Width::W32, reg(Reg::R0), imm(vram));
    emit_lookup_call();
}

// The lookup takes the low 32 bits, so a sign-extended KSEG0 address finds its function.
void LiveGenerator::emit_function_call_by_register(int r) {
    if (inputs_.function_lookup == nullptr) {
        return fail();
    }
    assembler_->mov(Width::W32, reg(Reg::R0), gpr_slot(static_cast<uint32_t>(r)));
    emit_lookup_call();
}

void LiveGenerator::emit_function_call_reference_symbol(const Context&, uint16_t section_index,
                                                        std::size_t symbol_index, uint32_t target_section_offset) {
    Assembler& a = *assembler_;
    LiveGeneratorState& s = *state_;
    emit_rdram_base(Reg::R0);
    a.mov(Width::W64, reg(Reg::R1), reg(Reg::S1));
    if (section_index == kImportSection) {
        s.import_calls.emplace(symbol_index, a.call_rewritable(kImportPlaceholder, 2));
        return;
    }
    const std::size_t at = a.call_rewritable(kReferencePlaceholder, 2);
    s.reference_calls.push_back({section_index, target_section_offset, at});
}

void LiveGenerator::emit_function_call(const Context&, std::size_t function_index) {
    Assembler& a = *assembler_;
    emit_rdram_base(Reg::R0);
    a.mov(Width::W64, reg(Reg::R1), reg(Reg::S1));
    const Label call = a.new_label();
    a.call_label(call, 2);
    state_->pending_mod_calls.push_back({function_index, call});
}

// Calls by name have no target in live code.
void LiveGenerator::emit_named_function_call(const std::string&) {
    fail();
}

// Without a handler a syscall ends the process, as a break does.
void LiveGenerator::emit_syscall(uint32_t vram) {
    Assembler& a = *assembler_;
    if (inputs_.syscall_handler != nullptr) {
        emit_rdram_base(Reg::R0);
        a.mov(Width::W64, reg(Reg::R1), reg(Reg::S1));
        a.mov(Width::W32, reg(Reg::R2), imm(vram));
        a.call(address_of(inputs_.syscall_handler), 3);
        return;
    }
    if (inputs_.unhandled_syscall == nullptr) {
        return fail();
    }
    a.mov(Width::W32, reg(Reg::R0), imm(vram));
    a.call(address_of(inputs_.unhandled_syscall), 1);
}

void LiveGenerator::emit_do_break(uint32_t vram) {
    if (inputs_.do_break == nullptr) {
        return fail();
    }
    assembler_->mov(Width::W32, reg(Reg::R0), imm(vram));
    assembler_->call(address_of(inputs_.do_break), 1);
}

void LiveGenerator::emit_pause_self() {
    if (inputs_.pause_self == nullptr) {
        return fail();
    }
    emit_rdram_base(Reg::R0);
    assembler_->call(address_of(inputs_.pause_self), 1);
}

// The mod's own event numbers follow the events of everything loaded before it.
void LiveGenerator::emit_trigger_event(uint32_t event_index) {
    if (inputs_.trigger_event == nullptr) {
        return fail();
    }
    Assembler& a = *assembler_;
    emit_rdram_base(Reg::R0);
    a.mov(Width::W64, reg(Reg::R1), reg(Reg::S1));
    a.mov(Width::W32, reg(Reg::R2), imm(static_cast<uint32_t>(event_index + inputs_.base_event_index)));
    a.call(address_of(inputs_.trigger_event), 3);
}

} // namespace Xlator
