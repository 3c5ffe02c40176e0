/*
 * Appends bytes to a file either straight from the caller or through 2 MiB buffers that a
 * background thread writes in order. The caller fills mCurrent, Submit moves it to mFilled, Run
 * writes it and returns it to mFree, and Queue takes it from there again. mMutex guards the two
 * lists, the in-flight count and the thread's error, and one condition variable wakes every kind
 * of waiter. Open comes first; Drain must come before reading back or overwriting earlier bytes.
 * Test hooks held in atomics can fail an open, a counted call or a write from either thread.
 */
#include "DiskWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "Scrivel/QTResults.h"
#include "Scrivel/Testing.h"

namespace QT {
namespace {

// As a budget this value means unlimited, so WriteFully skips the budget loop altogether.
constexpr uint64_t kNoLimit = UINT64_MAX;
std::atomic<int32_t> gFailNextOpen{0};
std::atomic<uint64_t> gWriteBudget{kNoLimit};
std::atomic<bool> gSparse{false};
// Raised by the caller's thread and by the writer thread, since WriteFully counts each of its
// calls too.
std::atomic<uint64_t> gCalls{0};
std::atomic<uint64_t> gFailingCall{0};
std::atomic<int32_t> gFailingCallResult{0};

int32_t ResultForWriteErrno(int e) { return (e == ENOSPC || e == EDQUOT) ? kErrDiskFull : kErrIO; }

}  // namespace

namespace testing {
void FailNextOpen(int32_t result) { gFailNextOpen = result; }
void FailWritesAfter(uint64_t bytes) { gWriteBudget = bytes; }
void SetSparseSampleWrites(bool sparse) { gSparse = sparse; }
void FailCall(uint64_t n, int32_t result) {
    // The result is stored before the number, so a thread that matches the number in CountCall
    // already sees the result.
    gFailingCallResult = result;
    gFailingCall = n;
}
uint64_t CountedCalls() { return gCalls.load(); }
void ClearFaults() {
    gFailNextOpen = 0;
    gFailingCall = 0;
    gFailingCallResult = 0;
    gCalls = 0;
    gWriteBudget = kNoLimit;
    gSparse = false;
}
}  // namespace testing

namespace detail {

int32_t CountCall() {
    // The first call after ClearFaults is number 1, so a gFailingCall of 0 matches nothing.
    const uint64_t n = ++gCalls;
    return n == gFailingCall.load() ? gFailingCallResult.load() : 0;
}

int32_t WriteFully(int fd, const void* data, uint64_t size, uint64_t offset) {
    if (const int32_t forced = CountCall(); forced != 0) return forced;
    uint64_t allowed = size;
    bool fault = false;
    uint64_t budget = gWriteBudget.load();
    // Claims this write's share of the budget atomically. With 100 bytes left and a write of 150,
    // allowed becomes 100 and the budget 0; the 100 bytes really go out and the call then answers
    // kErrDiskFull.
    while (budget != kNoLimit) {
        allowed = std::min(size, budget);
        if (gWriteBudget.compare_exchange_weak(budget, budget - allowed)) {
            fault = allowed < size;
            break;
        }
    }
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < allowed) {
        // Pieces of at most 1 GiB keep the count within what one pwrite takes; a short write just
        // continues from done.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(allowed - done, 1u << 30));
        const ssize_t n = ::pwrite(fd, p + done, piece, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return ResultForWriteErrno(errno);
        }
        // Without this, a pwrite that makes no progress would loop forever.
        if (n == 0) return kErrIO;
        done += static_cast<uint64_t>(n);
    }
    return fault ? kErrDiskFull : kNoErr;
}

DiskWriter::~DiskWriter() {
    // The thread writes through mFd, so it must be joined before the descriptor is closed. Buffers
    // already in mFilled still get written, because Run returns only when that queue is empty.
    StopThread();
    if (mFd >= 0) ::close(mFd);
}

int32_t DiskWriter::Open(const std::string& path, int32_t buffers) {
    // The exchange makes the hook one-shot: the next Open runs normally.
    if (const int32_t forced = gFailNextOpen.exchange(0); forced != 0) return forced;
    if (path.empty()) return kErrPathNotFound;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return kErrPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return kErrAccessDenied;
        default:
            return kErrIO;
        }
    }
    mFd = fd;
    mEnd = 0;
    mError = 0;
    mQueueError = 0;
    if (buffers > 0) {
        mMaxBuffers = static_cast<size_t>(buffers);
        mStop = false;
        try {
            mThread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            mMaxBuffers = 0;  // no thread to be had: write directly
        }
    }
    return kNoErr;
}

int32_t DiskWriter::Error() const {
    // Read without the lock because the writer thread doesn't touch mError.
    if (mError != 0) return mError;
    std::lock_guard lock(mMutex);
    return mQueueError;
}

int32_t DiskWriter::Append(const void* data, uint64_t size, bool sample) {
    if (mFd < 0) return kErrWrongState;
    if (const int32_t e = Error(); e != 0) return e;
    if (size == 0) return kNoErr;
    if (sample && gSparse.load()) {
        // A buffer covers one unbroken range of the file, so it has to be handed over before mEnd
        // jumps past the skipped bytes. The next buffer then starts at the new mEnd.
        if (mMaxBuffers > 0 && mCurrent && mCurrent->used > 0) {
            if (const int32_t e = Submit(); e != 0) return e;
        }
        mEnd += size;
        return kNoErr;
    }
    if (mMaxBuffers == 0) {
        const int32_t e = Direct(mEnd, data, size);
        if (e == 0) mEnd += size;
        return e;
    }
    return Queue(static_cast<const uint8_t*>(data), size);
}

