// A fresh event layer for tests that drive the VI ticks and the graphics
// batches on the test thread: no registrations, nothing queued, empty event
// queues in RDRAM. Every such test posts only to the queues named here, so
// whatever an earlier test left lands in them and is thrown away.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kestrel/event_threads.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "testsupport/recording_renderer.h"
#include "testsupport/rdram_fixture.h"

namespace kestrel::test {

// The test support's recording renderer and the records it logs.
using kestrel::renderer::GraphicsApi;
using kestrel::renderer::GraphicsConfig;
using kestrel::renderer::SetupResult;
using kestrel::renderer::ViRegisters;
using xlate::test::factory_script;
using xlate::test::recording_factory;
using xlate::test::RecordingRenderer;
using xlate::test::renderer_log;
using xlate::test::RendererCall;
using xlate::test::RendererScript;

inline constexpr uint32_t kViQueue = 0x80010000;
inline constexpr uint32_t kAiQueue = 0x80010100;
inline constexpr uint32_t kSpQueue = 0x80010200;
inline constexpr uint32_t kSiQueue = 0x80010300;
inline constexpr uint32_t kDpQueue = 0x80010400;
inline constexpr uint32_t kReceived = 0x80010F00;

// A game VI mode record in RDRAM.
inline constexpr uint32_t kGameMode = 0x80020000;

class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        unregister_all();
        kestrel::set_events_callbacks({});
        create_queues();
        kestrel::deliver_external_messages(rdram);
        create_queues();
        drain_actions();
        renderer_log().clear();
    }
    void TearDown() override {
        unregister_all();
        drain_actions();
    }

    // Delivers everything pending; returns and removes what the queue holds.
    std::vector<uint32_t> take(uint32_t mq) {
        kestrel::deliver_external_messages(rdram);
        std::vector<uint32_t> out;
        while (kestrel::mesg_recv(rdram, mq, kReceived, false)) {
            out.push_back(rdram.u32(kReceived));
        }
        return out;
    }

    // Runs away whatever is queued for the Gfx Thread.
    static void drain_actions() {
        RecordingRenderer scratch;
        kestrel::GraphicsRunner runner(scratch, {});
        while (runner.serve_batch(std::chrono::microseconds(0))) {
        }
    }

    // Writes a game VI mode whose words all differ, the second field record
    // too, and selects it.
    void use_game_mode(uint32_t control = 0x3216) {
        rdram.set_words(kGameMode, {0x01000000, control, 0x280, 0x044A2271, 0x271, 0x170C69, 0x0C6F0C6E,
                                    0x00800300, 0x400, 0x0, 0x500, 0x800, 0x002301FD, 0x000E0204, 0x2,
                                    0x501, 0x801, 0x002401FE, 0x000F0205, 0x3});
        kestrel::osViSetMode(rdram, kGameMode);
    }

    xlate::test::Rdram rdram;

private:
    static void unregister_all() {
        for (int32_t event : {kestrel::kEventSp, kestrel::kEventSi, kestrel::kEventAi, kestrel::kEventDp}) {
            kestrel::osSetEventMesg(event, 0, 0);
        }
        kestrel::osViSetEvent(0, 0, 1);
    }
    void create_queues() {
        uint32_t buffer = 0x80011000;
        for (uint32_t mq : {kViQueue, kAiQueue, kSpQueue, kSiQueue, kDpQueue}) {
            kestrel::osCreateMesgQueue(rdram, mq, buffer, 64);
            buffer += 64 * 4;
        }
    }
};

} // namespace kestrel::test
