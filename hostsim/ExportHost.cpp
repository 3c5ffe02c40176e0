/*
 * Plays the host's side of an export: it gives the plug-in memory, renderers, source facts and the
 * output path, and records what the plug-in does with them. The plug-in reaches it through suite
 * tables found by FindExportSuiteTable, whose plain functions pass the calls on to the ExportHost
 * of the current Host. One mutex guards the blocks, messages, renderer records and counters. It is
 * let go before a frame is requested or a renderer released, because that work can call back into
 * the host. Preset result codes and optional fields decide which requests are refused.
 */
#include "ExportHost.h"

#include "Host.h"
#include "SuiteFaults.h"
#include "qelcore/String.h"
#include "sdk/ColorManagementSuite.h"
#include "ExportColorSpace.h"
#include "sdk/ExportFileSuite.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/ExportRecords.h"
#include "sdk/MemoryManagerSuite.h"
#include "sdk/ExportSourceUtilitiesSuite.h"
#include "sdk/ExporterUtilitySuite.h"
#include "sdk/LegacySuite.h"
#include "sdk/SequenceAudioSuite.h"
#include "qelmediatypes/TickTime.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <numeric>

namespace hostsim {

// The process ID in the name keeps exports of several processes apart. The path is converted to
// UTF-16 because that is what GetPlatformPath hands to the plug-in.
std::u16string ExportHost::DefaultOutputPath() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("wrenfield-export-" + std::to_string(getpid()) + ".mov")).string();
    return qelcore::string::Std8ToUTF16String(path);
}

// The host owns the block and finds it again by its address, so the plug-in must give back exactly
// the pointer it received. The bytes start out as zero.
void* ExportHost::NewBlock(uint32_t size) {
    std::lock_guard lock(mMutex);
    // A request for zero bytes still gets a block of one byte, with an address of its own that can
    // be disposed of.
    auto block = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    void* p = block.get();
    mBlocks.emplace(p, std::move(block));
    return p;
}

void ExportHost::DisposeBlock(void* block) {
    std::lock_guard lock(mMutex);
    // Disposing of null is allowed and not counted.
    if (!block) return;
    // An address the host does not hold, such as one already disposed of, is counted and otherwise
    // ignored, so a double disposal shows up in BadDisposals instead of corrupting the heap.
    if (mBlocks.erase(block) == 0) ++mBadDisposals;
}

// Blocks handed out and not yet disposed of; a count above zero after an export shows what the
// plug-in kept.
size_t ExportHost::LiveBlocks() const {
    std::lock_guard lock(mMutex);
    return mBlocks.size();
}

int32_t ExportHost::BadDisposals() const {
    std::lock_guard lock(mMutex);
    return mBadDisposals;
}

// Returns a copy made under the lock, so the caller can walk it while other threads add messages.
std::vector<ShownMessage> ExportHost::Messages() const {
    std::lock_guard lock(mMutex);
    return mMessages;
}

std::vector<VideoRenderer> ExportHost::VideoRenderers() const {
    std::lock_guard lock(mMutex);
    return mVideoRenderers;
}

std::vector<AudioRenderer> ExportHost::AudioRenderers() const {
    std::lock_guard lock(mMutex);
    return mAudioRenderers;
}

// Gives the plug-in the timecode source in a host block, which counts as live until it is disposed
// of. Returns null when no source is set.
zpExportTimecodeSourceRec* ExportHost::NewTimecodeSourceRecord() {
    std::optional<zpExportTimecodeSourceRec> source;
    {
        // The lock covers the counter and the copy only, as NewBlock takes the same mutex itself.
        // The query is counted even when there is nothing to answer.
        std::lock_guard lock(mMutex);
        ++mTimecodeSourceQueries;
        source = timecodeSource;
    }
    if (!source) return nullptr;
    void* block = NewBlock(sizeof *source);
    std::memcpy(block, &*source, sizeof *source);
    return static_cast<zpExportTimecodeSourceRec*>(block);
}

int32_t ExportHost::TimecodeSourceQueries() const {
    std::lock_guard lock(mMutex);
    return mTimecodeSourceQueries;
}

void ExportHost::Show(ShownMessage message) {
    std::lock_guard lock(mMutex);
    mMessages.push_back(std::move(message));
}

