/*
 * Walks a display list in emulated RDRAM command by command, following calls and branches, until
 * the top list ends or a rule is broken. Walker records each command with its call depth and keeps
 * the state that later commands depend on, such as segments, loaded vertex slots and images set.
 * The outcome lands in a DisplayListWalk, whose error is written only on failure. From a walk,
 * texture_rectangle_coverage() then replays the texture rectangles into a map of how often each
 * pixel was drawn and with which coordinates, and coverage_image() makes a picture of it.
 */
#include "testsupport/display_list_checker.h"

#include <bitset>

#include "display_list/commands.h"
#include "testsupport/hex.h"
#include "xlate/rdram.h"

namespace xlate::test {

namespace {

using namespace display_list;

constexpr uint32_t kRdramBytes = 0x800000; // the console's 8 MB
constexpr uint32_t kKseg0 = 0x80000000;
// Every matrix piece of G_MOVEMEM loaded (a G_MTX loads all four).
constexpr uint32_t kAllMatrixPieces = 0xF;

// Addresses from 0x80000000 to 0xBFFFFFFF are direct views of physical memory, so dropping the top
// three bits is enough: 0x80123400 becomes 0x00123400. Others are returned unchanged.
uint32_t physical_of(uint32_t address) {
    return address >= kKseg0 && address < 0xC0000000u ? address & 0x1FFFFFFFu : address;
}

// fetch() loads the current command into at_, w0_ and w1_, and the checks read it from there. A
// check returns true to go on and false to stop; false without an error means the list ended
// normally. The rules and the result are held by reference and must outlive the walker.
class Walker {
public:
    Walker(const uint8_t* rdram, const DisplayListRules& rules, DisplayListWalk& out)
        : rdram_(rdram), rules_(rules), out_(out) {}

    void run(uint32_t list) {
        pc_ = physical_of(list);
        // Zero stands for no size limit on the top list.
        top_end_ = rules_.list_bytes != 0 ? pc_ + rules_.list_bytes : 0;
        if (pc_ % kCommandBytes != 0 || pc_ >= kRdramBytes) {
            out_.error = "list at " + hex(list) + " is not an 8-aligned address in RDRAM";
            return;
        }
        while (step()) {
        }
    }

private:
    // ---- Reading ----------------------------------------------------------------

    bool step() {
        // This also ends a walk through a list that branches back to itself.
        if (out_.commands.size() >= rules_.command_limit) {
            return fail_here("no end after " + std::to_string(rules_.command_limit) + " commands");
        }
        if (!fetch()) {
            return false;
        }
        switch (op()) {
        // These commands are recorded but their operands are not checked.
        case kSpNoop:
        case kPopMatrix:
        case kRdpNoop:
        case kLoadSync:
        case kPipeSync:
        case kTileSync:
        case kSetKeyGb:
        case kSetKeyR:
        case kSetConvert:
        case kSetScissor:
        case kSetPrimDepth:
        case kRdpOtherMode:
        case kSetTileSize:
        case kSetTile:
        case kFillColour:
        case kFogColour:
        case kBlendColour:
        case kPrimColour:
        case kEnvColour:
        case kCombine:
        case kFullSync:
            return true;
        case kMatrix:
            return matrix();
        case kMoveMem:
            return move_mem();
        case kVertex:
            return vertices();
        case kDisplayList:
            return display_list();
        case kTri1:
            // G_TRI1 has its indices in the second word, so the first holds nothing but the
            // opcode.
            if ((w0_ & 0xFFFFFF) != 0) {
                return fail("G_TRI1 with bits set in its first word");
            }
            return triangle(w1_);
        case kTri2:
            return triangle(w0_) && triangle(w1_);
        case kModifyVertex:
            return modify_vertex();
        case kCullList:
            return cull_list();
        case kMoveWord:
            return move_word();
        case kTexture:
            return (w0_ & 0xFF) <= 1 ? true : fail("G_TEXTURE with an on flag other than 0 or 1");
        case kOtherModeH:
        case kOtherModeL:
            return other_mode();
        case kSetGeometry:
        case kClearGeometry:
            return (w0_ & 0xFFFFFF) == 0 ? true : fail("geometry mode with bits set in its first word");
        case kEndList:
            return end_list();
        // texture_rectangle() fetches the halves that belong to it, so one that arrives here
        // stands alone.
        case kRdpHalf1:
        case kRdpHalf2:
            return fail("an RDP half without its texture rectangle");
        case kTexRect:
        case kTexRectFlip:
            return texture_rectangle();
        case kLoadTlut:
        case kLoadBlock:
        case kLoadTile:
            return texture_image_ ? true : fail("a texture load before any G_SETTIMG");
        case kFillRect:
            return fill_rectangle();
        case kTextureImage:
            return image(&texture_image_);
        case kDepthImage:
            // No later check depends on a depth image, so there is no flag to set.
            return image(nullptr);
        case kColourImage:
            // The field holds the width minus one: 319 means 320 pixels.
            colour_width_ = (w0_ & 0xFFF) + 1;
            return image(&colour_image_);
        default:
            return fail("not a command of this microcode");
        }
    }

