// The host's "Tavrel Exporter Usage Reporting Suite" suite, version 1: what an export used
// (codecs, bit depth, encoder, chroma subsampling), for the host's usage statistics.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExporterUsageReportingSuiteName[] = "Tavrel Exporter Usage Reporting Suite";
inline constexpr int32_t kExporterUsageReportingSuiteVersion = 1;

// Slot N is member N; slots are added as the plug-in's callers need them. The answers tell the
// plug-in nothing it acts on.
struct zpExporterUsageReportingSuite {
    // Slot 0: the video codec written, with a UTF-16 text (zero-terminated).
    zpResult (*ReportVideoCodec)(uint32_t exporterID, const char16_t* text, uint32_t code);
    // Slot 1: the audio codec or uncompressed sample format written, with a UTF-16 text.
    zpResult (*ReportAudioCodec)(uint32_t exporterID, const char16_t* text, uint32_t code);
    void* unused2;
    // Slot 3: bits per video component.
    zpResult (*ReportVideoBitDepth)(uint32_t exporterID, uint32_t bits);
    // Slot 4: the encoder, as UTF-8 text ("sw-" and the encoder's maker, for a software encoder).
    zpResult (*ReportEncoder)(uint32_t exporterID, const char* text);
    // Slot 5: the chroma subsampling ("4:2:2" and the like; empty when none of the usual ones),
    // as UTF-8 text.
    zpResult (*ReportChroma)(uint32_t exporterID, const char* text);
};
