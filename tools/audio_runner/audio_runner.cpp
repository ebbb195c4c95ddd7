// brx_audio_runner LIST OUT.wav: runs an audio command list through the
// translated audio microcode, task after task, against the test fixture's
// microcode data image, and writes the interleaved output as a 16-bit stereo
// WAV for looking at and listening to. The list format is in audio_script.h.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_script.h"
#include "kestrel/os_task.h"
#include "platform/platform.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "xlate/rdram.h"
#include "xlate/rsp_dispatch.h"

namespace {

using namespace brx::audio_runner;

// The data image gets the first 0x80000 bytes of the runner's area and the command list the rest.
// A full list of kMaxCommands entries of 8 bytes is 0x80000 bytes, so it runs from 0x80780000
// exactly to 0x80800000, the end of the 8 MiB.
constexpr uint32_t kDataAddress = kRunnerArea;
constexpr uint32_t kListAddress = kRunnerArea + 0x80000;
// Stays far enough below 4 GiB that adding the 36 header bytes cannot wrap the 32-bit size field.
constexpr uint64_t kMaxWavData = 0x7FFFFFFF;

// Writes the low `bytes` bytes of v, lowest first, whatever the host's byte order: 22050 is 0x5622
// and goes out as 22 56 00 00 when four bytes are asked for.
void put_le(std::ofstream& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) {
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// The sizes go out before any sample does and are not patched later, so the caller must write
// exactly data_bytes after this. 36 is the 44-byte header less the 8 bytes of the RIFF tag and its
// own size field.
void write_wav_header(std::ofstream& out, uint32_t rate, uint32_t data_bytes) {
    out.write("RIFF", 4);
    put_le(out, 36 + data_bytes, 4);
    out.write("WAVEfmt ", 8);
    put_le(out, 16, 4);        // format chunk size
    put_le(out, 1, 2);         // PCM
    put_le(out, 2, 2);         // stereo
    put_le(out, rate, 4);
    put_le(out, rate * 4, 4);  // bytes per second
    put_le(out, 4, 2);         // bytes per frame
    put_le(out, 16, 2);        // bits per sample
    out.write("data", 4);
    put_le(out, data_bytes, 4);
}

int usage() {
    std::fprintf(stderr, "usage: brx_audio_runner LIST OUT.wav\n"
                         "Runs the audio command list LIST through the audio microcode and writes OUT.wav.\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return usage();
    }
    Script script;
    std::string error;
    if (!read_script(argv[1], script, error)) {
        std::fprintf(stderr, "audio_runner: %s\n", error.c_str());
        return 1;
    }
    // Multiplied in 64 bits because the list's limits allow 100000 tasks of 0x10000 bytes, about
    // 6.5 GB. An ordinary list of 60 tasks of 0x5C0 bytes gives 88320 bytes, or 22080 stereo
    // frames.
    const uint64_t data_bytes = uint64_t{script.tasks} * script.output_bytes;
    if (data_bytes > kMaxWavData) {
        std::fprintf(stderr, "audio_runner: %llu bytes of output is too much for one WAV\n",
                     static_cast<unsigned long long>(data_bytes));
        return 1;
    }

    xlate::RdramReservation reservation;
    if (!reservation.reserve()) {
        std::fprintf(stderr, "audio_runner: the host refused the RDRAM reservation\n");
        return 1;
    }
    uint8_t* rdram = reservation.base();
    // A list without a data line uses the fixture's image. The span does not own its bytes, so
    // script has to stay unchanged while the tasks run.
    const std::span<const uint8_t> image =
        script.data_image.empty() ? xlate::test::audio_ucode_data() : std::span<const uint8_t>(script.data_image);
    xlate::copy_to_rdram(rdram, kDataAddress, image.data(), image.size());
    // Loads go in list order, so where two overlap the later one wins. read_script has already
    // kept them out of the runner's own area.
    for (const Load& load : script.loads) {
        xlate::copy_to_rdram(rdram, load.addr, load.bytes.data(), load.bytes.size());
    }

    // Opening truncates an existing file, so it waits until the list, the size and the reservation
    // have passed their checks.
    std::ofstream out(argv[2], std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "audio_runner: cannot write %s\n", argv[2]);
        return 1;
    }
    write_wav_header(out, script.rate, static_cast<uint32_t>(data_bytes));

    platform::set_current_thread_name("SP Task Thread");
    // Must be in place before the first run_task. The callback ignores the task and answers with
    // the same microcode function each time.
    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return brx_audio_ucode; }});
    std::vector<char> frame(script.output_bytes);
    // RDRAM is not reset between tasks, so what one task leaves there is still present for the
    // next.
    for (uint32_t t = 0; t < script.tasks; t++) {
        // The list is rebuilt for each task, since phases and steps make it differ. Entries left
        // over from a longer earlier list do no harm, because data_size covers just the current
        // commands.
        const auto commands = commands_of_task(script, t);
        for (std::size_t i = 0; i < commands.size(); i++) {
            xlate::wr_u32(rdram, kListAddress + 8 * static_cast<uint32_t>(i), commands[i].w0);
            xlate::wr_u32(rdram, kListAddress + 8 * static_cast<uint32_t>(i) + 4, commands[i].w1);
        }
        kestrel::OSTask task{};
        task.type = kestrel::kTaskTypeAudio;
        task.ucode_data = kDataAddress;
        task.ucode_data_size = static_cast<uint32_t>(image.size());
        task.data_ptr = kListAddress;
        task.data_size = static_cast<uint32_t>(8 * commands.size());
        if (!xlate::rsp::run_task(rdram, &task)) {
            // The header promises every task's samples: leave no half-written WAV.
            out.close();
            // The error_code overload keeps a failed removal from throwing, so the task's own
            // error is still the one reported, with exit code 2 rather than 1.
            std::error_code ec;
            std::filesystem::remove(argv[2], ec);
            std::fprintf(stderr, "audio_runner: task %u failed; %s not written\n", t, argv[2]);
            return 2;
        }
        // Big-endian halfwords in the N64 view become little-endian samples.
        for (uint32_t i = 0; i < script.output_bytes; i += 2) {
            // A sample of 0x1234 is stored as 34 12. output_bytes is a multiple of 4, so i + 1
            // stays inside the frame.
            const uint16_t s = xlate::rd_u16(rdram, script.output_addr + i);
            frame[i] = static_cast<char>(s & 0xFF);
            frame[i + 1] = static_cast<char>(s >> 8);
        }
        out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
    }
    // Closing flushes the last buffered bytes, and stream errors stick, so the one test after it
    // also catches a write that failed in an earlier task.
    out.close();
    if (!out) {
        std::fprintf(stderr, "audio_runner: writing %s failed\n", argv[2]);
        return 1;
    }
    std::printf("wrote %llu stereo frames to %s\n", static_cast<unsigned long long>(data_bytes / 4), argv[2]);
    return 0;
}
