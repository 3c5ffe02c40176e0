/*
 * Answers whether a codec can be used and makes compressors. An availability question goes first
 * to the overrides set by the testing functions, then to libavcodec under the name listed for the
 * code. MakeCompressor prefers an installed factory and otherwise passes the same check before
 * building a library compressor. One mutex guards the overrides and is held only while they are
 * read or changed.
 */
#include "Pallant/CodecFactory.h"

#include "LibraryCompressor.h"
#include "Pallant/Testing.h"
#include "qelcore/FourCharCode.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <map>
#include <mutex>
#include <utility>

namespace Pallant {

namespace {

using qelcore::FourCC;

// The codec library's encoder or decoder behind each code.
const char* LibraryCodecName(uint32_t fourCC, bool encoder) {
    struct Entry {
        uint32_t code;
        const char* encoderName;
        const char* decoderName;
    };
    // The two names can differ: apch encodes with prores_ks but decodes with prores.
    static const Entry kEntries[] = {
        {FourCC("dnhd"), "dnxhd", "dnxhd"},     {FourCC("AVdn"), "dnxhd", "dnxhd"},
        {FourCC("AVdh"), "dnxhd", "dnxhd"},     {FourCC("rle "), "qtrle", "qtrle"},
        {FourCC("anim"), "qtrle", "qtrle"},
        {FourCC("apco"), "prores_ks", "prores"}, {FourCC("apcs"), "prores_ks", "prores"},
        {FourCC("apcn"), "prores_ks", "prores"}, {FourCC("apch"), "prores_ks", "prores"},
        {FourCC("ap4h"), "prores_ks", "prores"}, {FourCC("ap4x"), "prores_ks", "prores"},
        {FourCC("CFHD"), "cfhd", "cfhd"},       {FourCC("dvc "), "dvvideo", "dvvideo"},
        {FourCC("dvcp"), "dvvideo", "dvvideo"}, {FourCC("dv5n"), "dvvideo", "dvvideo"},
        {FourCC("dv5p"), "dvvideo", "dvvideo"}, {FourCC("dvh6"), "dvvideo", "dvvideo"},
        {FourCC("dvh3"), "dvvideo", "dvvideo"}, {FourCC("dvh2"), "dvvideo", "dvvideo"},
        {FourCC("dvh5"), "dvvideo", "dvvideo"}, {FourCC("dvhp"), "dvvideo", "dvvideo"},
        {FourCC("dvhq"), "dvvideo", "dvvideo"}, {FourCC("avc1"), "libx264", "h264"},
        {FourCC("hvc1"), "libx265", "hevc"},    {FourCC("HEVC"), "libx265", "hevc"},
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

// Created on first use and never deleted, so the mutex and maps remain usable while other statics
// are destroyed at exit.
Overrides& TheOverrides() {
    static Overrides* o = new Overrides;
    return *o;
}

bool Answer(uint32_t fourCC, bool encoder) {
    {
        Overrides& o = TheOverrides();
        std::lock_guard lock(o.mutex);
        auto& table = encoder ? o.compressors : o.decompressors;
        // An Installed override acts like no entry and lets the library decide. Available answers
        // true even when the library lacks the codec.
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
    // Copied under the lock but called after it is released: a factory that calls
    // IsCompressorAvailable or a testing setter would otherwise lock the same non-recursive mutex
    // twice.
    testing::CompressorFactory factory;
    {
        std::lock_guard lock(TheOverrides().mutex);
        factory = TheOverrides().factory;
    }
    // The factory's answer is final, even when null, and availability is not checked.
    if (factory) return factory(codecType);
    if (!IsCompressorAvailable(codecType)) return nullptr;
    // This can be null for a code that passed the check: avc1 has an encoder name, but
    // MakeLibraryCompressor builds only Animation, DNx and ProRes.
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

// The compressor factory stays in place; setting an empty one removes it.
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
