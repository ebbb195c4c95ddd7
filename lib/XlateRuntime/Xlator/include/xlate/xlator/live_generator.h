// The generator that turns a mod's MIPS functions into x86-64 code in memory
// while the mod loads, over our own emitter (src/emit). Every generated
// function takes (RDRAM base, context); S0 holds RDRAM + 0x80000000, S1 the
// context, S2, S3 and S4 the FP condition flag, HI and LO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emit/assembler.h"
#include "emit/code_memory.h"
#include "xlate/xlate_context.h"
#include "xlate/xlator/generator.h"

namespace Xlator {

struct LiveGeneratorState;

struct LiveGeneratorInputs {
    uint32_t base_event_index = 0;
    void (*cop0_status_write)(xlate_context* ctx, uint32_t value) = nullptr;
    uint32_t (*cop0_status_read)(const xlate_context* ctx) = nullptr; // sign-extended into the register
    void (*switch_error)(const char* function, uint32_t jr_vram, uint32_t table_vram) = nullptr;
    void (*do_break)(uint32_t vram) = nullptr;
    // Called for a syscall when there is no handler; it does not return.
    void (*unhandled_syscall)(uint32_t vram) = nullptr;
    xlate_func_t* (*function_lookup)(uint32_t vram) = nullptr;
    void (*syscall_handler)(uint8_t* rdram, xlate_context* ctx, uint32_t vram) = nullptr;
    void (*pause_self)(uint8_t* rdram) = nullptr;
    void (*trigger_event)(uint8_t* rdram, xlate_context* ctx, uint32_t event_index) = nullptr;
    // Read by the emitted code when it runs, so they may be filled after generation.
    const uint32_t* reference_section_addresses = nullptr;
    const uint32_t* local_section_addresses = nullptr;
    void (*run_hook)(uint8_t* rdram, xlate_context* ctx, uint64_t hook_slot) = nullptr;
    std::map<std::size_t, std::size_t> entry_hooks;  // function index to hook slot
    std::map<std::size_t, std::size_t> return_hooks; // function index to hook slot
    std::vector<uint64_t> section_remap;             // a section index to the one whose address it uses
};

// The section of the mod symbol file that holds the imports.
inline constexpr uint16_t kImportSection = 0xFFFD;

// A patchable call to a function of the base program.
struct ReferenceSymbolSite {
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
    std::size_t patch_offset = 0; // of the call's 8-byte target in the code
};

// What a finished mod leaves: its code, one entry per function index and the
// call sites the loader patches before any of the code runs. A patched site
// may be patched again. The code maps one view only, so sites are offsets.
class LiveGeneratorOutput {
public:
    LiveGeneratorOutput() = default;
    LiveGeneratorOutput(LiveGeneratorOutput&& other) noexcept;
    LiveGeneratorOutput& operator=(LiveGeneratorOutput&& other) noexcept;
    LiveGeneratorOutput(const LiveGeneratorOutput&) = delete;
    LiveGeneratorOutput& operator=(const LiveGeneratorOutput&) = delete;
    ~LiveGeneratorOutput() = default;

    std::size_t num_reference_symbols() const { return reference_symbol_sites.size(); }
    // (section index, section offset) of a site; a bad index gives (0, 0).
    std::pair<uint16_t, uint32_t> get_reference_symbol(std::size_t site) const;
    emit::CodeMemoryError set_reference_symbol_pointer(std::size_t site, const void* target);
    // Every call of the import; an import never called changes nothing.
    emit::CodeMemoryError set_imported_function(std::size_t import_index, const void* target);

    bool good = false;
    std::vector<std::unique_ptr<char[]>> name_strings;      // the switch-error stubs' names
    std::vector<std::unique_ptr<uint64_t[]>> native_tables; // one native address per jump-table entry
    emit::CodeMemory code;
    std::size_t code_size = 0;
    std::vector<xlate_func_t*> function_pointers; // by function index; null if never started
    std::vector<ReferenceSymbolSite> reference_symbol_sites;
    std::multimap<std::size_t, std::size_t> import_sites; // import index to patch offset
};

// A function taking (RDRAM, context) that calls target(RDRAM, context, value)
// and returns straight to its caller.
class ShimFunction {
public:
    using Target = void (*)(uint8_t* rdram, xlate_context* ctx, uint64_t value);
    ShimFunction(Target target, uint64_t value);
    ShimFunction(const ShimFunction&) = delete;
    ShimFunction& operator=(const ShimFunction&) = delete;

