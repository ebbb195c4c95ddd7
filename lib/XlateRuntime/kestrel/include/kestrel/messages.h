// The game's message queues (OSMesgQueue records in RDRAM) with the N64
// blocking rules on top of the thread hand-over. Only the game thread that
// holds the CPU touches a queue; other host threads post through
// enqueue_external_message.
#pragma once

#include <cstdint>

namespace kestrel {

// Flag values of osSendMesg / osRecvMesg / osJamMesg: kMesgBlock blocks, any
// other value (the game passes kMesgNoBlock) does not.
inline constexpr uint32_t kMesgNoBlock = 0;
inline constexpr uint32_t kMesgBlock = 1;

// Empties the queue record and gives it the ring at msg_buf.
void osCreateMesgQueue(uint8_t* rdram, uint32_t mq, uint32_t msg_buf, uint32_t count);
// 0 when sent, -1 when full and not blocking. From a host thread that is not
// a game thread: posted as an external message, 0 at once.
int32_t osSendMesg(uint8_t* rdram, uint32_t mq, uint32_t msg, uint32_t flag);
// 0 when received (into the word at msg_ptr unless it is 0), -1 when empty and
// not blocking.
int32_t osRecvMesg(uint8_t* rdram, uint32_t mq, uint32_t msg_ptr, uint32_t flag);

// The cores of sending and receiving: no delivery pass, no preemption check.
// A jammed message goes in front of the oldest. A blocking call waits on the
// queue's thread queue until it can go on.
bool mesg_send(uint8_t* rdram, uint32_t mq, uint32_t msg, bool jam, bool block);
bool mesg_recv(uint8_t* rdram, uint32_t mq, uint32_t msg_ptr, bool block);

} // namespace kestrel
