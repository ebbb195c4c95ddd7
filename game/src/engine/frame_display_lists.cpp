// The frame's display lists: the draw list collected by layer and kind into
// the table of the frame's matrix slot, and the lists built from that table,
// each opened with the frame's state, filled with the records' matrices,
// vertex loads and list calls, closed, and handed to the scheduler as one
// graphics task in the next of the four list buffers.
#include "game/engine/frame.h"

#include <cstddef>
#include <cstdio>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/frame_records.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler.h"
#include "game/engine/scheduler_records.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "kestrel/os_task.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using kestrel::OSTaskRecord;
using xlate::rd_s16;
using xlate::rd_u32;
using xlate::wr_u32;

namespace {

// ---- Command words of the graphics microcode -----------------------------------

namespace dl = display_list;

constexpr uint32_t kMoveWordSegment0 = dl::set_segment(0);
constexpr uint32_t kMoveWordSegment1 = dl::set_segment(1);
constexpr uint32_t kMoveWordPerspNorm = dl::move_word(dl::kMoveWordPerspNorm, 0);
constexpr uint32_t kCallList = dl::display_list_call();
constexpr uint32_t kSetUpListAddress = dl::segmented(1, 16);
constexpr uint32_t kFrameWidth = 480;
constexpr uint32_t kColourImage = dl::colour_image(dl::kImageFormatRgba, dl::kImageSize16, kFrameWidth);
constexpr uint32_t kTexture = dl::command(dl::kTexture) | 1; // on, tile 0, level 0
constexpr uint32_t kTextureFullScale = 0xFFFFFFFF;
constexpr uint32_t kClearGeometryMode = dl::command(dl::kClearGeometry);
constexpr uint32_t kClearedGeometry = 0x001F3205;
constexpr uint32_t kSetGeometryMode = dl::command(dl::kSetGeometry);
constexpr uint32_t kShadeSmoothCullBack = 0x00002204;
constexpr uint32_t kCycleType = dl::other_mode_h(20, 2);
constexpr uint32_t kCycleOne = 0x00000000;
constexpr uint32_t kCycleFill = 0x00300000;
constexpr uint32_t kEnvColour = dl::command(dl::kEnvColour);
constexpr uint32_t kOpaqueBlack = 0x000000FF;
constexpr uint32_t kTextureLut = dl::other_mode_h(14, 2);
constexpr uint32_t kTextureLutRgba16 = 0x00008000;
constexpr uint32_t kRenderMode = dl::other_mode_l(3, 29);
constexpr uint32_t kFillColour = dl::command(dl::kFillColour);
constexpr uint32_t kClearColour = 0x00010001;
constexpr uint32_t kPipeSync = dl::command(dl::kPipeSync);
constexpr uint32_t kFullSync = dl::command(dl::kFullSync);
constexpr uint32_t kEndList = dl::command(dl::kEndList);
constexpr int32_t kVerticesPerLoad = 32;
constexpr uint32_t kCommandBytes = dl::kCommandBytes;

// The clear fills the frame in 15 bands of 16 lines.
constexpr uint32_t kClearBands = 15;
constexpr uint32_t kClearBandLines = 16;
// The clear sequence: cycle type, render mode, colour, the bands, a sync.
constexpr uint32_t kClearCommands = 3 + kClearBands + 1;
// The most a close writes: pipe sync, colour image, clear, full sync, end.
constexpr uint32_t kClosingBytes = (2 + kClearCommands + 2) * kCommandBytes;

// ---- Graphics task --------------------------------------------------------------

constexpr uint32_t kTaskFlags = 2;
constexpr uint32_t kBootMicrocode = 0x80029B80;
constexpr uint32_t kBootMicrocodeSize = 0xD0;
constexpr uint32_t kNodeMicrocode = rom::kNodeMicrocode.address; // kind 0
constexpr uint32_t kNodeMicrocodeData = rom::kNodeMicrocodeData.address;
constexpr uint32_t kRangeMicrocode = rom::kRangeMicrocode.address; // any other kind
constexpr uint32_t kRangeMicrocodeData = rom::kRangeMicrocodeData.address;
constexpr uint32_t kMicrocodeSize = 0x1000;
constexpr uint32_t kMicrocodeDataSize = 0x800;
constexpr uint32_t kOutputBufferEnd = 0x4000; // the size word is the buffer's end
// SchedulerTask flags: RSP then RDP; the last list also ends the frame and
// swaps to its framebuffer.
constexpr uint32_t kListTaskFlags = kTaskUnitsRspThenRdp;
constexpr uint32_t kLastListTaskFlags =
    kTaskUnitsRspThenRdp | xlate::bits(TaskFlags::last_of_frame) | xlate::bits(TaskFlags::swap);

// The OSTask of a list buffer's SchedulerTask.
constexpr uint32_t os_task(uint32_t buffer) {
    return SchedulerTask::task.at(DisplayListBuffer::task.at(buffer));
}

// ---- Collection ---------------------------------------------------------------------

// Layers of the frame in drawing order, with the kind each takes.
struct LayerKind {
    uint32_t layer;
    DrawRecordKind kind;
};
constexpr LayerKind kCollectionOrder[] = {
    {0, DrawRecordKind::node}, {0, DrawRecordKind::range}, {6, DrawRecordKind::node},
    {3, DrawRecordKind::node}, {5, DrawRecordKind::range}, {5, DrawRecordKind::node},
};
// Kind-1 records of any drawn layer but 0 are collected with layer 5.
constexpr uint8_t kRangeLayer = 5;
constexpr uint8_t kLayerCompareMask = static_cast<uint8_t>(~kSceneLayerIgnoredBit);

// Frame of a routine here that passes no stack arguments.
constexpr uint32_t kOwnFrame = 0x20;
constexpr uint32_t kListFrame = 0x28;
constexpr uint32_t kListPositionSlot = 0x24;

// The draw list's count as the loops use it: never past its 512 entries.
int32_t draw_list_count(const uint8_t* rdram) {
    const int32_t count = xlate::read(rdram, kDrawListCount);
    if (count < 0) {
        return 0;
    }
    return count > static_cast<int32_t>(kDrawRecordCapacity) ? static_cast<int32_t>(kDrawRecordCapacity) : count;
}

int32_t collected_count(const uint8_t* rdram) {
    return xlate::read(rdram, kCollectedCount);
}

uint32_t table_entry(uint32_t slot, int32_t index) {
    return kCollectedTables + slot * kCollectedTableBytes + 4 * static_cast<uint32_t>(index);
}

uint32_t collected(const uint8_t* rdram, uint32_t slot, int32_t index) {
    return rd_u32(rdram, table_entry(slot, index));
}

DrawRecordKind kind_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, DrawRecord::kind);
}

