// What an export used, told to the host after the export through its usage-reporting suite.
// Reporting never changes an export's result: without the suite every report is skipped, and
// the suite's answers are not looked at. The reports are sent from the export thread.
#pragma once
#include "ParamIDs.h"

#include <cstdint>
#include <string>

namespace Wrenfield {

// Chroma subsampling classes of a video codec.
inline constexpr int32_t kChroma444 = 0;
inline constexpr int32_t kChroma422 = 1;
inline constexpr int32_t kChroma420 = 2;
inline constexpr int32_t kChroma411 = 3;
inline constexpr int32_t kChromaOther = 4;

// The reports, each through its slot of the suite (acquired on first use).
void ReportVideoCodecUsage(uint32_t exporterID, uint32_t code, const std::u16string& text);
void ReportAudioCodecUsage(uint32_t exporterID, uint32_t code, const std::u16string& text);
void ReportVideoBitDepthUsage(uint32_t exporterID, uint32_t bits);
void ReportEncoderUsage(uint32_t exporterID, uint32_t hardwareVendor, bool hardware, int32_t softwareKind);
void ReportChromaUsage(uint32_t exporterID, int32_t chromaClass);

// The audio code reported for uncompressed audio of a sample-type code (1 to 11); 0 for others.
uint32_t AudioSampleFormatToCode(int32_t sampleTypeCode);
// Bits per component of a kVideoBitDepthParam code: 8 for 2 and 3, 16 for 4 and 5, else 0.
uint32_t VideoBitDepthToBits(int32_t bitDepthCode);
// The chroma class of a video codec code (kChromaOther for codes not listed).
int32_t VideoCodecChromaClass(uint32_t code);
// "4:4:4", "4:2:2", "4:2:0", "4:1:1"; empty for any other class.
std::string ChromaClassName(int32_t chromaClass);
// "sw-mainconcept" for software kind 2, "sw-unknown" otherwise.
std::string EncoderUsageName(uint32_t hardwareVendor, bool hardware, int32_t softwareKind);

namespace testing {
// Forgets the acquired suite, as before the first report.
void ResetUsageReportingSuite();
}  // namespace testing

}  // namespace Wrenfield
