// The host's trace recorder: named, numbered blocks of work, for timing. Any thread may open
// and close blocks.
#pragma once

#include "qelcore/ImmutableString.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qelcore::debug::tracerecorder {

// What a block provider would hand the recorder; providers of this host carry nothing.
class IBlockProvider {
public:
    virtual ~IBlockProvider() = default;
};
using BlockProviderRef = std::shared_ptr<IBlockProvider>;

// Registers a provider name once per process; `level` is the level its blocks trace at.
// Registering a name again keeps the first registration.
// Provider names are texts that live as long as the process (literals).
void RegisterBlockProvider(const char* providerName, const BlockProviderRef& provider, int32_t level);

// Opens a block and answers its id (never 0). A provider that was never registered still
// gets a block.
uint64_t AddBlockBegin(const char* providerName, const utility::ImmutableString& name, int64_t number);
// Closes the block with this id; 0 and ids that are not open are ignored.
void AddBlockEnd(uint64_t blockID);

// A block open for the life of the object.
class ScopedBlock {
public:
    ScopedBlock(const char* providerName, const utility::ImmutableString& name, int64_t number)
        : mID(AddBlockBegin(providerName, name, number)) {}
    ~ScopedBlock() { AddBlockEnd(mID); }
    ScopedBlock(const ScopedBlock&) = delete;
    ScopedBlock& operator=(const ScopedBlock&) = delete;

private:
    uint64_t mID;
};

}  // namespace qelcore::debug::tracerecorder
