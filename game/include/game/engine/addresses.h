// RDRAM addresses that several files of the game's engine share.
#pragma once

#include <cstdint>

#include "game/engine/heap_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler_records.h"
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
inline constexpr uint32_t kSchedulerInterruptQueue = Scheduler::interrupt_queue.offset;
inline constexpr uint32_t kSchedulerInterruptSlots = Scheduler::interrupt_slots.offset;
inline constexpr uint32_t kSchedulerCommandQueue = Scheduler::command_queue.offset;
inline constexpr uint32_t kSchedulerCommandSlots = Scheduler::command_slots.offset;
inline constexpr uint32_t kSchedulerThread = Scheduler::thread.offset;
inline constexpr uint32_t kSchedulerClients = Scheduler::clients.offset;
inline constexpr uint32_t kSchedulerAudioHead = Scheduler::audio_head.offset;
inline constexpr uint32_t kSchedulerGfxHead = Scheduler::gfx_head.offset;
inline constexpr uint32_t kSchedulerAudioTail = Scheduler::audio_tail.offset;
inline constexpr uint32_t kSchedulerGfxTail = Scheduler::gfx_tail.offset;
inline constexpr uint32_t kSchedulerRspTask = Scheduler::rsp_task.offset;
inline constexpr uint32_t kSchedulerRdpTask = Scheduler::rdp_task.offset;
inline constexpr uint32_t kSchedulerRetraceCount = Scheduler::retrace_count.offset;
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

// The audio library's heap record and its area; every audio block comes from
// it and none is ever freed.
inline constexpr uint32_t kAudioHeap = 0x80044E70;
inline constexpr uint32_t kAudioHeapArea = 0x80100000;
inline constexpr uint32_t kAudioHeapAreaSize = 0x50000;
// The library's globals record and the synthesizer config.
inline constexpr uint32_t kAudioGlobals = 0x80044E80;
inline constexpr uint32_t kSynthConfig = 0x80044ED0;
// Words that keep the two bank files and the song table (in the audio heap).
inline constexpr uint32_t kMusicBankFileWord = 0x80044F24;
inline constexpr uint32_t kSoundBankFileWord = 0x80044F28;
inline constexpr uint32_t kSongTableWord = 0x80044F2C;
// 1 = stereo, 0 = mono; 1 after the audio set-up.
inline constexpr uint32_t kStereoFlag = 0x80044F30;

// The audio manager thread and the sound request thread. The request
// thread's stack top is also where its request queue begins.
inline constexpr uint32_t kAudioManagerThread = 0x80042CC0;
inline constexpr int32_t kAudioManagerThreadId = 2;
inline constexpr int32_t kAudioManagerThreadPriority = 100;
inline constexpr uint32_t kAudioManagerThreadEntry = 0x8000455C;
inline constexpr uint32_t kAudioManagerStackTop = 0x80044E70;
inline constexpr uint32_t kSoundRequestThread = 0x800455E8;
inline constexpr int32_t kSoundRequestThreadId = 11;
inline constexpr int32_t kSoundRequestThreadPriority = 6;
inline constexpr uint32_t kSoundRequestThreadEntry = 0x80004078;
inline constexpr uint32_t kSoundRequestStackTop = 0x80047798;

// Frame sizes in 4-byte stereo samples, set once from the output rate: the
// usual size, the least a frame is given, and the most (each output buffer's
// size).
inline constexpr uint32_t kAudioLeastSamples = 0x800455D8;   // s32
inline constexpr uint32_t kAudioSamplesPerFrame = 0x800455DC; // s32
inline constexpr uint32_t kAudioMostSamples = 0x800455E0;    // s32

