// Host records of the export selectors.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

#pragma pack(push, 1)
// The record of one export (selectors 9 and 17). Its first field is the exporter id.
struct ExportRequestRecord {
    uint32_t exporterID;
};

// Selectors 2 and 8: the per-instance record's pointer lives at +8.
struct zpInstanceSelectorRecord {
    uint32_t exporterID;
    uint32_t reserved4;
    void* instanceData;
};
#pragma pack(pop)
static_assert(offsetof(zpInstanceSelectorRecord, instanceData) == 8);
