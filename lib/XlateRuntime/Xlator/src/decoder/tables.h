// The decoder's instruction descriptors: each one a word pattern (the bits of
// `mask` equal to `match`), its id, its operand layout and its flags.
#pragma once

#include <cstdint>
#include <span>

#include "xlate/xlator/decoder.h"

namespace Xlator::decoder {

enum class Layout : uint8_t {
    none,
    d_s_t,      // addu $d,$s,$t
    d_t_s,      // sllv $d,$t,$s
    d_t_sa,     // sll $d,$t,0x1f
    t_s_simm,   // addiu $t,$s,-4
    t_s_uimm,   // andi $t,$s,0xff
    t_uimm,     // lui $t,0x8000
    t_off,      // lw $t,off($s)
    ft_off,     // lwc1 $fT,off($s)
    cop_off,    // lwc2 $T,off($s)
    cache_off,  // cache 0x1d,off($s)
    s,          // jr $s
    d,          // mfhi $d
    jalr,       // jalr $s (rd 31) or jalr $d,$s
    s_t,        // mult $s,$t
    z_s_t,      // div $0,$s,$t
    s_t_code,   // teq $s,$t[,code]
    s_t_branch, // beq $s,$t,target
    s_branch,   // bgez $s,target
    branch,     // bc1f target
    jump,       // j target
    s_simm,     // tgei $s,-1
    syscall,    // syscall[ code]
    break_,     // break[ code[,code]]
    cop25,      // c0 0x1234
    t_cop,      // mfc0 $t,$d
    t_fs,       // mfc1 $t,$fS
    t_fcr,      // cfc1 $t,control
    fd_fs_ft,   // add.s $fD,$fS,$fT
    fd_fs,      // neg.s $fD,$fS
    fs_ft,      // c.eq.s $fS,$fT
    d_s,        // move $d,$s
    d_t,        // negu $d,$t
};

enum Flag : uint8_t {
    kBranch = 1,
    kJump = 2,
    kWritesRd = 4,
    kWritesRt = 8,
};

struct Descriptor {
    InstrId id;
    uint32_t match;
    uint32_t mask;
    Layout layout;
    uint8_t flags;
};

// Every real instruction; the catch-all coprocessor forms (c0, c1, c2) last.
std::span<const Descriptor> descriptors();
// The pseudo forms' layouts and flags.
std::span<const Descriptor> pseudo_descriptors();

} // namespace Xlator::decoder
