// The title scene frame by frame: the timer's fades and leaving with and
// without a button, the switch to the menus when the menu logic asks, the
// four-model script over a synthetic table, and the set-up's nodes, pairs
// and list block.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display_list/commands.h"
#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/scene_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/text_item_records.h"
#include "game/front_end/title_records.h"
#include "game/rom_data.h"
#include "list_opening.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

namespace e = brx::engine;
using xlate::read;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;

// The list block is 0x10000 bytes, two halves of 0x8000, so it ends at 0x80210000, below the
// models at 0x80220000 and the draw-record pool at 0x80240000. Keep that spacing if an address
// moves.
constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kModels = 0x80220000;
constexpr uint32_t kRecordPool = 0x80240000;

// Runs the title's routines by their game addresses against records written straight into RAM. The
// tests share the same globals, so SetUp puts the mode, the menu state, the frame count and the
// leave countdown back to their starting values.
class TitleScene : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        map();
        reset_trace();
        write(ram, kMenuGlobals.address, MenuGlobals::display_mode, kDisplayTitle);
        write(ram, kMenuGlobals.address, MenuGlobals::state, 0);
        write(ram, e::kTitleCounter.address, e::TitleCounter::count, 0);
        write(ram, kTitleWords.address, TitleWords::leave_countdown, 0);
        // The records get 1, 2, 3 and so on, never -1, so the -1 that expect_left looks for must
        // have been written by leaving.
        for (uint32_t i = 0; i < e::kPositions; i++) {
            write(ram, e::kPlayerSetup.address, e::PlayerSetup::record, i, static_cast<int32_t>(i + 1));
        }
    }
    // The result comes back unsigned: a routine's -1 reads as 0xFFFFFFFF, and callers that compare
    // signed values cast it first.
    uint32_t run(uint32_t address, const xlate::test::CallArgs& args = {}) {
        return xlate::test::call(xlate::get_function(address), ram, args).v0_u32();
    }
    // The field is read as an unsigned word, while the title's fades run below zero, so the cast
    // is what makes 0xFFFFFE00 compare as -512.
    int32_t fade() const { return static_cast<int32_t>(read(ram, kScreenDriver.address, ScreenDriver::fade)); }
    // Writes the first pad's record directly. The value stays for the frames that follow until a
    // test calls hold again, so hold(0) is how a button is let go.
    void hold(uint16_t buttons) { write(ram, e::kPadRecordBlock.at(0), e::PadRecord::held, buttons); }
    // The timer's result (the 2D step's was 7) and fade value, frame by frame.
    std::vector<std::pair<int32_t, int32_t>> frames(int count) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int f = 0; f < count; f++) {
            // The 7 stands for a result already decided before the timer runs. It matches none of
            // the timer's own answers, so a 7 coming back means passed through, a 0 means replaced
            // while the title holds, and a 1 means leaving.
            const auto result = static_cast<int32_t>(run(0x800C1970, regs(7)));
            out.emplace_back(result, fade());
        }
        return out;
    }
    // What leaving has to do whichever way it came about: the display mode goes to the screens,
    // the fade ends at -512, the player records are cleared to -1 and two option bytes are set.
    // Call it after the frame that returned 1.
    void expect_left() const {
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::display_mode), kDisplayScreens);
        EXPECT_EQ(fade(), -512);
        for (uint32_t i = 0; i < e::kPositions; i++) {
            EXPECT_EQ(read(ram, e::kPlayerSetup.address, e::PlayerSetup::record, i), -1) << i;
        }
        EXPECT_EQ(read(ram, e::kOptions.address, e::OptionBytes::general_1), 1);
        EXPECT_EQ(read(ram, e::kOptions.address, e::OptionBytes::hud_hidden), 1);
    }
};

