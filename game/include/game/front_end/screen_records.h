// The front end's screens: descriptors and element definitions of the
// overlay's data, the 36 screen records, the element records built for them,
// the screen driver's globals and the pad state the menus read.
#pragma once

#include <cstdint>

#include "game/engine/pads_records.h"
#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;

// The pad state the menus read, in the layout of a pad record.
struct MenuPad {
    static constexpr uint32_t size = 12;
    static constexpr Field<uint32_t, 0x0> status{};
    static constexpr Field<uint16_t, 0x4> held{};
    static constexpr Field<uint16_t, 0x6> pressed{};
    static constexpr Field<uint16_t, 0x8> repeat{}; // in place of the pad record's released buttons
    static constexpr Field<int8_t, 0xA> stick_x{};
    static constexpr Field<int8_t, 0xB> stick_y{};
};
static_assert(MenuPad::size == engine::PadRecord::size);
inline constexpr Block<MenuPad, 0x800E6308> kMenuPad{};

struct ScreenDescriptor {
    static constexpr uint32_t size = 12;
    static constexpr Field<uint32_t, 0x0> elements{}; // ElementDefinition array
    static constexpr Field<uint8_t, 0x4> view{};      // ScreenView index
    static constexpr Field<uint8_t, 0x5> element_count{};
    static constexpr Field<uint16_t, 0x6> title{};
    static constexpr Field<uint8_t, 0x8> cursor{};
    static constexpr Field<uint8_t, 0x9> position{}; // depth 384 x index
};

enum class DefinitionFlags : uint16_t {
    slot_mask = 0x00F0,
    no_bounce_scaling = 0x0200,
    never_opaque = 0x0800,
    no_highlight = 0x1000,
    bright_pulse = 0x4000,
    fixed_pulse = 0x8000,
};
struct ElementDefinition {
    static constexpr uint32_t size = 22;
    static constexpr Field<int16_t, 0x00> x{};
    static constexpr Field<int16_t, 0x02> y{};
    static constexpr Field<uint16_t, 0x04> scale{}; // x 1024
    // Neighbours for the cursor: element indices up, down, left, right.
    static constexpr Field<uint8_t, 0x06> up{};
    static constexpr Field<uint8_t, 0x07> down{};
    static constexpr Field<uint8_t, 0x08> left{};
    static constexpr Field<uint8_t, 0x09> right{};
    static constexpr Field<uint16_t, 0x0A> type{};
    static constexpr Field<uint16_t, 0x0C> help{};
    static constexpr Field<uint8_t, 0x0E> placement{};
    static constexpr Field<uint8_t, 0x0F> image_class{}; // low nibble also the value class
    static constexpr Field<int16_t, 0x10> linked{};      // -1 none
    static constexpr Field<int16_t, 0x12> action{};
    static constexpr Field<uint16_t, 0x14> flags{}; // DefinitionFlags
};

struct FrontEndScreen {
    static constexpr uint32_t size = 312;
    static constexpr Field<uint32_t, 0x00> descriptor{};
    static constexpr Field<int16_t, 0x04> cursor{};
    static constexpr Field<int16_t, 0x06> view{};
    static constexpr Field<int16_t, 0x08> position{};
    static constexpr Field<int16_t, 0x0A> last_row{}; // the button screen's leave row
    static constexpr Field<int16_t, 0x0C> x_offset{};
    static constexpr Field<int16_t, 0x0E> y_offset{};
    static constexpr Field<int16_t, 0x10> depth_offset{};
    static constexpr Field<uint32_t, 0x14> first_element{};
    static constexpr Field<int32_t, 0x20> held_record{};              // the record a dialog asks about
    static constexpr xlate::RecordAt<engine::SceneNode, 0x58> node{}; // kind 6
};
static_assert(FrontEndScreen::node.end <= FrontEndScreen::size);

