// Model loads through the file table: record bytes, vertex expansion and the
// exact words of the face and main lists for the face and vertex counts at
// the edges, each list walked by the display-list checker after its loads.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_rom_fixture.h"
#include "game/engine/model_records.h"
#include "game/engine/models.h"
#include "testsupport/display_list_checker.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using engine::ModelRecord;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// The record and the hand-built wrapper list sit 0x100 bytes apart in emulated memory. kSync and
// kEnd are first words of two-word commands; each is followed by a 0 word in the lists below.
constexpr uint32_t kRecord = 0x80100000;
constexpr uint32_t kWrapper = 0x80100100;
constexpr uint32_t kEnd = 0xB8000000;
constexpr uint32_t kSync = 0xE7000000;

// Fixed header values that the checks below rely on: scale_minus_one 1 means a scale of 2,
// bound_counts 0x35 comes back as the range counts 3 and 5, x_base 1 shifts x by 16, and
// texture_bases 0x21 gives bases of 0x20 for s and 0x10 for t. Changing one changes the expected
// numbers in both tests.
ModelFileFields model(uint32_t vertices, std::vector<std::array<uint8_t, 3>> faces) {
    ModelFileFields f;
    f.scale_minus_one = 1;
    f.bound_counts = 0x35;
    f.x_base = 1;
    f.texture_bases = 0x21;
    for (uint32_t i = 0; i < vertices; i++) {
        // Bytes in order x, y, z, s, t, red, green, blue. Only x differs between vertices,
        // counting up from -3.
        f.vertices.push_back({static_cast<int8_t>(-3 + static_cast<int>(i)), 2, -1, 4, 0, 10, 20, 30});
    }
    f.faces = std::move(faces);
    return f;
}

// Copies consecutive words into a vector, so a mismatch prints the whole list and not just one
// word.
std::vector<uint32_t> words(const xlate::test::Rdram& ram, uint32_t at, std::size_t count) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < count; i++) {
        out.push_back(ram.u32(at + 4 * static_cast<uint32_t>(i)));
    }
    return out;
}

struct ModelCase {
    const char* name;
    ModelFileFields file;
    std::vector<uint32_t> faces; // the face list's words; empty: no list
    std::vector<uint32_t> cull;  // the main list's G_CULLDL words, if any
};

TEST(Models, FaceAndVertexCountsGiveExactlyTheirListWords) {
    // The file holds one face but states a count of 128, which must give no lists, just as a count
    // of 0 does.
    ModelFileFields face_count_128 = model(3, {{0, 1, 2}});
    face_count_128.face_count_override = 128;
    // Vertex indices are stored doubled, so face {0, 1, 2} becomes 0x000204, and 0x85 loses its
    // top bit and becomes 0x0A. Faces go in pairs under 0xB1, and an odd last one gets its own
    // 0xBF command. The cull's second word is twice the vertex count, 12 for six vertices, and is
    // expected for 1 to 8 vertices but not for 0 or 9.
    const ModelCase cases[] = {
        {"F = 0", model(3, {}), {}, {}},
        {"F = 1, face byte 0x85 is vertex 5",
         model(6, {{0x85, 1, 2}}),
         {0xBF000000, 0x000A0204, kSync, 0, kEnd, 0},
         {0xBE000000, 12}},
        {"F = 2", model(3, {{0, 1, 2}, {2, 1, 0}}), {0xB1000204, 0x00040200, kSync, 0, kEnd, 0}, {0xBE000000, 6}},
        {"F = 3, V = 9 has no cull",
         model(9, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}),
         {0xB1000204, 0x0006080A, 0xBF000000, 0x000C0E10, kSync, 0, kEnd, 0},
         {}},
        {"V = 8 is culled",
         model(8, {{7, 6, 5}, {0, 1, 2}}),
         {0xB10E0C0A, 0x00000204, kSync, 0, kEnd, 0},
         {0xBE000000, 16}},
        {"V = 0", model(0, {{0, 0, 0}}), {0xBF000000, 0, kSync, 0, kEnd, 0}, {}},
        {"F = 128", face_count_128, {}, {}},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        xlate::test::Rdram ram;
        load_file_rom(ram, FileTableWriter().compressed(7, model_file(c.file)));
        // The filler shows which fields the load leaves alone: texture_width must still read
        // 0xCCCC afterwards, which is -13108 as a signed halfword.
        ram.fill(kRecord, ModelRecord::size, 0xCC);
        call(func_80005E44, ram, regs(sx(kRecord)));
        call(func_80005E7C, ram, regs(sx(kRecord), 7));
        const uint8_t* m = ram.base();
        const uint32_t v = static_cast<uint32_t>(c.file.vertices.size());
        EXPECT_EQ(xlate::read(m, kRecord, ModelRecord::loaded), 1);
        EXPECT_EQ(xlate::read(m, kRecord, ModelRecord::vertex_count), static_cast<int8_t>(v));
        EXPECT_EQ(xlate::read(m, kRecord, ModelRecord::first_range_count), 3);
        EXPECT_EQ(xlate::read(m, kRecord, ModelRecord::second_range_count), 5);
        EXPECT_EQ(xlate::read(m, kRecord, ModelRecord::lit), 0);
        EXPECT_EQ(xlate::read(m, kRecord, ModelRecord::texture_width), int16_t(0xCCCC - 0x10000));
        const uint32_t vertices = xlate::read(m, kRecord, ModelRecord::vertices);
        EXPECT_EQ(vertices != 0, v > 0);
        const uint32_t faces = xlate::read(m, kRecord, ModelRecord::face_list);
        const uint32_t main = xlate::read(m, kRecord, ModelRecord::display_list);
        // Without a usable face count both list pointers must be null, not point at an empty list.
        if (c.faces.empty()) {
            EXPECT_EQ(faces, 0u);
            EXPECT_EQ(main, 0u);
            continue;
        }
        EXPECT_EQ(words(ram, faces, c.faces.size()), c.faces);
        // The optional cull comes first, then the fixed setup words. The last command branches to
        // the face list without a return, so the face list's end also ends the main list. The mask
        // turns the pointer into a physical address.
        std::vector<uint32_t> expected_main = c.cull;
        expected_main.insert(expected_main.end(),
                             {0xB900031D, 0x0F0A4000, 0xFC45FE8B, 0xFFFFF9FC, 0x06010000, faces & 0x7FFFFFFF});
        EXPECT_EQ(words(ram, main, expected_main.size()), expected_main);
        if (v == 0) {
            continue; // nothing to draw the triangle with
        }
        // A matrix (G_MTX of the zeros at 0x80120000), G_VTX of the record's
        // vertices into slot 0, a call of the main list, a full sync.
        const uint32_t load = 0x04000000 | (v << 10) | (v * 16 - 1);
        // For three vertices the load word is 0x04000C2F: 3 << 10 is 0xC00 and the length less one
        // is 47, or 0x2F.
        ram.set_words(kWrapper,
                      {0x01020040, 0x00120000, load, vertices & 0x7FFFFFFF, 0x06000000, main, 0xE9000000, 0, kEnd, 0});
        const auto walk = xlate::test::walk_display_list(m, kWrapper, {.vertex_blocks = {{vertices, v * 16}}});
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
}

