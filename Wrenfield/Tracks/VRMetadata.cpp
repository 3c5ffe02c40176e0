/*
 * Describes a movie as spherical video or first-order ambisonic audio by adding one metadata box
 * to its movie box. The box makers build the bytes, SpliceVRBox puts them into an enlarged copy of
 * the movie box in memory, and AddVRBoxToMovie appends that copy to the file and then turns the
 * old movie box into free space. Media data never moves, so the chunk offsets inside the movie box
 * stay right without being rewritten. The order matters: the old box gives up its type only after
 * the new one is written whole. Refusals travel back as a status with a note.
 */
#include "Tracks/VRMetadata.h"

#include "BRXFoundation/File.h"
#include "sdk/ZpTypes.h"

#include <boost/endian/conversion.hpp>

#include <charconv>
#include <limits>
#include <optional>

namespace Wrenfield {

using boost::endian::load_big_u16;
using boost::endian::load_big_u32;
using boost::endian::store_big_u32;

namespace {

// Takes the bytes from the highest down, so 0x73747364 reads "stsd"; a byte outside printable
// ASCII becomes '?' to keep the note readable.
std::string CodeText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(code >> shift);
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text;
}

// The extended type of the spherical-video box.
constexpr uint8_t kSphericalUuid[16] = {0xFF, 0xCC, 0x82, 0x63, 0xF8, 0x55, 0x4A, 0x93,
                                        0x88, 0x14, 0x58, 0x7A, 0x02, 0x52, 0x1F, 0xDD};
constexpr char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr char kGSphericalNamespace[] = "http://ns.google.com/videos/1.0/spherical/";

// One box inside the movie box buffer.
struct Span {
    size_t offset = 0;
    size_t size = 0;
};

// The first child of the wanted type among the children of parent from `skip` bytes into it.
// Every child before it must be a whole box inside the parent; Failed names the first that
// is not.
struct ChildSearch {
    // Empty with `damaged` false means the children were walked to the end and none had the type;
    // callers test `damaged` first.
    std::optional<Span> found;
    bool damaged = false;
};

// The parent must lie inside buf, and the span found is given in offsets of buf, not of the
// parent, so it can serve as the next parent.
ChildSearch FindChild(std::span<const uint8_t> buf, Span parent, size_t skip, uint32_t type) {
    ChildSearch result;
    if (parent.size < skip) {
        result.damaged = true;
        return result;
    }
    size_t pos = parent.offset + skip;
    const size_t end = parent.offset + parent.size;
    while (pos < end) {
        if (end - pos < 8) {
            result.damaged = true;
            return result;
        }
        const uint32_t size = load_big_u32(&buf[pos]);
        // A size below 8 would stall the walk or land inside the header. The special sizes 0 (to
        // the end) and 1 (64-bit size follows) are therefore damage here too. The upper bound
        // keeps pos from passing end.
        if (size < 8 || size > end - pos) {
            result.damaged = true;
            return result;
        }
        if (load_big_u32(&buf[pos + 4]) == type) {
            result.found = Span{pos, size};
            return result;
        }
        pos += size;
    }
    return result;
}

// The channel count a sound sample entry declares; none when the entry is shorter than its
// own fixed fields or of a version this does not know.
std::optional<uint32_t> SoundEntryChannels(std::span<const uint8_t> buf, Span entry) {
    // The version field takes bytes 16 and 17 of the entry, after the box header, six reserved
    // bytes and the data reference index.
    if (entry.size < 18) return std::nullopt;
    const uint8_t* p = &buf[entry.offset];
    switch (load_big_u16(p + 16)) {
    case 0: return entry.size >= 36 ? std::optional<uint32_t>(load_big_u16(p + 24)) : std::nullopt;
    case 1: return entry.size >= 52 ? std::optional<uint32_t>(load_big_u16(p + 24)) : std::nullopt;
    // Version 2 keeps its channel count as 32 bits at offset 48; the 16-bit field at 24 that the
    // older versions use holds a constant there.
    case 2: return entry.size >= 72 ? std::optional<uint32_t>(load_big_u32(p + 48)) : std::nullopt;
    default: return std::nullopt;
    }
}

VRSplice Refuse(VRStatus status, std::string note) {
    VRSplice s;
    s.status = status;
    s.note = std::move(note);
    return s;
}

}  // namespace

