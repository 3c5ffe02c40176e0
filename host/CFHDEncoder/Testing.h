// Test hooks of CFHDEncoder. The plug-in never includes this header.
#pragma once

#include <cstdint>

namespace CFHD::testing {

// The calls that can be made to fail.
enum class Call { None, OpenEncoder, MetadataOpen, MetadataAdd, PrepareToEncode, MetadataAttach, EncodeSample, GetSampleData };

// From now on every call of that kind answers an error (None: no call fails).
void SetFailingCall(Call call);

// Encoders and metadata blocks opened and not yet closed, in this process.
int32_t OpenEncoders();
int32_t OpenMetadataBlocks();

}  // namespace CFHD::testing