    // Reads the command at pc and moves pc past it.
    bool fetch() {
        if (pc_ + kCommandBytes > kRdramBytes) {
            out_.error = "list runs past the end of RDRAM at " + hex(pc_, 6);
            return false;
        }
        // The size limit covers the top list alone. It is not applied inside a call, nor after a
        // branch has led away from that list.
        if (!left_list_ && stack_.empty() && top_end_ != 0 && pc_ + kCommandBytes > top_end_) {
            out_.error = "list runs past its " + std::to_string(rules_.list_bytes) + " bytes without an end (at " +
                         hex(pc_, 6) + ")";
            return false;
        }
        // pc_ moves on below, so the command's own address is kept for error messages.
        at_ = pc_;
        w0_ = rd_u32(rdram_, kKseg0 + pc_);
        w1_ = rd_u32(rdram_, kKseg0 + pc_ + 4);
        // Recorded before it is checked, so after a failed check the offending command is the last
        // one in the walk.
        out_.commands.push_back({at_, w0_, w1_, static_cast<uint32_t>(stack_.size())});
        pc_ += kCommandBytes;
        return true;
    }

    Op op() const { return op_of(w0_); }

    // Reports on the command fetched last. fail_here() is for trouble found before a fetch, when
    // at_ and the words still belong to the previous command.
    bool fail(const std::string& what) {
        out_.error = "command " + hex(w0_) + " " + hex(w1_) + " at " + hex(at_, 6) + " (depth " +
                     std::to_string(stack_.size()) + "): " + what;
        return false;
    }
    bool fail_here(const std::string& what) {
        out_.error = "at " + hex(pc_, 6) + ": " + what;
        return false;
    }

    // A segmented address of `bytes` bytes read by the RSP or RDP: its
    // physical place, 8-aligned and inside RDRAM.
    bool resolve(uint32_t segmented, uint32_t bytes, uint32_t& physical, const char* what) {
        // The low four bits of the top byte choose the segment: 0x06001000 with segment 6 at
        // 0x00200000 gives 0x00201000. An address such as 0x80001000 falls into segment 0.
        const uint32_t segment = (segmented >> 24) & 0x0F;
        physical = out_.segments[segment] + (segmented & 0x00FFFFFF);
        if (physical % kCommandBytes != 0) {
            return fail(std::string(what) + " address " + hex(physical, 6) + " is not 8-aligned");
        }
        // Comparing with the room left avoids a sum that could wrap, and testing physical first
        // keeps the subtraction from going below zero.
        if (physical >= kRdramBytes || bytes > kRdramBytes - physical) {
            return fail(std::string(what) + " of " + std::to_string(bytes) + " bytes at " + hex(physical) +
                        " (segment " + std::to_string(segment) + ") lies outside RDRAM");
        }
        return true;
    }

    // ---- Geometry -------------------------------------------------------------------

    bool matrix() {
        uint32_t physical = 0;
        if ((w0_ & 0xFFFF) != kMatrixBytes) {
            return fail("G_MTX of other than 64 bytes");
        }
        if (((w0_ >> 16) & 0xFF) > 7) {
            return fail("G_MTX with unknown parameter bits");
        }
        if (!resolve(w1_, kMatrixBytes, physical, "matrix")) {
            return false;
        }
        // A full matrix counts as all four pieces, which vertices() asks for.
        matrix_pieces_ = kAllMatrixPieces;
        return true;
    }

