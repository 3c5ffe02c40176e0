// Test hooks of qelcore. The plug-in never includes this header.
#pragma once

#include <string>
#include <vector>

namespace qelcore::testing {

struct AssertReport {
    std::string file;
    int line = 0;
    std::string function;
    std::string condition;
    std::string message;
};

// Every assertion reported in this process, oldest first.
std::vector<AssertReport> AssertReports();
void ClearAssertReports();
// What DoSimpleAssert answers ("break into the debugger"); false unless a test says otherwise.
void SetAssertAnswer(bool breakIntoDebugger);

// The number of objects with a weak identity alive in this process.
size_t LiveWeakObjectCount();

}  // namespace qelcore::testing

namespace qelcore::testing {

// Translations the localiser answers for a key path ("Tavrel/Exporters/Wrenfield/Name").
void SetTranslation(const std::string& keyPath, const std::u16string& text);
void ClearTranslations();

// How many times DebugDatabase::GetEntry has been called in this process.
size_t DebugDatabaseReadCount();
// Removes every entry of the debug database; its change count moves, as at any change.
void ClearDebugDatabase();

}  // namespace qelcore::testing

namespace qelcore::testing {

struct TraceLine {
    std::string category;
    int32_t level = 0;
    std::string text;
};

// Every trace written in this process, oldest first.
std::vector<TraceLine> TraceLines();
void ClearTraceLines();
// Turns every category off; the trace change count moves, as when one is turned off.
void ClearTraceLevels();
// How many times TraceEnabled has been asked.
size_t TraceEnabledQueryCount();

// The current trail markers by key; empty text when a key has none.
std::string TrailMarkerText(const std::string& key);

}  // namespace qelcore::testing

namespace qelcore::testing {

struct TrailMarkerEvent {
    std::string key;
    std::string text;  // empty for a removal
    bool removed = false;
};
// Every trail marker set or removed in this process, oldest first.
std::vector<TrailMarkerEvent> TrailMarkerEvents();
// Forgets the current trail markers and every event.
void ClearTrailMarkers();

}  // namespace qelcore::testing
