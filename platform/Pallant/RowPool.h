// Worker threads that share the rows of one picture, kept for the life of a compressor so a
// compress call starts no threads and allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace Pallant::detail {

class RowPool {
public:
    // threads: how many run a job, the caller of Run included.
    explicit RowPool(unsigned threads);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // The threads that run a job, the caller of Run included.
    uint32_t Threads() const { return uint32_t(mWorkers.size()) + 1; }

    // Calls work(first, end) over bands of [0, count) on the workers and the caller; returns
    // once every band is done. One Run at a time.
    template <class Work>
    void Run(uint32_t count, Work& work) {
        RunBands(count, 0, [](void* w, uint32_t first, uint32_t end) { (*static_cast<Work*>(w))(first, end); }, &work);
    }

    // Calls work(i) for each i of [0, count), each i taken by the next thread free, in order.
    template <class Work>
    void RunEach(uint32_t count, Work& work) {
        RunBands(count, 1, [](void* w, uint32_t first, uint32_t) { (*static_cast<Work*>(w))(first); }, &work);
    }

private:
    using BandFunction = void (*)(void* context, uint32_t first, uint32_t end);
    // band: the items of one call of function; 0 shares count out in a few bands a thread.
    void RunBands(uint32_t count, uint32_t band, BandFunction function, void* context);
    void DoBands();
    void WorkerLoop();

    std::vector<std::thread> mWorkers;
    // A new job, or the stop, moves the generation on; the workers wait on it, and the caller
    // on the count of workers still busy with the job. No lock: a worker woken runs at once.
    std::atomic<uint32_t> mGeneration{0};
    std::atomic<uint32_t> mBusyWorkers{0};
    std::atomic<bool> mStop{false};
    // The current job.
    BandFunction mFunction = nullptr;
    void* mContext = nullptr;
    uint32_t mCount = 0, mBand = 1, mBands = 0;
    std::atomic<uint32_t> mNextBand{0};
};

}  // namespace Pallant::detail
