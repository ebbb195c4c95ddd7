// The readers of texture-pack images: the DDS header, the mip layout and the
// copy of every mip into a buffer of the layout's size, and the PNG decode
// with the pitched copy an upload makes, and the low-mip cache's records, whose
// every mip must lie inside the file. Everything the GPU is not needed for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "textures/low_mip_cache.h"
#include "textures/texture_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Glint::DDSDescriptor descriptor;
    Glint::DDSLayout layout;
    if (Glint::readDDS(data, size, descriptor, layout) == Glint::DDSRefusal::None) {
        std::vector<uint8_t> buffer(layout.size);
        Glint::copyDDSMips(data, descriptor, layout, buffer.data());
    }
    Glint::DecodedImage image;
    if (Glint::decodePNG(data, size, image)) {
        const uint32_t rowPitch = image.width * 4, pitch = Glint::alignedUploadPitch(rowPitch);
        std::vector<uint8_t> buffer(size_t(pitch) * image.height);
        Glint::copyPitchedRows(image.pixels.get(), image.height, rowPitch, pitch, buffer.data());
    }
    std::vector<Glint::LowMipRecord> records;
    if (Glint::readLowMipCache({data, size}, records) == Glint::LowMipRefusal::None) {
        for (const Glint::LowMipRecord& record : records) {
            for (const Glint::LowMipCopy& mip : record.mips) {
                if (mip.offset % 512 != 0 || mip.offset > size || mip.size > size - mip.offset) {
                    __builtin_trap();
                }
            }
        }
    }
    return 0;
}