int32_t DiskWriter::Direct(uint64_t offset, const void* data, uint64_t size) {
    const int32_t e = WriteFully(mFd, data, size, offset);
    // Keeps the first error, which makes every later Append fail. WriteAt comes through here as
    // well.
    if (e != 0 && mError == 0) mError = e;
    return e;
}

// Copies the bytes, so the caller may reuse its memory on return. Appending 5 MiB with no current
// buffer submits two full buffers and leaves 1 MiB in mCurrent until it fills up or Submit is
// called.
int32_t DiskWriter::Queue(const uint8_t* data, uint64_t size) {
    while (size > 0) {
        if (!mCurrent) {
            std::unique_lock lock(mMutex);
            // Blocks the caller when all mMaxBuffers are in use, which bounds memory. The error is
            // part of the condition so that a failed disk ends the wait.
            mChanged.wait(lock, [&] {
                return !mFree.empty() || mAllocated < mMaxBuffers || mQueueError != 0;
            });
            if (mQueueError != 0) return mQueueError;
            if (!mFree.empty()) {
                mCurrent = std::move(mFree.back());
                mFree.pop_back();
            } else {
                try {
                    // Built in a local first: if the byte array can't be allocated, mCurrent stays
                    // null and mAllocated isn't raised.
                    auto b = std::make_unique<Buffer>();
                    b->bytes.reset(new uint8_t[kBufferSize]);
                    mCurrent = std::move(b);
                } catch (const std::bad_alloc&) {
                    return kErrOutOfMemory;
                }
                ++mAllocated;
            }
            mCurrent->offset = mEnd;
            mCurrent->used = 0;
        }
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, kBufferSize - mCurrent->used));
        std::memcpy(mCurrent->bytes.get() + mCurrent->used, data, piece);
        mCurrent->used += piece;
        mEnd += piece;
        data += piece;
        size -= piece;
        if (mCurrent->used == kBufferSize) {
            if (const int32_t e = Submit(); e != 0) return e;
        }
    }
    return kNoErr;
}

int32_t DiskWriter::Submit() {
    // The answer is an error from an earlier buffer; a failure to write this one shows up in a
    // later call.
    std::lock_guard lock(mMutex);
    if (mCurrent) {
        if (mCurrent->used > 0) {
            mFilled.push_back(std::move(mCurrent));
            mChanged.notify_all();
        } else {
            mFree.push_back(std::move(mCurrent));
        }
    }
    mCurrent.reset();
    return mQueueError;
}

void DiskWriter::Run() {
    std::unique_lock lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [&] { return mStop || !mFilled.empty(); });
        if (mFilled.empty()) return;  // stopping, and nothing left to write
        std::unique_ptr<Buffer> b = std::move(mFilled.front());
        mFilled.pop_front();
        // Raised under the same lock as the pop, so Drain can't see an empty queue while a buffer
        // is still being written.
        ++mInFlight;
        int32_t e = 0;
        // After an error the remaining buffers are recycled unwritten, so that Queue and Drain
        // don't wait forever.
        if (mQueueError == 0) {
            lock.unlock();
            e = WriteFully(mFd, b->bytes.get(), b->used, b->offset);
            lock.lock();
        }
        if (e != 0 && mQueueError == 0) mQueueError = e;
        b->used = 0;
        mFree.push_back(std::move(b));
        --mInFlight;
        mChanged.notify_all();
    }
}

int32_t DiskWriter::Drain() {
    if (mMaxBuffers == 0) return mError;
    if (const int32_t e = Submit(); e != 0) return e;
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [&] { return mFilled.empty() && mInFlight == 0; });
    return mQueueError;
}

int32_t DiskWriter::WriteAt(uint64_t offset, const void* data, uint64_t size) {
    if (mFd < 0) return kErrWrongState;
    return Direct(offset, data, size);
}

int32_t DiskWriter::ReadAt(uint64_t offset, void* data, uint64_t size) {
    auto* p = static_cast<uint8_t*>(data);
    uint64_t done = 0;
    while (done < size) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - done, 1u << 30));
        const ssize_t n = ::pread(mFd, p + done, piece, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return kErrIO;
        }
        // Past the end pread answers 0, and the skipped bytes read as zeros, as they do in a hole.
        if (n == 0) {  // a hole at the end of a sparse file
            std::memset(p + done, 0, size - done);
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    return kNoErr;
}

void DiskWriter::StopThread() {
    if (!mThread.joinable()) return;
    {
        // Setting mStop under the mutex keeps the wake-up from falling between Run's check of the
        // condition and its sleep.
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mChanged.notify_all();
    mThread.join();
}

int32_t DiskWriter::Close() {
    if (mFd < 0) return kErrWrongState;
    int32_t e = Drain();
    StopThread();
    if (::close(mFd) != 0 && e == 0) e = kErrIO;
    mFd = -1;
    mCurrent.reset();
    mFree.clear();
    mFilled.clear();
    mMaxBuffers = 0;
    mAllocated = 0;
    // In queued mode Drain answers only the thread's error, so a failed WriteAt is picked up here.
    if (e == 0) e = mError;
    return e;
}

}  // namespace detail
}  // namespace QT
