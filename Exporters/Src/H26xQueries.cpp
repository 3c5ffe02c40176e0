// The answers of the H.26x helper to the summary, colour-information and encoder set-up code.
#include "H26xParamHelper.h"
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "StartFrame.h"
#include "ZpSuiteCache.h"

#include "qelcore/Locale.h"
#include "qelcore/String.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/MemoryManagerSuite.h"
#include "sdk/StringSuite.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

// Signal codes in the numbering H.264 and H.265 streams use: IsHDRTransfer looks for transfer 16
// (PQ) or 18 (HLG), and IsRec2020Primaries looks for primaries 9.
struct ColorCodes {
    uint32_t primaries, transfer, matrix;
};
// By H.26x export colour space: BT.709, BT.2020, BT.2100 HLG, BT.2100 PQ.
constexpr ColorCodes kExportColorCodes[] = {{1, 1, 1}, {9, 1, 9}, {9, 18, 9}, {9, 16, 9}};

// Mastering-display chromaticities (x, y) of green, blue and red, by primaries value.
struct Chromaticities {
    // GetHDR10Metadata writes these to indices 0, 1 and 2 of primaryX and primaryY, so the order
    // green, blue, red has to be kept.
    float green[2], blue[2], red[2];
};
// Indexed directly by the value of kH26xMasterPrimariesParam, so moving a row changes what a
// stored setting means.
constexpr Chromaticities kMasteringPrimaries[] = {
    {{0.3f, 0.6f}, {0.15f, 0.06f}, {0.64f, 0.33f}},
    {{0.265f, 0.69f}, {0.15f, 0.06f}, {0.68f, 0.32f}},
    {{0.17f, 0.797f}, {0.131f, 0.046f}, {0.708f, 0.292f}},
};
constexpr float kWhite[2] = {0.3127f, 0.329f};

// Converts a coordinate to units of 0.00002: 0.3127 becomes 15635 and 0.329 becomes 16450.
// Rounding absorbs the float's error, which truncation could turn into a result one unit too low.
int32_t Chromaticity(float v) { return int32_t(std::llround(double(v) / 0.00002)); }

}  // namespace

// With `fixed` true and 2 decimals, 12.5 becomes 12.50, using the native locale's separators. With
// `fixed` false, `decimals` is ignored and the stream's default of six significant digits applies.
void FormatFixedNumber(std::u16string& out, double value, bool fixed, int decimals) {
    std::ostringstream s;
    s.imbue(qelcore::Locale::Native());
    if (fixed) s << std::fixed << std::setprecision(decimals);
    s << value;
    out = qelcore::string::Std8ToUTF16String(s.str());
}

// The value is read from `multiGroupIndex`, but the list and its names come from group 0. A
// parameter without a list shows its number; a value missing from a list, or a name the host does
// not give, leaves `out` empty.
void H26xParamHelper::GetParamValueText(std::u16string& out, const char* identifier, const zpStringSuite* stringSuite,
                                        uint32_t multiGroupIndex) {
    out.clear();
    const int32_t value = ParamFieldValue<int32_t>(Read(identifier, multiGroupIndex).value);
    const std::vector<ParamValueField> list = ListFields(identifier);
    if (list.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "%i", value);
        out = qelcore::string::AsciiToUTF16(text);
        return;
    }
    for (int32_t i = 0; i < int32_t(list.size()); ++i) {
        // The first match wins. Its position doubles as the host's index for the name, because
        // ListFields keeps one entry per host index even when a read fails.
        if (ParamFieldValue<int32_t>(list[size_t(i)].bytes) != value) continue;
        const void* name = nullptr;
        if (mParamSuite->GetConstrainedValueName &&
            mParamSuite->GetConstrainedValueName(mExporterID, 0, identifier, i, &name) == kZpResultSuccess) {
            SDKStringToUTF16(stringSuite, name, out);
            if (stringSuite && stringSuite->DisposeString) stringSuite->DisposeString(name);
        }
        return;
    }
}

// Joins the mode's name and the rates, for instance "VBR, Target 10.00 Mbps, Max 12.00 Mbps" for a
// mode the host names VBR. Mode 0 shows no maximum even with `includeMax` set.
void H26xParamHelper::GetBitrateSummary(std::u16string& out, const zpStringSuite* stringSuite, bool includeMax) {
    std::u16string text;
    GetParamValueText(text, kBitrateEncodingParam, stringSuite, 0);
    const std::u16string unit = u" " + LocalizedText("$$$/Tavrel/Exporters/Mbps=Mbps");
    std::u16string number;
    FormatFixedNumber(number, GetDouble(kTargetBitrateParam), true, 2);
    text += u", " + LocalizedText("$$$/Tavrel/Exporters/H26xParamHelper/Target=Target") + u" " + number + unit;
    if (includeMax && GetInt(kBitrateEncodingParam) != 0) {
        FormatFixedNumber(number, GetDouble(kMaxBitrateParam), true, 2);
        text += u", " + LocalizedText("$$$/Tavrel/Exporters/H26xParamHelper/Max=Max") + u" " + number + unit;
    }
    out = std::move(text);
}

