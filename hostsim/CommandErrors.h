// How wrenexport's jobs tell what went wrong: main prints the line and exits with the code.
#pragma once

#include <string>

namespace wrenexport {

// A bad argument: one line for the user, exit 2.
struct UsageError {
    std::string text;
};
// An export that failed: one line for the user, exit 1.
struct ExportError {
    std::string text;
};

}  // namespace wrenexport
