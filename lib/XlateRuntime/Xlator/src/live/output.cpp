// The end of a mod's generation: the link of its own calls, the switch-error
// stubs, the mapped code and everything the loader patches afterwards; and
// the shims that bind a third argument to a function.
#include <cstring>
#include <utility>

#include "emit/assembler.h"
#include "live/generator_state.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator {

using namespace emit;

LiveGeneratorOutput::LiveGeneratorOutput(LiveGeneratorOutput&& other) noexcept {
    *this = std::move(other);
}

LiveGeneratorOutput& LiveGeneratorOutput::operator=(LiveGeneratorOutput&& other) noexcept {
    // Without this test the clears below would empty the object itself. A moved-from container is
    // not sure to be empty, so the source is cleared by hand. The name strings keep their
    // addresses through the move, which matters because the generated code holds those addresses
    // as constants.
    if (this != &other) {
        good = std::exchange(other.good, false);
        name_strings = std::move(other.name_strings);
        native_tables = std::move(other.native_tables);
        code = std::move(other.code);
        code_size = std::exchange(other.code_size, 0);
        function_pointers = std::move(other.function_pointers);
        reference_symbol_sites = std::move(other.reference_symbol_sites);
        import_sites = std::move(other.import_sites);
        other.name_strings.clear();
        other.native_tables.clear();
        other.function_pointers.clear();
        other.reference_symbol_sites.clear();
        other.import_sites.clear();
    }
    return *this;
}

std::pair<uint16_t, uint32_t> LiveGeneratorOutput::get_reference_symbol(std::size_t site) const {
    // The pair returned here could also be a real site's, so a caller that needs to tell them
    // apart must check the index first.
    if (site >= reference_symbol_sites.size()) {
        return {0, 0};
    }
    return {reference_symbol_sites[site].section_index, reference_symbol_sites[site].section_offset};
}

CodeMemoryError LiveGeneratorOutput::set_reference_symbol_pointer(std::size_t site, const void* target) {
    if (site >= reference_symbol_sites.size()) {
        return CodeMemoryError::OutOfRange;
    }
    return code.patch_u64(reference_symbol_sites[site].patch_offset, reinterpret_cast<uintptr_t>(target));
}

CodeMemoryError LiveGeneratorOutput::set_imported_function(std::size_t import_index, const void* target) {
    // One import may be called from several places, each with its own patch offset. An import
    // without calls is no error. A failed patch stops the loop and leaves the earlier sites
    // already patched.
    const auto [first, last] = import_sites.equal_range(import_index);
    for (auto it = first; it != last; ++it) {
        if (const CodeMemoryError error = code.patch_u64(it->second, reinterpret_cast<uintptr_t>(target));
            error != CodeMemoryError::None) {
            return error;
        }
    }
    return CodeMemoryError::None;
}

// False when a call names a function that was never started.
bool LiveGenerator::link_mod_calls() {
    LiveGeneratorState& s = *state_;
    for (const LiveGeneratorState::ModCall& call : s.pending_mod_calls) {
        // Calls wait for the end of the mod because a callee may be emitted after its caller. On
        // failure the pending list is kept, and the calls before the failing one are already
        // bound.
        if (call.function_index >= s.function_starts.size() || !s.function_starts[call.function_index]) {
            return false;
        }
        assembler_->bind_to(call.call, *s.function_starts[call.function_index]);
    }
    s.pending_mod_calls.clear();
    return true;
}

// One stub per switch: the runtime's message names the function holding it.
void LiveGenerator::emit_switch_error_stubs(LiveGeneratorOutput& output) {
    LiveGeneratorState& s = *state_;
    if (s.switch_errors.empty()) {
        return;
    }
    Assembler& a = *assembler_;
    const Label done = a.new_label();
    for (const LiveGeneratorState::SwitchError& e : s.switch_errors) {
        // The stub holds the raw address of this copy, terminator included, so the output has to
        // own it for as long as the code may run. Moving the pointer into name_strings leaves the
        // characters where they are.
        auto name = std::make_unique<char[]>(e.function_name.size() + 1);
        std::memcpy(name.get(), e.function_name.c_str(), e.function_name.size() + 1);
        a.bind(e.jump);
        a.mov(Width::W64, reg(Reg::R0), imm(static_cast<int64_t>(reinterpret_cast<uintptr_t>(name.get()))));
        a.mov(Width::W32, reg(Reg::R1), imm(e.jr_vram));
        a.mov(Width::W32, reg(Reg::R2), imm(e.table_vram));
        a.call(reinterpret_cast<const void*>(inputs_.switch_error), 3);
        a.jump(done);
        output.name_strings.push_back(std::move(name));
    }
    // The stubs share this exit, so a single leave has to suit every function that holds a switch.
    a.bind(done);
    a.leave();
    s.switch_errors.clear();
}

// Runs after the load and before the assembler is replaced: the base address comes from the mapped
// code, the offsets from the assembler's labels.
void LiveGenerator::fill_output(LiveGeneratorOutput& output) {
    LiveGeneratorState& s = *state_;
    const Assembler& a = *assembler_;
    const uint8_t* base = output.code.data();
    for (const std::optional<Label>& start : s.function_starts) {
        // The null entry for a function never started keeps the later ones at their own indices.
        output.function_pointers.push_back(start ? output.code.entry<xlate_func_t>(a.offset_of(*start)) : nullptr);
    }
    s.function_starts.clear();
    output.reference_symbol_sites = std::move(s.reference_calls);
    output.import_sites = std::move(s.import_calls);
    for (LiveGeneratorState::JumpTableFill& fill : s.jump_tables_to_fill) {
        for (std::size_t i = 0; i < fill.labels.size(); ++i) {
            // With code mapped at 0x10000 and a label at offset 0x40, the entry is 0x10040. Such
            // an absolute address is not known until the load is done.
            fill.table[i] = reinterpret_cast<uintptr_t>(base + a.offset_of(fill.labels[i]));
        }
        output.native_tables.push_back(std::move(fill.table));
    }
    s.jump_tables_to_fill.clear();
}

LiveGeneratorOutput LiveGenerator::finish() {
    LiveGeneratorOutput output;
    if (error_ || !link_mod_calls()) {
        error_ = true;
        return output;
    }
    // The stubs bind the labels that the switches jump to, so they must come before the resolved
    // check and the load.
    emit_switch_error_stubs(output);
    // A block left open leaves a jump without a target. A mod without
    // functions has no code to map and is still whole.
    const bool nothing = assembler_->code().empty() && state_->function_starts.empty();
    if (!assembler_->resolved() || (!nothing && output.code.load(assembler_->code()) != CodeMemoryError::None)) {
        error_ = true;
        return LiveGeneratorOutput{};
    }
    output.code_size = assembler_->size();
    fill_output(output);
    assembler_ = std::make_unique<Assembler>(); // the bytes live in the output now
    error_ = false;
    output.good = true;
    return output;
}

ShimFunction::ShimFunction(Target target, uint64_t value) {
    Assembler a;
    a.trampoline(reinterpret_cast<const void*>(target), value);
    // The target and the value are built into the code, so each pair needs a shim of its own. The
    // entry is set only when the load succeeds; otherwise error_ keeps the reason.
    error_ = code_.load(a.code());
    if (error_ == CodeMemoryError::None) {
        entry_ = code_.entry<xlate_func_t>();
    }
}

} // namespace Xlator
