/*
 * Finds the 'moov' box of a movie file, loads it whole and lists its tracks. FindMovieAtoms walks
 * the top-level boxes by their headers, reading the contents of 'moov' alone, and passes the
 * buffer to ListMovieTracks, which visits each 'trak' and looks up its handler type through
 * ForEachChild. Sizes are checked against the enclosing range before they are used. Results reach
 * the caller's variables only when everything has succeeded.
 */
#include "Dorrin/FindMovieAtoms.h"
#include "qelcore/FourCharCode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/locale/encoding_utf.hpp>

#include <cerrno>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace Dorrin {
namespace {

using qelcore::FourCC;

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Owns the descriptor and closes it on every return path. Copying is disabled because two owners
// would close the same descriptor.
class File {
public:
    explicit File(const std::string& path) : mFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (mFd >= 0) ::close(mFd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool IsOpen() const { return mFd >= 0; }
    bool Length(uint64_t& length) const {
        struct stat st {};
        if (::fstat(mFd, &st) != 0) return false;
        length = static_cast<uint64_t>(st.st_size);
        return true;
    }
    // Reads exactly size bytes; kErrDamaged when the file ends first.
    int32_t Read(uint64_t offset, void* data, size_t size) const {
        auto* p = static_cast<uint8_t*>(data);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(mFd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return kErrRead;
            if (n == 0) return kErrDamaged;
            done += static_cast<size_t>(n);
        }
        return kNoErr;
    }

private:
    int mFd;
};

// Calls visit(type, offset, size) for each child box in [begin, end) of buf, in order, until it
// answers false. Every child must lie whole inside the range.
template <typename Visit>
int32_t ForEachChild(std::span<const uint8_t> buf, size_t begin, size_t end, Visit visit) {
    size_t pos = begin;
    while (pos < end) {
        if (end - pos < 8) return kErrDamaged;
        const uint32_t size = Be32(&buf[pos]);
        // A size of 1 announces a 64-bit size field, which is not handled inside 'moov'.
        if (size == 1) return kErrUnsupported;
        // Requiring at least 8 bytes makes every step move forward, so the walk ends. Comparing
        // with the bytes left avoids adding a size that could overflow.
        if (size < 8 || size > end - pos) return kErrDamaged;
        if (!visit(Be32(&buf[pos + 4]), pos, size)) return kNoErr;
        pos += size;
    }
    return kNoErr;
}

// The handler type of a 'trak' at offset (0 when it has no 'mdia'/'hdlr').
int32_t HandlerOf(std::span<const uint8_t> buf, size_t trak, size_t trakSize, uint32_t& handler) {
    handler = 0;
    size_t mdia = 0, mdiaSize = 0;
    // The walk starts 8 bytes into the box, past its own size and type, and stops at the first
    // 'mdia'.
    int32_t e = ForEachChild(buf, trak + 8, trak + trakSize, [&](uint32_t type, size_t at, size_t size) {
        if (type != FourCC("mdia")) return true;
        mdia = at;
        mdiaSize = size;
        return false;
    });
    // Without an 'mdia' the walk ends with kNoErr, so the track is still valid and its handler
    // stays 0.
    if (e != kNoErr || mdiaSize == 0) return e;
    return ForEachChild(buf, mdia + 8, mdia + mdiaSize, [&](uint32_t type, size_t at, size_t size) {
        if (type != FourCC("hdlr")) return true;
        // The type sits after the 8-byte box header and two 4-byte fields, at 16, and ends at 20.
        // A shorter box leaves the handler at 0.
        if (size >= 20) handler = Be32(&buf[at + 16]);  // after version, flags and component type
        return false;
    });
}

}  // namespace

int32_t ListMovieTracks(std::span<const uint8_t> moov, std::vector<TrackInfoRec>& tracks) {
    if (moov.size() < 8 || moov.size() > UINT32_MAX || Be32(moov.data()) != moov.size() ||
        Be32(moov.data() + 4) != FourCC("moov"))
        return kErrDamaged;
    std::vector<TrackInfoRec> found;
    // The visitor can only stop the walk, and ForEachChild then returns kNoErr, so an error inside
    // a track has to be carried out separately.
    int32_t inner = kNoErr;
    const int32_t e = ForEachChild(moov, 8, moov.size(), [&](uint32_t child, size_t at, size_t childSize) {
        if (child != FourCC("trak")) return true;
        uint32_t handler = 0;
        inner = HandlerOf(moov, at, childSize, handler);
        if (inner != kNoErr) return false;
        // Offsets count from the start of the 'moov' box, not of the file; adding moovFileOffset
        // gives the place in the file.
        found.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(childSize), handler});
        return true;
    });
    if (e != kNoErr) return e;
    if (inner != kNoErr) return inner;
    tracks = std::move(found);
    return kNoErr;
}

int32_t FindMovieAtoms(const char16_t* path, MovieBuffer& moov, uint64_t& moovFileOffset,
                       uint32_t& moovSize, std::vector<TrackInfoRec>& tracks, const void*) {
    if (path == nullptr) return kErrInvalidArgument;
    try {
        const std::u16string_view view(path);
        const File file(boost::locale::conv::utf_to_utf<char>(view.data(), view.data() + view.size()));
        uint64_t length = 0;
        if (!file.IsOpen() || !file.Length(length)) return kErrOpen;

        uint64_t pos = 0;
        while (pos < length) {
            // Fewer than 8 bytes left cannot hold a box header, so trailing scraps count as
            // damage.
            if (length - pos < 8) return kErrDamaged;
            uint8_t head[16];
            if (const int32_t e = file.Read(pos, head, 8); e != kNoErr) return e;
            const uint32_t type = Be32(head + 4);
            uint64_t size = Be32(head);
            if (size == 0 || size == 1) {
                if (type == FourCC("moov")) return kErrUnsupported;
                if (size == 0) {
                    size = length - pos;  // the last box: to the end of the file
                } else {
                    if (length - pos < 16) return kErrDamaged;
                    if (const int32_t e = file.Read(pos + 8, head + 8, 8); e != kNoErr) return e;
                    // The 64-bit size covers its own 16-byte header, hence the minimum below. High
                    // word 1 and low word 0 mean 4294967296 bytes.
                    size = (uint64_t(Be32(head + 8)) << 32) | Be32(head + 12);
                    if (size < 16) return kErrDamaged;
                }
            }
            if (size < 8 || size > length - pos) return kErrDamaged;
            if (type != FourCC("moov")) {
                pos += size;
                continue;
            }
            // The limit is tested before the buffer is allocated, so a huge declared size cannot
            // claim memory.
            if (size > kMaxMovieBoxSize) return kErrUnsupported;

            auto buf = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
            if (const int32_t e = file.Read(pos, buf->data(), buf->size()); e != kNoErr) return e;
            std::vector<TrackInfoRec> found;
            if (const int32_t e = ListMovieTracks(*buf, found); e != kNoErr) return e;
            moov = std::move(buf);
            moovFileOffset = pos;
            moovSize = static_cast<uint32_t>(size);
            tracks = std::move(found);
            return kNoErr;
        }
        // An empty file ends here too, as the loop never runs.
        return kErrNoMovie;
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
}

}  // namespace Dorrin
