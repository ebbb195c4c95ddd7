// Framebuffer tiles in TMEM: which TMEM words a load filled from framebuffer
// memory, the rectangle of the framebuffer they came from, and the tile
// copies on the GPU that hold those pixels for the draws sampling them.
#include <algorithm>

#include "framebuffers/framebuffer_manager.h"

namespace Glint {

namespace {

// Rounds up to a multiple of 32: 1 and 32 give 32, 33 gives 64, and 0 stays 0.
uint32_t alignedTileSide(uint32_t side) {
    return (side + kTileCopyTextureStep - 1) / kTileCopyTextureStep * kTileCopyTextureStep;
}

// reinterpret before the line-width rules: depth and RGBA are the same
// 16-bit texels, 8-bit framebuffers always are reinterpreted.
bool needsReinterpretation(const FramebufferTile& tile, uint8_t siz, uint8_t fmt) {
    const auto plain = [](uint8_t f) { return f == 0 || f == 5; };
    // With 16-bit texels on both sides, formats 0 and 5 stand in for each other: a tile of format
    // 5 sampled as 0 is used as it is, sampled as 3 it is reinterpreted.
    if (siz == 2 && tile.siz == 2) {
        return tile.fmt != fmt && !(plain(tile.fmt) && plain(fmt));
    }
    return tile.siz == 1 || tile.fmt != fmt;
}

} // namespace

// Turns the bytes [start, end) of a load into a pixel rectangle of fb. With rows of 640 bytes and
// 16-bit pixels, an offset of 1300 gives top 2 and, from the 20 bytes left over, left 10. A
// lineWidth of 0 runs to the end of the row, and a lineCount of 0 takes the rows from the byte
// count. Returns false when no rectangle fits; out is written only on success.
bool makeFramebufferTile(const Framebuffer& fb, uint32_t start, uint32_t end, uint32_t lineWidth, uint32_t lineCount,
                         FramebufferTile& out) {
    const uint64_t rowBytes = fb.imageRowBytes(fb.width);
    // Size codes 1, 2 and 3 give 1, 2 and 4 bytes. Code 0 gives 0, as a 4-bit pixel has no whole
    // byte, and is refused below.
    const uint64_t pixelBytes = (1u << (fb.siz & 3)) >> 1;
    if (rowBytes == 0 || pixelBytes == 0) {
        return false;
    }
    // A load that begins before the framebuffer moves forward by whole rows.
    uint64_t first = start;
    if (first < fb.addressStart) {
        // Whole rows keep the column the load began at. With the framebuffer at 1000 and 640-byte
        // rows, a start of 900 is 100 bytes short, which rounds up to one row and gives 1540.
        first += (fb.addressStart - first + rowBytes - 1) / rowBytes * rowBytes;
    }
    if (first >= fb.addressEnd || end <= first) {
        return false;
    }
    // Rows up to the end of the load or of the framebuffer, whichever comes first, with a partial
    // row counted. It caps the bottom below, so a lineCount that reaches past the loaded bytes is
    // cut.
    const uint64_t rowsEnd = (std::min<uint64_t>(fb.addressEnd, end) - fb.addressStart + rowBytes - 1) / rowBytes;
    const uint64_t offset = first - fb.addressStart;
    // A start in the middle of a pixel has no column to map to.
    if (offset % pixelBytes != 0) {
        return false;
    }
    const uint64_t top = offset / rowBytes;
    const uint64_t inRow = offset % rowBytes;
    const uint64_t left = inRow / pixelBytes;
    uint64_t right = lineWidth != 0 ? left + lineWidth : (rowBytes - inRow) / pixelBytes + left;
    uint64_t bottom = top + lineCount;
    if (lineCount == 0) {
        const uint64_t bytes = end - first;
        // Less than a row still counts as one row, and a partial last row is dropped: 1500 bytes
        // of 640-byte rows make 2. A continuous load over several rows that begins inside a row is
        // no rectangle, so it is refused.
        const uint64_t rows = bytes >= rowBytes ? bytes / rowBytes : 1;
        if (inRow != 0 && rows > 1) {
            return false;
        }
        bottom = top + rows;
    }
    right = std::min<uint64_t>(right, fb.width);
    bottom = std::min<uint64_t>({bottom, fb.height, rowsEnd});
    if (bottom <= top || right <= left) {
        return false;
    }
    out = FramebufferTile{};
    out.address = fb.addressStart;
    out.siz = fb.siz;
    out.fmt = fb.lastWriteFormat;
    out.left = uint32_t(left);
    out.top = uint32_t(top);
    out.right = uint32_t(right);
    out.bottom = uint32_t(bottom);
    // Keeps the width the load asked for even where right was clipped to the framebuffer, because
    // findTrackedTile compares it with the line width of the draw.
    out.lineWidth = lineWidth != 0 ? lineWidth : uint32_t(right - left);
    out.ditherPattern = fb.dominantDitherPattern();
    return true;
}

// Records that TMEM words now hold framebuffer pixels. It does not remove what was tracked there
// before; removeTrackedRange does that. Without a tile only the framebuffer address is kept.
void FramebufferManager::addTrackedRange(uint32_t framebufferAddress, uint32_t tmemStart, uint32_t length,
                                         uint32_t mask, bool split, bool drawn, const FramebufferTile* tile,
                                         uint64_t tileCopyId) {
    if (length == 0) {
        return;
    }
    // A split load fills two halves 256 words apart, so it gets two ranges with the same tile and
    // copy id. findTrackedTile looks for that pair.
    for (const uint32_t base : {0u, 256u}) {
        if (base != 0 && !split) {
            break;
        }
        TrackedRange range;
        range.start = (tmemStart & mask) + base;
        range.end = range.start + length;
        if (tile != nullptr) {
            range.tile = *tile;
            range.tileCopyId = tileCopyId;
        } else {
            range.tile.address = framebufferAddress;
        }
        range.drawn = drawn;
        // The newest range goes in front, since findTrackedTile stops at the first range with a
        // valid tile that covers the address.
        trackedRanges.insert(trackedRanges.begin(), range);
    }
}

// Cuts the words out of the tracked ranges, after wrapping them at mask + 1. A range inside the
// cut is erased. One that is only touched keeps its remaining words, its drawn flag and its copy
// id but loses its tile, because the rectangle no longer matches the words left.
void FramebufferManager::removeTrackedRange(uint32_t tmemStart, uint32_t length, uint32_t mask) {
    uint32_t s = tmemStart & mask;
    uint32_t e = s + length;
    const uint32_t top = mask + 1;
    // With mask 511, start 500 and length 20, the call below removes 500 to 512 and the loop then
    // removes 0 to 8.
    if (e > top) {
        removeTrackedRange(s, top - s, mask);
        // The wrapped part never reaches back over the first.
        e = std::min(length - (top - s), s);
        s = 0;
    }
    for (size_t i = 0; i < trackedRanges.size();) {
        TrackedRange& r = trackedRanges[i];
        if (r.start >= e || r.end <= s) {
            i++;
            continue;
        }
        if (r.start >= s && r.end <= e) {
            trackedRanges.erase(trackedRanges.begin() + ptrdiff_t(i));
            continue;
        }
        r.tile = FramebufferTile{};
        // The contained case is gone by now, so a start beyond s means only the front of the range
        // is lost, and an end before e only its tail. Otherwise the cut lies inside the range or
        // reaches exactly to its end.
        if (r.start > s) {
            r.start = e;
        } else if (r.end < e) {
            r.end = s;
        } else {
            if (r.end != e) {
                // The part after the cut becomes a range of its own. It is copied before r.end
                // changes, so that it keeps the old end; the loop reaches it later and passes over
                // it, as it starts at e.
                TrackedRange rest = r;
                rest.start = e;
                r.end = s;
                trackedRanges.push_back(rest);
            } else {
                r.end = s;
            }
        }
        // Looked up again by index, because push_back may have moved the vector's storage and left
        // r dangling.
        TrackedRange& cut = trackedRanges[i];
        // Empty when the cut began exactly at the start of a longer range: only the part after it
        // remains.
        if (cut.start == cut.end) {
            trackedRanges.erase(trackedRanges.begin() + ptrdiff_t(i));
            continue;
        }
        i++;
    }
}

// Finds the tile copy behind a TMEM address and checks that its lines fit the way the draw reads
// them. drawnSeen gathers the drawn flags of the covering ranges up to and including the first
// with a valid tile, and is returned even when no tile matches.
TrackedTile FramebufferManager::findTrackedTile(uint32_t tmemAddress, uint32_t lineWidth, uint8_t siz,
                                                uint8_t fmt) const {
    // Texels of size 3 and format 0 are spread over both halves of TMEM, so the search uses the
    // address within the low half.
    const bool split = siz == 3 && fmt == 0;
    const uint32_t address = split ? tmemAddress & 0xFF : tmemAddress;
    TrackedTile result;
    const TrackedRange* found = nullptr;
    for (const TrackedRange& r : trackedRanges) {
        if (address < r.start || address >= r.end) {
            continue;
        }
        result.drawnSeen |= r.drawn;
        if (r.tile.isValid()) {
            found = &r;
            break;
        }
    }
    if (found == nullptr) {
        return result;
    }
    const FramebufferTile& tile = found->tile;
    uint32_t width = tile.right - tile.left;
    const uint32_t height = tile.bottom - tile.top;
    bool reinterpret = needsReinterpretation(tile, siz, fmt);
    const TrackedTile none{.drawnSeen = result.drawnSeen};
    if (tile.lineWidth != lineWidth || tile.siz != siz) {
        // The draw reads narrower texels than the framebuffer holds, so the line must have
        // proportionally more of them. A 16-bit tile with lines of 64 sampled at 8 bits needs
        // lines of 128, and its width doubles.
        if (tile.lineWidth < lineWidth && tile.siz > siz) {
            const uint32_t shift = tile.siz - siz;
            if ((uint64_t(tile.lineWidth) << shift) != lineWidth) {
                return none;
            }
            width <<= shift;
        } else if (tile.lineWidth > lineWidth && tile.siz < siz) {
            const uint32_t shift = siz - tile.siz;
            if ((uint64_t(lineWidth) << shift) != tile.lineWidth) {
                return none;
            }
            width >>= shift;
        } else {
            // Size and line width do not change in opposite directions, so a line covers a
            // different number of bytes and the rows would not line up.
            return none;
        }
        reinterpret = true;
    }
    if (split) {
        // The high half of the same load must be there too.
        const bool high = std::any_of(trackedRanges.begin(), trackedRanges.end(), [&](const TrackedRange& r) {
            return r.tileCopyId == found->tileCopyId && r.start == found->start + 256 && r.end == found->end + 256;
        });
        if (!high) {
            return none;
        }
    }
    // Size and format are those of the framebuffer, the source of a reinterpretation; width and
    // lineWidth are already in the texels of the draw.
    return {found->tileCopyId, width, height, lineWidth, tile.siz, tile.fmt, reinterpret, result.drawnSeen};
}

// Gives out a tile copy whose texture size suits, reusing one from an earlier frame before making
// a new id. Sizes are compared after rounding, so 100x30 can take over a copy made for 120x32:
// both are 128x32.
uint64_t FramebufferManager::findTileCopyId(uint32_t width, uint32_t height) {
    const uint32_t alignedWidth = alignedTileSide(width);
    const uint32_t alignedHeight = alignedTileSide(height);
    TileCopy* reuse = nullptr;
    for (auto& [id, copy] : tileCopies) {
        // Keeps the counter at or above the ids present, so that the increment below cannot hand
        // out one in use.
        lastTileCopyId = std::max(lastTileCopyId, id);
        const bool hasTexture = copy.textureWidth != 0;
        const uint32_t w = hasTexture ? copy.textureWidth : alignedTileSide(copy.width);
        const uint32_t h = hasTexture ? copy.textureHeight : alignedTileSide(copy.height);
        // A copy already given out in this frame is passed over, as its pixels may still be needed
        // by this frame's draws. Among the rest the lowest id wins, whatever the order of the map.
        if (copy.generation != tileCopyFrame && w == alignedWidth && h == alignedHeight &&
            (reuse == nullptr || id < reuse->id)) {
            reuse = &copy;
        }
    }
    if (reuse == nullptr) {
        // Ids never return, so an id the drawing side still holds names
        // one tile copy on both sides.
        const uint64_t id = ++lastTileCopyId;
        reuse = &tileCopy(id);
        reuse->id = id;
    }
    reuse->width = width;
    reuse->height = height;
    reuse->generation = tileCopyFrame;
    return reuse->id;
}

// Returns the copy that holds this rectangle, queuing the operation that fills it only on the
// first request. Later requests for the same tile share that copy until the frame changes or the
// framebuffer is written again.
uint64_t FramebufferManager::tileCopyIdFor(Framebuffer& fb, const FramebufferTile& tile,
                                           std::vector<FramebufferOperation>& operations) {
    // After a new write the earlier copies hold old pixels, so the remembered ids are dropped and
    // the next request queues a fresh copy.
    if (fb.tileCopiesFrame != tileCopyFrame || fb.tileCopiesTimestamp != fb.lastWriteTimestamp) {
        fb.tileCopies.clear();
        fb.tileCopiesFrame = tileCopyFrame;
        fb.tileCopiesTimestamp = fb.lastWriteTimestamp;
    }
    const uint64_t hash = tile.hash();
    if (const auto found = fb.tileCopies.find(hash); found != fb.tileCopies.end()) {
        return found->second;
    }
    const uint64_t id = findTileCopyId(tile.right - tile.left, tile.bottom - tile.top);
    operations.push_back(makeTileCopyOperation(id, tile));
    fb.tileCopies.emplace(hash, id);
    return id;
}

// Starts a new frame of tile copies on the side that also tracks TMEM, and drops those unused for
// too long.
void FramebufferManager::resetTileCopies() {
    changePool.reset();
    reinterpretCache.clear();
    // Advanced before the sweep, which measures age against the new frame: a copy last used
    // kTileCopyKeepGenerations frames before it is kept, one frame older is erased.
    tileCopyFrame += 1;
    std::erase_if(tileCopies, [&](const auto& entry) {
        if (entry.second.generation + kTileCopyKeepGenerations >= tileCopyFrame) {
            return false;
        }
        // The tracked ranges that name the copy are cleared with it, or findTrackedTile could
        // return an id that no longer exists.
        for (TrackedRange& range : trackedRanges) {
            if (range.tileCopyId == entry.first) {
                range.tile = FramebufferTile{};
                range.tileCopyId = 0;
            }
        }
        return true;
    });
}

// The counterpart of resetTileCopies that takes its frame number from the workload instead of
// counting, and leaves the tracked ranges alone.
void FramebufferManager::ageTileCopies(uint64_t workloadId) {
    tileCopyFrame = workloadId;
    // One workload more than the display side keeps, so that what it still
    // names is here.
    std::erase_if(tileCopies, [&](const auto& entry) {
        return entry.second.generation + kTileCopyKeepGenerations + 1 < workloadId;
    });
}

} // namespace Glint
