#include "Suites.h"

#include "ExportHost.h"
#include "Host.h"
#include "sdk/ColorManagementSuite.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/ExportFileSuite.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/ExportParamSuite.h"
#include "sdk/ExportProgressSuite.h"
#include "sdk/ExportSourceUtilitiesSuite.h"
#include "sdk/ExportStdParamSuite.h"
#include "sdk/ExporterUtilitySuite.h"
#include "sdk/MemoryManagerSuite.h"
#include "sdk/SequenceAudioSuite.h"
#include "sdk/SequenceRenderSuite.h"
#include "sdk/StringSuite.h"
#include "sdk/TimeSuite.h"
#include "sdk/VixelCreator2Suite.h"
#include "sdk/VixelSuite.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

namespace {

Host& H() { return *Host::Current(); }

// Export Param suite.
zpResult GetParamValue(uint32_t, uint32_t, const char* identifier, ParamValueRecord* record) {
    if (!identifier || !record) return kZpResultError;
    return H().GetParam(identifier, *record) ? kZpResultSuccess : kZpResultError;
}

// String suite.
zpResult DisposeString(const void*) { return kZpResultSuccess; }

zpResult CopySDKStringToUTF16(const void* handle, char16_t* buffer, int32_t* length) {
    const std::u16string* text = H().FindSDKString(handle);
    if (!text || !length) return kZpResultError;
    const int32_t needed = int32_t(text->size()) + 1;  // with the terminator
    if (!buffer) {
        *length = needed;
        return kZpResultSuccess;
    }
    if (*length < needed) return kZpResultError;
    std::copy(text->begin(), text->end(), buffer);
    buffer[text->size()] = 0;
    *length = needed;
    return kZpResultSuccess;
}

const zpExportParamSuite sExportParamSuite = [] {
    zpExportParamSuite s{};
    s.GetParamValue = GetParamValue;
    return s;
}();

const zpStringSuite sStringSuite = [] {
    zpStringSuite s{};
    s.DisposeString = DisposeString;
    s.CopySDKStringToUTF16 = CopySDKStringToUTF16;
    return s;
}();

// Suites whose slots the plug-in does not call yet.
const zpSequenceRenderSuite sSequenceRenderSuite{};
const zpExportInfoSuite sExportInfoSuite{};
const zpExportFileSuite sExportFileSuite{};
const zpMemoryManagerSuite sMemoryManagerSuite{};
const zpTimeSuite sTimeSuite{};
const zpSequenceAudioSuite sSequenceAudioSuite{};
const zpExportProgressSuite sExportProgressSuite{};
const zpExportStdParamSuite sExportStdParamSuite{};
const zpVixelCreator2Suite sVixelCreator2Suite{};
const zpVixelSuite sVixelSuite{};
const zpExportSourceUtilitiesSuite sExportSourceUtilitiesSuite{};
const zpExporterUtilitySuite sExporterUtilitySuite{};
const zpExportAudioParamSuite sExportAudioParamSuite{};
const zpColorManagementSuite sColorManagementSuite{};

struct SuiteEntry {
    const char* name;
    int32_t version;
    const void* table;
};

const SuiteEntry sSuites[] = {
    {kSequenceRenderSuiteName, kSequenceRenderSuiteVersion, &sSequenceRenderSuite},
    {kExportInfoSuiteName, kExportInfoSuiteVersion, &sExportInfoSuite},
    {kExportParamSuiteName, kExportParamSuiteVersion, &sExportParamSuite},
    {kExportFileSuiteName, kExportFileSuiteVersion, &sExportFileSuite},
    {kMemoryManagerSuiteName, kMemoryManagerSuiteVersion, &sMemoryManagerSuite},
    {kTimeSuiteName, kTimeSuiteVersion, &sTimeSuite},
    {kSequenceAudioSuiteName, kSequenceAudioSuiteVersion, &sSequenceAudioSuite},
    {kExportProgressSuiteName, kExportProgressSuiteVersion, &sExportProgressSuite},
    {kExportStdParamSuiteName, kExportStdParamSuiteVersion, &sExportStdParamSuite},
    {kVixelCreator2SuiteName, kVixelCreator2SuiteVersion, &sVixelCreator2Suite},
    {kVixelSuiteName, kVixelSuiteVersion, &sVixelSuite},
    {kStringSuiteName, kStringSuiteVersion, &sStringSuite},
    {kExportSourceUtilitiesSuiteName, kExportSourceUtilitiesSuiteVersion, &sExportSourceUtilitiesSuite},
    {kExporterUtilitySuiteName, kExporterUtilitySuiteVersion, &sExporterUtilitySuite},
    {kExportAudioParamSuiteName, kExportAudioParamSuiteVersion, &sExportAudioParamSuite},
    {kColorManagementSuiteName, kColorManagementSuiteVersion, &sColorManagementSuite},
};

}  // namespace

const void* FindSuiteTable(const std::string& name, int32_t version) {
    if (const void* table = FindExportSuiteTable(name, version)) return table;
    for (const SuiteEntry& e : sSuites)
        if (name == e.name && version == e.version) return e.table;
    return nullptr;
}

}  // namespace hostsim
