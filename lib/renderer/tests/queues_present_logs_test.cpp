// The present thread's debug logs: the ring and luminance CSVs and the
// bitmaps of BRX_PRESENT_LUM, and the statistics line of BRX_PRESENT_LOG.
// The switches are read once per process, so the run is a process of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "queues_present_fixture.h"

namespace Glint::test {
namespace {

constexpr uint32_t kAddress = 0x100000;
constexpr int kPresents = 613;

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

// RGBA16 rows in RDRAM order: the top half red, the bottom half blue.
std::vector<uint8_t> topAndBottom() {
    std::vector<uint8_t> bytes(kPictureWidth * kPictureHeight * 2);
    for (uint32_t y = 0; y < kPictureHeight; ++y) {
        for (uint32_t x = 0; x < kPictureWidth; ++x) {
            const uint16_t pixel = y < kPictureHeight / 2 ? 0xF801 : 0x003F;
            const size_t at = ((y * kPictureWidth + x) * 2) ^ 2;
            bytes[at] = static_cast<uint8_t>(pixel);
            bytes[at + 1] = static_cast<uint8_t>(pixel >> 8);
        }
    }
    return bytes;
}

class PresentLogsTest : public PresentQueueTest {
protected:
    // In the child process: presents, then checks every file; the exit code
    // says whether all held, standard error what did not.
    void presentAndCheck() {
        setenv("BRX_PRESENT_LUM", "1", 1);
        setenv("BRX_PRESENT_LOG", "", 1);
        if (chdir(folder.c_str()) != 0) {
            std::_Exit(2);
        }
        const int savedError = dup(2);
        if (std::freopen("stderr.txt", "w", stderr) == nullptr) {
            std::_Exit(2);
        }
        startQueue();
        const std::vector<uint8_t> picture = topAndBottom();
        for (int i = 0; i < kPresents; ++i) {
            waitForPresented(publish([&](PresentEntry& e) {
                e.vi = pictureVI(kAddress);
                e.ramCopy = picture;
            }));
        }
        queue.reset();
        std::fflush(stderr);
        dup2(savedError, 2);

        std::string failures;
        // Luminance lines from frame 240 on: frame, time, VI address, shown
        // address (the scratch path shows none) and the average.
        const std::string lum =
            run("awk -F, 'NR == 1 { first = $1 } $3 != \"0x100000\" || $4 != \"0x0\" || $5 <= 0 { bad++ } "
                "{ n++; last = $1 } END { printf \"%d %d %d %d\", first, last, n, bad }' brx_present_lum.csv");
        if (lum != "240 613 374 0") {
            failures += "luminance CSV: " + lum + "\n";
        }
        const std::string ring = run("grep -c ',proc,' brx_pring_log.csv");
        if (ring != std::to_string(kPresents) + "\n") {
            failures += "ring CSV lines: " + ring;
        }
        for (int frame = 600; frame <= 613; ++frame) {
            char name[32];
            std::snprintf(name, sizeof(name), "brx_present_%04d.bmp", frame);
            const std::string info =
                run(std::string("identify -format '%m %w %h %z ' ") + name + " 2>/dev/null && convert " + name +
                    " -format '%[hex:p{160,40}] %[hex:p{160,200}]' info: 2>/dev/null");
            const bool wanted = frame <= 612;
            // 32 bits a pixel, rows top-down: the red half comes first.
            const std::string expected = "BMP3 320 240 8 FF0000";
            if (wanted != (info.rfind(expected, 0) == 0) || (wanted && info.find(" 0000FF") == std::string::npos)) {
                failures += std::string(name) + ": '" + info + "'\n";
            }
            if (wanted) {
                std::ifstream file(name, std::ios::binary);
                char header[30] = {};
                file.read(header, sizeof(header));
                if (header[28] != 32) {
                    failures += std::string(name) + ": not 32 bits a pixel\n";
                }
            }
        }
        std::ifstream log("stderr.txt");
        std::stringstream text;
        text << log.rdbuf();
        // Every present takes the scratch path: no framebuffer is known.
        const std::string line = "[brx][present] last 60 presents: black=0 | notvis=0 ok=0 empty=0 scratch=60";
        int statistics = 0;
        for (size_t at = text.str().find(line); at != std::string::npos; at = text.str().find(line, at + 1)) {
            ++statistics;
            // Nothing is drawn here, so no draw took the ubershader.
            const size_t end = text.str().find('\n', at);
            if (text.str().substr(at, end - at).find("| uber draws=0") == std::string::npos) {
                failures += "no ubershader draw count: " + text.str().substr(at, end - at) + "\n";
            }
        }
        if (statistics != kPresents / 60) {
            failures += "statistics lines: " + std::to_string(statistics) + "\n";
        }
        std::fputs(failures.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(failures.empty() ? 0 : 1);
    }
};

TEST_F(PresentLogsTest, LuminanceCapturesBitmapsAndStatistics) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(presentAndCheck(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Glint::test
