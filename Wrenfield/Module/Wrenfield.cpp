#include "Module/Wrenfield.h"

#include "ParamUtils.h"

#include "sdk/ParamRecords.h"

#include <cstddef>
#include <cstring>

namespace Wrenfield {

// The host only keeps the record's pointer; the H.264 saved settings and the export colour
// space's codes follow the fields it began with.
static_assert(offsetof(InstanceRecord, h26xSaved) == 72);
static_assert(offsetof(InstanceRecord, exportColorSpaceCodes) == 72 + sizeof(H26xSavedSettings));

InstanceRecord::InstanceRecord()
    : highestSampleRate(double(std::end(kSampleRateTable)[-1])),
      lowestSampleRate(double(kSampleRateTable[0])) {
    channelCountChoices = {1, 2, kChannelCount51};
    for (int32_t n = 3; n <= 32; ++n) channelCountChoices.push_back(n);
}

Wrenfield::Wrenfield() {
    mAudioCodecCatalogue = sAudioCodecCatalogue;
    mVideoCodecCatalogue = sVideoCodecCatalogue;
}

Wrenfield::~Wrenfield() {
    if (mVideoSegmentsID != 0) ReleaseVideoSegments();
}

uint32_t Wrenfield::GetExporterID() const {
    return mExportRequest ? mExportRequest->exporterID : mExporterID;
}

bool Wrenfield::GetBoolParam(uint32_t exporterID, const char* identifier) const {
    return GetIntParam(exporterID, identifier) != 0;
}

int32_t Wrenfield::GetIntParam(uint32_t exporterID, const char* identifier) const {
    return ParamFieldValue<int32_t>(ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, identifier).value);
}

}  // namespace Wrenfield
