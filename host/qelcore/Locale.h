// The user's number format, as the host knows it.
#pragma once

#include <locale>
#include <string>

namespace qelcore {

class Locale {
public:
    // The user's locale: decimal separator and digit grouping of numbers written through it.
    // Until the host says otherwise, the process's own user locale ("C" when it has none).
    static std::locale Native();

    // The host's side: numbers with `decimalPoint`, and `thousandsSeparator` between groups
    // of the sizes `grouping` gives (as std::numpunct::grouping; empty: no grouping).
    static void SetNative(char decimalPoint, char thousandsSeparator, const std::string& grouping);
    // Back to the process's own user locale.
    static void ResetNative();
};

}  // namespace qelcore
