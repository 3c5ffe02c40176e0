/*
 * Implements slots of the host's suite tables as plain functions that look up the current host on
 * each call and forward to its parameter store, frame buffers or strings, or answer by themselves.
 * The tables are constant and hold no host state, so the same ones serve whichever host is
 * current. Many slots are wrapped in kCounted, which can answer with a failure before the function
 * runs. FindSuiteTable ties it together: it maps a name and version to a table, asking the
 * specialised finders before the list kept here.
 */
#include "Suites.h"

#include "ExportHost.h"
#include "Host.h"
#include "SuiteFaults.h"
#include "StandardParams.h"
#include "Quillet/VideoFrame.h"
#include "Quillet/Vixel.h"
#include "sdk/AcceleratedRenderInvocationSuite.h"
#include "sdk/ColorManagementSuite.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/ExportFileSuite.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/ExportParamSuite.h"
#include "sdk/ExportProgressSuite.h"
#include "sdk/ExportSourceUtilitiesSuite.h"
#include "sdk/ExportStdParamSuite.h"
#include "sdk/ExporterUtilitySuite.h"
#include "sdk/SequenceAudioSuite.h"
#include "sdk/SequenceRenderSuite.h"
#include "sdk/StringSuite.h"
#include "sdk/TimeSuite.h"
#include "sdk/VixelCreator2Suite.h"
#include "sdk/VixelSuite.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace hostsim {

