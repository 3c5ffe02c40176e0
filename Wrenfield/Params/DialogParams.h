// Small pieces shared by the export dialog's code: value lists, records and localised texts.
#pragma once

#include "ParamSuiteHelper.h"
#include "ParamUtils.h"

#include <string>
#include <vector>

namespace Wrenfield {

// The parameter-helper operations on the exporter object's suite.
class DialogParamHelper : public ParamSuiteHelper {
public:
    DialogParamHelper(uint32_t exporterID, const zpExportParamSuite* paramSuite)
        : ParamSuiteHelper(exporterID, paramSuite) {}
    using ParamSuiteHelper::Read;
    using ParamSuiteHelper::Write;

    int32_t ReadInt(const char* identifier) const { return ParamFieldValue<int32_t>(Read(identifier, 0).value); }
    // Writes a record that is zero in every field but the 32-bit value.
    void WriteZeroRecord(const char* identifier, int32_t value) const;
    zpResult ClearList(const char* identifier) const;
    zpResult AddEntry(const char* identifier, const ParamValueField& value, const std::u16string& name) const;
    zpResult AddIntEntry(const char* identifier, int32_t value, const std::u16string& name) const;
    // The entries' values as 32-bit integers, in list order.
    std::vector<int32_t> IntList(const char* identifier) const;
    const zpExportParamSuite* Suite() const { return mParamSuite; }
    uint32_t ExporterID() const { return mExporterID; }
};

}  // namespace Wrenfield
