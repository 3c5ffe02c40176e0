// The host's debug database: named text settings with a change counter.
#pragma once

#include <cstdint>
#include <string>

namespace qelcore::debug {

class DebugDatabase {
public:
    static DebugDatabase& Get();

    // The stored text, or defaultText when the key has no entry.
    std::string GetEntry(const std::string& key, const std::string& defaultText) const;
    // Moves on every change; starts at 0.
    int64_t GetChangeCount() const;

    // The host's side.
    void SetEntry(const std::string& key, const std::string& text);
    void RemoveEntry(const std::string& key);
};

}  // namespace qelcore::debug