uint32_t node_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, DrawRecord::node);
}

uint32_t next_in_chain(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, DrawRecord::next);
}

uint32_t fixed_matrix(uint32_t record, uint32_t slot) {
    return xlate::address_of(record, DrawRecord::fixed_matrix0) + brx::syslib::kMatrixBytes * slot;
}

// The node's draw matrix in fixed point into the record's matrix of the slot.
void convert_matrix(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t slot) {
    call(func_80013210, rdram, ctx, xlate::address_of(node_of(rdram, record), SceneNode::draw_matrix),
         fixed_matrix(record, slot));
}

// ---- Writing lists ------------------------------------------------------------------

uint32_t current_buffer(const uint8_t* rdram) {
    return rd_u32(rdram, kListBuffers + 4 * static_cast<uint32_t>(xlate::read(rdram, kNextListBufferIndex)));
}

// Appends commands from a position inside [begin, end) and never outside it:
// a command that does not fit is dropped with a report. The builders keep the
// room they need, so a drop means a caller handed in a position outside its
// list.
class ListWriter {
public:
    ListWriter(uint8_t* rdram, uint32_t begin, uint32_t position, uint32_t end)
        : rdram_(rdram), begin_(begin), position_(position), end_(end) {}

    void put(uint32_t w0, uint32_t w1) {
        if (room() < kCommandBytes) {
            if (!dropped_) {
                std::fprintf(stderr, "[brx][gfx] display list full at 0x%08X; commands dropped\n", position_);
            }
            dropped_ = true;
            return;
        }
        wr_u32(rdram_, position_, w0);
        wr_u32(rdram_, position_ + 4, w1);
        position_ += kCommandBytes;
    }

