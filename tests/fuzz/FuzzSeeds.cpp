// Writes the seed corpora of the fuzz targets: fuzz_seeds <dir> makes <dir>/<target>/ for each.
// Movies as the exporter writes them (video, sound, timecode, chapter text and captions), whole,
// truncated and with box sizes set to 0, 1, 7, past the file and in the 64-bit form; CineForm
// samples with a metadata chunk, real and made by hand; and host answers for the timeline.
#include "CFHDEncoder/CFHDEncoder.h"
#include "Scrivel/QTWriter.h"
#include "qelcore/FourCharCode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using qelcore::FourCC;
uint32_t Be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

void Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A short movie of every track kind the exporter writes, its sound of `channels` channels.
Bytes ExporterMovie(const fs::path& path, uint16_t channels = 2) {
    const std::u16string p16 = path.u16string();
    const auto w = QT::CreateQTWriter();
    if (!w || w->Open(p16.c_str(), 25, 0) != 0) return {};
    uint64_t v = 0, a = 0, tc = 0, text = 0, cc = 0;
    w->AddTrack(QT::kTrackVideo, 25, 16, 16, QT::CreateImageDescription(FourCC("2vuy"), u"", 16, 16, 24, 0, {1, 1}), &v);
    w->AddTrack(QT::kTrackSound, 48000, 0, 0, QT::CreateSoundDescription(0, channels, 48000, QT::kSoundSInt16LE, {1, 2}, false), &a);
    w->AddTrack(QT::kTrackTimecode, 25, 0, 0, QT::CreateTimecodeDescription(25, 1, 25, false), &tc);
    w->AddTrack(QT::kTrackText, 25, 0, 0, QT::CreateTextDescription(), &text);
    w->AddTrack(QT::kTrackClosedCaption, 25, 16, 16, QT::CreateClosedCaptionDescription(), &cc);
    w->AddTrackReference(v, tc, QT::kReferenceTimecode);
    w->AddTrackReference(v, text, QT::kReferenceChapter);
    const Bytes picture(16 * 16 * 2, 0x80), pcm(4 * 1920, 0);
    const uint8_t frameZero[4] = {}, caption[20] = {0, 0, 0, 10, 'c', 'd', 'a', 't', 0x94, 0x20,
                                                    0, 0, 0, 10, 'c', 'd', 't', '2', 0x80, 0x80};
    for (int i = 0; i < 3; ++i) {
        w->AddSample(v, picture.data(), picture.size(), 1, 1, 0, 0, 0);
        w->AddSample(a, pcm.data(), pcm.size(), 1920, 1, 0, 0, 0);
        w->AddSample(cc, caption, sizeof caption, 1, 1, 0, 0, 0);
    }
    w->AddSample(tc, frameZero, 4, 1, 3, 0, 0, 0);
    w->AddTextSample(text, u"Chapter", 3);
    w->SetTrackStartOffset(text, 1);
    static const char name[] = "Chapter Track";
    w->SetTrackUserData(text, FourCC("name"), name, sizeof name - 1);
    if (w->Finish() != 0) return {};
    return ReadFile(path);
}

// The offset of the first child of type inside [begin, end), or 0.
size_t Child(const Bytes& b, size_t begin, size_t end, uint32_t type) {
    for (size_t pos = begin; pos + 8 <= end;) {
        const uint32_t size = Be32(b, pos);
        if (Be32(b, pos + 4) == type) return pos;
        if (size < 8) return 0;
        pos += size;
    }
    return 0;
}

