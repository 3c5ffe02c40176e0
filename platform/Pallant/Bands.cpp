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
    uint32_t sliceWidth;  // in pixels
};
struct ProResFrame {
    std::span<const uint8_t> header;  // from the frame's size on
    uint32_t width, height;
    bool interlaced;
    ProResPicture pictures[2];
};

// Byte offsets within the frame header.
constexpr size_t kHeaderSizeAt = 8, kWidthAt = 16, kHeightAt = 18, kFlagsAt = 20;

bool ReadProRes(std::span<const uint8_t> b, ProResFrame& f) {
    if (b.size() < kFlagsAt + 1 || Big32(b.data()) != b.size() || std::memcmp(b.data() + 4, "icpf", 4) != 0)
        return false;
    const size_t headerEnd = kHeaderSizeAt + Big16(b.data() + kHeaderSizeAt);
    if (headerEnd <= kFlagsAt || headerEnd > b.size()) return false;
    f.header = b.first(headerEnd);
    f.width = Big16(b.data() + kWidthAt);
    f.height = Big16(b.data() + kHeightAt);
    f.interlaced = (b[kFlagsAt] >> 2 & 3) != 0;
    size_t at = headerEnd;
    for (int i = 0; i < (f.interlaced ? 2 : 1); ++i) {
        if (b.size() - at < 8) return false;
        const uint8_t* p = b.data() + at;
        const size_t headerSize = p[0] >> 3, size = Big32(p + 1), slices = Big16(p + 5);
        if (headerSize < 8 || size < headerSize + 2 * slices || size > b.size() - at) return false;
        f.pictures[i] = {b.subspan(at, headerSize), b.subspan(at + headerSize, 2 * slices),
                         b.subspan(at + headerSize + 2 * slices, size - headerSize - 2 * slices), uint32_t(slices),
                         16u << (p[7] >> 4)};
        at += size;
    }
    return at == b.size();
}

// Whether two headers agree in every byte but those of the [skipFirst, skipEnd) ranges given,
// in order and apart.
bool SameBut(std::span<const uint8_t> a, std::span<const uint8_t> b, std::initializer_list<std::pair<size_t, size_t>> skip) {
    if (a.size() != b.size()) return false;
    size_t from = 0;
    for (const auto& [first, end] : skip) {
        const size_t to = std::min(first, a.size());
        if (to > from && std::memcmp(a.data() + from, b.data() + from, to - from) != 0) return false;
        from = std::max(from, std::min(end, a.size()));
    }
    return from >= a.size() || std::memcmp(a.data() + from, b.data() + from, a.size() - from) == 0;
}

}  // namespace

std::vector<uint32_t> BandHeights(uint32_t height, uint32_t bandLines) {
    std::vector<uint32_t> heights;
    for (uint32_t y = 0; y < height && bandLines != 0; y += bandLines) heights.push_back(std::min(bandLines, height - y));
    return heights;
}

TailCut CutTail(uint32_t rows, uint32_t units, uint32_t threads) {
    // A thread that has ended its last whole row takes parts while the others end theirs: it
    // waits for them at most about the time of a part, an eighth of a row here.
    constexpr uint32_t kPartsOfARow = 8;
    if (threads < 2 || rows == 0 || units < 2) return {};
    return {std::min(rows, threads - 1), (units + kPartsOfARow - 1) / kPartsOfARow};
}

void JoinLayout::CopyHead(uint8_t* frame) const {
    for (const Piece& p : headPieces) std::memcpy(frame + p.to, head.data() + p.from, p.size);
}

void JoinLayout::CopyBand(std::span<const uint8_t> band, size_t index, uint8_t* frame) const {
    for (const Piece& p : pieces[index]) std::memcpy(frame + p.to, band.data() + p.from, p.size);
}

namespace {

// Starts a layout for count bands.
void Begin(JoinLayout& layout, size_t count) {
    layout.size = 0;
    layout.head.clear();
    layout.headPieces.clear();
    layout.pieces.resize(count);
    for (auto& p : layout.pieces) p.clear();
}

// Header bytes of the joined frame at its end so far; their offset in head.
size_t AddHead(JoinLayout& layout, std::span<const uint8_t> bytes) {
    const size_t at = layout.head.size();
    layout.head.insert(layout.head.end(), bytes.begin(), bytes.end());
    layout.headPieces.push_back({at, bytes.size(), layout.size});
    layout.size += bytes.size();
    return at;
}

void AddPiece(JoinLayout& layout, size_t band, std::span<const uint8_t> whole, std::span<const uint8_t> part) {
    layout.pieces[band].push_back({size_t(part.data() - whole.data()), part.size(), layout.size});
    layout.size += part.size();
}

}  // namespace

