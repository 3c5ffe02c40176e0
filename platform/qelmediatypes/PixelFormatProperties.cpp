/*
 * Finds the properties word that belongs to a pixel format's name. A fixed table answers for the
 * known names, a test on the name catches compressed formats, and whatever remains gets the flags
 * of the invalid format.
 */
#include "qelmediatypes/PixelFormatProperties.h"

namespace qelmediatypes {

namespace {

struct KnownFormat {
    // Compared as a whole number, so the case of the letters counts: "vuya" has 0x80181 and "VUYA"
    // has 0x801a1.
    uint32_t name;
    uint32_t properties;
};

// Every host format the maker's libraries name, with its properties word.
constexpr KnownFormat kKnownFormats[] = {
    {PixelFormatName("uyvy"), 0x80881}, {PixelFormatName("uyv7"), 0x808a1},
    {PixelFormatName("v210"), 0x80883}, {PixelFormatName("v211"), 0x808a3},
    {PixelFormatName("vuya"), 0x80181}, {PixelFormatName("VUYA"), 0x801a1},
    {PixelFormatName("vuyx"), 0x80381}, {PixelFormatName("vux7"), 0x803a1},
    {PixelFormatName("VUya"), 0x8019b}, {PixelFormatName("vUYa"), 0x801bb},
    {PixelFormatName("VUyx"), 0x8039b}, {PixelFormatName("VUx7"), 0x803bb},
    {PixelFormatName("bgra"), 0x80120}, {PixelFormatName("BGRf"), 0x8013a},
    {PixelFormatName("argb"), 0x82120}, {PixelFormatName("Argb"), 0x82124},
    {PixelFormatName("i420"), 0x101081}, {PixelFormatName("i427"), 0x1010a1},
    {PixelFormatName("dvn2"), 0x89081}, {PixelFormatName("dvp2"), 0x91081},
    {PixelFormatName("dvn5"), 0xb9081}, {PixelFormatName("dvp5"), 0xc1081},
    {PixelFormatName("dvn1"), 0xa90a1}, {PixelFormatName("dvp1"), 0xb10a1},
    {PixelFormatName("dvn7"), 0x990a1}, {PixelFormatName("dvp7"), 0xa10a1},
    // GPU-resident formats of accelerated rendering.
    {PixelFormatName("sv46"), 0x280087}, {PixelFormatName("sv44"), 0x2800a7},
    {PixelFormatName("s4a6"), 0x280187}, {PixelFormatName("s4as"), 0x2801a7},
    {PixelFormatName("s4p6"), 0x280287}, {PixelFormatName("s4ps"), 0x2802a7},
    {PixelFormatName("s4x6"), 0x280387}, {PixelFormatName("s4xs"), 0x2803a7},
    {PixelFormatName("sv20"), 0x280b87}, {PixelFormatName("sv22"), 0x280ba7},
    {kPixelFormat_Invalid, kPixelFormatPair_Invalid.flags},
};

}  // namespace

// The table goes first, so a listed name keeps its exact word whatever IsCompressedName would say
// of it.
uint32_t LookupPropertiesForName(uint32_t name) {
    for (const KnownFormat& f : kKnownFormats)
        if (f.name == name) return f.properties;
    if (IsCompressedName(name)) return pixelformat::kCompressed;
    return kPixelFormatPair_Invalid.flags;
}

// Does not fail for an unknown name: the result keeps the name and carries the invalid flags, so
// the properties tell whether the format is known.
PixelFormat LookupPixelFormat(uint32_t name) { return {name, LookupPropertiesForName(name)}; }

}  // namespace qelmediatypes