enum class ElementFlags : uint16_t {
    invisible = 0x01,
    picked = 0x02,
    returning = 0x04,
    place_swap = 0x06,
    bouncing = 0x08,
    decided = 0x10,
    hidden = 0x20,
    dimmed = 0x40,
    pulse = 0x80,
    range_last = 0x0F00,
    range_first = 0xF000,
    single_slot = 0x2000, // a side's first slot when the side sends one participant
    // The cursor never rests on an element with one of these.
    not_for_cursor = invisible | picked | decided | dimmed,
};
// `ScreenElement`, 328 bytes per element, consecutive for a screen.
struct ScreenElement {
    static constexpr uint32_t size = 328;
    static constexpr Field<float, 0x00> x{};
    static constexpr Field<float, 0x04> y{};
    static constexpr Field<int16_t, 0x08> bounce{};
    static constexpr Field<uint16_t, 0x0A> flags{}; // ElementFlags
    static constexpr Field<uint8_t, 0x0C> target_slot{};
    static constexpr Field<uint8_t, 0x0D> slot{};
    static constexpr Field<uint8_t, 0x0E> clamped_slot{};
    static constexpr Field<uint8_t, 0x0F> bounce_steps{};
    static constexpr Field<int16_t, 0x10> slot_offset{};
    static constexpr Field<int16_t, 0x12> slot_velocity{};
    static constexpr Field<int16_t, 0x14> brightness{};
    static constexpr Field<uint8_t, 0x16> alpha{};
    static constexpr Field<uint8_t, 0x17> grey{};
    static constexpr Field<uint8_t, 0x18> brightness_speed{};
    static constexpr Field<uint8_t, 0x19> alpha_speed{};
    static constexpr Field<uint16_t, 0x1A> help{};
    static constexpr Field<float, 0x1C> scale{};
    static constexpr Field<uint16_t, 0x20> type{}; // high byte kind, low byte parameter
    static constexpr Field<uint16_t, 0x22> value{};
    static constexpr Field<uint32_t, 0x24> definition{};
    static constexpr xlate::RecordAt<engine::SceneNode, 0x68> node{}; // kind 3
    static constexpr Field<uint32_t, 0x144> linked{};
};
static_assert(ScreenElement::node.end <= ScreenElement::linked.offset);
inline constexpr uint32_t kElementCapacity = 640;

struct ElementPlacement {
    static constexpr uint32_t size = 16;
    static constexpr Field<uint32_t, 0x0> display_list{};
    static constexpr Field<uint32_t, 0x4> vertices{};
    static constexpr Field<uint16_t, 0x8> vertex_count{}; // low byte also the draw layer
    static constexpr xlate::ArrayField<int16_t, 0xA, 3> offset{};
};

// `ScreenView`, also called the grid placement record.
struct ScreenView {
    static constexpr uint32_t size = 16;
    static constexpr xlate::ArrayField<int16_t, 0x4, 3> translation{};
    static constexpr xlate::ArrayField<int16_t, 0xA, 3> angle{}; // degrees
};
using GridPlacement = ScreenView;

inline constexpr uint32_t kScreenCount = 36;
inline constexpr Block<FrontEndScreen, 0x800DD430, kScreenCount> kScreens{};

// The screen driver's words behind the screens.
struct ScreenDriver {
    static constexpr uint32_t size = 0x2CC;
    static constexpr Field<uint32_t, 0x00> element_buffer{};
    static constexpr Field<uint32_t, 0x04> current_screen{};
    static constexpr Field<uint32_t, 0x08> current_element{};
    static constexpr Field<uint32_t, 0x0C> list_buffer{};
    static constexpr Field<uint32_t, 0x10> list_pointer{};
    static constexpr Field<uint32_t, 0x14> list_half{};
    static constexpr Field<uint32_t, 0x18> vertex_buffer{};
    static constexpr Field<uint32_t, 0x1C> vertex_pointer{};
    static constexpr xlate::RecordAt<engine::SceneNode, 0x020> root_node{};      // 0x800E0030
    static constexpr xlate::RecordAt<engine::SceneNode, 0x100> highlight_node{}; // 0x800E0110
    static constexpr xlate::RecordAt<engine::SceneNode, 0x1E0> overlay_node{};   // 0x800E01F0
    static constexpr Field<int16_t, 0x2BC> element_count{};
    static constexpr Field<float, 0x2C0> zoom{};
    static constexpr Field<uint32_t, 0x2C4> fade{};
    static constexpr Field<uint8_t, 0x2C8> pulse{};
    static constexpr Field<uint8_t, 0x2CA> pulse_counter{};
};
inline constexpr Block<ScreenDriver, 0x800E0010> kScreenDriver{};
static_assert(kScreens.end == kScreenDriver.address, "the driver's words follow the screens");
static_assert(ScreenDriver::root_node.end <= ScreenDriver::highlight_node.offset &&
              ScreenDriver::highlight_node.end <= ScreenDriver::overlay_node.offset &&
              ScreenDriver::overlay_node.end <= ScreenDriver::element_count.offset);

