// Errors raised by the maker's libraries.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qelcore::config {

class NullPtrException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises NullPtrException naming the type whose pointer was empty.
[[noreturn]] void DoThrowNullPtrException(const std::string& typeName);

// An error raised with a localisation key: what() is the localised text, with "@0" to "@3"
// replaced by the replacement values.
class LocalizedError : public std::runtime_error {
public:
    LocalizedError(int32_t level, std::string key, int32_t category, int32_t code, const std::string& text);
    int32_t Level() const { return mLevel; }
    const std::string& Key() const { return mKey; }
    int32_t Category() const { return mCategory; }
    int32_t Code() const { return mCode; }

private:
    int32_t mLevel;
    std::string mKey;
    int32_t mCategory;
    int32_t mCode;
};

// Raises LocalizedError. `localize` false keeps the key's text as it stands.
[[noreturn]] void ThrowError(int32_t level, const std::string& key, int32_t category, int32_t code, bool localize,
                             const std::u16string& r0, const std::u16string& r1, const std::u16string& r2,
                             const std::u16string& r3);

// The host application's display name, as warnings show it in their caption.
std::u16string GetApplicationName();
// The host's side: its name (until set, "Zephrin").
void SetApplicationName(const std::u16string& name);

}  // namespace qelcore::config