    bool move_mem() {
        const uint32_t index = (w0_ >> 16) & 0xFF;
        const uint32_t length = w0_ & 0xFFFF;
        uint32_t physical = 0;
        // Matrix pieces have indices of their own and an exact length, so they are matched before
        // the general range is tested.
        for (uint32_t piece = 0; piece < 4; piece++) {
            if (index == kMatrixPieceIndex[piece]) {
                if (length != kMatrixPieceBytes) {
                    return fail("matrix piece of other than 16 bytes");
                }
                if (!resolve(w1_, length, physical, "matrix piece")) {
                    return false;
                }
                // Each piece sets its own bit, so the four may arrive in any order. The bits stay
                // set for the rest of the walk.
                matrix_pieces_ |= 1u << piece;
                return true;
            }
        }
        if (index < 0x80 || index > 0x96 || index % 2 != 0) {
            return fail("G_MOVEMEM to an unknown place");
        }
        if (length == 0 || length > 64) {
            return fail("G_MOVEMEM of " + std::to_string(length) + " bytes");
        }
        return resolve(w1_, length, physical, "G_MOVEMEM");
    }

    bool vertices() {
        const uint32_t slot_byte = vertex_slot_byte(w0_);
        const uint32_t count = vertex_count(w0_);
        const uint32_t length = vertex_length(w0_);
        if (slot_byte % 2 != 0) {
            return fail("G_VTX with an odd slot byte");
        }
        // The command stores twice the slot number, so byte 20 means slot 10.
        const uint32_t first = slot_byte / 2;
        if (count == 0) {
            return fail("G_VTX of no vertices");
        }
        if (length != count * kVertexBytes) {
            return fail("G_VTX length " + std::to_string(length) + " does not match its " + std::to_string(count) +
                        " vertices");
        }
        // With 32 slots, four vertices from slot 30 would need 30 to 33 and are refused, as 34 >
        // 32.
        if (first + count > rules_.vertex_slots) {
            return fail("G_VTX into slots " + std::to_string(first) + ".." + std::to_string(first + count - 1) +
                        " past the " + std::to_string(rules_.vertex_slots) + " of the vertex buffer");
        }
        if (matrix_pieces_ != kAllMatrixPieces) {
            return fail("G_VTX before a whole matrix was loaded");
        }
        uint32_t physical = 0;
        if (!resolve(w1_, length, physical, "vertices")) {
            return false;
        }
        // The whole load must lie within a single block; two adjoining blocks do not count as one.
        // With no blocks in the rules, every load is refused.
        bool inside = false;
        for (const VertexBlock& block : rules_.vertex_blocks) {
            const uint32_t start = physical_of(block.start);
            inside = inside || (physical >= start && physical + length <= start + block.bytes);
        }
        if (!inside) {
            return fail("vertex load of " + std::to_string(count) + " vertices at " + hex(physical, 6) +
                        " lies outside every vertex block");
        }
        for (uint32_t s = first; s < first + count; s++) {
            loaded_.set(s);
        }
        return true;
    }

    // Three vertex indices (times 2) in the low 24 bits, a flag byte above.
    bool triangle(uint32_t word) {
        // In G_TRI2 the top byte of the first word is the opcode, so the flag is tested for G_TRI1
        // alone.
        if (op() == kTri1 && (word >> 24) > 2) {
            return fail("G_TRI1 with a flag above 2");
        }
        // Each byte is twice a slot number: 0x00000204 names slots 0, 1 and 2.
        for (uint32_t shift : {16u, 8u, 0u}) {
            const uint32_t index = (word >> shift) & 0xFF;
            if (index % 2 != 0) {
                return fail("triangle with an odd vertex index byte");
            }
            if (index / 2 >= rules_.vertex_slots || !loaded_.test(index / 2)) {
                return fail("triangle on vertex slot " + std::to_string(index / 2) + " that no G_VTX has loaded");
            }
        }
        return true;
    }

