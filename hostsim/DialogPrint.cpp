/*
 * Prints the parameters of a ParamStore as an indented tree, and the video codec list on its own.
 * PrintDialog picks the top-level entries, and PrintEntry goes down from each group into its
 * children, both in the store's order. ValueText turns raw value bytes into text by parameter
 * type, for current values and list entries alike.
 */
#include "DialogPrint.h"

#include "qelcore/String.h"

#include <cctype>
#include <cstring>
#include <string>

namespace hostsim {

namespace {

const char* TypeName(int32_t type) {
    switch (type) {
    case kParamTypeBool: return "bool";
    case kParamTypeInt: return "int";
    case kParamTypeFloat: return "float";
    case kParamTypeInt64: return "int64";
    case kParamTypeTime: return "time";
    case kParamTypeText: return "text";
    default: return "?";
    }
}

std::string Text(const std::u16string& s) { return qelcore::string::UTF16ToStd8String(s); }

// An integer value field: "n", "n 'abcd'" when its bytes spell a code, or "n:d" for a ratio.
std::string IntText(const uint8_t* bytes) {
    int32_t v = 0, d = 0;
    std::memcpy(&v, bytes, 4);
    std::memcpy(&d, bytes + 4, 4);
    // A second word other than zero marks a ratio, so 30000 and 1001 print as "30000:1001". A
    // plain integer must therefore leave that word zero.
    if (d != 0) return std::to_string(v) + ":" + std::to_string(d);
    std::string text = std::to_string(v);
    const uint32_t u = uint32_t(v);
    const std::string code = FourCCText(u);
    // A code needs its top byte set, which keeps small numbers bare: 1920 is 0x780 and prints
    // without a code.
    bool printable = u > 0xFFFFFF;
    // The cast matters, since isprint is undefined for a negative char.
    for (char c : code) printable = printable && std::isprint(static_cast<unsigned char>(c));
    if (printable) text += " '" + code + "'";
    return text;
}

}  // namespace

std::string ValueText(int32_t type, const uint8_t* bytes) {
    switch (type) {
    case kParamTypeFloat: {
        double d = 0;
        std::memcpy(&d, bytes, sizeof d);
        char buffer[64];
        // %g keeps six significant digits, so 29.97002997 prints as 29.97.
        std::snprintf(buffer, sizeof buffer, "%g", d);
        return buffer;
    }
    case kParamTypeInt64:
    case kParamTypeTime: {
        int64_t l = 0;
        std::memcpy(&l, bytes, sizeof l);
        return std::to_string(l);
    }
    case kParamTypeText: return "";
    default: return IntText(bytes);
    }
}

namespace {

void PrintEntry(const ParamStore& store, const std::string& id, const StoredParam& p, int depth, std::FILE* out) {
    const std::string indent(size_t(depth) * 2, ' ');
    std::string state;
    if (p.record.hidden) state += " hidden";
    if (p.record.disabled) state += " disabled";
    if (p.isGroup) {
        std::fprintf(out, "%s[%s] %s%s\n", indent.c_str(), Text(p.name).c_str(), id.c_str(), state.c_str());
        // Children are found by scanning the whole order for entries that name this group as
        // parent. That keeps them in the order they were added, and a child that is itself a group
        // recurses one level deeper.
        for (const std::string& child : store.Order()) {
            const std::optional<StoredParam> c = store.Find(child);
            if (c && c->parent == id) PrintEntry(store, child, *c, depth + 1, out);
        }
        return;
    }
    const std::string label = p.name.empty() ? "" : Text(p.name) + " ";
    std::fprintf(out, "%s%s(%s) %s = %s%s\n", indent.c_str(), label.c_str(), id.c_str(), TypeName(p.type),
                 ValueText(p.type, p.record.value).c_str(), state.c_str());
    // List values are printed by the parameter's own type, so they read the same as the current
    // value above them.
    for (const auto& [value, name] : p.list)
        std::fprintf(out, "%s    %s: %s\n", indent.c_str(), ValueText(p.type, value.bytes).c_str(), Text(name).c_str());
}

}  // namespace

void PrintDialog(const ParamStore& store, std::FILE* out) {
    const std::vector<std::string> order = store.Order();
    for (const std::string& id : order) {
        const std::optional<StoredParam> p = store.Find(id);
        if (!p) continue;
        // Top level: no parent, or a parent the store does not hold as a group.
        const std::optional<StoredParam> parent = p->parent.empty() ? std::nullopt : store.Find(p->parent);
        // An entry under a real group is left to that group's own printing, otherwise it would
        // appear twice. One whose parent is unknown is still shown, at depth 0.
        if (!parent || !parent->isGroup) PrintEntry(store, id, *p, 0, out);
    }
}

bool PrintCodecList(const ParamStore& store, std::FILE* out) {
    const std::optional<StoredParam> codec = store.Find("CRVNVideoCodec");
    // Checked before any output, so a false result means nothing was printed.
    if (!codec || codec->list.empty()) return false;
    for (const auto& [value, name] : codec->list) {
        uint32_t code = 0;
        std::memcpy(&code, value.bytes, sizeof code);
        std::fprintf(out, "%s  %s\n", FourCCText(code).c_str(), Text(name).c_str());
    }
    return true;
}

}  // namespace hostsim
