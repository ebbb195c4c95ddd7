// Composed texts over synthetic messages ("M<n>"), separators ("[k]") and
// names: the time, the three-part number, the rule summary, the pairing of
// sides, the result line and joined names, written by the game's string
// routines; the cached forms' keys, the empty text and a text composed once.
// Every call's texts are checked to stay inside their buffers, which the
// game does not bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/front_end/number_text_records.h"
#include "game/front_end/number_texts.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "testsupport/hex.h"
#include "testsupport/text_buffers.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

namespace e = brx::engine;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kDst = 0x80130000;
constexpr uint32_t kTexts = 0x80131000; // messages and names, 0x20 apart
constexpr uint32_t kSlots = 0x80138000;
constexpr uint32_t kNames = 0x80140000; // by getter and argument

class NumberTexts : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        map();
        reset_trace();
        text(rom::kDigitCharacters.address, "0123456789ABCDEF");
        for (uint32_t n = 300; n < 900; n++) {
            ram.set_u32(rom::kMessages.address + 4 * n, message_text(n));
            text(message_text(n), "M" + std::to_string(n));
        }
        for (uint32_t k = 0; k < 9; k++) {
            text(rom::kTextSeparators.address + 4 * k, "[" + std::to_string(k) + "]");
        }
        for (uint32_t i = 0; i < 6; i++) {
            ram.set_u8(rom::kNameJoint.address + i, static_cast<uint8_t>("_with_"[i]));
        }
        ram.set_u8(rom::kNameJointEnd.address, 0);
        ram.set_u8(rom::kEmptyText.address, 0);
        write(ram, e::kTextWords.address, e::TextWords::strings, kSlots);
        ram.fill(kSlots, e::StringSlot::size * e::kStringSlotCount, 0);
        // Side i is "S<i>", entry m "E<m>", and in the two-sided class "{F<m>}".
        names(0x800A5C28, "S");
        names(0x800A5B1C, "E");
        names(0x800A5B50, "{F", "}");
    }
    void TearDown() override { EXPECT_TRUE(overruns.empty()) << testing::PrintToString(overruns); }
    static uint32_t message_text(uint32_t n) { return kTexts + 0x20 * (n - 300); }
    void text(uint32_t at, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); i++) {
            ram.set_u8(at + static_cast<uint32_t>(i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    void names(uint32_t getter, std::string prefix, std::string suffix = "") {
        on_call(getter, [this, getter, prefix, suffix](uint8_t*, xlate_context* ctx) {
            const uint32_t at = kNames + ((getter & 0xFF) << 6) + 0x10 * static_cast<uint32_t>(ctx->r4);
            text(at, prefix + std::to_string(ctx->r4) + suffix);
            ctx->r2 = sx(at);
        });
    }
    std::string read_text(uint32_t at) const {
        std::string s;
        while (ram.u8(at) != 0) {
            s += static_cast<char>(ram.u8(at++));
        }
        return s;
    }
    // The buffers a call may write past: the destination a formatter is
    // given (a slot's text in the game), the slots free before the call and
    // the caption's name buffers.
    uint32_t run(uint32_t address, const xlate::test::CallArgs& args, uint32_t dst = 0) {
        xlate::test::TextBuffers buffers(ram);
        if (dst != 0) {
            buffers.watch("destination", dst, e::StringSlot::text_capacity);
        }
        for (uint32_t i = 0; i < e::kStringSlotCount; i++) {
            const uint32_t slot = kSlots + e::StringSlot::size * i;
            if (xlate::read(ram, slot, e::StringSlot::key_a) == 0) {
                buffers.watch("slot " + std::to_string(i), slot + e::StringSlot::text, e::StringSlot::text_capacity);
            }
        }
        buffers.watch("name A", caption_frame() + CaptionFrame::name_a, CaptionFrame::name_capacity);
        buffers.watch("name B", caption_frame() + CaptionFrame::name_b, CaptionFrame::name_capacity);
        const uint32_t v0 = xlate::test::call(xlate::get_function(address), ram, args).v0_u32();
        for (std::string& overrun : buffers.overruns()) {
            overruns.push_back(std::move(overrun));
        }
        return v0;
    }
    static uint32_t caption_frame() { return xlate::test::kDefaultTestSp - CaptionFrame::size; }
    std::string format(uint32_t address, uint32_t a1, uint32_t a2 = 0) {
        ram.fill(kDst, 0x100, xlate::test::kUnwrittenByte);
        run(address, regs(kDst, a1, a2), kDst);
        return read_text(kDst);
    }
    uint32_t claimed() const {
        uint32_t n = 0;
        for (uint32_t i = 0; i < e::kStringSlotCount; i++) {
            n += xlate::read(ram, kSlots + e::StringSlot::size * i, e::StringSlot::key_a) != 0 ? 1 : 0;
        }
        return n;
    }
    void pair(uint32_t i, uint8_t result, int8_t code, uint8_t first, uint8_t second, int16_t minutes,
              int16_t seconds) {
        using P = e::SetupPairEntry;
        const uint32_t at = e::GameSetupRecord::pairs.at(e::kGameSetup.address, i);
        write(ram, at, P::result, result);
        write(ram, at, P::result_kind, static_cast<uint8_t>(code));
        write(ram, at, P::first, first);
        write(ram, at, P::second, second);
        write(ram, at, P::minutes, minutes);
        write(ram, at, P::seconds, seconds);
    }
    // What the text check found, every call's; left empty at the end.
    std::vector<std::string> overruns;
    void two_sided(bool on) {
        write(ram, e::kGameSetup.address, e::GameSetupRecord::mode, static_cast<uint16_t>(on ? 0x24 : 0x14));
    }
};

TEST_F(NumberTexts, TimesNumbersAndRuleSummariesWriteTheirPartsInOrder) {
    struct Case {
        uint32_t routine, a1, a2;
        std::string text;
    };
    const Case cases[] = {
        {0x8009489C, 0, 0, "M604[0]0M846"},
        {0x8009489C, 120, 0, "M604[0]2M845"},
        {0x8009489C, 61, 0, "M604[0]1M8451M846"},
        {0x8009489C, 59, 0, "M604[0]59M846"},
        {0x80094638, 123456789, 0, "2345M84167M84289M843"},
        {0x80094638, 7, 0, "0M8410M8427M843"},
        {0x800947B8, 0x0803, 0, "M796M547"},
        {0x800947B8, 0x0903, 0, ""},
        {0x800949FC, 0, 0, "[1]M318M324"},
        {0x800949FC, 0, 7, "[1]7M321M318M324"},
        {0x800949FC, 0x80, 0, "[1]M322M318M324"},
        {0x800949FC, 0x81, 0x80, "M323M325M318[2]M324"},
        {0x800949FC, 3, 5, "M3193M3205M321M318[2]M324"},
        {0x80094BFC, 0x9002, 0, "M733S1M737"},
        {0x80094BFC, 0x18001, 0, "M733S0M739"},
        {0x80094BFC, 0x4021, 0, "M732S0M734S1M738"},
        {0x80094BFC, 0x1012, 0, "M732S1M735S0M736"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << c.a1 << " " << c.a2);
        EXPECT_EQ(format(c.routine, c.a1, c.a2), c.text);
    }
    EXPECT_EQ(run(0x8009489C, regs(kDst, 61)), kDst + 17) << "the end of the text";
}

TEST_F(NumberTexts, TheResultLineNamesTheWinnerByClassAndEndsWithItsTime) {
    pair(2, 1, 2, 4, 5, 1, 5);
    const std::string time = "M604[0]1M8455M846";
    two_sided(false);
    EXPECT_EQ(format(0x80094DF0, 2), "M698[3]E4[4]" + time + "[6]M806[7]");
    pair(2, 2, -1, 4, 5, 1, 5);
    EXPECT_EQ(format(0x80094DF0, 2), "M698[3]E5[4]" + time + "[6]M803[7]");
    pair(2, 3, 2, 4, 5, 1, 5);
    EXPECT_EQ(format(0x80094DF0, 2), "M806[5]" + time + "[6]");
    // Two sides of two: entries 10 and 11, their marked parts joined.
    pair(2, 2, 0, 4, 5, 0, 30);
    two_sided(true);
    EXPECT_EQ(format(0x80094DF0, 2), "M698[3]F10_with_F11[4]M604[0]30M846[6]M804[7]");
}

TEST_F(NumberTexts, JoinedNamesKeepTheirMarkedPartsAroundTheJointAndEndOnItsClosingByte) {
    text(0x80136000, "x{Ann}y");
    text(0x80136020, "<Bo>b");
    ram.set_u8(rom::kNameJointEnd.address, '!');
    ram.fill(kDst, 0x40, 0);
    EXPECT_EQ(run(0x80094534, regs(kDst, 0x80136000, 0x80136020)), kDst + 11);
    EXPECT_EQ(read_text(kDst), "Ann_with_Bo!");
}

TEST_F(NumberTexts, CachedFormsKeyTheirTextsAndGiveTheEmptyTextForNothing) {
    const uint32_t empty = rom::kEmptyText.address;
    const uint32_t t = run(0x80094984, regs(0, 0));
    EXPECT_EQ(read_text(t), "M604[0]0M846");
    EXPECT_EQ(xlate::read(ram, t, e::StringSlot::key_a), 0x10000000u);
    EXPECT_EQ(xlate::read(ram, t, e::StringSlot::key_b), 3u);
    EXPECT_EQ(run(0x80094744, regs(0)), empty);
    EXPECT_EQ(run(0x80094828, regs(0)), empty);
    EXPECT_EQ(run(0x80094B94, regs(0, 0)), empty);
    EXPECT_EQ(claimed(), 1u) << "nothing asked of the cache for them";

    text(0x80136000, "{Ann}");
    text(0x80136020, "");
    EXPECT_EQ(run(0x800945A8, regs(0x80136000, 0x80136020)), empty);
    EXPECT_EQ(run(0x800945A8, regs(0x80136020, 0x80136000)), empty);
    text(0x80136020, "{Bo}");
    const uint32_t joined = run(0x800945A8, regs(0x80136000, 0x80136020));
    EXPECT_EQ(read_text(joined), "Ann_with_Bo");
    EXPECT_EQ(xlate::read(ram, joined, e::StringSlot::key_b), 0x80136020u);

    // Keys of the others: (x | y << 16, 4), (code, 5), (0x100 | i, 6).
    struct Key {
        uint32_t routine, a0, a1, key_a, key_b;
    };
    pair(1, 3, 0, 0, 1, 0, 9);
    for (const Key& k :
         {Key{0x80094744, 7, 0, 7, 1}, Key{0x80094828, 0x801, 0, 0x801, 2}, Key{0x80094B94, 3, 5, 0x50003, 4},
          Key{0x80094D94, 0x34021, 0, 0x4021, 5}, Key{0x80094F88, 1, 0, 0x101, 6}}) {
        const uint32_t slot = run(k.routine, regs(k.a0, k.a1));
        EXPECT_EQ(xlate::read(ram, slot, e::StringSlot::key_a), k.key_a) << std::hex << k.routine;
        EXPECT_EQ(xlate::read(ram, slot, e::StringSlot::key_b), k.key_b) << std::hex << k.routine;
    }
}

TEST_F(NumberTexts, ACachedTextIsComposedOnceAndAFullCacheGivesTheEmptyText) {
    const uint32_t first = run(0x80094D94, regs(0x4021));
    EXPECT_EQ(read_text(first), "M732S0M734S1M738");
    names(0x800A5C28, "T");
    text(message_text(732), "changed");
    EXPECT_EQ(run(0x80094D94, regs(0x4021)), first);
    EXPECT_EQ(read_text(first), "M732S0M734S1M738");

    for (uint32_t i = 0; i < e::kStringSlotCount; i++) {
        write(ram, kSlots + e::StringSlot::size * i, e::StringSlot::key_a, 0x9000 + i);
    }
    EXPECT_EQ(run(0x80094744, regs(5)), rom::kEmptyText.address);
}

// Names of advance pairs ("#Z" is 35 pixels; letters would need a font),
// measured as the caption measures them. Name B, over 224 pixels wide, is
// led by the single pair of a negative count.
TEST_F(NumberTexts, APairingCaptionCentresEachNameIn224Pixels) {
    auto advance = [](const std::string& s) {
        int32_t pixels = 0;
        for (std::size_t at = 0; at + 1 < s.size(); at += 2) {
            EXPECT_EQ(s[at], '#');
            const char c = s[at + 1];
            pixels += c <= '9' ? c - '0' : c - 'A' + 10;
        }
        return pixels;
    };
    auto width = [this](uint32_t name) {
        constexpr uint32_t kRecord = 0x80137000;
        write(ram, kRecord, e::TextBox::key, name);
        xlate::test::call(func_8002779C, ram, regs(kRecord, 8));
        return static_cast<int32_t>(xlate::read(ram, kRecord, e::TextBox::text_width));
    };
    const std::string a = "#Z#5", b = "#Z#Z#Z#Z#Z#Z#Z";
    on_call(0x800A5B1C, [this, a, b](uint8_t*, xlate_context* ctx) {
        text(kNames + 0x10 * static_cast<uint32_t>(ctx->r4), ctx->r4 == 4 ? a : b);
        ctx->r2 = sx(kNames + 0x10 * static_cast<uint32_t>(ctx->r4));
    });
    two_sided(false);
    pair(3, 1, 0, 4, 5, 0, 0);
    const std::string caption = format(0x80094FE8, 3);
    const int32_t wa = width(kNames + 0x40), wb = width(kNames + 0x50);
    ASSERT_LT(wa, 224);
    ASSERT_GT(wb, 224);
    const std::string rest = a + "[8]#0" + b;
    ASSERT_GT(caption.size(), rest.size());
    EXPECT_EQ(caption.substr(caption.size() - rest.size()), rest);
    EXPECT_EQ(advance(caption.substr(0, caption.size() - rest.size())), (224 - wa) / 2);
}

// The game bounds no name either: one of 64 bytes or more runs past its
// buffer into the second name's, which the caption then shows in its place.
TEST_F(NumberTexts, ANameRunningPastItsBufferIsCaught) {
    const std::string b = "#2";
    for (const int pairs : {32, 35}) {
        SCOPED_TRACE(2 * pairs);
        std::string overlong;
        for (int i = 0; i < pairs; i++) {
            overlong += "#1";
        }
        on_call(0x800A5B1C, [this, overlong, b](uint8_t*, xlate_context* ctx) {
            const uint32_t at = kNames + 0x100 * static_cast<uint32_t>(ctx->r4);
            text(at, ctx->r4 == 4 ? overlong : b);
            ctx->r2 = sx(at);
        });
        two_sided(false);
        pair(3, 1, 0, 4, 5, 0, 0);
        const std::string caption = format(0x80094FE8, 3);
        EXPECT_EQ(caption.find(overlong + "[8]"), std::string::npos) << caption;
        EXPECT_NE(caption.find(overlong.substr(0, 64) + b + "[8]"), std::string::npos) << caption;
        const uint32_t buffer = caption_frame() + CaptionFrame::name_a;
        EXPECT_EQ(overruns, std::vector<std::string>{"name A (" + xlate::test::hex(buffer) + ", 64 bytes)"});
        overruns.clear();
    }
}

// The game bounds no composed text; the slot check catches one that runs on:
// "1", the message, "0M842" and "0M843" put the zero past the slot's 128
// bytes from a message of 117.
TEST_F(NumberTexts, ATextRunningPastItsSlotIsCaught) {
    // Apart from the other messages, which 0x20 bytes apart it would cover.
    ram.set_u32(rom::kMessages.address + 4 * 841, 0x80136000);
    struct Case {
        uint32_t length;
        bool runs_past;
    };
    uint32_t value = 0, t = 0;
    for (const Case c : {Case{116, false}, Case{117, true}, Case{120, true}}) {
        SCOPED_TRACE(c.length);
        text(0x80136000, std::string(c.length, 'x'));
        value += 10000; // a key and a slot of its own
        t = run(0x80094744, regs(value));
        const uint32_t slot = (t - kSlots) / e::StringSlot::size;
        const std::string overrun = "slot " + std::to_string(slot) + " (" + xlate::test::hex(t) + ", 128 bytes)";
        EXPECT_EQ(overruns, c.runs_past ? std::vector<std::string>{overrun} : std::vector<std::string>{});
        overruns.clear();
    }
    EXPECT_NE(xlate::read(ram, t, e::StringSlot::key_a), value) << "its keys were overwritten";
}

} // namespace
} // namespace brx::front_end::test
