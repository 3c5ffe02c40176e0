// A host and an exporter object with the host's suites, for the parameter tests.
#pragma once

#include "Host.h"
#include "Module/Wrenfield.h"

#include <cstring>

namespace paramstest {

struct ExporterWithHost {
    ExporterWithHost() {
        object->AcquireSuites(host.StdParams());
        host.Params().ClearCalls();
    }
    hostsim::ParamStore& Params() { return host.Params(); }
    uint32_t ID() const { return host.ExporterID(); }

    hostsim::Host host;
    Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
};

inline int32_t ValueOf(const ParamValueRecord& r) {
    int32_t v;
    std::memcpy(&v, r.value, sizeof v);
    return v;
}

}  // namespace paramstest
