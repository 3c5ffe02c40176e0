// The export's settings, read once from the request and the export parameters.
#include "Module/DebugSettings.h"
#include "Export/FramePipeline.h"
#include "KMX/KMX.h"
#include "Export/MovieFile.h"
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "Module/RenderPixelFormat.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "BRXFoundation/PathUtils.h"
#include "qelcore/FileUtils.h"
#include "sdk/LegacySuite.h"
#include "qelmediatypes/TickTime.h"

#include <cstring>
#include <numeric>

namespace Wrenfield {

namespace {

using qelmediatypes::kTicksPerSecond;

}  // namespace

// Asks the host twice: once with no buffer to learn the length, then again to fill a string of
// that size. A missing suite, a missing request, a refused call or a length below 1 gives an empty
// path.
std::u16string Wrenfield::GetOutputFilePath() const {
    if (!mExportFileSuite || !mExportRequest) return {};
    const uint32_t file = mExportRequest->fileReference;
    int32_t length = 0;
    if (mExportFileSuite->GetPlatformPath(file, &length, nullptr) != kZpResultSuccess || length < 1) return {};
    std::u16string path(size_t(length), u'\0');  // the length counts the terminator
    if (mExportFileSuite->GetPlatformPath(file, &length, path.data()) != kZpResultSuccess) return {};
    // Cuts at the first terminator, which the length had counted; left in, it would sit inside the
    // string and spoil later comparisons and joins.
    path.resize(std::char_traits<char16_t>::length(path.c_str()));

    const std::u16string normalized = BRX::PathUtils::ToNormalizedPath(path);
    const std::u16string prefix = u"\\\\?\\";
    // The long-path prefix is dropped only where Windows can do without it: 263 characters with it
    // are 259 without, which with the terminator fills the classic limit of 260.
    if (normalized.size() >= 8 && normalized.size() <= 263 && normalized.compare(0, 4, prefix) == 0) {
        const std::u16string s = normalized.substr(4);
        const std::u16string drive = BRX::PathUtils::GetDrivePart(s);
        // The directory part must also be no more than the drive and its slash, so a file in a
        // deeper folder keeps its prefix.
        if (!drive.empty() &&
            qelcore::utility::FileUtils::AddTrailingSlash(drive) == BRX::PathUtils::GetFullDirectoryPart(s))
            return s;
    }
    return normalized;
}

// Needs mExportRequest to be set. The steps build on each other: the codec, bit depth, size and
// frame duration must be in mSettings before the timescale, the queued format and smart rendering
// are worked out from them.
void Wrenfield::PrepareExport() {
    ExportSettings& s = mSettings;
    const ExportRequestRecord& request = *mExportRequest;
    const uint32_t id = GetExporterID();

    s.outputPath = MovieTargetPath(GetOutputFilePath());
    s.moviePath = UnfinishedMoviePath(s.outputPath);
    s.hasVideo = request.exportVideo != 0;
    s.hasAudio = request.exportAudio != 0;
    s.startTime = request.startTime;
    s.endTime = request.endTime;

    if (s.hasVideo) {
        s.videoCodec = GetVideoCodecForExport();
        s.videoQuality = GetVideoQuality();
        s.bitDepthCode = GetVideoBitDepth(id);
        ReadAlphaSettings(id);
        s.deepColor = GetIntParam(id, kRenderDeepColorParam) != 0;
        s.width = GetIntParam(id, kVideoWidthParam);
        s.height = GetIntParam(id, kVideoHeightParam);
        if (mTimeSuite) mTimeSuite->GetTicksPerSecond(&s.ticksPerSecond);
        s.frameDuration = GetFrameDurationTicks(id);
        // A duration of one tick or less is no usable frame length, so the host's duration for its
        // rate code 4 takes its place.
        if (s.frameDuration <= 1 && mTimeSuite) mTimeSuite->GetTicksPerVideoFrame(4, &s.frameDuration);
        ChooseMovieTimescale();
        // Runs after ChooseMovieTimescale because it overwrites that result, and before
        // ChooseQueuedFrameFormat, which must see the replaced codec.
        if (s.videoCodec == FourCC("pr24")) PrepareDV24pPulldown(id);
        ChooseQueuedFrameFormat(id);

        // Read again only here, since both calls above may have changed the codec.
        const uint32_t code = s.videoCodec;
        s.expandStills = GetExpandStills() && code != FourCC("avc1") && code != FourCC("h261") &&
                         code != FourCC("h263") && code != FourCC("mp4v");
        s.keyFrameInterval = GetKeyframeEvery();
        const qelmediatypes::PixelAspectRatio par = GetPixelAspectRatio();
        s.pixelAspectNumerator = uint32_t(par.numerator);
        s.pixelAspectDenominator = uint32_t(par.denominator);
        const int32_t fieldType = GetFieldTypeParam(id);
        s.fieldType = fieldType == 1 || fieldType == 2 ? fieldType : 0;
        s.dvFramesFit = DVFramesFitOutput();
    }

    if (s.hasAudio) {
        s.audioCodec = GetAudioCodecForExport();
        s.sampleRate = GetAudioSampleRateForExport();
        // Only codec 0 leaves the choice to the sample type parameter; any other codec fixes it at
        // 3.
        s.sampleTypeCode = s.audioCodec != 0 ? 3 : GetSampleTypeCode();
    }

    ReadSequenceMarkers();
    ReadClosedCaptions();
    // Comes last: it reads the final codec, bit depth and frame duration to choose the tag and
    // register segments.
    InitSmartRendering();
}

void Wrenfield::ReadAlphaSettings(uint32_t id) {
    mAlpha = 0;
    mMatteColor = 0;
    mInvertAlpha = 0;
    // InitSmartRendering turns down this same application type 1, so alpha settings and
    // passed-through segments do not meet in one export.
    if (KMX::GetApplicationType() != 1) return;
    // A setting counts only while the host shows it and lets it be changed.
    auto visibleValue = [&](const char* identifier) -> int32_t {
        const ParamValueRecord record = ReadParamRecord(mExportParamSuite, id, mParamGroup, identifier);
        return record.hidden == 0 && record.disabled == 0 ? ParamFieldValue<int32_t>(record.value) : 0;
    };
    mAlpha = visibleValue(kVideoAlphaTypeParam) != 0;
    mMatteColor = uint32_t(visibleValue(kVideoAlphaMatteColorParam));
    mInvertAlpha = visibleValue(kVideoAlphaInvertParam) != 0;
}

// Finds the units per second (movieTimescale) and units per frame (sampleDuration). Both stay 0
// when there is no frame duration, which also keeps the divisions below from dividing by zero.
void Wrenfield::ChooseMovieTimescale() {
    ExportSettings& s = mSettings;
    s.movieTimescale = 0;
    s.sampleDuration = 0;
    if (s.frameDuration <= 0) return;
    if (const zpLegacySuite* legacy = AcquireLegacySuite()) {
        int32_t timescale = 0;
        int32_t sampleDuration = 0;
        legacy->GetTimescaleForFrameDuration(s.frameDuration, &timescale, &sampleDuration);
        // Half an answer is not used: unless both values are positive, the ratio below is taken.
        if (timescale > 0 && sampleDuration > 0) {
            s.movieTimescale = uint32_t(timescale);
            s.sampleDuration = uint32_t(sampleDuration);
        }
    }
    if (s.movieTimescale == 0) {
        // Without the host's answer: the exact ratio of a second to a frame, reduced.
        const int64_t second = s.ticksPerSecond > 0 ? s.ticksPerSecond : kTicksPerSecond;
        // With 90000 ticks a second and 3003 a frame, the divisor is 3, giving 30000 and 1001.
        const int64_t g = std::gcd(second, s.frameDuration);
        uint64_t timescale = uint64_t(second / g);
        uint64_t sampleDuration = uint64_t(s.frameDuration / g);
        // Both halve together to keep their ratio close while the timescale is brought into a
        // signed 32-bit range; stopping at 1 keeps the duration from reaching 0.
        while (timescale > INT32_MAX && sampleDuration > 1) {
            timescale >>= 1;
            sampleDuration >>= 1;
        }
        s.movieTimescale = uint32_t(timescale);
        s.sampleDuration = uint32_t(sampleDuration);
    }
    const uint64_t fd = uint64_t(s.frameDuration);
    // Each time is rounded down to a whole frame before subtracting: with 10 ticks a frame, 25 to
    // 58 gives 5 - 2 = 3 frames. The start must not lie after the end, as the values are unsigned.
    const uint64_t frameCount = uint64_t(s.endTime) / fd - uint64_t(s.startTime) / fd;
    // Keeps the whole length in timescale units below 2^31. At 30000/1001, 2,200,000 frames make
    // 2,202,200,000 units, so one halving to 15000/500 brings them to 1,100,000,000.
    while (uint64_t(s.sampleDuration) * frameCount >= (uint64_t(1) << 31) && s.sampleDuration > 1) {
        s.movieTimescale >>= 1;
        s.sampleDuration >>= 1;
    }
}

void Wrenfield::PrepareDV24pPulldown(uint32_t id) {
    ExportSettings& s = mSettings;
    s.videoCodec = FourCC("dvc ");
    s.pulldown24p = 1;
    s.movieTimescale = 2997;
    s.sampleDuration = 100;
    // Zeroed so that without the suite byte 4 reads 0 and mergeFields becomes 1.
    uint8_t answer[16] = {};
    if (mExportInfoSuite) mExportInfoSuite->GetExportSourceInfo(id, 15, answer);
    s.mergeFields = answer[4] == 0 ? 1 : 0;
}

// The first matching branch wins, so an uncompressed render format takes precedence over the codec
// families.
void Wrenfield::ChooseQueuedFrameFormat(uint32_t id) {
    ExportSettings& s = mSettings;
    const uint32_t code = s.videoCodec;
    if (const uint32_t uncompressed = GetUncompressedRenderFormat(*this, code, s.height)) {
        s.callbackPixelFormat = uncompressed;
        s.frameProcessing = 1;
    } else if (IsDNxCodec(code) || (code == FourCC("rle ") && IsAnimationNativeEncoderEnabled())) {
        // DNxHR is settled before the format is named, because the name is derived from the codec;
        // smart rendering later sees the new code too.
        if (IsDNxCodec(code) && mDNxParamHelper.IsDNxHR(mDNxParamHelper.GetCompressionID(id, 0, mExportParamSuite)))
            s.videoCodec = FourCC("AVdh");
        s.callbackPixelFormat = CompressedFrameFormatName(s.videoCodec);
        s.frameProcessing = 1;
    } else if (code == FourCC("CFHD")) {
        // Follows the same bit-depth rule as SmartRenderTag, which names the format for
        // passed-through frames; change both together.
        s.callbackPixelFormat = s.bitDepthCode == 2 ? 0x59464340u : 0x48464340u;  // '@CFY', '@CFH'
        s.frameProcessing = 1;
    } else if (IsProResFamilyCodec(code)) {
        s.callbackPixelFormat = CompressedFrameFormatName(code);
        s.frameProcessing = 1;
        SetColorCodes();
    } else if (IsH26xCodec(code)) {
        // A height of exactly 576 takes the lower format, the same boundary as the fallback in
        // SetColorCodes.
        s.callbackPixelFormat = s.height > 576 ? 0x1A11u : 0x1811u;
        s.frameProcessing = 0;
        SetColorCodes();
    } else {
        s.callbackPixelFormat = s.bitDepthCode == 4 || s.bitDepthCode == 5 ? 0x1084u : 0x1004u;
        s.frameProcessing = 0;
    }
}

// Reads the codec, deep colour flag and frame size, so these must be set before it is called.
void Wrenfield::SetColorCodes() {
    const ExportSettings& s = mSettings;
    if (CodecAllowsColorManagedOutput(s.videoCodec, s.deepColor != 0) && mColorManagementSuite) {
        // Filled beforehand because the call's result is not looked at: fields the host leaves
        // unwritten keep these values.
        zpSEIColorCodesRec codes{1, 1, 1, 8, 0, 0, 0};
        mColorManagementSuite->GetColorCodes(mExportRequest->colorSpace, &codes);
        mColorPrimaries = uint16_t(codes.colorPrimaries);
        mTransferCharacteristics = uint16_t(codes.transferCharacteristics);
        mMatrixCoefficients = uint16_t(codes.matrixCoefficients);
    } else if (s.width == 720 && s.height == 576) {
        // Tested before the general case for up to 576 lines, which would also match and give
        // primaries 1; 720x480 takes that one.
        mColorPrimaries = 5, mTransferCharacteristics = 1, mMatrixCoefficients = 6;
    } else if (s.height <= 576) {
        mColorPrimaries = 1, mTransferCharacteristics = 1, mMatrixCoefficients = 6;
    } else {
        mColorPrimaries = 1, mTransferCharacteristics = 1, mMatrixCoefficients = 1;
    }
}

const zpLegacySuite* Wrenfield::AcquireLegacySuite() {
    if (!mLegacySuiteAsked) {
        // Set before asking, so a failed attempt is remembered as null and not repeated.
        mLegacySuiteAsked = true;
        const zpGetBasicSuiteFunc getBasicSuite = mStdParams ? ZpGetBasicSuiteFunc(mStdParams) : nullptr;
        if (zpBasicSuite* basic = getBasicSuite ? getBasicSuite() : nullptr) {
            const void* suite = nullptr;
            basic->AcquireSuite(kLegacySuiteName, kLegacySuiteVersion, &suite);
            mLegacySuite = static_cast<const zpLegacySuite*>(suite);
        }
    }
    return mLegacySuite;
}

}  // namespace Wrenfield