bool JoinProResBands(std::span<const std::span<const uint8_t>> bands, uint32_t width, JoinLayout& layout) {
    Begin(layout, bands.size());
    if (bands.empty() || width == 0 || width > 0xffff) return false;
    std::vector<ProResFrame> parts(bands.size());
    uint64_t height = 0, slices[2] = {};
    uint32_t rowWidth = 0, rowHeight = 0;  // of the row the bands so far leave open
    for (size_t i = 0; i < bands.size(); ++i) {
        ProResFrame& f = parts[i];
        if (!ReadProRes(bands[i], f)) return false;
        const ProResFrame& first = parts[0];
        // The frame's size, width and height differ; so do each picture's size and slice count.
        if (!SameBut(f.header, first.header, {{0, 4}, {kWidthAt, kHeightAt + 2}})) return false;
        if (f.width == 0 || f.height == 0 || f.width > width - rowWidth) return false;
        if (rowWidth != 0 && f.height != rowHeight) return false;
        for (int p = 0; p < (f.interlaced ? 2 : 1); ++p) {
            if (!SameBut(f.pictures[p].header, first.pictures[p].header, {{1, 7}})) return false;
            slices[p] += f.pictures[p].slices;
        }
        rowHeight = f.height;
        rowWidth += f.width;
        if (rowWidth < width) {
            // A part of a row: the next part's slices follow its own as the row's would.
            if (f.width % f.pictures[0].sliceWidth != 0) return false;
            continue;
        }
        if (i + 1 < bands.size() && f.height % ProResRowLines(f.interlaced) != 0) return false;
        height += f.height;
        rowWidth = 0;
    }
    const ProResFrame& first = parts[0];
    if (rowWidth != 0 || height > 0xffff || slices[0] > 0xffff || slices[1] > 0xffff) return false;
    // The first band's frame header serves, with the whole size.
    const size_t frameHeader = AddHead(layout, first.header);
    PutBig16(layout.head.data() + frameHeader + kWidthAt, width);
    PutBig16(layout.head.data() + frameHeader + kHeightAt, uint32_t(height));
    for (int p = 0; p < (first.interlaced ? 2 : 1); ++p) {
        const size_t start = layout.size;
        const size_t header = AddHead(layout, first.pictures[p].header);
        for (size_t i = 0; i < bands.size(); ++i) AddPiece(layout, i, bands[i], parts[i].pictures[p].table);
        for (size_t i = 0; i < bands.size(); ++i) AddPiece(layout, i, bands[i], parts[i].pictures[p].data);
        if (layout.size - start > 0xffffffff) return false;
        PutBig32(layout.head.data() + header + 1, uint32_t(layout.size - start));
        PutBig16(layout.head.data() + header + 5, uint32_t(slices[p]));
    }
    if (layout.size > 0xffffffff) return false;
    PutBig32(layout.head.data() + frameHeader, uint32_t(layout.size));
    return true;
}

bool JoinAnimationBands(std::span<const std::span<const uint8_t>> bands, uint32_t, JoinLayout& layout) {
    // A key frame: its size, header 0 (every line follows), the lines, and a closing 0.
    constexpr size_t kHead = 6;
    Begin(layout, bands.size());
    if (bands.empty()) return false;
    for (std::span<const uint8_t> b : bands)
        if (b.size() <= kHead || Big32(b.data()) != b.size() || Big16(b.data() + 4) != 0 || b.back() != 0) return false;
    const size_t head = AddHead(layout, bands[0].first(kHead));
    for (size_t i = 0; i < bands.size(); ++i) AddPiece(layout, i, bands[i], bands[i].subspan(kHead, bands[i].size() - kHead - 1));
    AddHead(layout, bands[0].last(1));
    if (layout.size > 0xffffffff) return false;
    PutBig32(layout.head.data() + head, uint32_t(layout.size));
    return true;
}

}  // namespace Pallant::detail
