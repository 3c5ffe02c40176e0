// The exporter module frame: the host entry's selector switch and the per-call exporter object.
#pragma once

#include "qelcore/Config.h"
#include "qelcore/Debug.h"
#include "qelcore/RefCounted.h"
#include "sdk/BasicSuite.h"
#include "sdk/ColorManagementSuite.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/ExportFileSuite.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/ExportParamSuite.h"
#include "sdk/ExportProgressSuite.h"
#include "sdk/ExportRecords.h"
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

#include <csignal>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>

// The host's selectors.
enum ZpSelector : int32_t {
    // Goes to the static T::Startup, so no exporter object exists and no suites are acquired for
    // it.
    kZpSelectorStartup = 0,
    // Answered with success before any object is made, so T gets no call for it.
    kZpSelectorShutdown = 1,
    kZpSelectorBeginInstance = 2,
    kZpSelectorGenerateDefaultParams = 3,
    kZpSelectorPostProcessParams = 4,
    kZpSelectorValidateParamChanged = 5,
    kZpSelectorGetParamSummary = 6,
    kZpSelectorReserved7 = 7,  // an object is made; nothing else happens
    kZpSelectorEndInstance = 8,
    kZpSelectorExport = 9,
    kZpSelectorDefaultSlot1 = 10,  // the object's slot-1 operation
    kZpSelectorReserved11 = 11,
    kZpSelectorReserved12 = 12,
    kZpSelectorQueryVideoBitrate = 13,
    kZpSelectorIgnored14 = 14,  // refused without an object
    kZpSelectorIgnored15 = 15,  // answered without an object
    kZpSelectorQueryExportColorInfo = 16,
    kZpSelectorExportColorManaged = 17,
    // Upper bound of the range test in ExportEntry. A selector added above 17 is refused until
    // this value is raised with it.
    kZpSelectorLast = 17,
};

// T is the exporter class deriving from this template. The dispatch calls T directly, so besides
// Export it must supply a static Startup, a nested InstanceRecord, and GenerateDefaultParams,
// PostProcessParams, ValidateParamChanged, GetParamSummary and QueryVideoBitrate. A new T serves
// each object selector, so its members do not carry over to the next call; what must last belongs
// in InstanceRecord, which the host's record points to between begin and end.
template <class T>
class ZpExporterModule : public qelcore::utility::RefCountedObjectWithWeakPtr,
                         public virtual qelcore::utility::RefCountedInterface {
public:
    using Reference = qelcore::utility::RefPtr<T>;

    // The host entry: one selector call.
    static zpResult ExportEntry(int32_t selector, zpStdParams* stdParams, void* param1);

    // A null reference is reported under T's type name. When this is reached from
    // RunObjectSelector, the exception handlers of ExportEntry surround it.
    static T& CheckedDeref(const Reference& reference) {
        if (!reference) qelcore::config::DoThrowNullPtrException(qelcore::debug::GetTypeName<T>());
        return *reference.Get();
    }

    // Stores the call's standard parameters and acquires the object's 16 host suites.
    // With no basic suite from the host every pointer stays null.
    void AcquireSuites(zpStdParams* stdParams);

    // The first overridable operation; exporters keep this default.
    virtual zpResult DefaultSlot1(zpStdParams* stdParams, void* record);
    // Answers unsupported unless T overrides it. Through the host entry the record is never null
    // here, because RunObjectSelector refuses that first.
    virtual zpResult GetExportColorInfo(zpStdParams* stdParams, void* record);
    // Serves both the plain and the colour-managed export selector. An override tells them apart
    // by mColorManagedExportRequest, which is null for the plain one.
    virtual zpResult Export() = 0;

    // The host context of the current call, and its suites in the order they are kept.
    zpStdParams* mStdParams = nullptr;
    // Set just before Export for both export selectors, and null while other selectors run. It
    // borrows the host's record, and this class does not free it.
    ExportRequestRecord* mExportRequest = nullptr;
    // Set only for the colour-managed export, to the same record as mExportRequest.
    ExportRequestRecord* mColorManagedExportRequest = nullptr;
    // Each suite is acquired on its own, so one pointer being set says nothing about the next.
    // Test the one about to be used.
    const zpSequenceRenderSuite* mSequenceRenderSuite = nullptr;
    const zpExportParamSuite* mExportParamSuite = nullptr;
    const zpExportInfoSuite* mExportInfoSuite = nullptr;
    const zpExportFileSuite* mExportFileSuite = nullptr;
    const zpMemoryManagerSuite* mMemoryManagerSuite = nullptr;
    const zpTimeSuite* mTimeSuite = nullptr;
    const zpVixelCreator2Suite* mVixelCreator2Suite = nullptr;
    const zpVixelSuite* mVixelSuite = nullptr;
    const zpSequenceAudioSuite* mSequenceAudioSuite = nullptr;
    const zpExportProgressSuite* mExportProgressSuite = nullptr;
    const zpExportStdParamSuite* mExportStdParamSuite = nullptr;
    const zpStringSuite* mStringSuite = nullptr;
    const zpExportSourceUtilitiesSuite* mExportSourceUtilitiesSuite = nullptr;
    const zpExporterUtilitySuite* mExporterUtilitySuite = nullptr;
    const zpExportAudioParamSuite* mExportAudioParamSuite = nullptr;
    const zpColorManagementSuite* mColorManagementSuite = nullptr;
    // The group index of every parameter-suite call made through the object.
    uint32_t mParamGroup = 0;

protected:
    // Protected, so only a derived class can be built; RunObjectSelector creates T rather than
    // this frame.
    ZpExporterModule() = default;
    ~ZpExporterModule() override = default;

private:
    // Runs the selectors that need an object. It may throw, so it has to be called inside the try
    // block of ExportEntry.
    static zpResult RunObjectSelector(int32_t selector, zpStdParams* stdParams, void* param1);
    static void ReportException(int line, const std::string& message);
};