// The three AudioFrame records (their addresses), the two command-list
// buffers and the index of the one the next frame uses.
inline constexpr uint32_t kAudioFrames = 0x800478E0;
inline constexpr uint32_t kAudioFrameCount = 3;
inline constexpr uint32_t kAudioCommandLists = 0x800478F0;
inline constexpr uint32_t kAudioCommandListSize = 16384;
inline constexpr uint32_t kAudioCommandListIndex = 0x8002D2CC;
// +1 per frame built; the sample cache dates its lines with it.
inline constexpr uint32_t kAudioFrameCounter = 0x8002D2C4;
inline constexpr uint32_t kSampleReadsThisFrame = 0x8002D2C8;
// The AudioFrame whose samples go out at the next retrace, 0 for none.
inline constexpr uint32_t kPendingAudioFrame = 0x8002D2DC;

// The audio manager's queues: task replies, scheduler messages, and the
// completions of sample reads (which nothing receives).
inline constexpr uint32_t kAudioTaskReplyQueue = 0x800478A8;
inline constexpr uint32_t kAudioTaskReplySlots = 0x800478C0;
inline constexpr uint32_t kAudioTaskReplyCapacity = 8;
inline constexpr uint32_t kAudioClientQueue = 0x800455A0;
inline constexpr uint32_t kAudioClientSlots = 0x800455B8;
inline constexpr uint32_t kAudioClientCapacity = 8;
inline constexpr uint32_t kSampleReadQueue = 0x80045138;
inline constexpr uint32_t kSampleReadSlots = 0x800452D0;
inline constexpr uint32_t kSampleReadCapacity = 16;
// The audio manager's own cartridge handle, and one I/O message per sample
// read of a frame.
inline constexpr uint32_t kAudioCartHandleWord = 0x80045134;
inline constexpr uint32_t kSampleReadMessages = 0x80045150;
inline constexpr uint32_t kSampleReadMessageSize = 24;
inline constexpr uint32_t kSampleReadMessageCount = 16;

// `SynthConfig`, the record at kSynthConfig.
inline constexpr uint32_t kSynthConfigVirtualVoices = 0x00;
inline constexpr uint32_t kSynthConfigPhysicalVoices = 0x04;
inline constexpr uint32_t kSynthConfigUpdates = 0x08;
inline constexpr uint32_t kSynthConfigReadFactory = 0x10; // the sample cache's callback factory
inline constexpr uint32_t kSynthConfigHeap = 0x14;
inline constexpr uint32_t kSynthConfigOutputRate = 0x18;
inline constexpr uint32_t kSynthConfigEffectType = 0x1C; // byte

// `AudioFrame`, 128 bytes from the audio heap: the output buffer, the frame's
// sample count, its task and the task-done message that names the frame.
inline constexpr uint32_t kAudioFrameOutput = 0x00;
inline constexpr uint32_t kAudioFrameSamples = 0x04; // s16
inline constexpr uint32_t kAudioFrameTask = 0x08;    // SchedulerTask
inline constexpr uint32_t kAudioFrameDoneMessage = 0x60; // SchedulerMessage
inline constexpr uint32_t kAudioFrameDoneFrame = 0x64;   // the frame's own address
inline constexpr uint32_t kAudioFrameSize = 128;

// The sample cache: `SampleCacheState` (the set-up byte, the used list in
// ascending ROM order, the free list) and its 32 `SampleCacheLine`s.
inline constexpr uint32_t kSampleCacheState = 0x80045310;
inline constexpr uint32_t kSampleCacheReady = 0x0; // byte
inline constexpr uint32_t kSampleCacheUsed = 0x4;
inline constexpr uint32_t kSampleCacheFree = 0x8;
inline constexpr uint32_t kSampleCacheLines = 0x80045320;
inline constexpr uint32_t kSampleCacheLineCount = 32;
inline constexpr uint32_t kSampleCacheLineSize = 20;
inline constexpr uint32_t kSampleCacheLineBytes = 3584;
inline constexpr uint32_t kCacheLineNext = 0x00;
inline constexpr uint32_t kCacheLinePrevious = 0x04;
inline constexpr uint32_t kCacheLineRom = 0x08; // always even
inline constexpr uint32_t kCacheLineLastUse = 0x0C; // frame counter
inline constexpr uint32_t kCacheLineBuffer = 0x10;
// Where the synthesizer's sample reads go (func_80004934).
inline constexpr uint32_t kSampleReadCallback = 0x80004934;