    uint32_t position() const { return position_; }
    uint32_t room() const { return position_ >= begin_ && position_ <= end_ ? end_ - position_ : 0; }

private:
    uint8_t* rdram_;
    uint32_t begin_;
    uint32_t position_;
    uint32_t end_;
    bool dropped_ = false;
};

// Switches to fill mode and fills the whole 480 x 240 colour image.
void put_clear(ListWriter& list) {
    list.put(kCycleType, kCycleFill);
    list.put(kRenderMode, 0);
    list.put(kFillColour, kClearColour);
    for (uint32_t band = 0; band < kClearBands; band++) {
        const uint32_t y0 = band * kClearBandLines;
        const uint32_t y1 = y0 + kClearBandLines - 1;
        list.put(dl::fill_rectangle(kFrameWidth - 1, y1), dl::rectangle_corner(0, y0));
    }
    list.put(kPipeSync, 0);
}

// How many G_VTX commands a range of `count` vertices takes: one for each
// 32 vertices, and one for a range of 32 or fewer.
uint32_t vertex_loads(int32_t count) {
    return count > kVerticesPerLoad
               ? 1 + static_cast<uint32_t>((count - kVerticesPerLoad + kVerticesPerLoad - 1) / kVerticesPerLoad)
               : 1;
}

// Bytes the commands of one chain record take: its matrix, its vertex loads
// and its list call.
uint32_t record_bytes(const uint8_t* rdram, uint32_t w) {
    uint32_t commands = 4;
    if (xlate::read(rdram, w, DrawRecord::range_vertices) != 0) {
        commands += vertex_loads(xlate::read(rdram, w, DrawRecord::range_count));
    }
    if (xlate::read(rdram, w, DrawRecord::display_list) != 0) {
        commands += 1;
    }
    return commands * kCommandBytes;
}

// How many records of the chain from r fit in `room` bytes, and whether the
// whole chain does.
struct ChainFit {
    uint32_t records = 0;
    bool whole = true;
};
ChainFit fit_chain(const uint8_t* rdram, uint32_t r, uint32_t room) {
    ChainFit fit;
    uint32_t bytes = 0;
    for (uint32_t w = r; w != 0; w = next_in_chain(rdram, w)) {
        const uint32_t need = record_bytes(rdram, w);
        if (bytes + need > room) {
            fit.whole = false;
            return fit;
        }
        bytes += need;
        fit.records++;
    }
    return fit;
}

// The first `records` records of the chain from r: each one's matrix for the
// slot and its vertex range, then the list calls.
void put_chain(uint8_t* rdram, xlate_context* ctx, ListWriter& list, uint32_t r, uint32_t slot, uint32_t records) {
    uint32_t w = r;
    for (uint32_t n = 0; n < records; n++, w = next_in_chain(rdram, w)) {
        const uint32_t matrix = fixed_matrix(w, slot);
        for (uint32_t piece = 0; piece < 4; piece++) {
            list.put(dl::move_mem(dl::kMatrixPieceIndex[piece], dl::kMatrixPieceBytes),
                     physical(rdram, ctx, matrix + piece * dl::kMatrixPieceBytes));
        }
        const uint32_t range = xlate::read(rdram, w, DrawRecord::range_vertices);
        if (range != 0) {
            uint32_t a = physical(rdram, ctx, range);
            int32_t count = xlate::read(rdram, w, DrawRecord::range_count);
            int32_t first = xlate::read(rdram, w, DrawRecord::range_slot);
            while (count > kVerticesPerLoad) {
                list.put(dl::vertex_load(first, kVerticesPerLoad), a);
                a += kVerticesPerLoad * RspVertex::size;
                first += kVerticesPerLoad;
                count -= kVerticesPerLoad;
            }
            list.put(dl::vertex_load(first, count), a);
        }
    }
    w = r;
    for (uint32_t n = 0; n < records; n++, w = next_in_chain(rdram, w)) {
        const uint32_t display_list = xlate::read(rdram, w, DrawRecord::display_list);
        if (display_list != 0) {
            list.put(kCallList, physical(rdram, ctx, display_list));
        }
    }
}

} // namespace