zpResult ExportHost::MakeVideoRenderer(uint32_t exporterID, uint32_t* id, int64_t frameDuration) {
    std::lock_guard lock(mMutex);
    if (!id) return kZpResultError;
    // A preset failure is returned before an ID is used up or a record made, so a refused request
    // leaves no trace in the lists.
    if (videoRendererResult != 0) return videoRendererResult;
    *id = mNextID++;
    // Two entries are kept under one ID: the record, which reports what the plug-in did, and the
    // Renderer, which does the work. Video and audio renderers draw their IDs from the same
    // counter, so an ID is not shared between the two kinds.
    mVideoRenderers.push_back({*id, exporterID, frameDuration, nullptr, 0, false});
    mRenderers.emplace(*id, std::make_unique<Renderer>(*id, frameDuration, renderScript, mFrameBuffers));
    return kZpResultSuccess;
}

// The lock covers the lookup alone, and the caller uses the pointer after it is released. The
// Renderer is held by unique_ptr, so its address does not move when other renderers are added.
Renderer* ExportHost::FindRenderer(uint32_t id) const {
    std::lock_guard lock(mMutex);
    auto it = mRenderers.find(id);
    return it == mRenderers.end() ? nullptr : it->second.get();
}

// Serves both the plain and the colour-managed request; colorManaged is null for the plain one.
// The renderer is called without the host's lock.
zpResult ExportHost::RequestFrameRender(uint32_t id, int64_t frameTime, const FrameRenderRequestRecord* record,
                                        const ColorManagedFrameRenderRequestRecord* colorManaged, int32_t kind,
                                        uint64_t context) {
    Renderer* renderer = FindRenderer(id);
    if (!renderer || !record) return kZpResultError;
    return renderer->Request(frameTime, *record, colorManaged, kind, context);
}

zpResult ExportHost::QueryFrameRepeatCount(uint32_t id, int64_t frameTime, int32_t* count) {
    Renderer* renderer = FindRenderer(id);
    return renderer ? renderer->QueryRepeatCount(frameTime, count) : kZpResultError;
}

zpResult ExportHost::ReleaseVideoRenderer(uint32_t, uint32_t id) {
    bool found = false;
    {
        std::lock_guard lock(mMutex);
        for (auto& r : mVideoRenderers) {
            // Setting the flag under the lock claims the release. Of two calls with the same ID,
            // one finds the renderer and the other gets an error.
            if (r.id == id && !r.released) {
                r.released = true;
                found = true;
                break;
            }
        }
    }
    if (!found) return kZpResultError;
    // Outside the lock: the callbacks it waits for may call the host.
    if (Renderer* renderer = FindRenderer(id)) renderer->Release();
    return kZpResultSuccess;
}

// Releases all renderers, including those the plug-in has released already. The records' released
// flags are left alone, so VideoRenderers still tells which ones the plug-in released itself.
void ExportHost::ReleaseRenderers() {
    std::vector<Renderer*> renderers;
    {
        // Only the pointers are gathered under the lock, because Release may wait for callbacks
        // that need it.
        std::lock_guard lock(mMutex);
        for (auto& [id, renderer] : mRenderers) renderers.push_back(renderer.get());
    }
    for (Renderer* renderer : renderers) renderer->Release();  // outside the lock, as above
}

// Stores the callback in the record and in the Renderer, so the report and the actual completion
// calls agree. An unknown or released ID is an error.
zpResult ExportHost::SetCallback(uint32_t id, zpAsyncRenderCompletionProc proc, uint64_t context) {
    std::lock_guard lock(mMutex);
    if (registerCallbackResult != 0) return registerCallbackResult;
    for (auto& r : mVideoRenderers) {
        if (r.id == id && !r.released) {
            r.callback = proc;
            r.context = context;
            if (auto renderer = mRenderers.find(id); renderer != mRenderers.end())
                renderer->second->SetCallback(proc, context);
            return kZpResultSuccess;
        }
    }
    return kZpResultError;
}