// The audio library's routines, called by address (arguments as the
// library documents them; blocks come from a heap record).
inline constexpr uint32_t kAudioHeapInit = 0x80013D60;        // (heap, base, length)
inline constexpr uint32_t kAudioHeapAlloc = 0x80013FC0;       // (-, -, heap, count, size on the stack) v0 = block or 0
inline constexpr uint32_t kAudioListUnlink = 0x80013F00;      // (node)
inline constexpr uint32_t kAudioListLink = 0x80013F30;        // (node, after)
inline constexpr uint32_t kAudioLibraryInit = 0x80013F8C;     // (globals, synth config)
inline constexpr uint32_t kAudioBankFileSetUp = 0x80014124;   // (bank file, ROM address of its samples)
inline constexpr uint32_t kAudioSongTableSetUp = 0x80014228;  // (song table, ROM base)
inline constexpr uint32_t kMusicPlayerCreate = 0x80015330;    // (player, config)
inline constexpr uint32_t kMusicPlayerSetBank = 0x800154A0;   // (player, bank)
inline constexpr uint32_t kCompactSequenceSetUp = 0x80015A3C; // (sequence, song data)
inline constexpr uint32_t kMusicPlayerSetSequence = 0x80015FA0; // (player, sequence)
inline constexpr uint32_t kMusicPlayerPlay = 0x80015FE0;      // (player)
inline constexpr uint32_t kMusicPlayerState = 0x80016010;     // (player) v0 = state, 1 = playing
inline constexpr uint32_t kMusicPlayerStop = 0x80016020;      // (player)
inline constexpr uint32_t kMusicPlayerSetVolume = 0x80016050; // (player, volume s16)
inline constexpr uint32_t kSoundPlayerCreate = 0x80016664;    // (player, config)
inline constexpr uint32_t kSoundPlayerSelect = 0x800167A0;    // (player, handle)
inline constexpr uint32_t kSoundPlayerState = 0x800167C0;     // (player) v0 = selected sound's state, 0 = stopped
inline constexpr uint32_t kSoundPlayerStop = 0x800167E0;      // (player)
inline constexpr uint32_t kSoundPlayerDeallocate = 0x80016830; // (player, handle)
inline constexpr uint32_t kSoundPlayerAllocate = 0x80016880;  // (player, sound) v0 = handle s16 or -1
inline constexpr uint32_t kSoundPlayerSetPriority = 0x80016920; // (player, handle, priority)
inline constexpr uint32_t kSoundPlayerSetEffectMix = 0x80016950; // (player, mix)
inline constexpr uint32_t kSoundPlayerSetPitch = 0x800169B0;  // (player, pitch f32)
inline constexpr uint32_t kSoundPlayerSetPan = 0x80016A10;    // (player, pan)
inline constexpr uint32_t kSoundPlayerSetVolume = 0x80016A70; // (player, volume s16)
inline constexpr uint32_t kSoundPlayerPlay = 0x80016AD0;      // (player)
// (command list, &command count, physical output buffer, samples) v0 = end of the list
inline constexpr uint32_t kAudioLibraryFrame = 0x80016D48;

// ---- Music and sound-effect requests -------------------------------------------

// Voice record, 12 bytes, kept by the game's sound-effect code.
inline constexpr uint32_t kVoiceHandle = 0x0;    // s16 sound player handle, kNoSoundHandle for none
inline constexpr uint32_t kVoiceVolume = 0x2;    // s16, scaled by the sound-effect level
inline constexpr uint32_t kVoicePitch = 0x4;     // f32 pitch ratio
inline constexpr uint32_t kVoicePan = 0x8;       // byte, 0 .. 127, 64 = centre
inline constexpr uint32_t kVoiceEffectMix = 0x9; // byte
inline constexpr uint32_t kVoicePriority = 0xA;  // byte
inline constexpr uint32_t kVoiceSize = 12;
inline constexpr int16_t kNoSoundHandle = -1;