TEST_F(TitleScene, WithoutAButtonItFadesInHoldsFadesOutAndLeavesOnFrame329) {
    hold(0x0F00); // the control pad's directions do not count
    const auto shown = frames(329);
    struct Frame {
        int t, result, fade;
    };
    // The rows sit on both sides of each change. The fade rises by 16 a frame, -511 + 16 = -495 on
    // frame 1 and -271 on frame 15, then settles at -256 rather than -255. From frame 304 it falls
    // as -256 - 16 * (t - 304): -352 on frame 310 and -496 on frame 319. Frame 320 would give -512
    // but stays at -511 until the leaving frame.
    for (const Frame& f : {Frame{1, 7, -495}, Frame{15, 7, -271}, Frame{16, 0, -256}, Frame{200, 0, -256},
                           Frame{303, 0, -256}, Frame{304, 7, -256}, Frame{310, 7, -352}, Frame{319, 7, -496},
                           Frame{320, 7, -511}, Frame{328, 7, -511}, Frame{329, 1, -512}}) {
        // Frames are counted from 1 and the vector from 0, hence the t - 1.
        EXPECT_EQ(shown[static_cast<std::size_t>(f.t - 1)], std::make_pair(f.result, f.fade)) << "frame " << f.t;
    }
    expect_left();
    // Leaving has already set this mode; writing it again keeps the next check independent of
    // that. With the screens showing, even a -1 has to come back unchanged.
    write(ram, kMenuGlobals.address, MenuGlobals::display_mode, kDisplayScreens);
    EXPECT_EQ(run(0x800C1970, regs(sx(0xFFFFFFFF))), 0xFFFFFFFFu) << "in the screens the result passes";
}

TEST_F(TitleScene, AButtonFromFrame77FadesOutOverSixteenFramesAndLeavesOnTheNext) {
    hold(0x8000);
    // The button is down from the first frame, so these 76 frames show that an early press is not
    // remembered as a countdown. The result is 0 and the fade -256 because frame 76 lies in the
    // holding stretch.
    const auto before = frames(76);
    EXPECT_EQ(before.back(), std::make_pair(0, -256)) << "ignored before frame 77";
    EXPECT_EQ(read(ram, kTitleWords.address, TitleWords::leave_countdown), 0);
    EXPECT_EQ(frames(1).back(), std::make_pair(0, -256)) << "frame 77 starts the countdown";
    // Letting go here shows that the countdown, once started, runs on without the button.
    hold(0);
    // Entry i has the fade -256 - 16 * (i + 1): -272 for entry 0, -496 for entry 14 and -512 for
    // entry 15. Entry 16 keeps -512 and changes the result to 1, which makes it frame 94 of the
    // scene.
    const auto after = frames(17);
    EXPECT_EQ(after[0], std::make_pair(7, -272));
    EXPECT_EQ(after[14], std::make_pair(7, -496));
    EXPECT_EQ(after[15], std::make_pair(7, -512)) << "the 16th frame after the press";
    EXPECT_EQ(after[16], std::make_pair(1, -512)) << "and it leaves on the 17th";
    expect_left();
}

