/*
 * Turns 32-bit MIPS instruction words into ids, target addresses and assembler text. decode()
 * picks a bucket with bucket_of, tests that bucket's mask and match patterns in order and takes
 * the first hit; apply_pseudo may then swap the id for an alias such as beqz. The lookup tables
 * are built once, on first use, from the descriptor arrays, and the queries by id and the
 * formatter take flags and layouts from the same tables. The alias switches are one process-wide
 * atomic byte, so a change affects later decode calls but not Instructions already made.
 */
#include "xlate/xlator/decoder.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "tables.h"

namespace Xlator {
namespace {

using decoder::Descriptor;
using decoder::Layout;

// Words are sorted into buckets by the fields that select an instruction
// (opcode, then funct, rt or rs, then the floating-point format and funct),
// so a decode tries one or two patterns.
constexpr std::size_t kSpecial = 64;
// The ranges lie end to end: primary opcodes from 0, kSpecial 64, kRegimm 128, kCopMove 160,
// kCop0Op 256, kCop1Op 320 and kCop2Op 1344, which makes 1345 buckets. Each start must leave room
// for the whole range before it, or two instruction groups would share buckets.
constexpr std::size_t kRegimm = kSpecial + 64;
constexpr std::size_t kCopMove = kRegimm + 32;     // 3 coprocessors x rs < 16
constexpr std::size_t kCop0Op = kCopMove + 96;     // COP0 with bit 25: funct
constexpr std::size_t kCop1Op = kCop0Op + 64;      // COP1 with bit 25: fmt x funct
constexpr std::size_t kCop2Op = kCop1Op + 16 * 64; // COP2 with bit 25
constexpr std::size_t kBucketCount = kCop2Op + 1;
// The coprocessor branches need all four places: bc0f, bc0t, bc0fl and bc0tl differ only in rt,
// which bucket_of ignores for them.
constexpr std::size_t kBucketDepth = 4;

// Serves both to file a pattern by its match bits and to look up a word, so it may read only bits
// that the pattern's mask fixes; otherwise a pattern would lie where its words are not sought.
// Example: 0x01095021 (addu $10,$8,$9) has opcode 0 and funct 33, so it goes to bucket 64 + 33 =
// 97.
constexpr std::size_t bucket_of(uint32_t word) {
    const uint32_t opcode = word >> 26;
    switch (opcode) {
        case 0:
            return kSpecial + (word & 0x3F);
        case 1:
            return kRegimm + ((word >> 16) & 31);
        case 16:
        case 17:
        case 18:
            // Bit 25 is the top bit of the rs field: clear for moves and branches, set for
            // operations. That is why four bits of rs are enough in either case.
            if ((word & 0x02000000) == 0) {
                return kCopMove + (opcode - 16) * 32 + ((word >> 21) & 15);
            }
            if (opcode == 16) {
                return kCop0Op + (word & 0x3F);
            }
            if (opcode == 17) {
                // Formats 16 to 31 fold to 0 to 15. add.d has format 17 and funct 0, so its bucket
                // is 320 + 1 * 64 + 0 = 384.
                return kCop1Op + ((word >> 21) & 15) * 64 + (word & 0x3F);
            }
            return kCop2Op;
        default:
            return opcode;
    }
}

// Indices into decoder::descriptors() in the order they are tried; only the first `count` are
// meaningful.
struct Bucket {
    std::array<uint16_t, kBucketDepth> entries{};
    uint8_t count = 0;
};

struct Tables {
    std::array<Bucket, kBucketCount> buckets{};
    // Points into the constant descriptor arrays. InstrId::invalid has no descriptor, so its slot
    // stays null and the helpers below must allow for that.
    std::array<const Descriptor*, static_cast<std::size_t>(InstrId::count)> by_id{};

    Tables() {
        const auto all = decoder::descriptors();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Descriptor& d = all[i];
            by_id[static_cast<std::size_t>(d.id)] = &d;
            // These three patterns leave the funct and format bits open, so bucket_of(match) would
            // file each in a single bucket and miss the other words it covers.
            const bool catch_all = d.id == InstrId::c0 || d.id == InstrId::c1 || d.id == InstrId::c2;
            if (!catch_all) {
                add(bucket_of(d.match), i);
                continue;
            }
            // Behind every pattern of its coprocessor's operation buckets.
            if (d.id == InstrId::c0) {
                // Being listed last in descriptors() is what puts c0 last here. Bucket 256 + 24
                // holds eret and then c0, so 0x42000018 decodes as eret and other words with that
                // funct as c0.
                for (std::size_t f = 0; f < 64; ++f) {
                    add(kCop0Op + f, i);
                }
            } else if (d.id == InstrId::c1) {
                for (std::size_t f = 0; f < 16 * 64; ++f) {
                    add(kCop1Op + f, i);
                }
            } else {
                add(kCop2Op, i);
            }
        }
        // Pseudo forms are reachable by id only. In a bucket, a row with mask 0 such as b would
        // match whatever word came along.
        for (const Descriptor& d : decoder::pseudo_descriptors()) {
            by_id[static_cast<std::size_t>(d.id)] = &d;
        }
    }

