#include "PluginModule.h"

#include "Host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>

namespace hostsim {

PluginModule::PluginModule(const std::string& path) {
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
    mEntry = reinterpret_cast<EntryFunc>(dlsym(mHandle, "xSDKExport"));
    if (!mEntry) {
        dlclose(mHandle);
        throw std::runtime_error(path + " has no xSDKExport");
    }
}

PluginModule::~PluginModule() {
    if (mHandle) dlclose(mHandle);
}

zpResult PluginModule::Call(Host& host, int32_t selector, void* param1, void* param2) const {
    return mEntry(selector, host.StdParams(), param1, param2);
}

std::string PluginModule::DefaultPath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string dir = ".";
    if (n > 0) {
        std::string exe(buffer, size_t(n));
        dir = exe.substr(0, exe.find_last_of('/'));
    }
    // The build tree keeps it beside the executable; an installed tree in <prefix>/lib/wrenfield
    // (the layout of the install rules), with wrenexport in <prefix>/bin. In an installed tree
    // whose plug-in is missing, the installed path is the one to name in the error.
    const std::string beside = dir + "/Wrenfield.kmx";
    const std::string installedDir = (std::filesystem::path(dir) / "../lib/wrenfield").lexically_normal().string();
    if (access(beside.c_str(), F_OK) != 0 && access(installedDir.c_str(), F_OK) == 0)
        return installedDir + "/Wrenfield.kmx";
    return beside;
}

}  // namespace hostsim
