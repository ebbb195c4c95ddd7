/*
 * Decodes display-list commands, each a pair of 32-bit words, into typed records and prints those
 * records as text. decode_commands runs a Decoder over the span, which picks a record type by
 * opcode and checks the packed fields as it unpacks them. The first command that fails ends the
 * run: the records before it stay in the list and the reason goes into its error. The text
 * functions then hand the records to Writer, which writes one line a command and puts the error,
 * if there is one, last.
 */
#include "testsupport/display_list_records.h"

#include <sstream>

#include "display_list/commands.h"
#include "testsupport/hex.h"

namespace xlate::test {

namespace {

using namespace display_list;

// The width must stay below 32, since shifting 1u by 32 is undefined. bits(0x00ABC000, 12, 12)
// gives 0xABC.
constexpr uint32_t bits(uint32_t word, uint32_t shift, uint32_t width) {
    return (word >> shift) & ((1u << width) - 1);
}
// The cast through int16_t brings the sign along: 0xFFFF0000 gives -1, not 65535.
constexpr int32_t high_half(uint32_t word) {
    return static_cast<int16_t>(word >> 16);
}
constexpr int32_t low_half(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}

// Holds a view of the commands and a reference to the caller's list, so both must outlive it.
class Decoder {
public:
    Decoder(std::span<const DisplayCommand> commands, DecodedList& out) : commands_(commands), out_(out) {}

    // The index is a member and not a local because texture_rectangle moves it past the words it
    // has used up.
    void run() {
        for (i_ = 0; i_ < commands_.size(); i_++) {
            const DisplayCommand& c = commands_[i_];
            w0_ = c.w0;
            w1_ = c.w1;
            CommandRecord record;
            if (!decode(record)) {
                // w0_ and w1_ still hold the failing command here, so the message shows its own
                // words and address, followed by the reason that fail stored.
                out_.error = "command " + hex(w0_) + " " + hex(w1_) + " at " + hex(c.address, 6) + ": " + error_;
                return;
            }
            out_.commands.push_back({c.address, std::move(record)});
        }
    }

private:
    // Returning false lets a decoder store its reason and give up in one return statement.
    bool fail(const std::string& what) {
        error_ = what;
        return false;
    }

    // Sets r and returns true, or returns false with error_ set. On false run drops the record, so
    // a half-checked command never reaches the list.
    bool decode(CommandRecord& r) {
        switch (op_of(w0_)) {
            case kTextureImage:
                return texture_image(r);
            case kSetTile:
                // The values fill the record by position, so their order must follow the order of
                // its members. The format is not checked here, which is why format_name has to
                // cope with values up to 7.
                r = TileRecord{bits(w1_, 24, 3), bits(w0_, 21, 3), bits(w0_, 19, 2), bits(w0_, 9, 9),
                               bits(w0_, 0, 9),  bits(w1_, 20, 4), bits(w1_, 8, 2),  bits(w1_, 4, 4),
                               bits(w1_, 0, 4),  bits(w1_, 18, 2), bits(w1_, 14, 4), bits(w1_, 10, 4)};
                return true;
            case kSetTileSize:
                // Corners stay in raw quarter units, as read from the word; only fixed turns them
                // into pixels when they are printed.
                r = TileSizeRecord{bits(w1_, 24, 3), bits(w0_, 12, 12), bits(w0_, 0, 12), bits(w1_, 12, 12),
                                   bits(w1_, 0, 12)};
                return true;
            case kLoadTile:
                r = LoadTileRecord{bits(w1_, 24, 3), bits(w0_, 12, 12), bits(w0_, 0, 12), bits(w1_, 12, 12),
                                   bits(w1_, 0, 12)};
                return true;
            case kLoadBlock:
                return load_block(r);
            case kLoadTlut:
                return load_tlut(r);
            case kTexRect:
            case kTexRectFlip:
                return texture_rectangle(r);
            // texture_rectangle steps over the two halves that follow it, so a half that gets this
            // far stands alone or out of order.
            case kRdpHalf1:
            case kRdpHalf2:
                return fail("an RDP half without its texture rectangle");
            case kSetScissor:
                r = ScissorRecord{bits(w1_, 24, 2), bits(w0_, 12, 12), bits(w0_, 0, 12), bits(w1_, 12, 12),
                                  bits(w1_, 0, 12)};
                return true;
            case kCombine:
                r = combine();
                return true;
            case kPrimColour:
                r = PrimitiveColourRecord{w1_, bits(w0_, 8, 5), bits(w0_, 0, 8)};
                return true;
            case kEnvColour:
                r = EnvironmentColourRecord{w1_};
                return true;
            case kSetGeometry:
            case kClearGeometry:
                if (bits(w0_, 0, 24) != 0) {
                    return fail("geometry mode with bits set in its first word");
                }
                r = GeometryModeRecord{op_of(w0_) == kSetGeometry, w1_};
                return true;
            case kOtherModeH:
            case kOtherModeL:
                return other_mode(r);
            case kVertex:
                return vertex_load(r);
            case kModifyVertex:
                return modify_vertex(r);
            case kTri1:
            case kTri2:
                return triangles(r);
            case kMoveWord:
                return move_word(r);
            case kDisplayList:
                // The target is only recorded. Neither a call nor a branch is followed, and
                // decoding goes on with the next command in the span.
                if (bits(w0_, 16, 8) > kDisplayListBranch || bits(w0_, 0, 16) != 0) {
                    return fail("G_DL neither a call nor a branch");
                }
                r = DisplayListRecord{bits(w0_, 16, 8) == kDisplayListBranch, w1_};
                return true;
            case kEndList:
                r = EndListRecord{};
                return true;
            case kPipeSync:
            case kLoadSync:
            case kTileSync:
            case kFullSync:
                r = SyncRecord{op_of(w0_)};
                return true;
            // These opcodes are known but not unpacked: both words are kept raw and decoding goes
            // on, whereas an opcode missing from the switch stops it.
            case kSpNoop:
            case kMatrix:
            case kMoveMem:
            case kTexture:
            case kPopMatrix:
            case kCullList:
            case kRdpNoop:
            case kSetKeyGb:
            case kSetKeyR:
            case kSetConvert:
            case kSetPrimDepth:
            case kRdpOtherMode:
            case kFillRect:
            case kFillColour:
            case kFogColour:
            case kBlendColour:
            case kDepthImage:
            case kColourImage:
                r = OtherCommandRecord{w0_, w1_};
                return true;
            default:
                return fail("not a command of this microcode");
        }
    }

