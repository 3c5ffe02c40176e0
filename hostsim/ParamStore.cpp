/*
 * Keeps exporter parameters in a map by identifier, with a separate list of identifiers for the
 * order they were added, and a log of the suite calls. The direct setters go through Entry, which
 * creates what is missing; most suite calls go through Begin, which logs the call, applies
 * scripted failures and looks the parameter up without creating it. Public methods take mMutex,
 * directly or through SetText or Find, and Begin and Entry count on it being held already.
 */
#include "ParamStore.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace hostsim {

namespace {

// Clears the whole record, padding included, so that a fresh parameter has no stray bytes; only
// the version is non-zero.
ParamValueRecord ZeroRecord() {
    ParamValueRecord r;
    std::memset(&r, 0, sizeof r);
    r.version = 1;
    return r;
}

// A new value in a stored record: the value field is replaced whole, the rest is kept.
template <class T>
void SetValue(ParamValueRecord& r, T value) {
    // The field is cleared first because values differ in size: a 4-byte integer written over an
    // 8-byte double would otherwise leave half of the double behind it. T must be trivially
    // copyable and no larger than the field.
    std::memset(r.value, 0, sizeof r.value);
    std::memcpy(r.value, &value, sizeof value);
}

}  // namespace

uint32_t ParamStore::ExporterID() const {
    std::lock_guard lock(mMutex);
    return mExporterID;
}

void ParamStore::SetExporterID(uint32_t id) {
    std::lock_guard lock(mMutex);
    mExporterID = id;
}

// Finds the parameter or creates it with a zeroed record. The caller must hold mMutex. The
// identifier joins mOrder only when the map really gained an entry, so the two hold the same
// identifiers and mOrder has no duplicates. The reference stays good while others are added, since
// std::map does not move its elements.
StoredParam& ParamStore::Entry(const std::string& identifier) {
    auto [it, added] = mParams.try_emplace(identifier);
    if (added) {
        it->second.record = ZeroRecord();
        mOrder.push_back(identifier);
    }
    return it->second;
}

void ParamStore::Set(const std::string& identifier, const ParamValueRecord& record) {
    std::lock_guard lock(mMutex);
    Entry(identifier).record = record;
}

void ParamStore::SetType(const std::string& identifier, int32_t type) {
    std::lock_guard lock(mMutex);
    Entry(identifier).type = type;
}

void ParamStore::SetInt(const std::string& identifier, int32_t value) {
    std::lock_guard lock(mMutex);
    StoredParam& p = Entry(identifier);
    SetValue(p.record, value);
    // Only an untyped parameter becomes an integer; a type set earlier, by SetType or by the
    // plug-in, is kept.
    if (p.type == 0) p.type = kParamTypeInt;
}

void ParamStore::SetRatio(const std::string& identifier, int32_t numerator, int32_t denominator) {
    std::lock_guard lock(mMutex);
    // The two integers are stored side by side, numerator first. Unlike the setters for integers
    // and doubles, this one leaves the type alone.
    SetValue(Entry(identifier).record, std::array<int32_t, 2>{numerator, denominator});
}

void ParamStore::SetInt64(const std::string& identifier, int64_t value) {
    std::lock_guard lock(mMutex);
    StoredParam& p = Entry(identifier);
    SetValue(p.record, value);
    // Time values are 64-bit integers as well, so a parameter already typed as time stays one; any
    // other type is overwritten.
    if (p.type != kParamTypeTime) p.type = kParamTypeInt64;
}

void ParamStore::SetDouble(const std::string& identifier, double value) {
    std::lock_guard lock(mMutex);
    StoredParam& p = Entry(identifier);
    SetValue(p.record, value);
    p.type = kParamTypeFloat;
}

void ParamStore::SetArbData(const std::string& identifier, std::vector<uint8_t> bytes) {
    std::lock_guard lock(mMutex);
    Entry(identifier).arbData = std::move(bytes);
}

