// The host's failing suite calls: a slot of a suite table made with Counted<F> counts its call on
// the current host, which may answer it with a failure in place of F (Host::FailSuiteCall).
#pragma once

#include "sdk/ZpTypes.h"

#include <type_traits>

namespace hostsim {

// Counts one slot call on the current host; true when this one is to fail.
bool FailThisSuiteCall();

template <typename R>
R FailedSuiteAnswer() {
    if constexpr (std::is_pointer_v<R>)
        return nullptr;  // memory or a handle the host refuses
    else
        return R(kZpResultError);
}

template <auto F>
struct Counted;
template <typename R, typename... A, R (*F)(A...)>
struct Counted<F> {
    static R Call(A... a) {
        if (FailThisSuiteCall()) return FailedSuiteAnswer<R>();
        return F(a...);
    }
};

// The slot function for a suite table: F, counted.
template <auto F>
inline constexpr auto kCounted = &Counted<F>::Call;

}  // namespace hostsim
