// Settings read from the host's debug database, and localised texts.
#pragma once

#include "qelcore/DebugDatabase.h"
#include "qelcore/StringValue.h"

#include <cstdint>
#include <string>

namespace Wrenfield {

// The debug-database keys the exporter reads, with their defaults beside their readers.
inline constexpr char kDebugAnimationNativeEncoderEnabled[] = "Brindle.AnimationNativeEncoderEnabled";  // true
inline constexpr char kDebugSimulateVideoHang[] = "Brindle.SimulateVideoHang";                          // false
inline constexpr char kDebugNumQueuedDiskWriteBuffers[] = "Brindle.NumQueuedDiskWriteBuffers";          // 4
inline constexpr char kDebugEnableNativeProgressString[] = "QT.EnableNativeProgressString";             // false
inline constexpr char kDebugSmartRenderingDisabled[] = "QT.SmartRenderingDisabled";                     // false
inline constexpr char kDebugOverrideMaxRequests[] = "ExporterCalcMaxRequests.OverrideMaxRequests";      // 0
inline constexpr char kDebugSimulateHWEnc[] = "QEL.UI.SimulateHWEnc";                                   // false
inline constexpr char kDebugSimulateHWEncEnabled[] = "QEL.UI.SimulateHWEnc.HWEnabled";                  // true
inline constexpr char kDebugAlwaysEnableHWEncoding[] = "QEL.HWEncoding.AlwaysEnableHWEncoding";         // false

// True only for the exact text "true"; a missing entry gives the default.
bool GetDebugBool(const qelcore::debug::DebugDatabase& db, const char* key, bool defaultValue);
// A decimal integer with an optional leading '-'; trailing text is ignored. A missing entry gives
// the default; a text with no digit, or one outside the 32-bit range, gives 0.
int32_t GetDebugInt(const qelcore::debug::DebugDatabase& db, const char* key, int32_t defaultValue);

// "Brindle.AnimationNativeEncoderEnabled", re-read only when the database has changed.
bool IsAnimationNativeEncoderEnabled();

// The localised text of `key` with "@0" replaced by `arg`.
std::u16string& LocalizeWithArg(std::u16string& out, const char* key, const std::u16string& arg);

void MakeIntStringValue(qelcore::utility::StringValue& out, int32_t value);

}  // namespace Wrenfield
