// The VR boxes of a finished movie: the spherical-video 'uuid' box of the first video track and
// the spatial-audio 'SA3D' box of the first sound track's sample entry, and the rewrite that
// adds one to the movie file without moving its media data.
#pragma once

#include "Dorrin/FindMovieAtoms.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Wrenfield {

// "<GSpherical:name>value</GSpherical:name>", the value in plain decimal digits whatever the
// locale; the string form writes the text as it stands.
std::string MakeGSphericalIntElement(const char* name, int32_t value);
std::string MakeGSphericalStringElement(const char* name, const std::string& text);

// The whole panorama and where the frame lies in it, from the frame size and the fields of
// view in degrees. A field of view of 0 or less counts as the full 360 (horizontal) or 180
// (vertical) degrees.
struct SphericalGeometry {
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    int32_t left = 0;
    int32_t top = 0;
};
SphericalGeometry ComputeSphericalGeometry(int32_t width, int32_t height, int32_t horizontalFOV, int32_t verticalFOV);

// The spherical-video XML of an equirectangular frame; stereoMode "mono", "top-bottom" or
// "left-right".
std::string MakeSphericalVideoXML(const std::string& stereoMode, int32_t width, int32_t height, int32_t horizontalFOV,
                                  int32_t verticalFOV);
// The 'uuid' box carrying it.
std::vector<uint8_t> MakeSphericalVideoBox(const std::string& xml);
// The 'SA3D' box of first-order ambisonics (4 channels, ACN order, SN3D).
std::array<uint8_t, 36> MakeSpatialAudioBox();

enum class VRBox {
    SphericalVideo,  // the last child of the first video track's 'trak'
    SpatialAudio,    // the last child of the first sound track's first 'mp4a', 'lpcm', 'sowt' or 'twos' entry
};

enum class VRStatus {
    Added,         // the box is in the movie
    NothingToAdd,  // the movie has no place for it (no such track or entry): nothing changed
    Failed,        // a damaged movie, or the file could not be read or rewritten
};

struct VRSplice {
    VRStatus status = VRStatus::NothingToAdd;
    std::vector<uint8_t> movieBox;  // Added: the enlarged movie box
    std::string note;               // otherwise: why not
};

// Splices the box into a copy of the movie box (its 8-byte header first), growing every size
// field that encloses it. The tracks are those FindMovieAtoms listed; each box on the way,
// the track's too, is checked against the box that holds it and against the buffer, so a
// damaged movie box gives Failed and never a read outside it. The spatial-audio box goes only
// into a 4-channel sound entry.
VRSplice SpliceVRBox(std::span<const uint8_t> movieBox, std::span<const Dorrin::TrackInfoRec> tracks, VRBox kind,
                     std::span<const uint8_t> box);

// The same over a movie box alone: its tracks are listed as FindMovieAtoms lists them, then
// the box is spliced in. Pure, over any bytes: a movie box that cannot be walked gives Failed.
VRSplice SpliceVRBoxIntoMovieBox(std::span<const uint8_t> movieBox, VRBox kind, std::span<const uint8_t> box);

struct VRRewrite {
    VRStatus status = VRStatus::NothingToAdd;
    std::string note;
    // False only when a failed append could not be cut off again: a part of a movie box then
    // ends the file.
    bool movieIntact = true;
};

// Adds the box to the movie file at path: the enlarged movie box is appended at the end of
// the file, and only once it is wholly written is the old one turned into a 'free' box of the
// same size (its 4-byte type rewritten). The media data never moves. A failure before that
// leaves the file as it was (the appended bytes are cut off again); a failure of that last
// write leaves two whole movie boxes, the old one first. Either way the movie still plays.
VRRewrite AddVRBoxToMovie(const std::u16string& path, VRBox kind, std::span<const uint8_t> box);

}  // namespace Wrenfield
