#include "qelcore/Debug.h"

#include "qelcore/Config.h"
#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "qelcore/Testing.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

namespace qelcore {

namespace {

struct AssertLog {
    std::mutex mutex;
    std::vector<testing::AssertReport> reports;
    bool answer = false;
};

AssertLog& Log() {
    static AssertLog* log = new AssertLog;
    return *log;
}

}  // namespace

bool debug::DoSimpleAssert(const char* file, int line, const char* function,
                           const char* condition, const std::string& message) {
    std::fprintf(stderr, "assertion: %s:%d %s (%s) %s\n", file ? file : "", line,
                 function ? function : "", condition ? condition : "", message.c_str());
    AssertLog& log = Log();
    std::lock_guard lock(log.mutex);
    log.reports.push_back({file ? file : "", line, function ? function : "",
                           condition ? condition : "", message});
    return log.answer;
}

bool debug::IsDebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

std::string debug::DemangledTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void config::DoThrowNullPtrException(const std::string& typeName) {
    throw NullPtrException("null pointer of type " + typeName);
}

config::LocalizedError::LocalizedError(int32_t level, std::string key, int32_t category, int32_t code,
                                       const std::string& text)
    : std::runtime_error(text), mLevel(level), mKey(std::move(key)), mCategory(category), mCode(code) {}

void config::ThrowError(int32_t level, const std::string& key, int32_t category, int32_t code, bool localize,
                        const std::u16string& r0, const std::u16string& r1, const std::u16string& r2,
                        const std::u16string& r3) {
    const std::u16string text =
        string::ReplaceInString(localize ? Localizer::Get().Localize(key) : string::Std8ToUTF16String(key),
                                {r0, r1, r2, r3});
    throw LocalizedError(level, key, category, code, string::UTF16ToStd8String(text));
}

std::vector<testing::AssertReport> testing::AssertReports() {
    std::lock_guard lock(Log().mutex);
    return Log().reports;
}

void testing::ClearAssertReports() {
    std::lock_guard lock(Log().mutex);
    Log().reports.clear();
}

void testing::SetAssertAnswer(bool breakIntoDebugger) {
    std::lock_guard lock(Log().mutex);
    Log().answer = breakIntoDebugger;
}

}  // namespace qelcore
