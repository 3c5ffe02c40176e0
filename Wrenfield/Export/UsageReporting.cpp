// Usage reporting: after an export, the video codec, bit depth, encoder and chroma subsampling
// and the audio format it wrote go to the host's usage statistics.
#include "ParamIDs.h"
#include "Export/UsageReporting.h"

#include "Export/FramePipeline.h"
#include "Export/PixelFormatUtils.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "sdk/ExporterUsageReportingSuite.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace Wrenfield {

namespace {

// Process-wide; written only by exchange. Null until the suite is had.
std::atomic<const zpExporterUsageReportingSuite*> sUsageSuite{nullptr};

const zpExporterUsageReportingSuite* UsageSuite() {
    return CachedProcessSuite(sUsageSuite, kExporterUsageReportingSuiteName, kExporterUsageReportingSuiteVersion);
}

// One report through a slot of the suite. Nothing of it reaches the export: a missing suite or
// slot skips it, the answer is not looked at, and a host that throws is ignored.
template <class Slot, class... Args>
void Send(Slot slot, Args... args) {
    try {
        const zpExporterUsageReportingSuite* suite = UsageSuite();
        if (suite && suite->*slot) (suite->*slot)(args...);
    } catch (...) {
    }
}

// Chroma classes by code (most significant byte first). The few given as plain numbers are
// compared in byte-reversed form; in memory order they read 0x454C524D "MRLE", 0x4356534D
// "MSVC", 0x30313276 "v210", 0x56555949 "IYUV", 0x32357664 "dv52". Codes not listed (among them
// 'CFHD' and the DV codes 'dvc ', 'dvcp', 'dv5n', 'dv5p') are of no class.
constexpr uint32_t k444Codes[] = {FourCC("ap4h"), FourCC("ap4x"), FourCC("rle "), 0x454C524Du, 0x4356534Du};
constexpr uint32_t k422Codes[] = {
    FourCC("apch"), FourCC("apcn"), FourCC("apco"), FourCC("apcs"), FourCC("v210"), 0x30313276u,
    FourCC("UYVY"), FourCC("imx "), FourCC("avci"), FourCC("avl2"), FourCC("avl5"), FourCC("ai12"),
    FourCC("ai13"), FourCC("ai15"), FourCC("ai16"), FourCC("ai1p"), FourCC("ai1q"), FourCC("dvh2"),
    FourCC("dvh3"), FourCC("dvh5"), FourCC("dvh6"), FourCC("dvhp"), FourCC("dvhq"), FourCC("dvn1"),
    FourCC("dvn5"), FourCC("dvn7"), FourCC("dvp1"), FourCC("dvp5"), FourCC("dvp7")};
constexpr uint32_t k420Codes[] = {
    FourCC("av10"), FourCC("avl0"), FourCC("ai52"), FourCC("ai53"), FourCC("ai55"), FourCC("ai56"),
    FourCC("ai5p"), FourCC("ai5q"), FourCC("xdv1"), FourCC("xdv2"), FourCC("xdv3"), FourCC("xdv4"),
    FourCC("xdv5"), FourCC("xdv6"), FourCC("xdv7"), FourCC("xdv8"), FourCC("xdv9"), FourCC("xdva"),
    FourCC("xdhd"), FourCC("dsvp"), 0x56555949u};
constexpr uint32_t k411Codes[] = {FourCC("dsv2"), FourCC("dsvn"), FourCC("dvpp"), 0x32357664u};

template <size_t N>
bool Contains(const uint32_t (&codes)[N], uint32_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

}  // namespace

void ReportVideoCodecUsage(uint32_t exporterID, uint32_t code, const std::u16string& text) {
    Send(&zpExporterUsageReportingSuite::ReportVideoCodec, exporterID, text.c_str(), code);
}

void ReportAudioCodecUsage(uint32_t exporterID, uint32_t code, const std::u16string& text) {
    Send(&zpExporterUsageReportingSuite::ReportAudioCodec, exporterID, text.c_str(), code);
}

void ReportVideoBitDepthUsage(uint32_t exporterID, uint32_t bits) {
    Send(&zpExporterUsageReportingSuite::ReportVideoBitDepth, exporterID, bits);
}

void ReportEncoderUsage(uint32_t exporterID, uint32_t hardwareVendor, bool hardware, int32_t softwareKind) {
    const std::string text = EncoderUsageName(hardwareVendor, hardware, softwareKind);
    Send(&zpExporterUsageReportingSuite::ReportEncoder, exporterID, text.c_str());
}

void ReportChromaUsage(uint32_t exporterID, int32_t chromaClass) {
    const std::string text = ChromaClassName(chromaClass);
    Send(&zpExporterUsageReportingSuite::ReportChroma, exporterID, text.c_str());
}

uint32_t AudioSampleFormatToCode(int32_t sampleTypeCode) {
    // 4 to 7 are 'in24', 'in32', 'fl32' and 'fl64' with their bytes reversed (in memory order
    // they read in24, in32, fl32, fl64); 9 to 11 are the plain codes.
    static constexpr uint32_t kCodes[] = {0x72617720u, 0x74776F73u, 0x31366C65u, 0x34326E69u,
                                          0x32336E69u, 0x32336C66u, 0x34366C66u, 0x31366265u,
                                          0x696E3234u, 0x696E3332u, 0x666C3332u};
    if (sampleTypeCode < 1 || sampleTypeCode > int32_t(std::size(kCodes))) return 0;
    return kCodes[sampleTypeCode - 1];
}

uint32_t VideoBitDepthToBits(int32_t bitDepthCode) {
    if (bitDepthCode == 2 || bitDepthCode == 3) return 8;
    if (bitDepthCode == 4 || bitDepthCode == 5) return 16;
    return 0;
}

int32_t VideoCodecChromaClass(uint32_t code) {
    if (Contains(k444Codes, code)) return kChroma444;
    if (Contains(k422Codes, code)) return kChroma422;
    if (Contains(k420Codes, code)) return kChroma420;
    if (Contains(k411Codes, code)) return kChroma411;
    return kChromaOther;
}

std::string ChromaClassName(int32_t chromaClass) {
    switch (chromaClass) {
    case kChroma444: return "4:4:4";
    case kChroma422: return "4:2:2";
    case kChroma420: return "4:2:0";
    case kChroma411: return "4:1:1";
    default: return {};
    }
}

std::string EncoderUsageName(uint32_t, bool, int32_t softwareKind) {
    return std::string("sw-") + (softwareKind == 2 ? "mainconcept" : "unknown");
}

void Wrenfield::ReportVideoUsage() {
    const uint32_t id = GetExporterID();
    const uint32_t code = mSettings.videoCodec;
    const int32_t bitDepthCode = GetVideoBitDepth(id);
    uint32_t bits = VideoBitDepthToBits(bitDepthCode);
    int32_t chroma = VideoCodecChromaClass(code);
    if (IsDNxCodec(code)) {
        bits = mDNxParamHelper.GetVideoBitDepth(id, mParamGroup, mExportParamSuite);
        chroma = DNxParamHelper::Is444(mDNxParamHelper.GetCompressionID(id, 0, mExportParamSuite)) ? kChroma444
                                                                                                   : kChroma422;
    } else if (code == FourCC("v210")) {
        bits = 10;
    } else if (IsProResCodec(code)) {
        const int32_t depth = GetIntParam(id, kVideoBitDepthParam);
        const bool highDepth = GetBoolParam(id, kRenderDeepColorParam) || depth == 4 || depth == 5;
        bits = GetProResComponentDepth(code, highDepth ? 1 : 0);
    } else if (code == FourCC("2vuy")) {
        chroma = kChroma422;
    } else if (IsH26xCodec(code)) {
        bits = GetIntParam(id, "CRVNVideoMPEGProfile") == 4 ? 10 : 8;
        chroma = kChroma420;
    }
    ReportVideoBitDepthUsage(id, bits);
    ReportVideoCodecUsage(id, code, u"");
    ReportEncoderUsage(id, 0, false, IsH26xCodec(code) ? 2 : 0);
    ReportChromaUsage(id, chroma);
}

void Wrenfield::ReportAudioUsage() {
    const uint32_t codec = GetAudioCodecForExport();
    ReportAudioCodecUsage(GetExporterID(), codec != 0 ? codec : AudioSampleFormatToCode(GetSampleTypeCode()), u"");
}

namespace testing {
void ResetUsageReportingSuite() { sUsageSuite.exchange(nullptr); }
}  // namespace testing

}  // namespace Wrenfield