    // G_MODIFYVTX: a place inside the vertex, the slot times 2 in the low half.
    bool modify_vertex() {
        const uint32_t place = (w0_ >> 16) & 0xFF;
        const uint32_t slot_half = w0_ & 0xFFFF;
        if (place != kVertexColour && place != kVertexTexture && place != kVertexScreenXy && place != kVertexScreenZ) {
            return fail("G_MODIFYVTX of unknown place " + hex(place, 2));
        }
        if (slot_half % 2 != 0) {
            return fail("G_MODIFYVTX with an odd vertex index");
        }
        // The range is tested first, since the 16-bit field can name slots far beyond the bitset,
        // where test() would throw.
        if (slot_half / 2 >= rules_.vertex_slots || !loaded_.test(slot_half / 2)) {
            return fail("G_MODIFYVTX on vertex slot " + std::to_string(slot_half / 2) + " that no G_VTX has loaded");
        }
        return true;
    }

    bool cull_list() {
        const uint32_t first = w0_ & 0xFFFF;
        const uint32_t last = w1_ & 0xFFFF;
        if ((w0_ & 0x00FF0000) != 0 || (w1_ >> 16) != 0) {
            return fail("G_CULLDL with bits outside its vertex indices");
        }
        if (first % 2 != 0 || last % 2 != 0) {
            return fail("G_CULLDL with an odd vertex index");
        }
        // Both values are doubled slot numbers, so they can be compared directly and are halved
        // just for the buffer's size. A range of one slot is allowed.
        if (first > last || last / 2 >= rules_.vertex_slots) {
            return fail("G_CULLDL over slots " + std::to_string(first / 2) + ".." + std::to_string(last / 2));
        }
        return true;
    }

    // ---- State and flow -------------------------------------------------------------

    bool move_word() {
        const uint32_t index = w0_ & 0xFF;
        const uint32_t offset = (w0_ >> 8) & 0xFFFF;
        if (index > 0x0E || index % 2 != 0) {
            return fail("G_MOVEWORD to an unknown place");
        }
        if (index == kMoveWordSegment) {
            if (offset % 4 != 0 || offset / 4 >= 16) {
                return fail("segment offset " + std::to_string(offset) + " names no segment");
            }
            // Takes effect for the addresses resolved from here on. The offset counts 4-byte
            // entries, so offset 24 sets segment 6.
            out_.segments[offset / 4] = w1_;
        }
        if (index == kMoveWordPerspNorm && w1_ > 0xFFFF) {
            return fail("perspective normalisation wider than 16 bits");
        }
        return true;
    }

    bool other_mode() {
        const uint32_t shift = (w0_ >> 8) & 0xFF;
        const uint32_t length = w0_ & 0xFF;
        // A nonzero length whose sum with the shift is at most 32 keeps the shift below 32, which
        // the mask calculation relies on.
        if ((w0_ & 0x00FF0000) != 0 || length == 0 || shift + length > 32) {
            return fail("other mode field of " + std::to_string(length) + " bits at bit " + std::to_string(shift));
        }
        // Shifting a 32-bit value by 32 is undefined, so the full width is handled apart. Three
        // bits at bit 5 give 7 << 5 = 0xE0.
        const uint32_t mask = (length == 32 ? 0xFFFFFFFFu : ((1u << length) - 1)) << shift;
        if ((w1_ & ~mask) != 0) {
            return fail("other mode value with bits outside its field");
        }
        return true;
    }

    bool display_list() {
        const uint32_t kind = (w0_ >> 16) & 0xFF;
        if (kind > kDisplayListBranch || (w0_ & 0xFFFF) != 0) {
            return fail("G_DL neither a call nor a branch");
        }
        uint32_t target = 0;
        // Room for one command is enough here; fetch() checks the rest of the list as it is read.
        if (!resolve(w1_, kCommandBytes, target, "list")) {
            return false;
        }
        if (kind == kDisplayListCall) {
            if (stack_.size() >= rules_.call_depth) {
                return fail("calls nested deeper than " + std::to_string(rules_.call_depth));
            }
            // pc_ already stands behind the G_DL, so it is the return address.
            stack_.push_back(pc_);
        }
        // A call has just pushed an entry, so an empty stack here means a branch at the top level.
        if (stack_.empty()) {
            left_list_ = true; // a branch away from the list walked
        }
        pc_ = target;
        return true;
    }

