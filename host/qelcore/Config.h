// Errors raised by the maker's libraries.
#pragma once

#include <stdexcept>
#include <string>

namespace qelcore::config {

class NullPtrException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises NullPtrException naming the type whose pointer was empty.
[[noreturn]] void DoThrowNullPtrException(const std::string& typeName);

}  // namespace qelcore::config
