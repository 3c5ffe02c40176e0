// The VR writer's walk and splice over any movie box: the input is the movie box, header first.
// It must answer Failed or NothingToAdd for what it cannot walk, and when it adds a box, a movie
// box exactly that much larger, whose size field says so and which holds the box whole.
#include "Tracks/VRMetadata.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that any read past it is caught.
    const std::unique_ptr<uint8_t[]> moov(new uint8_t[size ? size : 1]);
    if (size) std::copy(data, data + size, moov.get());
    static const uint8_t box[] = {0, 0, 0, 16, 'u', 'u', 'i', 'd', 0xFE, 0xED, 0xFA, 0xCE, 0xCA, 0xFE, 0xBE, 0xEF};
    for (const Wrenfield::VRBox kind : {Wrenfield::VRBox::SphericalVideo, Wrenfield::VRBox::SpatialAudio}) {
        const Wrenfield::VRSplice s =
            Wrenfield::SpliceVRBoxIntoMovieBox(std::span<const uint8_t>(moov.get(), size), kind, box);
        if (s.status != Wrenfield::VRStatus::Added) {
            if (!s.movieBox.empty()) std::abort();
            continue;
        }
        const std::vector<uint8_t>& m = s.movieBox;
        if (m.size() != size + sizeof box) std::abort();
        const uint32_t declared = uint32_t(m[0]) << 24 | uint32_t(m[1]) << 16 | uint32_t(m[2]) << 8 | m[3];
        if (declared != m.size()) std::abort();
        if (std::search(m.begin(), m.end(), std::begin(box), std::end(box)) == m.end()) std::abort();
    }
    return 0;
}
