// The VR4300 instruction decoder: a word and its address become an instruction
// id, its fields, its targets and its assembly text. Every word the CPU (or the
// assembler's view of MIPS III) gives a meaning to decodes to a named id, also
// the ones the translator refuses; any other word is `InstrId::invalid`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Xlator {

// One id per instruction; the X-macro keeps the names, the ids and the
// mnemonics in one list. Dots of the mnemonic become underscores.
// clang-format off
#define XLATOR_INSTRUCTIONS(X)                                                                                         \
    X(nop, "nop") X(sll, "sll") X(srl, "srl") X(sra, "sra") X(sllv, "sllv") X(srlv, "srlv") X(srav, "srav")            \
    X(jr, "jr") X(jalr, "jalr") X(syscall, "syscall") X(break_, "break") X(sync, "sync") X(mfhi, "mfhi")               \
    X(mthi, "mthi") X(mflo, "mflo") X(mtlo, "mtlo") X(dsllv, "dsllv") X(dsrlv, "dsrlv") X(dsrav, "dsrav")              \
    X(mult, "mult") X(multu, "multu") X(div, "div") X(divu, "divu") X(dmult, "dmult") X(dmultu, "dmultu")              \
    X(ddiv, "ddiv") X(ddivu, "ddivu") X(add, "add") X(addu, "addu") X(sub, "sub") X(subu, "subu") X(and_, "and")       \
    X(or_, "or") X(xor_, "xor") X(nor, "nor") X(slt, "slt") X(sltu, "sltu") X(dadd, "dadd") X(daddu, "daddu")          \
    X(dsub, "dsub") X(dsubu, "dsubu") X(tge, "tge") X(tgeu, "tgeu") X(tlt, "tlt") X(tltu, "tltu") X(teq, "teq")        \
    X(tne, "tne") X(dsll, "dsll") X(dsrl, "dsrl") X(dsra, "dsra") X(dsll32, "dsll32") X(dsrl32, "dsrl32")              \
    X(dsra32, "dsra32") X(bltz, "bltz") X(bgez, "bgez") X(bltzl, "bltzl") X(bgezl, "bgezl") X(tgei, "tgei")            \
    X(tgeiu, "tgeiu") X(tlti, "tlti") X(tltiu, "tltiu") X(teqi, "teqi") X(tnei, "tnei") X(bltzal, "bltzal")            \
    X(bgezal, "bgezal") X(bltzall, "bltzall") X(bgezall, "bgezall") X(j, "j") X(jal, "jal") X(beq, "beq")              \
    X(bne, "bne") X(blez, "blez") X(bgtz, "bgtz") X(addi, "addi") X(addiu, "addiu") X(slti, "slti")                    \
    X(sltiu, "sltiu") X(andi, "andi") X(ori, "ori") X(xori, "xori") X(lui, "lui") X(beql, "beql") X(bnel, "bnel")      \
    X(blezl, "blezl") X(bgtzl, "bgtzl") X(daddi, "daddi") X(daddiu, "daddiu") X(ldl, "ldl") X(ldr, "ldr")              \
    X(jalx, "jalx") X(lb, "lb") X(lh, "lh") X(lwl, "lwl") X(lw, "lw") X(lbu, "lbu") X(lhu, "lhu") X(lwr, "lwr")        \
    X(lwu, "lwu") X(sb, "sb") X(sh, "sh") X(swl, "swl") X(sw, "sw") X(sdl, "sdl") X(sdr, "sdr") X(swr, "swr")          \
    X(cache, "cache") X(ll, "ll") X(lwc1, "lwc1") X(lwc2, "lwc2") X(lld, "lld") X(ldc1, "ldc1") X(ldc2, "ldc2")        \
    X(ld, "ld") X(sc, "sc") X(swc1, "swc1") X(swc2, "swc2") X(scd, "scd") X(sdc1, "sdc1") X(sdc2, "sdc2")              \
    X(sd, "sd") X(mfc0, "mfc0") X(dmfc0, "dmfc0") X(cfc0, "cfc0") X(mtc0, "mtc0") X(dmtc0, "dmtc0")                    \
    X(ctc0, "ctc0") X(bc0f, "bc0f") X(bc0t, "bc0t") X(bc0fl, "bc0fl") X(bc0tl, "bc0tl") X(tlbr, "tlbr")                \
    X(tlbwi, "tlbwi") X(tlbwr, "tlbwr") X(tlbp, "tlbp") X(eret, "eret") X(c0, "c0") X(mfc1, "mfc1")                    \
    X(dmfc1, "dmfc1") X(cfc1, "cfc1") X(mtc1, "mtc1") X(dmtc1, "dmtc1") X(ctc1, "ctc1") X(bc1f, "bc1f")                \
    X(bc1t, "bc1t") X(bc1fl, "bc1fl") X(bc1tl, "bc1tl") X(c1, "c1") X(mfc2, "mfc2") X(dmfc2, "dmfc2")                  \
    X(cfc2, "cfc2") X(mtc2, "mtc2") X(dmtc2, "dmtc2") X(ctc2, "ctc2") X(bc2f, "bc2f") X(bc2t, "bc2t")                  \
    X(bc2fl, "bc2fl") X(bc2tl, "bc2tl") X(c2, "c2")                                                                    \
    X(add_s, "add.s") X(sub_s, "sub.s") X(mul_s, "mul.s") X(div_s, "div.s") X(sqrt_s, "sqrt.s") X(abs_s, "abs.s")      \
    X(mov_s, "mov.s") X(neg_s, "neg.s") X(round_l_s, "round.l.s") X(trunc_l_s, "trunc.l.s") X(ceil_l_s, "ceil.l.s")    \
    X(floor_l_s, "floor.l.s") X(round_w_s, "round.w.s") X(trunc_w_s, "trunc.w.s") X(ceil_w_s, "ceil.w.s")              \
    X(floor_w_s, "floor.w.s") X(cvt_d_s, "cvt.d.s") X(cvt_w_s, "cvt.w.s") X(cvt_l_s, "cvt.l.s")                        \
    X(add_d, "add.d") X(sub_d, "sub.d") X(mul_d, "mul.d") X(div_d, "div.d") X(sqrt_d, "sqrt.d") X(abs_d, "abs.d")      \
    X(mov_d, "mov.d") X(neg_d, "neg.d") X(round_l_d, "round.l.d") X(trunc_l_d, "trunc.l.d") X(ceil_l_d, "ceil.l.d")    \
    X(floor_l_d, "floor.l.d") X(round_w_d, "round.w.d") X(trunc_w_d, "trunc.w.d") X(ceil_w_d, "ceil.w.d")              \
    X(floor_w_d, "floor.w.d") X(cvt_s_d, "cvt.s.d") X(cvt_w_d, "cvt.w.d") X(cvt_l_d, "cvt.l.d")                        \
    X(cvt_s_w, "cvt.s.w") X(cvt_d_w, "cvt.d.w") X(cvt_s_l, "cvt.s.l") X(cvt_d_l, "cvt.d.l")                            \
    X(c_f_s, "c.f.s") X(c_un_s, "c.un.s") X(c_eq_s, "c.eq.s") X(c_ueq_s, "c.ueq.s") X(c_olt_s, "c.olt.s")              \
    X(c_ult_s, "c.ult.s") X(c_ole_s, "c.ole.s") X(c_ule_s, "c.ule.s") X(c_sf_s, "c.sf.s") X(c_ngle_s, "c.ngle.s")      \
    X(c_seq_s, "c.seq.s") X(c_ngl_s, "c.ngl.s") X(c_lt_s, "c.lt.s") X(c_nge_s, "c.nge.s") X(c_le_s, "c.le.s")          \
    X(c_ngt_s, "c.ngt.s")                                                                                              \
    X(c_f_d, "c.f.d") X(c_un_d, "c.un.d") X(c_eq_d, "c.eq.d") X(c_ueq_d, "c.ueq.d") X(c_olt_d, "c.olt.d")              \
    X(c_ult_d, "c.ult.d") X(c_ole_d, "c.ole.d") X(c_ule_d, "c.ule.d") X(c_df_d, "c.df.d") X(c_ngle_d, "c.ngle.d")      \
    X(c_deq_d, "c.deq.d") X(c_ngl_d, "c.ngl.d") X(c_lt_d, "c.lt.d") X(c_nge_d, "c.nge.d") X(c_le_d, "c.le.d")          \
    X(c_ngt_d, "c.ngt.d")                                                                                              \
    X(b, "b") X(beqz, "beqz") X(bnez, "bnez") X(bal, "bal") X(move, "move") X(not_, "not") X(negu, "negu")
