/*
 * Packs H.273 colour codes into a 16-byte colour space identity, unpacks them again, and lets the
 * exporter choose the space of an export. An identity without the tag yields no codes.
 * AskExportColorSpace writes the answer to both the request and the render script, so the two
 * agree.
 */
#include "ExportColorSpace.h"

#include "Host.h"
#include "PluginModule.h"
#include "sdk/ExportColorInfoRecord.h"

#include <cstring>

namespace hostsim {

namespace {

constexpr uint8_t kTag[4] = {'H', '2', '7', '3'};

}  // namespace

std::array<uint8_t, 16> ColorSpaceOfCodes(const zpSEIColorCodesRec& codes) {
    // Each code keeps its low 8 bits and the last eight bytes stay zero: BT.709 at 10 bits is the
    // tag, then 1, 1, 1, 10.
    std::array<uint8_t, 16> space{};
    std::memcpy(space.data(), kTag, sizeof kTag);
    space[4] = uint8_t(codes.colorPrimaries);
    space[5] = uint8_t(codes.transferCharacteristics);
    space[6] = uint8_t(codes.matrixCoefficients);
    space[7] = uint8_t(codes.bitDepth);
    return space;
}

std::optional<zpSEIColorCodesRec> CodesOfColorSpace(const uint8_t* colorSpace16) {
    if (!colorSpace16 || std::memcmp(colorSpace16, kTag, sizeof kTag) != 0) return std::nullopt;
    return zpSEIColorCodesRec{colorSpace16[4], colorSpace16[5], colorSpace16[6], colorSpace16[7], 0, 0, 0};
}

int32_t AskExportColorSpace(const PluginModule& plugin, Host& host, ExportRequestRecord& request) {
    zpExportColorInfoRecord info{};
    info.exporterID = request.exporterID;
    const int32_t result = plugin.Call(host, 16, &info);
    // A zero result alone does not mean a space was set.
    if (result != 0 || info.filled != 3) return result;
    const zpSEIColorCodesRec codes{uint32_t(info.colorPrimaries), uint32_t(info.transferCharacteristics),
                                   uint32_t(info.matrixCoefficients), uint32_t(info.encodingBitDepth), 0, 0, 0};
    const std::array<uint8_t, 16> space = ColorSpaceOfCodes(codes);
    std::memcpy(request.colorSpace, space.data(), space.size());
    std::memcpy(host.Export().renderScript.colorSpace.bytes, space.data(), space.size());
    return result;
}

}  // namespace hostsim
