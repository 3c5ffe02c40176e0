// Debug-database settings and localised texts.
#include "Module/DebugSettings.h"
#include "qelcore/Testing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace Wrenfield;
using qelcore::debug::DebugDatabase;

// Checks how debug-database texts become integers and booleans, how a cached flag follows changes
// to the database, and how localised texts take an argument. The setting tests store a text under
// a key and read it back through GetDebugInt or GetDebugBool with a default that differs from the
// expected answer where the two could be confused. The database is shared by the whole process, so
// entries stay from one case to the next until replaced or removed.
struct IntCase {
    const char* stored;  // null: no entry
    int32_t expected;
};

TEST(DebugSettings, IntegerSetting) {
    // The default 4 applies only when there is no entry; an empty text gives 0. Digits are read up
    // to the first other character, so "12abc" is 12, and only a minus may come before them. A
    // number outside 32 bits gives 0 and is not clamped.
    const IntCase cases[] = {
        {nullptr, 4},         {"12abc", 12},       {"abc", 0},          {"-3", -3},
        {"2147483647", 2147483647}, {"2147483648", 0}, {"-2147483648", INT32_MIN},
        {"-2147483649", 0},   {"21474836470", 0},  {"", 0},             {"-", 0},
        {" 5", 0},            {"+5", 0},           {"0007", 7},         {"four", 0},
    };
    DebugDatabase& db = DebugDatabase::Get();
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        if (c.stored) {
            db.SetEntry(kDebugNumQueuedDiskWriteBuffers, c.stored);
        } else {
            db.RemoveEntry(kDebugNumQueuedDiskWriteBuffers);
        }
        EXPECT_EQ(GetDebugInt(db, kDebugNumQueuedDiskWriteBuffers, 4), c.expected);
    }
}

TEST(DebugSettings, BooleanSettingIsTrueOnlyForTheExactText) {
    DebugDatabase& db = DebugDatabase::Get();
    EXPECT_FALSE(GetDebugBool(db, kDebugSmartRenderingDisabled, false));
    EXPECT_TRUE(GetDebugBool(db, kDebugSimulateHWEncEnabled, true)) << "absent: the default";
    for (const char* text : {"TRUE", "1", " true", "true ", "yes", ""}) {
        db.SetEntry(kDebugSmartRenderingDisabled, text);
        // The default here is true, so false can only come from the stored text.
        EXPECT_FALSE(GetDebugBool(db, kDebugSmartRenderingDisabled, true)) << '"' << text << '"';
    }
    db.SetEntry(kDebugSmartRenderingDisabled, "true");
    EXPECT_TRUE(GetDebugBool(db, kDebugSmartRenderingDisabled, false));
}

TEST(DebugSettings, CachedFlagIsReadAgainOnlyAfterTheDatabaseChanges) {
    DebugDatabase& db = DebugDatabase::Get();
    EXPECT_TRUE(IsAnimationNativeEncoderEnabled()) << "default";
    // Counted after the first call, which may have had to read the database to fill the cache.
    const size_t reads = qelcore::testing::DebugDatabaseReadCount();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(IsAnimationNativeEncoderEnabled());
    EXPECT_EQ(qelcore::testing::DebugDatabaseReadCount(), reads) << "no change, no read";

    db.SetEntry(kDebugAnimationNativeEncoderEnabled, "false");
    EXPECT_FALSE(IsAnimationNativeEncoderEnabled());
    db.SetEntry(kDebugNumQueuedDiskWriteBuffers, "2");  // any change makes it read again
    EXPECT_FALSE(IsAnimationNativeEncoderEnabled());
    // Removing the entry is a change too, so the threads below start with an outdated cache and
    // refresh it at the same time. Every call must still give the default, true.
    db.RemoveEntry(kDebugAnimationNativeEncoderEnabled);

    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) wrong += !IsAnimationNativeEncoderEnabled();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LocalizeWithArg, ReplacesThePlaceholderInTheDefaultOrTranslatedText) {
    std::u16string out;
    const char* key = "$$$/Tavrel/Exporters/Velquin/BitrateSummary1=Target @0 Mbps";
    EXPECT_EQ(LocalizeWithArg(out, key, u"12.5"), u"Target 12.5 Mbps");
    // The translation is filed under the path alone, without the leading "$$$/" and without the
    // default text after the equals sign.
    qelcore::testing::SetTranslation("Tavrel/Exporters/Velquin/BitrateSummary1", u"Ziel @0 Mbit/s");
    EXPECT_EQ(LocalizeWithArg(out, key, u"12,5"), u"Ziel 12,5 Mbit/s");
    qelcore::testing::ClearTranslations();
}

TEST(MakeIntStringValue, PlainDecimal) {
    qelcore::utility::StringValue value;
    MakeIntStringValue(value, -42);
    EXPECT_EQ(value.text, "-42");
}

}  // namespace
