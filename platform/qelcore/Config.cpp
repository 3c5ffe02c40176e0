#include "qelcore/Config.h"

#include <mutex>

namespace qelcore::config {

namespace {
std::mutex sMutex;
std::u16string sApplicationName = u"Zephrin";
}  // namespace

std::u16string GetApplicationName() {
    std::lock_guard lock(sMutex);
    return sApplicationName;
}

void SetApplicationName(const std::u16string& name) {
    std::lock_guard lock(sMutex);
    sApplicationName = name;
}

}  // namespace qelcore::config