namespace zpmodule_detail {

// Suite is deduced from the member passed as out, and the cast from void is unchecked. A name or
// version belonging to another suite would still build, and calls would then go through the wrong
// function table.
template <class Suite>
inline void Acquire(zpBasicSuite* basic, const char* name, int32_t version, const Suite*& out) {
    const void* p = nullptr;
    basic->AcquireSuite(name, version, &p);  // a suite the host lacks stays null
    out = static_cast<const Suite*>(p);
}

// Copies the bytes instead of casting, so the record needs no particular alignment or type. It
// must be non-null and reach at least 8 + sizeof(void*) bytes, which is 16 with 8-byte pointers.
inline void* ReadPointerAt8(void* record) {
    void* p = nullptr;
    std::memcpy(&p, static_cast<unsigned char*>(record) + 8, sizeof p);
    return p;
}

// Counterpart of ReadPointerAt8 with the same demands on the record; both must keep the same
// offset, or the end selector would free a wrong address.
inline void WritePointerAt8(void* record, void* p) {
    std::memcpy(static_cast<unsigned char*>(record) + 8, &p, sizeof p);
}

}  // namespace zpmodule_detail

template <class T>
void ZpExporterModule<T>::AcquireSuites(zpStdParams* stdParams) {
    // Stored ahead of the early returns, so the object knows its host context even when no suite
    // can be had.
    mStdParams = stdParams;
    if (!stdParams) return;
    // Three things can be absent in turn: the parameters, the function that returns the basic
    // suite, and the basic suite itself. Each is tested before the next is used.
    const zpGetBasicSuiteFunc getBasicSuite = ZpGetBasicSuiteFunc(stdParams);
    zpBasicSuite* basic = getBasicSuite ? getBasicSuite() : nullptr;
    if (!basic) return;
    using zpmodule_detail::Acquire;
    // Every call names its own member, so the sequence here, which differs from the member order,
    // has no effect on which pointer is filled.
    Acquire(basic, kSequenceRenderSuiteName, kSequenceRenderSuiteVersion, mSequenceRenderSuite);
    Acquire(basic, kExportInfoSuiteName, kExportInfoSuiteVersion, mExportInfoSuite);
    Acquire(basic, kExportParamSuiteName, kExportParamSuiteVersion, mExportParamSuite);
    Acquire(basic, kExportFileSuiteName, kExportFileSuiteVersion, mExportFileSuite);
    Acquire(basic, kMemoryManagerSuiteName, kMemoryManagerSuiteVersion, mMemoryManagerSuite);
    Acquire(basic, kTimeSuiteName, kTimeSuiteVersion, mTimeSuite);
    Acquire(basic, kSequenceAudioSuiteName, kSequenceAudioSuiteVersion, mSequenceAudioSuite);
    Acquire(basic, kExportProgressSuiteName, kExportProgressSuiteVersion, mExportProgressSuite);
    Acquire(basic, kExportStdParamSuiteName, kExportStdParamSuiteVersion, mExportStdParamSuite);
    Acquire(basic, kVixelCreator2SuiteName, kVixelCreator2SuiteVersion, mVixelCreator2Suite);
    Acquire(basic, kVixelSuiteName, kVixelSuiteVersion, mVixelSuite);
    Acquire(basic, kStringSuiteName, kStringSuiteVersion, mStringSuite);
    Acquire(basic, kExportSourceUtilitiesSuiteName, kExportSourceUtilitiesSuiteVersion,
            mExportSourceUtilitiesSuite);
    Acquire(basic, kExporterUtilitySuiteName, kExporterUtilitySuiteVersion, mExporterUtilitySuite);
    Acquire(basic, kExportAudioParamSuiteName, kExportAudioParamSuiteVersion, mExportAudioParamSuite);
    Acquire(basic, kColorManagementSuiteName, kColorManagementSuiteVersion, mColorManagementSuite);
}

