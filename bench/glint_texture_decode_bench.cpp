// The CPU side of decoding texture-pack images beside baselines in the same
// run: a 1024 x 1024 PNG decoded and pitched for upload as decodeTexture does,
// against libpng's simplified reader and a bare stb_image decode of the same
// bytes; a 4 MiB BC3 DDS read and laid out into its upload buffer, against a
// memcpy of its texel data.
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>
#include <stb_image.h>

#include "textures/texture_decoding.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own reading of the clock, so it should be called right where the timed span ends.
double nanosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// A 1024 x 1024 RGBA picture with some structure, written by libpng.
std::vector<uint8_t> benchPNG() {
    constexpr uint32_t kSide = 1024;
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (uint32_t y = 0; y < kSide; y++) {
        for (uint32_t x = 0; x < kSide; x++) {
            uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
            // The casts keep the low eight bits, so the three colour channels repeat in patterns.
            // Alpha falls by one every four rows, from 255 at the top to 0 at row 1023.
            p[0] = uint8_t(x ^ y);
            p[1] = uint8_t((x * y) >> 6);
            p[2] = uint8_t(x + 3 * y);
            p[3] = uint8_t(255 - (y >> 2));
        }
    }
    png_image image;
    // libpng's simplified interface expects the structure zeroed, its opaque pointer included,
    // before the version is set.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call writes no image and reports the size needed, which the second
    // call then uses.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr);
    // The second call stores the number of bytes it wrote in size, so the vector is cut to match.
    png.resize(size);
    return png;
}

void BM_GlintPNGDecodeAgainstLibpngAndStb(benchmark::State& state) {
    const std::vector<uint8_t> png = benchPNG();
    std::vector<uint8_t> upload, libpngPixels;
    double decodeNs = 0, libpngNs = 0, stbNs = 0;
    for (auto _ : state) {
        const Clock::time_point decoded = Clock::now();
        // Created anew in each iteration, so every decode starts from an empty image. It lives
        // until the iteration ends, and its destruction falls outside the three timed spans.
        Glint::DecodedImage image;
        Glint::decodePNG(png.data(), png.size(), image);
        const uint32_t pitch = Glint::alignedUploadPitch(image.width * 4);
        // Sized by pitch, not by row length, because copyPitchedRows places rows a pitch apart.
        // The image keeps its size, so the buffer grows in the first iteration and is reused
        // afterwards.
        upload.resize(size_t(pitch) * image.height);
        Glint::copyPitchedRows(image.pixels.get(), image.height, image.width * 4, pitch, upload.data());
        benchmark::DoNotOptimize(upload.data());
        decodeNs += nanosecondsSince(decoded);

        const Clock::time_point read = Clock::now();
        png_image reader;
        std::memset(&reader, 0, sizeof(reader));
        reader.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&reader, png.data(), png.size());
        // Set between the two calls: beginning the read fills in the file's own format, and
        // replacing it asks for conversion to RGBA. PNG_IMAGE_SIZE depends on it, so the buffer is
        // sized afterwards.
        reader.format = PNG_FORMAT_RGBA;
        libpngPixels.resize(PNG_IMAGE_SIZE(reader));
        png_image_finish_read(&reader, nullptr, libpngPixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(libpngPixels.data());
        libpngNs += nanosecondsSince(read);

        const Clock::time_point bare = Clock::now();
        int width = 0, height = 0, channels = 0;
        // The final 4 asks for four channels whatever the file holds, so the three decoders
        // deliver the same layout.
        stbi_uc* pixels = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
        stbNs += nanosecondsSince(bare);
    }
    const double n = double(state.iterations());
    state.counters["decode_ms"] = decodeNs / n / 1e6;
    state.counters["libpng_ms"] = libpngNs / n / 1e6;
    state.counters["stb_ms"] = stbNs / n / 1e6;
    state.counters["decode_vs_libpng"] = decodeNs / libpngNs;
    state.counters["decode_vs_stb"] = decodeNs / stbNs;
}
BENCHMARK(BM_GlintPNGDecodeAgainstLibpngAndStb)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 BC3 DDS: one mip of 4 MiB after its 128-byte header.
std::vector<uint8_t> benchDDS() {
    // BC3 packs 4 x 4 texels into 16 bytes, so 512 * 512 blocks make exactly 4 MiB.
    std::vector<uint8_t> file(128 + (4u << 20));
    // Copies the value in the host's byte order, which gives the little-endian fields DDS expects
    // on a little-endian machine.
    const auto put = [&](size_t offset, uint32_t value) { std::memcpy(&file[offset], &value, 4); };
    put(0, 0x20534444);
    // Offsets count from the start of the file: a 4-byte magic, then a header of 124 bytes that
    // states its own size. Fields not set here stay zero.
    put(4, 124);
    put(12, 2048);
    put(16, 2048);
    put(28, 1);
    put(80, 0x4);
    put(84, 0x35545844); // "DXT5"
    for (size_t i = 128; i < file.size(); i++) {
        // Multiplication binds tighter than the shift, so this keeps bits 24 to 31 of the product.
        // At i = 128 the product is 0x4F1BBCD880 and the byte 0x1B.
        file[i] = uint8_t(i * 2654435761u >> 24);
    }
    return file;
}

void BM_GlintDDSLayoutAgainstMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> file = benchDDS();
    // The upload buffer is not resized later, so it has to be at least layout.size bytes; the
    // file's size leaves 128 bytes beyond the texels.
    std::vector<uint8_t> buffer(file.size()), copy(file.size() - 128);
    double layoutNs = 0, memcpyNs = 0;
    for (auto _ : state) {
        const Clock::time_point laid = Clock::now();
        Glint::DDSDescriptor descriptor;
        Glint::DDSLayout layout;
        Glint::readDDS(file.data(), file.size(), descriptor, layout);
        // The clear is inside the timed span, so the layout side writes the buffer about twice
        // against the baseline's single copy.
        std::memset(buffer.data(), 0, layout.size);
        Glint::copyDDSMips(file.data(), descriptor, layout, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        layoutNs += nanosecondsSince(laid);

        const Clock::time_point copied = Clock::now();
        // Skips the header, so the baseline moves the 4 MiB of texels and nothing else.
        std::memcpy(copy.data(), file.data() + 128, copy.size());
        benchmark::DoNotOptimize(copy.data());
        memcpyNs += nanosecondsSince(copied);
    }
    const double n = double(state.iterations());
    state.counters["layout_us"] = layoutNs / n / 1e3;
    state.counters["memcpy_us"] = memcpyNs / n / 1e3;
    state.counters["layout_vs_memcpy"] = layoutNs / memcpyNs;
}
BENCHMARK(BM_GlintDDSLayoutAgainstMemcpy);

} // namespace