TEST_F(TitleScene, TheMenusRequestFadesUpByEightAndTheFrameReaching255SwitchesToTheScreens) {
    record_only({0x80096654, 0x800B6778, 0x80096614});
    std::vector<uint32_t> halves; // where each frame's list starts in the block
    // The offset is taken during the call, because the write pointer moves on as the frame's list
    // grows. r4 holds the address of the pointer's cell; taking off the 8 bytes of the opening end
    // command and the block's address leaves 0 or 0x8000.
    on_call(0x8009611C, [&halves](uint8_t* rdram, xlate_context* ctx) {
        halves.push_back(xlate::rd_u32(rdram, static_cast<uint32_t>(ctx->r4)) - 8 - kBlock);
    });
    write(ram, kTitleList.address, TitleList::block, kBlock);
    write(ram, kTitleList.address, TitleList::half, 0);
    // 231 is three steps of 8 below 255, so the third frame after the request is the one that
    // reaches the limit: 239, 247, 255.
    write(ram, kScreenDriver.address, ScreenDriver::fade, static_cast<uint32_t>(231));
    EXPECT_EQ(run(0x800C1AC4), 0u);
    EXPECT_EQ(fade(), 231) << "nothing asked yet";
    // State 2 is the request. SetUp left the state at 0, which is why the frame before this kept
    // the fade at 231 and returned 0.
    write(ram, kMenuGlobals.address, MenuGlobals::state, 2);
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (int f = 0; f < 3; f++) {
        const auto result = static_cast<int32_t>(run(0x800C1AC4));
        shown.emplace_back(result, fade());
    }
    using Frames = std::vector<std::pair<int32_t, int32_t>>;
    // The switch happens in the same frame that reaches 255: that frame returns -1, and the mode
    // is already the screens' when it is read next.
    EXPECT_EQ(shown, (Frames{{0, 239}, {0, 247}, {-1, 255}}));
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::display_mode), kDisplayScreens);

    // Each frame draws into the other half, which starts with an end command.
    const uint32_t cell = xlate::address_of(kTitleList.address, TitleList::write_pointer);
    for (const TracedCall& t : trace()) {
        if (t.address == 0x8009611C) {
            EXPECT_EQ(t.a0, cell);
            EXPECT_EQ(t.a1, kTitleNodes.at(2));
        } else if (t.address == 0x80096654) {
            EXPECT_EQ(t.a1, kTitleNodes.at(1));
            EXPECT_EQ(t.a2, rom::kScreenViews.address);
        } else if (t.address == 0x80096614) {
            EXPECT_EQ(t.a0, 0u);
            EXPECT_EQ(t.a1, 240u);
        }
    }
    // Four entries for four frames, the one before the request included. The half is flipped
    // before drawing, so starting from half 0 the first list goes to 0x8000.
    EXPECT_EQ(halves, (std::vector<uint32_t>{0x8000, 0, 0x8000, 0}));
    EXPECT_EQ(ram.u32(kBlock), 0xB8000000u);
    EXPECT_EQ(ram.u32(kBlock + 0x8000), 0xB8000000u);
}

// The layers' and the highlight's lists, as the two nodes hold them, in both
// halves.
TEST_F(TitleScene, TheFramesListsPassTheWalk) {
    constexpr uint32_t kRequests = 0x80230000, kEmpty = 0x80231000, kOpening = 0x80232000;
    write(ram, kTextRequestBlock.address, TextRequestBlock::requests, kRequests);
    ram.fill(kRequests, 0x480, 0);
    ram.set_u8(kEmpty, 0);
    write(ram, kOverlayLayers.address, OverlayLayers::caption, kEmpty);
    ram.set_u32(rom::kTimeline.address, 0xFFFF0000);
    // These lists are called from the frame's own. An end command as their first word lets the
    // walk enter each one and come straight back.
    for (const auto& list : {rom::kLayerSetUpList, rom::kVertexDrawingEnd, rom::kHighlightList}) {
        ram.set_u32(list.address, display_list::end_list().w0);
    }
    // The curtains' list loads the eight slots they move.
    constexpr uint32_t kCurtainVertices = 0x80233000;
    // Eight vertices of 16 bytes make the 128 bytes. The load names them by physical address,
    // 0x00233000 here, so the top bits are masked off below.
    ram.fill(kCurtainVertices, 128, 0);
    ram.set_u32(rom::kCurtainList.address, display_list::vertex_load(0, 8));
    ram.set_u32(rom::kCurtainList.address + 4, kCurtainVertices & 0x1FFFFFFF);
    ram.set_u32(rom::kCurtainList.address + 8, display_list::end_list().w0);
    run(0x800965C4);
    record_only({0x800B6778});
    write(ram, kTitleList.address, TitleList::block, kBlock);
    write(ram, kScreenDriver.address, ScreenDriver::fade, static_cast<uint32_t>(-300));
    // Two frames, because consecutive frames use different halves and both must hold a list that
    // walks.
    for (int f = 0; f < 2; f++) {
        run(0x800C1AC4);
        for (const uint32_t n : {kTitleNodes.at(2), kTitleNodes.at(1)}) {
            const uint32_t list = read(ram, n, e::SceneNode::display_list);
            if (n == kTitleNodes.at(2)) {
                // The mask drops the half's own offset: 0x80208008 and 0x80200008 both give 8.
                // Node 2's list is the first in the half, so it starts right behind the 8-byte end
                // command; node 1's start depends on what was drawn before it.
                EXPECT_EQ(list & 0x7FFF, 8u) << "after the half's opening end";
            }
            // The curtains' vertices lie outside the list block, so their address and size are
            // handed to the walk.
            const auto walk = walk_called_list(ram, list, kOpening, {.vertex_blocks = {{kCurtainVertices, 128}}});
            EXPECT_TRUE(walk.ok()) << walk.error;
        }
    }
}

