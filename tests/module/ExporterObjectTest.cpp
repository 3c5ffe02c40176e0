// The exporter object, built directly.
#include "Host.h"
#include "Module/Wrenfield.h"
#include "qelcore/Testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Exporter = Wrenfield::Wrenfield;
using Reference = Exporter::Reference;

// Makes exporter objects directly, without loading the plug-in, and checks their starting values,
// what they copy when built, and how they look up parameters and identifiers. References own the
// objects, and an object goes when its last reference does. The tests set members by hand where a
// call from the host would normally fill them. The last test covers the instance record, which is
// a plain value and needs no object.
TEST(ExporterObject, StartsWithItsDeclaredValues) {
    Reference object(new Exporter);
    EXPECT_EQ(object->mRenderPixelFormat.format, 0x66646162u);
    EXPECT_EQ(object->mRenderPixelFormat.flags, 0x78000u);
    EXPECT_EQ(object->mSmartRenderTag, 0x66646162u);
    EXPECT_EQ(object->mColorPrimaries, 2);
    EXPECT_EQ(object->mTransferCharacteristics, 2);
    EXPECT_EQ(object->mMatrixCoefficients, 2);
    EXPECT_EQ(object->mH26xLastPictureNumber, -1);
    EXPECT_EQ(object->mDNxParamHelper.Kind(), 2);
    EXPECT_FALSE(object->mRequestGate.IsOpen());
    EXPECT_EQ(object->mStdParams, nullptr);
    EXPECT_EQ(object->mExportParamSuite, nullptr);
    EXPECT_EQ(object->mParamGroup, 0u);
    EXPECT_TRUE(object->mVideoCodecCatalogue.empty()) << "no start-up has run";
}

TEST(ExporterObject, CopiesTheCatalogueWhenBuilt) {
    Wrenfield::sVideoCodecCatalogue.assign(1, Wrenfield::VideoCodecItem{});
    Wrenfield::sVideoCodecCatalogue[0].code = FourCC("apcn");
    Reference object(new Exporter);
    // Emptied after the object is built, so the entry checked below can only come from the
    // object's own copy.
    Wrenfield::sVideoCodecCatalogue.clear();
    ASSERT_EQ(object->mVideoCodecCatalogue.size(), 1u);
    EXPECT_EQ(object->mVideoCodecCatalogue[0].code, FourCC("apcn"));
}

TEST(ExporterObject, ExporterIDComesFromTheRequestWhenOneIsSet) {
    Reference object(new Exporter);
    EXPECT_EQ(object->GetExporterID(), 0u);
    object->mExporterID = 7;
    EXPECT_EQ(object->GetExporterID(), 7u);
    ExportRequestRecord request{};
    request.exporterID = 42;
    object->mExportRequest = &request;
    // The request's 42 wins although the object still holds its own 7, which is used only while no
    // request is set.
    EXPECT_EQ(object->GetExporterID(), 42u);
}

TEST(ExporterObject, BoolParamReadsTheValueAndAMissingParameterIsFalse) {
    // Declared before the object and so destroyed after it, because the object keeps suites that
    // belong to this host.
    hostsim::Host host;
    Reference object(new Exporter);
    EXPECT_FALSE(object->GetBoolParam(1, "CRVNRenderDeepColor")) << "no suite: false, no crash";
    object->AcquireSuites(host.StdParams());
    ASSERT_NE(object->mExportParamSuite, nullptr);
    // The suite is there now but the host has no such parameter. That gives false as well, just
    // like the missing suite above and the value 0 below.
    EXPECT_FALSE(object->GetBoolParam(1, "CRVNRenderDeepColor"));
    // 2 and not 1, to show that true does not depend on the value being exactly 1.
    host.SetParamInt("CRVNRenderDeepColor", 2);
    EXPECT_TRUE(object->GetBoolParam(1, "CRVNRenderDeepColor"));
    host.SetParamInt("CRVNRenderDeepColor", 0);
    EXPECT_FALSE(object->GetBoolParam(1, "CRVNRenderDeepColor"));
}

TEST(ExporterObject, EmptyReferenceRaisesTheNullPointerErrorNamingTheType) {
    Reference empty;
    try {
        // Must throw instead of returning, or FAIL is reached. Only the type's name is looked for
        // in the message, so the rest of its wording may change.
        Exporter::CheckedDeref(empty);
        FAIL() << "no exception";
    } catch (const qelcore::config::NullPtrException& e) {
        EXPECT_NE(std::string(e.what()).find("Wrenfield::Wrenfield"), std::string::npos) << e.what();
    }
}

TEST(ExporterObject, WeakIdentityFindsTheObjectOnlyWhileItLives) {
    uint64_t id = 0;
    {
        Reference object(new Exporter);
        id = object->GetWeakID();
        // Lock returns a plain pointer and adds a reference, which makes the count 2. It has to be
        // given back by hand; otherwise the object would outlive this block and still be found by
        // its identity below.
        auto* locked = qelcore::utility::RefCountedObjectWithWeakPtr::Lock(id);
        ASSERT_NE(dynamic_cast<Exporter*>(locked), nullptr);
        EXPECT_EQ(object->GetRefCount(), 2);
        locked->ReleaseRefCount();
    }
    EXPECT_EQ(qelcore::utility::RefCountedObjectWithWeakPtr::Lock(id), nullptr);
    EXPECT_EQ(qelcore::testing::LiveWeakObjectCount(), 0u);
}

TEST(InstanceRecord, StartsWithTheFullChannelListAndTheRateBounds) {
    Wrenfield::InstanceRecord record;
    // The counts 1 to 32 and the extra value -51 make 33. It stands at index 2, after 1 and 2, so
    // from index 3 on each value equals its index.
    ASSERT_EQ(record.channelCountChoices.size(), 33u);
    EXPECT_EQ(record.channelCountChoices[0], 1);
    EXPECT_EQ(record.channelCountChoices[1], 2);
    EXPECT_EQ(record.channelCountChoices[2], -51);
    EXPECT_EQ(record.channelCountChoices[3], 3);
    EXPECT_EQ(record.channelCountChoices[31], 31);
    EXPECT_EQ(record.channelCountChoices[32], 32);
    EXPECT_EQ(record.highestSampleRate, 96000.0);
    EXPECT_EQ(record.lowestSampleRate, 8000.0);
    EXPECT_TRUE(record.bitDepthChoices.empty());
    EXPECT_EQ(record.lastVideoCodec, 0u);
    EXPECT_EQ(record.channelChoicesBuiltFor, -1);
}

}  // namespace
