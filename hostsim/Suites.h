// The host's suite tables: plain C functions forwarding to the current Host.
#pragma once

#include <string>

namespace hostsim {

// The table the host hands out for a suite name and version, or null when it has none.
const void* FindSuiteTable(const std::string& name, int32_t version);
// The Color Management suite with the colour-space names of slot 6 (ColorManagementNames.cpp).
const void* FindColorManagementSuiteTable(const std::string& name, int32_t version);

}  // namespace hostsim