// The pose the walk hands from an element's animation to its placement: a
// record on the walk's stack.
struct ElementPose {
    static constexpr uint32_t size = 28;
    static constexpr Field<float, 0x00> x{};
    static constexpr Field<float, 0x04> y{};
    static constexpr Field<float, 0x08> z{};
    static constexpr xlate::ArrayField<float, 0x0C, 3> angle{}; // degrees, in the order the matrix takes them
    static constexpr Field<float, 0x18> scale{};
};

// The initial slot table of the overlay's data: one record per element
// that starts away from its definition's slot, ended by a record of
// screen kLastScreen.
struct InitialSlot {
    static constexpr uint32_t size = 8;
    static constexpr Field<int16_t, 0x0> screen{};
    static constexpr Field<int16_t, 0x2> element{};
    static constexpr Field<int8_t, 0x5> value{};
};
inline constexpr int16_t kLastScreen = 35;

// The scene camera's depth, which the walk reads.
struct CameraDepth {
    static constexpr uint32_t size = 4;
    static constexpr Field<float, 0> z{};
};
inline constexpr Block<CameraDepth, 0x800E18F4> kCameraDepth{};

// Front-end scratch words that each screen sets up on entry. The views:
struct NameEntryState {
    static constexpr uint32_t size = 0x20;
    static constexpr Field<int32_t, 0x0> column{};
    static constexpr Field<int32_t, 0x4> row{};
    static constexpr Field<int32_t, 0x8> field{};
    static constexpr Field<int32_t, 0xC> text_cursor{};
    static constexpr Field<int32_t, 0x10> opened_from{}; // 15 when the variant edit opens the keyboard
    static constexpr Field<int32_t, 0x14> table_rows{};  // rows of the scrolling character table
    static constexpr Field<int32_t, 0x1C> copied_back{}; // 1 when a name was copied back
};
// The profile list's words: the list action waiting for its slot, a copy's
// source, and the record a finished match is stored into.
enum class ProfileAction : int32_t { none = 0, copy_from = 1, copy_to = 2, remove = 3 };
struct ProfileListState {
    static constexpr uint32_t size = 0x14;
    static constexpr Field<ProfileAction, 0x0> pending{};
    static constexpr Field<int32_t, 0x4> source{};
    static constexpr Field<int32_t, 0x10> target{};
};
struct NoticeWords {
    static constexpr uint32_t size = 16;
    static constexpr xlate::ArrayField<int32_t, 0, 4> word{};
};
struct PortListState {
    static constexpr uint32_t size = 0x30;
    static constexpr xlate::ArrayField<int32_t, 0x00, 4> cursor_row{};
    static constexpr xlate::ArrayField<int32_t, 0x10, 4> first_row{};
    static constexpr xlate::ArrayField<int32_t, 0x20, 4> list_state{};
};
struct PanelMarkers {
    static constexpr uint32_t size = 16;
    static constexpr xlate::ArrayField<int32_t, 0, 4> position{}; // -1 no marker
};
// The menus' words the element animation reads: a selected index, and the
// two place swaps of the current screen as element indices.
struct PlaceSwapWords {
    static constexpr uint32_t size = 0x28;
    static constexpr xlate::ArrayField<int32_t, 0x00, 2> side_rows{}; // the series screens' row word per side
    static constexpr Field<int32_t, 0x08> selected{};
    static constexpr xlate::ArrayField<int32_t, 0x10, 2> first{};
    static constexpr xlate::ArrayField<int32_t, 0x20, 2> partner{};
};
// The view the statistics overview was last filled for.
struct OverviewView {
    static constexpr uint32_t size = 0x24;
    static constexpr Field<int32_t, 0x20> view{};
};
inline constexpr uint32_t kScratchWords = 0x800E0670;
static_assert(kScratchWords + PlaceSwapWords::first.offset == 0x800E0680 &&
              kScratchWords + PlaceSwapWords::partner.offset == 0x800E0690);
