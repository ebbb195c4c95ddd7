/*
 * Holds the constant rows that define which MIPS words are recognised. Small constexpr helpers,
 * one for each encoding shape, build the match and mask of a row from its opcode fields, and the
 * decoder tests `(word & mask) == match`. The real instructions are handed out by descriptors()
 * and the aliases by pseudo_descriptors(); the decoder files the first by bucket and both by id.
 * Row order matters in the first array only, because rows that share a bucket are tried in that
 * order.
 */
#include "tables.h"

#include <array>

namespace Xlator::decoder {
namespace {

using enum Layout;

// Field masks from the top down: opcode in bits 31..26, rs 25..21, rt 20..16, rd 15..11, sa 10..6.
// Passed as `zero`, such a mask demands that the field be zero, because the helpers add it to the
// mask and not to the match.
constexpr uint32_t kRs = 0x03E00000;
constexpr uint32_t kRt = 0x001F0000;
constexpr uint32_t kRd = 0x0000F800;
constexpr uint32_t kSa = 0x000007C0;
constexpr uint32_t kOp = 0xFC000000;

// Short names keep the rows narrow, and the flags can be combined: jalr is both a jump and a
// writer of rd.
constexpr uint8_t kB = kBranch;
constexpr uint8_t kJ = kJump;
constexpr uint8_t kD = kWritesRd;
constexpr uint8_t kT = kWritesRt;

// For instructions the opcode alone selects. lui with kRs gives match 0x3C000000 and mask
// 0xFFE00000, so 0x3C088000 matches, while 0x3C288000, with rs 1, fits no row and decodes as
// invalid.
constexpr Descriptor op(InstrId id, uint32_t opcode, Layout layout, uint8_t flags, uint32_t zero = 0) {
    return {id, opcode << 26, kOp | zero, layout, flags};
}
// Opcode 0 adds nothing to the match, so funct is the whole of it. sll has match 0 and mask
// 0xFFE0003F; the zero word therefore matches sll first, and the decoder renames it nop
// afterwards. syscall, break and the register traps pass no zero fields because a code may fill
// those bits.
constexpr Descriptor special(InstrId id, uint32_t funct, Layout layout, uint8_t flags, uint32_t zero = 0) {
    return {id, funct, kOp | 0x3F | zero, layout, flags};
}
// Opcode 1 uses rt as a selector, which leaves rs and the immediate as operands. bgezal, rt 17,
// gives match 0x04110000 and mask 0xFC1F0000.
constexpr Descriptor regimm(InstrId id, uint32_t rt, Layout layout, uint8_t flags) {
    return {id, (1u << 26) | (rt << 16), kOp | kRt, layout, flags};
}
// Coprocessor z, rs field `rs`, bits 10..0 zero (the moves).
constexpr Descriptor cop_move(InstrId id, uint32_t z, uint32_t rs, Layout layout, uint8_t flags) {
    // mtc1 has z 1 and rs 4, so its match is 0x44800000 and its mask 0xFFE007FF; rt and bits
    // 15..11 stay free for the two registers. An rs below 16 keeps bit 25 clear, which the
    // decoder's buckets for moves rely on.
    return {id, ((16 + z) << 26) | (rs << 21), kOp | kRs | 0x7FF, layout, flags};
}
// The rs field is 8 for these branches. In `nd_tf` bit 0 chooses true over false and bit 1 the
// likely form, so bc1tl, with 3, has match 0x45030000. The mask takes in the whole rt field, so an
// rt above 3 matches none of the four rows.
constexpr Descriptor cop_branch(InstrId id, uint32_t z, uint32_t nd_tf) {
    return {id, ((16 + z) << 26) | (8u << 21) | (nd_tf << 16), kOp | kRs | kRt, branch, kB};
}
// Floating-point operation of format `fmt` (16 S, 17 D, 20 W, 21 L).
constexpr Descriptor fpu(InstrId id, uint32_t fmt, uint32_t funct, Layout layout, uint32_t zero = 0) {
    // Formats of 16 and above set bit 25, which sends these rows to the decoder's floating-point
    // operation buckets. Two-operand rows pass kRt to demand an empty ft field: neg.s has match
    // 0x46000007 and fails on a word with ft set, which then falls through to c1.
    return {id, (17u << 26) | (fmt << 21) | funct, kOp | kRs | 0x3F | zero, layout, 0};
}
// The sixteen conditions fill the low four bits under 0x30, so c.eq.s, condition 2, has match
// 0x46000032. The 0x7FF in the mask also requires bits 10..6 to be zero; a compare with any of
// them set decodes as c1.
constexpr Descriptor fpu_compare(InstrId id, uint32_t fmt, uint32_t cond) {
    return {id, (17u << 26) | (fmt << 21) | 0x30 | cond, kOp | kRs | 0x7FF, fs_ft, 0};
}

// kDbl is the double format; kD is already the flag for writing rd.
constexpr uint32_t kS = 16, kDbl = 17, kW = 20, kL = 21;

using I = InstrId;

// A row's position is the index that the decoder's buckets store. The catch-alls c0, c1 and c2
// overlap the named operations and must stay at the end, or they would win over eret or add.s.
// Flags speak of general registers only: lwc1 has none because it loads a floating-point register,
// while sc and scd, though stores, carry kT because they write their success to rt. A new row must
// also leave its bucket at four entries or fewer, since the decoder aborts on a fifth.
constexpr auto kDescriptors = std::to_array<Descriptor>({
    special(I::sll, 0, d_t_sa, kD, kRs),
    special(I::srl, 2, d_t_sa, kD, kRs),
    special(I::sra, 3, d_t_sa, kD, kRs),
    special(I::sllv, 4, d_t_s, kD, kSa),
    special(I::srlv, 6, d_t_s, kD, kSa),
    special(I::srav, 7, d_t_s, kD, kSa),
    special(I::jr, 8, Layout::s, kJ, kRt | kRd | kSa),
    special(I::jalr, 9, Layout::jalr, kJ | kD, kRt | kSa),
    special(I::syscall, 12, Layout::syscall, 0),
    special(I::break_, 13, Layout::break_, 0),
    special(I::sync, 15, none, 0, kRs | kRt | kRd | kSa),
    special(I::mfhi, 16, Layout::d, kD, kRs | kRt | kSa),
    special(I::mthi, 17, Layout::s, 0, kRt | kRd | kSa),
    special(I::mflo, 18, Layout::d, kD, kRs | kRt | kSa),
    special(I::mtlo, 19, Layout::s, 0, kRt | kRd | kSa),
    special(I::dsllv, 20, d_t_s, kD, kSa),
    special(I::dsrlv, 22, d_t_s, kD, kSa),
    special(I::dsrav, 23, d_t_s, kD, kSa),
    special(I::mult, 24, s_t, 0, kRd | kSa),
    special(I::multu, 25, s_t, 0, kRd | kSa),
    special(I::div, 26, z_s_t, 0, kRd | kSa),
    special(I::divu, 27, z_s_t, 0, kRd | kSa),
    special(I::dmult, 28, s_t, 0, kRd | kSa),
    special(I::dmultu, 29, s_t, 0, kRd | kSa),
    special(I::ddiv, 30, z_s_t, 0, kRd | kSa),
    special(I::ddivu, 31, z_s_t, 0, kRd | kSa),
    special(I::add, 32, d_s_t, kD, kSa),
    special(I::addu, 33, d_s_t, kD, kSa),
    special(I::sub, 34, d_s_t, kD, kSa),
    special(I::subu, 35, d_s_t, kD, kSa),
    special(I::and_, 36, d_s_t, kD, kSa),
    special(I::or_, 37, d_s_t, kD, kSa),
    special(I::xor_, 38, d_s_t, kD, kSa),
    special(I::nor, 39, d_s_t, kD, kSa),
    special(I::slt, 42, d_s_t, kD, kSa),
    special(I::sltu, 43, d_s_t, kD, kSa),
    special(I::dadd, 44, d_s_t, kD, kSa),
    special(I::daddu, 45, d_s_t, kD, kSa),
    special(I::dsub, 46, d_s_t, kD, kSa),
    special(I::dsubu, 47, d_s_t, kD, kSa),
    special(I::tge, 48, s_t_code, 0),
    special(I::tgeu, 49, s_t_code, 0),
    special(I::tlt, 50, s_t_code, 0),
    special(I::tltu, 51, s_t_code, 0),
    special(I::teq, 52, s_t_code, 0),
    special(I::tne, 54, s_t_code, 0),
    special(I::dsll, 56, d_t_sa, kD, kRs),
    special(I::dsrl, 58, d_t_sa, kD, kRs),
    special(I::dsra, 59, d_t_sa, kD, kRs),
    special(I::dsll32, 60, d_t_sa, kD, kRs),
    special(I::dsrl32, 62, d_t_sa, kD, kRs),
    special(I::dsra32, 63, d_t_sa, kD, kRs),

    regimm(I::bltz, 0, s_branch, kB),
    regimm(I::bgez, 1, s_branch, kB),
    regimm(I::bltzl, 2, s_branch, kB),
    regimm(I::bgezl, 3, s_branch, kB),
    regimm(I::tgei, 8, s_simm, 0),
    regimm(I::tgeiu, 9, s_simm, 0),
    regimm(I::tlti, 10, s_simm, 0),
    regimm(I::tltiu, 11, s_simm, 0),
    regimm(I::teqi, 12, s_simm, 0),
    regimm(I::tnei, 14, s_simm, 0),
    regimm(I::bltzal, 16, s_branch, kB),
    regimm(I::bgezal, 17, s_branch, kB),
    regimm(I::bltzall, 18, s_branch, kB),
    regimm(I::bgezall, 19, s_branch, kB),

    op(I::j, 2, jump, kJ),
    op(I::jal, 3, jump, kJ),
    op(I::beq, 4, s_t_branch, kB),
    op(I::bne, 5, s_t_branch, kB),
    op(I::blez, 6, s_branch, kB, kRt),
    op(I::bgtz, 7, s_branch, kB, kRt),
    op(I::addi, 8, t_s_simm, kT),
    op(I::addiu, 9, t_s_simm, kT),
    op(I::slti, 10, t_s_simm, kT),
    op(I::sltiu, 11, t_s_simm, kT),
    op(I::andi, 12, t_s_uimm, kT),
    op(I::ori, 13, t_s_uimm, kT),
    op(I::xori, 14, t_s_uimm, kT),
    op(I::lui, 15, t_uimm, kT, kRs),
    op(I::beql, 20, s_t_branch, kB),
    op(I::bnel, 21, s_t_branch, kB),
    op(I::blezl, 22, s_branch, kB, kRt),
    op(I::bgtzl, 23, s_branch, kB, kRt),
    op(I::daddi, 24, t_s_simm, kT),
    op(I::daddiu, 25, t_s_simm, kT),
    op(I::ldl, 26, t_off, kT),
    op(I::ldr, 27, t_off, kT),
    op(I::jalx, 29, jump, kJ),
    op(I::lb, 32, t_off, kT),
    op(I::lh, 33, t_off, kT),
    op(I::lwl, 34, t_off, kT),
    op(I::lw, 35, t_off, kT),
    op(I::lbu, 36, t_off, kT),
    op(I::lhu, 37, t_off, kT),
    op(I::lwr, 38, t_off, kT),
    op(I::lwu, 39, t_off, kT),
    op(I::sb, 40, t_off, 0),
    op(I::sh, 41, t_off, 0),
    op(I::swl, 42, t_off, 0),
    op(I::sw, 43, t_off, 0),
    op(I::sdl, 44, t_off, 0),
    op(I::sdr, 45, t_off, 0),
    op(I::swr, 46, t_off, 0),
    op(I::cache, 47, cache_off, 0),
    op(I::ll, 48, t_off, kT),
    op(I::lwc1, 49, ft_off, 0),
    op(I::lwc2, 50, cop_off, 0),
    op(I::lld, 52, t_off, kT),
    op(I::ldc1, 53, ft_off, 0),
    op(I::ldc2, 54, cop_off, 0),
    op(I::ld, 55, t_off, kT),
    op(I::sc, 56, t_off, kT),
    op(I::swc1, 57, ft_off, 0),
    op(I::swc2, 58, cop_off, 0),
    op(I::scd, 60, t_off, kT),
    op(I::sdc1, 61, ft_off, 0),
    op(I::sdc2, 62, cop_off, 0),
    op(I::sd, 63, t_off, 0),

    cop_move(I::mfc0, 0, 0, t_cop, kT),
    cop_move(I::dmfc0, 0, 1, t_cop, kT),
    cop_move(I::cfc0, 0, 2, t_cop, kT),
    cop_move(I::mtc0, 0, 4, t_cop, 0),
    cop_move(I::dmtc0, 0, 5, t_cop, 0),
    cop_move(I::ctc0, 0, 6, t_cop, 0),
    cop_branch(I::bc0f, 0, 0),
    cop_branch(I::bc0t, 0, 1),
    cop_branch(I::bc0fl, 0, 2),
    cop_branch(I::bc0tl, 0, 3),
    {I::tlbr, 0x42000001, 0xFFFFFFFF, none, 0},
    {I::tlbwi, 0x42000002, 0xFFFFFFFF, none, 0},
    {I::tlbwr, 0x42000006, 0xFFFFFFFF, none, 0},
    {I::tlbp, 0x42000008, 0xFFFFFFFF, none, 0},
    {I::eret, 0x42000018, 0xFFFFFFFF, none, 0},

    cop_move(I::mfc1, 1, 0, t_fs, kT),
    cop_move(I::dmfc1, 1, 1, t_fs, kT),
    cop_move(I::cfc1, 1, 2, t_fcr, kT),
    cop_move(I::mtc1, 1, 4, t_fs, 0),
    cop_move(I::dmtc1, 1, 5, t_fs, 0),
    cop_move(I::ctc1, 1, 6, t_fcr, 0),
    cop_branch(I::bc1f, 1, 0),
    cop_branch(I::bc1t, 1, 1),
    cop_branch(I::bc1fl, 1, 2),
    cop_branch(I::bc1tl, 1, 3),

    cop_move(I::mfc2, 2, 0, t_cop, kT),
    cop_move(I::dmfc2, 2, 1, t_cop, kT),
    cop_move(I::cfc2, 2, 2, t_cop, kT),
    cop_move(I::mtc2, 2, 4, t_cop, 0),
    cop_move(I::dmtc2, 2, 5, t_cop, 0),
    cop_move(I::ctc2, 2, 6, t_cop, 0),
    cop_branch(I::bc2f, 2, 0),
    cop_branch(I::bc2t, 2, 1),
    cop_branch(I::bc2fl, 2, 2),
    cop_branch(I::bc2tl, 2, 3),

    fpu(I::add_s, kS, 0, fd_fs_ft),
    fpu(I::sub_s, kS, 1, fd_fs_ft),
    fpu(I::mul_s, kS, 2, fd_fs_ft),
    fpu(I::div_s, kS, 3, fd_fs_ft),
    fpu(I::sqrt_s, kS, 4, fd_fs, kRt),
    fpu(I::abs_s, kS, 5, fd_fs, kRt),
    fpu(I::mov_s, kS, 6, fd_fs, kRt),
    fpu(I::neg_s, kS, 7, fd_fs, kRt),
    fpu(I::round_l_s, kS, 8, fd_fs, kRt),
    fpu(I::trunc_l_s, kS, 9, fd_fs, kRt),
    fpu(I::ceil_l_s, kS, 10, fd_fs, kRt),
    fpu(I::floor_l_s, kS, 11, fd_fs, kRt),
    fpu(I::round_w_s, kS, 12, fd_fs, kRt),
    fpu(I::trunc_w_s, kS, 13, fd_fs, kRt),
    fpu(I::ceil_w_s, kS, 14, fd_fs, kRt),
    fpu(I::floor_w_s, kS, 15, fd_fs, kRt),
    fpu(I::cvt_d_s, kS, 33, fd_fs, kRt),
    fpu(I::cvt_w_s, kS, 36, fd_fs, kRt),
    fpu(I::cvt_l_s, kS, 37, fd_fs, kRt),
    fpu(I::add_d, kDbl, 0, fd_fs_ft),
    fpu(I::sub_d, kDbl, 1, fd_fs_ft),
    fpu(I::mul_d, kDbl, 2, fd_fs_ft),
    fpu(I::div_d, kDbl, 3, fd_fs_ft),
    fpu(I::sqrt_d, kDbl, 4, fd_fs, kRt),
    fpu(I::abs_d, kDbl, 5, fd_fs, kRt),
    fpu(I::mov_d, kDbl, 6, fd_fs, kRt),
    fpu(I::neg_d, kDbl, 7, fd_fs, kRt),
    fpu(I::round_l_d, kDbl, 8, fd_fs, kRt),
    fpu(I::trunc_l_d, kDbl, 9, fd_fs, kRt),
    fpu(I::ceil_l_d, kDbl, 10, fd_fs, kRt),
    fpu(I::floor_l_d, kDbl, 11, fd_fs, kRt),
    fpu(I::round_w_d, kDbl, 12, fd_fs, kRt),
    fpu(I::trunc_w_d, kDbl, 13, fd_fs, kRt),
    fpu(I::ceil_w_d, kDbl, 14, fd_fs, kRt),
    fpu(I::floor_w_d, kDbl, 15, fd_fs, kRt),
    fpu(I::cvt_s_d, kDbl, 32, fd_fs, kRt),
    fpu(I::cvt_w_d, kDbl, 36, fd_fs, kRt),
    fpu(I::cvt_l_d, kDbl, 37, fd_fs, kRt),
    fpu(I::cvt_s_w, kW, 32, fd_fs, kRt),
    fpu(I::cvt_d_w, kW, 33, fd_fs, kRt),
    fpu(I::cvt_s_l, kL, 32, fd_fs, kRt),
    fpu(I::cvt_d_l, kL, 33, fd_fs, kRt),
    fpu_compare(I::c_f_s, kS, 0),
    fpu_compare(I::c_un_s, kS, 1),
    fpu_compare(I::c_eq_s, kS, 2),
    fpu_compare(I::c_ueq_s, kS, 3),
    fpu_compare(I::c_olt_s, kS, 4),
    fpu_compare(I::c_ult_s, kS, 5),
    fpu_compare(I::c_ole_s, kS, 6),
    fpu_compare(I::c_ule_s, kS, 7),
    fpu_compare(I::c_sf_s, kS, 8),
    fpu_compare(I::c_ngle_s, kS, 9),
    fpu_compare(I::c_seq_s, kS, 10),
    fpu_compare(I::c_ngl_s, kS, 11),
    fpu_compare(I::c_lt_s, kS, 12),
    fpu_compare(I::c_nge_s, kS, 13),
    fpu_compare(I::c_le_s, kS, 14),
    fpu_compare(I::c_ngt_s, kS, 15),
    fpu_compare(I::c_f_d, kDbl, 0),
    fpu_compare(I::c_un_d, kDbl, 1),
    fpu_compare(I::c_eq_d, kDbl, 2),
    fpu_compare(I::c_ueq_d, kDbl, 3),
    fpu_compare(I::c_olt_d, kDbl, 4),
    fpu_compare(I::c_ult_d, kDbl, 5),
    fpu_compare(I::c_ole_d, kDbl, 6),
    fpu_compare(I::c_ule_d, kDbl, 7),
    fpu_compare(I::c_df_d, kDbl, 8),
    fpu_compare(I::c_ngle_d, kDbl, 9),
    fpu_compare(I::c_deq_d, kDbl, 10),
    fpu_compare(I::c_ngl_d, kDbl, 11),
    fpu_compare(I::c_lt_d, kDbl, 12),
    fpu_compare(I::c_nge_d, kDbl, 13),
    fpu_compare(I::c_le_d, kDbl, 14),
    fpu_compare(I::c_ngt_d, kDbl, 15),

    // Coprocessor operations no other pattern names, by their 25-bit field.
    {I::c0, 0x42000000, 0xFE000000, cop25, 0},
    {I::c1, 0x46000000, 0xFE000000, cop25, 0},
    {I::c2, 0x4A000000, 0xFE000000, cop25, 0},
});

// Only the id, layout and flags of these rows are used: apply_pseudo makes the choice, so match
// and mask take no part in decoding. The layouts drop the operand known to be $0, as in beqz,
// which prints rs and the target, or negu, which prints rd and rt. A new alias needs a row here
// and a case in apply_pseudo; without the row its text would be the bare mnemonic and its flags 0.
constexpr auto kPseudo = std::to_array<Descriptor>({
    {I::nop, 0, 0xFFFFFFFF, none, 0},
    {I::b, 0, 0, branch, kB},
    {I::beqz, 0, 0, s_branch, kB},
    {I::bnez, 0, 0, s_branch, kB},
    {I::bal, 0, 0, branch, kB},
    {I::move, 0, 0, d_s, kD},
    {I::not_, 0, 0, d_s, kD},
    {I::negu, 0, 0, d_t, kD},
});

} // namespace

// The span views an array with static storage, so pointers taken to its entries, as the decoder's
// by_id table does, hold for the whole run.
std::span<const Descriptor> descriptors() {
    return kDescriptors;
}
// Kept apart from descriptors() so that the rows with mask 0 are never filed as patterns.
std::span<const Descriptor> pseudo_descriptors() {
    return kPseudo;
}

} // namespace Xlator::decoder