// ---- Collection ---------------------------------------------------------------------

// The frame's collection: every draw-list entry gets its layer for this frame,
// then the layers are taken in drawing order.
extern "C" void func_800027A4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t slot = arg(ctx, 0);
    const StackFrame stack(ctx, kOwnFrame);
    xlate::write(rdram, kCollectedCount, 0);
    for (int32_t i = 0; i < draw_list_count(rdram); i++) {
        const uint32_t r = rd_u32(rdram, kDrawList + 4 * static_cast<uint32_t>(i));
        const uint32_t layer_byte = kCollectedLayers + static_cast<uint32_t>(i);
        xlate::wr_u8(rdram, kCollectedFlags + static_cast<uint32_t>(i), 0);
        const uint8_t layer = xlate::read(rdram, node_of(rdram, r), SceneNode::layer);
        xlate::wr_u8(rdram, layer_byte, layer);
        if (layer != 0 && (layer & kSceneLayerHidden) == 0 && kind_of(rdram, r) == DrawRecordKind::range) {
            xlate::wr_u8(rdram, layer_byte, kRangeLayer);
        }
    }
    for (const LayerKind& lk : kCollectionOrder) {
        call(func_800025C0, rdram, ctx, slot, lk.layer, static_cast<uint32_t>(lk.kind));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800027A4, 0x160, func_800027A4);

// One layer and kind of the collection, in draw-list order. Kind 0 records
// take their node's display list; kind 1 records count only when in view.
extern "C" void func_800025C0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t slot = arg(ctx, 0);
    const uint32_t layer = arg(ctx, 1);
    const auto kind = static_cast<DrawRecordKind>(arg(ctx, 2));
    const StackFrame stack(ctx, kOwnFrame);
    // The count is read again after each entry taken, as the game's loop does.
    for (int32_t i = 0; i < draw_list_count(rdram); i++) {
        const uint32_t flag = kCollectedFlags + static_cast<uint32_t>(i);
        const uint32_t r = rd_u32(rdram, kDrawList + 4 * static_cast<uint32_t>(i));
        if (xlate::rd_u8(rdram, flag) != 0 || kind_of(rdram, r) != kind ||
            (xlate::rd_u8(rdram, kCollectedLayers + static_cast<uint32_t>(i)) & kLayerCompareMask) != layer) {
            continue;
        }
        xlate::wr_u8(rdram, flag, 1);
        wr_u32(rdram, table_entry(slot, collected_count(rdram)), r);
        if (kind == DrawRecordKind::range) {
            if (call(func_8000252C, rdram, ctx, r) != 0) {
                for (uint32_t w = r; w != 0; w = next_in_chain(rdram, w)) {
                    convert_matrix(rdram, ctx, w, slot);
                }
                xlate::write(rdram, kCollectedCount, static_cast<int16_t>(collected_count(rdram) + 1));
            }
        } else if (kind == DrawRecordKind::node) {
            for (uint32_t w = r; w != 0; w = next_in_chain(rdram, w)) {
                const uint32_t display_list = xlate::read(rdram, node_of(rdram, w), SceneNode::display_list);
                if (display_list != 0) {
                    xlate::write(rdram, w, DrawRecord::display_list, display_list);
                }
                convert_matrix(rdram, ctx, w, slot);
            }
            xlate::write(rdram, kCollectedCount, static_cast<int16_t>(collected_count(rdram) + 1));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800025C0, 0x1E4, func_800025C0);

// ---- Lists ----------------------------------------------------------------------------

// One list of the frame: opened, filled with the records of one kind from
// `index` on, closed and submitted.
extern "C" void func_8000329C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t frame = arg(ctx, 0);
    const uint32_t slot = arg(ctx, 1);
    const int32_t index = static_cast<int32_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kListFrame);
    const uint32_t position = stack.at(kListPositionSlot);
    wr_u32(rdram, position, call(func_80002B98, rdram, ctx, frame, index == 0 ? 1 : 0, index));
    const DrawRecordKind kind = kind_of(rdram, collected(rdram, slot, index));
    const int32_t next = static_cast<int32_t>(call(func_80002904, rdram, ctx, position, slot, index));
    call(func_80002EAC, rdram, ctx, frame, rd_u32(rdram, position), next >= collected_count(rdram) ? 1 : 0,
         static_cast<uint32_t>(kind));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(next));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000329C, 0xEC, func_8000329C);