// Row tables of the table screens, the per-port display words, and the
// shares of the category screens, all at 0x800E0518.
struct TableRows {
    static constexpr uint32_t size = 0x100;
    static constexpr xlate::ArrayField<int32_t, 0, 32> word{};
    // The two-pair tables' first pairs, or the record numbers of the
    // statistics tables, one a row.
    static constexpr xlate::ArrayField<int32_t, 0x80, 32> second_word{};
};
struct PortDisplayWords {
    static constexpr uint32_t size = 0x80;
    static constexpr xlate::ArrayField<int32_t, 0, 32> line{}; // 8 per port, (label << 4) | value
};
struct CategoryItems {
    static constexpr uint32_t size = 0x80;
    static constexpr xlate::ArrayField<int32_t, 0, 16, 8> ratio{};
    static constexpr xlate::ArrayField<int32_t, 4, 16, 8> share{};
};
// The share routine's thousandths, one a value.
struct ChartShares {
    static constexpr uint32_t size = 0x18;
    static constexpr xlate::ArrayField<int32_t, 0, 6> share{};
};
inline constexpr uint32_t kRowWords = 0x800E0518;

// The statistics screens' display words behind the row words: the profile
// overview's five, the ranking's character numbers (up to the list words at
// 0x800E0648) or the category's copied tally pairs.
struct OverviewWords {
    static constexpr uint32_t size = 0x14;
    static constexpr xlate::ArrayField<uint32_t, 0, 5> word{}; // total, three counts, ratio
};
struct RankingList {
    static constexpr uint32_t size = 0xB0;
    static constexpr xlate::ArrayField<int32_t, 0, 44> character{};
};
struct CategoryPairs {
    static constexpr uint32_t size = 0x80;
    static constexpr xlate::ArrayField<uint32_t, 0, 16, 8> count{};
    static constexpr xlate::ArrayField<uint32_t, 4, 16, 8> second{};
};
inline constexpr uint32_t kStatisticsWords = 0x800E0598;
static_assert(kStatisticsWords + RankingList::size == 0x800E0648);
static_assert(kRowWords + CategoryItems::size == kStatisticsWords);

// The share chart's boundaries in chart units, the seventh 0 when the chart
// has six sectors, and the chart's count of draws. Its selected sector is
// the cursor of screen kChartScreen: the sector's colour index + 1, 0 none.
// The eighth boundary closes an empty chart of six shares, whose seventh is 0.
struct ChartBoundaries {
    static constexpr uint32_t size = 0x20;
    static constexpr xlate::ArrayField<int32_t, 0, 8> boundary{};
};
inline constexpr Block<ChartBoundaries, 0x800E06C8> kChartBoundaries{};
// The tally record the category sums were last taken of, and the six sums.
inline constexpr xlate::Global<uint32_t, 0x800E06C0> kSummedTally{};
struct CategorySums {
    static constexpr uint32_t size = 0x30;
    static constexpr xlate::ArrayField<uint64_t, 0, 6> sum{};
};
inline constexpr Block<CategorySums, 0x800E06E8> kCategorySums{};
static_assert(kChartBoundaries.end == kCategorySums.address);
inline constexpr uint32_t kChartScreen = 26;
inline constexpr xlate::Global<int32_t, 0x800E02E0> kChartDraws{};
// The colour phase of the character grid's cursor, a word of the overlay's
// data that every draw of the grid moves on.
inline constexpr xlate::Global<int32_t, 0x800D4F68> kGridCursorPhase{};

} // namespace brx::front_end
