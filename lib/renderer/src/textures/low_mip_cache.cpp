/*
 * Walks the low-mip cache as back-to-back records and turns each into a path, a format and a list
 * of copies whose offsets point into the file itself; no texel is copied. readLowMipCache holds
 * the offset, readRecord checks one record and moves that offset past it, and placeMip works out
 * each mip's copy. Values are checked before later steps rely on them, so the order of the tests
 * matters. The first refusal ends the walk.
 */
#include "textures/low_mip_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "textures/texture_decoding.h"

namespace Glint {

namespace {

using strata::RenderFormat;

// No pack needs more; it bounds what a record can make the walk allocate.
constexpr uint32_t kLargestLowMipPath = 4096;

class RecordReader {
public:
    explicit RecordReader(std::span<const uint8_t> file) : file(file) {}

    bool word(uint64_t offset, uint32_t& value) const {
        if (offset > file.size() || file.size() - offset < 4) {
            return false;
        }
        // Records follow each other without padding, so a word may sit at any address; memcpy
        // reads it unaligned.
        std::memcpy(&value, file.data() + offset, 4);
        return true;
    }
    bool fits(uint64_t offset, uint64_t size) const { return offset <= file.size() && size <= file.size() - offset; }

    std::span<const uint8_t> file;
};

// Rounds up to the next multiple; with an alignment of 512, 700 gives 1024 and 1024 stays.
uint64_t alignedOffset(uint64_t offset) {
    return (offset + kUploadOffsetAlignment - 1) / kUploadOffsetAlignment * kUploadOffsetAlignment;
}

struct RecordHeader {
    uint32_t magic = 0, version = 0, width = 0, height = 0, format = 0, mipCount = 0, pathLength = 0;
};

LowMipRefusal readHeader(const RecordReader& reader, uint64_t offset, RecordHeader& h) {
    uint32_t* const fields[] = {&h.magic, &h.version, &h.width, &h.height, &h.format, &h.mipCount, &h.pathLength};
    for (size_t i = 0; i < std::size(fields); i++) {
        if (!reader.word(offset + 4 * i, *fields[i])) {
            return LowMipRefusal::ShortRecord;
        }
        // Tested as soon as it is read, so a foreign file shorter than a header is still reported
        // by its magic.
        if (i == 0 && h.magic != kLowMipMagic) {
            return LowMipRefusal::BadMagic;
        }
        if (i == 1 && h.version > kLowMipNewestVersion) {
            return LowMipRefusal::NewerVersion;
        }
    }
    // A full chain of a 256x64 image has bit_width(256) = 9 mips, down to 1x1. The limit also
    // keeps placeMip's shift by the mip number below 32.
    if (h.width == 0 || h.height == 0 || h.width > kLargestTextureSide || h.height > kLargestTextureSide ||
        h.mipCount == 0 || h.mipCount > uint32_t(std::bit_width(std::max(h.width, h.height)))) {
        return LowMipRefusal::BadSize;
    }
    return h.pathLength > kLargestLowMipPath ? LowMipRefusal::ShortRecord : LowMipRefusal::None;
}

// One mip's copy: its pitch holds a row of blocks (or texels) and is one the
// copy can take, its size holds every row.
LowMipRefusal placeMip(RenderFormat format, const RecordHeader& h, uint32_t mip, uint32_t mipSize, uint32_t rowPitch,
                       uint64_t offset, LowMipCopy& copy) {
    const bool blocks = strata::isBlockCompressed(format);
    const uint32_t block = blocks ? 4 : 1;
    const uint32_t formatSize = strata::RenderFormatSize(format);
    copy.width = std::max(1u, h.width >> mip);
    copy.height = std::max(1u, h.height >> mip);
    // A mip 10 texels wide in 8-byte blocks takes (10 + 3) / 4 = 3 blocks, 24 bytes.
    const uint64_t rowBytes = uint64_t((copy.width + block - 1) / block) * formatSize;
    const uint64_t rows = (copy.height + block - 1) / block;
    if (rowPitch == 0 || rowPitch % kUploadPitchAlignment != 0 || rowPitch < rowBytes) {
        return LowMipRefusal::BadPitch;
    }
    // The last row needs no padding: 3 rows of 24 bytes at a pitch of 256 need 2 * 256 + 24 = 536
    // bytes.
    if (uint64_t(mipSize) < rowPitch * (rows - 1) + rowBytes) {
        return LowMipRefusal::ShortMip;
    }
    copy.offset = offset;
    copy.size = mipSize;
    // From bytes to texels: a pitch of 256 with 8-byte blocks is 32 blocks, times 4 is 128.
    copy.rowLength = (rowPitch + formatSize - 1) / formatSize * block;
    return LowMipRefusal::None;
}

// `offset` moves only on success; a refused record may be left partly filled, and the caller drops
// it.
LowMipRefusal readRecord(const RecordReader& reader, uint64_t& offset, LowMipRecord& record) {
    RecordHeader h;
    if (LowMipRefusal refusal = readHeader(reader, offset, h); refusal != LowMipRefusal::None) {
        return refusal;
    }
    record.format = renderFormatFromDXGI(strata::DxgiFormat(h.format));
    if (record.format == RenderFormat::NONE) {
        return LowMipRefusal::NoRenderFormat;
    }
    record.width = h.width;
    record.height = h.height;
    // For a record at 0 with 3 mips and a 10 byte path, sizes start at 28, pitches at 40 and the
    // path at 52; its end at 62 is then rounded up to the first mip.
    const uint64_t sizes = offset + kLowMipHeaderBytes;
    const uint64_t pitches = sizes + 4ull * h.mipCount;
    const uint64_t path = pitches + 4ull * h.mipCount;
    // Covers both tables and the path at once, which is why the loop below can ignore what word
    // returns.
    if (!reader.fits(sizes, 8ull * h.mipCount + h.pathLength)) {
        return LowMipRefusal::ShortRecord;
    }
    record.path.assign(reinterpret_cast<const char*>(reader.file.data() + path), h.pathLength);
    std::replace(record.path.begin(), record.path.end(), '\\', '/');
    uint64_t cursor = path + h.pathLength;
    for (uint32_t j = 0; j < h.mipCount; j++) {
        uint32_t mipSize = 0, rowPitch = 0;
        reader.word(sizes + 4ull * j, mipSize);
        reader.word(pitches + 4ull * j, rowPitch);
        const uint64_t start = alignedOffset(cursor);
        LowMipCopy copy;
        if (LowMipRefusal refusal = placeMip(record.format, h, j, mipSize, rowPitch, start, copy);
            refusal != LowMipRefusal::None) {
            return refusal;
        }
        if (!reader.fits(start, mipSize)) {
            return LowMipRefusal::ShortMip;
        }
        record.mips.push_back(copy);
        record.memory += mipSize;
        cursor = start + mipSize;
    }
    offset = cursor;
    return LowMipRefusal::None;
}

} // namespace

std::string_view lowMipRefusalText(LowMipRefusal refusal) {
    switch (refusal) {
        case LowMipRefusal::None:
            return "no refusal";
        case LowMipRefusal::ShortRecord:
            return "a record runs past the end of the file";
        case LowMipRefusal::BadMagic:
            return "a record does not start with LOMC";
        case LowMipRefusal::NewerVersion:
            return "a record of a version newer than 3";
        case LowMipRefusal::NoRenderFormat:
            return "a format no texture can have";
        case LowMipRefusal::BadSize:
            return "a size or mip count no texture can have";
        case LowMipRefusal::BadPitch:
            return "a row pitch the copy cannot use";
        case LowMipRefusal::ShortMip:
            return "a mip shorter than its rows or past the end of the file";
    }
    return "unknown refusal";
}

LowMipRefusal readLowMipCache(std::span<const uint8_t> file, std::vector<LowMipRecord>& records,
                              uint64_t* failedOffset) {
    records.clear();
    const RecordReader reader(file);
    uint64_t offset = 0;
    // Each accepted record moves the offset by at least its header, so the walk ends; an empty
    // file gives no records and no refusal.
    while (offset < file.size()) {
        LowMipRecord record;
        const uint64_t start = offset;
        if (LowMipRefusal refusal = readRecord(reader, offset, record); refusal != LowMipRefusal::None) {
            records.clear();
            if (failedOffset != nullptr) {
                *failedOffset = start;
            }
            return refusal;
        }
        records.push_back(std::move(record));
    }
    return LowMipRefusal::None;
}

} // namespace Glint