    bool texture_image(CommandRecord& r) {
        const uint32_t format = bits(w0_, 21, 3);
        if (format > kImageFormatI) {
            return fail("texture image of unknown format " + std::to_string(format));
        }
        // The command stores the width less one, so a field of 0x13F means 320.
        r = TextureImageRecord{format, bits(w0_, 19, 2), bits(w0_, 0, 12) + 1, w1_};
        return true;
    }

    bool load_block(CommandRecord& r) {
        const LoadBlockRecord b{bits(w1_, 24, 3), bits(w0_, 12, 12), bits(w0_, 0, 12), bits(w1_, 12, 12),
                                bits(w1_, 0, 12)};
        // Both ends are included: 0..2047 is 2048 texels and passes, 0..2048 is one too many.
        if (b.lrs < b.uls || b.lrs - b.uls >= 2048) {
            return fail("block load of texels " + std::to_string(b.uls) + ".." + std::to_string(b.lrs) +
                        ": one block loads 1 to 2048");
        }
        // dxt counts in 1/2048 of a row for each 64-bit word, so 2048 is a whole row a word and
        // the largest value let through.
        if (b.dxt > 2048) {
            return fail("block load with dxt " + hex(b.dxt, 3) + " above one row a word");
        }
        r = b;
        return true;
    }

    bool load_tlut(CommandRecord& r) {
        // The entry numbers carry two fraction bits, which the shift drops: a field of 0x3FC is
        // entry 255. With first 0 that makes 256 entries, the most one load may have.
        const uint32_t first = bits(w0_, 12, 12) >> 2, last = bits(w1_, 12, 12) >> 2;
        if (last < first || last - first >= 256) {
            return fail("palette load of entries " + std::to_string(first) + ".." + std::to_string(last));
        }
        r = LoadTlutRecord{bits(w1_, 24, 3), first, last};
        return true;
    }

    bool texture_rectangle(CommandRecord& r) {
        // The second word holds the upper left corner and the first the lower right, the opposite
        // of the scissor's order.
        TextureRectangleRecord t{bits(w1_, 24, 3), bits(w1_, 12, 12), bits(w1_, 0, 12), bits(w0_, 12, 12),
                                 bits(w0_, 0, 12)};
        t.flip = op_of(w0_) == kTexRectFlip;
        // The bound is tested first, so the two reads ahead stay inside the span. A rectangle with
        // fewer than two commands after it is refused.
        const bool halves = i_ + 2 < commands_.size() && op_of(commands_[i_ + 1].w0) == kRdpHalf1 &&
                            op_of(commands_[i_ + 2].w0) == kRdpHalf2;
        if (!halves) {
            return fail("texture rectangle without its RDP halves");
        }
        t.s = high_half(commands_[i_ + 1].w1);
        t.t = low_half(commands_[i_ + 1].w1);
        t.dsdx = high_half(commands_[i_ + 2].w1);
        t.dtdy = low_half(commands_[i_ + 2].w1);
        // Skips the two halves; the loop in run then adds its own step to reach the next command.
        // Three commands thus become one record, under the address of the first.
        i_ += 2;
        r = t;
        return true;
    }

