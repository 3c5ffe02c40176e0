// Worker threads that share the rows of one picture, kept for the life of a compressor so a
// compress call starts no threads and allocates nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace Pallant::detail {

// The first part of a wait that stays awake. Where one picture follows another within a
// fraction of a millisecond and each keeps every core busy, a thread woken from sleep may find
// its core taken and start late, while the whole picture waits for it. Each step pauses, and
// now and then yields the core to any other thread that wants it.
class AwakeWait {
public:
    static constexpr std::chrono::microseconds kAwakeFor{1000};
    AwakeWait() : mUntil(std::chrono::steady_clock::now() + kAwakeFor) {}
    // false once the awake part is over: sleep.
    bool Step();

private:
    std::chrono::steady_clock::time_point mUntil;
    uint32_t mSteps = 0;
};

// Waits until value is no longer old, awake at first when stayAwake says so, then asleep;
// returns the new value.
template <class T>
T WaitWhileEqual(const std::atomic<T>& value, T old, bool stayAwake) {
    T now = value.load(std::memory_order_acquire);
    if (stayAwake)
        for (AwakeWait awake; now == old && awake.Step();) now = value.load(std::memory_order_acquire);
    while (now == old) {
        value.wait(old, std::memory_order_acquire);
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

class RowPool {
public:
    // threads: how many run a job, the caller of Run included. stayAwake: the workers wait for
    // the next job awake for a while before they sleep, for pictures that keep every core busy
    // one after another; elsewhere (the encoder's own threads, or the host's, want the cores
    // between jobs) they sleep at once.
    explicit RowPool(unsigned threads, bool stayAwake = false);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // The threads that run a job, the caller of Run included.
    uint32_t Threads() const { return uint32_t(mWorkers.size()) + 1; }
    bool StaysAwake() const { return mStayAwake; }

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

    const bool mStayAwake;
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
