#include "Bands.h"

#include <algorithm>
#include <cstring>

namespace Pallant::detail {

namespace {

uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
void PutBig16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
void PutBig32(uint8_t* p, uint32_t v) { PutBig16(p, v >> 16), PutBig16(p + 2, v & 0xffff); }

// The parts of one ProRes frame: its frame header, and per picture (two when interlaced) the
// picture header, the slice-size table and the slice data.
struct ProResPicture {
    std::span<const uint8_t> header, table, data;
    uint32_t slices;
};
struct ProResFrame {
    std::span<const uint8_t> header;  // from the frame's size on
    uint32_t height;
    bool interlaced;
    ProResPicture pictures[2];
};

// Byte offsets within the frame header.
constexpr size_t kHeaderSizeAt = 8, kHeightAt = 18, kFlagsAt = 20;

bool ReadProRes(std::span<const uint8_t> b, ProResFrame& f) {
    if (b.size() < kFlagsAt + 1 || Big32(b.data()) != b.size() || std::memcmp(b.data() + 4, "icpf", 4) != 0)
        return false;
    const size_t headerEnd = kHeaderSizeAt + Big16(b.data() + kHeaderSizeAt);
    if (headerEnd <= kFlagsAt || headerEnd > b.size()) return false;
    f.header = b.first(headerEnd);
    f.height = Big16(b.data() + kHeightAt);
    f.interlaced = (b[kFlagsAt] >> 2 & 3) != 0;
    size_t at = headerEnd;
    for (int i = 0; i < (f.interlaced ? 2 : 1); ++i) {
        if (b.size() - at < 8) return false;
        const uint8_t* p = b.data() + at;
        const size_t headerSize = p[0] >> 3, size = Big32(p + 1), slices = Big16(p + 5);
        if (headerSize < 8 || size < headerSize + 2 * slices || size > b.size() - at) return false;
        f.pictures[i] = {b.subspan(at, headerSize), b.subspan(at + headerSize, 2 * slices),
                         b.subspan(at + headerSize + 2 * slices, size - headerSize - 2 * slices), uint32_t(slices)};
        at += size;
    }
    return at == b.size();
}

// Whether two headers agree in every byte but those of [skipFirst, skipEnd) ranges given.
bool SameBut(std::span<const uint8_t> a, std::span<const uint8_t> b, std::initializer_list<std::pair<size_t, size_t>> skip) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool skipped = std::any_of(skip.begin(), skip.end(), [i](auto r) { return i >= r.first && i < r.second; });
        if (!skipped && a[i] != b[i]) return false;
    }
    return true;
}

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

std::vector<uint32_t> BandHeights(uint32_t height, uint32_t bandLines) {
    std::vector<uint32_t> heights;
    for (uint32_t y = 0; y < height && bandLines != 0; y += bandLines) heights.push_back(std::min(bandLines, height - y));
    return heights;
}

bool JoinProResBands(std::span<const std::span<const uint8_t>> bands, std::vector<uint8_t>& frame) {
    frame.clear();
    if (bands.empty()) return false;
    std::vector<ProResFrame> parts(bands.size());
    uint64_t height = 0, size = 0, slices[2] = {};
    for (size_t i = 0; i < bands.size(); ++i) {
        ProResFrame& f = parts[i];
        if (!ReadProRes(bands[i], f)) return false;
        const ProResFrame& first = parts[0];
        // The frame's size and height differ; so do each picture's size and slice count.
        if (!SameBut(f.header, first.header, {{0, 4}, {kHeightAt, kHeightAt + 2}})) return false;
        const bool last = i + 1 == bands.size();
        if (f.height == 0 || (!last && f.height % ProResRowLines(f.interlaced) != 0)) return false;
        height += f.height;
        size += f.header.size();
        for (int p = 0; p < (f.interlaced ? 2 : 1); ++p) {
            const ProResPicture& pic = f.pictures[p];
            if (!SameBut(pic.header, first.pictures[p].header, {{1, 7}})) return false;
            slices[p] += pic.slices;
            size += (i == 0 ? pic.header.size() : 0) + pic.table.size() + pic.data.size();
        }
    }
    const ProResFrame& first = parts[0];
    if (height > 0xffff || slices[0] > 0xffff || slices[1] > 0xffff || size > 0xffffffff) return false;
    // Only the first band's frame header is kept.
    size -= (bands.size() - 1) * first.header.size();
    frame.reserve(size);
    Append(frame, first.header);
    PutBig32(frame.data(), uint32_t(size));
    PutBig16(frame.data() + kHeightAt, uint32_t(height));
    for (int p = 0; p < (first.interlaced ? 2 : 1); ++p) {
        const size_t at = frame.size();
        Append(frame, first.pictures[p].header);
        for (const ProResFrame& f : parts) Append(frame, f.pictures[p].table);
        for (const ProResFrame& f : parts) Append(frame, f.pictures[p].data);
        PutBig32(frame.data() + at + 1, uint32_t(frame.size() - at));
        PutBig16(frame.data() + at + 5, uint32_t(slices[p]));
    }
    return true;
}

bool JoinAnimationBands(std::span<const std::span<const uint8_t>> bands, std::vector<uint8_t>& frame) {
    // A key frame: its size, header 0 (every line follows), the lines, and a closing 0.
    constexpr size_t kHead = 6;
    frame.clear();
    if (bands.empty()) return false;
    size_t size = kHead + 1;
    for (std::span<const uint8_t> b : bands) {
        if (b.size() <= kHead || Big32(b.data()) != b.size() || Big16(b.data() + 4) != 0 || b.back() != 0) return false;
        size += b.size() - kHead - 1;
    }
    if (size > 0xffffffff) return false;
    frame.reserve(size);
    Append(frame, bands[0].first(kHead));
    PutBig32(frame.data(), uint32_t(size));
    for (std::span<const uint8_t> b : bands) Append(frame, b.subspan(kHead, b.size() - kHead - 1));
    frame.push_back(0);
    return true;
}

}  // namespace Pallant::detail
