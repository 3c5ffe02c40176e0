#include "DialogValues.h"

#include "DialogPrint.h"

#include "qelcore/String.h"

#include <cstring>
#include <vector>

namespace hostsim {

namespace {

// The bytes of a value a list entry is compared by: a ratio's two words, a 64-bit value or a
// double, else one 32-bit word.
size_t ComparedBytes(const StoredParam& p) {
    if (p.type == kParamTypeFloat || p.type == kParamTypeInt64 || p.type == kParamTypeTime) return 8;
    for (const auto& [value, name] : p.list) {
        int32_t denominator = 0;
        std::memcpy(&denominator, value.bytes + 4, 4);
        if (denominator != 0) return 8;
    }
    return 4;
}

// "48000 Hz" for an entry whose name begins with its value; "10 (1.0)" or "'apch' (Apple ...)"
// for one named otherwise.
std::string EntryText(const StoredParam& p, const uint8_t* value, const std::u16string& name) {
    std::string text = ValueText(p.type, value);
    // A code is shown by its characters.
    if (const size_t quote = text.find(" '"); quote != std::string::npos) text = text.substr(quote + 1);
    const std::string named = qelcore::string::UTF16ToStd8String(name);
    if (named.empty() || named == text) return text;
    if (named.rfind(text, 0) == 0) return named;
    return text + " (" + named + ")";
}

std::string ParamName(const std::string& identifier, const StoredParam& p) {
    const std::string name = qelcore::string::UTF16ToStd8String(p.name);
    return name.empty() ? identifier : name + " (" + identifier + ")";
}

}  // namespace

std::string DialogTakes(const StoredParam& p) {
    if (!p.list.empty()) {
        std::string text;
        for (size_t i = 0; i < p.list.size(); ++i) {
            if (i > 0) text += i + 1 == p.list.size() ? " or " : ", ";
            text += EntryText(p, p.list[i].first.bytes, p.list[i].second);
        }
        return text;
    }
    char range[80] = "";
    if (p.type == kParamTypeFloat) {
        double low = 0, high = 0;
        std::memcpy(&low, p.record.minimum, sizeof low);
        std::memcpy(&high, p.record.maximum, sizeof high);
        if (low < high) std::snprintf(range, sizeof range, "%.10g to %.10g", low, high);
    } else if (p.type == kParamTypeInt) {
        int32_t low = 0, high = 0;
        std::memcpy(&low, p.record.minimum, sizeof low);
        std::memcpy(&high, p.record.maximum, sizeof high);
        if (low < high) std::snprintf(range, sizeof range, "%d to %d", int(low), int(high));
    }
    return range;
}

std::string ValueRefusal(const std::string& identifier, const StoredParam& given, const StoredParam& now) {
    if (now.list.empty() || identifier == "CRVNVideoFPS") return {};
    const size_t bytes = ComparedBytes(now);
    const auto listed = [&](const uint8_t* v) {
        for (const auto& [value, name] : now.list)
            if (std::memcmp(value.bytes, v, bytes) == 0) return true;
        return false;
    };
    const bool kept = std::memcmp(given.record.value, now.record.value, bytes) == 0;
    if (kept && listed(now.record.value)) return {};
    // A listed value the plug-in replaced by another: the other settings fix it there.
    if (listed(given.record.value) && listed(now.record.value)) {
        for (const auto& [value, name] : now.list)
            if (std::memcmp(value.bytes, now.record.value, bytes) == 0)
                return "the dialog holds " + ParamName(identifier, now) + " at " + EntryText(now, value.bytes, name) +
                       " here";
    }
    return "the dialog takes " + DialogTakes(now) + " for " + ParamName(identifier, now) + " here";
}

}  // namespace hostsim