// ---- Frame display lists and graphics tasks ------------------------------------

// `FrameRecord`, 12 bytes, owned by the code that builds frames.
inline constexpr uint32_t kFrameFramebuffer = 0x0;     // the frame draws into it (graphics thread)
inline constexpr uint32_t kFrameNextFramebuffer = 0x4; // the following frame's (graphics thread)
inline constexpr uint32_t kFramePerspNorm = 0x8;       // u16, from the frame's camera
inline constexpr uint32_t kFrameClearFlag = 0xA;       // u16: the last list clears the following framebuffer
inline constexpr uint32_t kFrameRecordSize = 12;

// The three 480 x 240 RGBA 16-bit framebuffers (game data) and the index of
// the one the next frame draws into.
inline constexpr uint32_t kFramebuffers = 0x8002D290;
inline constexpr uint32_t kFramebufferCount = 3;
inline constexpr uint32_t kNextFramebufferIndex = 0x8002D2B0; // s16

// `DisplayListBuffer`, four heap blocks: the list, its SchedulerTask and the
// task-done message (type 2) the scheduler answers with.
inline constexpr uint32_t kListBufferList = 0x0000;
inline constexpr uint32_t kListBufferListBytes = 16384;
inline constexpr uint32_t kListBufferTask = 0x4000;
inline constexpr uint32_t kListBufferDoneMessage = 0x4058;
inline constexpr uint32_t kListBufferSize = 16504;
inline constexpr uint32_t kListBufferCount = 4;
inline constexpr uint32_t kListBuffers = 0x8003ED90;         // 4 x u32
inline constexpr uint32_t kNextListBufferIndex = 0x8002D2A0; // s16

// Graphics globals of the game's data and BSS.
inline constexpr uint32_t kGfxSetUpPending = 0x8002D2A4; // s16, non-zero until the first set-up
// s16 of the game's data: the next frame's first list clears its framebuffer
// while it is non-zero, and resets it.
inline constexpr uint32_t kFirstListClearRequest = 0x8002D2AC;
inline constexpr uint32_t kMatrixSlot = 0x8002D2B4;  // s16, 0 or 1, flips after every frame
inline constexpr uint32_t kPreResetSeen = 0x8002D29C; // 1 once the pre-reset message has come

// Memory of every graphics task: RSP stack, yield buffer, RDP output buffer.
inline constexpr uint32_t kRspStackWord = 0x8003EDA0;
inline constexpr uint32_t kRspStackSize = 1024;
inline constexpr uint32_t kRspYieldBufferWord = 0x8003EDA4;
inline constexpr uint32_t kRspYieldBufferSize = 3072;
inline constexpr uint32_t kRdpOutputBufferWord = 0x8003EDA8;
inline constexpr uint32_t kRdpOutputBufferSize = 16392;

// The graphics thread, its scheduler client and queues.
inline constexpr uint32_t kGfxThread = 0x8003EDB0;
inline constexpr int32_t kGfxThreadId = 3;
inline constexpr int32_t kGfxThreadPriority = 99;
inline constexpr uint32_t kGfxThreadEntry = 0x80003450;
inline constexpr uint32_t kGfxThreadStackTop = 0x80040F60;
inline constexpr uint32_t kGfxClient = 0x80040F60;        // SchedulerClient
inline constexpr uint32_t kGfxClientQueue = 0x80040F68;   // retrace, task-done and pre-reset messages
inline constexpr uint32_t kGfxClientSlots = 0x80040F80;
inline constexpr uint32_t kGfxClientCapacity = 16;
// The request queue and its frame record are also read by the OS layer's
// traces, which keep their addresses.
inline constexpr uint32_t kGfxRequestQueue = kestrel::kPresentQueue; // one message: a frame is requested
inline constexpr uint32_t kGfxRequestSlot = 0x80040FD8;
inline constexpr uint32_t kGfxReplyQueue = 0x80040FE0;    // one message: the main thread may go on
inline constexpr uint32_t kGfxReplySlot = 0x80040FF8;
inline constexpr uint32_t kGfxRequestedFrame = kestrel::kPresentPointer; // FrameRecord, 0 = drain request

