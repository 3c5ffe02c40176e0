// Selector 0: start-up.
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "sdk/ExporterInfoRecord.h"

#include <algorithm>
#include <cstring>

namespace Wrenfield {

namespace {

constexpr int32_t kFirstInterfaceWithExporterInfo = 10;

// Copies a text into a fixed UTF-16 field, always leaving a terminating zero unit.
template <size_t N>
void CopyTerminated(char16_t (&field)[N], const std::u16string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n * sizeof(char16_t));
    field[n] = 0;
}

}  // namespace

zpResult Wrenfield::Startup(zpStdParams* stdParams, void* exporterInfoRecord) {
    BuildVideoCodecList(sVideoCodecCatalogue);
    if (!stdParams || ZpGetInterfaceVersion(stdParams) < kFirstInterfaceWithExporterInfo) return kZpResultSuccess;
    if (!exporterInfoRecord) return kZpResultError;

    // Only these fields are written; every other byte stays as the host passed it.
    auto* info = static_cast<zpExporterInfoRecord*>(exporterInfoRecord);
    info->fileType = FourCC("MooV");
    CopyTerminated(info->displayName,
                   qelcore::config::Localizer::Get().Localize("$$$/Tavrel/Exporters/Wrenfield/Name=QuickTime"));
    CopyTerminated(info->defaultExtension, qelcore::string::AsciiToUTF16("mov"));
    info->classID = 0x3F3F3F3F;
    info->capability41c = 1;
    info->capability420 = 1;
    info->capability428 = 0;
    info->capability42c = 10;
    info->capability434 = 1;
    info->capability438 = 1;
    info->colorManagementSupported = sColorManagementSupported ? 1 : 0;

    const zpGetBasicSuiteFunc getBasicSuite = ZpGetBasicSuiteFunc(stdParams);
    SetBasicSuite(getBasicSuite ? getBasicSuite() : nullptr);
    return kZpResultSuccess;
}

}  // namespace Wrenfield
