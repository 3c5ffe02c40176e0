// The simulated host application: the suites it hands the plug-in, its parameter store,
// and the record of every call the plug-in makes. One Host is current in a process at a time.
#pragma once

#include "ExportHost.h"
#include "ParamStore.h"
#include "sdk/BasicSuite.h"
#include "sdk/ParamRecords.h"
#include "qelmediatypes/TickTime.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hostsim {

struct Acquisition {
    std::string name;
    const void* nameAddress = nullptr;
    int32_t version = 0;
    zpResult result = 0;
};

// How the host answers an acquisition of one suite.
enum class SuiteFault {
    None,
    Missing,       // the host has no such suite: writes null, answers kSuiteMissingResult
    ThrowStd,      // throws std::runtime_error("host refused <name>")
    ThrowUnknown,  // throws an int
};

// One call of a host suite that the store does not keep (standard parameters, audio tracks).
struct SuiteCall {
    std::string suite;
    int32_t slot = 0;
    std::vector<int32_t> arguments;  // after the exporter id
};

class Host {
public:
    static constexpr zpResult kSuiteMissingResult = static_cast<zpResult>(0x80000001u);
    static constexpr int32_t kDefaultInterfaceVersion = 10;

    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* Current();

    // The standard-parameters record passed with every selector.
    zpStdParams* StdParams() { return &mStdParams; }
    void SetInterfaceVersion(int32_t version);
    // When false, the record's function answers null instead of the basic suite.
    void SetBasicSuiteAvailable(bool available) { mBasicSuiteAvailable = available; }
    zpBasicSuite* BasicSuite();

    void SetSuiteFault(const std::string& name, SuiteFault fault);

    // Every acquisition through the basic suite, oldest first.
    std::vector<Acquisition> Acquisitions() const;
    void ClearAcquisitions();

    // The parameter store: records are kept exactly as written.
    void SetParam(const std::string& identifier, const ParamValueRecord& record);
    void SetParamInt(const std::string& identifier, int32_t value);
    bool GetParam(const std::string& identifier, ParamValueRecord& record) const;
    // The whole store, with types, lists, names, arbitrary data and the call log.
    ParamStore& Params() { return mParamStore; }
    // The exporter id of the plug-in's instance (non-zero).
    uint32_t ExporterID() const { return mParamStore.ExporterID(); }

    // The accelerated render invocation the host reports: its GUID text (36 characters).
    void SetAcceleratedRenderInvocation(const std::string& guidText);
    std::string AcceleratedRenderInvocation() const;
    static constexpr char kDefaultAcceleratedRenderInvocation[] = "F33089E2-1EDE-47C1-8A9E-B232BB1CC1A4";
    // Ticks per second the Time suite answers.
    void SetTicksPerSecond(int64_t ticksPerSecond);
    int64_t TicksPerSecond() const;

    // Host strings handed to the plug-in as SDK string handles.
    const void* MakeSDKString(const std::u16string& text);
    const std::u16string* FindSDKString(const void* handle) const;

    // The host's side of exports: output file, renderers, source, messages.
    ExportHost& Export() { return mExport; }

    // Calls of the Export Standard Param and Export Audio Param suites, of the Memory Manager
    // suite and of the source query (Export Info query 24, with the answer's type), oldest first.
    std::vector<SuiteCall> SuiteCalls() const;
    void ClearSuiteCalls();
    void RecordSuiteCall(SuiteCall call);

    // What the Export Audio Param suite answers to a track-layout write (slot 7) other than success.
    void SetAudioTrackWriteResult(zpResult result) { mAudioTrackWriteResult = result; }
    zpResult AudioTrackWriteResult() const { return mAudioTrackWriteResult; }

    // The colour spaces its colour management names (Color Management slot 6), by the name
    // the plug-in asks with; a name not here fails.
    std::map<std::string, std::u16string>& ColorSpaceNames() { return mColorSpaceNames; }

    // Failing suite calls: from now on the slot calls of its suites are counted from 1, and call
    // number n (0: none) answers a failure (a negative result, or null for memory) without doing
    // anything. Calls that give back what the host handed out (frame buffers, memory, strings,
    // renderers) and those that answer a count or an id in place of a result are not counted.
    void FailSuiteCall(uint64_t n);
    uint64_t CountedSuiteCalls() const { return mSuiteCallCount.load(); }
    // The slot function of the failed call (empty when none failed yet).
    std::string FailedSuiteCall() const;
    // Counts one slot call; true when it is the one to fail.
    bool CountSuiteCall(const char* function);

    // Called by the suite functions.
    zpResult AcquireSuite(const char* name, int32_t version, const void** suite);

private:
    zpStdParams mStdParams{};
    bool mBasicSuiteAvailable = true;
    mutable std::mutex mMutex;
    std::map<std::string, SuiteFault> mFaults;
    std::vector<Acquisition> mAcquisitions;
    ParamStore mParamStore;
    std::string mAcceleratedRenderInvocation = kDefaultAcceleratedRenderInvocation;
    int64_t mTicksPerSecond = qelmediatypes::kTicksPerSecond;
    std::vector<std::unique_ptr<std::u16string>> mStrings;
    ExportHost mExport;
    std::vector<SuiteCall> mSuiteCalls;
    zpResult mAudioTrackWriteResult = 0;
    std::map<std::string, std::u16string> mColorSpaceNames{{"BT.709", u"Rec. 709"},
                                                           {"BT.2020", u"Rec. 2020"},
                                                           {"BT.2100 HLG", u"Rec. 2100 HLG"},
                                                           {"BT.2100 PQ", u"Rec. 2100 PQ"}};
    std::atomic<uint64_t> mSuiteCallCount{0};
    std::atomic<uint64_t> mFailingSuiteCall{0};
    std::string mFailedSuiteCall;
    Host* mPrevious = nullptr;
};

}  // namespace hostsim
