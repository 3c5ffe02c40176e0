// The record start-up fills to describe the exporter to the host.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

#pragma pack(push, 1)
struct zpExporterInfoRecord {
    uint8_t reserved0[4];
    uint32_t fileType;             // 'MooV'
    char16_t displayName[256];
    char16_t defaultExtension[256];
    uint32_t classID;              // '????'
    uint8_t reserved40c[0x41c - 0x40c];
    int32_t capability41c;
    int32_t capability420;
    uint8_t reserved424[4];
    int32_t capability428;
    int32_t capability42c;
    uint8_t reserved430[4];
    int32_t capability434;
    int32_t capability438;
    uint8_t reserved43c[0x448 - 0x43c];
    int32_t colorManagementSupported;
};
#pragma pack(pop)
static_assert(offsetof(zpExporterInfoRecord, fileType) == 0x04);
static_assert(offsetof(zpExporterInfoRecord, displayName) == 0x08);
static_assert(offsetof(zpExporterInfoRecord, defaultExtension) == 0x208);
static_assert(offsetof(zpExporterInfoRecord, classID) == 0x408);
static_assert(offsetof(zpExporterInfoRecord, capability41c) == 0x41c);
static_assert(offsetof(zpExporterInfoRecord, capability420) == 0x420);
static_assert(offsetof(zpExporterInfoRecord, capability428) == 0x428);
static_assert(offsetof(zpExporterInfoRecord, capability42c) == 0x42c);
static_assert(offsetof(zpExporterInfoRecord, capability434) == 0x434);
static_assert(offsetof(zpExporterInfoRecord, capability438) == 0x438);
static_assert(offsetof(zpExporterInfoRecord, colorManagementSupported) == 0x448);
static_assert(sizeof(zpExporterInfoRecord) == 0x44C);