    // The fields of both cycles are interleaved across the two words. Each cycle is filled as
    // colour a, b, c, d and then alpha a, b, c, d. No bit pattern is refused, so this returns the
    // record directly.
    CombineRecord combine() const {
        CombineRecord c;
        c.cycles[0] = {bits(w0_, 20, 4), bits(w1_, 28, 4), bits(w0_, 15, 5), bits(w1_, 15, 3),
                       bits(w0_, 12, 3), bits(w1_, 12, 3), bits(w0_, 9, 3),  bits(w1_, 9, 3)};
        c.cycles[1] = {bits(w0_, 5, 4),  bits(w1_, 24, 4), bits(w0_, 0, 5),  bits(w1_, 6, 3),
                       bits(w1_, 21, 3), bits(w1_, 3, 3),  bits(w1_, 18, 3), bits(w1_, 0, 3)};
        return c;
    }

    bool other_mode(CommandRecord& r) {
        const uint32_t shift = bits(w0_, 8, 8), length = bits(w0_, 0, 8);
        // The field must hold at least one bit and end within the 32-bit mode word: shift 20 with
        // length 2 passes, shift 31 with length 2 does not.
        if (bits(w0_, 16, 8) != 0 || length == 0 || shift + length > 32) {
            return fail("other mode field of " + std::to_string(length) + " bits at bit " + std::to_string(shift));
        }
        // A length of 32 needs its own case because 1u << 32 is undefined; the check above leaves
        // shift 0 as its only partner. Shift 20 and length 2 give the mask 0x300000.
        const uint32_t mask = (length == 32 ? 0xFFFFFFFFu : (1u << length) - 1) << shift;
        // The value must already stand at its place in the mode word, not at bit 0.
        if ((w1_ & ~mask) != 0) {
            return fail("other mode value with bits outside its field");
        }
        r = OtherModeRecord{op_of(w0_) == kOtherModeH, shift, length, w1_};
        return true;
    }

    bool vertex_load(CommandRecord& r) {
        const uint32_t slot_byte = bits(w0_, 16, 8), count = bits(w0_, 10, 6), length = bits(w0_, 0, 10) + 1;
        // The slot byte is twice the slot, and a vertex takes 16 bytes. A low half of 0x103F reads
        // as 4 vertices and 63 + 1 = 64 bytes, which agree.
        if (slot_byte % 2 != 0 || count == 0 || length != count * 16) {
            return fail("vertex load with slot byte " + std::to_string(slot_byte) + ", " + std::to_string(count) +
                        " vertices and " + std::to_string(length) + " bytes");
        }
        r = VertexLoadRecord{slot_byte / 2, count, w1_};
        return true;
    }

    bool modify_vertex(CommandRecord& r) {
        const uint32_t place = bits(w0_, 16, 8), slot_half = bits(w0_, 0, 16);
        if (place != kVertexColour && place != kVertexTexture && place != kVertexScreenXy && place != kVertexScreenZ) {
            return fail("vertex change of unknown place " + hex(place, 2));
        }
        // The field holds twice the slot number, so an odd value names no slot.
        if (slot_half % 2 != 0) {
            return fail("vertex change with an odd slot field");
        }
        r = ModifyVertexRecord{slot_half / 2, place, w1_};
        return true;
    }

    // Reads three bytes, each twice a slot, from bit 16 downwards: 0x00020406 gives slots 1, 2, 3.
    // The top byte is not looked at, since in a first word it is the opcode. The triangle is added
    // only once all three bytes pass.
    bool triangle(uint32_t word, TrianglesRecord& t) {
        std::array<uint32_t, 3> slots{};
        for (uint32_t k = 0; k < 3; k++) {
            const uint32_t b = bits(word, 16 - 8 * k, 8);
            if (b % 2 != 0) {
                return fail("triangle with an odd vertex slot byte");
            }
            slots[k] = b / 2;
        }
        t.slots.push_back(slots);
        return true;
    }