template <class T>
zpResult ZpExporterModule<T>::DefaultSlot1(zpStdParams*, void*) {
    // The record may be null here, since this selector is not among those refused without one. An
    // override that reads it must test it.
    return kZpResultUnsupported;
}

template <class T>
zpResult ZpExporterModule<T>::GetExportColorInfo(zpStdParams*, void*) {
    return kZpResultUnsupported;
}

template <class T>
void ZpExporterModule<T>::ReportException(int line, const std::string& message) {
    const std::string function = "ZpExporterModule<class " + qelcore::debug::GetTypeName<T>() +
                                 ">::ExportEntry";
    // The debugger is looked for only when the assert call returns true.
    if (qelcore::debug::DoSimpleAssert("Exporters/Inc/ZpExporterModule", line, function.c_str(),
                                       "false", message) &&
        qelcore::debug::IsDebuggerAttached()) {
        // Raised only under a debugger, because SIGTRAP by default ends a process that does not
        // handle it.
        std::raise(SIGTRAP);
    }
}

template <class T>
zpResult ZpExporterModule<T>::RunObjectSelector(int32_t selector, zpStdParams* stdParams,
                                                void* param1) {
    // The local reference holds the object for this one call, and lets go of it on every return
    // and when an exception passes through.
    Reference reference(new T);
    // Comes before the dispatch so that every operation of T finds its suites in place.
    CheckedDeref(reference).AcquireSuites(stdParams);
    T& object = CheckedDeref(reference);

    // Every selector that reads its record refuses a missing one rather than crash the host.
    switch (selector) {
    case kZpSelectorBeginInstance:
    case kZpSelectorGenerateDefaultParams:
    case kZpSelectorPostProcessParams:
    case kZpSelectorValidateParamChanged:
    case kZpSelectorGetParamSummary:
    case kZpSelectorEndInstance:
    case kZpSelectorExport:
    case kZpSelectorQueryVideoBitrate:
    case kZpSelectorQueryExportColorInfo:
    case kZpSelectorExportColorManaged:
        // The switch below passes or dereferences param1 without testing it again, so a new
        // selector that reads its record must join this list.
        if (!param1) return kZpResultError;
        break;
    default:
        break;
    }

    switch (selector) {
    // The new record belongs to the instance until the end selector frees it. If the allocation
    // throws, param1 has not been written yet.
    case kZpSelectorBeginInstance:
        zpmodule_detail::WritePointerAt8(param1, new typename T::InstanceRecord);
        return kZpResultSuccess;
    case kZpSelectorGenerateDefaultParams:
        return object.GenerateDefaultParams(stdParams, param1);
    case kZpSelectorPostProcessParams:
        return object.PostProcessParams(stdParams, param1);
    case kZpSelectorValidateParamChanged:
        return object.ValidateParamChanged(stdParams, param1);
    case kZpSelectorGetParamSummary:
        return object.GetParamSummary(stdParams, param1);
    // Deleting a null pointer does nothing, so a record that holds no instance also ends with
    // success.
    case kZpSelectorEndInstance:
        // Cleared after the free, so a repeated end frees nothing twice.
        delete static_cast<typename T::InstanceRecord*>(zpmodule_detail::ReadPointerAt8(param1));
        zpmodule_detail::WritePointerAt8(param1, nullptr);
        return kZpResultSuccess;
    // mColorManagedExportRequest stays null here, which marks the export as a plain one.
    case kZpSelectorExport:
        object.mExportRequest = static_cast<ExportRequestRecord*>(param1);
        return object.Export();
    case kZpSelectorDefaultSlot1:
        return object.DefaultSlot1(stdParams, param1);
    case kZpSelectorQueryVideoBitrate:
        return object.QueryVideoBitrate(stdParams, param1);
    case kZpSelectorQueryExportColorInfo:
        return object.GetExportColorInfo(stdParams, param1);
    case kZpSelectorExportColorManaged:
        // Both pointers are set, so code that reads only mExportRequest works the same for either
        // kind of export.
        object.mExportRequest = static_cast<ExportRequestRecord*>(param1);
        object.mColorManagedExportRequest = static_cast<ExportRequestRecord*>(param1);
        return object.Export();
    default:  // kZpSelectorReserved7, kZpSelectorReserved11, kZpSelectorReserved12
        return kZpResultUnsupported;
    }
}

