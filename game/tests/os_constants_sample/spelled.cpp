// Input of the OS-constant check's own test: every line below must be named.
constexpr uint32_t kNoBlock = 0;
constexpr uint32_t kOsEventSp = 4;
call(xlate::os::osSetEventMesg, rdram, ctx, 14, queue, message);
xlate::wr_u32(rdram, message + kIoMesgQueue, queue);
const uint32_t clients = xlate::rd_u32(rdram, kScheduler + 0x260);
