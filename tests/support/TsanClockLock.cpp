// ThreadSanitizer builds only. The standard library's timed mutexes wait through
// pthread_mutex_clocklock, which this compiler's ThreadSanitizer does not intercept: it would
// miss every such lock and report each unlock as an unlock of an unlocked mutex. This routes
// the call to pthread_mutex_timedlock, which it does intercept, with the same deadline.
#include <pthread.h>

#include <ctime>

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const struct timespec* deadline) {
    if (clock == CLOCK_REALTIME) return pthread_mutex_timedlock(mutex, deadline);
    timespec now{}, realNow{};
    clock_gettime(clock, &now);
    clock_gettime(CLOCK_REALTIME, &realNow);
    long long ns = (static_cast<long long>(deadline->tv_sec) - now.tv_sec) * 1000000000LL +
                   (deadline->tv_nsec - now.tv_nsec) + realNow.tv_nsec;
    timespec realDeadline{};
    realDeadline.tv_sec = realNow.tv_sec + static_cast<time_t>(ns / 1000000000LL);
    realDeadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
    if (realDeadline.tv_nsec < 0) {
        realDeadline.tv_nsec += 1000000000L;
        --realDeadline.tv_sec;
    }
    return pthread_mutex_timedlock(mutex, &realDeadline);
}