// clang-format on

enum class InstrId : uint16_t {
    invalid,
#define XLATOR_ID(name, text) name,
    XLATOR_INSTRUCTIONS(XLATOR_ID)
#undef XLATOR_ID
        count,
};

// The mnemonic ("add.s", "c.df.d"); "invalid" for the invalid id.
std::string_view mnemonic(InstrId id);

// Pseudo forms the decoder may give instead of the instruction they stand
// for; all on until `init_decoder_options` runs. The zero word is always nop.
struct DecoderOptions {
    bool b = true;    // beq $0, $0
    bool beqz = true; // beq rs, $0
    bool bnez = true; // bne rs, $0
    bool bal = true;  // bgezal $0
    bool move = true; // or, addu or daddu with rt $0
    bool not_ = true; // nor with rt $0
    bool negu = true; // subu with rs $0
};

// The translator's options: beqz, bnez, move, not and bal off; b and negu on.
// Process-wide; set before any translation starts.
void init_decoder_options();
void set_decoder_options(const DecoderOptions& options);
DecoderOptions decoder_options();

struct Instruction {
    uint32_t word = 0;
    uint32_t vram = 0;
    InstrId id = InstrId::invalid;

    uint32_t rs() const { return (word >> 21) & 31; }
    uint32_t rt() const { return (word >> 16) & 31; }
    uint32_t rd() const { return (word >> 11) & 31; }
    uint32_t sa() const { return (word >> 6) & 31; }
    uint32_t fmt() const { return rs(); }
    uint32_t ft() const { return rt(); }
    uint32_t fs() const { return rd(); }
    uint32_t fd() const { return sa(); }
    uint16_t immediate() const { return static_cast<uint16_t>(word); }
    uint32_t cop0_register() const { return rd(); }
    uint32_t fp_control_register() const { return rd(); }
    uint32_t target26() const { return word & 0x03FFFFFF; }

    bool valid() const { return id != InstrId::invalid; }
    // The target of a branch, or of j / jal / jalx (inside the 256 MiB region
    // of the next instruction); 0 for anything else.
    uint32_t target() const;
    // Assembly text, mnemonic and operands apart by a tab; a branch or jump
    // target is written as `target_text` when it is given, else in hex.
    std::string text(std::string_view target_text = {}) const;
};

Instruction decode(uint32_t word, uint32_t vram);

// Descriptor flags.
bool is_branch(InstrId id);   // conditional branches, their likely forms, b and bal
bool is_jump(InstrId id);     // j, jal, jalx, jr, jalr
bool has_target(InstrId id);  // branches and j, jal, jalx
bool modifies_rd(InstrId id); // writes the general register in rd
bool modifies_rt(InstrId id); // writes the general register in rt

} // namespace Xlator
