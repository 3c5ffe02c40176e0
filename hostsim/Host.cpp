/*
 * Gives the plug-in its way into the simulated host and logs what it acquires. The standard
 * parameters carry GetBasicSuite; the basic suite it answers leads to AcquireSuite, which finds a
 * suite table by name and version unless a fault is set for that name. These entry points are
 * plain functions without a context argument and reach their object through Host::Current(), so a
 * Host must live as long as the plug-in can call. One mutex guards the logs, faults and host
 * strings, while the call counter is atomic.
 */
#include "Host.h"

#include "SuiteFaults.h"
#include "Suites.h"
#include "sdk/ExportAudioParamSuite.h"

#include <cstring>
#include <stdexcept>

namespace hostsim {

namespace {

Host* sCurrent = nullptr;

zpResult BasicAcquireSuite(const char* name, int32_t version, const void** suite) {
    return Host::Current()->AcquireSuite(name, version, suite);
}

zpResult BasicReleaseSuite(const char*, int32_t) { return kZpResultSuccess; }

zpBasicSuite sBasicSuite{BasicAcquireSuite, BasicReleaseSuite};

zpBasicSuite* GetBasicSuite() { return Host::Current()->BasicSuite(); }

}  // namespace

Host::Host() : mPrevious(sCurrent) {
    sCurrent = this;
    SetInterfaceVersion(kDefaultInterfaceVersion);
    // What the export information tells of the source before a test says otherwise: a stereo
    // source (query 8) and room for 32 output channels (query 21).
    mExport.exportInfo[8] = kZpAudioChannelType_Stereo;
    mExport.exportInfo[21] = kZpMaxAudioTrackChannels;
    const zpGetBasicSuiteFunc f = GetBasicSuite;
    std::memcpy(reinterpret_cast<unsigned char*>(&mStdParams) + offsetof(zpStdParams, getBasicSuite),
                &f, sizeof f);
}

Host::~Host() {
    // Render threads call the current host: they end before it stops being current.
    mExport.ReleaseRenderers();
    // Hosts must end in reverse order of construction: with A built and then B, ending A first
    // would set sCurrent to null while B still lives.
    sCurrent = mPrevious;
}

Host* Host::Current() { return sCurrent; }

void Host::FailSuiteCall(uint64_t n) {
    std::lock_guard lock(mMutex);
    // The count restarts with the new target, so n is relative to this call. Counting starts at 1,
    // which is why 0 fails nothing.
    mFailingSuiteCall = n;
    mSuiteCallCount = 0;
    mFailedSuiteCall.clear();
}

std::string Host::FailedSuiteCall() const {
    std::lock_guard lock(mMutex);
    return mFailedSuiteCall;
}

bool Host::CountSuiteCall(const char* function) {
    // The atomic increment gives concurrent calls different numbers, so a single call meets n, and
    // the calls that pass take no lock.
    const uint64_t n = ++mSuiteCallCount;
    if (n != mFailingSuiteCall.load()) return false;
    // The function's name from its text: "... [with ...; R (* F)(A ...) = hostsim::{anonymous}::Name]".
    std::string name = function;
    // From "... = hostsim::{anonymous}::Name]" the three cuts leave "hostsim::{anonymous}::Name]",
    // then the same without the bracket, then "Name". Text without these marks stays whole.
    if (const size_t at = name.rfind(" = "); at != std::string::npos) name = name.substr(at + 3);
    if (const size_t end = name.find_first_of(";]"); end != std::string::npos) name.resize(end);
    if (const size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    std::lock_guard lock(mMutex);
    mFailedSuiteCall = name;
    return true;
}

bool FailThisSuiteCall(const char* function) { return Host::Current()->CountSuiteCall(function); }

// Relies on the version being the first four bytes of the record.
void Host::SetInterfaceVersion(int32_t version) { std::memcpy(&mStdParams, &version, sizeof version); }

zpBasicSuite* Host::BasicSuite() { return mBasicSuiteAvailable ? &sBasicSuite : nullptr; }

void Host::SetSuiteFault(const std::string& name, SuiteFault fault) {
    std::lock_guard lock(mMutex);
    mFaults[name] = fault;
}

std::vector<Acquisition> Host::Acquisitions() const {
    std::lock_guard lock(mMutex);
    return mAcquisitions;
}

std::vector<SuiteCall> Host::SuiteCalls() const {
    std::lock_guard lock(mMutex);
    return mSuiteCalls;
}

void Host::ClearSuiteCalls() {
    std::lock_guard lock(mMutex);
    mSuiteCalls.clear();
}

void Host::RecordSuiteCall(SuiteCall call) {
    std::lock_guard lock(mMutex);
    mSuiteCalls.push_back(std::move(call));
}

void Host::ClearAcquisitions() {
    std::lock_guard lock(mMutex);
    mAcquisitions.clear();
}

zpResult Host::AcquireSuite(const char* name, int32_t version, const void** suite) {
    SuiteFault fault = SuiteFault::None;
    const std::string text = name ? name : "";
    {
        std::lock_guard lock(mMutex);
        if (auto it = mFaults.find(text); it != mFaults.end()) fault = it->second;
    }
    // Runs with the lock released. A suite with a fault is not looked up, so its result is
    // kSuiteMissingResult even for the faults that throw.
    const void* table = fault == SuiteFault::None ? FindSuiteTable(text, version) : nullptr;
    const zpResult result = table ? kZpResultSuccess : kSuiteMissingResult;
    {
        std::lock_guard lock(mMutex);
        // Logged before the throws below, so refused acquisitions show up too. A null name is
        // logged as empty text with its null address.
        mAcquisitions.push_back({text, name, version, result});
    }
    // On a throw *suite keeps its old value; a missing suite writes null.
    if (fault == SuiteFault::ThrowStd) throw std::runtime_error("host refused " + text);
    if (fault == SuiteFault::ThrowUnknown) throw 42;
    if (suite) *suite = table;
    return result;
}

void Host::SetParam(const std::string& identifier, const ParamValueRecord& record) {
    mParamStore.Set(identifier, record);
}

void Host::SetParamInt(const std::string& identifier, int32_t value) { mParamStore.SetInt(identifier, value); }

bool Host::GetParam(const std::string& identifier, ParamValueRecord& record) const {
    const std::optional<StoredParam> p = mParamStore.Find(identifier);
    if (p) record = p->record;
    return p.has_value();
}

void Host::SetAcceleratedRenderInvocation(const std::string& guidText) {
    std::lock_guard lock(mMutex);
    mAcceleratedRenderInvocation = guidText;
}

std::string Host::AcceleratedRenderInvocation() const {
    std::lock_guard lock(mMutex);
    return mAcceleratedRenderInvocation;
}

void Host::SetTicksPerSecond(int64_t ticksPerSecond) {
    std::lock_guard lock(mMutex);
    mTicksPerSecond = ticksPerSecond;
}

int64_t Host::TicksPerSecond() const {
    std::lock_guard lock(mMutex);
    return mTicksPerSecond;
}

const void* Host::MakeSDKString(const std::u16string& text) {
    std::lock_guard lock(mMutex);
    // Each string has its own allocation, so its address stays valid as a handle while the vector
    // grows, until the host ends.
    mStrings.push_back(std::make_unique<std::u16string>(text));
    return mStrings.back().get();
}

const std::u16string* Host::FindSDKString(const void* handle) const {
    std::lock_guard lock(mMutex);
    // Compares addresses without reading through the handle, so null or a foreign pointer just
    // finds nothing.
    for (const auto& s : mStrings)
        if (s.get() == handle) return s.get();
    return nullptr;
}

}  // namespace hostsim