    void add(std::size_t bucket, std::size_t index) {
        Bucket& b = buckets[bucket];
        // A pattern that does not fit would be a fault of the table itself.
        if (b.count == kBucketDepth) {
            std::fprintf(stderr, "[xlator] decoder bucket %zu overfull\n", bucket);
            std::abort();
        }
        b.entries[b.count++] = static_cast<uint16_t>(index);
    }
};

// The function-local static is built by the first caller, with concurrent callers held back by the
// language, and is read-only from then on.
const Tables& tables() {
    static const Tables instance;
    return instance;
}

struct OptionBits {
    // 0x7F sets all seven OptionBit values, so the optional aliases are on until
    // set_decoder_options stores something else.
    std::atomic<uint8_t> bits{0x7F};
};
OptionBits g_options;

enum OptionBit : uint8_t {
    kOptB = 1,
    kOptBeqz = 2,
    kOptBnez = 4,
    kOptBal = 8,
    kOptMove = 16,
    kOptNot = 32,
    kOptNegu = 64,
};

// Indexed by InstrId: "invalid" takes slot 0 and XLATOR_INSTRUCTIONS must list the rest in the
// enum's order.
constexpr std::array<std::string_view, static_cast<std::size_t>(InstrId::count)> kMnemonics = {
    "invalid",
#define XLATOR_TEXT(name, text) text,
    XLATOR_INSTRUCTIONS(XLATOR_TEXT)
#undef XLATOR_TEXT
};

// Expects an id whose pattern already matched, and looks only at the register fields that make the
// alias valid. nop has no switch: the zero word is renamed whatever the options are.
InstrId apply_pseudo(InstrId id, uint32_t word, uint8_t options) {
    const uint32_t rs = (word >> 21) & 31;
    const uint32_t rt = (word >> 16) & 31;
    switch (id) {
        case InstrId::sll:
            return word == 0 ? InstrId::nop : id;
        case InstrId::beq:
            // Tested before beqz because a beq with both registers zero fits both aliases. With
            // kOptB off the same word becomes beqz, and with both off it stays beq.
            if (rs == 0 && rt == 0 && (options & kOptB)) {
                return InstrId::b;
            }
            return rt == 0 && (options & kOptBeqz) ? InstrId::beqz : id;
        case InstrId::bne:
            return rt == 0 && (options & kOptBnez) ? InstrId::bnez : id;
        // $0 is never negative, so bgezal on it always branches and links, which is what bal says.
        case InstrId::bgezal:
            return rs == 0 && (options & kOptBal) ? InstrId::bal : id;
        // Adding or or-ing $0 just passes rs on: 0x01005021, addu $10,$8,$0, becomes move $10,$8.
        case InstrId::or_:
        case InstrId::addu:
        case InstrId::daddu:
            return rt == 0 && (options & kOptMove) ? InstrId::move : id;
        case InstrId::nor:
            return rt == 0 && (options & kOptNot) ? InstrId::not_ : id;
        case InstrId::subu:
            return rs == 0 && (options & kOptNegu) ? InstrId::negu : id;
        default:
            return id;
    }
}

const Descriptor* descriptor(InstrId id) {
    const std::size_t index = static_cast<std::size_t>(id);
    // Null both for an id beyond the table and for one without a descriptor; flags() turns either
    // into 0, so the predicates answer false.
    return index < tables().by_id.size() ? tables().by_id[index] : nullptr;
}

uint8_t flags(InstrId id) {
    const Descriptor* d = descriptor(id);
    return d ? d->flags : 0;
}

std::string gpr(uint32_t r) {
    return "$" + std::to_string(r);
}
std::string fpr(uint32_t r) {
    return "$f" + std::to_string(r);
}

std::string hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", v);
    return buffer;
}

std::string offset_base(int16_t offset, uint32_t base) {
    return std::to_string(offset) + "(" + gpr(base) + ")";
}

