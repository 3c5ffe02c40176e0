// The host's failing suite calls: a slot of a suite table made with Counted<F> counts its call on
// the current host, which may answer it with a failure in place of F (Host::FailSuiteCall).
#pragma once

#include "sdk/ZpTypes.h"

#include <type_traits>

namespace hostsim {

// Counts one slot call on the current host, named by the text that names its function; true
// when this one is to fail.
bool FailThisSuiteCall(const char* function);

// What a failed call answers: a negative result, which every slot's callers take for a failure
// (some slots give positive results a meaning of their own), or null for memory refused.
inline constexpr zpResult kFailedSuiteCallResult = -1;
template <typename R>
R FailedSuiteAnswer() {
    if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return R(kFailedSuiteCallResult);
}

template <auto F>
struct Counted;
template <typename R, typename... A, R (*F)(A...)>
struct Counted<F> {
    static R Call(A... a) {
        if (FailThisSuiteCall(__PRETTY_FUNCTION__)) return FailedSuiteAnswer<R>();
        return F(a...);
    }
};

// The slot function for a suite table: F, counted.
template <auto F>
inline constexpr auto kCounted = &Counted<F>::Call;

}  // namespace hostsim