// Steps: 0 {1, requests 10 / 11, 2 frames / frame 3}, 1 {command c, 12 / 13,
// 1 frame / frame 4}, 2 the end. Model 0 leads pair 0, model 3 pair 1.
TEST_F(TitleScene, TheFourModelScriptLoopsAtTheEndAndResetsOnANegativeCommand) {
    using S = ScriptStep;
    using M = SceneModelRecord;
    // Writes the step's fields by name into the script table. Request 0 belongs to the first pair
    // of models, request 1 and frame 1 to the second.
    auto step = [this](uint32_t s, int16_t command, int16_t r0, int16_t duration, int16_t r1, int16_t frame1) {
        const uint32_t at = rom::kModelScript.address + S::size * s;
        write(ram, at, S::command, command);
        write(ram, at, S::request0, r0);
        write(ram, at, S::duration, duration);
        write(ram, at, S::request1, r1);
        write(ram, at, S::frame1, frame1);
    };
    auto model = [](uint32_t i) { return kModels + M::size * i; };
    // The same script runs with a positive and a negative command in step 1. The first pass leaves
    // the state at 1 and the models changed, so the loop body sets all of that up again.
    for (const int16_t command : {int16_t{1}, int16_t{-1}}) {
        SCOPED_TRACE(command);
        step(0, 1, 10, 2, 11, 3);
        step(1, command, 12, 1, 13, 4);
        step(2, 0, 0, 0, 0, 0);
        write(ram, kSceneWords.address, SceneWords::models, kModels);
        // A pair's lead is a model's id, not its index: 5 finds record 0 and 9 finds record 3,
        // which leaves records 1 and 2 as the followers.
        const int16_t ids[] = {5, 6, 8, 9};
        for (uint32_t i = 0; i < 4; i++) {
            write(ram, model(i), M::model, ids[i]);
            write(ram, model(i), M::animation_frame, int16_t{0});
        }
        write(ram, kTitleWords.address, TitleWords::script_step, 0);
        write(ram, kTitleWords.address, TitleWords::script_frames, 0);
        write(ram, kMenuGlobals.address, MenuGlobals::state, 0);
        write(ram, TitleWords::pairs.at(kTitleWords.address, 0), ModelPair::lead, 5);
        write(ram, TitleWords::pairs.at(kTitleWords.address, 1), ModelPair::lead, 9);
        write(ram, model(0), M::animation_frame, int16_t{40}); // the leader's frame, followed in step 0
        // Step 0 lasts two frames. This first one brings the frame count to 1, so the step goes on
        // and the follower copies the leader's 40.
        run(0x800C17BC);
        EXPECT_EQ(read(ram, model(1), M::animation_frame), 40);
        EXPECT_EQ(read(ram, kTitleWords.address, TitleWords::script_frames), 1);
        run(0x800C17BC); // step 1 starts
        EXPECT_EQ(read(ram, kTitleWords.address, TitleWords::script_step), 1);
        // A positive command gives the first pair frame 1, equal to the command, and the second
        // pair its frame 4, with requests 12 and 13. A negative one gives both pairs frame 0 and
        // request -1, and the step's other values go unused.
        const int16_t frame0 = command > 0 ? 1 : 0, frame1 = command > 0 ? 4 : 0;
        const int16_t request0 = command > 0 ? 12 : -1, request1 = command > 0 ? 13 : -1;
        for (uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(read(ram, model(i), M::animation_frame), i < 2 ? frame0 : frame1) << i;
            EXPECT_EQ(read(ram, model(i), M::animation_request), i < 2 ? request0 : request1) << i;
        }
        EXPECT_EQ(read(ram, TitleWords::pairs.at(kTitleWords.address, 1), ModelPair::frame), frame1);
        // Step 1 lasts one frame, so this call already reaches the step with command 0. Step 0 is
        // started again within the same call, which is why its request 10 and frame 3 show at
        // once.
        run(0x800C17BC); // step 2 ends the script: back to step 0, the menus asked for
        EXPECT_EQ(read(ram, kTitleWords.address, TitleWords::script_step), 0);
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::state), 1);
        EXPECT_EQ(read(ram, model(0), M::animation_request), 10);
        EXPECT_EQ(read(ram, model(3), M::animation_frame), 3);
        EXPECT_EQ(read(ram, model(2), M::animation_frame), 3) << "following model 3";
    }
}

