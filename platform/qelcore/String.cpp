#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "qelcore/Testing.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace qelcore {

std::u16string string::AsciiToUTF16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string string::Std8ToUTF16String(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = s[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len != 0 && i + len <= n;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::string string::UTF16ToStd8String(const std::u16string& utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string string::ReplaceInString(const std::u16string& text,
                                       const std::array<std::u16string, 10>& replacements) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'@' && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
            out += replacements[size_t(text[i + 1] - u'0')];
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::u16string string::NumberToString(double value, int32_t minFractionDigits, int32_t maxFractionDigits,
                                      uint32_t, uint32_t) {
    if (!std::isfinite(value)) return AsciiToUTF16(std::isnan(value) ? "NaN" : value < 0 ? "-Inf" : "Inf");
    if (maxFractionDigits < 0) maxFractionDigits = 0;
    if (maxFractionDigits > 17) maxFractionDigits = 17;
    if (minFractionDigits < 0) minFractionDigits = 0;
    if (minFractionDigits > maxFractionDigits) minFractionDigits = maxFractionDigits;

    // Digits by integer arithmetic, so neither the locale nor printf's rounding mode matters.
    const double scale = std::pow(10.0, maxFractionDigits);
    const bool negative = value < 0;
    const double scaled = std::round(std::fabs(value) * scale);
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", scaled);
    std::string d(digits);
    if (d.size() <= size_t(maxFractionDigits)) d.insert(0, size_t(maxFractionDigits) + 1 - d.size(), '0');
    std::string whole = d.substr(0, d.size() - size_t(maxFractionDigits));
    std::string fraction = d.substr(d.size() - size_t(maxFractionDigits));
    while (fraction.size() > size_t(minFractionDigits) && fraction.back() == '0') fraction.pop_back();
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string text = (negative && !zero ? "-" : "") + whole;
    if (!fraction.empty()) text += "." + fraction;
    return AsciiToUTF16(text);
}

namespace {

struct Translations {
    std::mutex mutex;
    std::map<std::string, std::u16string> texts;
};

Translations& TheTranslations() {
    static Translations* t = new Translations;
    return *t;
}

}  // namespace

config::Localizer& config::Localizer::Get() {
    static Localizer localizer;
    return localizer;
}

std::u16string config::Localizer::Localize(const std::string& key) const {
    if (key.rfind("$$$/", 0) != 0) return string::Std8ToUTF16String(key);
    const size_t equals = key.find('=');
    const std::string path = key.substr(4, equals == std::string::npos ? std::string::npos : equals - 4);
    {
        Translations& t = TheTranslations();
        std::lock_guard lock(t.mutex);
        if (auto it = t.texts.find(path); it != t.texts.end()) return it->second;
    }
    return equals == std::string::npos ? string::Std8ToUTF16String(path)
                                       : string::Std8ToUTF16String(key.substr(equals + 1));
}

void testing::SetTranslation(const std::string& keyPath, const std::u16string& text) {
    Translations& t = TheTranslations();
    std::lock_guard lock(t.mutex);
    t.texts[keyPath] = text;
}

void testing::ClearTranslations() {
    Translations& t = TheTranslations();
    std::lock_guard lock(t.mutex);
    t.texts.clear();
}

}  // namespace qelcore

#include "qelcore/FileUtils.h"

std::u16string qelcore::utility::FileUtils::AddTrailingSlash(const std::u16string& path) {
    if (!path.empty() && (path.back() == u'/' || path.back() == u'\\')) return path;
    const bool drive = path.size() == 2 && path[1] == u':';
    return path + (drive || path.find(u'\\') != std::u16string::npos ? u'\\' : u'/');
}
