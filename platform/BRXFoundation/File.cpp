/*
 * Gives files a position kept in the object rather than in the kernel: Read and Write hand
 * mPosition to pread and pwrite and advance it by the bytes moved, SetFilePointer only
 * recalculates it, and SetEndOfFile cuts or extends the file to it. Reading, writing, positioning
 * and truncating return kFileErrNotOpen until Open has succeeded. The process-wide atomics let
 * tests inject faults into Open, Write and SetFilePointer; at their initial values they change
 * nothing.
 */
#include "BRXFoundation/File.h"

#include "BRXFoundation/Testing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <string>
#include <string_view>

namespace BRX {
namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kNoPositioningLimit = std::numeric_limits<uint32_t>::max();
std::atomic<int32_t> gFailNextOpen{0};
std::atomic<uint64_t> gWriteBudget{kNoLimit};
std::atomic<bool> gShortWriteSucceeds{false};
std::atomic<uint32_t> gPositioningBudget{kNoPositioningLimit};

// Takes up to size bytes from the write budget: what may be written.
uint64_t TakeWriteBudget(uint64_t size) {
    // A failed exchange reloads budget, so two threads cannot spend the same bytes. With 10 bytes
    // left, a request for 16 gets 10 and later requests get 0.
    uint64_t budget = gWriteBudget.load();
    while (budget != kNoLimit) {
        const uint64_t allowed = std::min(size, budget);
        if (gWriteBudget.compare_exchange_weak(budget, budget - allowed)) return allowed;
    }
    return size;
}

bool TakePositioning() {
    uint32_t budget = gPositioningBudget.load();
    while (budget != kNoPositioningLimit) {
        if (budget == 0) return false;
        if (gPositioningBudget.compare_exchange_weak(budget, budget - 1)) return true;
    }
    return true;
}

int32_t ResultForErrno(int e) { return (e == ENOSPC || e == EDQUOT) ? kFileErrDiskFull : kFileErrIO; }

}  // namespace

namespace testing {
void FailNextOpen(int32_t result) { gFailNextOpen = result; }
// The flag is stored before the budget because Write reads them in the opposite order: a writer
// that sees the new budget also sees its flag.
void FailWritesAfter(uint64_t bytes, bool reportSuccess) {
    gShortWriteSucceeds = reportSuccess;
    gWriteBudget = bytes;
}
void FailPositioningAfter(uint32_t calls) { gPositioningBudget = calls; }
void ClearFaults() {
    gFailNextOpen = 0;
    gWriteBudget = kNoLimit;
    gShortWriteSucceeds = false;
    gPositioningBudget = kNoPositioningLimit;
}
}  // namespace testing

File::File() = default;

File::~File() { Close(); }

void File::Close() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mPosition = 0;
}

// The file is closed before any check, so every error return leaves it closed, even if it was open
// on another path.
int32_t File::Open(const char16_t* path, int32_t accessMode, File& file, bool createIfMissing) {
    file.Close();
    if (!path || (accessMode != kFileAccessRead && accessMode != kFileAccessReadWrite)) return kFileErrInvalidArgument;
    // Taking the fault also clears it, so one Open fails and the next proceeds. Calls refused for
    // their arguments do not use it up.
    if (const int32_t fault = gFailNextOpen.exchange(0); fault != 0) return fault;
    std::string name;
    try {
        const std::u16string_view view(path);
        name = boost::locale::conv::utf_to_utf<char>(view.data(), view.data() + view.size());
    } catch (...) {
        return kFileErrInvalidArgument;
    }
    int flags = O_CLOEXEC | (accessMode == kFileAccessRead ? O_RDONLY : O_RDWR);
    // Without O_TRUNC an existing file keeps its contents; the 0644 mode matters only when the
    // file is created.
    if (createIfMissing && accessMode == kFileAccessReadWrite) flags |= O_CREAT;
    int fd = -1;
    do {
        fd = ::open(name.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kFileErrOpen;
    struct stat st {};
    // Opening a directory for reading succeeds, so the kind of file has to be checked on the
    // descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kFileErrOpen;
    }
    file.mFd = fd;
    return kFileNoErr;
}

uint64_t File::SizeOnDisk() const {
    struct stat st {};
    if (mFd < 0 || ::fstat(mFd, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

int32_t File::SetFilePointer(int64_t distance, int32_t moveMethod) {
    if (mFd < 0) return kFileErrNotOpen;
    int64_t base = 0;
    switch (moveMethod) {
    case kFileBegin: base = 0; break;
    case kFileCurrent: base = static_cast<int64_t>(mPosition); break;
    case kFileEnd: base = static_cast<int64_t>(SizeOnDisk()); break;
    default: return kFileErrInvalidArgument;
    }
    if (!TakePositioning()) return kFileErrIO;
    if ((distance < 0 && base < -distance) ||
        (distance > 0 && base > std::numeric_limits<int64_t>::max() - distance))
        return kFileErrInvalidArgument;
    // Moving past the end is allowed and leaves the file as it is; it grows only with a later
    // Write or SetEndOfFile.
    mPosition = static_cast<uint64_t>(base + distance);
    return kFileNoErr;
}

int32_t File::Write(const void* data, uint64_t count, uint32_t* written) {
    if (written) *written = 0;
    if (mFd < 0) return kFileErrNotOpen;
    // The count is limited to 32 bits because the byte count is reported through a uint32_t.
    if ((!data && count > 0) || count > std::numeric_limits<uint32_t>::max()) return kFileErrInvalidArgument;
    const uint64_t allowed = TakeWriteBudget(count);
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    int32_t result = kFileNoErr;
    while (done < allowed) {
        const ssize_t n = ::pwrite(mFd, p + done, static_cast<size_t>(allowed - done),
                                   static_cast<off_t>(mPosition + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            result = n < 0 ? ResultForErrno(errno) : kFileErrIO;
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    // Bytes that reached the file count even when the call fails. After FailWritesAfter(10,
    // false), a 16-byte Write stores 10, moves the position by 10 and returns kFileErrDiskFull;
    // with true it returns kFileNoErr and only *written shows the shortfall.
    mPosition += done;
    if (written) *written = static_cast<uint32_t>(done);
    if (result == kFileNoErr && done < count && !gShortWriteSucceeds) result = kFileErrDiskFull;
    return result;
}

int32_t File::Read(void* data, uint64_t count, uint32_t* read) {
    if (read) *read = 0;
    if (mFd < 0) return kFileErrNotOpen;
    if ((!data && count > 0) || count > std::numeric_limits<uint32_t>::max()) return kFileErrInvalidArgument;
    auto* p = static_cast<uint8_t*>(data);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(mFd, p + done, static_cast<size_t>(count - done), static_cast<off_t>(mPosition + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            mPosition += done;
            if (read) *read = static_cast<uint32_t>(done);
            return kFileErrIO;
        }
        // Reaching the end of the file is not an error: the caller has to compare *read with count
        // to notice a short read.
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    mPosition += done;
    if (read) *read = static_cast<uint32_t>(done);
    return kFileNoErr;
}

// A position beyond the current size extends the file with zeros. The position itself does not
// move.
int32_t File::SetEndOfFile() {
    if (mFd < 0) return kFileErrNotOpen;
    int r = 0;
    do {
        r = ::ftruncate(mFd, static_cast<off_t>(mPosition));
    } while (r != 0 && errno == EINTR);
    return r == 0 ? kFileNoErr : ResultForErrno(errno);
}

}  // namespace BRX