TEST_F(TitleScene, TheSetUpBuildsTheNodesAndPairsAndTheReleaseFreesTheListBlock) {
    ram.set_u32(e::kDrawRecordPoolWord, kRecordPool);
    // Stands in for the allocation by returning a fixed block, so the pointer the set-up stores
    // can be compared.
    on_call(0x800007F4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kBlock); });
    record_only({0x800008FC});
    const uint32_t step0 = rom::kModelScript.address;
    // Four different halfwords, so a value read from the wrong place shows up. 0xFF06 has its top
    // bit set and must be sign-extended: 65286 - 65536 = -250, the second pair's start.
    ram.set_u16(step0, 0x0102);
    ram.set_u16(step0 + 2, 0x0304);
    ram.set_u16(step0 + 8, 0xFF06);
    ram.set_u16(step0 + 10, 0x0708);
    // A countdown left over from an earlier showing; the set-up has to clear it, or the title
    // would start out already leaving.
    write(ram, kTitleWords.address, TitleWords::leave_countdown, 9);
    run(0x800C1664);
    EXPECT_EQ(trace().at(0).address, 0x800007F4u);
    EXPECT_EQ(trace().at(0).a0, 0x10000u);
    EXPECT_EQ(read(ram, kTitleList.address, TitleList::block), kBlock);
    EXPECT_EQ(fade(), 255);
    EXPECT_EQ(read(ram, kTitleWords.address, TitleWords::leave_countdown), 0);

    // The tree is a root with a as its first child and b as a's sibling. Both children start with
    // the shared element vertices and list, and the frame routine later puts its own lists in
    // their place.
    const uint32_t root = kTitleNodes.at(0), a = kTitleNodes.at(1), b = kTitleNodes.at(2);
    EXPECT_EQ(read(ram, root, e::SceneNode::first_child), a);
    EXPECT_EQ(read(ram, a, e::SceneNode::next_sibling), b);
    for (const uint32_t n : {a, b}) {
        EXPECT_EQ(read(ram, n, e::SceneNode::parent), root);
        EXPECT_EQ(read(ram, n, e::SceneNode::vertices), rom::kElementNodeVertices.address);
        EXPECT_EQ(read(ram, n, e::SceneNode::display_list), rom::kElementNodeList.address);
        EXPECT_NE(read(ram, n, e::SceneNode::first_record), 0u);
    }

    struct Pair {
        float x, z;
        int32_t angle, start, request;
    };
    // The pairs mirror each other: x and z change sign and the angles are 2048 apart. Start and
    // request come from the script's first step, halfwords 0 and 1 for the first pair, 4 and 5 for
    // the second.
    const Pair pairs[] = {{200.0f, 200.0f, 2560, 0x0102, 0x0304}, {-200.0f, -200.0f, 512, -250, 0x0708}};
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t p = TitleWords::pairs.at(kTitleWords.address, i);
        EXPECT_EQ(read(ram, p, ModelPair::x), pairs[i].x);
        EXPECT_EQ(read(ram, p, ModelPair::y), 90.0f);
        EXPECT_EQ(read(ram, p, ModelPair::z), pairs[i].z);
        EXPECT_EQ(read(ram, p, ModelPair::angle), pairs[i].angle);
        EXPECT_EQ(read(ram, p, ModelPair::lead), -1);
        EXPECT_EQ(read(ram, p, ModelPair::start), pairs[i].start);
        EXPECT_EQ(read(ram, p, ModelPair::request), pairs[i].request);
        EXPECT_EQ(read(ram, p, ModelPair::frame), 0);
    }

    // Clearing the trace drops the set-up's calls, so a size of 1 proves that the release makes a
    // single recorded call, with the block the set-up stored.
    reset_trace();
    record_only({0x800008FC});
    run(0x800C1754);
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].a0, kBlock);
}

} // namespace
} // namespace brx::front_end::test
