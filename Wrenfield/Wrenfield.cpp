/*
 * Sets up and tears down the exporter object with its codec catalogues and default audio choices,
 * and answers its lookups of the exporter ID and of boolean parameters.
 */
#include "Wrenfield.h"

#include "sdk/ParamRecords.h"

#include <cstring>

namespace Wrenfield {

static_assert(sizeof(InstanceRecord) == 72);

// Takes the table's last and first entries as the extremes, so kSampleRateTable must stay in
// ascending order.
InstanceRecord::InstanceRecord()
    : highestSampleRate(double(std::end(kSampleRateTable)[-1])),
      lowestSampleRate(double(kSampleRateTable[0])) {
    channelCountChoices = {1, 2, -51};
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
    ParamValueRecord record;
    // Zeroed first, so without a suite the answer is false.
    std::memset(&record, 0, sizeof record);
    if (mExportParamSuite) mExportParamSuite->GetParamValue(exporterID, mParamGroup, identifier, &record);
    int32_t value = 0;
    std::memcpy(&value, record.value, sizeof value);
    return value != 0;
}

}  // namespace Wrenfield
