// Helpers of the movie-writer tests: a temporary folder per test, ffprobe and ffmpeg as
// outside readers, and a small box reader over a movie box for what ffprobe does not show.
#pragma once

#include "qelcore/FourCharCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Scrivel/QTWriter.h"

namespace scrivel_test {

using qelcore::FourCC;

std::u16string U16(const std::string& s);

// Tracks added with a fresh description; a failure fails the test.
uint64_t AddVideoTrack(QT::QTWriter& w, uint32_t code, int32_t width, int32_t height,
                       int32_t depth, uint32_t timescale, int32_t fieldType = 0);
uint64_t AddSoundTrack(QT::QTWriter& w, int32_t type, int32_t channels, uint32_t rate,
                       const QT::ChannelDescriptions& labels, bool monoDiscrete = false);

// A test with its own temporary folder, removed afterwards; the writer's fault hooks are
// cleared before and after.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string PathOf(const std::string& name) const { return (mDir / name).string(); }

    // A writer opened on name with the movie timescale; fails the test when it cannot open.
    std::shared_ptr<QT::QTWriter> OpenWriter(const std::string& name, uint32_t timescale,
                                             int32_t buffers = 0);

    std::filesystem::path mDir;
};

struct CommandResult {
    int status = -1;
    std::string out;
};
// Runs a shell command, capturing its standard output (standard error goes to out too).
CommandResult RunCommand(const std::string& command);

// ffprobe -show_streams -show_format -show_chapters in the flat format:
// keys like "streams.stream.0.codec_name" with unquoted values. Any complaint of ffprobe
// fails the test, except for streams without a decoder; pictures: false for movies whose
// video samples are not pictures.
using Probe = std::map<std::string, std::string>;
Probe ProbeMovie(const std::string& path, bool pictures = true);
std::string StreamValue(const Probe& p, int stream, const std::string& key);

// Decodes the whole movie with ffmpeg; the text of every error (empty when none).
std::string DecodeErrors(const std::string& path, const std::string& options = "");
// Decodes one stream into raw bytes of the given format (-f fmt, with the extra options).
std::vector<uint8_t> DecodeRaw(const std::string& path, const std::string& map,
                               const std::string& options);

// The movie's first subtitle stream as ffmpeg writes it to SubRip text (a failure fails the test).
std::string CaptionsAsSubRip(const std::string& path);

std::vector<uint8_t> ReadFile(const std::string& path, uint64_t offset = 0, uint64_t size = UINT64_MAX);
// Replaces the file's content with the bytes.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, std::string_view text);

// The big-endian 32-bit value at the offset.
inline uint32_t Be32At(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Writes a ProRes movie of `frames` frames of the size (ffmpeg's testsrc) whose frame `damaged`
// (from 0) has its picture header overwritten inside the file: it demultiplexes, but that frame
// does not decode. False when ffmpeg could not make it.
bool WriteDamagedProResMovie(const std::string& path, const std::string& size, int frames, int damaged);

// A box inside a buffer.
struct Box {
    const std::vector<uint8_t>* buf = nullptr;
    size_t offset = 0;  // of the header
    size_t size = 0;
    uint32_t type = 0;

    explicit operator bool() const { return buf != nullptr; }
    const uint8_t* Payload() const { return buf->data() + offset + 8; }
    size_t PayloadSize() const { return size - 8; }
    uint32_t U32(size_t at) const;  // at: from the start of the payload
    uint16_t U16(size_t at) const;
    uint64_t U64(size_t at) const;
    // Children of a container, from skip bytes into the payload.
    std::vector<Box> Children(size_t skip = 0) const;
    // The index-th child of that type, or an empty Box.
    Box Child(uint32_t t, size_t index = 0, size_t skip = 0) const;
    // A path of child types below this box, such as "mdia/minf/stbl/stsd".
    Box At(const std::string& path) const;
};

// The movie box of a finished file, read through Dorrin.
struct Movie {
    std::vector<uint8_t> moov;
    uint64_t fileOffset = 0;
    Box Root() const { return Box{&moov, 0, moov.size(), FourCC("moov")}; }
    Box Track(size_t index) const { return Root().Child(FourCC("trak"), index); }
};
Movie ReadMovie(const std::string& path);

// The sample tables of a track, expanded: per sample its size and file offset.
struct Samples {
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> samplesPerChunk;  // per chunk
};
Samples ExpandSamples(const Box& trak);

}  // namespace scrivel_test
