// The movie file: appends at the end, either directly or through queued buffers that a
// writer thread writes in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QT::detail {

// Counts one writer call or file write for the test hooks; the fault to answer, or 0.
int32_t CountCall();

class DiskWriter {
public:
    static constexpr size_t kBufferSize = 2u << 20;

    DiskWriter() = default;
    ~DiskWriter();
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    // Creates or truncates the file. buffers > 0 starts the writer thread.
    int32_t Open(const std::string& path, int32_t buffers);
    bool IsOpen() const { return mFd >= 0; }

    // Appends at the end of the file. sample: bytes that the sparse test mode may skip.
    // Answers the first write error met so far (then nothing more is written).
    int32_t Append(const void* data, uint64_t size, bool sample);
    // Waits until every queued byte is written; answers the first write error.
    int32_t Drain();
    // Writes at a position already reached (after Drain).
    int32_t WriteAt(uint64_t offset, const void* data, uint64_t size);
    // Reads back written bytes (after Drain).
    int32_t ReadAt(uint64_t offset, void* data, uint64_t size);
    // Drains, stops the writer thread and closes the file; answers the first error.
    int32_t Close();

    // The end of the file once everything handed over is written.
    uint64_t End() const { return mEnd; }
    int32_t Error() const;

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        uint64_t offset = 0;
        size_t used = 0;
    };

    int32_t Direct(uint64_t offset, const void* data, uint64_t size);
    int32_t Queue(const uint8_t* data, uint64_t size);
    int32_t Submit();
    void Run();
    void StopThread();

    int mFd = -1;
    uint64_t mEnd = 0;
    int32_t mError = 0;  // of direct writes; the thread's errors go to mQueueError

    // Queued mode.
    size_t mMaxBuffers = 0;
    size_t mAllocated = 0;
    std::unique_ptr<Buffer> mCurrent;
    std::vector<std::unique_ptr<Buffer>> mFree;
    std::deque<std::unique_ptr<Buffer>> mFilled;
    size_t mInFlight = 0;  // buffers the thread has taken and not given back
    bool mStop = false;
    int32_t mQueueError = 0;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::thread mThread;
};

// Writes all bytes at offset, honouring the fault hooks. 0 or a negative result.
int32_t WriteFully(int fd, const void* data, uint64_t size, uint64_t offset);

}  // namespace QT::detail