    // Ends the innermost call, or the walk if there is none. A branched list has no entry of its
    // own and therefore returns to the caller of the list that branched.
    bool end_list() {
        if (!stack_.empty()) {
            pc_ = stack_.back();
            stack_.pop_back();
            return true;
        }
        const std::size_t n = out_.commands.size();
        // The last command is the end itself, so the one before it is looked at. This goes by the
        // order walked: a full sync at the end of a called list would be followed by that list's
        // own end and does not count.
        out_.ends_with_full_sync = n >= 2 && op_of(out_.commands[n - 2].w0) == kFullSync;
        return false;
    }

    // ---- RDP ---------------------------------------------------------------------

    bool image(bool* set) {
        const uint32_t format = (w0_ >> 21) & 0x7;
        if (format > 4) {
            return fail("image of unknown format " + std::to_string(format));
        }
        uint32_t physical = 0;
        // The command gives no height, so only the first eight bytes of the image are checked.
        if (!resolve(w1_, kCommandBytes, physical, "image")) {
            return false;
        }
        if (set != nullptr) {
            *set = true;
        }
        return true;
    }

    bool fill_rectangle() {
        const uint32_t lrx = (w0_ >> 12) & 0xFFF;
        const uint32_t lry = w0_ & 0xFFF;
        const uint32_t ulx = (w1_ >> 12) & 0xFFF;
        const uint32_t uly = w1_ & 0xFFF;
        if (!colour_image_) {
            return fail("fill rectangle before any colour image");
        }
        if (lrx < ulx || lry < uly) {
            return fail("fill rectangle with its lower right above or left of its upper left");
        }
        // Coordinates have two fraction bits: 1276 is x 319, the last column allowed in an image
        // 320 wide, and 1280 is refused.
        if (lrx / 4 >= colour_width_) {
            return fail("fill rectangle to x " + std::to_string(lrx / 4) + " in an image " +
                        std::to_string(colour_width_) + " wide");
        }
        return true;
    }

    // The rectangle and its two halves, three commands in all.
    bool texture_rectangle() {
        if (!colour_image_) {
            return fail("texture rectangle before any colour image");
        }
        // Each fetch replaces the current command, so an error from here names the half, not the
        // rectangle. It also records the halves directly behind the rectangle, where
        // texture_rectangle_coverage() looks for them.
        for (uint32_t half : {kRdpHalf1, kRdpHalf2}) {
            if (!fetch()) {
                return false;
            }
            if (op() != half) {
                return fail("texture rectangle without its RDP halves");
            }
        }
        return true;
    }

