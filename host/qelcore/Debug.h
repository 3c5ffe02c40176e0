// The assertion facility and type names.
#pragma once

#include <string>
#include <typeinfo>

namespace qelcore::debug {

// Reports a failed assertion. Returns true when the caller should break into the debugger.
bool DoSimpleAssert(const char* file, int line, const char* function, const char* condition,
                    const std::string& message);

// True only when a debugger (a tracer) is attached to this process.
bool IsDebuggerAttached();

std::string DemangledTypeName(const std::type_info& type);

template <class T>
std::string GetTypeName() {
    return DemangledTypeName(typeid(T));
}

}  // namespace qelcore::debug
