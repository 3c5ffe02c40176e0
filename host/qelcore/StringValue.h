// A setting value as text.
#pragma once

#include <string>

namespace qelcore::utility {

struct StringValue {
    std::string text;
};

}  // namespace qelcore::utility
