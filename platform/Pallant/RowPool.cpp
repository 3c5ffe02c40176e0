#include "RowPool.h"

#include <algorithm>

namespace Pallant::detail {

RowPool::RowPool(unsigned threads) {
    for (unsigned i = 1; i < threads; ++i) mWorkers.emplace_back([this] { WorkerLoop(); });
}

RowPool::~RowPool() {
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    for (std::thread& t : mWorkers) t.join();
}

void RowPool::DoBands() {
    for (uint32_t b; (b = mNextBand.fetch_add(1)) < mBands;)
        mFunction(mContext, b * mBand, std::min(mCount, (b + 1) * mBand));
}

void RowPool::WorkerLoop() {
    uint64_t seen = 0;
    std::unique_lock lock(mMutex);
    for (;;) {
        mWake.wait(lock, [&] { return mStop || mGeneration != seen; });
        if (mStop) return;
        seen = mGeneration;
        lock.unlock();
        DoBands();
        lock.lock();
        if (--mBusyWorkers == 0) mDone.notify_one();
    }
}

void RowPool::RunBands(uint32_t count, uint32_t band, BandFunction function, void* context) {
    if (count == 0) return;
    const uint32_t threads = uint32_t(mWorkers.size()) + 1;
    const uint32_t bands = std::min(count, threads * 4);
    {
        std::lock_guard lock(mMutex);
        mFunction = function, mContext = context, mCount = count;
        mBand = band != 0 ? band : (count + bands - 1) / bands;
        mBands = (count + mBand - 1) / mBand;
        mNextBand.store(0);
        mBusyWorkers = uint32_t(mWorkers.size());
        ++mGeneration;
    }
    mWake.notify_all();
    DoBands();
    std::unique_lock lock(mMutex);
    mDone.wait(lock, [&] { return mBusyWorkers == 0; });
}

}  // namespace Pallant::detail
