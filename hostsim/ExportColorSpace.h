// The host's colour management at an export: before it, the host asks the exporter which colour
// description it wants its frames in (selector 16) and renders the export in that colour space.
#pragma once

#include "sdk/ColorRecords.h"
#include "sdk/ExportRecords.h"

#include <array>
#include <cstdint>
#include <optional>

namespace hostsim {

class Host;
class PluginModule;

// The host's identity of the colour space of these H.273 codes, and the codes of an identity of
// that kind (none for any other, such as the default space of all zeros).
std::array<uint8_t, 16> ColorSpaceOfCodes(const zpSEIColorCodesRec& codes);
std::optional<zpSEIColorCodesRec> CodesOfColorSpace(const uint8_t* colorSpace16);

// Selector 16 for the host's exporter: when the exporter answers, the request's colour space and
// the colour space the host renders in become the one answered. The selector's result.
int32_t AskExportColorSpace(const PluginModule& plugin, Host& host, ExportRequestRecord& request);

}  // namespace hostsim