namespace {

// Dereferences the current host without a check, so one has to be set before a slot that uses it
// is called.
Host& H() { return *Host::Current(); }

// Export Param suite: every slot goes to the current host's parameter store.
ParamStore& P() { return H().Params(); }

// The ids and pointers go to the store as they came, and the store's result is the slot's answer.
// The other parameter slots work the same way unless noted.
zpResult AddParam(uint32_t id, uint32_t mg, const char* parent, const NewParamRecord* record) {
    return P().AddParam(id, mg, parent, record);
}
// The three trailing integers belong to the slot's signature but are not passed on.
zpResult AddParamGroup(uint32_t id, uint32_t mg, const char* parent, const char* group, const char16_t* name,
                       int32_t, int32_t, int32_t) {
    return P().AddParamGroup(id, mg, parent, group, name);
}
zpResult SetParamValue(uint32_t id, uint32_t mg, const char* identifier, const ParamValueRecord* record) {
    return P().SetParamValue(id, mg, identifier, record);
}
zpResult GetParamValue(uint32_t id, uint32_t mg, const char* identifier, ParamValueRecord* record) {
    return P().GetParamValue(id, mg, identifier, record);
}
zpResult GetParamType(uint32_t id, uint32_t mg, const char* identifier, int32_t* type) {
    return P().GetParamType(id, mg, identifier, type);
}
zpResult SetParamName(uint32_t id, uint32_t mg, const char* identifier, const char16_t* name) {
    return P().SetParamName(id, mg, identifier, name);
}
zpResult AddConstrainedValuePair(uint32_t id, uint32_t mg, const char* identifier, const ParamValueField* value,
                                 const char16_t* name) {
    return P().AddConstrainedValuePair(id, mg, identifier, value, name);
}
zpResult ClearConstrainedValues(uint32_t id, uint32_t mg, const char* identifier) {
    return P().ClearConstrainedValues(id, mg, identifier);
}
// Answers a count rather than a result code, unlike its neighbours.
int32_t GetConstrainedListCount(uint32_t id, uint32_t mg, const char* identifier) {
    return P().GetConstrainedListCount(id, mg, identifier);
}
zpResult GetConstrainedValue(uint32_t id, uint32_t mg, const char* identifier, int32_t index, ParamValueField* value) {
    return P().GetConstrainedValue(id, mg, identifier, index, value);
}
zpResult GetParamArbData(uint32_t id, uint32_t mg, const char* identifier, int32_t* count, void* buffer) {
    return P().GetParamArbData(id, mg, identifier, count, buffer);
}
zpResult SetParamArbData(uint32_t id, uint32_t mg, const char* identifier, int32_t count, const void* bytes) {
    return P().SetParamArbData(id, mg, identifier, count, bytes);
}
zpResult SetConstrainedListFlag(uint32_t id, uint32_t mg, const char* identifier, int32_t flag) {
    return P().SetConstrainedListFlag(id, mg, identifier, flag);
}
zpResult GetConstrainedValueName(uint32_t id, uint32_t mg, const char* identifier, int32_t index,
                                 const void** name) {
    // The store answers with a string, while the slot has to hand out an opaque handle that
    // CopySDKStringToUTF16 can read. The handle is made only on success and when the caller wants
    // it; otherwise *name keeps its old content.
    std::u16string text;
    const zpResult r = P().GetConstrainedValueName(id, mg, identifier, index, text);
    if (r == kZpResultSuccess && name) *name = H().MakeSDKString(text);
    return r;
}
zpResult SetParamDescription(uint32_t id, uint32_t mg, const char* identifier, const char16_t* text) {
    return P().SetParamDescription(id, mg, identifier, text);
}
zpResult MoveParamToGroup(uint32_t id, uint32_t mg, const char* identifier, const char* groupA, const char* groupB) {
    return P().MoveParamToGroup(id, mg, identifier, groupA, groupB);
}

// Time suite.
zpResult GetTicksPerSecond(int64_t* ticksPerSecond) {
    if (!ticksPerSecond) return kZpResultError;
    *ticksPerSecond = H().TicksPerSecond();
    return kZpResultSuccess;
}

// The ticks of one frame by the host's frame-rate codes; an unknown code changes nothing.
zpResult GetTicksPerVideoFrame(int32_t frameRateCode, int64_t* ticksPerFrame) {
    using namespace qelmediatypes;
    // Codes start at 1, so index 0 is just a filler that keeps code and index equal: code 3 gives
    // the duration for 25 fps and code 8 the one for 60.
    static constexpr int64_t kTicksByCode[] = {0,
                                               kFrameDuration23976,
                                               kFrameDuration24,
                                               kFrameDuration25,
                                               kFrameDuration2997,
                                               kFrameDuration30,
                                               kFrameDuration50,
                                               kFrameDuration5994,
                                               kFrameDuration60};
    // The table has nine entries, so codes 1 to 8 pass and 9 is refused. On refusal the caller's
    // variable is left alone.
    if (!ticksPerFrame || frameRateCode < 1 || frameRateCode >= int32_t(std::size(kTicksByCode)))
        return kZpResultError;
    *ticksPerFrame = kTicksByCode[frameRateCode];
    return kZpResultSuccess;
}

// Accelerated Render Invocation suite.
zpResult GetCurrentAcceleratedRenderInvocation(char guidText[37]) {
    if (!guidText) return kZpResultError;
    const std::string text = H().AcceleratedRenderInvocation();
    // All 37 bytes are cleared first and at most 36 are copied, so the text is terminated whatever
    // its length. A longer text is cut at 36 characters.
    std::memset(guidText, 0, 37);
    std::memcpy(guidText, text.data(), std::min<size_t>(text.size(), 36));
    return kZpResultSuccess;
}

// String suite.
zpResult DisposeString(const void*) { return kZpResultSuccess; }

// Works in two calls: with a null buffer it reports the length needed, then with a buffer of that
// length it copies. Lengths count UTF-16 units including the terminator, so "Video" needs 6.
zpResult CopySDKStringToUTF16(const void* handle, char16_t* buffer, int32_t* length) {
    const std::u16string* text = H().FindSDKString(handle);
    if (!text || !length) return kZpResultError;
    const int32_t needed = int32_t(text->size()) + 1;  // with the terminator
    if (!buffer) {
        *length = needed;
        return kZpResultSuccess;
    }
    // On input *length is the room in the buffer. Too little room is refused before anything is
    // written, and *length stays as the caller set it.
    if (*length < needed) return kZpResultError;
    std::copy(text->begin(), text->end(), buffer);
    // Index size() is the last of the needed units, which is why the terminator was counted in the
    // check above.
    buffer[text->size()] = 0;
    *length = needed;
    return kZpResultSuccess;
}

// The lambda runs once to fill the table, after which it is constant. It starts from a zeroed
// struct, so a slot not assigned here is null.
const zpExportParamSuite sExportParamSuite = [] {
    zpExportParamSuite s{};
    s.AddParam = kCounted<AddParam>;
    s.AddParamGroup = kCounted<AddParamGroup>;
    s.SetParamValue = kCounted<SetParamValue>;
    s.GetParamValue = kCounted<GetParamValue>;
    s.GetParamType = kCounted<GetParamType>;
    s.SetParamName = kCounted<SetParamName>;
    s.AddConstrainedValuePair = kCounted<AddConstrainedValuePair>;
    s.ClearConstrainedValues = kCounted<ClearConstrainedValues>;
    // Goes in unwrapped: kCounted would answer a failure with -1, and this slot's caller expects a
    // number of entries.
    s.GetConstrainedListCount = GetConstrainedListCount;
    s.GetConstrainedValue = kCounted<GetConstrainedValue>;
    s.GetParamArbData = kCounted<GetParamArbData>;
    s.SetParamArbData = kCounted<SetParamArbData>;
    s.SetConstrainedListFlag = kCounted<SetConstrainedListFlag>;
    s.GetConstrainedValueName = kCounted<GetConstrainedValueName>;
    s.SetParamDescription = kCounted<SetParamDescription>;
    s.MoveParamToGroup = kCounted<MoveParamToGroup>;
    return s;
}();

// Export Standard Param suite: the host's own parameters, added to the store.
zpResult AddStandardParams(uint32_t id, int32_t set) {
    // Recorded before the id is compared, so a call with a wrong exporter id shows up in the
    // record too. The 0 is the slot's position in the suite.
    H().RecordSuiteCall({kExportStdParamSuiteName, 0, {set}});
    if (id != P().ExporterID()) return kZpResultError;
    // The qualified name means the host's function, not this slot of the same name.
    return hostsim::AddStandardParams(P(), set) ? kZpResultSuccess : kZpResultError;
}
// The channel type goes into the call record and nowhere else, and the exporter id is not
// compared, so the answer is success for any exporter.
zpResult SetSourceChannelType(uint32_t, int32_t channelType) {
    H().RecordSuiteCall({kExportStdParamSuiteName, 1, {channelType}});
    return kZpResultSuccess;
}

// Just tells whether the id is the current exporter's. Nothing is written through the second
// argument.
zpResult QueryOutputSettings(uint32_t id, void*) {
    H().RecordSuiteCall({kExportStdParamSuiteName, 2, {}});
    return id == P().ExporterID() ? kZpResultSuccess : kZpResultError;
}

// The standard summary: the host's own texts, or the frame size and rate and the audio rate.
zpResult MakeParamSummary(uint32_t id, int32_t doVideo, int32_t doAudio, int32_t reserved, char16_t* videoText,
                          char16_t* audioText) {
    // The three flags are recorded but do not steer the output. Which text gets written depends on
    // which buffer is not null.
    H().RecordSuiteCall({kExportStdParamSuiteName, 3, {doVideo, doAudio, reserved}});
    if (id != P().ExporterID()) return kZpResultError;
    WriteSummaryTexts(H(), videoText, audioText);
    return kZpResultSuccess;
}

// A wrapped slot that is made to fail returns before its function runs, so such a call leaves no
// entry from RecordSuiteCall. AddStandardParams is unwrapped and therefore reaches its function
// each time.
const zpExportStdParamSuite sExportStdParamSuite = [] {
    zpExportStdParamSuite s{};
    s.AddStandardParams = AddStandardParams;
    s.SetSourceChannelType = kCounted<SetSourceChannelType>;
    s.QueryOutputSettings = kCounted<QueryOutputSettings>;
    s.MakeParamSummary = kCounted<MakeParamSummary>;
    return s;
}();

const zpTimeSuite sTimeSuite = [] {
    zpTimeSuite s{};
    s.GetTicksPerSecond = kCounted<GetTicksPerSecond>;
    s.GetTicksPerVideoFrame = kCounted<GetTicksPerVideoFrame>;
    return s;
}();

const zpAcceleratedRenderInvocationSuite sAcceleratedRenderInvocationSuite = [] {
    zpAcceleratedRenderInvocationSuite s{};
    s.GetCurrentAcceleratedRenderInvocation = kCounted<GetCurrentAcceleratedRenderInvocation>;
    return s;
}();

// Vixel suite: the frame buffers the renderers hand out, and those the plug-in makes.
zpResult DisposeFrameBuffer(void* frameBuffer) { return H().Export().FrameBuffers().Dispose(frameBuffer); }
zpResult GetFrameBufferPixelFormat(void* frameBuffer, uint32_t* pixelFormat) {
    // The handle is tested for being live before its format is read. A dead one gives an error and
    // leaves *pixelFormat unchanged.
    if (!pixelFormat || !QL::IsLiveVixel(frameBuffer)) return kZpResultError;
    *pixelFormat = QL::GetVixelPixelFormat(frameBuffer).format;  // the SDK code is the format's name
    return kZpResultSuccess;
}

// The pixels and row bytes of a live handle's frame (a frame of opaque bytes: their byte size).
zpResult GetFrameBufferPixels(void* frameBuffer, uint32_t, char** pixels) {
    // The output is cleared before the lookup, so a failed call leaves a null pointer instead of a
    // stale one. The unnamed argument plays no part.
    if (!pixels) return kZpResultError;
    *pixels = nullptr;
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(QL::GetVideoFrameFromVixel(frameBuffer));
    if (!memory) return kZpResultError;
    *pixels = reinterpret_cast<char*>(memory->GetPixelAddress());
    return kZpResultSuccess;
}
zpResult GetFrameBufferRowBytes(void* frameBuffer, int32_t* rowBytes) {
    if (!rowBytes) return kZpResultError;
    *rowBytes = 0;
    const GV::IVideoFrameRef frame = QL::GetVideoFrameFromVixel(frameBuffer);
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
    if (!memory) return kZpResultError;
    // Two-dimensional access is optional. A frame that has it answers the length of one row, and
    // any other falls back to what its plain memory access reports.
    const QL::IVideoFrame2DPixelMemoryAccess* rows = QL::Get2DPixelMemoryAccess(frame);
    const int64_t bytes = rows ? rows->GetRowBytes() : memory->GetRowBytes();
    // The frame reports 64 bits but the slot has 32. A size of 3,000,000,000 bytes is refused
    // rather than wrapped to a negative number, and *rowBytes stays 0.
    if (bytes > INT32_MAX || bytes < INT32_MIN) return kZpResultError;
    *rowBytes = int32_t(bytes);
    return kZpResultSuccess;
}

// The rectangle starts at the origin, so right and bottom equal width and height: a 1920x1080
// frame gives 1920 and 1080. On failure with a valid pointer the rectangle is all zeros.
zpResult GetFrameBufferBounds(void* frameBuffer, zpRect* bounds) {
    if (!bounds) return kZpResultError;
    *bounds = zpRect{0, 0, 0, 0};
    const GV::IVideoFrameRef frame = QL::GetVideoFrameFromVixel(frameBuffer);
    if (!frame) return kZpResultError;
    bounds->right = int32_t(frame->GetWidth());
    bounds->bottom = int32_t(frame->GetHeight());
    return kZpResultSuccess;
}

// Bounds and disposal are unwrapped, so a failure staged through the counting cannot keep a frame
// buffer from being disposed of.
const zpVixelSuite sVixelSuite = [] {
    zpVixelSuite s{};
    s.GetBounds = GetFrameBufferBounds;
    s.DisposeFrameBuffer = DisposeFrameBuffer;
    s.GetPixels = kCounted<GetFrameBufferPixels>;
    s.GetRowBytes = kCounted<GetFrameBufferRowBytes>;
    s.GetPixelFormat = kCounted<GetFrameBufferPixelFormat>;
    return s;
}();

const zpStringSuite sStringSuite = [] {
    zpStringSuite s{};
    // The function answers success without touching the handle, so disposing of a string releases
    // nothing here.
    s.DisposeString = DisposeString;
    s.CopySDKStringToUTF16 = kCounted<CopySDKStringToUTF16>;
    return s;
}();

// Suites whose slots the plug-in does not call yet.
const zpSequenceRenderSuite sSequenceRenderSuite{};
// Like the other empty tables here, this one is zeroed: a caller that gets it has a valid table
// whose slots are null.
const zpExportInfoSuite sExportInfoSuite{};
const zpExportFileSuite sExportFileSuite{};
const zpSequenceAudioSuite sSequenceAudioSuite{};
const zpExportProgressSuite sExportProgressSuite{};
const zpVixelCreator2Suite sVixelCreator2Suite{};
const zpExportSourceUtilitiesSuite sExportSourceUtilitiesSuite{};
const zpExporterUtilitySuite sExporterUtilitySuite{};
const zpExportAudioParamSuite sExportAudioParamSuite{};
const zpColorManagementSuite sColorManagementSuite{};

// Ties a name and version to a table. The tables have different struct types, so the pointer is
// untyped and the caller has to cast it to the type that belongs to the name and version.
struct SuiteEntry {
    const char* name;
    int32_t version;
    const void* table;
};

// Holds addresses of tables with static lifetime, so what is handed out stays valid while the
// program runs and is not to be freed.
const SuiteEntry sSuites[] = {
    {kSequenceRenderSuiteName, kSequenceRenderSuiteVersion, &sSequenceRenderSuite},
    {kExportInfoSuiteName, kExportInfoSuiteVersion, &sExportInfoSuite},
    {kExportParamSuiteName, kExportParamSuiteVersion, &sExportParamSuite},
    {kExportFileSuiteName, kExportFileSuiteVersion, &sExportFileSuite},
    {kTimeSuiteName, kTimeSuiteVersion, &sTimeSuite},
    {kAcceleratedRenderInvocationSuiteName, kAcceleratedRenderInvocationSuiteVersion,
     &sAcceleratedRenderInvocationSuite},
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

// The first finder that answers wins. This order matters where a name is known twice: a Color
// Management table from the first finder takes precedence over the empty one in sSuites.
const void* FindSuiteTable(const std::string& name, int32_t version) {
    if (const void* table = FindColorManagementSuiteTable(name, version)) return table;
    if (const void* table = FindExportSuiteTable(name, version)) return table;
    if (const void* table = FindProgressSuiteTable(name, version)) return table;
    if (const void* table = FindAudioParamSuiteTable(name, version)) return table;
    if (const void* table = FindUsageReportingSuiteTable(name, version)) return table;
    if (const void* table = FindTimelineSuiteTable(name, version)) return table;
    if (const void* table = FindSegmentSuiteTable(name, version)) return table;
    // Both name and version have to match exactly. There is no fallback to a neighbouring version,
    // so an unknown version gets null just as an unknown name does.
    for (const SuiteEntry& e : sSuites)
        if (name == e.name && version == e.version) return e.table;
    return nullptr;
}

}  // namespace hostsim
