// The host's localiser.
#pragma once

#include <string>

namespace qelcore::config {

// Resolves localisation keys of the form "$$$/Key/Path=Default text": the translation of the key
// path for the current language, or the default text after the first "=". A text that is not
// such a key comes back unchanged.
class Localizer {
public:
    static Localizer& Get();
    std::u16string Localize(const std::string& key) const;
    void Localize(std::u16string& out, const std::string& key) const { out = Localize(key); }
};

}  // namespace qelcore::config
