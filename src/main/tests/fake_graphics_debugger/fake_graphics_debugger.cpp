// Stands in for the graphics debugger's in-application library: answers
// version 1.1.2 with a table whose capture entries count what is asked.
#include <cstdint>

namespace {

uint32_t g_requests = 0;
uint32_t g_last_frames = 0;

uint32_t get_num_captures() {
    return g_requests;
}

void trigger_multi_frame_capture(uint32_t frames) {
    g_requests++;
    g_last_frames = frames;
}

void unused_entry() {}

struct Api {
    void* entries[23];
};

Api make_api() {
    Api api{};
    for (void*& entry : api.entries) {
        entry = reinterpret_cast<void*>(&unused_entry);
    }
    api.entries[13] = reinterpret_cast<void*>(&get_num_captures);
    api.entries[22] = reinterpret_cast<void*>(&trigger_multi_frame_capture);
    return api;
}

Api g_api = make_api();

} // namespace

extern "C" __attribute__((visibility("default"))) int RENDERDOC_GetAPI(int version, void** out) {
    if (version != 10102 || out == nullptr) {
        return 0;
    }
    *out = &g_api;
    return 1;
}

// For the tests: the capture requests and the frame count of the last one.
extern "C" __attribute__((visibility("default"))) uint32_t fake_capture_requests() {
    return g_requests;
}
extern "C" __attribute__((visibility("default"))) uint32_t fake_last_capture_frames() {
    return g_last_frames;
}
