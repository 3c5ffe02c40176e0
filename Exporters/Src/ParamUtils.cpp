/*
 * Wraps the host's suites in functions that test the suite pointer and the slot before each call,
 * so that a missing one ends in a zeroed record, an empty result, an error code or no action.
 * Parameter values travel as raw bytes at the start of fixed-size fields, and the caller picks the
 * type. AddVideoFrameRateConstraint and SetParamFlag build on the record pair: read the whole
 * record, change it, write it back. Nothing is cached between calls; the host holds all state.
 */
#include "ParamIDs.h"
#include "ParamUtils.h"

#include "qelcore/Config.h"
#include "qelcore/Debug.h"
#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <csignal>
#include <limits>
#include <memory>

ParamValueRecord ReadParamRecord(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                                 const char* identifier, zpResult* result) {
    ParamValueRecord record;
    std::memset(&record, 0, sizeof record);
    // Starts as an error so that a missing suite or slot is reported through `result`, which is
    // how a caller can tell a failed read from a stored 0.
    zpResult r = kZpResultError;
    if (paramSuite && paramSuite->GetParamValue)
        r = paramSuite->GetParamValue(exporterID, multiGroupIndex, identifier, &record);
    if (result) *result = r;
    return record;
}

std::vector<ParamValueField> ReadValueList(const zpExportParamSuite* paramSuite, uint32_t exporterID,
                                           uint32_t multiGroupIndex, const char* identifier) {
    std::vector<ParamValueField> fields;
    if (!paramSuite || !paramSuite->GetConstrainedListCount || !paramSuite->GetConstrainedValue) return fields;
    const int32_t count = paramSuite->GetConstrainedListCount(exporterID, multiGroupIndex, identifier);
    // A count of zero or below skips the loop and gives an empty list.
    for (int32_t i = 0; i < count; ++i) {
        ParamValueField field{};
        paramSuite->GetConstrainedValue(exporterID, multiGroupIndex, identifier, i, &field);
        // Appended even if the host refused the read: dropping the entry would shift the later
        // ones away from their host indices.
        fields.push_back(field);
    }
    return fields;
}

std::u16string LocalizedText(const char* key) {
    return qelcore::config::Localizer::Get().Localize(key ? key : "");
}

// On an error, everything before the last unit is whatever the caller's buffer held, so test the
// result before using the text.
zpResult ColorSpaceDisplayName(const zpColorManagementSuite* colorSuite, const char* name,
                               char16_t (&text)[kColorSpaceTextCapacity]) {
    zpResult r = kZpResultError;
    if (colorSuite && colorSuite->GetColorSpaceDisplayName) r = colorSuite->GetColorSpaceDisplayName(name, text);
    // Ends the text even if the host filled the whole buffer; the last unit is then lost.
    text[kColorSpaceTextCapacity - 1] = 0;
    return r;
}

NewParamRecord MakeNewParamRecord(const char* identifier, int32_t type, int32_t defaultValue) {
    NewParamRecord record;
    std::memset(&record, 0, sizeof record);
    record.version = 1;
    if (identifier) {
        // Leaves the last byte at the zero set above, so the identifier stays terminated: 300
        // characters are cut to 255.
        const size_t n = std::min(std::strlen(identifier), sizeof record.identifier - 1);
        std::memcpy(record.identifier, identifier, n);
    }
    record.type = type;
    // The nested value record carries its own version, separate from the outer one.
    record.value.version = 1;
    SetParamFieldValue(record.value.value, defaultValue);
    return record;
}

void WriteParamRecord(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                      const char* identifier, const ParamValueRecord& record) {
    if (paramSuite && paramSuite->SetParamValue)
        paramSuite->SetParamValue(exporterID, multiGroupIndex, identifier, &record);
}

zpResult ClearParamList(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                        const char* identifier) {
    if (!paramSuite || !paramSuite->ClearConstrainedValues) return kZpResultError;
    return paramSuite->ClearConstrainedValues(exporterID, multiGroupIndex, identifier);
}

zpResult AddParamListEntry(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                           const char* identifier, const ParamValueField& value, const std::u16string& name) {
    if (!paramSuite || !paramSuite->AddConstrainedValuePair) return kZpResultError;
    return paramSuite->AddConstrainedValuePair(exporterID, multiGroupIndex, identifier, &value, name.c_str());
}

