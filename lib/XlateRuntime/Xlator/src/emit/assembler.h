// Our own x86-64 emitter under the live generator: a small portable register
// set (scratch R0..R3 and FR0, saved S0..S4) over fixed host registers, and
// the operations the generator asks for, each encoded straight into bytes.
// Three-operand requests are lowered through two private registers, so the
// portable registers hold exactly what the caller put there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Xlator::emit {

// Portable registers. R0 is the integer result of a call and the low half of
// LMUL/DIVMOD, R1 the high half or remainder; FR0 the float argument and result.
enum class Reg : uint8_t { R0, R1, R2, R3, S0, S1, S2, S3, S4 };
enum class FReg : uint8_t { FR0 };

// A location: a register, memory at base + index + displacement, or an immediate.
struct Operand {
    enum class Kind : uint8_t { Reg, FReg, Mem, Imm } kind = Kind::Imm;
    Reg reg = Reg::R0;
    Reg base = Reg::R0;
    bool has_index = false;
    Reg index = Reg::R0;
    int32_t disp = 0;
    int64_t imm = 0;

    bool is_reg(Reg r) const { return kind == Kind::Reg && reg == r; }
    bool is_imm() const { return kind == Kind::Imm; }
};

inline Operand reg(Reg r) {
    return Operand{.kind = Operand::Kind::Reg, .reg = r};
}
inline Operand freg(FReg) {
    return Operand{.kind = Operand::Kind::FReg};
}
inline Operand mem(Reg base, int32_t disp = 0) {
    return Operand{.kind = Operand::Kind::Mem, .base = base, .disp = disp};
}
inline Operand mem_indexed(Reg base, Reg index) {
    return Operand{.kind = Operand::Kind::Mem, .base = base, .has_index = true, .index = index};
}
inline Operand imm(int64_t value) {
    return Operand{.kind = Operand::Kind::Imm, .imm = value};
}

enum class Width : uint8_t { W32, W64 };
enum class Precision : uint8_t { F32, F64 };

// Integer binary operations; the masked shifts take the count modulo the width.
enum class Op2 : uint8_t { Add, Sub, And, Or, Xor, Mshl, Mlshr, Mashr };
enum class FOp2 : uint8_t { Add, Sub, Mul, Div };

// Sizes of loads and stores; S/U say how a load widens to 64 bits.
enum class Access : uint8_t { U8, S8, U16, S16, U32, S32, B64 };

// Integer conditions after sub_flags.
enum class Cond : uint8_t {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Below,
    BelowEqual,
    Above,
    AboveEqual
};

// Float conditions: the ordered ones are false for NaN, the unordered ones true.
enum class FCond : uint8_t {
    Equal,
    Less,
    LessEqual,
    Unordered,
    UnorderedOrEqual,
    UnorderedOrLess,
    UnorderedOrLessEqual
};

enum class DivMod : uint8_t { SW, UW, U32 };

struct Label {
    std::size_t id = 0;
};

// Where the emitted bytes call out; the disassembly tests check them.
struct CallSite {
    std::size_t offset = 0;  // of the call instruction
    bool rewritable = false; // `mov r11, imm64; call r11`, the immediate at immediate_offset
    std::size_t immediate_offset = 0;
};

class Assembler {
public:
    // Function entry with two pointer arguments, R0..R3, FR0 and S0..S4; the
    // incoming arguments are left in S0 and S1.
    void enter();
    void leave(); // return
    // Leaves the frame and jumps to fn, which returns to this function's caller.
    void tail_call(const void* fn);
    // No frame: the two incoming arguments stay, `third` becomes the third
    // and control jumps to fn, which returns to the caller.
    void trampoline(const void* fn, uint64_t third);

    void mov(Width width, const Operand& dst, const Operand& src);
    void mov_sx32(const Operand& dst, const Operand& src); // 64-bit dst = sign-extended low 32 bits
    void mov_zx32(const Operand& dst, const Operand& src);
    void mov_sx16(const Operand& dst, const Operand& src);
    void load(Access access, Reg dst, const Operand& address);
    void store(Access access, const Operand& address, const Operand& src);

    void op2(Op2 op, Width width, const Operand& dst, const Operand& a, const Operand& b);
    void not_(Width width, const Operand& dst, const Operand& src);
    void rotl32(const Operand& dst, const Operand& src); // 64-bit rotate by 32