// The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room
// and its error code needs no test.
std::string MakeGSphericalIntElement(const char* name, int32_t value) {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    return MakeGSphericalStringElement(name, std::string(digits, r.ptr));
}

// The text goes in as it stands, without XML escaping, so it must already be valid element
// content.
std::string MakeGSphericalStringElement(const char* name, const std::string& text) {
    return std::string("<GSpherical:") + name + ">" + text + "</GSpherical:" + name + ">";
}

// Treats the frame as a centred window of the full 360 by 180 degree panorama. A 1920x1080 frame
// covering 180 by 90 degrees gives a 3840x2160 panorama with the frame at left 960, top 540.
SphericalGeometry ComputeSphericalGeometry(int32_t width, int32_t height, int32_t horizontalFOV, int32_t verticalFOV) {
    // Whole degrees of panorama per frame; the 0.05 lifts a quotient a little below a whole
    // number, it does not round to nearest.
    const auto full = [](int32_t pixels, int32_t degrees, int32_t fieldOfView) {
        // Pixels times 360 passes the 32-bit range for widths above 5,965,232, hence the 64-bit
        // product.
        const int64_t product = int64_t(pixels) * degrees;
        // A field of view of zero or less counts as the full angle, which makes the panorama as
        // large as the frame. Fractions are dropped: 1000 pixels over 7 degrees is 51428.57 and
        // gives 51428.
        const float q = float(product) / float(fieldOfView > 0 ? fieldOfView : degrees) + 0.05f;
        // Converting a float outside the int32_t range is undefined behaviour, so the quotient is
        // clamped before the cast.
        if (!(q < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
        if (!(q > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
        return int32_t(q);
    };
    SphericalGeometry g;
    g.fullWidth = full(width, 360, horizontalFOV);
    g.fullHeight = full(height, 180, verticalFOV);
    // The added 1 rounds an odd margin up: 3841 - 1920 = 1921 gives 961. The subtraction is 64-bit
    // because the full size may be a clamped extreme.
    g.left = int32_t((int64_t(g.fullWidth) - width + 1) / 2);
    g.top = int32_t((int64_t(g.fullHeight) - height + 1) / 2);
    return g;
}

std::string MakeSphericalVideoXML(const std::string& stereoMode, int32_t width, int32_t height, int32_t horizontalFOV,
                                  int32_t verticalFOV) {
    const SphericalGeometry g = ComputeSphericalGeometry(width, height, horizontalFOV, verticalFOV);
    std::string xml = "<?xml version=\"1.0\"?>";
    xml += std::string("<rdf:SphericalVideo xmlns:rdf=\"") + kRdfNamespace + "\" xmlns:GSpherical=\"" +
           kGSphericalNamespace + "\">";
    xml += MakeGSphericalStringElement("Spherical", "true");
    xml += MakeGSphericalStringElement("Stitched", "true");
    xml += MakeGSphericalStringElement("StitchingSoftware", "Corvane Ferrant NX");
    xml += MakeGSphericalStringElement("ProjectionType", "equirectangular");
    xml += MakeGSphericalStringElement("StereoMode", stereoMode);
    xml += MakeGSphericalIntElement("FullPanoWidthPixels", g.fullWidth);
    xml += MakeGSphericalIntElement("FullPanoHeightPixels", g.fullHeight);
    // The frame itself is the cropped area, so its size goes in unscaled.
    xml += MakeGSphericalIntElement("CroppedAreaImageWidthPixels", width);
    xml += MakeGSphericalIntElement("CroppedAreaImageHeightPixels", height);
    xml += MakeGSphericalIntElement("CroppedAreaLeftPixels", g.left);
    xml += MakeGSphericalIntElement("CroppedAreaTopPixels", g.top);
    xml += "</rdf:SphericalVideo>";
    return xml;
}

// The 24 bytes before the XML are the 8-byte box header and the 16-byte extended type; 100 bytes
// of XML make a box of 124. No terminator follows the text.
std::vector<uint8_t> MakeSphericalVideoBox(const std::string& xml) {
    std::vector<uint8_t> box(24 + xml.size());
    store_big_u32(box.data(), uint32_t(box.size()));
    store_big_u32(box.data() + 4, FourCC("uuid"));
    std::copy(std::begin(kSphericalUuid), std::end(kSphericalUuid), box.begin() + 8);
    std::copy(xml.begin(), xml.end(), box.begin() + 24);
    return box;
}

// The 36 bytes are the 8-byte header, 12 bytes of fields and four 4-byte channel map entries.
// First order means (1 + 1) squared = 4 channels, the count SpliceVRBox demands of the sound
// track; another order would change the size, the map and that test together.
std::array<uint8_t, 36> MakeSpatialAudioBox() {
    std::array<uint8_t, 36> box{};
    store_big_u32(&box[0], 36);
    store_big_u32(&box[4], FourCC("SA3D"));
    box[8] = 0;               // version
    box[9] = 0;               // ambisonic type: periphonic
    store_big_u32(&box[10], 1);     // order
    box[14] = 0;              // channel ordering: ACN
    box[15] = 0;              // normalisation: SN3D
    store_big_u32(&box[16], 4);     // channels
    for (uint32_t c = 0; c < 4; ++c) store_big_u32(&box[20 + 4 * c], c);  // channel map
    return box;
}

// Expects buf to hold the whole movie box with its header, and track offsets counted from its
// first byte. Video boxes go in as the last child of the track, audio boxes at the end of the
// sample entry. The input is only read; the result is a new buffer.
VRSplice SpliceVRBox(std::span<const uint8_t> buf, std::span<const Dorrin::TrackInfoRec> tracks, VRBox kind,
                     std::span<const uint8_t> box) {
    // The 32-bit size must equal the buffer's length, so a movie box with the 64-bit size form is
    // refused as well.
    if (buf.size() < 8 || buf.size() > std::numeric_limits<uint32_t>::max() || load_big_u32(&buf[0]) != buf.size() ||
        load_big_u32(&buf[4]) != FourCC("moov"))
        return Refuse(VRStatus::Failed, "the movie box's header does not match the movie box read");
    if (box.size() < 8) return Refuse(VRStatus::NothingToAdd, "no box to add");
    if (buf.size() + box.size() > std::numeric_limits<uint32_t>::max())
        return Refuse(VRStatus::Failed, "the enlarged movie box would pass 4 GiB");

    const uint32_t handler = kind == VRBox::SphericalVideo ? FourCC("vide") : FourCC("soun");
    const Dorrin::TrackInfoRec* track = nullptr;
    // Only the first track of the wanted kind is considered; if it turns out unsuitable, later
    // ones are not tried.
    for (const Dorrin::TrackInfoRec& t : tracks) {
        if (t.handlerType == handler) {
            track = &t;
            break;
        }
    }
    if (!track)
        return Refuse(VRStatus::NothingToAdd,
                      kind == VRBox::SphericalVideo ? "the movie has no video track" : "the movie has no sound track");

    // The track must be one of the movie box's own children.
    const Span moov{0, buf.size()};
    std::optional<Span> trak;
    // Walking from the first child shows that trakOffset falls on a real box boundary. Any misfit
    // on the way ends the walk with trak empty, which becomes Failed below.
    for (size_t pos = 8; pos < moov.size;) {
        if (moov.size - pos < 8) break;
        const uint32_t size = load_big_u32(&buf[pos]);
        if (size < 8 || size > moov.size - pos) break;
        if (pos == track->trakOffset) {
            if (load_big_u32(&buf[pos + 4]) == FourCC("trak") && size == track->trakSize) trak = Span{pos, size};
            break;
        }
        pos += size;
    }
    if (!trak) return Refuse(VRStatus::Failed, "the track's box is not where the track list says");

    // Offsets of the size field of each box that encloses the insertion point. All lie before that
    // point, so they hold in the enlarged copy too.
    std::vector<size_t> sizeFields{0, trak->offset};
    size_t insertion = trak->offset + trak->size;
    if (kind == VRBox::SpatialAudio) {
        Span parent = *trak;
        // Each box found becomes the parent of the next search, and its size field joins the list
        // because the new box will grow it.
        for (const uint32_t type : {FourCC("mdia"), FourCC("minf"), FourCC("stbl"), FourCC("stsd")}) {
            const ChildSearch child = FindChild(buf, parent, 8, type);
            if (child.damaged)
                return Refuse(VRStatus::Failed, "a box inside '" + CodeText(load_big_u32(&buf[parent.offset + 4])) +
                                                    "' of the sound track does not fit it");
            if (!child.found)
                return Refuse(VRStatus::NothingToAdd, "the sound track has no '" + CodeText(type) + "' box");
            parent = *child.found;
            sizeFields.push_back(parent.offset);
        }
        // The sample entries follow the version, flags and entry count.
        std::optional<Span> entry;
        // This is an order of preference, not of position: an 'mp4a' entry wins over an 'lpcm'
        // entry that stands before it.
        for (const uint32_t type : {FourCC("mp4a"), FourCC("lpcm"), FourCC("sowt"), FourCC("twos")}) {
            const ChildSearch child = FindChild(buf, parent, 16, type);
            if (child.damaged) return Refuse(VRStatus::Failed, "a sample entry of the sound track does not fit its 'stsd'");
            if (child.found) {
                entry = child.found;
                break;
            }
        }
        if (!entry)
            return Refuse(VRStatus::NothingToAdd,
                          "the sound track has no 'mp4a', 'lpcm', 'sowt' or 'twos' sample entry");
        const std::optional<uint32_t> channels = SoundEntryChannels(buf, *entry);
        if (!channels) return Refuse(VRStatus::Failed, "the sound track's sample entry is shorter than its fields");
        if (*channels != 4)
            return Refuse(VRStatus::NothingToAdd,
                          "the sound track has " + std::to_string(*channels) +
                              " channels; spatial audio is described for 4-channel (first-order ambisonic) tracks only");
        sizeFields.push_back(entry->offset);
        insertion = entry->offset + entry->size;
    }

    VRSplice s;
    s.status = VRStatus::Added;
    s.movieBox.reserve(buf.size() + box.size());
    s.movieBox.assign(buf.begin(), buf.begin() + std::ptrdiff_t(insertion));
    s.movieBox.insert(s.movieBox.end(), box.begin(), box.end());
    s.movieBox.insert(s.movieBox.end(), buf.begin() + std::ptrdiff_t(insertion), buf.end());
    // Each enclosing box grows by the same amount: with a 36-byte box, a track of 1000 bytes
    // becomes 1036. None can overflow, since the movie box is the largest and its new size was
    // checked above.
    for (const size_t field : sizeFields)
        store_big_u32(&s.movieBox[field], load_big_u32(&s.movieBox[field]) + uint32_t(box.size()));
    return s;
}

// Serves a caller that holds only the movie box bytes: the track list is made from the same
// buffer, so its offsets fit.
VRSplice SpliceVRBoxIntoMovieBox(std::span<const uint8_t> movieBox, VRBox kind, std::span<const uint8_t> box) {
    std::vector<Dorrin::TrackInfoRec> tracks;
    if (const int32_t listed = Dorrin::ListMovieTracks(movieBox, tracks); listed != Dorrin::kNoErr)
        return Refuse(VRStatus::Failed, "the movie box's tracks could not be listed (" + std::to_string(listed) + ")");
    return SpliceVRBox(movieBox, tracks, kind, box);
}

namespace {

// Whether the boxes from `from` to the end of the file follow one another with sizes of their
// own and end exactly at the end, so that a box appended there is seen by every reader.
bool BoxesReachEnd(BRX::File& file, uint64_t from, uint64_t end) {
    // Starting exactly at the end succeeds at once, as when the movie box is the last box.
    uint64_t pos = from;
    while (pos < end) {
        if (end - pos < 8) return false;
        uint8_t head[16];
        uint32_t read = 0;
        if (file.SetFilePointer(int64_t(pos), BRX::kFileBegin) != BRX::kFileNoErr ||
            file.Read(head, 8, &read) != BRX::kFileNoErr || read != 8)
            return false;
        uint64_t size = load_big_u32(head);
        // A size of 1 means the real size follows the type as 64 bits. The first read left the
        // file pointer there, so no seek is needed, and that longer header makes 16 the smallest
        // size.
        if (size == 1) {
            if (end - pos < 16 || file.Read(head + 8, 8, &read) != BRX::kFileNoErr || read != 8) return false;
            size = (uint64_t(load_big_u32(head + 8)) << 32) | load_big_u32(head + 12);
            if (size < 16) return false;
        }
        if (size < 8 || size > end - pos) return false;  // 0: "to the end of the file"
        pos += size;
    }
    return pos == end;
}

// A short write counts as failure even when the call reports none. The count is 32-bit, which
// suffices because SpliceVRBox keeps the movie box within that range.
bool WriteAll(BRX::File& file, const void* data, uint64_t size) {
    uint32_t written = 0;
    return file.Write(data, size, &written) == BRX::kFileNoErr && written == size;
}

VRRewrite Outcome(VRStatus status, std::string note, bool movieIntact = true) {
    return VRRewrite{status, std::move(note), movieIntact};
}

}  // namespace

// The splice is made before the file is opened for writing, so a refusal leaves the file
// unchanged.
VRRewrite AddVRBoxToMovie(const std::u16string& path, VRBox kind, std::span<const uint8_t> box) {
    Dorrin::MovieBuffer moov;
    uint64_t moovOffset = 0;
    uint32_t moovSize = 0;
    std::vector<Dorrin::TrackInfoRec> tracks;
    const int32_t found = Dorrin::FindMovieAtoms(path.c_str(), moov, moovOffset, moovSize, tracks);
    if (found == Dorrin::kErrNoMovie) return Outcome(VRStatus::NothingToAdd, "the file has no movie box");
    // The buffer's length must match moovSize, because the splice works on the buffer while the
    // checks below use moovSize to find where the old box ends in the file.
    if (found != Dorrin::kNoErr || !moov || moov->size() != moovSize)
        return Outcome(VRStatus::Failed, "the movie box could not be read (" + std::to_string(found) + ")");

    VRSplice splice = SpliceVRBox(*moov, tracks, kind, box);
    if (splice.status != VRStatus::Added) return Outcome(splice.status, std::move(splice.note));

    BRX::File file;
    if (BRX::File::Open(path.c_str(), BRX::kFileAccessReadWrite, file, false) != BRX::kFileNoErr)
        return Outcome(VRStatus::Failed, "the movie file could not be opened for writing");
    const uint64_t end = file.SizeOnDisk();
    // The first test keeps the subtraction in the second from wrapping, and both must pass before
    // the boxes behind the movie box are walked.
    if (moovOffset > end || moovSize > end - moovOffset || !BoxesReachEnd(file, moovOffset + moovSize, end))
        return Outcome(VRStatus::Failed, "the boxes after the movie box do not end where the file ends");

    if (file.SetFilePointer(int64_t(end), BRX::kFileBegin) != BRX::kFileNoErr)
        return Outcome(VRStatus::Failed, "the end of the movie file could not be reached");
    if (!WriteAll(file, splice.movieBox.data(), splice.movieBox.size())) {
        // Cut off what reached the file; the old movie box was never touched.
        const bool cut = file.SetFilePointer(int64_t(end), BRX::kFileBegin) == BRX::kFileNoErr &&
                         file.SetEndOfFile() == BRX::kFileNoErr;
        // If the cut fails too, a partial box may remain behind the movie, and movieIntact becomes
        // false to tell the caller.
        return Outcome(VRStatus::Failed, "the enlarged movie box could not be written", cut);
    }
    static constexpr uint8_t kFree[4] = {'f', 'r', 'e', 'e'};
    // Only the four type bytes after the size field change. With the size kept, a reader steps
    // over the old box to the boxes behind it and on to the new movie box.
    if (file.SetFilePointer(int64_t(moovOffset + 4), BRX::kFileBegin) != BRX::kFileNoErr ||
        !WriteAll(file, kFree, sizeof kFree))
        return Outcome(VRStatus::Failed, "the old movie box could not be marked free");
    return Outcome(VRStatus::Added, {});
}

}  // namespace Wrenfield
