// The movie reader over any file: the input is the whole file. It must answer an error or a
// movie box that lies inside the file, with tracks inside the movie box, and never read past
// what it was given.
#include "Dorrin/FindMovieAtoms.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A file in memory, named by a path the reader opens like any other.
struct MemoryFile {
    MemoryFile() : fd(memfd_create("movie", MFD_CLOEXEC)) {
        if (fd < 0) std::abort();
        const std::string p = "/proc/self/fd/" + std::to_string(fd);
        path.assign(p.begin(), p.end());
    }
    void Fill(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0) std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
            if (n <= 0) std::abort();
            done += size_t(n);
        }
    }
    int fd;
    std::u16string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.Fill(data, size);
    Dorrin::MovieBuffer moov;
    uint64_t offset = 0;
    uint32_t moovSize = 0;
    std::vector<Dorrin::TrackInfoRec> tracks;
    if (Dorrin::FindMovieAtoms(file.path.c_str(), moov, offset, moovSize, tracks) != Dorrin::kNoErr) return 0;
    // What it answers lies inside what it was given.
    if (!moov || moov->size() != moovSize || moovSize < 8 || moovSize > Dorrin::kMaxMovieBoxSize ||
        offset > size || moovSize > size - offset)
        std::abort();
    for (const Dorrin::TrackInfoRec& t : tracks)
        if (t.trakOffset < 8 || t.trakSize < 8 || t.trakOffset > moovSize || t.trakSize > moovSize - t.trakOffset)
            std::abort();
    return 0;
}