    bool triangles(CommandRecord& r) {
        TrianglesRecord t;
        if (op_of(w0_) == kTri1 && bits(w0_, 0, 24) != 0) {
            return fail("G_TRI1 with bits set in its first word");
        }
        // G_TRI2 keeps its first triangle in the first word, so that word goes in before the
        // second to keep the drawing order.
        if (op_of(w0_) == kTri2 && !triangle(w0_, t)) {
            return false;
        }
        if (!triangle(w1_, t)) {
            return false;
        }
        r = t;
        return true;
    }

    bool move_word(CommandRecord& r) {
        const uint32_t index = bits(w0_, 0, 8), offset = bits(w0_, 8, 16);
        if (index == kMoveWordSegment) {
            // Segments lie four bytes apart, so offset 24 is segment 6 and offset 60, segment 15,
            // is the last one accepted.
            if (offset % 4 != 0 || offset / 4 >= 16) {
                return fail("segment offset " + std::to_string(offset) + " names no segment");
            }
            r = SegmentRecord{offset / 4, w1_};
            return true;
        }
        // Other move-word indices are valid too; they are kept as raw words rather than refused.
        r = OtherCommandRecord{w0_, w1_};
        return true;
    }

    std::span<const DisplayCommand> commands_;
    DecodedList& out_;
    std::size_t i_ = 0;
    // The words of the command at i_, set by run before decode so that the decoders need not take
    // them as arguments.
    uint32_t w0_ = 0, w1_ = 0;
    // Read by run only after decode has returned false.
    std::string error_;
};

const char* format_name(uint32_t format) {
    static const char* const names[] = {"RGBA", "YUV", "CI", "IA", "I"};
    return format < 5 ? names[format] : "?";
}
const char* size_name(uint32_t size) {
    static const char* const names[] = {"4-bit", "8-bit", "16-bit", "32-bit"};
    return names[size & 3];
}
// The default stands for kFullSync, the one other opcode that decode puts in a SyncRecord.
const char* sync_name(uint32_t op) {
    switch (op) {
        case kPipeSync:
            return "G_RDPPIPESYNC";
        case kLoadSync:
            return "G_RDPLOADSYNC";
        case kTileSync:
            return "G_RDPTILESYNC";
        default:
            return "G_RDPFULLSYNC";
    }
}

// Corners in 10.2 shown as pixels with quarters: 100, 100.25, ...
std::string fixed(uint32_t v) {
    // The low two bits pick the quarter and the rest are whole pixels: 1279 gives 319.75.
    static const char* const quarters[] = {"", ".25", ".5", ".75"};
    return std::to_string(v >> 2) + quarters[v & 3];
}

// Visitor for CommandRecord. std::visit needs an overload for each type the variant can hold, so a
// new record type needs one here as well.
struct Writer {
    std::ostringstream& o;

