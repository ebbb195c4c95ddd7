// The overlay layers frame by frame: the driver's list for each kind of fade
// level, the curtains' motion, the picture fades, a synthetic timeline's
// colours and pictures, and the selection highlight's fade, scissor and
// black fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display_list/commands.h"
#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/scene_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/overlay_layers.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/text_item_records.h"
#include "game/rom_data.h"
#include "list_opening.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdp_model.h"
#include "xlate/calling.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::read;
using xlate::write;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

// Holds the address where the next display list command goes. The drawers take the cell's address,
// write at the position it holds and move it on, so after a call the cell marks the end of what
// was drawn.
constexpr uint32_t kCell = 0x80130000;
constexpr uint32_t kList = 0x80140000;
constexpr uint32_t kNode = 0x80150000;
constexpr uint32_t kTexels = 0x80160000;
constexpr uint32_t kRequests = 0x80170000;
constexpr uint32_t kEmpty = 0x80171000;
constexpr uint32_t kView1 = 0x80172000, kView2 = 0x80172010;
constexpr uint32_t kOpening = 0x80173000;
// The two pictures lie 0x20000 bytes apart, which leaves room for 480 x 240 = 115200 bytes of
// 8-bit texels each.
constexpr uint32_t kPicture219 = 0x80200000, kPicture220 = 0x80220000;

std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08X", v);
    return s;
}

// Runs single overlay routines by address and turns the list they write into short strings a test
// can compare. Marked functions leave only a mark in the list and the blit leaves its arguments in
// blits, so a frame's list shows the order and colours of the layers without the drawers' own
// commands.
class OverlayLayers_ : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        mark_only({0x8009104C, 0x80093880}); // the curtains' and the panel's own tests see their lists
        map();
        write(ram, kTextRequestBlock.address, TextRequestBlock::requests, kRequests); // all free
        ram.fill(kRequests, 0x480, 0);
        ram.set_u8(kEmpty, 0);
        write(ram, kOverlayLayers.address, OverlayLayers::caption, kEmpty);
        // The timeline test sets mode 0 before it expects the timeline inside a frame's list.
        write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 1);
        // The upper half of the word is the first record's start frame, -1 as a signed 16-bit
        // value, the same end mark the timeline test writes behind its own records.
        ram.set_u32(rom::kTimeline.address, 0xFFFF0000); // no timeline
        run(0x800965C4);
        // Answers every picture request with texels that are ready. A test that wants a picture
        // still loading answers 0 instead.
        on_call(0x800B769C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kTexels); });
        // Records the third and fourth arguments and five stack words: the texel size (1 for 8
        // bits, 0 for 4), x, y, the stride, the height, then the drawn width and height. The blit
        // draws nothing here, so only the colour set ahead of it reaches the list.
        on_call(0x80091208, [this](uint8_t* rdram, xlate_context* ctx) {
            std::vector<int32_t> w = {static_cast<int32_t>(ctx->r6), static_cast<int32_t>(ctx->r7)};
            for (uint32_t i = 0; i < 5; i++) {
                w.push_back(static_cast<int32_t>(xlate::stack_word(rdram, ctx, i)));
            }
            blits.push_back(w);
        });
    }
    uint32_t run(uint32_t address, const CallArgs& args = {}) {
        return xlate::test::call(xlate::get_function(address), ram, args).v0_u32();
    }
    // One frame's list: G_DLs, drawers' marks, fills (after the solid
    // combine) and the other colours, the scissor and the end.
    std::vector<std::string> frame(int32_t level) {
        // Each frame starts again at kList and overwrites the last one, so a list must be read
        // before the next frame runs.
        ram.set_u32(kCell, kList);
        run(0x8009611C, regs(kCell, kNode, sx(static_cast<uint32_t>(level))));
        return summary(kList);
    }
    // Reads commands of eight bytes from the given address up to the cell's position, not to an
    // end command, so a list left open can be read too. Called lists are named but not followed,
    // and commands without a branch here are dropped.
    std::vector<std::string> summary(uint32_t from) const {
        std::vector<std::string> out;
        bool solid = false;
        for (uint32_t at = from; at < ram.u32(kCell); at += 8) {
            const uint32_t w0 = ram.u32(at), w1 = ram.u32(at + 4);
            const uint32_t op = w0 >> 24;
            if (op == 0x06) {
                out.push_back("dl " + hex(w1));
            } else if (op == 0x00) {
                out.push_back("mark " + hex(w1));
            } else if (op == 0xFC) {
                // A primitive colour counts as a fill only when the last combine before it was the
                // solid one. The flag is cleared after one colour, so a second fill has to set its
                // combine again to be named a fill.
                solid = w0 == 0xFCFFFFFF;
            } else if (op == 0xFA) {
                out.push_back((solid ? "fill " : "colour ") + hex(w1));
                solid = false;
            } else if (op == 0xED) {
                out.push_back("scissor " + hex(w0) + " " + hex(w1));
            } else if (op == 0xB8) {
                out.push_back("end");
            }
        }
        return out;
    }
    // The list behind a frame's opening that sets the colour image, with the
    // overlay's static lists empty.
    xlate::test::DisplayListWalk walk() {
        // The drawers call these lists by fixed addresses. An end command as their first word lets
        // the walk enter and leave them at once.
        for (const auto& list : {rom::kLayerSetUpList, rom::kVertexDrawingEnd, rom::kHighlightList}) {
            ram.set_u32(list.address, dl::end_list().w0);
        }
        return walk_called_list(ram, kList, kOpening);
    }

    std::vector<std::vector<int32_t>> blits;
};

