// The operations the translator gives for small hand-assembled functions:
// delay slots before each transfer, the link and likely points, labels, jump
// tables, the call kinds and their relocations, and the messages on each stream.
#include <functional>

#include "translation_scene.h"

namespace Xlator::test {
namespace {

// The lines without notes; a table operation is shown by its kind, the
// address of the instruction it came from and its relocation, a branch
// condition by its comparison and flags.
std::vector<std::string> compact(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string address;
    for (const std::string& line : lines) {
        // A note looks like "emit_note 0x80400004: nop", so the ten characters after the prefix
        // are the address. It is kept for the operations that follow, up to the next note. A
        // delay-slot copy has a note of its own and so shows the slot's address, not that of the
        // branch.
        if (line.starts_with("emit_note ")) {
            address = line.substr(10, 10);
            continue;
        }
        // Only table operations and branch conditions print their fields; a line without " rd=" is
        // already short and passes unchanged.
        const std::size_t fields = line.find(" rd=");
        if (fields == std::string::npos) {
            out.push_back(line);
            continue;
        }
        std::string head = line.substr(0, fields);
        std::string tail;
        // The relocation runs to the end of the line, so it is kept whole. A bare " ref" is looked
        // for only when there is none.
        if (const std::size_t reloc = line.find(" reloc=", fields); reloc != std::string::npos) {
            tail = line.substr(reloc);
        } else if (line.ends_with(" ref")) {
            tail = " ref";
        }
        // The word between "process_" and the next underscore is the kind, and the number after
        // the first space is the operation. A line starting "process_binary_" with operation 0,
        // under a note for 0x80400004, becomes "binary 0 0x80400004".
        if (head.starts_with("process_")) {
            head = head.substr(8, head.find('_', 8) - 8) + head.substr(head.find(' ')) + " " + address;
            out.push_back(head + tail);
        } else {
            // A branch condition keeps its comparison number and its link and likely flags, but
            // neither its registers nor its address.
            out.push_back(head);
        }
    }
    return out;
}

// Closes the error stream of a translation that fails after the analysis; an analysis refusal ends
// with "Failed to analyze f" instead.
constexpr const char* kFailed = "Error in transcoding f, clearing output file\n";

// Takes the arguments in the order the cases read best and returns them in the member order of
// Reloc, where offset and symbol come before section and type. The initialization is positional,
// so a change to the order of the members must be followed here.
Reloc reloc(uint32_t address, uint8_t type, uint16_t section, uint32_t offset, bool via_symbol, uint32_t symbol = 0) {
    return {address, offset, symbol, section, type, via_symbol};
}

// Appends a section of 0x100 bytes. Its index is its place in context.sections, so the first one
// added to a scene, which already has the mod's section 0, is 1. The cases use that number when
// they add functions. With relocatable set, the address is no longer fixed, which changes how
// calls to it resolve.
void add_fixed_section(Context& context, uint32_t vram, bool relocatable = false) {
    Section section;
    section.vram = vram;
    section.size = 0x100;
    section.relocatable = relocatable;
    context.sections.push_back(section);
}

// A jal to 0x80600000, where the setup places functions of other sections.
constexpr const char* kFarCall = ".word 0x0C180000\nnop\njr $31\nnop";

// One function body with everything its translation must leave behind: the result, the operations
// and the exact contents of both message streams. A failed translation is compared too, with
// whatever operations it had emitted before it stopped.
struct TranslationCase {
    const char* name;
    std::string body;
    // Changes the scene after assembly and before translation, which is how a case adds
    // relocations, sections or options the assembler text cannot express. It is null when the
    // plain scene is enough.
    std::function<void(Context&)> setup;
    bool ok;
    std::vector<std::string> expected; // after "emit_function_start f 0"
    std::string out;
    std::string err;
    // What check_control_flow is expected to report. It is empty unless the operations are known
    // to leave a label unplaced, so most cases need not mention it.
    std::vector<std::string> faults = {};
};

// Built once, on the first call, and returned by reference. The test indexes this list and the
// assembled bodies in parallel, so both must keep the same order.
const std::vector<TranslationCase>& cases() {
    static const std::vector<TranslationCase> all = {
        {"an analysis refusal",
         "sw $4,2($29)\njr $31\nnop",
         nullptr,
         false,
         {},
         "",
         "Invalid alignment on offset for sw to stack: 2\nFailed to analyze f\n"},
        {"a jump table that cannot be sized",
         "lui $2,%hi(table)\naddu $2,$2,$3\nlw $2,%lo(table)($2)\njr $2\nnop\n"
         "fend:\ntable: .word 0x80000000",
         nullptr,
         false,
         {},
         "Failed to determine size of jump table at 0x80400014 for instruction at 0x8040000C\n",
         "Failed to analyze f\n"},
        {"a call with an addend, symbols validated",
         ".word 0x0C000000\nnop\njr $31\nnop",
         [](Context& c) {
             c.skip_symbol_validation = false;
             c.imports.push_back({});
             // The import starts at offset 4 while the relocation asks for offset 0. The
             // difference is an addend, which a call cannot carry, so with validation on the
             // translation is refused.
             c.imports[0].section_offset = 4;
             c.sections[0].relocs = {reloc(kVram, kRelocMips26, kSectionImport, 0, true, 0)};
         },
         false,
         {},
         "",
         std::string("Function f uses a MIPS_R_26 addend, which is not supported yet\n") + kFailed},
        {"a call without an addend, symbols validated",
         ".word 0x0C000000\nnop\njr $31\nnop",
         [](Context& c) {
             c.skip_symbol_validation = false;
             // The import's offset stays at its default, equal to the relocation's 0. Nothing
             // remains as an addend, and the same call that failed in the case above is accepted.
             c.imports.push_back({});
             c.sections[0].relocs = {reloc(kVram, kRelocMips26, kSectionImport, 0, true, 0)};
         },
         true,
         {"emit_function_call_reference_symbol 0xFFFD 0 0x0", "emit_goto after_0", "emit_label after_0",
          "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"a stubbed function",
         "jr $31\nnop",
         [](Context& c) { c.functions[0].stubbed = true; },
         true,
         {"emit_function_end"},
         "",
         ""},
        {"the first call's delay slot runs before it; the next call uses after_1",
         "jal callee\naddiu $4,$4,1\njal callee\naddiu $5,$5,2\njr $31\nnop",
         nullptr,
         true,
         {"binary 0 0x80400004", "emit_function_call 1", "emit_goto after_0", "binary 0 0x80400004",
          "emit_label after_0", "binary 0 0x8040000C", "emit_function_call 1", "emit_goto after_1",
          "binary 0 0x8040000C", "emit_label after_1", "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"beql skips the normal copy of its slot, whose own label stays inside the skip",
         "beql $4,$5,2f\n1: addiu $4,$4,1\nbne $4,$6,1b\nnop\n2: jr $31\nnop",
         nullptr,
         true,
         {"emit_branch_condition 22 likely", "binary 0 0x80400004", "emit_goto L_80400010", "emit_branch_close",
          "emit_goto skip_0", "emit_label L_80400004", "binary 0 0x80400004", "emit_label skip_0",
          "emit_branch_condition 23", "emit_goto L_80400004", "emit_branch_close", "emit_label L_80400010",
          "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"a linking likely branch returns behind its slot, which the not-taken path skips",
         "bgezall $4,callee\naddiu $4,$4,1\njr $31\nnop",
         nullptr,
         true,
         {"emit_branch_condition 27 link likely", "binary 0 0x80400004", "emit_function_call 1", "emit_goto after_0",
          "emit_branch_close", "emit_goto skip_0", "binary 0 0x80400004", "emit_label after_0", "emit_label skip_0",
          "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"FPU operations check FR for each register operand and NaN for the inputs",
         "add.d $f0,$f2,$f4\nneg.s $f6,$f8\nsdc1 $f0,8($4)\nswc1 $f6,4($4)\njr $31\nnop",
         nullptr,
         true,
         {"emit_fr_check 0", "emit_fr_check 2", "emit_fr_check 4", "emit_nan_check 2 double", "emit_nan_check 4 double",
          "binary 5 0x80400000", "emit_fr_check 6", "emit_fr_check 8", "emit_nan_check 8 float", "unary 9 0x80400004",
          "emit_fr_check 0", "store 8 0x80400008", "store 9 0x8040000C", "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"a jal as the last instruction has no slot and its after label is never placed",
         "addiu $4,$4,1\njal callee",
         nullptr,
         true,
         {"binary 0 0x80400000", "emit_function_call 1", "emit_goto after_0", "emit_function_end"},
         "",
         "",
         {"f 0: after_0 is never placed"}},
        {"a jump table: the add gives the addend, the load becomes addiu, jr the switch",
         "lui $2,%hi(table)\nsll $3,$4,2\naddu $2,$2,$3\nlw $2,%lo(table)($2)\njr $2\nnop\n"
         "c0: jr $31\nnop\nc1: jr $31\naddiu $2,$0,1\nfend:\ntable: .word c0, c1, c0",
         nullptr,
         true,
         {"unary 5 0x80400000", "binary 16 0x80400004", "emit_jump_table_addend 0x80400028 3", "binary 0 0x80400008",
          "binary 0 0x8040000C", "emit_switch 0x80400028 2", "emit_switch_case 0 L_80400018",
          "emit_switch_case 1 L_80400020", "emit_switch_case 2 L_80400018",
          "emit_switch_out_of_range 0x80400010 0x80400028", "emit_switch_end", "emit_label L_80400018", "emit_return 0",
          "emit_label L_80400020", "binary 0 0x80400024", "emit_return 0", "binary 0 0x80400024", "emit_function_end"},
         "",
         ""},
        {"the status register and the FPU's control register 31",
         "mtc0 $4,$12\nmfc0 $5,$12\nctc1 $6,$31\ncfc1 $2,$31\nmult $4,$5\njr $31\nnop",
         nullptr,
         true,
         {"emit_cop0_status_write 4", "emit_cop0_status_read 5", "emit_cop1_cs_write 6", "emit_cop1_cs_read 2",
          "emit_muldiv mult 4 5", "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"mfc0 of register 9",
         "mfc0 $2,$9",
         nullptr,
         false,
         {},
         "",
         std::string("Unhandled cop0 register in mfc0: 9\n") + kFailed},
        {"cfc1 of register 0",
         "cfc1 $2,$0",
         nullptr,
         false,
         {},
         "",
         std::string("Invalid FP control register for cfc1: 0\n") + kFailed},
        {"syscall returns; what follows is reached only by its label",
         "syscall\naddiu $4,$4,1",
         nullptr,
         true,
         {"emit_syscall 0x80400000", "emit_return 0", "binary 0 0x80400004", "emit_function_end"},
         "",
         ""},
        {"an all-zero word emits nothing, an undecodable one is refused",
         ".word 0\n.word 0x7C000000",
         nullptr,
         false,
         {},
         "",
         std::string("Unhandled instruction: invalid\n") + kFailed},
        {"j to itself pauses without its slot",
         "1: j 1b\naddiu $4,$4,1",
         nullptr,
         true,
         {"emit_label L_80400000", "emit_pause_self", "binary 0 0x80400004", "emit_function_end"},
         "",
         ""},
        {"jr 31 returns after its slot",
         "jr $31\naddiu $2,$0,1",
         nullptr,
         true,
         {"binary 0 0x80400004", "emit_return 0", "binary 0 0x80400004", "emit_function_end"},
         "",
         ""},
        {"jr through another register is an indirect tail call",
         "jr $25\naddiu $4,$4,1",
         nullptr,
         true,
         {"binary 0 0x80400004", "emit_function_call_by_register 25", "emit_return 0", "binary 0 0x80400004",
          "emit_function_end"},
         "[Info] Indirect tail call in f\n",
         ""},
        {"jalr links through 31",
         "jalr $25\naddiu $4,$4,1\njr $31\nnop",
         nullptr,
         true,
         {"binary 0 0x80400004", "emit_function_call_by_register 25", "emit_goto after_0", "binary 0 0x80400004",
          "emit_label after_0", "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"jalr with link register 30",
         "jalr $30,$25\nnop",
         nullptr,
         false,
         {},
         "",
         std::string("Invalid return address reg for jalr: f30\n") + kFailed},
        {"a call to an import goes through its reference symbol",
         ".word 0x0C000000\nnop\njr $31\nnop",
         [](Context& c) {
             c.imports.push_back({});
             // The jal word has a target field of 0, so the callee is known only from this
             // relocation, which names import 0.
             c.sections[0].relocs = {reloc(kVram, kRelocMips26, kSectionImport, 0, true, 0)};
         },
         true,
         {"emit_function_call_reference_symbol 0xFFFD 0 0x0", "emit_goto after_0", "emit_label after_0",
          "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"a call to an event triggers it",
         ".word 0x0C000000\naddiu $4,$0,3\njr $31\nnop",
         [](Context& c) { c.sections[0].relocs = {reloc(kVram, kRelocMips26, kSectionEvent, 0, true, 2)}; },
         true,
         {"binary 0 0x80400004", "emit_trigger_event 2", "emit_goto after_0", "binary 0 0x80400004",
          "emit_label after_0", "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"a jal through a HI16 reference",
         ".word 0x0C000000\nnop",
         [](Context& c) {
             c.base_sections.push_back({});
             // Needed for the relocation to reach the jal check at all. Against a fixed base
             // section a HI16 loses its type and symbol, as the RelocationView rows show, and the
             // message about type 5 would not appear.
             c.all_base_sections_relocatable = true;
             c.sections[0].relocs = {reloc(kVram, kRelocMipsHi16, 0, 0, true, 0)};
         },
         false,
         {},
         "",
         std::string("Unsupported reloc type 5 on jal instruction in f\n") + kFailed},
        {"lookup_all_calls looks every call up, without a note",
         "jal callee\nnop\njr $31\nnop",
         [](Context& c) { c.lookup_all_calls = true; },
         true,
         {"emit_function_call_lookup 0x80400100", "emit_goto after_0", "emit_label after_0", "emit_return 0",
          "emit_function_end"},
         "",
         ""},
        {"one fixed section's function at the target is called directly",
         kFarCall,
         [](Context& c) {
             // The jal word 0x0C180000 has the field 0x180000; shifted left by 2 and joined to the
             // region 0x80000000 it gives 0x80600000, the start of this section.
             add_fixed_section(c, 0x80600000);
             // The two words are jr $31 and its nop. The function needs some code, because the
             // lookup passes over functions without any. It is added after f and callee, so the
             // expected call names index 2.
             add_function(c, "g", 0x80600000, 1, {0x03E00008, 0});
         },
         true,
         {"emit_function_call 2", "emit_goto after_0", "emit_label after_0", "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"two fixed sections' functions at the target are looked up",
         kFarCall,
         [](Context& c) {
             // Both sections claim the same address, as overlays loaded in turn would. Neither
             // function can be preferred at translation time, so the call is left to a lookup at
             // run time. This is only reported as information, and the translation still succeeds.
             add_fixed_section(c, 0x80600000);
             add_fixed_section(c, 0x80600000);
             add_function(c, "g", 0x80600000, 1, {0x03E00008, 0});
             add_function(c, "h", 0x80600000, 2, {0x03E00008, 0});
         },
         true,
         {"emit_function_call_lookup 0x80600000", "emit_goto after_0", "emit_label after_0", "emit_return 0",
          "emit_function_end"},
         "",
         "[Info] Ambiguous jal target 0x80600000 in function f, falling back to function lookup\n"},
        {"only a relocatable section's function at the target",
         kFarCall,
         [](Context& c) {
             // A relocatable section may be loaded elsewhere, so a function found at its nominal
             // address is no proof of the callee. The result is the same refusal as with no
             // function there at all.
             add_fixed_section(c, 0x80600000, true);
             add_function(c, "g", 0x80600000, 1, {0x03E00008, 0});
         },
         false,
         {},
         "",
         std::string("No function found for jal target: 0x80600000\n") + kFailed},
        {"no function at the target",
         kFarCall,
         nullptr,
         false,
         {},
         "",
         std::string("No function found for jal target: 0x80600000\n") + kFailed},
        {"a call into the own section where no function starts is a named call",
         "jal 0x80400080\nnop\njr $31\nnop",
         nullptr,
         true,
         {"emit_named_function_call static_0_80400080", "emit_goto after_0", "emit_label after_0", "emit_return 0",
          "emit_function_end"},
         "",
         ""},
        {"a relocation at no instruction's address affects nothing",
         "addiu $4,$4,0\naddiu $5,$5,0\njr $31\nnop",
         [](Context& c) {
             // The first relocation lies in the middle of an instruction, at kVram + 2. It must be
             // stepped over without being applied and without holding up the one behind it: the
             // first addiu shows no relocation, and the second, at kVram + 4, still gets its LO16
             // with offset 0x90.
             c.sections[0].relocs = {reloc(kVram + 2, kRelocMipsLo16, 0, 0x80, false),
                                     reloc(kVram + 4, kRelocMipsLo16, 0, 0x90, false)};
         },
         true,
         {"binary 0 0x80400000", "binary 0 0x80400004 reloc=6:0:0x90", "emit_return 0", "emit_function_end"},
         "",
         ""},
        {"a conditional branch to another function's start is a tail call in the block",
         "beq $4,$5,callee\naddiu $4,$4,1\njr $31\nnop",
         nullptr,
         true,
         {"emit_branch_condition 22", "binary 0 0x80400004", "emit_function_call 1", "emit_return 0",
          "emit_branch_close", "binary 0 0x80400004", "emit_return 0", "emit_function_end"},
         "Tail call in f to 0x80400100\n",
         ""},
        {"a loop to the first instruction keeps its label there when a jump leaves below the function",
         "1: addiu $4,$4,-1\nbne $4,$0,1b\nnop\nj 0x803FFF00\nnop",
         [](Context& c) {
             // The jump target lies below f, while the bne targets f's own first instruction. The
             // lower address must not displace the label at 0x80400000, or the goto of the loop
             // would have nowhere to go.
             add_fixed_section(c, 0x803FFF00);
             add_function(c, "below", 0x803FFF00, 1, {0x03E00008, 0});
         },
         true,
         {"emit_label L_80400000", "binary 0 0x80400000", "emit_branch_condition 23", "emit_goto L_80400000",
          "emit_branch_close", "emit_function_call 2", "emit_return 0", "emit_function_end"},
         "[Info] Tail call in f to 0x803FFF00\n",
         ""},
        // The packer links imports at the mod's own address: a jump to one
        // is the import's tail call, not a loop back or the idle loop (the
        // analysis still labels the address).
        {"a jump to an import linked inside the function is the import's tail call",
         "nop\n.word 0x08100000\nnop\njr $31\nnop",
         [](Context& c) {
             // The word 0x08100000 is j 0x80400000, the first instruction of f. By address alone
             // it would be a loop, so the relocation has to be consulted before the target is
             // compared with the function's range.
             c.imports.push_back({});
             c.sections[0].relocs = {reloc(kVram + 4, kRelocMips26, kSectionImport, 0, true, 0)};
         },
         true,
         {"emit_label L_80400000", "emit_function_call_reference_symbol 0xFFFD 0 0x0", "emit_return 0", "emit_return 0",
          "emit_function_end"},
         "[Info] Tail call in f to 0x80400000\n",
         ""},
        {"a jump to an import linked at the jump itself is no idle loop",
         "nop\n.word 0x08100001\nnop\njr $31\nnop",
         [](Context& c) {
             c.imports.push_back({});
             // The word 0x08100001 at 0x80400004 jumps to 0x80400004, its own address. Without
             // this relocation it would be the idle loop of the case "j to itself pauses without
             // its slot" and give emit_pause_self.
             c.sections[0].relocs = {reloc(kVram + 4, kRelocMips26, kSectionImport, 0, true, 0)};
         },
         true,
         {"emit_label L_80400004", "emit_function_call_reference_symbol 0xFFFD 0 0x0", "emit_return 0", "emit_return 0",
          "emit_function_end"},
         "[Info] Tail call in f to 0x80400004\n",
         ""},
        {"a conditional branch out of the function where no function starts",
         ".word 0x1480FFBF\nnop\njr $31\nnop",
         nullptr,
         false,
         {"emit_branch_condition 23"},
         "",
         std::string("Unhandled branch in f at 0x80400000 to 0x803FFF00\n") + kFailed},
        {"a store relocated into one of the mod's functions",
         "lui $2,0x8040\nsw $0,0($2)\njr $31\nnop",
         [](Context& c) {
             // Offset 0x104 in section 0 is 0x80400104, four bytes past the start of callee. The
             // words themselves hold a low half of 0, so only the relocation reveals where the
             // store goes. The lui is emitted before the store is reached, which is why one
             // operation is expected although the translation fails.
             c.sections[0].relocs = {reloc(kVram, kRelocMipsHi16, 0, 0x104, false),
                                     reloc(kVram + 4, kRelocMipsLo16, 0, 0x104, false)};
         },
         false,
         {"unary 5 0x80400000 reloc=5:0:0x104"},
         "",
         std::string("Self-modifying store in f at 0x80400004\n") + kFailed},
        {"a store relocated to data",
         "lui $2,0x8040\nsw $0,0x180($2)\njr $31\nnop",
         [](Context& c) {
             // The same pair with offset 0x180 points at 0x80400180, outside the functions, so the
             // store is kept along with its LO16 relocation.
             c.sections[0].relocs = {reloc(kVram, kRelocMipsHi16, 0, 0x180, false),
                                     reloc(kVram + 4, kRelocMipsLo16, 0, 0x180, false)};
         },
         true,
         {"unary 5 0x80400000 reloc=5:0:0x180", "store 3 0x80400004 reloc=6:0:0x180", "emit_return 0",
          "emit_function_end"},
         "",
         ""},
    };
    return all;
}

TEST_F(TranslatorTest, OperationSequencesOfHandAssembledFunctions) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    std::vector<std::string> bodies;
    for (const TranslationCase& c : cases()) {
        bodies.push_back(c.body);
    }
    // All bodies are handed to the assembler step together, and the result at n belongs to case n.
    const std::vector<Assembled> assembled = assemble_all(bodies);
    for (std::size_t n = 0; n < cases().size(); ++n) {
        const TranslationCase& c = cases()[n];
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that the sections, imports and options a setup adds don't
        // reach the next one.
        Context context = scene(assembled[n]);
        if (c.setup) {
            c.setup(context);
        }
        const Translation t = translate(context);
        EXPECT_EQ(t.ok, c.ok);
        // The checks below take front() and begin() + 1, which need at least one line. Even a
        // refused function has its start line.
        ASSERT_FALSE(t.lines.empty());
        EXPECT_EQ(t.lines.front(), "emit_function_start f 0");
        // The start line is the same for every case and was checked above, so the expected lists
        // leave it out.
        EXPECT_EQ(compact({t.lines.begin() + 1, t.lines.end()}), c.expected);
        EXPECT_EQ(t.out, c.out);
        EXPECT_EQ(t.err, c.err);
        // This gets the full lines, not the compacted ones. It checks the flow between labels and
        // gotos apart from the expected list, so a fault in the operations shows even if the list
        // was copied from them.
        EXPECT_EQ(check_control_flow(t.lines), c.faults);
    }
}

// Notes carry the address and text, branch and j targets as labels, jal
// targets in hex; every instruction gets one, its delay-slot copy another.
TEST_F(TranslatorTest, NotesNameEachInstructionAndItsTarget) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    // Six instructions, three of them with a delay slot, so nine notes: the nop at 0x80400004
    // appears once as the slot of the bne and once in its own place.
    const Context context = scene(assemble("1: bne $4,$0,1b\nnop\njal callee\nnop\njr $31\nnop"));
    std::vector<std::string> notes;
    for (const std::string& line : translate(context).lines) {
        if (line.starts_with("emit_note ")) {
            notes.push_back(line.substr(10));
        }
    }
    // The bne prints its target as a label, which a goto in the output can use, whereas the jal
    // prints the plain address of the function it calls.
    EXPECT_EQ(notes,
              (std::vector<std::string>{"0x80400000: bne\t$4,$0,L_80400000", "0x80400004: nop", "0x80400004: nop",
                                        "0x80400008: jal\t0x80400100", "0x8040000C: nop", "0x8040000C: nop",
                                        "0x80400010: jr\t$31", "0x80400014: nop", "0x80400014: nop"}));
}

// A named call records its target in the caller's list for its section, when
// the caller keeps lists.
TEST_F(TranslatorTest, StaticTargetsAreRecordedInTheCallersList) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    // Both targets lie inside the caller's section, but no function starts at either, so the calls
    // become named static functions.
    const Context context = scene(assemble("jal 0x80400080\nnop\njal 0x80400090\nnop\njr $31\nnop"));
    // One list for each section; the scene's function is in section 0, so a single list is enough.
    StaticFunctionLists lists(1);
    EXPECT_TRUE(translate(context, 0, &lists).ok);
    // The targets stand in the order of the calls, and these are the addresses for which functions
    // must still be made.
    EXPECT_EQ(lists[0], (std::vector<uint32_t>{0x80400080, 0x80400090}));
}

// The view of each kind of relocation: absolute and fixed targets keep the
// instruction's immediate, a relocatable mod section or a symbol gives its
// type and offset, a fixed game address drops a half relocation's symbol
// unless every game section is relocatable, and bss maps to its section.
TEST(RelocationView, EachKindOfRelocation) {
    // The expected view is written in member order: section, type, target offset, reference
    // symbol, and whether a relocation was found. Type 0 means that the immediate in the
    // instruction word stands as it is.
    struct Row {
        const char* name;
        Reloc reloc;
        bool all_base_relocatable;
        RelocationView expected;
    };
    constexpr uint32_t A = kVram + 8;
    // The section numbers refer to the context built in the loop below. For mod relocations,
    // section 0 is relocatable, 1 is fixed and 2 is bss; for relocations through a symbol, base
    // section 0 is fixed and 1 is relocatable. The last row places its relocation one instruction
    // further on, so the view keeps its default values.
    const std::vector<Row> rows = {
        {"absolute",
         reloc(A, kRelocMipsLo16, kSectionAbsolute, 0x40, false),
         false,
         {kSectionAbsolute, 0, 0, std::nullopt, true}},
        {"a fixed mod section", reloc(A, kRelocMipsLo16, 1, 0x40, false), false, {1, 0, 0, std::nullopt, true}},
        {"a relocatable mod section",
         reloc(A, kRelocMipsHi16, 0, 0x40, false),
         false,
         {0, kRelocMipsHi16, 0x40, std::nullopt, true}},
        {"the mod's bss, mapped",
         reloc(A, kRelocMipsLo16, 2, 0x10, false),
         false,
         {0, kRelocMipsLo16, 0x10, std::nullopt, true}},
        {"an import",
         reloc(A, kRelocMips26, kSectionImport, 0, true, 3),
         false,
         {kSectionImport, kRelocMips26, 0, 3u, true}},
        {"a fixed game section's address",
         reloc(A, kRelocMipsLo16, 0, 0x20, true, 5),
         false,
         {0, 0, 0x20, std::nullopt, true}},
        {"a fixed game section's address, every game section relocatable",
         reloc(A, kRelocMipsLo16, 0, 0x20, true, 5),
         true,
         {0, kRelocMipsLo16, 0x20, 5u, true}},
        {"a relocatable game section's address",
         reloc(A, kRelocMipsHi16, 1, 0x20, true, 6),
         false,
         {1, kRelocMipsHi16, 0x20, 6u, true}},
        {"a game function's address",
         reloc(A, kRelocMips26, 0, 0x20, true, 7),
         false,
         {0, kRelocMips26, 0x20, 7u, true}},
        {"another address", reloc(A + 4, kRelocMipsLo16, 0, 0x40, false), false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Context context;
        // Gives sections 0, 1 and 2 at kVram, kVram + 0x1000 and kVram + 0x2000, as the size is
        // read before each one is appended. Only the middle one is fixed.
        for (const bool relocatable : {true, false, true}) {
            add_fixed_section(context, kVram + 0x1000 * static_cast<uint32_t>(context.sections.size()), relocatable);
        }
        // A relocation against section 2 is reported against section 0, with its offset unchanged:
        // the bss row goes in as section 2 with offset 0x10 and comes out as section 0 with 0x10.
        context.bss_to_section[2] = 0;
        context.base_sections = {BaseSection{}, BaseSection{0, 0, 0, true}};
        // Set from the row, not derived from base_sections: the flag alone decides whether a half
        // relocation against base section 0 keeps its type and symbol.
        context.all_base_sections_relocatable = row.all_base_relocatable;
        Section section;
        section.relocs = {row.reloc};
        const RelocationView view = relocation_view(context, section, 0, A);
        EXPECT_EQ(view.section, row.expected.section);
        EXPECT_EQ(view.type, row.expected.type);
        EXPECT_EQ(view.target_offset, row.expected.target_offset);
        EXPECT_EQ(view.reference_symbol, row.expected.reference_symbol);
        EXPECT_EQ(view.has_relocation, row.expected.has_relocation);
        // The word is addiu $4,$4,0x10 at the address the rows use.
        const InstructionFields fields = instruction_fields(decode(0x24840010, A), view, true);
        // The fields are marked as a reference only when the view has a symbol and the last
        // argument is true. With false, as checked below, even a view with a symbol gives an
        // ordinary relocation.
        EXPECT_EQ(fields.reloc_is_reference, row.expected.reference_symbol.has_value());
        EXPECT_FALSE(instruction_fields(decode(0x24840010, A), view, false).reloc_is_reference);
    }
}

// The trace line and the text hooks reach the text stream and leave the
// generator's operations as they were.
TEST_F(TranslatorTest, TraceAndTextHooksGoToTheTextStream) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    Context context = scene(assemble("addiu $4,$4,1\njr $31\nnop"));
    // Taken before the trace and the hooks are switched on, as the operations to compare with.
    const std::vector<std::string> plain = translate(context).lines;
    context.trace = true;
    // A hook is placed by instruction index. The largest size_t, written as -1, stands for the
    // entry of the function, ahead of instruction 0; index 1 is the jr, so its text belongs before
    // the return.
    context.functions[0].text_hooks = {{static_cast<std::size_t>(-1), "on_entry();"}, {1, "before_return();"}};
    // translate_function is called directly here because the test needs the text stream itself as
    // well as the recorded operations.
    RecordingGenerator generator;
    std::ostringstream text;
    ASSERT_TRUE(translate_function(generator, context, 0, text, nullptr, true));
    EXPECT_EQ(generator.lines, plain);
    // The order is fixed: the trace line comes first and the entry hook after it, before anything
    // else in the text.
    EXPECT_TRUE(text.str().starts_with("    TRACE_ENTRY()\n    on_entry();\n")) << text.str();
    EXPECT_NE(text.str().find("    before_return();\n"), std::string::npos) << text.str();
}

// Code-less functions are passed over except at 0x8F addresses; the lookup
// of each thread keeps its own candidates.
TEST_F(TranslatorTest, FunctionLookupStatuses) {
    Context context;
    add_fixed_section(context, 0x80400000, true);
    add_fixed_section(context, 0x8F000000);
    add_fixed_section(context, 0x80600000);
    // Functions are numbered in the order they are added: own is 0, empty is 1 and empty_8f is 2.
    // The last two have no words.
    add_function(context, "own", 0x80400010, 0, {0});
    add_function(context, "empty", 0x80600000, 2, {});
    add_function(context, "empty_8f", 0x8F000000, 1, {});
    // Captures the context by reference, so the change to lookup_all_calls further down is seen by
    // the same lambda.
    const auto status = [&](uint16_t section, uint32_t target) {
        return find_functions_by_vram(context, section, target);
    };
    // Section 0 is relocatable, yet the call resolves directly, because caller and callee are in
    // the same section and move together.
    EXPECT_EQ(status(0, 0x80400010).status, LookupStatus::Found);
    EXPECT_EQ(status(0, 0x80400010).function_index, 0u);
    // The address is within the caller's own section, which spans 0x80400000 to 0x804000FF, but no
    // function starts there. The caller can make one, so this differs from NotFound.
    EXPECT_EQ(status(0, 0x80400020).status, LookupStatus::MakeStatic);
    // The only function at this address has no code and is passed over, and the address is outside
    // the caller's section, so no static function can stand in for it.
    EXPECT_EQ(status(0, 0x80600000).status, LookupStatus::NotFound);
    EXPECT_EQ(status(0, 0x8F000000).status, LookupStatus::Found);
    EXPECT_EQ(status(0, 0x8F000000).function_index, 2u);
    // Takes precedence over a direct match: the target that was Found above now gives UseLookup.
    context.lookup_all_calls = true;
    EXPECT_EQ(status(0, 0x80400010).status, LookupStatus::UseLookup);
}

} // namespace
} // namespace Xlator::test
