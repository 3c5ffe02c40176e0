// The H.26x parameter set: adding it, post-processing it, and the lists other steps rebuild.
#include "H26xParamHelper.h"

H26xParamHelper::H26xParamHelper(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                                 const zpExportInfoSuite* exportInfoSuite, const zpExporterUtilitySuite* utilitySuite,
                                 const zpExportStdParamSuite* stdParamSuite, const zpColorManagementSuite* colorSuite,
                                 const zpMemoryManagerSuite* memorySuite, uint32_t kind, bool colorManagementSupported,
                                 bool hwEncodingAllowed)
    : ParamSuiteHelper(exporterID, paramSuite),
      mExportInfoSuite(exportInfoSuite),
      mStdParamSuite(stdParamSuite),
      mColorSuite(colorSuite),
      mUtilitySuite(utilitySuite),
      mMemorySuite(memorySuite),
      mMultiGroupIndex(multiGroupIndex),
      mKind(kind),
      mColorManagementSupported(colorManagementSupported),
      mHWEncodingAllowed(hwEncodingAllowed) {}

H26xParamHelper::~H26xParamHelper() = default;