template <class T>
zpResult ZpExporterModule<T>::ExportEntry(int32_t selector, zpStdParams* stdParams, void* param1) {
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295, which is
    // above 17.
    if (static_cast<uint32_t>(selector) > uint32_t(kZpSelectorLast)) return kZpResultUnsupported;
    switch (selector) {
    case kZpSelectorShutdown:
    case kZpSelectorIgnored15:
        return kZpResultSuccess;
    case kZpSelectorIgnored14:
        return kZpResultUnsupported;
    default:
        break;
    }
    // Keeps exceptions from Startup and from the exporter's operations out of the host, which gets
    // kZpResultError instead.
    try {
        if (selector == kZpSelectorStartup) return T::Startup(stdParams, param1);
        return RunObjectSelector(selector, stdParams, param1);
    } catch (const std::exception& e) {
        // For selector 9 the text holds "inSelector:9. what() returned " followed by the
        // exception's own message.
        std::ostringstream message;
        message << "plugin.ZpExporterModule " << " Threw an EXCEPTION during " << " inSelector"
                << ":" << selector << ". what() returned " << e.what();
        // The number is a constant that differs between the two handlers, so a report shows which
        // of them ran.
        ReportException(1880, message.str());
    } catch (...) {
        // Takes whatever does not derive from std::exception; there is no message to quote, so the
        // selector is the only detail.
        std::ostringstream message;
        message << "plugin.ZpExporterModule " << " Threw an unknown EXCEPTION during "
                << " inSelector" << ":" << selector;
        ReportException(1888, message.str());
    }
    return kZpResultError;
}