zpResult ExportHost::MakeAudioRenderer(uint32_t exporterID, int64_t startTime, int32_t channelCount,
                                       const int32_t* labels, float sampleRate, uint32_t* id) {
    std::lock_guard lock(mMutex);
    // The channel count is checked before the labels are copied, since it says how many of them
    // are read from the caller's array.
    if (!id || channelCount < 0 || channelCount > 32) return kZpResultError;
    if (audioRendererResult != 0) return audioRendererResult;
    *id = mNextID++;
    AudioRenderer r{*id, exporterID, startTime, channelCount, {}, sampleRate, false};
    // Null labels are accepted and leave the list empty, while channelCount still holds the number
    // asked for.
    if (labels) r.channelLabels.assign(labels, labels + channelCount);
    mAudioRenderers.push_back(std::move(r));
    return kZpResultSuccess;
}

// Audio renderers are records only, so releasing one just sets its flag, and there is no callback
// to wait for. A second release returns an error.
zpResult ExportHost::ReleaseAudioRenderer(uint32_t, uint32_t id) {
    std::lock_guard lock(mMutex);
    for (auto& r : mAudioRenderers) {
        if (r.id == id && !r.released) {
            r.released = true;
            return kZpResultSuccess;
        }
    }
    return kZpResultError;
}

