/*
 * Splits a job into bands that the workers and the calling thread claim from a shared counter.
 * RunBands publishes the job by raising mGeneration, works on it too, then waits until
 * mBusyWorkers falls to zero, so the job fields can be rewritten for the next one.
 */
#include "RowPool.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Pallant::detail {

bool AwakeWait::Step() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
    if (++mSteps % 64 != 0) return true;
    if (std::chrono::steady_clock::now() >= mUntil) return false;
    std::this_thread::yield();
    return true;
}

RowPool::RowPool(unsigned threads, bool stayAwake) : mStayAwake(stayAwake) {
    for (unsigned i = 1; i < threads; ++i) mWorkers.emplace_back([this] { WorkerLoop(); });
}

RowPool::~RowPool() {
    // Set before the generation moves, so a worker woken by it sees the stop and doesn't run a
    // job.
    mStop.store(true);
    mGeneration.fetch_add(1, std::memory_order_release);
    mGeneration.notify_all();
    for (std::thread& t : mWorkers) t.join();
}

void RowPool::DoBands() {
    // Each fetch_add hands a band to one thread; the counter may run past mBands until the next
    // job resets it.
    for (uint32_t b; (b = mNextBand.fetch_add(1)) < mBands;)
        mFunction(mContext, b * mBand, std::min(mCount, (b + 1) * mBand));
}

void RowPool::WorkerLoop() {
    // Starting from 0 lets a thread that begins late still notice the first job.
    for (uint32_t seen = 0;;) {
        seen = WaitWhileEqual(mGeneration, seen, mStayAwake);
        if (mStop.load()) return;
        DoBands();
        if (mBusyWorkers.fetch_sub(1, std::memory_order_acq_rel) == 1) mBusyWorkers.notify_one();
    }
}

void RowPool::RunBands(uint32_t count, uint32_t band, BandFunction function, void* context) {
    if (count == 0) return;
    const uint32_t threads = uint32_t(mWorkers.size()) + 1;
    const uint32_t bands = std::min(count, threads * 4);
    // The workers are all waiting: the job is written before the generation that shows it.
    mFunction = function, mContext = context, mCount = count;
    // 1080 rows on 8 threads aim at 32 bands: 34 rows each, the last 26.
    mBand = band != 0 ? band : (count + bands - 1) / bands;
    mBands = (count + mBand - 1) / mBand;
    mNextBand.store(0);
    mBusyWorkers.store(uint32_t(mWorkers.size()));
    mGeneration.fetch_add(1, std::memory_order_release);
    mGeneration.notify_all();
    DoBands();
    for (uint32_t busy; (busy = mBusyWorkers.load(std::memory_order_acquire)) != 0;) WaitWhileEqual(mBusyWorkers, busy, mStayAwake);
}

}  // namespace Pallant::detail