TEST(Models, VerticesAreScaledAroundTheirBasesWithAQuarterTexel) {
    xlate::test::Rdram ram;
    ModelFileFields f = model(2, {{0, 1, 0}});
    f.lit = true;
    f.y_base = -2;
    // Extreme bytes, to show that the sums are made wider than a byte: x gives 286 and y gives
    // -320, and s 255 must count as unsigned.
    f.vertices[1] = {127, -128, 5, 255, 15, 1, 2, 3};
    load_file_rom(ram, FileTableWriter().plain(7, model_file(f)));
    call(func_80005E44, ram, regs(sx(kRecord)));
    call(func_80005E7C, ram, regs(sx(kRecord), 7));
    const uint32_t v = xlate::read(ram.base(), kRecord, ModelRecord::vertices);
    EXPECT_EQ(xlate::read(ram.base(), kRecord, ModelRecord::lit), 0x80);
    // x byte -3, base 1, scale 2: (-3 + 16) x 2 = 26; s byte 4 with bases 0x21: 0x488, t base 16: 0x208.
    EXPECT_EQ(ram.s16(v), 26);
    // The y base of -2 counts as -32, just as the x base of 1 counts as 16.
    EXPECT_EQ(ram.s16(v + 2), (2 - 32) * 2);
    EXPECT_EQ(ram.s16(v + 4), -2);
    EXPECT_EQ(ram.u16(v + 6), 0);
    // (4 + 0x20) << 5 is 0x480; the added 8 is a quarter of a texel in units of 1/32.
    EXPECT_EQ(ram.u16(v + 8), 0x488);
    EXPECT_EQ(ram.u16(v + 10), 0x208);
    EXPECT_EQ(ram.bytes(v + 12, 4), (Bytes{10, 20, 30, 255}));
    EXPECT_EQ(ram.s16(v + 16 + 0), (127 + 16) * 2);
    EXPECT_EQ(ram.s16(v + 16 + 2), (-128 - 32) * 2);
    EXPECT_EQ(ram.u16(v + 16 + 8), ((255 + 0x20) << 5) | 8);
    EXPECT_EQ(ram.u16(v + 16 + 10), ((15 + 16) << 5) | 8);
    EXPECT_EQ(ram.bytes(v + 16 + 12, 4), (Bytes{1, 2, 3, 255}));
}

} // namespace

} // namespace brx::test