std::string fp_control(uint32_t r) {
    switch (r) {
        case 0:
            return "c1_fir";
        case 31:
            return "c1_fcsr";
        default:
            return gpr(r);
    }
}

} // namespace

std::string_view mnemonic(InstrId id) {
    const std::size_t index = static_cast<std::size_t>(id);
    return index < kMnemonics.size() ? kMnemonics[index] : kMnemonics[0];
}

void set_decoder_options(const DecoderOptions& options) {
    uint8_t bits = 0;
    bits |= options.b ? kOptB : 0;
    bits |= options.beqz ? kOptBeqz : 0;
    bits |= options.bnez ? kOptBnez : 0;
    bits |= options.bal ? kOptBal : 0;
    bits |= options.move ? kOptMove : 0;
    bits |= options.not_ ? kOptNot : 0;
    bits |= options.negu ? kOptNegu : 0;
    // Relaxed order is enough, as the byte is the whole state and publishes no other data.
    g_options.bits.store(bits, std::memory_order_relaxed);
}

DecoderOptions decoder_options() {
    const uint8_t bits = g_options.bits.load(std::memory_order_relaxed);
    DecoderOptions options;
    options.b = bits & kOptB;
    options.beqz = bits & kOptBeqz;
    options.bnez = bits & kOptBnez;
    options.bal = bits & kOptBal;
    options.move = bits & kOptMove;
    options.not_ = bits & kOptNot;
    options.negu = bits & kOptNegu;
    return options;
}

// Switches off five aliases by name; `b` and `negu` keep the defaults that DecoderOptions itself
// gives them.
void init_decoder_options() {
    DecoderOptions options;
    options.beqz = false;
    options.bnez = false;
    options.move = false;
    options.not_ = false;
    options.bal = false;
    set_decoder_options(options);
}

Instruction decode(uint32_t word, uint32_t vram) {
    const Tables& t = tables();
    const Bucket& bucket = t.buckets[bucket_of(word)];
    const auto all = decoder::descriptors();
    // The id stays invalid when no pattern in the bucket matches. `vram` plays no part in the
    // match; it is kept for target().
    Instruction instruction{word, vram, InstrId::invalid};
    for (uint8_t i = 0; i < bucket.count; ++i) {
        const Descriptor& d = all[bucket.entries[i]];
        if ((word & d.mask) == d.match) {
            instruction.id = apply_pseudo(d.id, word, g_options.bits.load(std::memory_order_relaxed));
            break;
        }
    }
    return instruction;
}

bool is_branch(InstrId id) {
    return flags(id) & decoder::kBranch;
}
bool is_jump(InstrId id) {
    return flags(id) & decoder::kJump;
}
// Tells of the encoded rd field only. jal and the linking branches write $31 but carry no write
// flag in the table.
bool modifies_rd(InstrId id) {
    return flags(id) & decoder::kWritesRd;
}
bool modifies_rt(InstrId id) {
    return flags(id) & decoder::kWritesRt;
}

// Not the same as is_branch or is_jump: jr and jalr carry the jump flag, yet their destination is
// in a register, so there is no target to compute.
bool has_target(InstrId id) {
    const Descriptor* d = descriptor(id);
    if (!d) {
        return false;
    }
    switch (d->layout) {
        case Layout::s_t_branch:
        case Layout::s_branch:
        case Layout::branch:
        case Layout::jump:
            return true;
        default:
            return false;
    }
}

// Gives 0 for an instruction without an encoded target, so ask has_target first where 0 could be a
// real address.
uint32_t Instruction::target() const {
    const Descriptor* d = descriptor(id);
    if (!d || !has_target(id)) {
        return 0;
    }
    if (d->layout == Layout::jump) {
        // The upper four bits come from the delay slot's address, not the jump's own: a jump at
        // 0x8FFFFFFC lands in the region of 0x90000000.
        return ((vram + 4) & 0xF0000000) | (target26() << 2);
    }
    // The immediate counts instructions from the delay slot and must be sign-extended before
    // scaling. 0xFFFF is -1, so at 0x80001000 the target is 0x80001004 - 4 = 0x80001000, the
    // branch itself.
    const int32_t offset = static_cast<int16_t>(immediate()) * 4;
    return vram + 4 + static_cast<uint32_t>(offset);
}