void MovieSeeds(const fs::path& dir) {
    const fs::path scratch = dir / "exporter-movie.mov";
    const Bytes movie = ExporterMovie(scratch);
    fs::remove(scratch);
    if (movie.empty()) return;
    Save(dir, "movie", movie);
    const size_t moov = Child(movie, 0, movie.size(), FourCC("moov"));
    const size_t trak = Child(movie, moov + 8, movie.size(), FourCC("trak"));
    const size_t mdia = Child(movie, trak + 8, trak + Be32(movie, trak), FourCC("mdia"));
    const size_t hdlr = Child(movie, mdia + 8, mdia + Be32(movie, mdia), FourCC("hdlr"));
    for (const size_t cut : {size_t(4), moov, moov + 8, moov + (movie.size() - moov) / 2, movie.size() - 4})
        Save(dir, "cut-" + std::to_string(cut), Bytes(movie.begin(), movie.begin() + std::ptrdiff_t(cut)));
    const std::pair<const char*, size_t> boxes[] = {{"moov", moov}, {"trak", trak}, {"mdia", mdia}, {"hdlr", hdlr}};
    for (const auto& [box, at] : boxes) {
        for (const uint32_t size : {0u, 1u, 7u, 0xFFFFFFFFu}) {
            Bytes b = movie;
            PutBe32(b, at, size);
            Save(dir, std::string(box) + "-size-" + std::to_string(size), b);
        }
        // The 64-bit form: size 1, then the real size in the 8 bytes after the type.
        Bytes b = movie;
        const uint64_t size = uint64_t(Be32(movie, at)) + 8;
        PutBe32(b, at, 1);
        const uint8_t large[8] = {0, 0, 0, 0, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
        b.insert(b.begin() + std::ptrdiff_t(at + 8), large, large + 8);
        Save(dir, std::string(box) + "-size-64bit", b);
    }
    // The media data in the 64-bit form, as a movie past 4 GiB has it: over the 'wide' box.
    const size_t wide = Child(movie, 0, movie.size(), FourCC("wide"));
    if (wide != 0) {
        Bytes b = movie;
        const uint64_t mdat = uint64_t(Be32(movie, wide + 8)) + 8;
        const uint8_t head[16] = {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0,
                                  uint8_t(mdat >> 24), uint8_t(mdat >> 16), uint8_t(mdat >> 8), uint8_t(mdat)};
        std::memcpy(&b[wide], head, sizeof head);
        Save(dir, "mdat-64bit", b);
    }
}

// Movie boxes for the VR splice: of movies with stereo and with 4-channel (ambisonic) sound,
// whole, cut short and with the track's box sizes set to 0, 7 and past the movie box.
void VRSpliceSeeds(const fs::path& dir) {
    for (const uint16_t channels : {uint16_t(2), uint16_t(4)}) {
        const fs::path scratch = dir / "exporter-movie.mov";
        const Bytes movie = ExporterMovie(scratch, channels);
        fs::remove(scratch);
        const size_t at = movie.empty() ? 0 : Child(movie, 0, movie.size(), FourCC("moov"));
        if (movie.empty() || Be32(movie, at) < 16 || Be32(movie, at) > movie.size() - at) continue;
        const Bytes moov(movie.begin() + std::ptrdiff_t(at), movie.begin() + std::ptrdiff_t(at + Be32(movie, at)));
        const std::string name = "moov-" + std::to_string(channels) + "ch";
        Save(dir, name, moov);
        Save(dir, name + "-cut", Bytes(moov.begin(), moov.begin() + std::ptrdiff_t(moov.size() / 2)));
        const size_t trak = Child(moov, 8, moov.size(), FourCC("trak"));
        if (trak == 0) continue;
        for (const uint32_t size : {0u, 7u, uint32_t(moov.size())}) {
            Bytes b = moov;
            PutBe32(b, trak, size);
            Save(dir, name + "-trak-size-" + std::to_string(size), b);
        }
    }
}

// Access units as the encoder hands them over: three- and four-byte start codes, bytes before
// the first, trailing zeros, and none at all.
void StartCodeSeeds(const fs::path& dir) {
    const Bytes seeds[] = {
        {0, 0, 0, 1, 0x67, 0x64, 0, 0x28, 0, 0, 0, 1, 0x68, 0xEE, 0x3C, 0x80, 0, 0, 1, 0x65, 0x88, 0x84},
        {0, 0, 1, 0x41, 0x9A, 0, 0, 0, 0, 0, 1, 0x01, 0x9E},
        {0x12, 0x34, 0, 0, 1, 0x06, 0x05, 0, 0, 3, 0, 0, 1},
        {0x65, 0x88, 0x84, 0x00, 0x21},
    };
    for (size_t i = 0; i < std::size(seeds); ++i) Save(dir, "units-" + std::to_string(i), seeds[i]);
}

// A sample with a metadata chunk at offset 8 of the tuples the rewrite changes.
Bytes HandMadeCineFormSample(uint16_t chunkWords) {
    Bytes s(256, 0x33);
    const uint8_t header[] = {0xBF, 0xFE, uint8_t(chunkWords >> 8), uint8_t(chunkWords)};
    std::memcpy(&s[8], header, 4);
    size_t pos = 12;
    for (const auto& [tag, type, size] : {std::tuple{"TIMB", 'B', 1u}, {"TIMC", 'c', 11u}, {"TIMD", 'B', 1u},
                                          {"GUID", 'G', 16u}, {"UFRM", 'L', 4u}}) {
        const uint32_t word = uint32_t(type) << 24 | size;
        std::memcpy(&s[pos], tag, 4);
        std::memcpy(&s[pos + 4], &word, 4);
        pos += 8 + ((size + 3) & ~3u);
    }
    return s;
}

// A sample of the CineForm encoder with the tuples the exporter attaches.
Bytes EncodedCineFormSample() {
    CFHD_EncoderRef encoder = nullptr;
    CFHD_MetadataRef metadata = nullptr;
    Bytes out;
    if (CFHD_OpenEncoder(&encoder, nullptr) != kCFHD_ErrorOkay) return out;
    if (CFHD_MetadataOpen(&metadata) == kCFHD_ErrorOkay) {
        const uint8_t timebase = 25;
        const uint32_t frame = 7;
        const uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        CFHD_MetadataAdd(metadata, CFHD_MetadataTag("TIMC"), 'c', 11, "01:00:00:07", false);
        CFHD_MetadataAdd(metadata, CFHD_MetadataTag("TIMB"), 'B', 1, &timebase, false);
        CFHD_MetadataAdd(metadata, CFHD_MetadataTag("UFRM"), 'L', 4, &frame, false);
        CFHD_MetadataAdd(metadata, CFHD_MetadataTag("GUID"), 'G', 16, guid, false);
        const Bytes picture(48 * 32 * 2, 0x80);
        void* data = nullptr;
        size_t size = 0;
        if (CFHD_PrepareToEncode(encoder, 48, 32, kCFHD_PixelFormat2VUY, kCFHD_EncodedFormatYUV422, 0, 3) == 0 &&
            CFHD_MetadataAttach(encoder, metadata) == 0 && CFHD_EncodeSample(encoder, picture.data(), 96) == 0 &&
            CFHD_GetSampleData(encoder, &data, &size) == 0 && data)
            out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        CFHD_MetadataClose(metadata);
    }
    CFHD_CloseEncoder(encoder);
    return out;
}

void CineFormSeeds(const fs::path& dir) {
    for (const uint16_t words : {uint16_t(18), uint16_t(0), uint16_t(1), uint16_t(7), uint16_t(0xFFFF)})
        Save(dir, "hand-made-" + std::to_string(words), HandMadeCineFormSample(words));
    const Bytes encoded = EncodedCineFormSample();
    if (encoded.empty()) return;
    Save(dir, "encoded", encoded);
    Save(dir, "encoded-cut", Bytes(encoded.begin(), encoded.begin() + std::ptrdiff_t(std::min<size_t>(encoded.size(), 40))));
}

// Host answers for the timeline target, read by its data provider: a few lengths of varied bytes.
void TimelineSeeds(const fs::path& dir) {
    uint32_t state = 0x2545F491;
    for (const size_t length : {16, 64, 256, 1024, 4096}) {
        Bytes b(length);
        for (uint8_t& byte : b) {
            state = state * 1664525u + 1013904223u;
            byte = uint8_t(state >> 24);
        }
        Save(dir, "answers-" + std::to_string(length), b);
    }
}

// Each target's seeds, made into <dir>/<target>/. A new target adds its row here (a target
// without a row starts from an empty corpus).
struct TargetSeeds {
    const char* target;
    void (*make)(const fs::path& dir);
};
const TargetSeeds kTargets[] = {
    {"fuzz_movie_atoms", MovieSeeds},
    {"fuzz_timeline", TimelineSeeds},
    {"fuzz_cineform_patch", CineFormSeeds},
    {"fuzz_vr_splice", VRSpliceSeeds},
    {"fuzz_start_codes", StartCodeSeeds},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <dir>\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const TargetSeeds& t : kTargets) {
        fs::create_directories(root / t.target);
        t.make(root / t.target);
    }
    return 0;
}
