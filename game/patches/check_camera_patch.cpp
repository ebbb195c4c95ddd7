// Build step: checks the assembled camera patch against what the runtime's
// tables say about it (size, the aspect-ratio word that ends it, every `jal`
// with its target) and only then writes the image the program embeds.
//
//   check_camera_patch <assembled image> <checked image>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/engine/addresses.h"
#include "game/engine/camera_patch.h"

namespace {

using namespace brx::engine;

constexpr uint32_t kJalOpcode = 3;

uint32_t be_word(const std::vector<uint8_t>& image, uint32_t offset) {
    return (uint32_t{image[offset]} << 24) | (uint32_t{image[offset + 1]} << 16) | (uint32_t{image[offset + 2]} << 8) |
           image[offset + 3];
}

// Where a jal at this offset of the image goes: its 256 MB region is that of
// its delay slot.
uint32_t jal_target(uint32_t offset, uint32_t word) {
    const uint32_t delay_slot = kCameraPatchAddress + offset + 4;
    return (delay_slot & 0xF0000000) | ((word & 0x03FFFFFF) << 2);
}

const PatchCall* expected_call(uint32_t offset) {
    for (const PatchCall& call : kCameraPatchCalls) {
        if (call.offset == offset) {
            return &call;
        }
    }
    return nullptr;
}

// Every fault found, one line each; empty for a good image.
std::vector<std::string> check(const std::vector<uint8_t>& image) {
    std::vector<std::string> faults;
    char line[160];
    if (image.size() != kCameraPatchSize) {
        if (image.size() > kCameraPatchSize) {
            std::snprintf(line, sizeof line, "the image is longer than the %u bytes of the patch section",
                          kCameraPatchSize);
        } else {
            std::snprintf(line, sizeof line, "the image has %zu bytes, the patch section needs %u", image.size(),
                          kCameraPatchSize);
        }
        faults.emplace_back(line);
        return faults;
    }
    const uint32_t aspect_offset = kDefaultAspectRatio.address - kCameraPatchAddress;
    if (const uint32_t word = be_word(image, aspect_offset); word != kDefaultAspectRatioBits) {
        std::snprintf(line, sizeof line, "the word at +0x%X is 0x%08X, not the default aspect ratio 0x%08X",
                      aspect_offset, word, kDefaultAspectRatioBits);
        faults.emplace_back(line);
    }
    for (uint32_t offset = 0; offset < kCameraPatchCodeSize; offset += 4) {
        const uint32_t word = be_word(image, offset);
        const bool is_jal = (word >> 26) == kJalOpcode;
        const PatchCall* call = expected_call(offset);
        if (call == nullptr && is_jal) {
            std::snprintf(line, sizeof line, "+0x%02X: jal 0x%08X is not in the patch section's relocations", offset,
                          jal_target(offset, word));
            faults.emplace_back(line);
        } else if (call != nullptr && !is_jal) {
            std::snprintf(line, sizeof line, "+0x%02X: 0x%08X is not the jal to 0x%08X the relocations name", offset,
                          word, call->target);
            faults.emplace_back(line);
        } else if (call != nullptr && jal_target(offset, word) != call->target) {
            std::snprintf(line, sizeof line, "+0x%02X: jal 0x%08X, the relocations name 0x%08X", offset,
                          jal_target(offset, word), call->target);
            faults.emplace_back(line);
        }
    }
    return faults;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <assembled image> <checked image>\n", argv[0]);
        return 2;
    }
    // A refused image leaves no checked image behind from an earlier build.
    std::remove(argv[2]);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "camera patch: cannot open %s\n", argv[1]);
        return 1;
    }
    // One byte more than the image may have is enough to tell it is too long.
    std::vector<uint8_t> image;
    for (char c; image.size() <= kCameraPatchSize && in.get(c);) {
        image.push_back(static_cast<uint8_t>(c));
    }
    const std::vector<std::string> faults = check(image);
    if (!faults.empty()) {
        for (const std::string& fault : faults) {
            std::fprintf(stderr, "camera patch %s: %s\n", argv[1], fault.c_str());
        }
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::fprintf(stderr, "camera patch: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
