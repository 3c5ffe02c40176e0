/*
 * Holds two independent process-wide atomics, an application type starting at 0 and a colour
 * management flag starting true, each with a getter and setter.
 */
#include "KMX/KMX.h"

#include <atomic>

namespace KMX {

namespace {
std::atomic<int32_t> sApplicationType{0};
std::atomic<bool> sColorManagement{true};
}  // namespace

int32_t GetApplicationType() { return sApplicationType.load(); }
bool IsAbleToSupportColorManagement() { return sColorManagement.load(); }
void SetApplicationType(int32_t type) { sApplicationType.store(type); }
void SetAbleToSupportColorManagement(bool able) { sColorManagement.store(able); }

}  // namespace KMX