    const uint8_t* rdram_;
    const DisplayListRules& rules_;
    DisplayListWalk& out_;
    // Physical address of the next command to fetch.
    uint32_t pc_ = 0;
    uint32_t top_end_ = 0;
    bool left_list_ = false;
    uint32_t at_ = 0, w0_ = 0, w1_ = 0;
    std::vector<uint32_t> stack_; // return addresses of the calls
    // One bit per vertex slot, set by a load and never cleared, even across calls. The rules must
    // therefore not ask for more than 256 slots.
    std::bitset<256> loaded_;
    uint32_t matrix_pieces_ = 0;
    bool texture_image_ = false;
    bool colour_image_ = false;
    uint32_t colour_width_ = 0;
};

} // namespace

// Gives both words of each command recorded at exactly this call depth, in walk order; the top
// list has depth 0.
std::vector<uint32_t> DisplayListWalk::words_at_depth(uint32_t depth) const {
    std::vector<uint32_t> words;
    for (const DisplayCommand& c : commands) {
        if (c.depth == depth) {
            words.push_back(c.w0);
            words.push_back(c.w1);
        }
    }
    return words;
}

DisplayListWalk walk_display_list(const uint8_t* rdram, uint32_t list, const DisplayListRules& rules) {
    DisplayListWalk walk;
    Walker(rdram, rules, walk).run(list);
    return walk;
}

// Pixels outside the map are ignored. The count adds up over rectangles, while the coordinates are
// those of the last one drawn.
void TextureRectangleCoverage::cover(uint32_t x, uint32_t y, int32_t s, int32_t t) {
    if (x >= kWidth || y >= kHeight) {
        return;
    }
    Pixel& p = pixels_[y * kWidth + x];
    p.count++;
    p.s = s;
    p.t = t;
}

namespace {

// First whole pixel at or after a 10.2 edge.
int32_t first_pixel(uint32_t edge) {
    // Rounds up to a whole pixel: edge 4 is 1.0 and gives 1, edge 5 is 1.25 and gives 8 >> 2 = 2.
    return static_cast<int32_t>((edge + 3) >> 2);
}

void rasterise(TextureRectangleCoverage& map, const DisplayCommand& rect, uint32_t half1, uint32_t half2) {
    const bool flip = op_of(rect.w0) == kTexRectFlip;
    // The first word holds the lower right corner and the second the upper left.
    const uint32_t xh = (rect.w0 >> 12) & 0xFFF, yh = rect.w0 & 0xFFF;
    const uint32_t xl = (rect.w1 >> 12) & 0xFFF, yl = rect.w1 & 0xFFF;
    const int32_t s0 = static_cast<int16_t>(half1 >> 16), t0 = static_cast<int16_t>(half1 & 0xFFFF);
    // The casts to int16_t keep the sign, so a mirrored rectangle steps backwards. A step of 1024
    // is one texel per pixel: 1024 / 32 = 32, which is 1.0 with five fraction bits.
    const int32_t dsdx = static_cast<int16_t>(half2 >> 16), dtdy = static_cast<int16_t>(half2 & 0xFFFF);
    const int32_t x0 = first_pixel(xl), y0 = first_pixel(yl);
    // The lower right edge is left out: edges 0 and 64 cover pixels 0 to 15, so rectangles that
    // share an edge do not overlap.
    for (int32_t y = y0; y < first_pixel(yh); y++) {
        for (int32_t x = x0; x < first_pixel(xh); x++) {
            // Steps are 5.10 per pixel; coordinates 10.5.
            const int32_t along_x = (x - x0) * dsdx / 32, along_y = (y - y0) * dtdy / 32;
            // A flipped rectangle runs s down the screen and t across it.
            const int32_t s = s0 + (flip ? along_y : along_x);
            const int32_t t = t0 + (flip ? along_x : along_y);
            map.cover(static_cast<uint32_t>(x), static_cast<uint32_t>(y), s, t);
        }
    }
    map.count_rectangle();
}

} // namespace

TextureRectangleCoverage texture_rectangle_coverage(const DisplayListWalk& walk) {
    TextureRectangleCoverage map;
    const std::vector<DisplayCommand>& c = walk.commands;
    // A rectangle without both halves directly behind it is skipped, which can happen when the
    // walk stopped partway through one.
    for (std::size_t i = 0; i + 2 < c.size(); i++) {
        const Op op = op_of(c[i].w0);
        if ((op == kTexRect || op == kTexRectFlip) && op_of(c[i + 1].w0) == kRdpHalf1 &&
            op_of(c[i + 2].w0) == kRdpHalf2) {
            rasterise(map, c[i], c[i + 1].w1, c[i + 2].w1);
        }
    }
    return map;
}

RgbImage coverage_image(const TextureRectangleCoverage& coverage) {
    constexpr uint32_t w = TextureRectangleCoverage::kWidth, h = TextureRectangleCoverage::kHeight;
    RgbImage image = make_rgb_image(w, h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            const uint32_t n = coverage.count(x, y);
            // A pixel drawn once shows the low bytes of s and t as red and green, so the colours
            // repeat every 256 / 32 = 8 texels. One drawn more than once turns white, and one
            // never drawn keeps the new image's colour.
            if (n == 1) {
                image.set(x, y, static_cast<uint8_t>(coverage.texel_s(x, y)),
                          static_cast<uint8_t>(coverage.texel_t(x, y)), 96);
            } else if (n > 1) {
                image.set(x, y, 255, 255, 255);
            }
        }
    }
    return image;
}

} // namespace xlate::test