// The 160-byte set-up block from ROM: segment 1 of every list, which calls
// the list at its offset 16.
inline constexpr uint32_t kGfxSetUpBlockWord = 0x80041000;
inline constexpr uint32_t kGfxSetUpBlock = 0x801F8C00;
inline constexpr uint32_t kGfxSetUpBlockRom = 0x393F0;
inline constexpr uint32_t kGfxSetUpBlockSize = 160;
inline constexpr uint32_t kGfxSetUpListOffset = 16;

// The game's video mode (80 bytes), copied from one of two in the data.
inline constexpr uint32_t kGfxVideoMode = 0x80041008;

// The collection: per draw-list entry its layer for this frame and a
// collected flag (bytes), the count collected, and one table of collected
// records per matrix slot.
inline constexpr uint32_t kCollectedLayers = 0x80041868;
inline constexpr uint32_t kCollectedFlags = 0x80041A68;
inline constexpr uint32_t kCollectedCount = 0x80041C6A; // s16
inline constexpr uint32_t kCollectedTables = 0x80041C70;
inline constexpr uint32_t kCollectedTableBytes = 2048;  // per slot: 512 x u32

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

// ---- Controller reading and pad records ----------------------------------------

// The SI queue every completion of the game's serial traffic arrives on, and
// its one message slot.
inline constexpr uint32_t kSiQueue = 0x80047910;
inline constexpr uint32_t kSiQueueSlot = 0x80047928;
// Per port: a ControllerStatus (4 bytes), the current and the previous
// ControllerPad (6 bytes), and the PakHandle (104 bytes) the Rumble Pak
// routines use.
inline constexpr uint32_t kControllerStatuses = 0x80047930;
inline constexpr uint32_t kCurrentPads = 0x80047940;
inline constexpr uint32_t kPreviousPads = 0x80047958;
inline constexpr uint32_t kRumblePakHandles = 0x80047970;
// Port masks (bit p = port p): connected, forced (every read makes it the
// connected mask; the game sets 15), Rumble Pak present.
inline constexpr uint32_t kConnectedPorts = 0x80047B10;
inline constexpr uint32_t kForcedPorts = 0x80047B11;
inline constexpr uint32_t kRumblePakPresent = 0x80047B13;
// 1 while the Controller Pak routines own the serial bus, else 0.
inline constexpr uint32_t kPollingSuspended = 0x80047B12;
// Signed bytes per port p at + p: rumble request (0 or 1), re-initialise
// flag (probe before each stop), rumble counter (< 0 stopping, > 0 running).
inline constexpr uint32_t kRumbleRequests = 0x80047B14;
inline constexpr uint32_t kRumbleReinit = 0x80047B18;
inline constexpr uint32_t kRumbleCounters = 0x80047B1C;
// Which port the next probe of the cycle takes; 4 refreshes the status
// (signed byte of the game's data).
inline constexpr uint32_t kRumbleProbeCycle = 0x8002D380;

// `PadRecord`, 12 bytes per port from kPadRecords: what the game reads.
inline constexpr uint32_t kPadRecords = 0x80047B20;
inline constexpr uint32_t kPadRecordSize = 12;
inline constexpr uint32_t kPadRecordStatus = 0x0;   // the port's ControllerStatus, set at initialisation
inline constexpr uint32_t kPadRecordHeld = 0x4;     // u16
inline constexpr uint32_t kPadRecordPressed = 0x6;  // u16: held now, not at the previous read
inline constexpr uint32_t kPadRecordReleased = 0x8; // u16: held at the previous read, not now
inline constexpr uint32_t kPadRecordStickX = 0xA;   // s8
inline constexpr uint32_t kPadRecordStickY = 0xB;   // s8
inline constexpr int kPadPorts = 4;

} // namespace brx::engine
