/*
 * Reads typed values from the debug database, whose entries are text, and builds small texts from
 * values. The two readers pass the default in as text and parse whatever comes back, so a default
 * and a stored entry take the same path. The animation flag puts a cache over the boolean reader,
 * keyed on the database's change count.
 */
#include "Module/DebugSettings.h"

#include "qelcore/Localizer.h"
#include "qelcore/String.h"

#include <atomic>
#include <cstdio>

namespace Wrenfield {

bool GetDebugBool(const qelcore::debug::DebugDatabase& db, const char* key, bool defaultValue) {
    return db.GetEntry(key, defaultValue ? "true" : "false") == "true";
}

int32_t GetDebugInt(const qelcore::debug::DebugDatabase& db, const char* key, int32_t defaultValue) {
    char defaultText[16];
    std::snprintf(defaultText, sizeof defaultText, "%i", defaultValue);
    const std::string text = db.GetEntry(key, defaultText);

    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    int64_t value = 0;
    bool anyDigit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before the multiplication: after 214748364 a last digit up to 7 fits, or 8 with a
        // minus sign, so "2147483648" gives 0 while "-2147483648" is kept.
        if (value >= 214748364 && !(value == 214748364 && digit <= (negative ? 8 : 7))) return 0;
        value = value * 10 + digit;
        anyDigit = true;
    }
    if (!anyDigit) return 0;
    return static_cast<int32_t>(negative ? -value : value);
}

bool IsAnimationNativeEncoderEnabled() {
    struct CachedFlag {
        const char* key;
        bool defaultValue;
        std::atomic<bool> value;
        std::atomic<int64_t> counter;  // the database change count the value was read at
    };
    static CachedFlag flag{kDebugAnimationNativeEncoderEnabled, true, true, -1};

    const qelcore::debug::DebugDatabase& db = qelcore::debug::DebugDatabase::Get();
    // The count is taken before the entry is read, so a change landing in between leaves an old
    // count stored and the next call reads again.
    const int64_t changes = db.GetChangeCount();
    if (changes == flag.counter.load(std::memory_order_acquire)) return flag.value.load(std::memory_order_acquire);
    const bool value = GetDebugBool(db, flag.key, flag.defaultValue);
    flag.value.exchange(value, std::memory_order_acq_rel);
    // Stored after the value: a thread that sees this count also sees a value at least as new.
    flag.counter.store(changes, std::memory_order_release);
    return value;
}

std::u16string& LocalizeWithArg(std::u16string& out, const char* key, const std::u16string& arg) {
    std::array<std::u16string, 10> replacements;
    replacements[0] = arg;
    out = qelcore::string::ReplaceInString(qelcore::config::Localizer::Get().Localize(key), replacements);
    return out;
}

void MakeIntStringValue(qelcore::utility::StringValue& out, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    out.text = text;
}

}  // namespace Wrenfield