// Without colour management, Rec. 2020 off gives row 0 whatever the HDR switch says; both switches
// on give row 3, codes 9, 16, 9. Profile value 4 means 10 bits, any other 8.
void H26xParamHelper::GetExportColorimetry(zpSEIColorCodesRec& codes) {
    // Without colour management the host knows no export colour space: the Rec. 2020 and HDR
    // switches choose it (HDR is PQ), as the dialog maps them to one when it can.
    const int32_t space = mColorManagementSupported ? GetInt(kExportColorSpaceParam)
                          : GetInt(kH26xRec2020Param) == 0 ? 0
                          : GetInt(kH26xHDRParam) != 0     ? 3
                                                           : 1;
    // Guards the four-row table; `codes` then keeps what the caller passed in.
    if (space < 0 || space > 3) return;
    codes.colorPrimaries = kExportColorCodes[space].primaries;
    codes.transferCharacteristics = kExportColorCodes[space].transfer;
    codes.matrixCoefficients = kExportColorCodes[space].matrix;
    codes.field24 = 0;
    codes.bitDepth = GetInt(kH26xProfileParam) == 4 ? 10 : 8;
}

// Luminances are stored in units of 0.0001: a maximum of 1000 becomes 10000000 and a minimum of
// 0.005 becomes 50. The two light levels are copied unscaled.
void H26xParamHelper::GetHDR10Metadata(colorimetry_t& record) {
    record.maxLuminance = std::llround(GetInt(kH26xMasterLuminanceMaxParam) / 0.0001);
    record.minLuminance = std::llround(GetDouble(kH26xMasterLuminanceMinParam) / 0.0001);
    // A primaries value outside the list reads as the default, P3D65.
    const int32_t row = GetInt(kH26xMasterPrimariesParam);
    const Chromaticities& p = kMasteringPrimaries[row >= 0 && row <= 2 ? row : 1];
    record.primaryX[0] = Chromaticity(p.green[0]);
    record.primaryX[1] = Chromaticity(p.blue[0]);
    record.primaryX[2] = Chromaticity(p.red[0]);
    record.primaryY[0] = Chromaticity(p.green[1]);
    record.primaryY[1] = Chromaticity(p.blue[1]);
    record.primaryY[2] = Chromaticity(p.red[1]);
    record.whiteX = Chromaticity(kWhite[0]);
    record.whiteY = Chromaticity(kWhite[1]);
    record.present = 1;
    record.maxContentLightLevel = GetInt(kH26xMaxCLLParam);
    record.maxFrameAverageLightLevel = GetInt(kH26xMaxFALLParam);
}

int64_t H26xParamHelper::GetSourceStartFrame() {
    if (!mExportInfoSuite || !mExportInfoSuite->GetExportSourceInfo) return 0;
    uint8_t answer[16] = {};
    if (mExportInfoSuite->GetExportSourceInfo(mExporterID, kExportInfoTimecodeSource, answer) != kZpResultSuccess)
        return 0;
    zpExportTimecodeSourceRec* source = nullptr;
    // The pointer lies at byte 4 of the answer, which need not be aligned for a pointer, so it is
    // copied out bytewise.
    std::memcpy(&source, answer + 4, sizeof source);
    if (!source) return 0;
    int64_t frame = 0;
    // A non-drop source starting at 0 needs no conversion and stays at frame 0.
    if (source->startTime != 0 || source->dropFrame != 0) {
        uint8_t drop = 0;
        frame = ConvertStartFrameToRate(source->startTime, source->frameDuration, source->dropFrame,
                                        GetInt64(kVideoFPSParam), drop);
    }
    // Released after the conversion, which still reads the record's fields.
    if (mMemorySuite && mMemorySuite->PrDisposePtr) mMemorySuite->PrDisposePtr(source);
    return frame;
}

bool H26xParamHelper::IsHardwareEncodingSelected() { return GetInt(kH26xPerformanceParam) == 0; }

// Refreshes mColorCodes from the current parameters on each call with colour management; without
// it, the caller's `fallback` is returned and the member is left alone.
bool H26xParamHelper::IsHDRTransfer(bool fallback) {
    if (!mColorManagementSupported) return fallback;
    GetExportColorimetry(mColorCodes);
    return mColorCodes.transferCharacteristics == 16 || mColorCodes.transferCharacteristics == 18;
}

bool H26xParamHelper::IsRec2020Primaries(bool fallback) {
    if (!mColorManagementSupported) return fallback;
    GetExportColorimetry(mColorCodes);
    return mColorCodes.colorPrimaries == 9;
}
