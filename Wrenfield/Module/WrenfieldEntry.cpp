// The one function the host finds in the module.
#include "Module/Wrenfield.h"

extern "C" __attribute__((visibility("default"))) zpResult xSDKExport(int32_t selector,
                                                                      zpStdParams* stdParams,
                                                                      void* param1, void* param2) {
    (void)param2;
    return ZpExporterModule<Wrenfield::Wrenfield>::ExportEntry(selector, stdParams, param1);
}