// Opening: segments, perspective normalisation, the set-up block's list, the
// frame's colour image on the frame's first list (cleared once if the game's
// data asks for it), then the render state every list starts from.
extern "C" void func_80002B98(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t frame = arg(ctx, 0);
    const uint32_t first = arg(ctx, 1);
    const StackFrame stack(ctx, kOwnFrame);
    const uint32_t buffer = current_buffer(rdram);
    ListWriter list(rdram, buffer, buffer, buffer + kListBufferListBytes);
    list.put(kMoveWordSegment0, 0);
    list.put(kMoveWordSegment1, physical(rdram, ctx, rd_u32(rdram, kGfxSetUpBlockWord)));
    list.put(kMoveWordPerspNorm, xlate::read(rdram, frame, FrameRecord::persp_norm));
    list.put(kCallList, kSetUpListAddress);
    if (first != 0) {
        list.put(kColourImage, physical(rdram, ctx, xlate::read(rdram, frame, FrameRecord::framebuffer)));
        if (xlate::read(rdram, kFirstListClearRequest) != 0) {
            xlate::write(rdram, kFirstListClearRequest, 0);
            put_clear(list);
        }
    }
    list.put(kTexture, kTextureFullScale);
    list.put(kClearGeometryMode, kClearedGeometry);
    list.put(kSetGeometryMode, kShadeSmoothCullBack);
    list.put(kCycleType, kCycleOne);
    list.put(kEnvColour, kOpaqueBlack);
    list.put(kTextureLut, kTextureLutRgba16);
    ctx->r2 = xlate::n64_reg(list.position());
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80002B98, 0x314, func_80002B98);

// Body: the records from `index` while their kind stays that of the first.
// A list keeps room for its close: a record that would not fit ends the list
// early and starts the next one; a single record larger than a whole list is
// drawn as far as it fits. Both are reported.
extern "C" void func_80002904(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t position = arg(ctx, 0);
    const uint32_t slot = arg(ctx, 1);
    const int32_t index = static_cast<int32_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kOwnFrame);
    const uint32_t buffer = current_buffer(rdram);
    ListWriter list(rdram, buffer, rd_u32(rdram, position), buffer + kListBufferListBytes - kClosingBytes);
    const DrawRecordKind kind = kind_of(rdram, collected(rdram, slot, index));
    int32_t i = index;
    for (; i < collected_count(rdram) && kind_of(rdram, collected(rdram, slot, i)) == kind; i++) {
        const uint32_t r = collected(rdram, slot, i);
        const ChainFit fit = fit_chain(rdram, r, list.room());
        if (!fit.whole) {
            if (i > index) {
                std::fprintf(stderr,
                             "[brx][gfx] display list at 0x%08X is full after %d records; the next list goes on "
                             "from record %d\n",
                             buffer, i - index, i);
                break;
            }
            std::fprintf(stderr,
                         "[brx][gfx] draw record 0x%08X needs more than a display list holds; only the first %u "
                         "records of its chain are drawn\n",
                         r, fit.records);
        }
        put_chain(rdram, ctx, list, r, slot, fit.records);
    }
    wr_u32(rdram, position, list.position());
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(i));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80002904, 0x294, func_80002904);

