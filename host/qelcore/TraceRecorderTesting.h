// Test hooks of the trace recorder. The plug-in never includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelcore::testing {

struct TraceBlock {
    std::string provider;
    std::string name;
    int64_t number = 0;
};

// The blocks open now, oldest first.
std::vector<TraceBlock> OpenTraceBlocks();
// How many blocks of a provider have been closed in this process.
size_t ClosedTraceBlockCount(const std::string& provider);
// Whether a provider name has been registered, and at which level (0 when not).
int32_t TraceBlockProviderLevel(const std::string& provider);
// Forgets the open blocks and the closed counts; the registered providers stay, as they are
// registered once per process.
void ClearTraceBlocks();

}  // namespace qelcore::testing
