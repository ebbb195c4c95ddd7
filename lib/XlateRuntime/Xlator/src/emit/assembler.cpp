/*
 * Encodes operations on a small set of abstract registers as x86-64 machine code, appended to
 * code_. Integer arithmetic loads its first operand into the scratch register T with to_host,
 * works on T through encode, and writes out with from_host, so a destination may be the same as a
 * source. A jump to an unbound label leaves a zero displacement and a fixup that bind_at fills in
 * later, so the code is complete only once resolved() is true. Framed functions begin with enter
 * and end through leave or tail_call.
 */
#include "emit/assembler.h"

#include <cstdlib>
#include <limits>

namespace Xlator::emit {

namespace {

// These are the processor's own register numbers. Those of 8 and above need an extra bit in the
// REX prefix, which is why the code tests `& 8` and encodes `& 7`.
constexpr int kRax = 0, kRcx = 1, kRdx = 2, kRbx = 3, kRsp = 4, kRsi = 6, kRdi = 7;
constexpr int kR8 = 8, kR11 = 11, kR12 = 12, kR13 = 13, kR14 = 14, kR15 = 15;
// The emitter's own: T carries every lowered value, U a wide immediate or a saved rcx.
constexpr int kT = 10, kU = kR11;
// The one FReg operand is xmm0. Results are built in xmm1, so xmm0 can still be read as a source
// until the final store.
constexpr int kXmmT = 1;
constexpr std::size_t kUnbound = std::numeric_limits<std::size_t>::max();

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
// R2 and R3 are callee-saved on Windows, so its frame keeps them too.
constexpr int kSavedSysV[] = {kRbx, kR12, kR13, kR14, kR15};
constexpr int kSavedWindows[] = {kRbx, kRsi, kRdi, kR12, kR13, kR14, kR15};
// The Windows x64 convention makes a caller reserve 32 bytes that its callee may write to; System
// V has no such area.
constexpr int kShadowSpace = kWindows ? 32 : 0;

// The table is indexed by Reg's enumerators, so it must follow their order. rdx, r8, r10 and r11
// are absent from it, which lets the emitter use them without destroying a value held in a Reg.
int host(Reg r) {
    constexpr int map[] = {kRax, kRcx, kRsi, kRdi, kRbx, kR12, kR13, kR14, kR15};
    return map[static_cast<int>(r)];
}

// The x86 condition nibble, added to 0x80 for a jump, 0x90 for a set and 0x40 for a conditional
// move. Less and Greater read the signed flags, Below and Above the unsigned ones.
uint8_t cc(Cond cond) {
    switch (cond) {
        case Cond::Equal:
            return 0x4;
        case Cond::NotEqual:
            return 0x5;
        case Cond::Less:
            return 0xC;
        case Cond::LessEqual:
            return 0xE;
        case Cond::Greater:
            return 0xF;
        case Cond::GreaterEqual:
            return 0xD;
        case Cond::Below:
            return 0x2;
        case Cond::BelowEqual:
            return 0x6;
        case Cond::Above:
            return 0x7;
        case Cond::AboveEqual:
            return 0x3;
    }
    return 0x4;
}

constexpr uint8_t kCcParity = 0xA, kCcNoParity = 0xB;

bool fits8(int64_t v) {
    return v >= -128 && v <= 127;
}
bool fits32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// The number in the ModRM reg field that picks the operation within an opcode group. Mshl and And
// can share 4 because shifts use the C1 and D3 groups and the rest 81. For the non-shifts, digit *
// 8 + 1 is also the register-form opcode, so Sub gives 0x29.
int alu_digit(Op2 op) {
    switch (op) {
        case Op2::Add:
            return 0;
        case Op2::Or:
            return 1;
        case Op2::And:
            return 4;
        case Op2::Sub:
            return 5;
        case Op2::Xor:
            return 6;
        case Op2::Mshl:
            return 4;
        case Op2::Mlshr:
            return 5;
        case Op2::Mashr:
            return 7;
    }
    return 0;
}
constexpr int kCmpDigit = 7;
constexpr int kRolDigit = 0;

uint8_t sse_prefix(Precision p) {
    return p == Precision::F32 ? 0xF3 : 0xF2;
}

// A caller's mistake in the emitter's use, never data: stop at once.
[[noreturn]] void misuse() {
    std::abort();
}

} // namespace

// An FReg comes back as plain register number 0, which means xmm0 only to an instruction that
// takes an SSE operand there. An index of -1 stands for none. An immediate has no such form and
// stops the program.
Assembler::Rm Assembler::rm_of(const Operand& operand) {
    switch (operand.kind) {
        case Operand::Kind::Reg:
            return rm_reg(host(operand.reg));
        case Operand::Kind::FReg:
            return rm_reg(0);
        case Operand::Kind::Mem:
            return Rm{.is_reg = false,
                      .base = host(operand.base),
                      .index = operand.has_index ? host(operand.index) : -1,
                      .disp = operand.disp};
        case Operand::Kind::Imm:
            break;
    }
    misuse();
}

void Assembler::dword(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        byte(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void Assembler::qword(uint64_t v) {
    dword(static_cast<uint32_t>(v));
    dword(static_cast<uint32_t>(v >> 32));
}

// Emits everything but a trailing immediate, which the caller appends at once. The order is fixed
// by the processor: a prefix such as 0x66 must precede REX, or the REX byte is ignored. Example:
// opcode 0x89 with `w`, reg rax and rm r10 gives 49 89 C2, mov r10, rax.
void Assembler::encode(uint8_t prefix, bool w, std::initializer_list<uint8_t> opcode, int reg_field, const Rm& rm,
                       bool byte_reg) {
    if (prefix != 0) {
        byte(prefix);
    }
    // REX carries the 64-bit flag in bit 3 and the fourth bits of the reg field, index and base or
    // rm in bits 2, 1 and 0. A bare 0x40 is left out unless a byte register needs it.
    uint8_t rex = 0x40 | (w ? 8 : 0) | ((reg_field & 8) ? 4 : 0);
    if (rm.is_reg) {
        rex |= (rm.reg & 8) ? 1 : 0;
    } else {
        rex |= (rm.base & 8) ? 1 : 0;
        rex |= (rm.index >= 0 && (rm.index & 8)) ? 2 : 0;
    }
    // spl, bpl, sil and dil exist only with a REX prefix.
    const bool low_byte_reg =
        byte_reg && ((reg_field >= 4 && reg_field < 8) || (rm.is_reg && rm.reg >= 4 && rm.reg < 8));
    if (rex != 0x40 || low_byte_reg) {
        byte(rex);
    }
    for (const uint8_t b : opcode) {
        byte(b);
    }
    const int r = reg_field & 7;
    if (rm.is_reg) {
        byte(static_cast<uint8_t>(0xC0 | r << 3 | (rm.reg & 7)));
        return;
    }
    // Only the low three bits count here, so r13 gets the same treatment as rbp and r12 the same
    // as rsp. A base of r13 with displacement 0 takes mod 1 and an explicit zero byte, because mod
    // 0 would mean something else.
    const int base = rm.base & 7;
    // rbp and r13 as a base always carry a displacement; rsp and r12 need a SIB byte.
    const int mod = rm.disp == 0 && base != 5 ? 0 : (fits8(rm.disp) ? 1 : 2);
    if (rm.index >= 0 || base == kRsp) {
        byte(static_cast<uint8_t>(mod << 6 | r << 3 | 4));
        // In the SIB byte, index 4 without the REX index bit means no index. r12 has the same low
        // bits but sets that bit, so it remains usable as an index. The scale is 1.
        const int index = rm.index >= 0 ? (rm.index & 7) : 4;
        byte(static_cast<uint8_t>(index << 3 | base));
    } else {
        byte(static_cast<uint8_t>(mod << 6 | r << 3 | base));
    }
    if (mod == 1) {
        byte(static_cast<uint8_t>(rm.disp));
    } else if (mod == 2) {
        dword(static_cast<uint32_t>(rm.disp));
    }
}

// Picks the shortest move that yields the value and leaves the flags alone in each case; select
// relies on that when it loads an immediate between a compare and a cmov.
void Assembler::load_imm(int h, Width width, int64_t value) {
    // 0xFFFFFFFF must take this path: the sign-extending form below would turn it into 64 one
    // bits. -1 at W64 goes the other way and uses that form.
    const bool narrow = width == Width::W32 || (value >= 0 && value <= 0xFFFFFFFF);
    if (narrow) {
        // mov r32, imm32 zero-extends; never xor, which would change the flags.
        if (h & 8) {
            byte(0x41);
        }
        byte(static_cast<uint8_t>(0xB8 + (h & 7)));
        dword(static_cast<uint32_t>(value));
    } else if (fits32(value)) {
        encode(0, true, {0xC7}, 0, rm_reg(h));
        dword(static_cast<uint32_t>(value));
    } else {
        byte(static_cast<uint8_t>(0x48 | ((h & 8) ? 1 : 0)));
        byte(static_cast<uint8_t>(0xB8 + (h & 7)));
        qword(static_cast<uint64_t>(value));
    }
}

// Uses moves alone, so flags survive. A W32 load leaves the upper half of `h` zero, for each kind
// of source.
void Assembler::to_host(int h, Width width, const Operand& src) {
    const bool w = width == Width::W64;
    switch (src.kind) {
        case Operand::Kind::Imm:
            load_imm(h, width, src.imm);
            return;
        case Operand::Kind::Reg:
            if (host(src.reg) == h) {
                if (!w) {
                    encode(0, false, {0x8B}, h, rm_reg(h)); // keeps the 32-bit meaning: upper half cleared
                }
                return;
            }
            encode(0, w, {0x8B}, h, rm_reg(host(src.reg)));
            return;
        case Operand::Kind::Mem:
            encode(0, w, {0x8B}, h, rm_of(src));
            return;
        case Operand::Kind::FReg:
            encode(0x66, w, {0x0F, 0x7E}, 0, rm_reg(h)); // movd/movq r, xmm0
            return;
    }
}

// Writes nothing when the value already sits in the destination. A W32 write to a register clears
// its upper half, while one to memory touches four bytes only.
void Assembler::from_host(Width width, const Operand& dst, int h) {
    const bool w = width == Width::W64;
    switch (dst.kind) {
        case Operand::Kind::Reg:
            if (host(dst.reg) != h) {
                encode(0, w, {0x89}, h, rm_reg(host(dst.reg)));
            }
            return;
        case Operand::Kind::Mem:
            encode(0, w, {0x89}, h, rm_of(dst));
            return;
        case Operand::Kind::FReg:
            encode(0x66, w, {0x0F, 0x6E}, 0, rm_reg(h)); // movd/movq xmm0, r
            return;
        case Operand::Kind::Imm:
            break;
    }
    misuse();
}

void Assembler::mov(Width width, const Operand& dst, const Operand& src) {
    if (dst.kind == Operand::Kind::Reg) {
        to_host(host(dst.reg), width, src);
    } else if (src.kind == Operand::Kind::Reg) {
        from_host(width, dst, host(src.reg));
    } else if (dst.kind == Operand::Kind::Mem && src.is_imm() && (width == Width::W32 || fits32(src.imm))) {
        // This form stores a sign-extended 32-bit immediate, hence the fits32 test for W64. Wider
        // constants take the way through T.
        encode(0, width == Width::W64, {0xC7}, 0, rm_of(dst));
        dword(static_cast<uint32_t>(src.imm));
    } else {
        to_host(kT, width, src);
        from_host(width, dst, kT);
    }
}

void Assembler::mov_sx32(const Operand& dst, const Operand& src) {
    // A register destination is used directly, and from_host then adds nothing; only other
    // destinations go through T.
    const int h = dst.kind == Operand::Kind::Reg ? host(dst.reg) : kT;
    if (src.is_imm()) {
        load_imm(h, Width::W64, static_cast<int32_t>(src.imm));
    } else {
        encode(0, true, {0x63}, h, rm_of(src));
    }
    from_host(Width::W64, dst, h);
}

void Assembler::mov_zx32(const Operand& dst, const Operand& src) {
    const int h = dst.kind == Operand::Kind::Reg ? host(dst.reg) : kT;
    // The 32-bit load does the zero extension by clearing the upper half, so the 64-bit write
    // after it stores a zero-extended value.
    to_host(h, Width::W32, src);
    from_host(Width::W64, dst, h);
}

void Assembler::mov_sx16(const Operand& dst, const Operand& src) {
    const int h = dst.kind == Operand::Kind::Reg ? host(dst.reg) : kT;
    if (src.is_imm()) {
        load_imm(h, Width::W64, static_cast<int16_t>(src.imm));
    } else {
        encode(0, true, {0x0F, 0xBF}, h, rm_of(src));
    }
    from_host(Width::W64, dst, h);
}

// The unsigned forms need no 64-bit flag, as writing a 32-bit register clears the upper half; the
// signed ones need it to extend through bit 63.
void Assembler::load(Access access, Reg dst, const Operand& address) {
    const int h = host(dst);
    const Rm rm = rm_of(address);
    switch (access) {
        case Access::U8:
            encode(0, false, {0x0F, 0xB6}, h, rm);
            return;
        case Access::S8:
            encode(0, true, {0x0F, 0xBE}, h, rm);
            return;
        case Access::U16:
            encode(0, false, {0x0F, 0xB7}, h, rm);
            return;
        case Access::S16:
            encode(0, true, {0x0F, 0xBF}, h, rm);
            return;
        case Access::U32:
            encode(0, false, {0x8B}, h, rm);
            return;
        case Access::S32:
            encode(0, true, {0x63}, h, rm);
            return;
        case Access::B64:
            encode(0, true, {0x8B}, h, rm);
            return;
    }
}

void Assembler::store(Access access, const Operand& address, const Operand& src) {
    int h = kT;
    if (src.kind == Operand::Kind::Reg) {
        h = host(src.reg);
    } else {
        // T is not the host of a Reg, so loading it cannot disturb the registers that form the
        // address.
        to_host(kT, Width::W64, src);
    }
    const Rm rm = rm_of(address);
    switch (access) {
        case Access::U8:
        case Access::S8:
            // The byte flag matters for R2 and R3: without a REX prefix, register numbers 6 and 7
            // mean dh and bh instead of sil and dil.
            encode(0, false, {0x88}, h, rm, true);
            return;
        case Access::U16:
        case Access::S16:
            encode(0x66, false, {0x89}, h, rm);
            return;
        case Access::U32:
        case Access::S32:
            encode(0, false, {0x89}, h, rm);
            return;
        case Access::B64:
            encode(0, true, {0x89}, h, rm);
            return;
    }
}

// Applies `h op= b`. `rm_opcode` is the form with the register as source; adding 2 gives the form
// that reads memory, so sub goes from 0x29 to 0x2B.
void Assembler::alu(int digit, uint8_t rm_opcode, Width width, int h, const Operand& b) {
    const bool w = width == Width::W64;
    switch (b.kind) {
        case Operand::Kind::Reg:
            encode(0, w, {rm_opcode}, host(b.reg), rm_reg(h));
            return;
        case Operand::Kind::Mem:
            encode(0, w, {static_cast<uint8_t>(rm_opcode + 2)}, h, rm_of(b));
            return;
        case Operand::Kind::Imm:
            if (!w || fits32(b.imm)) {
                encode(0, w, {0x81}, digit, rm_reg(h));
                dword(static_cast<uint32_t>(b.imm));
            } else {
                // Only the 64-bit move can hold such a constant, so it goes through U, and `h`
                // must therefore not be U.
                load_imm(kU, Width::W64, b.imm);
                encode(0, w, {rm_opcode}, kU, rm_reg(h));
            }
            return;
        case Operand::Kind::FReg:
            break;
    }
    misuse();
}

void Assembler::shift(int digit, Width width, int h, const Operand& count) {
    const bool w = width == Width::W64;
    if (count.is_imm()) {
        encode(0, w, {0xC1}, digit, rm_reg(h));
        // Masked as the processor masks cl, so immediate and register counts agree: 33 at W32
        // shifts by 1.
        byte(static_cast<uint8_t>(count.imm & (w ? 63 : 31)));
        return;
    }
    // The count must be in cl; rcx is R1, so it is kept in U meanwhile.
    const bool in_rcx = count.kind == Operand::Kind::Reg && host(count.reg) == kRcx;
    if (!in_rcx) {
        // rcx is saved before the count is read, yet still holds its old value during that read,
        // so a count in memory may be addressed through R1. `h` must be neither rcx nor U; the
        // callers pass T.
        encode(0, true, {0x89}, kRcx, rm_reg(kU));
        to_host(kRcx, Width::W32, count);
    }
    encode(0, w, {0xD3}, digit, rm_reg(h));
    if (!in_rcx) {
        encode(0, true, {0x89}, kU, rm_reg(kRcx));
    }
}

// `dst` is written last, after both sources have been read, so it may be the same as `a` or `b`.
void Assembler::op2(Op2 op, Width width, const Operand& dst, const Operand& a, const Operand& b) {
    const int digit = alu_digit(op);
    to_host(kT, width, a);
    if (op == Op2::Mshl || op == Op2::Mlshr || op == Op2::Mashr) {
        shift(digit, width, kT, b);
    } else {
        alu(digit, static_cast<uint8_t>(digit * 8 + 1), width, kT, b);
    }
    from_host(width, dst, kT);
}

void Assembler::not_(Width width, const Operand& dst, const Operand& src) {
    to_host(kT, width, src);
    encode(0, width == Width::W64, {0xF7}, 2, rm_reg(kT));
    from_host(width, dst, kT);
}

// Rotating 64 bits by 32 swaps the halves: 0x1111111122222222 becomes 0x2222222211111111.
void Assembler::rotl32(const Operand& dst, const Operand& src) {
    to_host(kT, Width::W64, src);
    shift(kRolDigit, Width::W64, kT, imm(32));
    from_host(Width::W64, dst, kT);
}

// A compare is a subtraction that keeps only the flags; T holds `a` unchanged afterwards. flag_to,
// select or jump_if must follow before anything else changes the flags.
void Assembler::sub_flags(Width width, const Operand& a, const Operand& b) {
    to_host(kT, width, a);
    alu(kCmpDigit, 0x39, width, kT, b);
}

// setcc writes one byte, so movzx has to clear the rest of T. Neither they nor the final move
// change the flags, so several conditions can be read after one sub_flags.
void Assembler::flag_to(Cond cond, const Operand& dst) {
    encode(0, false, {0x0F, static_cast<uint8_t>(0x90 + cc(cond))}, 0, rm_reg(kT), true);
    encode(0, false, {0x0F, 0xB6}, kT, rm_reg(kT), true);
    from_host(Width::W64, dst, kT);
}

// Moves all 64 bits or leaves `dst` as it was. A memory source is read by the processor even when
// the condition fails, so its address must be valid either way.
void Assembler::select(Cond cond, Reg dst, const Operand& src) {
    Rm rm = rm_reg(kU);
    if (src.is_imm()) {
        load_imm(kU, Width::W64, src.imm); // a mov: the flags stay
    } else {
        rm = rm_of(src);
    }
    encode(0, true, {0x0F, static_cast<uint8_t>(0x40 + cc(cond))}, host(dst), rm);
}

// Multiplies R0 by R1 into the 128-bit pair rdx:rax. The low half stays in R0 and the move puts
// the high half in R1.
void Assembler::lmul(bool is_signed) {
    encode(0, true, {0xF7}, is_signed ? 5 : 4, rm_reg(kRcx));
    encode(0, true, {0x89}, kRdx, rm_reg(kRcx));
}

// Divides R0 by R1 and leaves the quotient in R0 and the remainder in R1. The processor faults on
// a zero divisor and on a signed quotient that overflows, so the caller's code must rule these out
// first.
void Assembler::divmod(DivMod kind) {
    const bool w = kind != DivMod::U32;
    if (kind == DivMod::SW) {
        byte(0x48);
        byte(0x99); // cqo
    } else {
        // The dividend is rdx:rax, so rdx must be zero for an unsigned division; the signed case
        // fills it with the sign of rax instead.
        load_imm(kRdx, Width::W32, 0);
    }
    encode(0, w, {0xF7}, kind == DivMod::SW ? 7 : 6, rm_reg(kRcx));
    encode(0, w, {0x89}, kRdx, rm_reg(kRcx));
}

void Assembler::xmm_load(Precision precision, int xmm, const Operand& src) {
    if (src.kind == Operand::Kind::FReg) {
        if (xmm != 0) {
            encode(0, false, {0x0F, 0x28}, xmm, rm_reg(0)); // movaps
        }
        return;
    }
    encode(sse_prefix(precision), false, {0x0F, 0x10}, xmm, rm_of(src));
}

void Assembler::xmm_store(Precision precision, const Operand& dst, int xmm) {
    if (dst.kind == Operand::Kind::FReg) {
        if (xmm != 0) {
            encode(0, false, {0x0F, 0x28}, 0, rm_reg(xmm));
        }
        return;
    }
    encode(sse_prefix(precision), false, {0x0F, 0x11}, xmm, rm_of(dst));
}

// Memory to memory goes through xmm1, so a value held in the FReg is kept.
void Assembler::fmov(Precision precision, const Operand& dst, const Operand& src) {
    if (dst.kind == Operand::Kind::FReg) {
        xmm_load(precision, 0, src);
    } else if (src.kind == Operand::Kind::FReg) {
        xmm_store(precision, dst, 0);
    } else {
        xmm_load(precision, kXmmT, src);
        xmm_store(precision, dst, kXmmT);
    }
}

// Replaces a NaN, whatever its payload, by one fixed pattern and leaves other values alone. It
// overwrites T and the flags.
void Assembler::xmm_default_nan(Precision precision, int xmm) {
    const bool d = precision == Precision::F64;
    encode(d ? 0x66 : 0, false, {0x0F, 0x2E}, xmm, rm_reg(xmm)); // unordered only with itself when NaN
    byte(0x7B);                                                  // jnp over the replacement
    const std::size_t at = code_.size();
    byte(0);
    load_imm(kT, d ? Width::W64 : Width::W32, d ? 0x7FF7FFFFFFFFFFFF : 0x7FBFFFFF);
    encode(0x66, d, {0x0F, 0x6E}, xmm, rm_reg(kT));
    // The distance is known only now, as the replacement's length depends on the precision: 6 + 5
    // = 11 bytes for F32 and 10 + 5 = 15 for F64.
    code_[at] = static_cast<uint8_t>(code_.size() - at - 1);
}

void Assembler::default_nan(Precision precision) {
    xmm_default_nan(precision, 0);
}

void Assembler::fop2(FOp2 op, Precision precision, const Operand& dst, const Operand& a, const Operand& b) {
    // The opcodes are add, subtract, multiply and divide, so FOp2's enumerators must keep that
    // order.
    constexpr uint8_t opcodes[] = {0x58, 0x5C, 0x59, 0x5E};
    xmm_load(precision, kXmmT, a);
    encode(sse_prefix(precision), false, {0x0F, opcodes[static_cast<int>(op)]}, kXmmT, rm_of(b));
    xmm_default_nan(precision, kXmmT);
    xmm_store(precision, dst, kXmmT);
}

// Negation and absolute value touch the sign bit only, as the FPU's do.
void Assembler::sign_bit_op(bool clear, Precision precision, const Operand& dst, const Operand& src) {
    const Width width = precision == Precision::F32 ? Width::W32 : Width::W64;
    const int64_t sign = precision == Precision::F32 ? 0x80000000 : std::numeric_limits<int64_t>::min();
    to_host(kT, width, src);
    // Works on the bits in T, so a NaN keeps its payload. For F32, ~sign ends in 0x7FFFFFFF, and
    // only those 32 bits are emitted. The F64 masks do not fit 32 bits, so alu takes them through
    // U.
    alu(clear ? 4 : 6, clear ? 0x21 : 0x31, width, kT, imm(clear ? ~sign : sign));
    from_host(width, dst, kT);
}

void Assembler::fneg(Precision precision, const Operand& dst, const Operand& src) {
    sign_bit_op(false, precision, dst, src);
}

void Assembler::fabs(Precision precision, const Operand& dst, const Operand& src) {
    sign_bit_op(true, precision, dst, src);
}

void Assembler::fconv_from_int(Precision to, Width from, const Operand& dst, const Operand& src) {
    Rm rm{};
    if (src.is_imm()) {
        load_imm(kT, Width::W64, src.imm);
        rm = rm_reg(kT);
    } else {
        rm = rm_of(src);
    }
    // The prefix sets the float's precision and the 64-bit flag the integer's width. An integer
    // never yields a NaN, so no replacement follows.
    encode(sse_prefix(to), from == Width::W64, {0x0F, 0x2A}, kXmmT, rm);
    xmm_store(to, dst, kXmmT);
}

// `to` implies the source, since there are two precisions. The prefix names the source, while the
// NaN check and the store work on the result.
void Assembler::fconv(Precision to, const Operand& dst, const Operand& src) {
    const Precision from = to == Precision::F32 ? Precision::F64 : Precision::F32;
    encode(sse_prefix(from), false, {0x0F, 0x5A}, kXmmT, rm_of(src));
    xmm_default_nan(to, kXmmT);
    xmm_store(to, dst, kXmmT);
}

// Less and LessEqual swap their operands and test Above and AboveEqual. An unordered result sets
// the carry flag, so both then come out false, while the unswapped Below tests come out true, as
// the Unordered conditions need.
void Assembler::fcompare_to(FCond cond, Precision precision, const Operand& dst, const Operand& a, const Operand& b) {
    // ucomis sets ZF, PF and CF all for unordered, CF alone for less.
    const bool swapped = cond == FCond::Less || cond == FCond::LessEqual;
    xmm_load(precision, kXmmT, swapped ? b : a);
    encode(precision == Precision::F64 ? 0x66 : 0, false, {0x0F, 0x2E}, kXmmT, rm_of(swapped ? a : b));
    auto set = [&](uint8_t code, int h) {
        encode(0, false, {0x0F, static_cast<uint8_t>(0x90 + code)}, 0, rm_reg(h), true);
    };
    switch (cond) {
        case FCond::Equal:
            set(cc(Cond::Equal), kT);
            set(kCcNoParity, kU);
            // Unordered operands also set the zero flag, so equality needs the parity flag to be
            // clear as well.
            encode(0, false, {0x20}, kU, rm_reg(kT), true); // and t8, u8
            break;
        case FCond::Less:
            set(cc(Cond::Above), kT);
            break;
        case FCond::LessEqual:
            set(cc(Cond::AboveEqual), kT);
            break;
        case FCond::Unordered:
            set(kCcParity, kT);
            break;
        case FCond::UnorderedOrEqual:
            set(cc(Cond::Equal), kT);
            break;
        case FCond::UnorderedOrLess:
            set(cc(Cond::Below), kT);
            break;
        case FCond::UnorderedOrLessEqual:
            set(cc(Cond::BelowEqual), kT);
            break;
    }
    encode(0, false, {0x0F, 0xB6}, kT, rm_reg(kT), true);
    from_host(Width::W64, dst, kT);
}

// A label is an index into labels_, unbound until bind or bind_to gives it an offset.
Label Assembler::new_label() {
    labels_.push_back(kUnbound);
    return Label{labels_.size() - 1};
}

void Assembler::bind(Label label) {
    bind_at(label, code_.size());
}

// Makes `label` another name for a place already known. The target must be bound, as there is no
// offset to copy otherwise.
void Assembler::bind_to(Label label, Label target) {
    if (labels_[target.id] == kUnbound) {
        misuse();
    }
    bind_at(label, labels_[target.id]);
}

// Gives kUnbound for a label without a place yet, so it is an offset only after binding.
std::size_t Assembler::offset_of(Label label) const {
    return labels_[label.id];
}

void Assembler::bind_at(Label label, std::size_t offset) {
    labels_[label.id] = offset;
    std::erase_if(fixups_, [&](const Fixup& f) {
        if (f.label != label.id) {
            return false;
        }
        // Displacements count from the end of their four bytes. A fixup at 0x10 for a label bound
        // at 0x40 gets 0x40 - 0x14 = 0x2C.
        const auto rel = static_cast<uint32_t>(static_cast<int64_t>(offset) - static_cast<int64_t>(f.at + 4));
        for (int i = 0; i < 4; ++i) {
            code_[f.at + i] = static_cast<uint8_t>(rel >> (8 * i));
        }
        return true;
    });
}

// Must be the last part of its instruction, because the displacement is taken from just past these
// four bytes. For a label at 0 and a field at 0x21 it is 0 - 0x25 = -0x25.
void Assembler::rel32_to(Label label) {
    const std::size_t target = labels_[label.id];
    if (target == kUnbound) {
        fixups_.push_back(Fixup{code_.size(), label.id});
        dword(0);
    } else {
        dword(static_cast<uint32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(code_.size() + 4)));
    }
}

bool Assembler::resolved() const {
    return fixups_.empty();
}

void Assembler::jump(Label label) {
    byte(0xE9);
    rel32_to(label);
}

void Assembler::jump_if(Cond cond, Label label) {
    byte(0x0F);
    byte(static_cast<uint8_t>(0x80 + cc(cond)));
    rel32_to(label);
}

void Assembler::compare_jump(Cond cond, Width width, const Operand& a, const Operand& b, Label label) {
    sub_flags(width, a, b);
    jump_if(cond, label);
}

// Leaves the frame standing, unlike tail_call, so the code at the target runs with this function's
// stack and saved registers.
void Assembler::jump_reg(Reg target) {
    encode(0, false, {0xFF}, 4, rm_reg(host(target)));
}

void Assembler::move_arguments(int integer_args) {
    // Highest first, so no argument is overwritten before it is read.
    const int third = kWindows ? kR8 : kRdx;
    const int second = kWindows ? kRdx : kRsi;
    const int first = kWindows ? kRcx : kRdi;
    // On System V, R2 is in rsi, which is also the second argument's register, so it must reach
    // rdx before R1 is moved into rsi. On Windows the same holds for R1 in rcx, the first
    // argument's register.
    if (integer_args >= 3) {
        encode(0, true, {0x89}, host(Reg::R2), rm_reg(third));
    }
    if (integer_args >= 2) {
        encode(0, true, {0x89}, host(Reg::R1), rm_reg(second));
    }
    if (integer_args >= 1) {
        encode(0, true, {0x89}, host(Reg::R0), rm_reg(first));
    }
}

// Called just before the call instruction is emitted, so the recorded offset is that of its first
// byte.
void Assembler::note_call(bool rewritable, std::size_t immediate_offset) {
    calls_.push_back(CallSite{code_.size(), rewritable, immediate_offset});
}

void Assembler::call(const void* fn, int integer_args) {
    move_arguments(integer_args);
    // Loaded after the arguments; U is an argument register in neither convention. The result
    // comes back in rax, which is R0.
    load_imm(kU, Width::W64, static_cast<int64_t>(reinterpret_cast<uintptr_t>(fn)));
    note_call();
    encode(0, false, {0xFF}, 2, rm_reg(kU));
}

void Assembler::call_reg(Reg target, int integer_args) {
    // The target is saved in U first, since moving the arguments may overwrite the register it
    // came in.
    encode(0, true, {0x89}, host(target), rm_reg(kU));
    move_arguments(integer_args);
    note_call();
    encode(0, false, {0xFF}, 2, rm_reg(kU));
}

void Assembler::call_label(Label label, int integer_args) {
    move_arguments(integer_args);
    note_call();
    byte(0xE8);
    rel32_to(label);
}

// Returns the offset in code_ of the eight-byte target, just past the two opcode bytes, so that it
// can be replaced later. The same offset goes into the call site's record.
std::size_t Assembler::call_rewritable(uint64_t initial_target, int integer_args) {
    move_arguments(integer_args);
    // Always the ten-byte form, so any later target fits.
    byte(0x49);
    byte(0xBB);
    const std::size_t at = code_.size();
    qword(initial_target);
    note_call(true, at);
    encode(0, false, {0xFF}, 2, rm_reg(kU));
    return at;
}

void Assembler::enter() {
    const auto push = [&](int r) {
        if (r & 8) {
            byte(0x41);
        }
        byte(static_cast<uint8_t>(0x50 + (r & 7)));
    };
    if (kWindows) {
        for (const int r : kSavedWindows) {
            push(r);
        }
        // On entry the return address puts the stack 8 bytes off. Seven pushes and the 32 bytes
        // make 8 + 56 + 32 = 96 here, and the five System V pushes make 8 + 40 = 48, both
        // multiples of 16. A change to the saved lists must keep their counts odd.
        encode(0, true, {0x81}, 5, rm_reg(kRsp));
        dword(kShadowSpace);
    } else {
        for (const int r : kSavedSysV) {
            push(r);
        }
    }
    // The pushes leave the stack 16-byte aligned for every call.
    const int first = kWindows ? kRcx : kRdi;
    const int second = kWindows ? kRdx : kRsi;
    encode(0, true, {0x89}, first, rm_reg(host(Reg::S0)));
    // An immediate of +0x80000000 cannot be encoded, as it would be sign-extended, so its negative
    // is subtracted. Adding the sign-extended value 0x80001000 to S0 then lands 0x1000 past the
    // first argument.
    encode(0, true, {0x81}, 5, rm_reg(host(Reg::S0))); // S0 -= -0x80000000
    dword(0x80000000u);
    encode(0, true, {0x89}, second, rm_reg(host(Reg::S1)));
}

void Assembler::leave() {
    epilogue();
    byte(0xC3);
}

// Undoes enter exactly: the shadow space first, then the registers in reverse order, which leaves
// the return address on top. The two must change together.
void Assembler::epilogue() {
    const auto pop = [&](int r) {
        if (r & 8) {
            byte(0x41);
        }
        byte(static_cast<uint8_t>(0x58 + (r & 7)));
    };
    if (kWindows) {
        encode(0, true, {0x81}, 0, rm_reg(kRsp));
        dword(kShadowSpace);
        for (auto it = std::rbegin(kSavedWindows); it != std::rend(kSavedWindows); ++it) {
            pop(*it);
        }
    } else {
        for (auto it = std::rbegin(kSavedSysV); it != std::rend(kSavedSysV); ++it) {
            pop(*it);
        }
    }
}

void Assembler::tail_call(const void* fn) {
    // U is in neither saved list, so the pops leave the address intact. Being jumped to with the
    // frame gone, `fn` returns straight to this function's caller.
    load_imm(kU, Width::W64, static_cast<int64_t>(reinterpret_cast<uintptr_t>(fn)));
    epilogue();
    encode(0, false, {0xFF}, 4, rm_reg(kU));
}

// Needs no enter: it leaves the stack and the first two arguments as they came, fills in the third
// and jumps, so `fn` returns to the trampoline's caller.
void Assembler::trampoline(const void* fn, uint64_t third) {
    load_imm(kWindows ? kR8 : kRdx, Width::W64, static_cast<int64_t>(third));
    load_imm(kU, Width::W64, static_cast<int64_t>(reinterpret_cast<uintptr_t>(fn)));
    encode(0, false, {0xFF}, 4, rm_reg(kU));
}

} // namespace Xlator::emit