    // a - b for the flags only, then the flag as 0 or 1, or a conditional select.
    void sub_flags(Width width, const Operand& a, const Operand& b);
    void flag_to(Cond cond, const Operand& dst);
    void select(Cond cond, Reg dst, const Operand& src);

    // R1:R0 = R0 * R1 (128-bit product, high in R1).
    void lmul(bool is_signed);
    // R0 = R0 / R1, R1 = R0 % R1.
    void divmod(DivMod kind);

    void fmov(Precision precision, const Operand& dst, const Operand& src);
    // Arithmetic and conversions give the console's default NaN (quiet bit
    // clear) where the host makes its own; this does the same for FR0.
    void default_nan(Precision precision);
    void fop2(FOp2 op, Precision precision, const Operand& dst, const Operand& a, const Operand& b);
    void fneg(Precision precision, const Operand& dst, const Operand& src);
    void fabs(Precision precision, const Operand& dst, const Operand& src);
    void fconv_from_int(Precision to, Width from, const Operand& dst, const Operand& src);
    void fconv(Precision to, const Operand& dst, const Operand& src); // between F32 and F64
    void fcompare_to(FCond cond, Precision precision, const Operand& dst, const Operand& a, const Operand& b);

    Label new_label();
    void bind(Label label);
    // Binds `label` where `target`, already bound, stands.
    void bind_to(Label label, Label target);
    // The label's offset in the code; npos while unbound.
    std::size_t offset_of(Label label) const;
    void jump(Label label);
    void jump_if(Cond cond, Label label);
    void compare_jump(Cond cond, Width width, const Operand& a, const Operand& b, Label label);
    void jump_reg(Reg target);

    // Calls with integer arguments from R0, R1, R2 in order (and FR0 as the
    // float argument); the result is in R0 or FR0. The stack is aligned.
    void call(const void* fn, int integer_args);
    void call_reg(Reg target, int integer_args);
    void call_label(Label label, int integer_args);
    // A call whose target is rewritten later; gives the immediate's offset.
    std::size_t call_rewritable(uint64_t initial_target, int integer_args);

    const std::vector<uint8_t>& code() const { return code_; }
    std::size_t size() const { return code_.size(); }
    const std::vector<CallSite>& calls() const { return calls_; }
    // Every jump bound; false when a label was used but never bound.
    bool resolved() const;

private:
    struct Fixup {
        std::size_t at; // the rel32 field
        std::size_t label;
    };

    // A register-or-memory operand in host register numbers.
    struct Rm {
        bool is_reg = true;
        int reg = 0;
        int base = 0;
        int index = -1;
        int32_t disp = 0;
    };
    static Rm rm_of(const Operand& operand);
    static Rm rm_reg(int host) { return Rm{.reg = host}; }

    void byte(uint8_t b) { code_.push_back(b); }
    void dword(uint32_t v);
    void qword(uint64_t v);
    // One instruction: optional legacy prefix, REX, opcode, ModRM (+SIB, displacement).
    void encode(uint8_t prefix, bool w, std::initializer_list<uint8_t> opcode, int reg_field, const Rm& rm,
                bool byte_reg = false);
    void load_imm(int host, Width width, int64_t value);
    // Host register `host` = src (register, memory or immediate), and back.
    void to_host(int host, Width width, const Operand& src);
    void from_host(Width width, const Operand& dst, int host);
    void alu(int digit, uint8_t rm_opcode, Width width, int host, const Operand& b);
    void shift(int digit, Width width, int host, const Operand& count);
    void xmm_load(Precision precision, int xmm, const Operand& src);
    void xmm_store(Precision precision, const Operand& dst, int xmm);
    void xmm_default_nan(Precision precision, int xmm);
    void sign_bit_op(bool clear, Precision precision, const Operand& dst, const Operand& src);
    void move_arguments(int integer_args);
    void epilogue();
    void note_call(bool rewritable = false, std::size_t immediate_offset = 0);
    void rel32_to(Label label);
    void bind_at(Label label, std::size_t offset);

    std::vector<uint8_t> code_;
    std::vector<CallSite> calls_;
    std::vector<std::size_t> labels_; // offset per label, npos until bound
    std::vector<Fixup> fixups_;
};

} // namespace Xlator::emit
