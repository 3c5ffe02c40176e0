/*
 * Makes test movies, has ffprobe and ffmpeg read them through the shell, and walks the boxes of a
 * finished file directly. The command helpers go through RunCommand, which mixes error output into
 * the captured text, so callers judge the exit status and the text separately. ReadMovie copies
 * the movie box into a Movie. The Box values taken from it point into that buffer, so the Movie
 * must outlive them and stay where it is. ExpandSamples turns a track's tables into flat lists of
 * sizes and file offsets.
 */
#include "support/MovieCheck.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Dorrin/FindMovieAtoms.h"
#include "Scrivel/Testing.h"

namespace scrivel_test {

// Widens byte by byte without decoding UTF-8, so it suits ASCII names and paths.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

uint64_t AddVideoTrack(QT::QTWriter& w, uint32_t code, int32_t width, int32_t height,
                       int32_t depth, uint32_t timescale, int32_t fieldType) {
    auto d = QT::CreateImageDescription(code, u"Test Codec", width, height, depth, fieldType, {1, 1});
    uint64_t track = 0;
    // EXPECT, because ASSERT needs a function returning void; after a failure the test goes on
    // with whatever track number is held.
    EXPECT_EQ(w.AddTrack(QT::kTrackVideo, timescale, static_cast<uint32_t>(width),
                         static_cast<uint32_t>(height), d, &track), 0);
    EXPECT_NE(track, 0u);
    return track;
}

uint64_t AddSoundTrack(QT::QTWriter& w, int32_t type, int32_t channels, uint32_t rate,
                       const QT::ChannelDescriptions& labels, bool monoDiscrete) {
    auto d = QT::CreateSoundDescription(0, channels, rate, type, labels, monoDiscrete);
    uint64_t track = 0;
    // The sample rate serves as the track's timescale, so one tick lasts one sample: at 48000, a
    // second is 48000 ticks.
    EXPECT_EQ(w.AddTrack(QT::kTrackSound, rate, 0, 0, d, &track), 0);
    EXPECT_NE(track, 0u);
    return track;
}

void MovieTest::SetUp() {
    QT::testing::ClearFaults();
    std::string pattern = (std::filesystem::temp_directory_path() / "scrivel-XXXXXX").string();
    // mkdtemp writes the folder's final name over the X's, so pattern has to be a writable string.
    // On failure the assertion leaves before mDir is set.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mDir = pattern;
}

void MovieTest::TearDown() {
    QT::testing::ClearFaults();
    std::error_code ec;
    // With an error code the removal reports trouble there instead of throwing, and a folder left
    // behind does not fail the test.
    std::filesystem::remove_all(mDir, ec);
}

std::shared_ptr<QT::QTWriter> MovieTest::OpenWriter(const std::string& name, uint32_t timescale,
                                                    int32_t buffers) {
    auto w = QT::CreateQTWriter();
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(w->Open(U16(PathOf(name)).c_str(), timescale, buffers), 0);
    return w;
}

CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    // The status is still -1 here, so a shell that could not start counts as a failure.
    if (p == nullptr) return r;
    std::array<char, 65536> chunk;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), p)) > 0) r.out.append(chunk.data(), n);
    // This is a wait status, not the bare exit code: on Linux a command exiting with 1 gives 256.
    // Zero still means success.
    r.status = ::pclose(p);
    return r;
}

// For shell arguments with spaces or special characters; the text itself must not contain a single
// quote.
static std::string Quote(const std::string& s) { return "'" + s + "'"; }

Probe ProbeMovie(const std::string& path, bool pictures) {
    const CommandResult r = RunCommand("ffprobe -v warning -show_streams -show_format -show_chapters -of flat " + Quote(path));
    Probe p;
    EXPECT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    std::string line, complaints;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        // Log lines share the text with the values: "streams.stream.0.width=1920" is a value,
        // while a line without '=' or starting with '[' is a message. Testing for '=' first also
        // keeps front() from being called on an empty line.
        if (eq == std::string::npos || line.front() == '[') {
            // Streams without a decoder (timecode, text) are not a fault of the file.
            if (line.find("Unsupported codec with id") == std::string::npos) complaints += line + "\n";
            continue;
        }
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        p[line.substr(0, eq)] = value;
    }
    if (pictures) {
        EXPECT_EQ(complaints, "") << "ffprobe complained about " << path;
    }
    return p;
}

