// The host application's identity and capabilities.
#pragma once

#include <cstdint>

namespace KMX {

// The host application: 0 the editing host, 1 the batch encoder.
int32_t GetApplicationType();
bool IsAbleToSupportColorManagement();

// Set by the host before it loads any plug-in.
void SetApplicationType(int32_t type);
void SetAbleToSupportColorManagement(bool able);

}  // namespace KMX
