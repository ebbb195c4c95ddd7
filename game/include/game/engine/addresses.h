// RDRAM addresses that several files of the game's engine share.
#pragma once

#include <cstdint>

#include "game/engine/audio_records.h"
#include "game/engine/frame_records.h"
#include "game/engine/heap_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler_records.h"
#include "game/engine/sound_requests_records.h"
#include "kestrel/traced_game_words.h"

namespace brx::engine {

// ---- Boot, system threads, ROM reads and the heap ---------------------------

// The entry (section 0) and the boot procedure it continues at.
inline constexpr uint32_t kEntryAddress = 0x80000400;
inline constexpr uint32_t kBootProcedure = 0x80000450;
// The game's zero-initialised data, cleared by the entry through 0x8006208F.
inline constexpr uint32_t kBssStart = 0x800387F0;
inline constexpr uint32_t kBssClearCount = 0x29898;
inline constexpr uint32_t kBootStackTop = 0x8003A9A0;

// The idle thread: its OSThread is the first record of the BSS; its stack top
// doubles as the PI manager's message buffer.
inline constexpr uint32_t kIdleThread = 0x800387F0;
inline constexpr uint32_t kIdleThreadStackTop = 0x8003C9A0;

// The one reply queue and I/O message that every ROM read shares, and the
// word that holds the cartridge handle's address.
inline constexpr uint32_t kDmaReplyMessage = 0x8003CA38;
inline constexpr uint32_t kDmaReplyQueue = 0x8003CA40;
inline constexpr uint32_t kCartHandleWord = 0x8003CA58;
inline constexpr uint32_t kDmaIoMessage = 0x8003CA60;

// ---- Scheduler records -------------------------------------------------------

// Offsets of the scheduler's records (scheduler_records.h), for the code that
// still adds them by hand.
inline constexpr uint32_t kSchedulerRetraceMessage = Scheduler::retrace_message.offset;
inline constexpr uint32_t kSchedulerPreResetMessage = Scheduler::pre_reset_message.offset;
inline constexpr uint32_t kSchedulerThread = Scheduler::thread.offset;
inline constexpr uint32_t kSchedulerClients = Scheduler::clients.offset;
inline constexpr uint32_t kSchedulerAudioHead = Scheduler::audio_head.offset;
inline constexpr uint32_t kSchedulerGfxHead = Scheduler::gfx_head.offset;
inline constexpr uint32_t kSchedulerAudioTail = Scheduler::audio_tail.offset;
inline constexpr uint32_t kSchedulerGfxTail = Scheduler::gfx_tail.offset;
inline constexpr uint32_t kSchedulerAudioPending = Scheduler::audio_pending.offset;

// The game's 80-byte video modes, by mode number, and the word that is
// non-zero in the game's initial data until the first framebuffer swap.
inline constexpr uint32_t kViModeTable = 0x80032C70;
inline constexpr uint32_t kViModeSize = 80;
inline constexpr uint32_t kFirstSwapWord = 0x8002D28C;

inline constexpr uint32_t kSchedulerMessageType = SchedulerMessage::type.offset;
inline constexpr uint32_t kSchedulerMessageSize = SchedulerMessage::size;
inline constexpr int16_t kSchedulerMessageRetrace = static_cast<int16_t>(SchedulerMessageType::retrace);
inline constexpr int16_t kSchedulerMessageTaskDone = static_cast<int16_t>(SchedulerMessageType::task_done);
inline constexpr int16_t kSchedulerMessagePreReset = static_cast<int16_t>(SchedulerMessageType::pre_reset);
inline constexpr uint32_t kSchedulerClientNext = SchedulerClient::next.offset;
inline constexpr uint32_t kSchedulerClientQueue = SchedulerClient::queue.offset;
inline constexpr uint32_t kSchedulerTaskNext = SchedulerTask::next.offset;
inline constexpr uint32_t kSchedulerTaskState = SchedulerTask::state.offset;
inline constexpr uint32_t kSchedulerTaskFlags = SchedulerTask::flags.offset;
inline constexpr uint32_t kSchedulerTaskFramebuffer = SchedulerTask::framebuffer.offset;
inline constexpr uint32_t kSchedulerTaskOsTask = SchedulerTask::task.offset;
inline constexpr uint32_t kSchedulerTaskReplyQueue = SchedulerTask::reply_queue.offset;
inline constexpr uint32_t kSchedulerTaskReplyMessage = SchedulerTask::reply_message.offset;
inline constexpr uint32_t kSchedulerTaskSize = SchedulerTask::size;
inline constexpr uint32_t kTaskStateNeedsRdp = xlate::bits(TaskState::needs_rdp);
inline constexpr uint32_t kTaskStateNeedsRsp = xlate::bits(TaskState::needs_rsp);
inline constexpr uint32_t kTaskStateYieldRequested = xlate::bits(TaskState::yield_requested);
inline constexpr uint32_t kTaskStateYielded = xlate::bits(TaskState::yielded);
inline constexpr uint32_t kTaskFlagsType = xlate::bits(TaskFlags::units);
inline constexpr uint32_t kTaskTypeRspThenRdp = kTaskUnitsRspThenRdp;
inline constexpr uint32_t kTaskFlagBeforeAudio = xlate::bits(TaskFlags::before_audio);
inline constexpr uint32_t kTaskFlagLastOfFrame = xlate::bits(TaskFlags::last_of_frame);
inline constexpr uint32_t kTaskFlagSwap = xlate::bits(TaskFlags::swap);

// ---- Scene nodes, draw records and the draw list -----------------------------

// Offsets of the scene records (scene_records.h), for the code that still
// adds them by hand.
inline constexpr uint32_t kSceneNodeParent = SceneNode::parent.offset;
inline constexpr uint32_t kSceneNodeFirstChild = SceneNode::first_child.offset;
inline constexpr uint32_t kSceneNodeNextSibling = SceneNode::next_sibling.offset;
inline constexpr uint32_t kSceneNodeVertices = SceneNode::vertices.offset;
inline constexpr uint32_t kSceneNodeDisplayList = SceneNode::display_list.offset;
inline constexpr uint32_t kSceneNodeFirstRecord = SceneNode::first_record.offset;
inline constexpr uint32_t kSceneNodeLayer = SceneNode::layer.offset;
inline constexpr uint32_t kSceneNodeFixed = SceneNode::fixed.offset;
inline constexpr uint32_t kSceneNodeLit = SceneNode::lit.offset;
inline constexpr uint32_t kSceneNodeVertexCount = SceneNode::vertex_count.offset;
inline constexpr uint32_t kSceneNodeLocalMatrix = SceneNode::local_matrix.offset;
inline constexpr uint32_t kSceneNodeGlobalMatrix = SceneNode::global_matrix.offset;
inline constexpr uint32_t kSceneNodeDrawMatrix = SceneNode::draw_matrix.offset;
inline constexpr uint32_t kSceneNodeSize = SceneNode::size;
inline constexpr uint32_t kDrawRecordKind = DrawRecord::kind.offset;
inline constexpr uint32_t kDrawRecordNode = DrawRecord::node.offset;
inline constexpr uint32_t kDrawRecordNext = DrawRecord::next.offset;
inline constexpr uint32_t kDrawRecordCentroid = DrawRecord::centroid.offset;
inline constexpr uint32_t kDrawRecordViewPosition = DrawRecord::view_position.offset;
inline constexpr uint32_t kDrawRecordDepthBias = DrawRecord::depth_bias.offset;
inline constexpr uint32_t kDrawRecordDepthKey = DrawRecord::depth_key.offset;
inline constexpr uint32_t kDrawRecordRangeCount = DrawRecord::range_count.offset;
inline constexpr uint32_t kDrawRecordRangeSlot = DrawRecord::range_slot.offset;
inline constexpr uint32_t kDrawRecordRangeVertices = DrawRecord::range_vertices.offset;
inline constexpr uint32_t kDrawRecordDisplayList = DrawRecord::display_list.offset;
inline constexpr uint32_t kDrawRecordFixedMatrix0 = DrawRecord::fixed_matrix0.offset;
inline constexpr uint32_t kDrawRecordFixedMatrix1 = DrawRecord::fixed_matrix1.offset;
inline constexpr uint32_t kDrawRecordSize = DrawRecord::size;
inline constexpr uint32_t kDrawRecordKindNode = static_cast<uint32_t>(DrawRecordKind::node);
inline constexpr uint32_t kDrawRecordKindRange = static_cast<uint32_t>(DrawRecordKind::range);
inline constexpr uint32_t kRspVertexSize = RspVertex::size;
inline constexpr uint32_t kRspVertexX = RspVertex::x.offset;
inline constexpr uint32_t kRspVertexY = RspVertex::y.offset;
inline constexpr uint32_t kRspVertexZ = RspVertex::z.offset;
inline constexpr uint32_t kRspVertexNormalX = RspVertex::normal_x.offset;
inline constexpr uint32_t kRspVertexNormalY = RspVertex::normal_y.offset;
inline constexpr uint32_t kRspVertexNormalZ = RspVertex::normal_z.offset;
inline constexpr uint32_t kRspVertexIntensity = RspVertex::intensity.offset;

// ---- Audio manager -------------------------------------------------------------

// ---- Audio, voice, frame and pad records -------------------------------------

// Offsets of the audio, frame and pad records (audio_records.h,
// frame_records.h, pads_records.h), for the code that still adds them by hand.
inline constexpr uint32_t kSynthConfigVirtualVoices = SynthConfig::virtual_voices.offset;
inline constexpr uint32_t kSynthConfigPhysicalVoices = SynthConfig::physical_voices.offset;
inline constexpr uint32_t kSynthConfigUpdates = SynthConfig::updates.offset;
inline constexpr uint32_t kSynthConfigReadFactory = SynthConfig::read_factory.offset;
inline constexpr uint32_t kSynthConfigHeap = SynthConfig::heap.offset;
inline constexpr uint32_t kSynthConfigOutputRate = SynthConfig::output_rate.offset;
inline constexpr uint32_t kSynthConfigEffectType = SynthConfig::effect_type.offset;
inline constexpr uint32_t kAudioFrameOutput = AudioFrame::output.offset;
inline constexpr uint32_t kAudioFrameSamples = AudioFrame::samples.offset;
inline constexpr uint32_t kAudioFrameTask = AudioFrame::task.offset;
inline constexpr uint32_t kAudioFrameDoneMessage = AudioFrame::done_message.offset;
inline constexpr uint32_t kAudioFrameDoneFrame = AudioFrame::done_frame.offset;
inline constexpr uint32_t kAudioFrameSize = AudioFrame::size;
inline constexpr uint32_t kSampleCacheReady = SampleCacheState::ready.offset;
inline constexpr uint32_t kSampleCacheUsed = SampleCacheState::used.offset;
inline constexpr uint32_t kSampleCacheFree = SampleCacheState::free.offset;
inline constexpr uint32_t kCacheLineNext = SampleCacheLine::next.offset;
inline constexpr uint32_t kCacheLinePrevious = SampleCacheLine::previous.offset;
inline constexpr uint32_t kCacheLineRom = SampleCacheLine::rom.offset;
inline constexpr uint32_t kCacheLineLastUse = SampleCacheLine::last_use.offset;
inline constexpr uint32_t kCacheLineBuffer = SampleCacheLine::buffer.offset;
inline constexpr uint32_t kVoiceSize = Voice::size;
inline constexpr uint32_t kFrameFramebuffer = FrameRecord::framebuffer.offset;
inline constexpr uint32_t kFrameNextFramebuffer = FrameRecord::next_framebuffer.offset;
inline constexpr uint32_t kFramePerspNorm = FrameRecord::persp_norm.offset;
inline constexpr uint32_t kFrameClearFlag = FrameRecord::clear_flag.offset;
inline constexpr uint32_t kFrameRecordSize = FrameRecord::size;
inline constexpr uint32_t kListBufferTask = DisplayListBuffer::task.offset;
inline constexpr uint32_t kListBufferDoneMessage = DisplayListBuffer::done_message.offset;
inline constexpr uint32_t kListBufferSize = DisplayListBuffer::size;
inline constexpr uint32_t kPadRecordSize = PadRecord::size;
inline constexpr uint32_t kPadRecordStatus = PadRecord::status.offset;
inline constexpr uint32_t kPadRecordHeld = PadRecord::held.offset;
inline constexpr uint32_t kPadRecordPressed = PadRecord::pressed.offset;
inline constexpr uint32_t kPadRecordReleased = PadRecord::released.offset;
inline constexpr uint32_t kPadRecordStickX = PadRecord::stick_x.offset;
inline constexpr uint32_t kPadRecordStickY = PadRecord::stick_y.offset;

// Set to 1 by the graphics thread when the pre-reset message has come; read
// by the controller reading.
inline constexpr uint32_t kPreResetSeen = 0x8002D29C;

// ---- Camera projection ---------------------------------------------------------

// The camera's perspective and view matrices; their product is
// kViewProjectionMatrix.
inline constexpr uint32_t kPerspectiveMatrix = 0x80047B50;
inline constexpr uint32_t kViewMatrix = 0x80047B90;

// The camera patch image (game/patches/camera_patch.s): where the runtime
// copies it, its size, the bytes of its one function, and the game's aspect
// ratio (4/3 as a single) that ends it.
inline constexpr uint32_t kCameraPatchAddress = 0x80801000;
inline constexpr uint32_t kCameraPatchSize = 0x114;
inline constexpr uint32_t kCameraPatchCodeSize = 0x110;
inline constexpr uint32_t kDefaultAspectRatio = 0x80801110; // f32
inline constexpr uint32_t kDefaultAspectRatioBits = 0x3FAAAAAB;
// The game's own func_80006860, which the patch replaces: its bytes of code.
inline constexpr uint32_t kReplacedCameraRomSize = 0xD4;
// The host's aspect hook, called by the patch as a manual patch symbol.
inline constexpr uint32_t kAspectRatioHookSymbol = 0x8F000084;

} // namespace brx::engine
