// An exporter object on a simulated host whose standard parameters exist, for the export
// dialog's tests; the parameter selectors' record with its instance record.
#pragma once

#include "Host.h"
#include "KMX/KMX.h"
#include "Pallant/Testing.h"
#include "Params/ParamStates.h"
#include "StandardParams.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "support/ProcessState.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace dialogtest {

template <class T>
T FieldAs(const uint8_t* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

inline std::vector<int32_t> IntList(const hostsim::StoredParam& p) {
    std::vector<int32_t> values;
    for (const auto& entry : p.list) values.push_back(FieldAs<int32_t>(entry.first.bytes));
    return values;
}

// While it lives, the CineForm decompressor is available and the catalogue holds CineForm.
struct CineFormAvailable {
    CineFormAvailable() {
        Pallant::testing::SetDecompressorAvailability(FourCC("CFHD"), Pallant::testing::Availability::Available);
        Wrenfield::BuildVideoCodecList(Wrenfield::sVideoCodecCatalogue);
    }
    ~CineFormAvailable() {
        Pallant::testing::SetDecompressorAvailability(FourCC("CFHD"), Pallant::testing::Availability::Installed);
        Wrenfield::sVideoCodecCatalogue = saved;
    }
    CineFormAvailable(const CineFormAvailable&) = delete;
    CineFormAvailable& operator=(const CineFormAvailable&) = delete;
    std::vector<Wrenfield::VideoCodecItem> saved = Wrenfield::sVideoCodecCatalogue;
};

class Dialog {
public:
    explicit Dialog(int32_t applicationType = 0) {
        KMX::SetApplicationType(applicationType);
        Wrenfield::testing::ResetHostListCaches();
        SetBasicSuite(host.BasicSuite());
        if (Wrenfield::sVideoCodecCatalogue.empty()) Wrenfield::BuildVideoCodecList(Wrenfield::sVideoCodecCatalogue);
        object = Wrenfield::Wrenfield::Reference(new Wrenfield::Wrenfield);
        object->AcquireSuites(host.StdParams());
        const uint32_t id = host.ExporterID();
        std::memcpy(record.data(), &id, 4);
        Wrenfield::InstanceRecord* p = &instance;
        std::memcpy(record.data() + 4, &p, sizeof p);
    }
    ~Dialog() {
        KMX::SetApplicationType(0);
        Wrenfield::testing::ResetHostListCaches();
    }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // The same host and instance in a new process: the process-wide state as a process starts
    // with it (no host lists copied yet), the module started again and a new exporter object.
    void NewProcess() {
        testsupport::ResetProcessState();
        SetBasicSuite(host.BasicSuite());
        Wrenfield::BuildVideoCodecList(Wrenfield::sVideoCodecCatalogue);
        object = Wrenfield::Wrenfield::Reference(new Wrenfield::Wrenfield);
        object->AcquireSuites(host.StdParams());
    }

    // The host's standard parameters, as its suite adds them at the default parameters.
    void AddStandardParams() {
        hostsim::AddStandardParams(host.Params(), hostsim::kStandardVideoSet);
        hostsim::AddStandardParams(host.Params(), hostsim::kStandardAudioSet);
    }
    zpResult DefaultParams() { return object->GenerateDefaultParams(host.StdParams(), record.data()); }
    zpResult PostProcess(int32_t rebuild = 1, int32_t matchSource = 0) {
        std::memcpy(record.data() + 0x14, &rebuild, 4);
        std::memcpy(record.data() + 0x18, &matchSource, 4);
        return object->PostProcessParams(host.StdParams(), record.data());
    }
    // Selector 5 for a changed identifier: the record's 256 bytes at 0x1C hold `changed`
    // (cut at 256, so a longer one is not terminated).
    zpResult Changed(const std::string& changed, int32_t rebuild = 1) {
        std::memcpy(record.data() + 0x14, &rebuild, 4);
        std::memset(record.data() + 0x1C, 0, 256);
        std::memcpy(record.data() + 0x1C, changed.data(), std::min<size_t>(changed.size(), 256));
        return object->ValidateParamChanged(host.StdParams(), record.data());
    }
    int32_t RebuildTreeField() const { return FieldAs<int32_t>(record.data() + 0x11C); }

    hostsim::ParamStore& Params() { return host.Params(); }
    uint32_t ID() const { return host.ExporterID(); }
    hostsim::StoredParam Get(const std::string& id) {
        const auto p = host.Params().Find(id);
        return p ? *p : hostsim::StoredParam{};
    }
    int32_t Int(const std::string& id) { return FieldAs<int32_t>(Get(id).record.value); }
    std::vector<int32_t> List(const std::string& id) { return IntList(Get(id)); }
    // Sets the 32-bit value and keeps everything else of the record.
    void SetInt(const std::string& id, int32_t v) {
        hostsim::StoredParam p = Get(id);
        std::memcpy(p.record.value, &v, 4);
        host.Params().Set(id, p.record);
    }

    hostsim::Host host;
    Wrenfield::Wrenfield::Reference object;
    Wrenfield::InstanceRecord instance;
    std::vector<unsigned char> record = std::vector<unsigned char>(0x120, 0);
};

}  // namespace dialogtest
