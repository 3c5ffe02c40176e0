// The plug-in module as the host loads it: dlopen, then xSDKExport.
#pragma once

#include "sdk/BasicSuite.h"

#include <string>

namespace hostsim {

class Host;

class PluginModule {
public:
    using EntryFunc = zpResult (*)(int32_t selector, zpStdParams* stdParams, void* param1, void* param2);

    // Loads the module; throws std::runtime_error with dlerror's text when it cannot.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // One selector call with the host's standard-parameters record.
    zpResult Call(Host& host, int32_t selector, void* param1 = nullptr, void* param2 = nullptr) const;
    EntryFunc Entry() const { return mEntry; }

    // Wrenfield.kmx beside the running executable (a build tree) or else, when that folder is
    // there, in ../lib/wrenfield from it (an installed tree).
    static std::string DefaultPath();

private:
    void* mHandle = nullptr;
    EntryFunc mEntry = nullptr;
};

}  // namespace hostsim