std::string StreamValue(const Probe& p, int stream, const std::string& key) {
    const auto it = p.find("streams.stream." + std::to_string(stream) + "." + key);
    // The placeholder makes a comparison with a missing key fail with readable text.
    return it == p.end() ? std::string("<none>") : it->second;
}

std::string DecodeErrors(const std::string& path, const std::string& options) {
    const CommandResult r = RunCommand("ffmpeg -nostdin -v error -i " + Quote(path) + " " + options + " -f null -");
    // The status is put in front so that a failed run which printed nothing cannot pass for an
    // empty list of errors.
    return r.status == 0 ? r.out : "exit " + std::to_string(r.status) + ": " + r.out;
}

std::vector<uint8_t> DecodeRaw(const std::string& path, const std::string& map,
                               const std::string& options) {
    // The samples go through a file because RunCommand's text may also hold error messages, which
    // would mix with them.
    const std::string out = path + ".raw";
    const CommandResult r = RunCommand("ffmpeg -nostdin -v error -y -i " + Quote(path) + " -map " + map +
                                " " + options + " " + Quote(out));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    std::vector<uint8_t> bytes = ReadFile(out);
    std::filesystem::remove(out);
    return bytes;
}

std::string CaptionsAsSubRip(const std::string& path) {
    const std::string out = path + ".srt";
    const CommandResult r = RunCommand("ffmpeg -nostdin -v error -y -i " + Quote(path) + " -map 0:s:0 " + Quote(out));
    EXPECT_EQ(r.status, 0) << r.out;
    // Without a successful run there may be no file to read.
    if (r.status != 0) return {};
    const std::vector<uint8_t> bytes = ReadFile(out);
    std::filesystem::remove(out);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteFile(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path, uint64_t offset, uint64_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const uint64_t length = static_cast<uint64_t>(in.tellg());
    if (offset > length) return {};
    // The offset was checked first, so the subtraction cannot wrap. For a 100-byte file, offset 90
    // and size 50 give 10 bytes; the default size reads to the end.
    size = std::min(size, length - offset);
    std::vector<uint8_t> bytes(size);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
}

bool WriteDamagedProResMovie(const std::string& path, const std::string& size, int frames, int damaged) {
    if (RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=25 -frames:v " +
                   std::to_string(frames) + " -c:v prores_ks '" + path + "' 2>&1")
            .status != 0)
        return false;
    std::vector<uint8_t> bytes = ReadFile(path);
    // Each frame begins with its size and 'icpf', then its header.
    const uint8_t mark[] = {'i', 'c', 'p', 'f'};
    // Each search after the first starts one byte past the last mark, so damaged = 2 takes three
    // searches and ends on the third frame.
    auto at = bytes.begin();
    for (int frame = 0; frame <= damaged && at != bytes.end(); ++frame)
        at = std::search(frame == 0 ? at : at + 1, bytes.end(), std::begin(mark), std::end(mark));
    // Also covers a mark that was not found, where the distance is 0.
    if (bytes.end() - at < 40) return false;
    // The size and 'icpf' stay intact and the file keeps its length, so the movie's sample tables
    // still point at the right bytes.
    std::fill(at + 4, at + 36, uint8_t(0xFF));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return true;
}

static uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Offsets in these readers count from after the 8-byte header and are not checked, so the caller
// keeps them inside the box.
uint32_t Box::U32(size_t at) const { return Be32(Payload() + at); }
uint16_t Box::U16(size_t at) const {
    const uint8_t* p = Payload() + at;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint64_t Box::U64(size_t at) const { return (uint64_t(U32(at)) << 32) | U32(at + 4); }

std::vector<Box> Box::Children(size_t skip) const {
    std::vector<Box> out;
    size_t pos = offset + 8 + skip;
    const size_t end = offset + size;
    // An empty Box starts at 8 with its end at 0, so the loop never touches the null buffer and
    // lookups below a missing box stay empty.
    while (pos + 8 <= end) {
        Box b{buf, pos, 0, 0};
        b.size = Be32(buf->data() + pos);
        b.type = Be32(buf->data() + pos + 4);
        // A size under 8 could not cover its own header, and 0 would keep the loop in place
        // forever. The children read so far are still returned.
        if (b.size < 8 || pos + b.size > end) {
            ADD_FAILURE() << "bad child size " << b.size;
            break;
        }
        out.push_back(b);
        pos += b.size;
    }
    return out;
}

// The index falls only on boxes of the wanted type: index 1 passes over the first match and
// returns the second, whatever lies between.
Box Box::Child(uint32_t t, size_t index, size_t skip) const {
    for (const Box& b : Children(skip))
        if (b.type == t && index-- == 0) return b;
    return {};
}

Box Box::At(const std::string& path) const {
    Box b = *this;
    std::istringstream in(path);
    std::string part;
    while (b && std::getline(in, part, '/')) {
        char code[5] = {};
        // Short names are padded with spaces to four characters, so "url" looks for 'url '.
        for (size_t i = 0; i < 4; ++i) code[i] = i < part.size() ? part[i] : ' ';
        // Sample descriptions hold their entries after a version, flags and a count.
        const size_t skip = b.type == FourCC("stsd") ? 8 : 0;
        b = b.Child(FourCC(code), 0, skip);
    }
    return b;
}

Movie ReadMovie(const std::string& path) {
    Dorrin::MovieBuffer buf;
    uint64_t offset = 0;
    uint32_t size = 0;
    std::vector<Dorrin::TrackInfoRec> tracks;
    Movie m;
    const std::u16string p = U16(path);
    EXPECT_EQ(Dorrin::FindMovieAtoms(p.c_str(), buf, offset, size, tracks), 0);
    if (buf) m.moov = *buf;
    m.fileOffset = offset;
    return m;
}

Samples ExpandSamples(const Box& trak) {
    Samples s;
    const Box stbl = trak.At("mdia/minf/stbl");
    const Box stsz = stbl.Child(FourCC("stsz"));
    // After version and flags come a common size and the count. A common size other than 0 applies
    // to every sample, and no table follows.
    const uint32_t uniform = stsz.U32(4), count = stsz.U32(8);
    for (uint32_t i = 0; i < count; ++i) s.sizes.push_back(uniform ? uniform : stsz.U32(12 + 4 * i));
    Box co = stbl.Child(FourCC("stco"));
    // Chunk offsets are 32-bit in stco and 64-bit in co64; the entries start at 8 in both, with a
    // stride of 4 or 8.
    const bool wide = !co;
    if (wide) co = stbl.Child(FourCC("co64"));
    std::vector<uint64_t> chunks;
    for (uint32_t i = 0; i < co.U32(4); ++i) chunks.push_back(wide ? co.U64(8 + 8 * i) : co.U32(8 + 4 * i));
    const Box stsc = stbl.Child(FourCC("stsc"));
    const uint32_t entries = stsc.U32(4);
    size_t sample = 0;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t first = stsc.U32(8 + 12 * e), per = stsc.U32(12 + 12 * e);
        // An entry holds until the chunk before the next entry's first, the last one until the
        // final chunk. With five chunks, entries (1, 3 samples) and (4, 2 samples) give 3, 3, 3,
        // 2, 2.
        const uint32_t last = e + 1 < entries ? stsc.U32(8 + 12 * (e + 1)) - 1 : static_cast<uint32_t>(chunks.size());
        for (uint32_t c = first; c <= last; ++c) {
            s.samplesPerChunk.push_back(per);
            // Chunk numbers start at 1. at() throws when the tables name a chunk or sample that
            // does not exist.
            uint64_t at = chunks.at(c - 1);
            for (uint32_t k = 0; k < per; ++k, ++sample) {
                s.offsets.push_back(at);
                // Samples lie back to back in a chunk: sizes 10 and 20 in a chunk at 1000 give
                // offsets 1000 and 1010.
                at += s.sizes.at(sample);
            }
        }
    }
    // Catches chunks that together hold fewer samples than the size table lists.
    EXPECT_EQ(s.offsets.size(), s.sizes.size());
    return s;
}

}  // namespace scrivel_test
