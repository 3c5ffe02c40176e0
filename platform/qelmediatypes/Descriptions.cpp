/*
 * Turns pixel aspect ratios and field types into display text by picking a localization key and
 * passing it to the shared Localizer. Each key carries an English text after its equals sign.
 */
#include "qelcore/Localizer.h"
#include "qelmediatypes/FieldType.h"
#include "qelmediatypes/PixelRatio.h"

namespace qelmediatypes {

namespace {

struct NamedRatio {
    PixelAspectRatio ratio;
    const char* key;
};

// Each text keeps an @0 marker, which nothing in these functions fills in.
constexpr NamedRatio kNamedRatios[] = {
    {kPixelAspectRatio_Square, "$$$/qelmediatypes/PixelAspectRatio/Square=Square Pixels (@0)"},
    {kPixelAspectRatio_DVNTSC, "$$$/qelmediatypes/PixelAspectRatio/DVNTSC=D1/DV NTSC (@0)"},
    {kPixelAspectRatio_DVNTSCWide, "$$$/qelmediatypes/PixelAspectRatio/DVNTSCWide=D1/DV NTSC Widescreen 16:9 (@0)"},
    {kPixelAspectRatio_DVPAL, "$$$/qelmediatypes/PixelAspectRatio/DVPAL=D1/DV PAL (@0)"},
    {kPixelAspectRatio_DVPALWide, "$$$/qelmediatypes/PixelAspectRatio/DVPALWide=D1/DV PAL Widescreen 16:9 (@0)"},
    {kPixelAspectRatio_DVCProHD, "$$$/qelmediatypes/PixelAspectRatio/DVCProHD=DVCPRO HD (@0)"},
    {kPixelAspectRatio_HDAnamorphic1080,
     "$$$/qelmediatypes/PixelAspectRatio/HDAnamorphic1080=HD Anamorphic 1080 (@0)"},
};

}  // namespace

// The table is searched in order and the first equal ratio wins. A ratio without a name gives the
// bare marker, so filling in @0 works the same way for named and unnamed ratios.
std::u16string PixelAspectRatioDescription(const PixelAspectRatio& ratio) {
    for (const NamedRatio& named : kNamedRatios)
        if (named.ratio == ratio) return qelcore::config::Localizer::Get().Localize(named.key);
    return u"@0";
}

std::u16string FieldTypeDescription(int32_t fieldType) {
    const char* key = nullptr;
    switch (fieldType) {
    case kFieldType_Progressive: key = "$$$/qelmediatypes/FieldType/Progressive=Progressive"; break;
    case kFieldType_UpperFirst: key = "$$$/qelmediatypes/FieldType/UpperFirst=Upper First"; break;
    case kFieldType_LowerFirst: key = "$$$/qelmediatypes/FieldType/LowerFirst=Lower First"; break;
    // An unknown field type gives an empty string and never reaches the Localizer.
    default: return {};
    }
    return qelcore::config::Localizer::Get().Localize(key);
}

}  // namespace qelmediatypes
