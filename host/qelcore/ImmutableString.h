// A text that never changes once made; copies share it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qelcore::utility {

class ImmutableString {
public:
    ImmutableString() = default;
    explicit ImmutableString(std::string_view text) : mText(std::make_shared<const std::string>(text)) {}

    const std::string& Str() const {
        static const std::string kEmpty;
        return mText ? *mText : kEmpty;
    }
    bool Empty() const { return Str().empty(); }

private:
    std::shared_ptr<const std::string> mText;
};

}  // namespace qelcore::utility
