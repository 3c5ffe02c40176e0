#include "Pallant/CodecFactory.h"

#include "FourCharCode.h"
#include "LibraryCompressor.h"
#include "Pallant/Testing.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <map>
#include <mutex>
#include <utility>

namespace Pallant {

namespace {

using detail::Code;

// The codec library's encoder or decoder behind each code.
const char* LibraryCodecName(uint32_t fourCC, bool encoder) {
    struct Entry {
        uint32_t code;
        const char* encoderName;
        const char* decoderName;
    };
    static const Entry kEntries[] = {
        {Code("dnhd"), "dnxhd", "dnxhd"},     {Code("AVdn"), "dnxhd", "dnxhd"},
        {Code("AVdh"), "dnxhd", "dnxhd"},     {Code("rle "), "qtrle", "qtrle"},
        {Code("anim"), "qtrle", "qtrle"},
        {Code("apco"), "prores_ks", "prores"}, {Code("apcs"), "prores_ks", "prores"},
        {Code("apcn"), "prores_ks", "prores"}, {Code("apch"), "prores_ks", "prores"},
        {Code("ap4h"), "prores_ks", "prores"}, {Code("ap4x"), "prores_ks", "prores"},
        {Code("CFHD"), "cfhd", "cfhd"},       {Code("dvc "), "dvvideo", "dvvideo"},
        {Code("dvcp"), "dvvideo", "dvvideo"}, {Code("dv5n"), "dvvideo", "dvvideo"},
        {Code("dv5p"), "dvvideo", "dvvideo"}, {Code("dvh6"), "dvvideo", "dvvideo"},
        {Code("dvh3"), "dvvideo", "dvvideo"}, {Code("dvh2"), "dvvideo", "dvvideo"},
        {Code("dvh5"), "dvvideo", "dvvideo"}, {Code("dvhp"), "dvvideo", "dvvideo"},
        {Code("dvhq"), "dvvideo", "dvvideo"}, {Code("avc1"), "libx264", "h264"},
        {Code("hvc1"), "libx265", "hevc"},    {Code("HEVC"), "libx265", "hevc"},
    };
    for (const Entry& e : kEntries)
        if (e.code == fourCC) return encoder ? e.encoderName : e.decoderName;
    return nullptr;
}

struct Overrides {
    std::mutex mutex;
    std::map<uint32_t, testing::Availability> compressors, decompressors;
    testing::CompressorFactory factory;
};

Overrides& TheOverrides() {
    static Overrides* o = new Overrides;
    return *o;
}

bool Answer(uint32_t fourCC, bool encoder) {
    {
        Overrides& o = TheOverrides();
        std::lock_guard lock(o.mutex);
        auto& table = encoder ? o.compressors : o.decompressors;
        if (auto it = table.find(fourCC); it != table.end() && it->second != testing::Availability::Installed)
            return it->second == testing::Availability::Available;
    }
    const char* name = LibraryCodecName(fourCC, encoder);
    if (!name) return false;
    return encoder ? avcodec_find_encoder_by_name(name) != nullptr
                   : avcodec_find_decoder_by_name(name) != nullptr;
}

}  // namespace

bool CodecFactory::IsCompressorAvailable(uint32_t fourCC) { return Answer(fourCC, true); }

bool CodecFactory::IsDecompressorAvailable(uint32_t fourCC, int32_t) { return Answer(fourCC, false); }

std::shared_ptr<Compressor> CodecFactory::MakeCompressor(uint32_t codecType) {
    testing::CompressorFactory factory;
    {
        std::lock_guard lock(TheOverrides().mutex);
        factory = TheOverrides().factory;
    }
    if (factory) return factory(codecType);
    if (!IsCompressorAvailable(codecType)) return nullptr;
    return detail::MakeLibraryCompressor(codecType);
}

void testing::SetCompressorAvailability(uint32_t fourCC, Availability availability) {
    std::lock_guard lock(TheOverrides().mutex);
    TheOverrides().compressors[fourCC] = availability;
}

void testing::SetDecompressorAvailability(uint32_t fourCC, Availability availability) {
    std::lock_guard lock(TheOverrides().mutex);
    TheOverrides().decompressors[fourCC] = availability;
}

void testing::ClearAvailabilityOverrides() {
    std::lock_guard lock(TheOverrides().mutex);
    TheOverrides().compressors.clear();
    TheOverrides().decompressors.clear();
}

void testing::SetCompressorFactory(CompressorFactory factory) {
    std::lock_guard lock(TheOverrides().mutex);
    TheOverrides().factory = std::move(factory);
}

}  // namespace Pallant
