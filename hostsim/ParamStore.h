// The host's parameter store: what the host keeps of each exporter parameter and group, and
// every Export Param suite call the plug-in makes. Records are kept exactly as written (no
// clamping to ranges or lists); list entries stay in the order they were added; an
// identifier the store does not have, or another exporter id than the instance's, is answered
// with a non-zero result and changes nothing.
#pragma once

#include "sdk/ParamRecords.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

struct StoredParam {
    bool isGroup = false;
    std::string parent;  // the group it was added to; empty at the top level
    int32_t type = 0;
    int32_t flags = 0;
    ParamValueRecord record{};
    std::vector<std::pair<ParamValueField, std::u16string>> list;
    int32_t listFlag = 0;
    std::u16string name;
    std::u16string description;
    std::vector<uint8_t> arbData;
};

struct ParamCall {
    int32_t slot = 0;
    uint32_t exporterID = 0;
    uint32_t multiGroupIndex = 0;
    std::string identifier;
    zpResult result = 0;
};

class ParamStore {
public:
    static constexpr uint32_t kDefaultExporterID = 1;
    static constexpr zpResult kMissingResult = kZpResultError;

    // The exporter id of the plug-in's instance: calls with any other id find nothing.
    uint32_t ExporterID() const;
    void SetExporterID(uint32_t id);

    // The test's side: set up and inspect parameters directly, without recording calls. The
    // value setters change only the value, as the user does in the dialog: the record's range
    // and flags stay as they are.
    void Set(const std::string& identifier, const ParamValueRecord& record);
    void SetType(const std::string& identifier, int32_t type);
    void SetInt(const std::string& identifier, int32_t value);
    void SetInt64(const std::string& identifier, int64_t value);
    void SetDouble(const std::string& identifier, double value);
    // A numerator/denominator pair (a pixel aspect ratio).
    void SetRatio(const std::string& identifier, int32_t numerator, int32_t denominator);
    // The stored value read as T; T{} when there is no such parameter.
    template <class T>
    T Value(const std::string& identifier) const {
        T value{};
        if (const auto p = Find(identifier)) std::memcpy(&value, p->record.value, sizeof value);
        return value;
    }
    void SetArbData(const std::string& identifier, std::vector<uint8_t> bytes);
    void AddGroup(const std::string& identifier);
    // The host's own parameters and groups: added with everything they hold unless the store
    // already has the identifier (a stored setting stays as it is). True when added.
    bool Define(const std::string& identifier, const StoredParam& param);
    void Remove(const std::string& identifier);
    std::optional<StoredParam> Find(const std::string& identifier) const;
    // Identifiers in the order they were added.
    std::vector<std::string> Order() const;

    std::vector<ParamCall> Calls() const;
    // The slots of the calls, oldest first.
    std::vector<int32_t> CallSlots() const;
    void ClearCalls();
    // Every later call of the slot answers `result` and has no effect.
    void FailSlot(int32_t slot, zpResult result);
    // Slot 14 with a buffer reports this byte count back, whatever it copied.
    void SetArbDataReportedCount(std::optional<int32_t> count);

    // The suite's side, slot by slot.
    zpResult AddParam(uint32_t id, uint32_t mg, const char* parent, const NewParamRecord* record);
    zpResult AddParamGroup(uint32_t id, uint32_t mg, const char* parent, const char* group, const char16_t* name);
    zpResult SetParamValue(uint32_t id, uint32_t mg, const char* identifier, const ParamValueRecord* record);
    zpResult GetParamValue(uint32_t id, uint32_t mg, const char* identifier, ParamValueRecord* record);
    zpResult GetParamType(uint32_t id, uint32_t mg, const char* identifier, int32_t* type);
    zpResult SetParamName(uint32_t id, uint32_t mg, const char* identifier, const char16_t* name);
    zpResult AddConstrainedValuePair(uint32_t id, uint32_t mg, const char* identifier, const ParamValueField* value,
                                     const char16_t* name);
    zpResult ClearConstrainedValues(uint32_t id, uint32_t mg, const char* identifier);
    int32_t GetConstrainedListCount(uint32_t id, uint32_t mg, const char* identifier);
    zpResult GetConstrainedValue(uint32_t id, uint32_t mg, const char* identifier, int32_t index,
                                 ParamValueField* value);
    zpResult GetParamArbData(uint32_t id, uint32_t mg, const char* identifier, int32_t* count, void* buffer);
    zpResult SetParamArbData(uint32_t id, uint32_t mg, const char* identifier, int32_t count, const void* bytes);
    zpResult SetConstrainedListFlag(uint32_t id, uint32_t mg, const char* identifier, int32_t flag);
    // The entry's name; the suite turns it into a host string.
    zpResult GetConstrainedValueName(uint32_t id, uint32_t mg, const char* identifier, int32_t index,
                                     std::u16string& name);
    zpResult SetParamDescription(uint32_t id, uint32_t mg, const char* identifier, const char16_t* text);
    zpResult MoveParamToGroup(uint32_t id, uint32_t mg, const char* identifier, const char* groupA,
                              const char* groupB);

private:
    // Records the call; the parameter it addresses, or null when it is missing or the slot fails.
    StoredParam* Begin(int32_t slot, uint32_t id, uint32_t mg, const char* identifier, zpResult& result);
    StoredParam& Entry(const std::string& identifier);
    zpResult SetText(int32_t slot, uint32_t id, uint32_t mg, const char* identifier,
                     std::u16string StoredParam::*field, const char16_t* text);

    mutable std::mutex mMutex;
    uint32_t mExporterID = kDefaultExporterID;
    std::map<std::string, StoredParam> mParams;
    std::vector<std::string> mOrder;
    std::vector<ParamCall> mCalls;
    std::map<int32_t, zpResult> mFailedSlots;
    std::optional<int32_t> mArbDataReportedCount;
};

}  // namespace hostsim