void AddVideoFrameRateConstraint(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                                 const FrameDurationSet& inFrameRates) {
    // The largest 64-bit value stands for "no duration". The set sorts longest first, so if
    // present it heads the list and is the entry a replaced value falls back to.
    constexpr int64_t kNoDuration = std::numeric_limits<int64_t>::max();
    // Has to be handled before the code below, which dereferences the set's first element.
    if (inFrameRates.empty()) {
        // The trap is raised if the assertion call returns true and a debugger is attached; the
        // error that follows does not depend on either.
        if (qelcore::debug::DoSimpleAssert("Exporters/Src/ParamUtils", 70, "AddVideoFrameRateConstraint",
                                           "!inFrameRates.empty()", "") &&
            qelcore::debug::IsDebuggerAttached())
            std::raise(SIGTRAP);
        qelcore::config::ThrowError(
            0, "$$$/qelcore/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!",
            105, 25, true, u"", u"", u"", u"");
    }
    for (const int64_t duration : inFrameRates) {
        // The tests keep a zero duration out of the division. A duration of kTicksPerSecond / 25
        // gives 25.
        const double rate = duration > 0 && duration != kNoDuration
                                ? double(qelmediatypes::kTicksPerSecond) / double(duration)
                                : 0.0;
        AddParamListEntry(paramSuite, exporterID, multiGroupIndex, kVideoFPSParam, MakeParamField(duration),
                          qelcore::string::NumberToString(rate, 1, 3, 4, 31));
    }
    ParamValueRecord record = ReadParamRecord(paramSuite, exporterID, multiGroupIndex, kVideoFPSParam);
    const int64_t stored = ParamFieldValue<int64_t>(record.value);
    // A stored 0 is accepted if the set holds the largest value, and then stays 0 in the record.
    // With durations for 24 and 25 frames per second, a stored duration for 30 is replaced by the
    // one for 24.
    if (!inFrameRates.contains(stored == 0 ? kNoDuration : stored))
        SetParamFieldValue(record.value, *inFrameRates.begin());
    record.disabled = 0;
    WriteParamRecord(paramSuite, exporterID, multiGroupIndex, kVideoFPSParam, record);
}

// If the two groups differ, the whole record goes from `readGroup` to `writeGroup`, its value and
// range included, not just the flag.
void SetParamFlag(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t readGroup,
                  uint32_t writeGroup, const char* identifier, ParamFlag flag, bool on) {
    ParamValueRecord record = ReadParamRecord(paramSuite, exporterID, readGroup, identifier);
    const int32_t wanted = on ? 1 : 0;
    const int32_t stored = flag == ParamFlag::Disabled ? record.disabled : record.hidden;
    // Compares with the record of `readGroup`; if that already matches, `writeGroup` is not
    // touched, whatever flag it holds. A stored 2 counts as different from 1 and is rewritten.
    if (stored == wanted) return;
    if (flag == ParamFlag::Disabled)
        record.disabled = wanted;
    else
        record.hidden = wanted;
    WriteParamRecord(paramSuite, exporterID, writeGroup, identifier, record);
}

// Asks twice: a null buffer yields the size, then a buffer of that size is filled. `out` is
// cleared first, so each early return leaves it empty.
void GetArbData(GV::BinaryData& out, const zpExportParamSuite* paramSuite, uint32_t exporterID,
                uint32_t multiGroupIndex, const char* identifier) {
    out.Clear();
    if (!paramSuite || !paramSuite->GetParamArbData) return;
    int32_t count = 0;
    if (paramSuite->GetParamArbData(exporterID, multiGroupIndex, identifier, &count, nullptr) != kZpResultSuccess ||
        count < 1)
        return;
    const int32_t allocated = count;
    // The trailing parentheses zero the buffer, so bytes the host counts but does not fill read as
    // 0.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(allocated)]());
    if (paramSuite->GetParamArbData(exporterID, multiGroupIndex, identifier, &count, buffer.get()) != kZpResultSuccess)
        return;
    // The host may answer a larger count than it first reported: never read past the buffer.
    const int32_t copied = count < 0 ? 0 : (count > allocated ? allocated : count);
    // With 100 bytes reported first, a second count of 120 copies 100 and one of 60 copies 60.
    out.Assign(buffer.get(), size_t(copied));
}

// Null is treated as an empty string on both sides, so two nulls are equal.
bool Utf8StringsEqual(const char* a, const char* b) {
    return qelcore::string::Std8ToUTF16String(a ? a : "") == qelcore::string::Std8ToUTF16String(b ? b : "");
}