namespace {

// The suite functions are plain function pointers with no host argument, so they find their host
// through Host::Current. A host must be current whenever the plug-in calls one.
ExportHost& E() { return Host::Current()->Export(); }

zpResult MakeVideoRenderer(uint32_t exporterID, uint32_t* id, int64_t frameDuration) {
    return E().MakeVideoRenderer(exporterID, id, frameDuration);
}
zpResult ReleaseVideoRenderer(uint32_t exporterID, uint32_t id) { return E().ReleaseVideoRenderer(exporterID, id); }
zpResult SetAsyncRenderCompletionProc(uint32_t id, zpAsyncRenderCompletionProc proc, uint64_t context) {
    return E().SetCallback(id, proc, context);
}
// The unnamed pointer argument is not written to.
zpResult RequestFrameRender(uint32_t id, int64_t frameTime, uint64_t*, const FrameRenderRequestRecord* record,
                            int32_t kind, uint64_t context) {
    return E().RequestFrameRender(id, frameTime, record, nullptr, kind, context);
}
zpResult RequestColorManagedFrameRender(uint32_t id, int64_t frameTime, uint64_t*,
                                        const ColorManagedFrameRenderRequestRecord* record, int32_t kind,
                                        uint64_t context) {
    // The colour-managed record contains the plain one. The null check avoids taking a member's
    // address through a null pointer, and the null is then refused by RequestFrameRender.
    return E().RequestFrameRender(id, frameTime, record ? &record->request : nullptr, record, kind, context);
}
zpResult QueryFrameRepeatCount(uint32_t id, int64_t frameTime, int32_t* count) {
    return E().QueryFrameRepeatCount(id, frameTime, count);
}

zpResult MakeAudioRenderer(uint32_t exporterID, int64_t startTime, int32_t channelCount, const int32_t* labels,
                           int32_t, float sampleRate, int32_t, uint32_t* id) {
    return E().MakeAudioRenderer(exporterID, startTime, channelCount, labels, sampleRate, id);
}
zpResult ReleaseAudioRenderer(uint32_t exporterID, uint32_t id) { return E().ReleaseAudioRenderer(exporterID, id); }
zpResult GetAudio(uint32_t id, uint32_t sampleFrames, float* const* channelBuffers, int32_t clipAudio) {
    return E().RenderAudio(id, sampleFrames, channelBuffers, clipAudio);
}

// Made to be called twice: with a null buffer it reports the length needed, and with a buffer it
// copies the path. Lengths are in UTF-16 units and include the terminator, so a path of 10 units
// needs 11.
zpResult GetPlatformPath(uint32_t fileReference, int32_t* length, char16_t* buffer) {
    if (fileReference != ExportHost::kFileReference || !length) return kZpResultError;
    const std::u16string& path = E().outputPath;
    const int32_t needed = int32_t(path.size()) + 1;
    if (buffer) {
        // A buffer that is too short gets nothing, and the caller's length stays as it was.
        if (*length < needed) return kZpResultError;
        std::copy(path.begin(), path.end(), buffer);
        buffer[path.size()] = 0;
    }
    *length = needed;
    return kZpResultSuccess;
}

int32_t HasSourceInfo(uint32_t) { return E().hasSourceInfo ? 1 : 0; }
uint32_t GetSourceVideoCodec(uint32_t) { return E().sourceVideoCodec; }
zpResult ShowWarning(const char16_t* text) {
    // Warnings go into the same list as messages, with kind 0. Null text is replaced because a
    // string cannot be built from a null pointer.
    E().Show({0, u"", text ? text : u""});
    return kZpResultSuccess;
}

zpResult GetSourceVRInfo(uint32_t, int32_t* projection, int32_t* frameLayout, int32_t* horizontalFOV,
                         int32_t* verticalFOV) {
    // All four pointers are checked before the first write, so a refused call changes none of the
    // caller's values.
    if (!projection || !frameLayout || !horizontalFOV || !verticalFOV) return kZpResultError;
    const ExportHost::SourceVRInfo& vr = E().sourceVR;
    *projection = vr.projection;
    *frameLayout = vr.frameLayout;
    *horizontalFOV = vr.horizontalFOV;
    *verticalFOV = vr.verticalFOV;
    return kZpResultSuccess;
}

zpResult ShowMessage(uint32_t, int32_t kind, const char16_t* title, const char16_t* text) {
    E().Show({kind, title ? title : u"", text ? text : u""});
    return kZpResultSuccess;
}

// Expresses a frame duration as a timescale and a sample duration. When the duration is exactly a
// 25th of kTicksPerSecond, the common divisor is the duration itself and the answer is 25 and 1.
zpResult GetTimescaleForFrameDuration(int64_t frameDuration, int32_t* timescale, int32_t* sampleDuration) {
    if (!timescale || !sampleDuration || frameDuration <= 0) return kZpResultError;
    // A preset answer is given as it stands, without the reduction or the range check below.
    if (E().legacyAnswer) {
        *timescale = E().legacyAnswer->first;
        *sampleDuration = E().legacyAnswer->second;
        return kZpResultSuccess;
    }
    // The exact ratio, reduced, or no answer: a clipped part would give another rate.
    using qelmediatypes::kTicksPerSecond;
    const int64_t g = std::gcd(kTicksPerSecond, frameDuration);
    if (kTicksPerSecond / g > INT32_MAX || frameDuration / g > INT32_MAX) return kZpResultError;
    *timescale = int32_t(kTicksPerSecond / g);
    *sampleDuration = int32_t(frameDuration / g);
    return kZpResultSuccess;
}

// A copy of the bytes in a block of host memory; null for none.
void* HostCopy(const void* bytes, size_t size) {
    // No bytes means no block, so an empty list reaches the plug-in as a null pointer with a count
    // of zero.
    if (size == 0) return nullptr;
    void* block = E().NewBlock(uint32_t(size));
    std::memcpy(block, bytes, size);
    return block;
}

// Query 24: the source's codec description into the exporter's record, then its callback.
zpResult AnswerSourceCodecInfo(void* answer) {
    if (!E().sourceCodecInfo) return kZpResultError;
    uint8_t* record = nullptr;
    // The answer begins with a 4-byte type, and the record's pointer follows at offset 4. That is
    // not aligned for a pointer, hence memcpy rather than a cast.
    std::memcpy(&record, static_cast<unsigned char*>(answer) + 4, sizeof record);
    if (!record) return kZpResultError;
    const ExportHost::SourceCodecDescription& d = *E().sourceCodecInfo;
    // Each format takes 4 bytes, so three formats make a 12-byte block. The copies are host blocks
    // and stay live until disposed of.
    const void* pixelFormats = HostCopy(d.pixelFormats.data(), d.pixelFormats.size() * 4);
    const void* compressedFormats = HostCopy(d.compressedFormats.data(), d.compressedFormats.size() * 4);
    const void* settings = HostCopy(d.settings.data(), d.settings.size());
    const int32_t pixelFormatCount = int32_t(d.pixelFormats.size());
    const int32_t compressedFormatCount = int32_t(d.compressedFormats.size());
    const uint32_t settingsSize = uint32_t(d.settings.size());
    // The record is handled as raw bytes, so each field is written at its offset with its exact
    // size.
    std::memcpy(record + offsetof(zpSourceCodecInfoRecord, pixelFormats), &pixelFormats, 8);
    std::memcpy(record + offsetof(zpSourceCodecInfoRecord, pixelFormatCount), &pixelFormatCount, 4);
    std::memcpy(record + offsetof(zpSourceCodecInfoRecord, compressedFormats), &compressedFormats, 8);
    std::memcpy(record + offsetof(zpSourceCodecInfoRecord, compressedFormatCount), &compressedFormatCount, 4);
    std::memcpy(record + offsetof(zpSourceCodecInfoRecord, settingsGuid), d.settingsGuid.data(), 16);
    std::memcpy(record + offsetof(zpSourceCodecInfoRecord, settingsSize), &settingsSize, 4);
    std::memcpy(record + offsetof(zpSourceCodecInfoRecord, settings), &settings, 8);
    // The edit runs once the fields are filled and before the callback is read, so it can change
    // what the plug-in sees and also which callback is called.
    if (E().editSourceCodecRecord) E().editSourceCodecRecord(record);
    int32_t (*callback)(void*, const void*) = nullptr;
    void* context = nullptr;
    std::memcpy(&callback, record + offsetof(zpSourceCodecInfoRecord, callback), 8);
    std::memcpy(&context, record + offsetof(zpSourceCodecInfoRecord, context), 8);
    // Cleared first, so an empty answer afterwards means no callback ran for this query.
    E().sourceCallbackAnswer.reset();
    // The callback is given the address of the pixelFormats field, not the start of the record.
    // Its result is stored for the host and does not change what the query returns.
    if (callback) E().sourceCallbackAnswer = callback(context, record + offsetof(zpSourceCodecInfoRecord, pixelFormats));
    return kZpResultSuccess;
}

// Answers one query, chosen by the selector. The payload goes 4 bytes into the answer, after the
// type, and a selector with nothing to report returns an error and leaves the answer untouched.
zpResult GetExportSourceInfo(uint32_t, int32_t infoSelector, void* answer) {
    if (!answer) return kZpResultError;
    if (infoSelector == kExportInfoSourceCodecInfo) {
        int32_t type = 0;
        std::memcpy(&type, answer, 4);
        Host::Current()->RecordSuiteCall({kExportInfoSuiteName, 0, {infoSelector, type}});
        return AnswerSourceCodecInfo(answer);
    }
    if (infoSelector == kExportInfoTimecodeSource) {
        // The answer receives a pointer to a new host block, not the record itself.
        zpExportTimecodeSourceRec* record = E().NewTimecodeSourceRecord();
        if (!record) return kZpResultError;
        std::memcpy(static_cast<unsigned char*>(answer) + 4, &record, sizeof record);
        return kZpResultSuccess;
    }
    if (infoSelector == kExportInfoSourceDataRate) {
        if (!E().sourceDataRate) return kZpResultError;
        std::memcpy(static_cast<unsigned char*>(answer) + 4, &*E().sourceDataRate, 8);
        return kZpResultSuccess;
    }
    // Selectors without a branch of their own are looked up in the exportInfo table.
    auto it = E().exportInfo.find(infoSelector);
    if (it == E().exportInfo.end()) return kZpResultError;
    std::memcpy(static_cast<unsigned char*>(answer) + 4, &it->second, sizeof it->second);
    return kZpResultSuccess;
}

// An identity made by ColorSpaceOfCodes is decoded to its own codes, and any other gets the host's
// preset colorCodes. The identity asked about is kept in lastColorSpace.
zpResult GetColorCodes(const uint8_t* colorSpace16, zpSEIColorCodesRec* codes) {
    if (!colorSpace16 || !codes) return kZpResultError;
    std::memcpy(E().lastColorSpace, colorSpace16, sizeof E().lastColorSpace);
    *codes = CodesOfColorSpace(colorSpace16).value_or(E().colorCodes);
    return kZpResultSuccess;
}

const zpColorManagementSuite sColorManagement = [] {
    // The braces set all entries to null first, so a function this host does not provide reads as
    // null in the table. The other suites below are built the same way.
    zpColorManagementSuite s{};
    s.GetColorCodes = kCounted<GetColorCodes>;
    return s;
}();

const zpSequenceRenderSuite sSequenceRender = [] {
    zpSequenceRenderSuite s{};
    s.MakeVideoRenderer = kCounted<MakeVideoRenderer>;
    s.ReleaseVideoRenderer = ReleaseVideoRenderer;
    s.SetAsyncRenderCompletionProc = kCounted<SetAsyncRenderCompletionProc>;
    s.RequestFrameRender = kCounted<RequestFrameRender>;
    s.RequestColorManagedFrameRender = kCounted<RequestColorManagedFrameRender>;
    s.QueryFrameRepeatCount = kCounted<QueryFrameRepeatCount>;
    return s;
}();

const zpSequenceAudioSuite sSequenceAudio = [] {
    zpSequenceAudioSuite s{};
    s.MakeAudioRenderer = kCounted<MakeAudioRenderer>;
    s.ReleaseAudioRenderer = ReleaseAudioRenderer;
    s.GetAudio = kCounted<GetAudio>;
    return s;
}();

const zpExportFileSuite sExportFile = [] {
    zpExportFileSuite s{};
    s.GetPlatformPath = kCounted<GetPlatformPath>;
    return s;
}();

const zpExportSourceUtilitiesSuite sSourceUtilities = [] {
    zpExportSourceUtilitiesSuite s{};
    s.HasSourceInfo = HasSourceInfo;
    s.GetSourceVideoCodec = GetSourceVideoCodec;
    s.ShowWarning = kCounted<ShowWarning>;
    s.GetSourceVRInfo = kCounted<GetSourceVRInfo>;
    return s;
}();

const zpExporterUtilitySuite sExporterUtility = [] {
    zpExporterUtilitySuite s{};
    s.ShowMessage = kCounted<ShowMessage>;
    return s;
}();

const zpLegacySuite sLegacy = [] {
    zpLegacySuite s{};
    s.GetTimescaleForFrameDuration = kCounted<GetTimescaleForFrameDuration>;
    return s;
}();

void* NewPtr(uint32_t size) {
    Host::Current()->RecordSuiteCall({kMemoryManagerSuiteName, 5, {int32_t(size)}});
    return E().NewBlock(size);
}
// Records the call before disposing, so a null or unknown pointer is logged as well.
void PrDisposePtr(void* block) {
    Host::Current()->RecordSuiteCall({kMemoryManagerSuiteName, 11, {}});
    E().DisposeBlock(block);
}

const zpMemoryManagerSuite sMemoryManager = [] {
    zpMemoryManagerSuite s{};
    s.NewPtr = kCounted<NewPtr>;
    s.PrDisposePtr = PrDisposePtr;
    return s;
}();

const zpExportInfoSuite sExportInfo = [] {
    zpExportInfoSuite s{};
    s.GetExportSourceInfo = kCounted<GetExportSourceInfo>;
    return s;
}();

}  // namespace