// Checks the order of the layers for each level and what the driver hands to the panel. Curtains
// come first, then the fills, then the panel, so the panel is never covered by the fade.
TEST_F(OverlayLayers_, TheDriversListFollowsTheFadeLevel) {
    // The panel is drawn here because its alpha is set. The later tests leave it alone, and their
    // frames hold no panel mark.
    write(ram, kOverlayLayers.address, OverlayLayers::panel_alpha, 200);
    const std::string start = "dl 000CE9C0", curtains = "mark 8009104C", panel = "mark 80093880";
    struct Case {
        int32_t level;
        std::vector<std::string> list;
        uint32_t grey;
    };
    // A negative level darkens: -100 gives black with alpha 0x64 = 100. At -256 the black is held
    // at 255 and a white fill of alpha 0 joins it. Above 255 the white fill stays at full alpha
    // and the excess goes to the panel as grey: 300 - 256 = 44.
    const Case cases[] = {
        {255, {start, curtains, "fill FFFFFFFF", panel, "end"}, 0},
        {0, {start, curtains, panel, "end"}, 0},
        {-100, {start, curtains, "fill 00000064", panel, "end"}, 0},
        {-256, {start, curtains, "fill 000000FF", "fill FFFFFF00", panel, "end"}, 0},
        {300, {start, curtains, "fill FFFFFFFF", panel, "end"}, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        reset_trace();
        mark_only({0x8009104C, 0x80093880});
        EXPECT_EQ(frame(c.level), c.list);
        // The scene node must get the start of the list, not the position after its last command.
        EXPECT_EQ(read(ram, kNode, engine::SceneNode::display_list), kList);
        ASSERT_FALSE(trace().empty());
        EXPECT_EQ(trace().back().address, 0x80093880u);
        EXPECT_EQ(trace().back().a1, c.grey);
        EXPECT_EQ(trace().back().a2, 200u);
        // The strings show only some commands, so the whole list is also walked and checked for
        // form.
        const auto checked = walk();
        EXPECT_TRUE(checked.ok()) << checked.error;
    }
}

TEST_F(OverlayLayers_, CurtainEdgesSpeedUpTowardTheirTargetsAndStopOnThem) {
    // Sets the targets of edges A and B. A target of -1 leaves that edge as it is.
    run(0x80096614, regs(100, sx(static_cast<uint32_t>(-1))));
    std::vector<int32_t> positions;
    for (int f = 0; f < 14; f++) {
        frame(0);
        positions.push_back(static_cast<int32_t>(run(0x80096634, regs(0))));
    }
    // The speed grows by one each frame: 1, 1 + 2 = 3, 3 + 3 = 6, up to 91 after thirteen frames.
    // The next step of 14 would reach 105, so the edge is held at its target of 100 and its speed
    // is cleared.
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66, 78, 91, 100}));
    EXPECT_EQ(read(ram, kOverlayLayers.address, OverlayLayers::speed_a), 0);
    EXPECT_EQ(static_cast<int32_t>(run(0x80096634, regs(1))), 240) << "target B was left alone";

    // A target moved the other way while the edge still moves snaps it there.
    run(0x80096614, regs(sx(static_cast<uint32_t>(-1)), 120));
    frame(0);
    frame(0);
    // Two frames from 240 toward 120 take 1 and then 2, which leaves 237 with the speed still set.
    // That is the state the reversal below needs.
    EXPECT_EQ(read(ram, kOverlayLayers.address, OverlayLayers::position_b), 237);
    run(0x80096614, regs(sx(static_cast<uint32_t>(-1)), 239));
    frame(0);
    EXPECT_EQ(read(ram, kOverlayLayers.address, OverlayLayers::position_b), 239);
    EXPECT_EQ(read(ram, kOverlayLayers.address, OverlayLayers::speed_b), 0);
}