    // Null when the code could not be mapped; error() says why.
    xlate_func_t* entry() const { return entry_; }
    emit::CodeMemoryError error() const { return error_; }

private:
    emit::CodeMemory code_;
    xlate_func_t* entry_ = nullptr;
    emit::CodeMemoryError error_ = emit::CodeMemoryError::None;
};

// The host rounding mode in FCR31's encoding (0 nearest, 1 toward zero, 2 up,
// 3 down); every other FCR31 bit reads as 0. The setter takes v AND 3.
int32_t get_rounding_mode();
void set_rounding_mode(int32_t value);

class LiveGenerator final : public Generator {
public:
    LiveGenerator(std::size_t function_count, const LiveGeneratorInputs& inputs);
    ~LiveGenerator();
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;

    // Set by any request the generator cannot honour; it stays set.
    bool error() const { return error_; }
    // The emitter under the generator; the data operations' tests put a bare
    // entry and return around what they emit through it.
    emit::Assembler& assembler() { return *assembler_; }

    // Links the mod's calls, emits the switch-error stubs and maps the code.
    // Called once, after the last function; nothing may follow it.
    LiveGeneratorOutput finish();

    void process_binary_op(const BinaryOperation& operation, const InstructionFields& fields) override;
    void process_unary_op(const UnaryOperation& operation, const InstructionFields& fields) override;
    void process_store_op(const StoreOperation& operation, const InstructionFields& fields) override;
    void emit_function_start(const std::string& function_name, std::size_t function_index) override;
    void emit_function_end() override;
    void emit_function_call_lookup(uint32_t vram) override;
    void emit_function_call_by_register(int reg) override;
    void emit_function_call_reference_symbol(const Context& context, uint16_t section_index, std::size_t symbol_index,
                                             uint32_t target_section_offset) override;
    void emit_function_call(const Context& context, std::size_t function_index) override;
    void emit_named_function_call(const std::string& function_name) override;
    void emit_goto(const std::string& label) override;
    void emit_label(const std::string& label) override;
    void emit_jump_table_addend(const JumpTable& table, int reg) override;
    void emit_branch_condition(const ConditionalBranch& branch, const InstructionFields& fields) override;
    void emit_branch_close() override;
    void emit_switch(const Context& context, const JumpTable& table, int reg) override;
    void emit_switch_case(int case_index, const std::string& label) override;
    void emit_switch_out_of_range(uint32_t jr_vram, uint32_t table_vram) override;
    void emit_switch_end() override;
    void emit_return(const Context& context, std::size_t function_index) override;
    void emit_fr_check(int fpr) override;
    void emit_nan_check(int fpr, bool is_double) override;
    void emit_cop0_status_read(int reg) override;
    void emit_cop0_status_write(int reg) override;
    void emit_cop1_cs_read(int reg) override;
    void emit_cop1_cs_write(int reg) override;
    void emit_muldiv(InstrId id, int reg_rs, int reg_rt) override;
    void emit_syscall(uint32_t instruction_vram) override;
    void emit_do_break(uint32_t instruction_vram) override;
    void emit_pause_self() override;
    void emit_trigger_event(uint32_t event_index) override;
    void emit_note(const std::string& text) override;

private:
    void fail() { error_ = true; }
    void emit_relocated_address(const InstructionFields& fields);
    void emit_binary_kind(const BinaryOperation& operation, const InstructionFields& fields);
    void emit_unary_kind(const UnaryOperation& operation, const InstructionFields& fields);
    void emit_unaligned_load(BinaryKind kind, const InstructionFields& fields);
    void emit_unaligned_store(StoreKind kind, const InstructionFields& fields);
    void emit_divide(InstrId id, int reg_rs, int reg_rt);
    void emit_rdram_base(emit::Reg into);
    void emit_hook(std::size_t hook_slot);
    void emit_lookup_call();
    void emit_switch_base(const Context& context, const JumpTable& table);
    bool link_mod_calls();
    void emit_switch_error_stubs(LiveGeneratorOutput& output);
    void fill_output(LiveGeneratorOutput& output);

    std::unique_ptr<emit::Assembler> assembler_;
    LiveGeneratorInputs inputs_;
    std::unique_ptr<LiveGeneratorState> state_;
    bool error_ = false;
};

} // namespace Xlator
