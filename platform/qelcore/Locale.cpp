#include "qelcore/Locale.h"

#include <memory>
#include <mutex>
#include <optional>

namespace qelcore {

namespace {

class HostNumbers : public std::numpunct<char> {
public:
    HostNumbers(char decimalPoint, char thousandsSeparator, std::string grouping)
        : mDecimalPoint(decimalPoint), mThousandsSeparator(thousandsSeparator), mGrouping(std::move(grouping)) {}

protected:
    char do_decimal_point() const override { return mDecimalPoint; }
    char do_thousands_sep() const override { return mThousandsSeparator; }
    std::string do_grouping() const override { return mGrouping; }

private:
    char mDecimalPoint;
    char mThousandsSeparator;
    std::string mGrouping;
};

std::mutex sMutex;
std::optional<std::locale> sNative;

std::locale UserLocale() {
    try {
        return std::locale("");
    } catch (const std::exception&) {
        return std::locale::classic();
    }
}

}  // namespace

std::locale Locale::Native() {
    std::lock_guard lock(sMutex);
    if (!sNative) sNative = UserLocale();
    return *sNative;
}

void Locale::SetNative(char decimalPoint, char thousandsSeparator, const std::string& grouping) {
    std::lock_guard lock(sMutex);
    sNative = std::locale(std::locale::classic(), new HostNumbers(decimalPoint, thousandsSeparator, grouping));
}

void Locale::ResetNative() {
    std::lock_guard lock(sMutex);
    sNative.reset();
}

}  // namespace qelcore