void ParamStore::AddGroup(const std::string& identifier) {
    std::lock_guard lock(mMutex);
    Entry(identifier).isGroup = true;
}

// The check and the insertion happen under one lock, so a parameter the plug-in adds at the same
// moment is either seen here or refused there as a duplicate.
bool ParamStore::Define(const std::string& identifier, const StoredParam& param) {
    std::lock_guard lock(mMutex);
    if (mParams.count(identifier)) return false;
    Entry(identifier) = param;
    return true;
}

void ParamStore::Remove(const std::string& identifier) {
    std::lock_guard lock(mMutex);
    mParams.erase(identifier);
    // The identifier must leave both containers; left in mOrder, it would be listed without a
    // parameter and appear twice once it was added again.
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), identifier), mOrder.end());
}

// Returns a copy, so the caller can read it without the lock; later changes in the store do not
// show in it.
std::optional<StoredParam> ParamStore::Find(const std::string& identifier) const {
    std::lock_guard lock(mMutex);
    auto it = mParams.find(identifier);
    if (it == mParams.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> ParamStore::Order() const {
    std::lock_guard lock(mMutex);
    return mOrder;
}

std::vector<ParamCall> ParamStore::Calls() const {
    std::lock_guard lock(mMutex);
    return mCalls;
}

std::vector<int32_t> ParamStore::CallSlots() const {
    std::lock_guard lock(mMutex);
    std::vector<int32_t> slots;
    for (const ParamCall& c : mCalls) slots.push_back(c.slot);
    return slots;
}

void ParamStore::ClearCalls() {
    std::lock_guard lock(mMutex);
    mCalls.clear();
}

// The failure is looked up before the identifier and exporter id are checked, so it answers for
// calls that would have failed anyway. Setting a slot again replaces its result.
void ParamStore::FailSlot(int32_t slot, zpResult result) {
    std::lock_guard lock(mMutex);
    mFailedSlots[slot] = result;
}

void ParamStore::SetArbDataReportedCount(std::optional<int32_t> count) {
    std::lock_guard lock(mMutex);
    mArbDataReportedCount = count;
}

// The common start of the suite calls on an existing parameter; the caller must hold mMutex until
// it is done with the pointer. The call is logged as failed first, so the early returns need no
// logging of their own. While the lock is held, mCalls.back() stays this call, which lets a method
// that later finds a bad argument correct the logged result.
StoredParam* ParamStore::Begin(int32_t slot, uint32_t id, uint32_t mg, const char* identifier, zpResult& result) {
    mCalls.push_back({slot, id, mg, identifier ? identifier : "", kMissingResult});
    result = kMissingResult;
    if (auto it = mFailedSlots.find(slot); it != mFailedSlots.end()) {
        result = mCalls.back().result = it->second;
        return nullptr;
    }
    if (!identifier || id != mExporterID) return nullptr;
    auto it = mParams.find(identifier);
    if (it == mParams.end()) return nullptr;
    result = mCalls.back().result = kZpResultSuccess;
    return &it->second;
}

// Does its own logging instead of using Begin, because here an identifier that is already stored
// is the error and a missing one is the normal case. The parent is stored as given, without
// looking it up.
zpResult ParamStore::AddParam(uint32_t id, uint32_t mg, const char* parent, const NewParamRecord* record) {
    std::lock_guard lock(mMutex);
    // The identifier may fill its field without a terminator, so the length is bounded by the
    // field's size.
    const std::string identifier =
        record ? std::string(record->identifier, strnlen(record->identifier, sizeof record->identifier)) : "";
    mCalls.push_back({3, id, mg, identifier, kMissingResult});
    if (mFailedSlots.count(3)) return mCalls.back().result = mFailedSlots[3];
    if (!record || identifier.empty() || id != mExporterID || mParams.count(identifier)) return kMissingResult;
    StoredParam& p = Entry(identifier);
    p.parent = parent ? parent : "";
    p.type = record->type;
    p.flags = record->flags;
    p.record = record->value;
    // A record may carry its display name (zero-terminated UTF-16).
    p.name.assign(record->name, std::find(std::begin(record->name), std::end(record->name), u'\0'));
    return mCalls.back().result = kZpResultSuccess;
}

zpResult ParamStore::AddParamGroup(uint32_t id, uint32_t mg, const char* parent, const char* group,
                                   const char16_t* name) {
    std::lock_guard lock(mMutex);
    mCalls.push_back({4, id, mg, group ? group : "", kMissingResult});
    if (mFailedSlots.count(4)) return mCalls.back().result = mFailedSlots[4];
    // Parameters and groups share one map, so a group cannot take the identifier of a parameter,
    // nor a parameter that of a group.
    if (!group || id != mExporterID || mParams.count(group)) return kMissingResult;
    StoredParam& p = Entry(group);
    p.isGroup = true;
    p.parent = parent ? parent : "";
    p.name = name ? name : u"";
    return mCalls.back().result = kZpResultSuccess;
}

zpResult ParamStore::SetParamValue(uint32_t id, uint32_t mg, const char* identifier, const ParamValueRecord* record) {
    std::lock_guard lock(mMutex);
    zpResult r;
    if (StoredParam* p = Begin(5, id, mg, identifier, r); p && record) p->record = *record;
    return r;
}

zpResult ParamStore::GetParamValue(uint32_t id, uint32_t mg, const char* identifier, ParamValueRecord* record) {
    std::lock_guard lock(mMutex);
    zpResult r;
    if (StoredParam* p = Begin(6, id, mg, identifier, r); p && record) *record = p->record;
    return r;
}

zpResult ParamStore::GetParamType(uint32_t id, uint32_t mg, const char* identifier, int32_t* type) {
    std::lock_guard lock(mMutex);
    zpResult r;
    if (StoredParam* p = Begin(7, id, mg, identifier, r); p && type) *type = p->type;
    return r;
}

// Sets the text field that the member pointer selects, which lets name and description share one
// body under their own slots. A null text clears the field. It takes mMutex itself, so its callers
// must not hold it.
zpResult ParamStore::SetText(int32_t slot, uint32_t id, uint32_t mg, const char* identifier,
                             std::u16string StoredParam::*field, const char16_t* text) {
    std::lock_guard lock(mMutex);
    zpResult r;
    if (StoredParam* p = Begin(slot, id, mg, identifier, r)) p->*field = text ? text : u"";
    return r;
}

zpResult ParamStore::SetParamName(uint32_t id, uint32_t mg, const char* identifier, const char16_t* name) {
    return SetText(9, id, mg, identifier, &StoredParam::name, name);
}

zpResult ParamStore::AddConstrainedValuePair(uint32_t id, uint32_t mg, const char* identifier,
                                             const ParamValueField* value, const char16_t* name) {
    std::lock_guard lock(mMutex);
    zpResult r;
    if (StoredParam* p = Begin(10, id, mg, identifier, r); p && value) p->list.emplace_back(*value, name ? name : u"");
    return r;
}

zpResult ParamStore::ClearConstrainedValues(uint32_t id, uint32_t mg, const char* identifier) {
    std::lock_guard lock(mMutex);
    zpResult r;
    if (StoredParam* p = Begin(11, id, mg, identifier, r)) p->list.clear();
    return r;
}

// Zero can mean an empty list, a missing parameter or a failing slot; the logged result tells an
// empty list from the other two.
int32_t ParamStore::GetConstrainedListCount(uint32_t id, uint32_t mg, const char* identifier) {
    std::lock_guard lock(mMutex);
    zpResult r;
    StoredParam* p = Begin(12, id, mg, identifier, r);
    return p ? int32_t(p->list.size()) : 0;
}

zpResult ParamStore::GetConstrainedValue(uint32_t id, uint32_t mg, const char* identifier, int32_t index,
                                         ParamValueField* value) {
    std::lock_guard lock(mMutex);
    zpResult r;
    StoredParam* p = Begin(13, id, mg, identifier, r);
    if (!p) return r;
    // Begin has already logged success, so a bad index has to overwrite the logged result as well
    // as the returned one. The sign is tested before the cast, which would turn -1 into a huge
    // index.
    if (index < 0 || size_t(index) >= p->list.size() || !value) return mCalls.back().result = kMissingResult;
    *value = p->list[size_t(index)].first;
    return r;
}

// Made to be called twice: without a buffer it reports the size, then with a buffer it copies. On
// the second call count must hold the buffer's capacity. With 12 stored bytes, a capacity of 8
// fails and copies nothing, while 12 or more copies all 12.
zpResult ParamStore::GetParamArbData(uint32_t id, uint32_t mg, const char* identifier, int32_t* count, void* buffer) {
    std::lock_guard lock(mMutex);
    zpResult r;
    StoredParam* p = Begin(14, id, mg, identifier, r);
    if (!p) return r;
    if (!count) return mCalls.back().result = kMissingResult;
    const int32_t size = int32_t(p->arbData.size());
    if (!buffer) {
        *count = size;
        return r;
    }
    if (*count < size) return mCalls.back().result = kMissingResult;
    std::copy(p->arbData.begin(), p->arbData.end(), static_cast<uint8_t*>(buffer));
    *count = mArbDataReportedCount.value_or(size);
    return r;
}

zpResult ParamStore::SetParamArbData(uint32_t id, uint32_t mg, const char* identifier, int32_t count,
                                     const void* bytes) {
    std::lock_guard lock(mMutex);
    zpResult r;
    StoredParam* p = Begin(15, id, mg, identifier, r);
    if (!p) return r;
    // A count of zero is valid even with null bytes, and empties the stored data.
    if (count < 0 || (count > 0 && !bytes)) return mCalls.back().result = kMissingResult;
    const auto* b = static_cast<const uint8_t*>(bytes);
    p->arbData.assign(b, b + count);
    return r;
}

zpResult ParamStore::SetConstrainedListFlag(uint32_t id, uint32_t mg, const char* identifier, int32_t flag) {
    std::lock_guard lock(mMutex);
    zpResult r;
    if (StoredParam* p = Begin(17, id, mg, identifier, r)) p->listFlag = flag;
    return r;
}

zpResult ParamStore::GetConstrainedValueName(uint32_t id, uint32_t mg, const char* identifier, int32_t index,
                                             std::u16string& name) {
    std::lock_guard lock(mMutex);
    zpResult r;
    StoredParam* p = Begin(18, id, mg, identifier, r);
    if (!p) return r;
    // On failure the caller's name is left untouched.
    if (index < 0 || size_t(index) >= p->list.size()) return mCalls.back().result = kMissingResult;
    name = p->list[size_t(index)].second;
    return r;
}

zpResult ParamStore::SetParamDescription(uint32_t id, uint32_t mg, const char* identifier, const char16_t* text) {
    return SetText(19, id, mg, identifier, &StoredParam::description, text);
}

// Changes only the stored parent name; Order() still gives the parameter the place where it was
// added.
zpResult ParamStore::MoveParamToGroup(uint32_t id, uint32_t mg, const char* identifier, const char* groupA,
                                      const char* groupB) {
    std::lock_guard lock(mMutex);
    zpResult r;
    // The parameter lands in the first group, when the store has it (the second names the group
    // it comes from).
    StoredParam* p = Begin(21, id, mg, identifier, r);
    (void)groupB;
    if (!p || !groupA) return r;
    const auto group = mParams.find(groupA);
    if (group == mParams.end() || !group->second.isGroup) return kMissingResult;
    p->parent = groupA;
    return r;
}

}  // namespace hostsim