// Name and version must both match exactly; another version of a known suite gives null, just like
// an unknown name.
const void* FindExportSuiteTable(const std::string& name, int32_t version) {
    struct Entry {
        const char* name;
        int32_t version;
        const void* table;
    };
    // The entries point to tables that live as long as the program, so the plug-in may keep a
    // table it was given.
    static const Entry kEntries[] = {
        {kSequenceRenderSuiteName, kSequenceRenderSuiteVersion, &sSequenceRender},
        {kSequenceAudioSuiteName, kSequenceAudioSuiteVersion, &sSequenceAudio},
        {kExportFileSuiteName, kExportFileSuiteVersion, &sExportFile},
        {kExportSourceUtilitiesSuiteName, kExportSourceUtilitiesSuiteVersion, &sSourceUtilities},
        {kExporterUtilitySuiteName, kExporterUtilitySuiteVersion, &sExporterUtility},
        {kExportInfoSuiteName, kExportInfoSuiteVersion, &sExportInfo},
        {kMemoryManagerSuiteName, kMemoryManagerSuiteVersion, &sMemoryManager},
        {kColorManagementSuiteName, kColorManagementSuiteVersion, &sColorManagement},
    };
    for (const Entry& e : kEntries)
        if (name == e.name && version == e.version) return e.table;
    // Kept out of the list because it depends on the current host: the flag is read at each
    // request, so one host can offer this suite and another not.
    if (name == kLegacySuiteName && version == kLegacySuiteVersion && E().hasLegacySuite) return &sLegacy;
    return nullptr;
}

}  // namespace hostsim