TEST_F(OverlayLayers_, PictureFadesRiseByEightAndTheFirstFadesOutFromANegativeStart) {
    // Runs the given number of frames and keeps the last two digits of each picture colour, its
    // alpha. The first 13 characters are the word, its space and the six digits of red, green and
    // blue. A frame that draws no picture adds nothing, so the size tells how long the picture
    // showed.
    auto shown = [this](int frames) {
        std::vector<std::string> colours;
        for (int f = 0; f < frames; f++) {
            for (const std::string& s : frame(0)) {
                if (s.starts_with("colour")) {
                    colours.push_back(s.substr(13));
                }
            }
        }
        return colours;
    };
    write(ram, kOverlayLayers.address, OverlayLayers::picture_fade_1, 1);
    auto rising = shown(33);
    ASSERT_EQ(rising.size(), 33u);
    // The fade moves before it is drawn, so a start of 1 shows 9 first. After 31 frames it is 1 +
    // 248 = 249, and the next step, 257, is held at 255, where the picture stays.
    EXPECT_EQ(rising[0], "09");
    EXPECT_EQ(rising[1], "11");
    EXPECT_EQ(rising[30], "F9");
    EXPECT_EQ(rising[31], "FF");
    EXPECT_EQ(rising[32], "FF");
    ASSERT_EQ(blits.size(), 33u);
    EXPECT_EQ(blits[0], (std::vector<int32_t>{1, 0, 0, 480, 240, 480, 240})) << "8 bits over the whole frame";

    write(ram, kOverlayLayers.address, OverlayLayers::picture_fade_1, -255);
    auto falling = shown(34);
    // The start of -255 rises by eight too and its size is the alpha: 247, 239, down to 7. The
    // next step would pass zero, so it is held at 0 and drawn once more. The fade is then off, and
    // the last two of the 34 frames draw no picture.
    ASSERT_EQ(falling.size(), 32u);
    EXPECT_EQ(falling[0], "F7");
    EXPECT_EQ(falling[1], "EF");
    EXPECT_EQ(falling[30], "07");
    EXPECT_EQ(falling[31], "00");
    EXPECT_EQ(read(ram, kOverlayLayers.address, OverlayLayers::picture_fade_1), 0);

    write(ram, kOverlayLayers.address, OverlayLayers::picture_fade_2, 250);
    // 250 + 8 = 258 is held at 255 in the first frame. The first picture's fade is 0 by now, so
    // both colours come from the second.
    EXPECT_EQ(shown(2), (std::vector<std::string>{"FF", "FF"}));
    on_call(0x800B769C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    EXPECT_EQ(frame(0), (std::vector<std::string>{"dl 000CE9C0", "mark 8009104C", "end"})) << "still loading";
}

TEST_F(OverlayLayers_, TheTimelineMixesItsColoursAndFadesItsPicturesByFrame) {
    struct Record {
        int16_t first, faded_in, fade_out, last;
        uint16_t picture, stride, width, height;
        uint8_t r, g, b;
    };
    // The two records overlap from frame 25 to 30, so frame 27 has one picture fading out while
    // the next fades in.
    const Record records[] = {{0, 10, 20, 30, 500, 64, 60, 40, 200, 100, 50},
                              {25, 35, 45, 60, 501, 32, 30, 20, 10, 20, 30}};
    for (uint32_t k = 0; k < 2; k++) {
        const uint32_t at = rom::kTimeline.address + TimelineRecord::size * k;
        const Record& r = records[k];
        write(ram, at, TimelineRecord::first, r.first);
        write(ram, at, TimelineRecord::faded_in, r.faded_in);
        write(ram, at, TimelineRecord::fade_out, r.fade_out);
        write(ram, at, TimelineRecord::last, r.last);
        write(ram, at, TimelineRecord::picture, r.picture);
        write(ram, at, TimelineRecord::stride, r.stride);
        write(ram, at, TimelineRecord::width, r.width);
        write(ram, at, TimelineRecord::height, r.height);
        write(ram, at, TimelineRecord::colour, 0, r.r);
        write(ram, at, TimelineRecord::colour, 1, r.g);
        write(ram, at, TimelineRecord::colour, 2, r.b);
    }
    write(ram, rom::kTimeline.address + 2 * TimelineRecord::size, TimelineRecord::first, int16_t{-1});
    struct Case {
        int32_t t;
        std::string colour;
        std::vector<std::string> pictures;
    };
    // Alpha moves by 16 a frame: 5 x 16 = 80 = 0x50 at frame 5, and 255 - 7 x 16 = 143 = 0x8F for
    // the first picture at 27. Colours are weighted by those alphas over 256. Red at 5 mixes with
    // white, (255 x 175 + 200 x 80) / 256 = 236 = 0xEC, and red at 27 adds both records, (200 x
    // 143 + 10 x 32) / 256 = 112 = 0x70. At 50 the colour is already black while the second
    // picture still shows.
    const Case cases[] = {
        {5, "fill ECCDBDFF", {"colour 00000050"}},
        {15, "fill C86432FF", {"colour 000000FF"}},
        {27, "fill 703A1FFF", {"colour 0000008F", "colour 00000020"}},
        {50, "fill 000000FF", {"colour 000000AF"}},
        {310, "fill FFFFFFFF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        write(ram, engine::kTitleCounter.address, engine::TitleCounter::count, c.t);
        ram.set_u32(kCell, kList);
        run(0x80095C44, regs(kCell));
        EXPECT_EQ(summary(kList), std::vector<std::string>{c.colour});
        ram.set_u32(kCell, kList);
        blits.clear();
        run(0x80095A74, regs(kCell));
        // The two set-up lists are called even at frame 310, where no picture follows them.
        std::vector<std::string> want = {"dl 000CE9C0", "dl 000CEAC0"};
        want.insert(want.end(), c.pictures.begin(), c.pictures.end());
        EXPECT_EQ(summary(kList), want);
        EXPECT_EQ(blits.size(), c.pictures.size());
    }
    // Centred and unscaled, 4 bits.
    write(ram, engine::kTitleCounter.address, engine::TitleCounter::count, 5);
    blits.clear();
    run(0x80095A74, regs(kCell));
    // The picture of 60 by 40 is centred in the frame: (480 - 60) / 2 = 210 and (240 - 40) / 2 =
    // 100. The stride of 64 is passed apart from the drawn width of 60.
    EXPECT_EQ(blits, (std::vector<std::vector<int32_t>>{{0, 210, 100, 64, 40, 60, 40}}));

    // The attract sequence draws the timeline beneath and over the layers.
    write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 0);
    EXPECT_EQ(frame(0), (std::vector<std::string>{"dl 000CE9C0", "mark 8009104C", "fill ECCDBDFF", "dl 000CE9C0",
                                                  "dl 000CEAC0", "colour 00000050", "end"}));
}

// The game's rectangles end at x 479.0, and the RDP leaves a rectangle's
// right edge out, so the last column stays as it was.
TEST_F(OverlayLayers_, TheEightFillBandsCoverEveryLineOnce) {
    ram.set_u32(kCell, kList);
    // Red, green and blue travel in registers and alpha is the fifth argument, on the stack.
    // Together they make the primitive colour 0A141E28 checked at the end.
    run(0x800957A4, xlate::test::with_stack(regs(kCell, 10, 20, 30), {40}));
    // The filler leaves its list open, so an end command goes in at the cell's position before the
    // walk.
    ram.set_u32(ram.u32(kCell), dl::end_list().w0);
    const auto checked = walk();
    ASSERT_TRUE(checked.ok()) << checked.error;
    xlate::test::RdpModel model(ram, {});
    const auto ran = model.run(checked.commands);
    ASSERT_TRUE(ran.ok()) << ran.error;
    for (uint32_t y = 0; y < 240; y++) {
        for (uint32_t x = 0; x < 480; x++) {
            // The count must be exactly one: a gap would leave a line unfaded, and an overlap
            // would blend a translucent fill into the same line twice.
            ASSERT_EQ(model.canvas().at(x, y).count, x < 479 ? 1u : 0u) << x << ", " << y;
        }
    }
    EXPECT_EQ(model.primitive_colour(), 0x0A141E28u);
}

TEST_F(OverlayLayers_, EachPictureFadeShowsItsPictureOverTheWholeFrame) {
    constexpr uint32_t kBytes = 480 * 240;
    // Neighbouring texels differ by 3 across and 5 down, modulo 256, so a shift by one pixel or
    // line fails the comparison. The salt sets the two pictures apart at every point.
    auto texel = [](uint32_t x, uint32_t y, uint32_t salt) { return static_cast<uint8_t>(x * 3 + y * 5 + salt); };
    for (uint32_t y = 0; y < 240; y++) {
        for (uint32_t x = 0; x < 480; x++) {
            ram.set_u8(kPicture219 + 480 * y + x, texel(x, y, 0));
            ram.set_u8(kPicture220 + 480 * y + x, texel(x, y, 0x55));
        }
    }
    // The loader answers only for the picture the fade asks for.
    auto shows = [&](uint32_t picture, uint32_t image, uint32_t salt) {
        SCOPED_TRACE(picture);
        reset_trace();
        mark_only({0x8009104C, 0x80093880});
        // The blit's recorder from SetUp is not set up again after the reset, because this check
        // needs the rectangles the blit itself draws.
        on_call(0x800B769C, [picture, image](uint8_t*, xlate_context* ctx) {
            ctx->r2 = static_cast<uint32_t>(ctx->r5) == picture ? sx(image) : 0;
        });
        frame(0);
        const auto checked = walk();
        ASSERT_TRUE(checked.ok()) << checked.error;
        xlate::test::RdpModel model(ram, {{image, kBytes}});
        const auto ran = model.run(checked.commands);
        ASSERT_TRUE(ran.ok()) << ran.error;
        // The blit's rectangles end one pixel short of the picture's right
        // and lower edges, so the last column and line stay as they were.
        for (uint32_t y = 0; y < 240; y++) {
            ASSERT_EQ(model.canvas().at(479, y).count, 0u) << y;
            for (uint32_t x = 0; x < 479; x++) {
                if (y == 239) {
                    ASSERT_EQ(model.canvas().at(x, y).count, 0u) << x;
                    continue;
                }
                ASSERT_EQ(model.canvas().at(x, y).texel, texel(x, y, salt))
                    << x << ", " << y << "\n"
                    << model.canvas().texel_rows(x > 8 ? x - 8 : 0, y > 2 ? y - 2 : 0, 16, 4);
            }
        }
        EXPECT_EQ(model.primitive_colour(), 9u) << "black at the fade's first alpha";
    };
    // Both fades start at 1, so each first frame shows alpha 1 + 8 = 9. An ASSERT inside the
    // lambda leaves only the lambda, so the second picture is still tried when the first fails.
    write(ram, kOverlayLayers.address, OverlayLayers::picture_fade_1, 1);
    shows(219, kPicture219, 0);
    write(ram, kOverlayLayers.address, OverlayLayers::picture_fade_1, 0);
    write(ram, kOverlayLayers.address, OverlayLayers::picture_fade_2, 1);
    shows(220, kPicture220, 0x55);
}

TEST_F(OverlayLayers_, TheHighlightFadesOutJumpsAndFadesInInsideTheCurtains) {
    write(ram, kHighlight.address, Highlight::view, kView1);
    write(ram, kHighlight.address, Highlight::alpha, 255);
    write(ram, kView2, ScreenView::translation, 0, int16_t{10});
    // Draws the highlight once for the given view, from a fresh list, and returns its alpha.
    auto step = [this](uint32_t view) {
        ram.set_u32(kCell, kList);
        return static_cast<int32_t>(run(0x80096654, regs(kCell, kNode, view)));
    };
    // While the asked view is the one already highlighted, full alpha stays at 255.
    EXPECT_EQ(step(kView1), 255);
    std::vector<int32_t> alphas;
    for (int f = 0; f < 34; f++) {
        alphas.push_back(step(kView2));
    }
    // The fade out takes eight a frame: 247 first, 255 - 31 x 8 = 7 after 31 frames, then 0
    // instead of -1. The highlight has taken the new view by the end, and alpha climbs again by
    // eight.
    EXPECT_EQ(alphas[0], 247);
    EXPECT_EQ(alphas[30], 7);
    EXPECT_EQ(alphas[31], 0);
    EXPECT_EQ(read(ram, kHighlight.address, Highlight::view), kView2);
    EXPECT_EQ(alphas[32], 8);
    EXPECT_EQ(alphas[33], 16);
    EXPECT_EQ(read(ram, kNode, engine::SceneNode::display_list), kList);

    const std::string list = "dl 000CED90";
    struct Case {
        int16_t a, b;
        int32_t state;
        std::vector<std::string> words;
    };
    // Scissor coordinates count quarter pixels: edge 20 gives 0x50 = 80, edge 200 gives 0x320 =
    // 800 and the width 480 gives 0x780. Where the edges meet at 120 the scissor is empty, all
    // zeros. State -4 puts a black fill ahead of the highlight's list.
    const Case cases[] = {
        {20, 200, 0, {list, "scissor ED000050 00780320", "end"}},
        {120, 120, 0, {list, "scissor ED000000 00000000", "end"}},
        {0, 240, -4, {"fill 000000FF", list, "scissor ED000000 007803C0", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        // The positions are written directly, since this drawer reads the edges but does not move
        // them.
        write(ram, kOverlayLayers.address, OverlayLayers::position_a, c.a);
        write(ram, kOverlayLayers.address, OverlayLayers::position_b, c.b);
        write(ram, kSceneWords.address, SceneWords::scene_state, c.state);
        step(kView2);
        EXPECT_EQ(summary(kList), c.words);
        const auto checked = walk();
        EXPECT_TRUE(checked.ok()) << checked.error;
    }
}

} // namespace
} // namespace brx::front_end::test