std::string Instruction::text(std::string_view target_text) const {
    const Descriptor* d = descriptor(id);
    std::string out(mnemonic(id));
    if (!d) {
        return out;
    }
    // A caller's text, such as a label, replaces the numeric address; empty text means print the
    // address.
    const std::string target_string = target_text.empty() ? hex(target()) : std::string(target_text);
    const int16_t simm = static_cast<int16_t>(immediate());
    std::string operands;
    switch (d->layout) {
        case Layout::none:
            break;
        case Layout::d_s_t:
            operands = gpr(rd()) + "," + gpr(rs()) + "," + gpr(rt());
            break;
        case Layout::d_t_s:
            operands = gpr(rd()) + "," + gpr(rt()) + "," + gpr(rs());
            break;
        case Layout::d_t_sa:
            operands = gpr(rd()) + "," + gpr(rt()) + "," + hex(sa());
            break;
        case Layout::t_s_simm:
            operands = gpr(rt()) + "," + gpr(rs()) + "," + std::to_string(simm);
            break;
        case Layout::t_s_uimm:
            operands = gpr(rt()) + "," + gpr(rs()) + "," + hex(immediate());
            break;
        case Layout::t_uimm:
            operands = gpr(rt()) + "," + hex(immediate());
            break;
        case Layout::t_off:
            operands = gpr(rt()) + "," + offset_base(simm, rs());
            break;
        case Layout::ft_off:
            operands = fpr(ft()) + "," + offset_base(simm, rs());
            break;
        case Layout::cop_off:
            operands = gpr(rt()) + "," + offset_base(simm, rs());
            break;
        case Layout::cache_off:
            operands = hex(rt()) + "," + offset_base(simm, rs());
            break;
        case Layout::s:
            operands = gpr(rs());
            break;
        case Layout::d:
            operands = gpr(rd());
            break;
        case Layout::jalr:
            operands = rd() == 31 ? gpr(rs()) : gpr(rd()) + "," + gpr(rs());
            break;
        case Layout::s_t:
            operands = gpr(rs()) + "," + gpr(rt());
            break;
        // The pattern demands a zero rd field, so the literal $0 is what the word holds.
        case Layout::z_s_t:
            operands = "$0," + gpr(rs()) + "," + gpr(rt());
            break;
        case Layout::s_t_code: {
            operands = gpr(rs()) + "," + gpr(rt());
            const uint32_t code = (word >> 6) & 0x3FF;
            if (code != 0) {
                operands += "," + hex(code);
            }
            break;
        }
        case Layout::s_t_branch:
            operands = gpr(rs()) + "," + gpr(rt()) + "," + target_string;
            break;
        case Layout::s_branch:
            operands = gpr(rs()) + "," + target_string;
            break;
        case Layout::branch:
            operands = target_string;
            break;
        case Layout::jump:
            // jalx switches to 16-bit code: its target is written with the mode bit.
            operands = !target_text.empty() || id != InstrId::jalx ? target_string : hex(target() | 1);
            break;
        case Layout::s_simm:
            operands = gpr(rs()) + "," + std::to_string(simm);
            break;
        case Layout::syscall: {
            const uint32_t code = (word >> 6) & 0xFFFFF;
            if (code != 0) {
                operands = hex(code);
            }
            break;
        }
        case Layout::break_: {
            // The code is two ten-bit halves. A nonzero low half forces both to be printed, even a
            // zero high half, so a single number is read as the high one: 0x0007000D gives break
            // 0x7.
            const uint32_t high = (word >> 16) & 0x3FF;
            const uint32_t low = (word >> 6) & 0x3FF;
            if (low != 0) {
                operands = hex(high) + "," + hex(low);
            } else if (high != 0) {
                operands = hex(high);
            }
            break;
        }
        case Layout::cop25:
            operands = hex(word & 0x01FFFFFF);
            break;
        case Layout::t_cop:
            operands = gpr(rt()) + "," + gpr(rd());
            break;
        case Layout::t_fs:
            operands = gpr(rt()) + "," + fpr(fs());
            break;
        case Layout::t_fcr:
            operands = gpr(rt()) + "," + fp_control(fp_control_register());
            break;
        case Layout::fd_fs_ft:
            operands = fpr(fd()) + "," + fpr(fs()) + "," + fpr(ft());
            break;
        case Layout::fd_fs:
            operands = fpr(fd()) + "," + fpr(fs());
            break;
        case Layout::fs_ft:
            operands = fpr(fs()) + "," + fpr(ft());
            break;
        case Layout::d_s:
            operands = gpr(rd()) + "," + gpr(rs());
            break;
        case Layout::d_t:
            operands = gpr(rd()) + "," + gpr(rt());
            break;
    }
    // The tab is added only when operands follow, so sync or a plain syscall ends without trailing
    // space.
    if (!operands.empty()) {
        out += '\t';
        out += operands;
    }
    return out;
}

} // namespace Xlator