// Closing: on the frame's last list a sync and, when the frame asks for it,
// the clear of the following framebuffer; then the end of the list, its task
// for the kind's microcode, and the submission.
extern "C" void func_80002EAC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t frame = arg(ctx, 0);
    uint32_t position = arg(ctx, 1);
    const uint32_t last = arg(ctx, 2);
    const auto kind = static_cast<DrawRecordKind>(arg(ctx, 3));
    const StackFrame stack(ctx, kOwnFrame);
    const int32_t index = xlate::read(rdram, kNextListBufferIndex);
    const uint32_t buffer = current_buffer(rdram);
    const uint32_t end = buffer + kListBufferListBytes;
    const bool clear = last != 0 && xlate::read(rdram, frame, FrameRecord::clear_flag) != 0;
    const uint32_t need = (2 + (last != 0 ? 1 : 0) + (clear ? 1 + kClearCommands : 0)) * kCommandBytes;
    if (position < buffer || position > end - need) {
        // Only a caller outside the frame's builders gets here: the list is
        // closed where its close still fits.
        const uint32_t moved = position < buffer ? buffer : end - need;
        std::fprintf(stderr, "[brx][gfx] display list position 0x%08X outside its buffer; closed at 0x%08X\n",
                     position, moved);
        position = moved;
    }
    ListWriter list(rdram, buffer, position, end);
    if (last != 0) {
        list.put(kPipeSync, 0);
        if (clear) {
            list.put(kColourImage, physical(rdram, ctx, xlate::read(rdram, frame, FrameRecord::next_framebuffer)));
            put_clear(list);
        }
    }
    list.put(kFullSync, 0);
    list.put(kEndList, 0);

    const uint32_t size = (list.position() - buffer) & ~7u;
    call(xlate::os::osWritebackDCache, rdram, ctx, buffer, size);

    const bool node_kind = kind == DrawRecordKind::node;
    xlate::write(rdram, os_task(buffer), OSTaskRecord::type, kestrel::kTaskTypeGraphics);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::flags, kTaskFlags);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::ucode_boot, kBootMicrocode);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::ucode_boot_size, kBootMicrocodeSize);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::ucode, node_kind ? kNodeMicrocode : kRangeMicrocode);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::ucode_size, kMicrocodeSize);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::ucode_data,
                 node_kind ? kNodeMicrocodeData : kRangeMicrocodeData);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::ucode_data_size, kMicrocodeDataSize);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::dram_stack, rd_u32(rdram, kRspStackWord));
    xlate::write(rdram, os_task(buffer), OSTaskRecord::dram_stack_size, kRspStackSize);
    const uint32_t output = rd_u32(rdram, kRdpOutputBufferWord);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::output_buff, output);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::output_buff_size, output + kOutputBufferEnd);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::data_ptr, buffer);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::data_size, size);
    xlate::write(rdram, os_task(buffer), OSTaskRecord::yield_data_ptr, rd_u32(rdram, kRspYieldBufferWord));
    xlate::write(rdram, os_task(buffer), OSTaskRecord::yield_data_size, kRspYieldBufferSize);

    const uint32_t task = xlate::address_of(buffer, DisplayListBuffer::task);
    xlate::write(rdram, task, SchedulerTask::next, 0);
    xlate::write(rdram, task, SchedulerTask::flags, last != 0 ? kLastListTaskFlags : kListTaskFlags);
    xlate::write(rdram, task, SchedulerTask::framebuffer, xlate::read(rdram, frame, FrameRecord::framebuffer));
    call(func_80000618, rdram, ctx, task);

    const int32_t next_index = (index + 1) % static_cast<int32_t>(kListBufferCount);
    xlate::write(rdram, kNextListBufferIndex, static_cast<int16_t>(next_index));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80002EAC, 0x3F0, func_80002EAC);