    void operator()(const TextureImageRecord& r) const {
        o << "G_SETTIMG " << format_name(r.format) << " " << size_name(r.size) << " width " << r.width << " at "
          << hex(r.address);
    }
    void operator()(const TileRecord& r) const {
        o << "G_SETTILE tile " << r.tile << " " << format_name(r.format) << " " << size_name(r.size) << " line "
          << r.line << " tmem " << hex(r.tmem, 3) << " palette " << r.palette << " s(mode " << r.cms << " mask "
          << r.masks << " shift " << r.shifts << ") t(mode " << r.cmt << " mask " << r.maskt << " shift " << r.shiftt
          << ")";
    }
    void operator()(const TileSizeRecord& r) const {
        o << "G_SETTILESIZE tile " << r.tile << " (" << fixed(r.uls) << ", " << fixed(r.ult) << ")..(" << fixed(r.lrs)
          << ", " << fixed(r.lrt) << ")";
    }
    void operator()(const LoadTileRecord& r) const {
        o << "G_LOADTILE tile " << r.tile << " (" << fixed(r.uls) << ", " << fixed(r.ult) << ")..(" << fixed(r.lrs)
          << ", " << fixed(r.lrt) << ")";
    }
    void operator()(const LoadBlockRecord& r) const {
        o << "G_LOADBLOCK tile " << r.tile << " texels " << r.uls << ".." << r.lrs << " from row " << r.ult << " dxt "
          << hex(r.dxt, 3);
    }
    void operator()(const LoadTlutRecord& r) const {
        o << "G_LOADTLUT tile " << r.tile << " entries " << r.first << ".." << r.last;
    }
    void operator()(const TextureRectangleRecord& r) const {
        o << (r.flip ? "G_TEXRECTFLIP" : "G_TEXRECT") << " tile " << r.tile << " (" << fixed(r.ulx) << ", "
          << fixed(r.uly) << ")..(" << fixed(r.lrx) << ", " << fixed(r.lry) << ") s " << r.s << " t " << r.t << " dsdx "
          << hex(static_cast<uint32_t>(r.dsdx) & 0xFFFF, 4) << " dtdy "
          << hex(static_cast<uint32_t>(r.dtdy) & 0xFFFF, 4);
    }
    void operator()(const ScissorRecord& r) const {
        o << "G_SETSCISSOR mode " << r.mode << " (" << fixed(r.ulx) << ", " << fixed(r.uly) << ")..(" << fixed(r.lrx)
          << ", " << fixed(r.lry) << ")";
    }
    void operator()(const CombineRecord& r) const {
        o << "G_SETCOMBINE";
        for (const CombineRecord::Cycle& c : r.cycles) {
            o << " [(" << c.a << " - " << c.b << ") x " << c.c << " + " << c.d << ", alpha (" << c.alpha_a << " - "
              << c.alpha_b << ") x " << c.alpha_c << " + " << c.alpha_d << "]";
        }
    }
    void operator()(const PrimitiveColourRecord& r) const {
        o << "G_SETPRIMCOLOR " << hex(r.rgba) << " min level " << r.min_level << " LOD fraction " << r.lod_fraction;
    }
    void operator()(const EnvironmentColourRecord& r) const { o << "G_SETENVCOLOR " << hex(r.rgba); }
    void operator()(const GeometryModeRecord& r) const {
        o << (r.set ? "G_SETGEOMETRYMODE " : "G_CLEARGEOMETRYMODE ") << hex(r.bits);
    }
    void operator()(const OtherModeRecord& r) const {
        // Prints the last bit itself, so shift 20 and length 2 show as 20..21. other_mode refuses
        // length 0, which would put the end before the start.
        o << (r.high ? "G_SETOTHERMODE_H" : "G_SETOTHERMODE_L") << " bits " << r.shift << ".." << r.shift + r.length - 1
          << " = " << hex(r.value);
    }
    void operator()(const VertexLoadRecord& r) const {
        o << "G_VTX " << r.count << " into slots " << r.first << ".." << r.first + r.count - 1 << " from "
          << hex(r.address);
    }
    void operator()(const ModifyVertexRecord& r) const {
        o << "G_MODIFYVTX slot " << r.slot << " place " << hex(r.place, 2) << " = " << hex(r.value);
    }
    void operator()(const TrianglesRecord& r) const {
        // The number of triangles alone decides the name, as the record does not keep its opcode.
        o << (r.slots.size() == 1 ? "G_TRI1" : "G_TRI2");
        for (const auto& s : r.slots) {
            o << " (" << s[0] << ", " << s[1] << ", " << s[2] << ")";
        }
    }
    void operator()(const SegmentRecord& r) const {
        o << "G_MOVEWORD segment " << r.segment << " = " << hex(r.address);
    }
    void operator()(const DisplayListRecord& r) const {
        o << "G_DL " << (r.branch ? "branch to " : "call ") << hex(r.address);
    }
    void operator()(const EndListRecord&) const { o << "G_ENDDL"; }
    void operator()(const SyncRecord& r) const { o << sync_name(r.op); }
    void operator()(const OtherCommandRecord& r) const { o << "command " << hex(r.w0) << " " << hex(r.w1); }
};

} // namespace

DecodedList decode_commands(std::span<const DisplayCommand> commands) {
    DecodedList list;
    Decoder(commands, list).run();
    return list;
}

// Addresses count bytes from 0, four to a word. Five words give two commands, at 0 and 8, and the
// odd last word is dropped. Writing the test as i + 1 keeps it right for an empty vector, where
// size() - 1 would wrap.
std::vector<DisplayCommand> commands_of(const std::vector<uint32_t>& words) {
    std::vector<DisplayCommand> commands;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        commands.push_back({static_cast<uint32_t>(4 * i), words[i], words[i + 1], 0});
    }
    return commands;
}

std::string text(const CommandRecord& record) {
    std::ostringstream o;
    std::visit(Writer{o}, record);
    return o.str();
}

std::string text(const DecodedList& list) {
    std::string out;
    for (const DecodedCommand& c : list.commands) {
        out += hex(c.address, 6) + ": " + text(c.record) + "\n";
    }
    if (!list.ok()) {
        out += list.error + "\n";
    }
    return out;
}

} // namespace xlate::test
